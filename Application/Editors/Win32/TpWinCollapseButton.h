#pragma once

#include "Application/Shell/Win32/TpWin32Window.h"

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// What a collapse bar is: its title, its kind (`kToggleBar`: a click
/// folds or unfolds a section; `kPaletteBar`: the arrow opens and closes a
/// section and a press elsewhere resizes it), its state until the user
/// changes it, where its arrow sits (0 left, 1 centre, 2 right), whether
/// the title is drawn, and the int preference that keeps its state (the
/// title when empty).
struct CollapseButtonSettings {
    ktString::IString title;
    int kind = 2;
    int defaultState = 0;
    int alignment = 1;
    bool noText = false;
    ktString::IString preferenceName;
};

/// A bar of 146 x 15 pixels across a window that folds the section below
/// it. Its state lives in a user preference so that the window reopens as
/// it was left: 0 arrow up, 1 arrow up highlighted, 2 arrow down, 3 arrow
/// down highlighted; the highlight follows the mouse. Clicks are reported
/// to the parent with WM_APP+10: `kToggled` (wParam the bar's item id) for
/// a toggle bar; `kResize`, `kClosed` and `kOpened` for a palette bar.
/// Ownership: the window that shows it. Threads: UI thread.
class TpWinCollapseButton : public TpWin32Window {
public:
    static constexpr int kToggleBar = 2;
    static constexpr int kPaletteBar = 3;
    static constexpr int kResize = 10;
    static constexpr int kToggled = 11;
    static constexpr int kClosed = 12;
    static constexpr int kOpened = 13;
    static constexpr int kWidth = 146;
    static constexpr int kHeight = 15;

    /// Who follows a resize drag that a press on the bar began.
    class ResizeTarget {
    public:
        virtual ~ResizeTarget() = default;
        /// The pointer moved with the button down (screen y).
        virtual void resizeMoved(int screenY) = 0;
        virtual void resizeEnded() = 0;
    };

    explicit TpWinCollapseButton(const CollapseButtonSettings& settings);
    ~TpWinCollapseButton() override;

    int state() const { return *state_; }
    /// Stores the state (a stored value above 3 reads as 0) and repaints.
    void setState(int state);
    /// Picks the arrow picture of the state and repaints.
    void updateArrow();
    /// Arrow up: the section below is open.
    bool isOpen() const { return *state_ == 0 || *state_ == 1; }
    /// Whether a press at x (pixels from the left) hits the arrow.
    static bool isOverArrow(int x);
    /// The preference back to its default.
    void resetState();

    /// From now until the button goes up the bar holds the pointer and
    /// reports its moves to the target.
    void beginResize(ResizeTarget* target);
    bool isResizing() const { return resizeTarget_ != nullptr; }

    void drawInto(HDC dc, int width, int height) const;

    void onPaint() override;
    void onPenDown(const TpPenEvent& event) override;
    void onPenDrag(const TpPenEvent& event) override;
    void onPenUp(const TpPenEvent& event) override;
    void onMouseEnter() override;
    void onMouseLeave() override;
    void onMouseMove(const TpPenEvent& event) override;
    bool onSetCursor() override;

private:
    void repaint();
    void notifyParent(int code);

    CollapseButtonSettings settings_;
    int* state_ = nullptr;
    HBITMAP arrow_ = nullptr;
    bool overArrow_ = false;
    ResizeTarget* resizeTarget_ = nullptr;
};
