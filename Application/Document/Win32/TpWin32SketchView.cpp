/*
 * Runs the canvas window: a Win32 child that turns paint, size, pointer and wheel messages into
 * calls on the view controller and the attached layer-stack view. build makes the window, then
 * tries OpenGL and a tablet source; the window stays usable when either fails. A paint flips the
 * update rectangle into the view's coordinates, which count y from the bottom, and hands the
 * resulting picture to the painter, while invalidateViewBox makes the opposite flip. Events are
 * dropped when there is no controller.
 */
#include "Application/Document/Win32/TpWin32SketchView.h"

#include "Application/Document/TpSketchViewController.h"

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char16_t kClass[] = u"TpWin32SketchView";

} // namespace

const char16_t* TpWin32SketchView::className() {
    return kClass;
}

TpWin32SketchView::TpWin32SketchView(TpSketchViewController* controller)
    : controller_(controller) {}

// The view is unhooked and OpenGL released while the window still exists, because the context was
// made for that window. IsWindow covers a window Windows has already destroyed, as it does with a
// child when its parent goes.
TpWin32SketchView::~TpWin32SketchView() {
    if (view_)
        view_->setWindow(nullptr);
    painter_.detachGL();
    if (hwnd_ && IsWindow(hwnd_))
        DestroyWindow(hwnd_);
}

bool TpWin32SketchView::build(HWND parent, bool openGL) {
    // No double clicks for the canvas: it has no action for them, and a
    // class that asks for them turns a quick second press near the first
    // into a double click, so that press, and the stroke or drag it began,
    // would never reach the view controller.
    if (!parent || !registerWindowClass(kClass, nullptr, nullptr, nullptr, 0))
        return false;
    // A client rectangle starts at 0,0, so it serves as both the child's position and its size
    // inside the parent.
    RECT client{};
    GetClientRect(parent, &client);
    if (!create(kClass, parent, nullptr, client, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, u""))
        return false;
    width_ = client.right - client.left;
    height_ = client.bottom - client.top;
    if (openGL)
        (void)painter_.attachGL(hwnd_, &TpWin32Window::setGLPixelFormat);
    (void)startTabletInput();
    return true;
}

bool TpWin32SketchView::startTabletInput() {
    if (pointerInput().start())
        return true;
    auto startInk = [this] {
        if (!inkInput().start())
            return false;
        std::printf("using Ink.\n");
        return true;
    };
    // The variable counts as set whatever its value, even "0". In both orders || stops at the
    // first source that starts, so ink and Wintab do not both run.
    if (std::getenv("KLV_USE_MSINK")) {
        std::printf("Try using Ink first.\n");
        return startInk() || wintabInput().start();
    }
    return wintabInput().start() || startInk();
}

// Asks Windows on each call instead of using width_; without a window the zeroed rectangle gives
// 0.
int32_t TpWin32SketchView::clientWidth() const {
    RECT r{};
    if (hwnd_)
        GetClientRect(hwnd_, &r);
    return r.right - r.left;
}

int32_t TpWin32SketchView::clientHeight() const {
    RECT r{};
    if (hwnd_)
        GetClientRect(hwnd_, &r);
    return r.bottom - r.top;
}

void TpWin32SketchView::invalidateViewBox(const ImageBox& box, bool updateNow) {
    if (!hwnd_)
        return;
    const int32_t h = clientHeight();
    // With a client height of 600, a box at y 100 that is 50 high covers window rows 450 to 500:
    // its upper edge, y 150, becomes the top.
    const RECT r{box.x, h - (box.y + box.ny), box.x + box.nx, h - box.y};
    InvalidateRect(hwnd_, &r, FALSE);
    // With more input waiting (a drag's next moves, a pen's next samples)
    // the window's WM_PAINT shows this change together with theirs once the
    // queue holds no input: one paint for the batch instead of one each.
    if (updateNow && HIWORD(GetQueueStatus(QS_INPUT)) == 0)
        UpdateWindow(hwnd_);
}

void TpWin32SketchView::attachView(TpLayerStackView* view) {
    view_ = view;
}

