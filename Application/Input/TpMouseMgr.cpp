#include "Application/Input/TpMouseMgr.h"

#include "Application/Input/TpInputModifiers.h"
#include "Application/Shell/Win32/TpWin32Window.h"

#include "Components/Platform/Window/Input.h"

TpMouseMgr::TpMouseMgr(TpWin32Window& window)
    : TpInputDevice(&window), suppressTimer_(static_cast<int>(kSuppressMs), nullptr, false),
      deferTimer_(static_cast<int>(kDeferMs), nullptr, false) {
    ktRTB::connect(deferTimer_.fired, ktRTB::makeFunction(this, &TpMouseMgr::replayDeferred),
                   connections);
    ktRTB::connect(suppressTimer_.fired, ktRTB::makeFunction(this, &TpMouseMgr::endSuppression),
                   connections);
    // The queue grows only for the 20 ms after a press; its room is made
    // now rather than while the mouse moves.
    queue_.reserve(32);
}

TpMouseMgr::~TpMouseMgr() {
    deferTimer_.stop();
    suppressTimer_.stop();
}

bool TpMouseMgr::tabletActive() const {
    return window_->wintabInput().isActive() || window_->inkInput().isActive();
}

bool TpMouseMgr::tabletPenDown() const {
    return window_->wintabInput().isPenDown() || window_->inkInput().isPenDown();
}

TpPenEvent TpMouseMgr::makeMouseEvent(LPARAM lParam, float pressure) const {
    return TpPenEvent(static_cast<float>(GET_X_LPARAM(lParam)),
                      static_cast<float>(window_->height() - GET_Y_LPARAM(lParam)), pressure,
                      currentModifiers(), TpPenEvent::Mouse, 1.0f);
}

void TpMouseMgr::mouseMove(LPARAM lParam, WPARAM wParam) {
    if (suppressed_)
        return;
    if (!window_->isMouseInside())
        window_->startMouseTracking();
    // The pen is drawing and this is its emulated mouse.
    if (tabletPenDown())
        return;
    const bool button = (wParam & MK_LBUTTON) != 0;
    const TpPenEvent event = makeMouseEvent(lParam, button ? 1.0f : 0.0f);
    if (deferring_) {
        queue_.push_back(QueuedMouseEvent{QueuedMouseEvent::Drag, event});
        return;
    }
    penDown_ = button;
    if (button)
        window_->onPenDrag(event);
    else
        window_->onMouseMove(event);
}

void TpMouseMgr::leftButtonDown(LPARAM lParam, WPARAM) {
    if (suppressed_ || tabletPenDown())
        return;
    const TpPenEvent event = makeMouseEvent(lParam, 1.0f);
    if (!tabletActive()) {
        window_->onPenDown(event);
        penDown_ = true;
        return;
    }
    // A tablet may be about to report this press as its own pen-down: it
    // is held back, with what follows, until the timer says otherwise. A
    // second press meanwhile joins the queue without starting over.
    if (!deferring_) {
        SetCapture(window_->getHwnd());
        deferring_ = true;
        deferTimer_.start();
        queue_.clear();
    }
    queue_.push_back(QueuedMouseEvent{QueuedMouseEvent::Down, event});
}

void TpMouseMgr::leftButtonUp(LPARAM lParam, WPARAM) {
    if (suppressed_)
        return;
    const TpPenEvent event = makeMouseEvent(lParam, 0.0f);
    if (deferring_) {
        queue_.push_back(QueuedMouseEvent{QueuedMouseEvent::Up, event});
        return;
    }
    if (penDown_) {
        penDown_ = false;
        window_->onPenUp(event);
    }
}

void TpMouseMgr::replayDeferred() {
    deferTimer_.stop();
    ReleaseCapture();
    if (!suppressed_ && !tabletPenDown()) {
        // A real mouse click never draws as the eraser.
        window_->wintabInput().setFlipped(false);
        window_->inkInput().setFlipped(false);
        // A handler may send messages that add to the queue: it is walked
        // by index.
        for (size_t i = 0; i < queue_.size(); ++i) {
            const QueuedMouseEvent q = queue_[i];
            switch (q.kind) {
            case QueuedMouseEvent::Drag:
                window_->onPenDrag(q.event);
                break;
            case QueuedMouseEvent::Down:
                window_->onPenDown(q.event);
                penDown_ = true;
                break;
            default:
                window_->onPenUp(q.event);
                penDown_ = false;
                break;
            }
        }
    }
    queue_.clear();
    deferring_ = false;
}

void TpMouseMgr::cancelDeferred() {
    if (!deferring_)
        return;
    deferTimer_.stop();
    ReleaseCapture();
    queue_.clear();
    deferring_ = false;
}

void TpMouseMgr::suppressMouse() {
    suppressed_ = true;
    suppressTimer_.start();
}

void TpMouseMgr::endSuppression() {
    suppressTimer_.stop();
    suppressed_ = false;
}
