/*
 * Paints two colours side by side and reports presses and drags to the parent. Both setters store
 * their colour and repaint before returning. A press posts a command and arms the swatch; the
 * first movement afterwards disarms it and sends the drag notice.
 */
#include "Application/Editors/Win32/ktColorSwatch.h"

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Monitors.h"

void ktColorSwatch::setColors(uint32_t colorRef) {
    currentColor_ = colorRef;
    previewColor_ = colorRef;
    repaintNow();
}

void ktColorSwatch::setPreviewColor(uint32_t colorRef) {
    previewColor_ = colorRef;
    repaintNow();
}

void ktColorSwatch::repaintNow() {
    if (!hwnd_)
        return;
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
}

void ktColorSwatch::drawInto(HDC dc, int width, int height) const {
    // An odd width gives its extra pixel to the right half: 41 becomes 20 and 21.
    const int split = width / 2;
    RECT left{0, 0, split, height};
    RECT right{split, 0, width, height};
    HBRUSH current = CreateSolidBrush(currentColor_);
    HBRUSH preview = CreateSolidBrush(previewColor_);
    FillRect(dc, &left, current);
    FillRect(dc, &right, preview);
    DeleteObject(current);
    DeleteObject(preview);
    RECT all{0, 0, width, height};
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    FrameRect(dc, &all, frame);
    DeleteObject(frame);
}

void ktColorSwatch::onPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT client;
    GetClientRect(hwnd_, &client);
    drawInto(dc, client.right, client.bottom);
    EndPaint(hwnd_, &ps);
}

void ktColorSwatch::onPenDown(const TpPenEvent&) {
    if (HWND parent = hwnd_ ? GetParent(hwnd_) : nullptr)
        PostMessageW(parent, WM_COMMAND, static_cast<WPARAM>(controlId_),
                     reinterpret_cast<LPARAM>(hwnd_));
    armed_ = true;
}

void ktColorSwatch::onPenDrag(const TpPenEvent&) {
    if (!armed_)
        return;
    // Disarmed before sending, because the parent's handler runs inside SendMessageW and further
    // moves must not start a second drag.
    armed_ = false;
    if (HWND parent = hwnd_ ? GetParent(hwnd_) : nullptr)
        SendMessageW(parent, WM_APP + 10, 0, kDragOut);
}
