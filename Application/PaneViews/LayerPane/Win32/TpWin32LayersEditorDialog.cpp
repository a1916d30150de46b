/*
 * Shows the layer stack through eight reused row windows, which refreshRows binds to layer
 * positions counted down from the top. Scrolling has two modes: by whole rows through topRow_ when
 * the window has its preferred height, and by pixels through scrollPixels_, with topRow_ kept
 * beside it, when the window is shorter. Scrolling and resizing first change this state, then call
 * updateScrollBar, which limits it, and then refreshRows, which relies on the limited values. A
 * row drag goes from startDrag through dragTo and onTimer to endDrag, and finds its layer as the
 * current one throughout.
 */
#include "Application/PaneViews/LayerPane/Win32/TpWin32LayersEditorDialog.h"

#include "Application/Actions/TpDisplayEditorsAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/PaneViews/LayerPane/Win32/TpWin32LayerDibWindow.h"
#include "Application/PaneViews/LayerPane/Win32/TpWinLayersEditorController.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/ScrollBars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int32_t layerCountNow() {
    return thePaintManager().getLayerCount(PaintManager::kCurrent);
}

int32_t currentLayerNow() {
    return thePaintManager().getCurrentLayerIndex(PaintManager::kCurrent);
}

} // namespace

TpWin32LayersEditorDialog::TpWin32LayersEditorDialog(TpWinLayersEditorController* controller)
    : controller_(controller) {}

TpWin32LayersEditorDialog::~TpWin32LayersEditorDialog() {
    // Destroying the dialog's window takes the child row windows with it; the row objects are
    // freed after that.
    if (hwnd_)
        DestroyWindow(hwnd_);
    for (auto& row : rows_)
        row.reset();
}

bool TpWin32LayersEditorDialog::createModeless(HWND parent) {
    return TpWin32Dialog::createModeless(kTemplateId, parent);
}

int32_t TpWin32LayersEditorDialog::rowWindowWidth() const {
    // The two pixels are the row window's border, one on each side.
    return controller_->rowWidth() + 2;
}

int32_t TpWin32LayersEditorDialog::rowWindowHeight() const {
    return controller_->rowHeight() + 2;
}

// The frame around the client area: the window's own once it has one, which
// a window manager draws as it likes (a taller caption, thinner sides),
// else the small-caption dialog frame the rows were laid out for. The rows
// ask for a client area of their own size, and the window takes whatever
// frame comes around it; sized from the designed frame alone, a taller one
// cut into the first row.
int32_t TpWin32LayersEditorDialog::frameWidth() const {
    RECT window{};
    POINT client{};
    // The left border is doubled, which takes both sides as equal. The scroll bar on the right is
    // left out here because windowWidth adds it: a window at 100 with its client area at 103 gives
    // 6.
    if (hwnd_ && GetWindowRect(hwnd_, &window) && ClientToScreen(hwnd_, &client))
        return 2 * (client.x - window.left);
    return 2 * GetSystemMetrics(SM_CXDLGFRAME) + (isAeroActive() ? 8 : 0);
}

int32_t TpWin32LayersEditorDialog::frameHeight() const {
    RECT window{}, client{};
    // A client area without height tells nothing about the frame, so the designed sizes are used
    // then.
    if (hwnd_ && GetWindowRect(hwnd_, &window) && GetClientRect(hwnd_, &client) &&
        client.bottom > client.top)
        return (window.bottom - window.top) - (client.bottom - client.top);
    return GetSystemMetrics(SM_CYSMCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME) +
           (isAeroActive() ? 8 : 0);
}

int32_t TpWin32LayersEditorDialog::windowWidth() const {
    return rowWindowWidth() + frameWidth() + GetSystemMetrics(SM_CXVSCROLL) + 4;
}

int32_t TpWin32LayersEditorDialog::windowHeight(int32_t rows) const {
    return rows * rowPitch() + frameHeight();
}

int32_t TpWin32LayersEditorDialog::preferredHeight() const {
    // Ten layers still ask for eight rows; the others are reached by scrolling.
    return windowHeight(std::min(controller_->visibleLayerCount(), kRowCount));
}

