/*
 * Shows the palette child window inside a floating dialog and keeps frame, scroll range and scroll
 * offset in step with the picture's size. Changes to the picture pass through the child first and
 * then fitToChild, which sizes the frame, sets the vertical bar and ends in scrollTo. scrollTo
 * alone writes the offset, and it clamps against the view height that fitToChild stored, so the
 * height has to be current before scrolling. The dialog's place on screen is handled apart from
 * its size, in place and onMove.
 */
#include "Application/Editors/Win32/TpWin32BrushPaletteDialog.h"

#include "Application/Editors/TpBrushPaletteImage.h"
#include "Application/Editors/Win32/TpWin32BrushesDibWindow.h"
#include "Application/Editors/Win32/TpWinBrushPaletteController.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/Base/Values/ktUserPreference.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/ScrollBars.h"

#include <algorithm>
#include <cstdint>

TpWin32BrushPaletteDialog::TpWin32BrushPaletteDialog(TpWinBrushPaletteController* controller)
    : controller_(controller) {}

TpWin32BrushPaletteDialog::~TpWin32BrushPaletteDialog() {
    // The window goes first, while child_ and the other members still exist for messages sent
    // during its destruction.
    if (hwnd_)
        DestroyWindow(hwnd_);
}

INT_PTR TpWin32BrushPaletteDialog::onInitDialog() {
    child_.reset(TpWin32BrushesDibWindow::create(this, controller_, 0, 0));
    child_->rebuildView(true);
    setTabletPenServicePropertyAll(hwnd_);
    // The frame takes its final size before place() runs, because place() uses that size to test
    // the title bar and to find the corner.
    sizeViewToContent();
    place();
    return 1;
}

INT_PTR TpWin32BrushPaletteDialog::onClose() {
    TpBrushPaletteController::toggleBrushViews();
    return 1;
}

// The arguments are ignored: the frame's own corner is stored, which is what place() later hands
// to SetWindowPos. Moves of a hidden window, such as those made before it is first shown, leave
// the stored place alone.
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
        // The corner is in client coordinates of the parent and becomes a screen position below.
        // Without a parent the rectangle stays zero, so the right-handed corner is simply (4, 16)
        // on the screen.
        POINT corner{userPreferenceBool(u"Left Handed", false) ? client.right - width - 4
                                                               : client.left + 4,
                     client.top + 16};
        if (parent)
            ClientToScreen(parent, &corner);
        x = corner.x;
        // A parent reaching above the primary screen's top would give a negative y, so the caption
        // is held at 0 or lower.
        y = std::max<int32_t>(corner.y, 0);
    }
    SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Frame, client area and bar state are all measured before SetScrollInfo, which may show or hide
// the bar and so change the client width. With a frame 316 wide, a client area of 283 and a
// visible bar of 17, the borders alone come to 16.
void TpWin32BrushPaletteDialog::fitToChild() {
    if (!hwnd_ || !child_ || !child_->getHwnd())
        return;
    RECT frame{};
    RECT client{};
    GetWindowRect(hwnd_, &frame);
    GetClientRect(hwnd_, &client);
    TpBrushPaletteImage* image = child_->image();
    const int32_t imageW = image->pixelWidth(), imageH = image->pixelHeight();
    // The frame and caption around the client area, without the scroll bar
    // (which the client area loses while it shows).
    SCROLLINFO bar{};
    // The bar counts as shown only with a page above zero that does not cover the range; the zero
    // page set below for a picture that fits therefore reads as hidden next time.
    bar.fMask = SIF_ALL;
    const bool barShown =
        GetScrollInfo(hwnd_, SB_VERT, &bar) && bar.nMax >= int(bar.nPage) && bar.nPage > 0;
    const int32_t barWidth = GetSystemMetrics(SM_CXVSCROLL);
    const int32_t extraW =
        (frame.right - frame.left) - (client.right - client.left) - (barShown ? barWidth : 0);
    const int32_t extraH = (frame.bottom - frame.top) - (client.bottom - client.top);
    // No taller than the work area: the palette holds every brush set, far
    // more than a screen's height.
    RECT work{0, 0, 0, 0};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor))
        work = monitor.rcWork;
    // If the monitor query fails, the work area stays empty and the picture's full height is used.
    const int32_t room = work.bottom > work.top ? work.bottom - work.top - extraH : imageH;
    viewHeight_ = std::max<int32_t>(1, std::min(imageH, room));
    const bool scrolls = imageH > viewHeight_;
    bar.fMask = SIF_RANGE | SIF_PAGE;
    bar.nMin = 0;
    // Windows ends the scroll range at nMax - nPage + 1. A 2000 pixel picture in a 1000 pixel view
    // gives 1999 - 1000 + 1 = 1000, the same limit scrollTo clamps to. A range of 0 to 0 hides the
    // bar.
    bar.nMax = scrolls ? imageH - 1 : 0;
    bar.nPage = scrolls ? UINT(viewHeight_) : 0;
    SetScrollInfo(hwnd_, SB_VERT, &bar, TRUE);
    const int32_t width = imageW + extraW + (scrolls ? barWidth : 0);
    const int32_t height = viewHeight_ + extraH;
    // Kept inside the work area from its top down.
    int32_t top = frame.top;
    if (work.bottom > work.top && top + height > work.bottom)
        top = std::max<int32_t>(work.top, work.bottom - height);
    SetWindowPos(hwnd_, nullptr, frame.left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // The old offset may lie past the new end when the picture shrank or the view grew; this
    // clamps it again and moves the child to match.
    scrollTo(scrollOffset_);
    InvalidateRect(child_->getHwnd(), nullptr, FALSE);
}

