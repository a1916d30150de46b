/*
 * Composes the lagoon picture into the window's DIB at every paint: the background colour is
 * brought up to date, the DIB is filled with it, the picture is blended over, and the base class
 * then paints the window. The blender reaches the DIB through an image wrapped around its bits,
 * made once the window exists. A pen press changes the controller's selection and repaints, so the
 * picture is fetched from the controller again.
 */
#include "Application/Dialogs/Win32/TpWin32LagoonDibImage.h"

#include "Application/Dialogs/TpLagoonEditorController.h"
#include "Application/Dialogs/Win32/TpWin32PreferencesSheet.h"
#include "Application/Overlays/Lagoon/TpLagoonOverlay.h"

#include "Components/Base/OS/Win32/ktDrawDib.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Monitors.h"

#include <new>

namespace {

// The colour the page is painted with: what the picture windows show
// around and behind their pictures.
uint32_t pageColour() {
    return static_cast<uint32_t>(GetSysColor(COLOR_BTNFACE));
}

} // namespace

TpWin32LagoonDibImage::TpWin32LagoonDibImage(TpLagoonEditorController& controller,
                                             TpWin32PreferencesSheet* sheet)
    : controller_(controller), sheet_(sheet),
      backgroundColour_(static_cast<uint32_t>(GetSysColor(COLOR_MENU))),
      lastMenuColour_(static_cast<uint32_t>(GetSysColor(COLOR_MENU))) {}

// The wrapper goes first, while the base class still has the DIB whose bits it was given.
TpWin32LagoonDibImage::~TpWin32LagoonDibImage() {
    dibImage_ = ilImageRef();
}

void TpWin32LagoonDibImage::onCreated() {
    TpWin32DibWindow::onCreated();
    dibImage_ = ilImageRef();
    // Four unsigned bytes a pixel, interleaved, at the DIB's own size. With no DIB or no bits the
    // wrapper stays empty and compose does nothing.
    if (dib_ && dib_->bits())
        dibImage_ =
            ilImageRef(new ilDKMemoryImg(dib_->bits(), ilSize(dib_->width(), dib_->height(), 1, 4),
                                         DataType::UChar, DimensionOrder::Interleaved));
}

void TpWin32LagoonDibImage::updateBackground(uint32_t& background, uint32_t& lastMenuColour,
                                             bool& sample) {
    const uint32_t menu = static_cast<uint32_t>(GetSysColor(COLOR_MENU));
    // The menu colour only signals that the system colours changed; the colour taken is the
    // page's. The sample flag starts true, so the first paint takes the page colour even though
    // the menu colour still matches.
    if (!sample && menu == lastMenuColour)
        return;
    sample = false;
    // Noting the menu colour taken makes the next paints keep the colour
    // instead of taking it again at every paint.
    lastMenuColour = menu;
    background = pageColour();
}

void TpWin32LagoonDibImage::compose(uint32_t background, ilImage* picture, bool centred) {
    if (!dibImage_ || !dib_)
        return;
    const int32_t width = dib_->width();
    const int32_t height = dib_->height();
    ImageBlender blender(dibImage_.get());
    blender.setBlendMode(0);
    // Opaque, packed for the display: blue in the low byte.
    const uint32_t packed = 0xFF000000u | (uint32_t(GetRValue(background)) << 16) |
                            (uint32_t(GetGValue(background)) << 8) |
                            uint32_t(GetBValue(background));
    // A COLORREF has red in its low byte, so red and blue trade places: RGB(240, 200, 16) is
    // 0x0010C8F0 there and 0xFFF0C810 here. This fill comes before the blend mode changes and
    // covers what the last paint left.
    blender.writePixels(0, 0, width, height, &packed);
    blender.setBlendMode(1);
    int32_t x = 0, y = 0;
    if (centred && picture) {
        // A picture larger than the DIB gets a negative offset: width 200 gives 25 for a picture
        // of 150, but -15 for one of 231. The blend is therefore given the DIB's size to clip to.
        x = (width - picture->getWidth()) / 2;
        y = (height - picture->getHeight()) / 2;
    }
    TpLagoonOverlay::blendClipped(blender, picture, x, y, width, height);
}

void TpWin32LagoonDibImage::onPaint() {
    updateBackground(backgroundColour_, lastMenuColour_, sampleBackground_);
    compose(backgroundColour_, controller_.lagoonImage(1.0f));
    TpWin32DibWindow::onPaint();
}

// The result of the pick is not looked at: the sheet's marking-menu picture, if there is a sheet,
// and this window are both redrawn after every press.
void TpWin32LagoonDibImage::onPenDown(const TpPenEvent& event) {
    (void)controller_.selectMenuAt(event.x, event.y);
    if (sheet_)
        sheet_->refreshMarkMenuImage();
    redraw();
}

void TpWin32LagoonDibImage::redraw() {
    if (!hwnd_)
        return;
    // Invalidating alone would leave the paint waiting in the message queue; UpdateWindow has it
    // done before this returns.
    InvalidateRect(hwnd_, nullptr, TRUE);
    UpdateWindow(hwnd_);
}

TpWin32LagoonDibImage* createLagoonPreview(int32_t x, int32_t y, int32_t width, int32_t height,
                                           HWND parent, TpWin32PreferencesSheet* sheet,
                                           TpLagoonEditorController& controller) {
    TpWin32Window::registerWindowClass(TpWin32LagoonDibImage::kClassName, nullptr, nullptr, nullptr,
                                       CS_VREDRAW | CS_HREDRAW);
    auto* window = new (std::nothrow) TpWin32LagoonDibImage(controller, sheet);
    // Null is returned only when the allocation fails. After a failed create the object still
    // comes back, so a caller that needs the window must check its handle.
    if (!window)
        return nullptr;
    if (window->create(TpWin32LagoonDibImage::kClassName, parent, nullptr,
                       RECT{x, y, x + width, y + height}, WS_CHILD | WS_VISIBLE, 0, u"")) {
        TpWin32Window::setTabletPenServiceProperty(window->getHwnd(), false, false);
        // Above the picture frame of the page that it sits in.
        SetWindowPos(window->getHwnd(), HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return window;
}