int32_t TpWin32LayersEditorDialog::currentHeight() const {
    RECT frame{};
    if (!hwnd_ || !GetWindowRect(hwnd_, &frame))
        return 0;
    return frame.bottom - frame.top;
}

INT_PTR TpWin32LayersEditorDialog::onInitDialog() {
    const int32_t w = rowWindowWidth(), h = rowWindowHeight();
    for (int32_t i = 0; i < kRowCount; ++i)
        rows_[size_t(i)].reset(TpWin32LayerDibWindow::create(this, 1, i * rowPitch() + 2, w, h));
    setTabletPenServicePropertyAll(hwnd_);
    return 1;
}

INT_PTR TpWin32LayersEditorDialog::onClose() {
    ktActionManager::instance().perform(new TpDisplayEditorsAction(1), true);
    return 1;
}

void TpWin32LayersEditorDialog::onMove(int32_t, int32_t) {
    RECT frame{};
    // Moves of a hidden window are not stored, so positioning it before it is shown leaves the
    // remembered place alone.
    if (hwnd_ && GetWindowRect(hwnd_, &frame) && IsWindowVisible(hwnd_))
        TpModelessDialogManager::instance().setLayersEditorPosition(frame.left, frame.top);
}

int32_t TpWin32LayersEditorDialog::rowIndexOf(int32_t position) const {
    // With 10 layers and topRow_ 2, position 8 is row 0, position 1 is row 7 and position 10 is
    // row -2, scrolled out above.
    return layerCountNow() - position - topRow_;
}

TpWin32LayerDibWindow* TpWin32LayersEditorDialog::rowOfPosition(int32_t position) const {
    const int32_t index = rowIndexOf(position);
    // Null means the layer is scrolled out of the eight rows, so callers have to test the result.
    return index >= 0 && index < kRowCount ? rows_[size_t(index)].get() : nullptr;
}

void TpWin32LayersEditorDialog::refreshRows() {
    const int32_t count = controller_->visibleLayerCount();
    int32_t skipped = 0;
    for (int32_t i = 0; i < kRowCount; ++i) {
        TpWin32LayerDibWindow* row = rows_[size_t(i)].get();
        if (!row || !row->getHwnd())
            continue;
        // Text layers have no row here: the rows below move up.
        int32_t position = count - i - topRow_ - skipped;
        // The skips add up over the loop. With five positions and text at 4, the rows show 5, 3, 2
        // and 1, and the fifth row reaches 0 and is hidden.
        while (position > 0 && controller_->isTextLayerAt(position)) {
            ++skipped;
            --position;
        }
        if (position <= 0) {
            ShowWindow(row->getHwnd(), SW_HIDE);
            continue;
        }
        (void)row->restoreAndShow();
        row->setLayer(position);
    }
}

