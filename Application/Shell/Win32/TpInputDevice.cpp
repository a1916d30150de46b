/*
 * Passes pen events from an input source to its receiver and gives the source operations inactive
 * defaults. Each constructor sets either the handler or the window, and where both could apply the
 * handler is asked first. A derived input reports through notifyPenDown, notifyPenUp and
 * setFlipped, which update the state before calling the receiver.
 */
#include "Application/Shell/Win32/TpInputDevice.h"

#include "Application/Shell/Win32/TpDeviceEventHandler.h"
#include "Application/Shell/Win32/TpWin32Window.h"

#include "Components/Platform/Input/ExecutionState.h"

TpInputDevice::TpInputDevice(TpWin32Window* window) : window_(window) {}

TpInputDevice::TpInputDevice(TpDeviceEventHandler* handler) : handler_(handler) {}

TpInputDevice::~TpInputDevice() = default;

void TpInputDevice::notifyPenDown(const TpPenEvent& event) {
    penDown_ = true;
    if (handler_) {
        handler_->onPenDown(event);
        return;
    }
    if (!window_)
        return;
    TpInputDevice& mouse = window_->mouseManager();
    // The held-back mouse events must go before the window hears of the pen, or the same touch
    // could also arrive as a mouse press.
    mouse.cancelDeferred();
    mouse.penDown_ = false;
    window_->onPenDown(event);
}

// Without ES_CONTINUOUS the execution-state call only restarts the display's idle timer, once for
// each pen-up, with a handler or without. The mouse is suppressed before the window's onPenUp
// runs.
void TpInputDevice::notifyPenUp(const TpPenEvent& event) {
    penDown_ = false;
    (void)SetThreadExecutionState(ES_DISPLAY_REQUIRED);
    if (handler_) {
        handler_->onPenUp(event);
        return;
    }
    if (!window_)
        return;
    window_->mouseManager().suppressMouse();
    window_->onPenUp(event);
}

void TpInputDevice::setFlipped(bool on) {
    // Sources may report the same end repeatedly; the receiver hears only of changes.
    if (flipped_ == on)
        return;
    flipped_ = on;
    if (handler_) {
        if (on)
            handler_->onPenFlipped();
        else
            handler_->onPenUnflipped();
    } else if (window_) {
        if (on)
            window_->onEraserActive();
        else
            window_->onEraserInactive();
    }
}

bool TpInputDevice::start() {
    return false;
}

void TpInputDevice::stop() {}
void TpInputDevice::suspend() {}
void TpInputDevice::resume() {}
void TpInputDevice::rebuildPressureCurve() {}
void TpInputDevice::discardPendingInput() {}
void TpInputDevice::mouseMove(LPARAM, WPARAM) {}
void TpInputDevice::leftButtonDown(LPARAM, WPARAM) {}
void TpInputDevice::leftButtonUp(LPARAM, WPARAM) {}
void TpInputDevice::cancelDeferred() {}
void TpInputDevice::suppressMouse() {}
void TpInputDevice::wintabPacket(WPARAM, LPARAM) {}
void TpInputDevice::mouseReentered() {}
void TpInputDevice::inkStrokeStart() {}
void TpInputDevice::inkPacket(LPARAM, WORD, WORD) {}
void TpInputDevice::inkEraserInUse() {}
void TpInputDevice::inkInAirPosition() {}
void TpInputDevice::inkTipInUse() {}
void TpInputDevice::inkStrokeEnd(LPARAM) {}

bool TpInputDevice::onPointerMessage(UINT, WPARAM, LPARAM) {
    return false;
}

HWND TpInputDevice::windowHandle() const {
    if (handler_)
        return handler_->windowHandle();
    return window_ ? window_->getHwnd() : nullptr;
}

int32_t TpInputDevice::clientHeight() const {
    if (handler_) {
        // Zeroed first, so a failed GetClientRect gives height 0.
        RECT r{};
        GetClientRect(handler_->windowHandle(), &r);
        return r.bottom - r.top;
    }
    return window_ ? window_->height() : 0;
}