void TpWin32SketchView::onPaint() {
    // The controller attaches the current stack's view when it has none
    // (a document was opened or made since the last paint).
    if (!view_ && controller_)
        (void)controller_->layerStackView();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    if (dc) {
        const RECT& r = ps.rcPaint;
        if (view_) {
            // The reverse of the flip in invalidateViewBox: at height 600, update rows 450 to 500
            // become a box at y 100, 50 high.
            const int32_t h = clientHeight();
            const ImageBox box(r.left, h - r.bottom, 0, r.right - r.left, r.bottom - r.top, 1);
            lastPaintGL_ = painter_.paint(hwnd_, dc, view_->paint(box));
        } else {
            HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
            FillRect(dc, &r, grey);
            DeleteObject(grey);
            lastPaintGL_ = false;
        }
    }
    EndPaint(hwnd_, &ps);
}

void TpWin32SketchView::onSize(int32_t width, int32_t height) {
    painter_.resize(width, height);
    if (controller_)
        controller_->setViewSize(width, height);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void TpWin32SketchView::onParentSize(int32_t width, int32_t height) {
    // The canvas fills the main window's client area.
    MoveWindow(hwnd_, 0, 0, width, height, TRUE);
}

// The capture is taken before the controller hears of the press, so the drags and the release
// still arrive when the pointer leaves the window. onPenUp gives it back.
void TpWin32SketchView::onPenDown(const TpPenEvent& event) {
    capture();
    if (controller_)
        controller_->penDown(event);
}

void TpWin32SketchView::onPenDrag(const TpPenEvent& event) {
    if (controller_)
        controller_->penDrag(event);
}

void TpWin32SketchView::onMouseMove(const TpPenEvent& event) {
    if (controller_)
        controller_->penMove(event);
}

void TpWin32SketchView::onPenUp(const TpPenEvent& event) {
    releaseCapture();
    if (controller_)
        controller_->penUp(event);
}

void TpWin32SketchView::onMouseHover() {
    if (controller_)
        controller_->pointerRested();
}

void TpWin32SketchView::onMouseLeave() {
    if (controller_)
        controller_->pointerLeft();
}

void TpWin32SketchView::onEraserActive() {
    if (controller_)
        controller_->setPenFlipped(true);
}

void TpWin32SketchView::onEraserInactive() {
    if (controller_)
        controller_->setPenFlipped(false);
}

void TpWin32SketchView::onRightButtonDown(LPARAM lParam, WPARAM wParam) {
    const uint32_t modifiers = ((wParam & MK_SHIFT) ? TpPenEvent::ShiftModifier : 0) |
                               ((wParam & MK_CONTROL) ? TpPenEvent::ControlModifier : 0);
    // The coordinate macros keep the sign, so points left of or above the window stay negative.
    // With height_ at 600, client y 100 becomes 500.
    const TpPenEvent event(static_cast<float>(GET_X_LPARAM(lParam)),
                           static_cast<float>(height_ - GET_Y_LPARAM(lParam)), 1.0f, modifiers,
                           TpPenEvent::Mouse, 1.0f);
    if (controller_)
        controller_->rightButtonDown(event);
}

void TpWin32SketchView::onScroll(const TpScrollRequest& request) {
    if (controller_)
        controller_->scrollBarMoved(
            TpScrollBarMessage(request.bar, request.action, request.position));
}

void TpWin32SketchView::onMouseWheel(LPARAM, WPARAM wParam) {
    // The cast restores the sign HIWORD loses: a notch towards the user arrives as 65416 and
    // becomes -120.
    if (controller_)
        controller_->wheelTurned(static_cast<int16_t>(HIWORD(wParam)), (wParam & MK_SHIFT) != 0);
}

// The window class is registered without a cursor, so the window sets one itself.
bool TpWin32SketchView::onSetCursor() {
    SetCursor(cursor_ ? cursor_ : LoadCursorW(nullptr, IDC_ARROW));
    return true;
}

void TpWin32SketchView::setCanvasCursor(HCURSOR cursor) {
    cursor_ = cursor;
    // Windows asks for the cursor again when the mouse moves; under a resting pointer the change
    // has to be shown here.
    if (isMouseInside())
        SetCursor(cursor_ ? cursor_ : LoadCursorW(nullptr, IDC_ARROW));
}

// Does the destructor's unhooking for a window that goes before this object, ahead of the base
// class's own handling.
void TpWin32SketchView::onDestroy() {
    if (view_)
        view_->setWindow(nullptr);
    painter_.detachGL();
    TpWin32Window::onDestroy();
}