void TpWin32LayersEditorDialog::updateScrollBar() {
    if (!hwnd_)
        return;
    const int32_t count = controller_->visibleLayerCount();
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (pixelScrolling_) {
        const int32_t height = currentHeight();
        const int32_t full = windowHeight(count);
        // With rows 72 apart, a full height of 606 and a window of 400, 206 pixels are hidden, so
        // topRow_ may reach 2.
        topRow_ = std::max(0, std::min(topRow_, (full - height) / rowPitch()));
        if (scrollPixels_ < 1) {
            setRowsOffset(true, 0);
            scrollPixels_ = 0;
        } else if (full - height < scrollPixels_) {
            // Shifts the rows by the part of the hidden height that is no whole row: 206 % 72 is
            // 62, and two rows plus 62 pixels bring the last row to the window's foot. Between the
            // two ends the shift stays as it was last set.
            setRowsOffset(false, (preferredHeight() - height) % rowPitch());
            scrollPixels_ = full - height;
        }
        info.nMin = 0;
        // The thumb's farthest position is nMax - nPage + 1, here one more than full - height, so
        // dragging it to the end meets the limit tested above.
        info.nMax = full;
        info.nPage = UINT(std::max(height, 0));
        info.nPos = scrollPixels_;
        SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
        EnableScrollBar(hwnd_, SB_VERT, ESB_ENABLE_BOTH);
        return;
    }
    // The outer max wins for fewer than eight layers, where count - kRowCount is negative.
    topRow_ = std::max(0, std::min(topRow_, count - kRowCount));
    info.nMin = 0;
    // Ten layers give 0 to 9 with a page of 8, so the thumb stops at 2. For a short stack the
    // range stays one larger than the page; otherwise Windows would hide the bar, whose width
    // windowWidth counts in.
    info.nMax = count > kRowCount ? count - 1 : kRowCount;
    info.nPage = kRowCount;
    info.nPos = topRow_;
    SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
    EnableScrollBar(hwnd_, SB_VERT, count > kRowCount ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

void TpWin32LayersEditorDialog::setRowsOffset(bool atRest, int32_t offset) {
    // Rows at rest need no second move, but a shift is applied each time, even an equal one.
    if (atRest && rowsAtRest_)
        return;
    rowsAtRest_ = atRest;
    pixelOffset_ = offset;
    for (int32_t i = 0; i < kRowCount; ++i) {
        TpWin32LayerDibWindow* row = rows_[size_t(i)].get();
        if (row && row->getHwnd())
            SetWindowPos(row->getHwnd(), nullptr, 1, i * rowPitch() + 2 - (atRest ? 0 : offset), 0,
                         0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The background is erased too, because moved rows uncover the strips between them.
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, TRUE);
}

void TpWin32LayersEditorDialog::relayout() {
    if (!hwnd_)
        return;
    const int32_t height = currentHeight();
    // A window made shorter than its rows keeps its height as long as the stack still overfills
    // it; once the stack fits, the window shrinks to it below.
    if (pixelScrolling_ && preferredHeight() >= height) {
        updateScrollBar();
        refreshRows();
        return;
    }
    RECT frame{};
    GetWindowRect(hwnd_, &frame);
    if (frame.right - frame.left != windowWidth() || height != preferredHeight())
        SetWindowPos(hwnd_, nullptr, 0, 0, windowWidth(), preferredHeight(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Needed even after SetWindowPos, since no size message arrives when the size was already
    // right.
    updateScrollBar();
    refreshRows();
}

void TpWin32LayersEditorDialog::onSize(int32_t, int32_t) {
    // The mode has to be settled first, as updateScrollBar chooses its units by it.
    pixelScrolling_ = currentHeight() < preferredHeight();
    updateScrollBar();
    refreshRows();
    if (!pixelScrolling_)
        setRowsOffset(true, 0);
}

void TpWin32LayersEditorDialog::onGetMinMaxInfo(MINMAXINFO* info) {
    if (!info)
        return;
    const int32_t count = controller_->visibleLayerCount();
    // Equal least and greatest widths leave only the height to be resized.
    info->ptMinTrackSize.x = windowWidth();
    info->ptMinTrackSize.y = windowHeight(count < 2 ? 1 : 2);
    info->ptMaxTrackSize.x = windowWidth();
    info->ptMaxTrackSize.y = windowHeight(std::min(count, kRowCount));
}

INT_PTR TpWin32LayersEditorDialog::onVScroll(int32_t code, int32_t position, HWND) {
    const int32_t pitch = rowPitch();
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
        // Both counters move by one row in either mode, and a page counts as a line. Steps past an
        // end are caught by updateScrollBar below.
        --topRow_;
        scrollPixels_ -= pitch;
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        ++topRow_;
        scrollPixels_ += pitch;
        break;
    case SB_TOP:
        topRow_ = 0;
        scrollPixels_ = 0;
        break;
    case SB_BOTTOM: {
        const int32_t count = controller_->visibleLayerCount();
        topRow_ = count - kRowCount;
        scrollPixels_ = windowHeight(count) - currentHeight();
        break;
    }
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        if (pixelScrolling_) {
            scrollPixels_ = position;
            // At 150 pixels with rows 72 apart, the top row is 2.
            topRow_ = position / pitch;
        } else {
            topRow_ = position;
            scrollPixels_ = topRow_ * pitch;
        }
        break;
    default:
        return 1;
    }
    updateScrollBar();
    refreshRows();
    return 1;
}

void TpWin32LayersEditorDialog::startDrag(int32_t position, float pressY) {
    (void)thePaintManager().setCurrentLayer(position, PaintManager::kCurrent, true, true);
    dragging_ = true;
    dragTarget_ = position;
    dragStartTopRow_ = topRow_;
    dragPressY_ = pressY;
    // The row's top in client coordinates without any pixel shift; dragTo measures the pointer
    // against it.
    dragStartRowY_ = rowIndexOf(position) * rowPitch() + 2;
    if (TpWin32LayerDibWindow* row = rowOfPosition(position))
        row->beginDragLook();
    if (hwnd_) {
        SetTimer(hwnd_, kDragTimer, kDragTimerMs, nullptr);
        timerRunning_ = true;
    }
}

void TpWin32LayersEditorDialog::dragTo(POINT screen) {
    if (!dragging_ || !hwnd_)
        return;
    POINT client = screen;
    ScreenToClient(hwnd_, &client);
    lastDragY_ = client.y;
    const int32_t h = rowWindowHeight();
    const int32_t offset = rowsAtRest_ ? 0 : pixelOffset_;
    // Rows moved upward, from the middle of the pressed row as it was at the start. With a row 68
    // high at 146 and a pitch of 72, the middle is 180, and a pointer at 100 gives 1.11. Rows
    // scrolled since then are counted in.
    const double x = double(dragStartTopRow_ - topRow_) +
                     double(h / 2 + dragStartRowY_ - client.y - offset) / double(rowPitch());
    int32_t k = 0;
    if (std::fabs(x) < 1.0)
        k = x > 0.5 ? 1 : x < -0.25 ? -1 : 0;
    else
        k = int32_t(x);
    const int32_t current = currentLayerNow();
    const int32_t count = layerCountNow();
    // Keeps the target within 1 and count: layer 3 of 5 can move by -2 to 2.
    k = std::max(1 - current, std::min(k, count - current));
    if (current + k == dragTarget_)
        return;
    setDropLines(current, dragTarget_, false);
    dragTarget_ = current + k;
    setDropLines(current, dragTarget_, true);
    if (TpWin32LayerDibWindow* row = rowOfPosition(current))
        row->setDragMoved(k != 0);
}

void TpWin32LayersEditorDialog::setDropLines(int32_t current, int32_t target, bool on) {
    if (target == current)
        return;
    // The lines mark the gap where the layer lands. Moving 2 to 4 marks the gap between 4 and 5,
    // moving 4 to 2 the one between 2 and 1. At either end of the stack one neighbour is absent
    // and a single line remains.
    if (current < target)
        ++target;
    const int32_t count = layerCountNow();
    if (target <= count)
        if (TpWin32LayerDibWindow* row = rowOfPosition(target))
            row->setLineAtBottom(on);
    if (target - 1 > 0)
        if (TpWin32LayerDibWindow* row = rowOfPosition(target - 1))
            row->setLineAtTop(on);
}

void TpWin32LayersEditorDialog::endDrag() {
    if (!dragging_)
        return;
    // Cleared before refreshRows, whose setLayer calls would otherwise give a row the drag look
    // again.
    dragging_ = false;
    const int32_t current = currentLayerNow();
    setDropLines(current, dragTarget_, false);
    // Looked up before the reorder, which can change the current position and so the row found for
    // it.
    TpWin32LayerDibWindow* dragged = rowOfPosition(current);
    controller_->requestReorder(current, dragTarget_);
    if (dragged)
        dragged->setDragged(false);
    refreshRows();
}

INT_PTR TpWin32LayersEditorDialog::onTimer(UINT_PTR id) {
    if (id != kDragTimer)
        return 0;
    // endDrag leaves the timer running; the first tick after it stops the timer here.
    if (!dragging_) {
        if (hwnd_)
            KillTimer(hwnd_, kDragTimer);
        timerRunning_ = false;
        return 1;
    }
    const int32_t pitch = rowPitch();
    bool up = false, down = false;
    if (pixelScrolling_) {
        const int32_t height = currentHeight();
        if (lastDragY_ < 0)
            up = scrollPixels_ > 0;
        else if (lastDragY_ > height - GetSystemMetrics(SM_CYSMCAPTION))
            down = scrollPixels_ < windowHeight(layerCountNow()) - height;
    } else {
        if (lastDragY_ < 0)
            up = rowIndexOf(layerCountNow()) < 0;
        else if (lastDragY_ > preferredHeight() - GetSystemMetrics(SM_CYCAPTION))
            down = rowIndexOf(1) > kRowCount - 1;
    }
    if (!up && !down)
        return 1;
    const int32_t current = currentLayerNow();
    // The lines come off before topRow_ changes, because afterwards the same positions belong to
    // other row windows.
    setDropLines(current, dragTarget_, false);
    topRow_ += up ? -1 : 1;
    if (pixelScrolling_)
        scrollPixels_ += up ? -pitch : pitch;
    updateScrollBar();
    refreshRows();
    setDropLines(current, dragTarget_, true);
    return 1;
}

void TpWin32LayersEditorDialog::dragOpacity(int32_t y, bool commit) {
    const float h = float(rowWindowHeight());
    // Four pixels at each end lie outside the scale: in a row 68 high, y 4 gives 0, 34 gives 0.5
    // and 64 gives 1. Heights beyond that give values below 0 or above 1, which are passed on as
    // they are.
    controller_->setOpacityFromDrag((float(y) - 4.0f) / (h - 8.0f), commit);
    setTitle(!commit);
    if (TpWin32LayerDibWindow* row = rowOfPosition(currentLayerNow()))
        row->setLayer(row->layerPosition());
}

void TpWin32LayersEditorDialog::endPress() {
    controller_->reset();
    setTitle(false);
    if (TpWin32LayerDibWindow* row = rowOfPosition(currentLayerNow()))
        row->setLayer(row->layerPosition());
}

void TpWin32LayersEditorDialog::setTitle(bool showOpacity) {
    ktResourceManager* resources = ktResourceManager::instance();
    auto localized = [&](const char16_t* english) {
        return resources ? resources->localizedString(ktString::IString(english))
                         : ktString::IString(english);
    };
    if (!showOpacity) {
        (void)TpWin32Dialog::setTitle(localized(u"Layers"));
        return;
    }
    // The localized text keeps its "%d" for the percentage and "%%" for
    // the sign.
    const std::string format = localized(u"Layers Opacity - %d%%").asUTF8();
    // The fraction is cut, so 0.996 shows as 99 and 100 appears only at full opacity.
    const int percent = int(std::trunc(controller_->currentOpacity() * 100.0f));
    std::string text;
    // Expanded by hand, so a translated text with other percent sequences is copied as it stands.
    // Going byte by byte works in UTF-8, where '%' and 'd' never occur inside a longer character.
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
            text += std::to_string(percent);
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            text += '%';
            ++i;
        } else {
            text += format[i];
        }
    }
    (void)TpWin32Dialog::setTitle(ktString::IString(text.c_str(), ktString::UTF8));
}

void TpWin32LayersEditorDialog::placeWindow() {
    if (!hwnd_)
        return;
    int32_t x = 0, y = 0;
    TpModelessDialogManager::instance().getLayersEditorPosition(x, y);
    RECT frame{};
    GetWindowRect(hwnd_, &frame);
    const int32_t width = frame.right - frame.left;
    const int32_t height = frame.bottom - frame.top;
    const RECT wanted{x, y, x + width, y + height};
    // If the title bar would be out of reach at the stored place, the window goes near a corner of
    // the parent. For left-handed use that is the right one: a client area 1000 wide and a window
    // of 200 give x 716 before the change to screen coordinates.
    if (!isTitleBarVisible(&wanted)) {
        HWND parent = GetParent(hwnd_);
        RECT client{};
        if (parent)
            GetClientRect(parent, &client);
        POINT corner{userPreferenceBool(u"Left Handed", false) ? client.right - 84 - width
                                                               : client.left + 84,
                     client.top + 234};
        if (parent)
            ClientToScreen(parent, &corner);
        x = corner.x;
        y = corner.y;
    }
    SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
