#include "Application/Dialogs/Win32/TpWin32LayersIntroDialog.h"

#include "Application/Dialogs/TpLayersIntroController.h"
#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Platform/GDI/DibSection.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Monitors.h"

#include <algorithm>
#include <vector>

namespace {

/// The shown windows the owner keeps over its client area (the panes,
/// pads and palettes), the dialog itself left out.
struct OwnedWindows {
    HWND owner = nullptr;
    HWND self = nullptr;
    std::vector<RECT> boxes;
};

BOOL collectOwnedWindow(HWND window, LPARAM data) {
    auto* owned = reinterpret_cast<OwnedWindows*>(data);
    RECT box{};
    if (window != owned->self && IsWindowVisible(window) &&
        GetWindow(window, GW_OWNER) == owned->owner && GetWindowRect(window, &box) &&
        box.right > box.left && box.bottom > box.top)
        owned->boxes.push_back(box);
    return TRUE;
}

bool overlaps(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

TpWin32LayersIntroDialog::TpWin32LayersIntroDialog(TpLayersIntroController* controller)
    : controller_(controller) {}

TpWin32LayersIntroDialog::~TpWin32LayersIntroDialog() {
    if (picture_)
        DeleteObject(picture_);
}

INT_PTR TpWin32LayersIntroDialog::onInitDialog() {
    if (auto* resources = dynamic_cast<ktWinResourceManager*>(ktResourceManager::instance()))
        picture_ = resources->loadDataHBITMAP(u"Layers_Intro.jpg");
    layoutDialog();
    return 1;
}

void TpWin32LayersIntroDialog::layoutDialog() {
    // Without the picture the window keeps its template size.
    BITMAP info{};
    if (!picture_ || !GetObjectW(picture_, sizeof(info), &info))
        return;
    const int32_t w = info.bmWidth, h = info.bmHeight;
    HWND close = getItem(kClose);
    HWND box = getItem(kDontShow);
    RECT closeRect{}, boxRect{};
    GetWindowRect(close, &closeRect);
    GetWindowRect(box, &boxRect);
    const int32_t cw = closeRect.right - closeRect.left, ch = closeRect.bottom - closeRect.top;
    const int32_t bw = boxRect.right - boxRect.left, bh = boxRect.bottom - boxRect.top;
    const LONG units = GetDialogBaseUnits();
    const int32_t mx = 3 * static_cast<int32_t>(units & 0xFFFF) / 4;
    const int32_t my = 3 * static_cast<int32_t>((units >> 16) & 0xFFFF) / 8;
    // The picture has no words of its own: three lines under it say what
    // it shows, then the buttons.
    HWND words = getItem(kWords);
    const int32_t wh = words ? 3 * static_cast<int32_t>((units >> 16) & 0xFFFF) : 0;
    const int32_t below = words ? wh + my : 0;
    // The client area holds the picture, the words and the buttons; the
    // window adds its frame and caption as it has them now, so that the
    // buttons under the words show whole.
    RECT outer{}, inner{};
    GetWindowRect(getHwnd(), &outer);
    GetClientRect(getHwnd(), &inner);
    const int32_t frameW = (outer.right - outer.left) - inner.right;
    const int32_t frameH = (outer.bottom - outer.top) - inner.bottom;
    placeDialog(w + frameW, h + below + ch + 2 * my + frameH);
    MoveWindow(getItem(kPicture), 0, 0, w, h, TRUE);
    if (words)
        MoveWindow(words, mx, h + my, w - 2 * mx, wh, TRUE);
    MoveWindow(close, w - mx - cw, h + my + below, cw, ch, TRUE);
    MoveWindow(box, mx, h + my + below + (ch - bh) / 2, bw, bh, TRUE);
}

void TpWin32LayersIntroDialog::placeDialog(int32_t width, int32_t height) {
    HWND parent = getParentWindow();
    RECT client{};
    if (parent)
        GetClientRect(parent, &client);
    POINT at{260, client.top + 24};
    if (client.bottom < at.y)
        at.y = 0;
    if (userPreferenceBool(u"Left Handed", false))
        at.x = client.right - width - 260;
    if (parent)
        ClientToScreen(parent, &at);
    // Below any pane it would cover (the tool pane runs along the top of
    // the canvas): the introduction points at the tools, it does not hide
    // them. Each move clears one window, so as many moves as windows.
    OwnedWindows owned;
    owned.owner = parent;
    owned.self = getHwnd();
    if (parent)
        EnumWindows(&collectOwnedWindow, reinterpret_cast<LPARAM>(&owned));
    RECT box{at.x, at.y, at.x + width, at.y + height};
    for (size_t moves = 0; moves <= owned.boxes.size(); ++moves) {
        const auto covered = std::find_if(owned.boxes.begin(), owned.boxes.end(),
                                          [&box](const RECT& pane) { return overlaps(box, pane); });
        if (covered == owned.boxes.end())
            break;
        const LONG down = covered->bottom + 4 - box.top;
        box.top += down;
        box.bottom += down;
    }
    SetWindowPos(getHwnd(), nullptr, box.left, box.top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR TpWin32LayersIntroDialog::onDrawItem(DRAWITEMSTRUCT* item) {
    if (!item || static_cast<int32_t>(item->CtlID) != kPicture || !picture_)
        return 0;
    HDC memory = CreateCompatibleDC(item->hDC);
    HGDIOBJ previous = SelectObject(memory, picture_);
    BitBlt(item->hDC, 0, 0, item->rcItem.right - item->rcItem.left,
           item->rcItem.bottom - item->rcItem.top, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
    return 1;
}

bool TpWin32LayersIntroDialog::onAppMessage(UINT message, WPARAM, LPARAM) {
    if (message != kPlaceAgain)
        return false;
    RECT frame{};
    if (IsWindowVisible(getHwnd()) && GetWindowRect(getHwnd(), &frame))
        placeDialog(frame.right - frame.left, frame.bottom - frame.top);
    return true;
}

INT_PTR TpWin32LayersIntroDialog::onCommand(int32_t, int32_t id) {
    if (id == kClose) {
        // A checked box means "do not show": the introduction turns off.
        controller_->setShowIntro(!isChecked(kDontShow));
        ShowWindow(getHwnd(), SW_HIDE);
    }
    return 0;
}
