/*
 * Loads a named picture into a bitmap and blends it, centred, into a child window. setImage swaps
 * the bitmap and invalidates the parent's area and the window itself; the WM_PAINT that follows
 * reaches onPaint, which draws whatever bitmap_ then holds. After the picture, onPaint hands its
 * rectangle to the virtual drawFrame, the one step the framed variant replaces.
 */
#include "Application/Editors/Win32/TpWin32TransparentBackgroundImage.h"

#include "Application/Shell/Win32/TpWinBrushPresetIconManager.h"
#include "Components/Platform/GDI/DibSection.h"
#include "Components/Platform/GDI/Gdi.h"

TpWin32TransparentBackgroundImage::TpWin32TransparentBackgroundImage() = default;

TpWin32TransparentBackgroundImage::~TpWin32TransparentBackgroundImage() {
    if (bitmap_)
        DeleteObject(bitmap_);
}

bool TpWin32TransparentBackgroundImage::setImage(const ktString::IString& name) {
    // The old bitmap is released before the load, so a failed load leaves null and onPaint draws
    // neither picture nor frame.
    if (bitmap_) {
        DeleteObject(bitmap_);
        bitmap_ = nullptr;
    }
    bitmap_ = TpWinBrushPresetIconManager::instance()->loadIconBitmap(name);
    // The dialog paints the background again under the old picture; the
    // margin takes in a frame drawn just outside the item.
    HWND parent = hwnd_ ? GetParent(hwnd_) : nullptr;
    RECT r{};
    if (parent && GetWindowRect(hwnd_, &r)) {
        POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        // InvalidateRect wants the parent's client coordinates, while GetWindowRect gives screen
        // ones.
        ScreenToClient(parent, &corners[0]);
        ScreenToClient(parent, &corners[1]);
        RECT area{corners[0].x, corners[0].y, corners[1].x + 4, corners[1].y + 4};
        InvalidateRect(parent, &area, TRUE);
    }
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, TRUE);
    return bitmap_ != nullptr;
}

void TpWin32TransparentBackgroundImage::onPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    BITMAP info{};
    if (dc && bitmap_ && GetObjectW(bitmap_, sizeof(info), &info)) {
        RECT client{};
        GetClientRect(hwnd_, &client);
        const int32_t w = info.bmWidth, h = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
        // A picture 32 wide in a client area 40 wide starts at (0 + 40 - 32) / 2 = 4. One 48 wide
        // starts at -4 and loses 4 pixels on each side.
        const int32_t left = (client.left + client.right - w) / 2;
        const int32_t top = (client.top + client.bottom - h) / 2;
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, bitmap_);
        BLENDFUNCTION blend{};
        blend.BlendOp = AC_SRC_OVER;
        blend.SourceConstantAlpha = 255;
        // With this flag AlphaBlend takes the colour channels as already multiplied by alpha, so
        // the loaded bitmap has to come in that form. The constant 255 adds no fading of its own.
        blend.AlphaFormat = AC_SRC_ALPHA;
        AlphaBlend(dc, left, top, w, h, memory, 0, 0, w, h, blend);
        // The bitmap is kept for the next paint, and setImage could not delete it while it was
        // still selected into a DC.
        SelectObject(memory, old);
        DeleteDC(memory);
        drawFrame(dc, left, top, left + w, top + h);
    }
    EndPaint(hwnd_, &ps);
}

void TpWin32TransparentBackgroundImage::drawFrame(HDC, int32_t, int32_t, int32_t, int32_t) {}

void TpWin32MediaTypeImage::drawFrame(HDC dc, int32_t left, int32_t top, int32_t right,
                                      int32_t bottom) {
    const int32_t x0 = left - 1;
    HPEN light = CreatePen(PS_SOLID, 1, kLightEdge);
    HPEN dark = CreatePen(PS_SOLID, 1, kDarkEdge);
    HGDIOBJ old = SelectObject(dc, light);
    // LineTo leaves out its end point, and the next line starts there, so each corner is drawn
    // once. For a picture from (4, 4) to (36, 36) the light pen runs (3, 36), (3, 3), (36, 3); the
    // dark pen goes on to (36, 36) and back to (3, 36), which is already light.
    MoveToEx(dc, x0, bottom, nullptr);
    LineTo(dc, x0, top - 1);
    LineTo(dc, right, top - 1);
    SelectObject(dc, dark);
    LineTo(dc, right, bottom);
    LineTo(dc, x0, bottom);
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
}
