#pragma once

#include "Application/Shell/Win32/TpWin32DibWindow.h"

#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>

class TpLagoonEditorController;
class TpWin32PreferencesSheet;

/// The lagoon preview of the Lagoon page: shows the lagoon editor's picture
/// over the page's colour; a click picks the marking-menu spot under it.
/// Its pixels are the lagoon picture's: x from the left, y up from the
/// bottom, the coordinates of the hot-spot layout text.
///
/// Ownership: the preferences sheet. Threads: UI thread.
class TpWin32LagoonDibImage : public TpWin32DibWindow {
public:
    TpWin32LagoonDibImage(TpLagoonEditorController& controller, TpWin32PreferencesSheet* sheet);
    ~TpWin32LagoonDibImage() override;

    void onCreated() override;
    void onPaint() override;
    void onPenDown(const TpPenEvent& event) override;

    /// Repaints the whole window now.
    void redraw();
    /// The colour painted behind the picture (a COLORREF).
    uint32_t backgroundColour() const { return backgroundColour_; }

    /// The window class of the page's picture windows.
    static constexpr char16_t kClassName[] = u"TpWin32LagoonDibImage";

protected:
    /// The page colour, taken again when the menu colour has changed since
    /// the last time.
    void updateBackground(uint32_t& background, uint32_t& lastMenuColour, bool& sample);
    /// Fills the DIB with the colour, then draws the picture over it from
    /// its bottom-left corner, or centred.
    void compose(uint32_t background, ilImage* picture, bool centred = false);

    TpLagoonEditorController& controller_;
    TpWin32PreferencesSheet* sheet_;
    ilImageRef dibImage_;

private:
    uint32_t backgroundColour_;
    uint32_t lastMenuColour_;
    bool sampleBackground_ = true;
};

/// A visible child of `parent` at (x, y) of that size, with the pen's
/// system gestures off; the object is returned even when the window could
/// not be made.
TpWin32LagoonDibImage* createLagoonPreview(int32_t x, int32_t y, int32_t width, int32_t height,
                                           HWND parent, TpWin32PreferencesSheet* sheet,
                                           TpLagoonEditorController& controller);