void TpWin32BrushPaletteDialog::scrollTo(int32_t offset) {
    if (!child_ || !child_->getHwnd())
        return;
    TpBrushPaletteImage* image = child_->image();
    const int32_t imageH = image->pixelHeight();
    // The inner max keeps the upper bound from falling below 0 when the view is taller than the
    // picture, since clamp needs ordered bounds.
    scrollOffset_ = std::clamp<int32_t>(offset, 0, std::max<int32_t>(0, imageH - viewHeight_));
    SetScrollPos(hwnd_, SB_VERT, scrollOffset_, TRUE);
    // Scrolling moves the full-height child upward behind the client area; the child itself is not
    // told of the offset.
    SetWindowPos(child_->getHwnd(), nullptr, 0, -scrollOffset_, image->pixelWidth(), imageH,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR TpWin32BrushPaletteDialog::onVScroll(int32_t code, int32_t position, HWND scrollBar) {
    // A handle means the message comes from a scroll bar control; the dialog's own bar sends null.
    if (scrollBar)
        return TpWin32Dialog::onVScroll(code, position, scrollBar);
    constexpr int32_t kRow = 40;
    switch (code) {
    case SB_LINEUP:
        scrollTo(scrollOffset_ - kRow);
        break;
    case SB_LINEDOWN:
        scrollTo(scrollOffset_ + kRow);
        break;
    case SB_PAGEUP:
        // A page keeps one row of the previous view in sight, 960 pixels for a view of 1000, and
        // never moves less than one row.
        scrollTo(scrollOffset_ - std::max(kRow, viewHeight_ - kRow));
        break;
    case SB_PAGEDOWN:
        scrollTo(scrollOffset_ + std::max(kRow, viewHeight_ - kRow));
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The position in the message holds only 16 bits, so the full tracking position is asked
        // for and the message's value is just the fallback.
        SCROLLINFO bar{};
        bar.fMask = SIF_TRACKPOS;
        scrollTo(GetScrollInfo(hwnd_, SB_VERT, &bar) ? bar.nTrackPos : position);
        break;
    }
    case SB_TOP:
        scrollTo(0);
        break;
    case SB_BOTTOM:
        // scrollTo cuts this down to the last valid offset.
        scrollTo(INT32_MAX);
        break;
    default:
        break;
    }
    return 0;
}

bool TpWin32BrushPaletteDialog::onMouseWheel(int32_t delta) {
    // Three rows a notch, as a list scrolls.
    constexpr int32_t kRow = 40;
    // A positive delta, the wheel turned forward, scrolls up. Multiplying before dividing keeps
    // the small deltas of fine wheels: 120 moves 120 pixels and 30 moves 30.
    scrollTo(scrollOffset_ - delta * 3 * kRow / WHEEL_DELTA);
    return true;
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
    // Placed last, since the rebuilt picture may have changed the frame size that the title bar
    // test uses.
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
    // In a picture 500 high, a tip at y 100 with height 20 spans 380 to 400 in the child's client
    // area.
    const RECT rect{x, H - y - h, x + w, H - y};
    // The id advances only after a tip was added, so a failed call leaves no gap.
    if (addToolTip(rect, nextToolTip_, text, child_->getHwnd()))
        ++nextToolTip_;
}

void TpWin32BrushPaletteDialog::clearPaletteToolTips() {
    destroyToolTips();
    // Ids may start again at 1 only because the old tips are already destroyed.
    nextToolTip_ = 1;
}
