#pragma once

#include "Application/Shell/Win32/TpWin32DibWindow.h"

#include <memory>

class TpNuvexLibraryController;
class TpNuvexLibraryImage;
class TpWin32NuvexLibraryDialog;

/// The window that fills the marker-colour library dialog: it owns the
/// panel's picture and the 32-bit DIB the picture renders into, paints the
/// DIB, and turns the pointer into presses, releases, drags and drops on
/// the panel (picking a colour, switching the colour set, scrubbing the
/// group bar, picking a complementary colour, folding groups, stepping
/// through groups with the wheel, dragging colours into, within and out of
/// the custom group).
///
/// Pen positions arrive in client points with y upward, the panel's own
/// coordinates, and are rounded to whole points.
/// Ownership: owned by the dialog; the controller outlives it.
/// Threads: UI thread only.
class TpWin32NuvexLibraryDibWindow : public TpWin32DibWindow {
public:
    /// Manhattan travel (points) beyond which a pressed colour is dragged.
    static constexpr int32_t kDragDistance = 20;

    TpWin32NuvexLibraryDibWindow(TpWin32NuvexLibraryDialog* dialog,
                                 TpNuvexLibraryController* controller);
    ~TpWin32NuvexLibraryDibWindow() override;

    /// Makes the window at (x, y) in the dialog, the picture's size.
    static TpWin32NuvexLibraryDibWindow* create(int32_t x, int32_t y,
                                                TpWin32NuvexLibraryDialog* dialog,
                                                TpNuvexLibraryController* controller);

    void onCreated() override;
    void onSize(int32_t width, int32_t height) override;
    void onMouseMove(const TpPenEvent& event) override;
    void onPenDown(const TpPenEvent& event) override;
    void onPenDrag(const TpPenEvent& event) override;
    void onPenUp(const TpPenEvent& event) override;
    void onDoubleClick(const TpPenEvent&) override {}
    void onMouseLeave() override {}
    void onMouseWheel(LPARAM lParam, WPARAM wParam) override;
    bool onSetCursor() override;

    /// New pixels of the panel's size for the picture to render into.
    void rebuildDib();
    /// The window takes the panel's height (the dialog fits itself after).
    void resizeToImage();
    void redraw();
    void layoutAndRedraw();
    /// With rebuild: views refilled, the current colour applied again when
    /// the brush lacks it, laid out, the dialog fitted; then redrawn.
    void refresh(bool rebuild);
    /// The cursors a dragged colour shows: its swatch, and the swatch on
    /// the copy plate while Shift is down.
    void buildDragCursors();

    /// Whether pointer travel (points) makes a drag.
    static bool isDrag(int32_t dx, int32_t dy);
    /// The group step of one wheel message: +1 up, -1 down, 0 none, for a
    /// delta in notch units (120) and the system's scroll lines. At least one
    /// group per notch whatever the lines.
    static int32_t wheelStep(int32_t delta, uint32_t lines);

    TpNuvexLibraryImage* image() const { return image_.get(); }
    TpNuvexLibraryController* controller() const { return controller_; }
    HCURSOR colorCursor() const { return colorCursor_; }
    HCURSOR copyCursor() const { return copyCursor_; }

private:
    HCURSOR makeCursor(ilImage* image);

    // The dialog that owns the window; nothing reads it yet.
    [[maybe_unused]] TpWin32NuvexLibraryDialog* dialog_;
    TpNuvexLibraryController* controller_;
    std::unique_ptr<TpNuvexLibraryImage> image_;
    int32_t downX_ = 0;
    int32_t downY_ = 0;
    HCURSOR colorCursor_ = nullptr;
    HCURSOR copyCursor_ = nullptr;
};
