/*
 * Turns left-button mouse messages into pen events for the owning window, and holds the table of
 * makers for input objects. A press, drag and release are tied together by down_, without which a
 * release sends no pen-up. Before sending, the handlers ask the ink and Wintab inputs whether a
 * pen is down, so that one stroke is not reported twice.
 */
#include "Application/Shell/Win32/TpWin32InputDevice.h"

#include "Application/Shell/Win32/TpWin32Window.h"

#include "Components/Platform/Window/Input.h"

namespace {

TpWin32InputFactory& table() {
    static TpWin32InputFactory t;
    return t;
}

uint32_t currentModifiers() {
    return (GetKeyState(VK_SHIFT) < 0 ? TpPenEvent::ShiftModifier : 0) |
           (GetKeyState(VK_CONTROL) < 0 ? TpPenEvent::ControlModifier : 0);
}

// Turns the client y, which counts down, into one counting up: in a window 200 high, 30 becomes
// 170.
TpPenEvent mouseEvent(const TpWin32Window& window, LPARAM lParam, float pressure) {
    return TpPenEvent(static_cast<float>(GET_X_LPARAM(lParam)),
                      static_cast<float>(window.height() - GET_Y_LPARAM(lParam)), pressure,
                      currentModifiers(), TpPenEvent::Mouse, 1.0f);
}

} // namespace

TpWin32InputDevice::~TpWin32InputDevice() = default;

void TpWin32InputFactory::set(const TpWin32InputFactory& factory) {
    table() = factory;
}

const TpWin32InputFactory& TpWin32InputFactory::current() {
    return table();
}

bool TpWin32MouseInput::tabletRules() const {
    return window().inkInput().isActive() || window().wintabInput().isActive();
}

void TpWin32MouseInput::move(LPARAM lParam, WPARAM wParam) {
    TpWin32Window& w = window();
    if (!w.isMouseInside())
        w.startMouseTracking();
    if (w.inkInput().isPenDown() || w.wintabInput().isPenDown())
        return;
    bool button = (wParam & MK_LBUTTON) != 0;
    TpPenEvent event = mouseEvent(w, lParam, button ? 1.0f : 0.0f);
    // Taken from the message at each move, so a button released elsewhere is noticed.
    down_ = button;
    if (button)
        w.onPenDrag(event);
    else
        w.onMouseMove(event);
}

void TpWin32MouseInput::buttonDown(LPARAM lParam, WPARAM) {
    TpWin32Window& w = window();
    if (w.inkInput().isPenDown() || w.wintabInput().isPenDown())
        return;
    if (tabletRules()) {
        // The tablet reports the pen itself; the emulated press only keeps
        // the pointer.
        SetCapture(w.getHwnd());
        return;
    }
    w.onPenDown(mouseEvent(w, lParam, 1.0f));
    down_ = true;
}

void TpWin32MouseInput::buttonUp(LPARAM lParam, WPARAM) {
    TpWin32Window& w = window();
    // The capture is released only while this window still holds it; another window may have taken
    // it since.
    if (tabletRules() && GetCapture() == w.getHwnd())
        ReleaseCapture();
    if (!down_)
        return;
    down_ = false;
    w.onPenUp(mouseEvent(w, lParam, 0.0f));
}
