/*
 * Draws a live preview of the current marking menu in a child window laid over a hidden dialog
 * item, and turns a pen press into a menu selection. createOver makes the window and must succeed
 * before there is anything to paint. The menu and the selected command belong to the controller;
 * this class keeps just the gradient colours. A press changes the controller's selection, then
 * refresh brings the sheet's command list into step and repaints at once. refreshSoon does the
 * same through a one-shot timer.
 */
#include "Application/Dialogs/Win32/TpWin32MarkMenuImage.h"

#include "Application/Dialogs/TpLagoonEditorController.h"
#include "Application/Dialogs/Win32/TpWin32PreferencesSheet.h"
#include "Application/Overlays/MarkingMenu/ktMarkMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkRender.h"

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Monitors.h"

#include <cmath>

namespace {

COLOR16 channel16(BYTE value) {
    // GDI gradient vertices take 16-bit channels with the intensity in the high byte, so 0x80
    // becomes 0x8000.
    return static_cast<COLOR16>(value << 8);
}

// A shade of the page colour, so the menu's lower half stands apart.
uint32_t darker(uint32_t colour) {
    // Multiplying before dividing keeps the precision of the integer arithmetic: 240 gives 1680 /
    // 8 = 210, while 240 * (7 / 8) would give 0.
    const auto scale = [](BYTE v) { return static_cast<uint32_t>(v * 7 / 8); };
    return scale(GetRValue(colour)) | (scale(GetGValue(colour)) << 8) |
           (scale(GetBValue(colour)) << 16);
}

} // namespace

TpWin32MarkMenuImage::TpWin32MarkMenuImage(TpLagoonEditorController& controller,
                                           TpWin32PreferencesSheet* sheet)
    : controller_(controller), sheet_(sheet),
      topColour_(static_cast<uint32_t>(GetSysColor(COLOR_MENU))), bottomColour_(topColour_),
      lastMenuColour_(topColour_) {}

bool TpWin32MarkMenuImage::createOver(HWND page, int32_t itemId) {
    HWND item = GetDlgItem(page, itemId);
    if (!item)
        return false;
    RECT r{};
    GetWindowRect(item, &r);
    // Treats the rectangle as two points, which turns its screen coordinates into client
    // coordinates of the page, as a child window needs.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    // A window of the program's own class: the page draws its buttons
    // itself, so a button taken over would never be asked to paint.
    static constexpr char16_t kClass[] = u"TpWin32MarkMenuImage";
    registerWindowClass(kClass, nullptr, nullptr, nullptr, CS_VREDRAW | CS_HREDRAW);
    ShowWindow(item, SW_HIDE);
    if (!create(kClass, page, nullptr, r, WS_CHILD | WS_VISIBLE, 0, u""))
        return false;
    setTabletPenServiceProperty(hwnd_, false, false);
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

void TpWin32MarkMenuImage::onPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (!dc || width <= 0 || height <= 0) {
        EndPaint(hwnd_, &ps);
        return;
    }
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);

    const uint32_t menuColour = static_cast<uint32_t>(GetSysColor(COLOR_MENU));
    // The flag starts out true, so the first paint replaces the colours set by the constructor.
    // Later paints take them again when the system menu colour has changed.
    if (sampleBackground_ || menuColour != lastMenuColour_) {
        sampleBackground_ = false;
        lastMenuColour_ = menuColour;
        topColour_ = static_cast<uint32_t>(GetSysColor(COLOR_BTNFACE));
        bottomColour_ = darker(topColour_);
    }
    TRIVERTEX vertices[2];
    vertices[0].x = 0;
    vertices[0].y = 0;
    vertices[0].Red = channel16(GetRValue(topColour_));
    vertices[0].Green = channel16(GetGValue(topColour_));
    vertices[0].Blue = channel16(GetBValue(topColour_));
    vertices[1].x = width;
    vertices[1].y = height;
    vertices[1].Red = channel16(GetRValue(bottomColour_));
    vertices[1].Green = channel16(GetGValue(bottomColour_));
    vertices[1].Blue = channel16(GetBValue(bottomColour_));
    // The two numbers are indices into vertices: the upper left corner, then the lower right one.
    GRADIENT_RECT rect{0, 1};
    GradientFill(memory, vertices, 2, &rect, 1, GRADIENT_FILL_RECT_V);

    if (ktMarkMenu* menu = controller_.currentMarkMenu()) {
        ktWinMarkRender render(memory, width / 2, height / 2);
        for (int32_t i = 0; i < menu->itemCount(); ++i)
            menu->itemAt(i)->draw(render, false);
    }
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC before it is deleted, because GDI does not delete a
    // bitmap that is still selected.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(hwnd_, &ps);
}

void TpWin32MarkMenuImage::onPenDown(const TpPenEvent& event) {
    // Menu coordinates: from the window's centre, y upward.
    RECT client{};
    GetClientRect(hwnd_, &client);
    // Rounds to the nearest pixel before moving the origin: 10.6 in a window 200 wide becomes 11 -
    // 100 = -89.
    const float x = std::floor(event.x + 0.5f) - static_cast<float>(client.right / 2);
    const float y = std::floor(event.y + 0.5f) - static_cast<float>(client.bottom / 2);
    (void)controller_.selectItemAt(x, y);
    refresh();
}

void TpWin32MarkMenuImage::refresh() {
    if (sheet_)
        sheet_->selectCommandInList(controller_.selectedCommand());
    if (!hwnd_)
        return;
    // No background erase is asked for, since onPaint covers the whole client area from its memory
    // bitmap. UpdateWindow then paints without waiting for the message queue.
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
}

void TpWin32MarkMenuImage::refreshSoon() {
    // The page paints over its children when it is shown; the menu is drawn
    // again after that.
    if (hwnd_)
        SetTimer(hwnd_, 1, 30, nullptr);
}

void TpWin32MarkMenuImage::onTimer(UINT_PTR id) {
    if (id != 1)
        return;
    // A window timer repeats until it is killed, so this makes it fire once for each refreshSoon.
    KillTimer(hwnd_, 1);
    refresh();
}
