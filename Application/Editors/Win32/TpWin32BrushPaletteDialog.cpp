#include "Application/Editors/Win32/TpWin32BrushPaletteDialog.h"

#include "Application/Editors/TpBrushPaletteImage.h"
#include "Application/Editors/Win32/TpWin32BrushesDibWindow.h"
#include "Application/Editors/Win32/TpWinBrushPaletteController.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/Base/Values/ktUserPreference.h"

#include <algorithm>

TpWin32BrushPaletteDialog::TpWin32BrushPaletteDialog(TpWinBrushPaletteController* controller)
    : controller_(controller) {}

TpWin32BrushPaletteDialog::~TpWin32BrushPaletteDialog() {
    if (hwnd_)
        DestroyWindow(hwnd_);
}

INT_PTR TpWin32BrushPaletteDialog::onInitDialog() {
    child_.reset(TpWin32BrushesDibWindow::create(this, controller_, 0, 0));
    child_->rebuildView(true);
    setTabletPenServicePropertyAll(hwnd_);
    sizeViewToContent();
    place();
    return 1;
}

INT_PTR TpWin32BrushPaletteDialog::onClose() {
    TpBrushPaletteController::toggleBrushViews();
    return 1;
}

void TpWin32BrushPaletteDialog::onMove(int32_t, int32_t) {
    RECT frame{};
    if (hwnd_ && GetWindowRect(hwnd_, &frame) && IsWindowVisible(hwnd_))
        TpModelessDialogManager::instance().setBrushPalettePosition(frame.left, frame.top);
}

void TpWin32BrushPaletteDialog::place() {
    if (!hwnd_)
        return;
    RECT frame{};
    GetWindowRect(hwnd_, &frame);
    const int32_t width = frame.right - frame.left;
    const int32_t height = frame.bottom - frame.top;
    int32_t x = 0;
    int32_t y = 0;
    TpModelessDialogManager::instance().getBrushPalettePosition(x, y);
    RECT wanted{x, y, x + width, y + height};
    if (x == TpModelessDialogManager::kNoPosition || !isTitleBarVisible(&wanted)) {
        // Near the main window's edge, on the side away from the hand.
        HWND parent = GetParent(hwnd_);
        RECT client{};
        if (parent)
            GetClientRect(parent, &client);
        POINT corner{userPreferenceBool(u"Left Handed", false) ? client.right - width - 4
                                                               : client.left + 4,
                     client.top + 16};
        if (parent)
            ClientToScreen(parent, &corner);
        x = corner.x;
        y = std::max<int32_t>(corner.y, 0);
    }
    SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TpWin32BrushPaletteDialog::fitToChild() {
    if (!hwnd_ || !child_ || !child_->getHwnd())
        return;
    RECT frame{};
    RECT client{};
    GetWindowRect(hwnd_, &frame);
    GetClientRect(hwnd_, &client);
    TpBrushPaletteImage* image = child_->image();
    const int32_t extraW = (frame.right - frame.left) - (client.right - client.left);
    const int32_t extraH = (frame.bottom - frame.top) - (client.bottom - client.top);
    SetWindowPos(hwnd_, nullptr, 0, 0, image->pixelWidth() + extraW, image->pixelHeight() + extraH,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(child_->getHwnd(), nullptr, 0, 0, image->pixelWidth(), image->pixelHeight(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(child_->getHwnd(), nullptr, FALSE);
}

void TpWin32BrushPaletteDialog::refreshView(bool rebuild) {
    if (!child_)
        return;
    child_->rebuildView(rebuild);
    fitToChild();
}

void TpWin32BrushPaletteDialog::sizeViewToContent() {
    if (!child_)
        return;
    child_->sizeToImage();
    fitToChild();
}

void TpWin32BrushPaletteDialog::syncViewToCurrentBrush() {
    if (!child_)
        return;
    child_->syncToCurrentBrush();
    fitToChild();
}

void TpWin32BrushPaletteDialog::placeAndRefresh() {
    if (!child_)
        return;
    child_->rebuildView(true);
    fitToChild();
    place();
}

void TpWin32BrushPaletteDialog::chooseBrush(int32_t id) {
    TpBrushPaletteController::selectBrush(id);
}

void TpWin32BrushPaletteDialog::addPaletteToolTip(int32_t x, int32_t y, int32_t w, int32_t h,
                                                  const ktString::IString& text) {
    if (!child_ || !child_->getHwnd())
        return;
    // The palette counts rows upward, the window downward.
    const int32_t H = child_->image()->pixelHeight();
    const RECT rect{x, H - y - h, x + w, H - y};
    if (addToolTip(rect, nextToolTip_, text, child_->getHwnd()))
        ++nextToolTip_;
}

void TpWin32BrushPaletteDialog::clearPaletteToolTips() {
    destroyToolTips();
    nextToolTip_ = 1;
}
