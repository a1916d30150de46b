#pragma once

#include "Application/Shell/Win32/TpWin32Window.h"

#include <cstdint>

/// The colour editor's two-colour swatch: the current colour on the left,
/// the colour under consideration (the wheel while it is dragged, the eye
/// dropper's sample) on the right, in a one-pixel frame. A press followed
/// by a movement reports WM_APP+10 code `kDragOut` to the parent once: the
/// user drags the colour out towards the palette.
/// Ownership: the colour editor window. Threads: UI thread.
class ktColorSwatch : public TpWin32Window {
public:
    static constexpr int kDragOut = 9;

    /// Both halves take the colour (COLORREF layout); repainted at once.
    void setColors(uint32_t colorRef);
    /// The right half takes the colour; repainted at once.
    void setPreviewColor(uint32_t colorRef);
    uint32_t currentColor() const { return currentColor_; }
    uint32_t previewColor() const { return previewColor_; }

    /// Draws the swatch into a device context of the given size.
    void drawInto(HDC dc, int width, int height) const;

    void onPaint() override;
    void onPenDown(const TpPenEvent& event) override;
    void onPenDrag(const TpPenEvent& event) override;

private:
    void repaintNow();

    uint32_t currentColor_ = 0;
    uint32_t previewColor_ = 0;
    bool armed_ = false;
};
