/*
 * Keeps an off-screen 32-bit bitmap as large as a window and copies it to the screen. resize makes
 * the bitmap and an image from its bits, deviceContext selects the bitmap into a memory DC on
 * demand, and present copies from that DC. A size change replaces all three.
 */
#include "Components/UI/Win32/ktUIWinDibDrawImpl.h"

#include "Components/UI/Win32/ktUIWinGeometry.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"

#include "Components/Base/OS/Win32/ktDrawDib.h"
#include "Components/Platform/Window/Windows.h"

namespace ktUI {

IWinDrawImpl::~IWinDrawImpl() = default;

HDC IWinDrawImpl::deviceContext() {
    return nullptr;
}

WinDibDrawImpl::WinDibDrawImpl() = default;

WinDibDrawImpl::~WinDibDrawImpl() {
    releaseContext();
    dib_.reset();
    image = nullptr;
}

void WinDibDrawImpl::releaseContext() {
    if (!memoryDC_)
        return;
    // A bitmap cannot be deleted properly while a DC holds it, so the old one is selected back
    // first, and callers run this before they reset dib_.
    SelectObject(memoryDC_, previousBitmap_);
    DeleteDC(memoryDC_);
    memoryDC_ = nullptr;
    previousBitmap_ = nullptr;
}

void WinDibDrawImpl::resize(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // An unchanged size keeps the buffer and the pixels in it.
    if (dib_ && dib_->width() == w && dib_->height() == h)
        return;
    releaseContext();
    dib_.reset();
    image = nullptr;
    if (w <= 0 || h <= 0)
        return;
    void* bits = nullptr;
    dib_ = std::make_unique<ktDrawDib>(32, w, h, &bits);
    if (!bits) {
        dib_.reset();
        return;
    }
    image = imageFromPixels(w, h, bits);
    (void)deviceContext();
}

HDC WinDibDrawImpl::deviceContext() {
    if (!memoryDC_ && dib_) {
        memoryDC_ = CreateCompatibleDC(nullptr);
        previousBitmap_ = SelectObject(memoryDC_, dib_->bitmap());
    }
    return memoryDC_;
}

// Zero and negative values are stored as they are; positive ones are brought into 1..254, so 255
// gives 0 and then 254, and 300 gives 45. The stored value is returned.
int WinDibDrawImpl::setAlpha(int a) {
    if (a > 0) {
        a %= 255;
        if (a == 0)
            a = 254;
    }
    if (a != alpha_) {
        alpha_ = a;
        alphaDirty_ = true;
    }
    return a;
}

const uint32_t* WinDibDrawImpl::pixels() const {
    return dib_ ? static_cast<const uint32_t*>(dib_->bits()) : nullptr;
}
int WinDibDrawImpl::width() const {
    return dib_ ? dib_->width() : 0;
}
int WinDibDrawImpl::height() const {
    return dib_ ? dib_->height() : 0;
}

int WinDibDrawImpl::present(HWND window, HDC dc, const RECT& rect, bool updateLayered,
                            bool layered) {
    HDC source = deviceContext();
    if (!source)
        return 0;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (!layered) {
        // GDI here draws at once, so the buffer is complete for the copy.
        BitBlt(dc, rect.left, rect.top, w, h, source, rect.left, rect.top, SRCCOPY);
    } else if (updateLayered) {
        RECT r{};
        GetWindowRect(window, &r);
        POINT position{r.left, r.top};
        // A layered update covers the whole window and does not use rect.
        SIZE size{r.right - r.left, r.bottom - r.top};
        POINT origin{0, 0};
        // A negative alpha is sent as 0, fully transparent.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(alpha_ < 0 ? 0 : alpha_), AC_SRC_ALPHA};
        UpdateLayeredWindow(window, dc, &position, &size, source, &origin, 0, &blend, ULW_ALPHA);
        alphaDirty_ = false;
    } else {
        // Printing a layered panel: its pixels as they are.
        BitBlt(dc, rect.left, rect.top, w, h, source, rect.left, rect.top, SRCCOPY);
    }
    return int(GetLastError());
}

} // namespace ktUI
