#pragma once

#include "Application/Shell/Win32/TpWin32Window.h"

#include "Components/Base/Utility/ktString.h"

/// A child window that shows one picture with per-pixel transparency,
/// centred in its client area (clipped on all sides when larger), over
/// whatever its dialog paints behind it. Bound to an owner-drawn dialog item
/// (`attachToDialogItem`).
/// Ownership: the dialog that binds it; the bitmap is its own.
/// Threads: UI thread only.
class TpWin32TransparentBackgroundImage : public TpWin32Window {
public:
    TpWin32TransparentBackgroundImage();
    ~TpWin32TransparentBackgroundImage() override;

    /// Shows the named picture: a program picture ("palette_" names) or an
    /// icon file of the icon folders. The dialog repaints the area under
    /// the old picture (the item and 4 pixels more right and down). False,
    /// showing nothing, when the name gives no picture.
    bool setImage(const ktString::IString& name);
    bool hasImage() const { return bitmap_ != nullptr; }

    void onPaint() override;

protected:
    /// Drawn after the picture around its rectangle; nothing here.
    virtual void drawFrame(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);

private:
    HBITMAP bitmap_ = nullptr;
};

/// The same with a thin two-tone frame around the picture: light blue-grey
/// on the left and top, dark on the right and bottom.
class TpWin32MediaTypeImage : public TpWin32TransparentBackgroundImage {
public:
    static constexpr COLORREF kLightEdge = RGB(141, 159, 180);
    static constexpr COLORREF kDarkEdge = RGB(76, 100, 120);

protected:
    void drawFrame(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) override;
};
