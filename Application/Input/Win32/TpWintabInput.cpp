/*
 * Turns the tablet packets of one window into pen events. start opens the context and, once it has
 * one, builds the pressure curve; suspending, resuming and pointer entry do nothing while
 * inactive. onPacket decides whether input is wanted, reads a packet, converts position and
 * pressure, and compares the button with penDown_ to choose down, drag or up.
 */
#include "Application/Input/Win32/TpWintabInput.h"

#include "Application/Input/TpInputModifiers.h"
#include "Application/Input/TpPressureCurves.h"
#include "Application/Shell/Win32/TpDeviceEventHandler.h"
#include "Application/Shell/Win32/TpWin32Window.h"

#include "Components/PaintCore/Manager/PressureCurve.h"
#include "Components/Platform/Window/Windows.h"

namespace {

// The fraction's step: the float nearest 1/255 rather than 1/256, so a
// fraction of 255 reaches the next pixel.
constexpr float kFractionStep = 1.0f / 255.0f;

} // namespace

TpWintabInput::TpWintabInput(TpWin32Window& window) : TpInputDevice(&window) {}

TpWintabInput::TpWintabInput(TpDeviceEventHandler* handler) : TpInputDevice(handler) {}

TpWintabInput::~TpWintabInput() {
    device_.closeAll();
}

bool TpWintabInput::start() {
    // A second start would forget the open context.
    if (active_)
        return true;
    // The device is initialized before a context is asked of it. A failed open leaves active_
    // false, so a later start tries again.
    device_.initialize();
    context_ = device_.openContext(windowHandle());
    if (!context_)
        return false;
    active_ = true;
    rebuildPressureCurve();
    return true;
}

void TpWintabInput::stop() {
    if (!active_)
        return;
    device_.closeAll();
    context_ = nullptr;
    active_ = false;
}

void TpWintabInput::suspend() {
    if (active_)
        device_.enable(context_, false);
}

void TpWintabInput::resume() {
    if (active_)
        device_.enable(context_, true);
}

// The maximum goes through uint32_t so that a value with the top bit set stays positive: -1 is
// passed as 4294967295. The leading :: picks the free function; without it the name would mean
// this method.
void TpWintabInput::rebuildPressureCurve() {
    int minimum = 0, maximum = 0;
    device_.pressureRange(&minimum, &maximum);
    (void)::rebuildPressureCurve(TpTabletSource::Wintab, minimum,
                                 static_cast<int64_t>(static_cast<uint32_t>(maximum)));
}

void TpWintabInput::discardPendingInput() {
    (void)discardPressedPackets();
}

bool TpWintabInput::discardPressedPackets() {
    return active_ && device_.discardPressedPackets();
}

void TpWintabInput::wintabPacket(WPARAM serial, LPARAM context) {
    onPacket(serial, context);
}

void TpWintabInput::mouseReentered() {
    onPointerEnter();
}

void TpWintabInput::onPointerEnter() {
    if (!active_)
        return;
    // Whatever queued while the pointer was elsewhere is not for us.
    device_.flushContext(context_);
    device_.bringToTop(context_);
}

void TpWintabInput::onPacket(WPARAM wParam, LPARAM lParam) {
    MSG message{};
    message.hwnd = windowHandle();
    message.message = WT_PACKET;
    message.wParam = wParam;
    message.lParam = lParam;
    // A handler, when present, decides alone; the window is asked only without one, and with
    // neither the packet is refused.
    const bool taking =
        handler_ ? handler_->acceptsTabletPackets() : (window_ && window_->isMouseInside());
    if (!taking) {
        device_.flushQueue(message, true);
        (void)DefWindowProcW(message.hwnd, message.message, wParam, lParam);
        return;
    }
    // Older packets whose messages were removed unread go first.
    device_.flushQueue(message, false);
    WintabSample sample;
    if (!device_.readPacket(message, sample))
        return;
    // Other cursor numbers leave the flip state as it was.
    if (sample.cursor == 2)
        setFlipped(true);
    else if (sample.cursor == 1)
        setFlipped(false);
    POINT client{sample.x, sample.y};
    ScreenToClient(message.hwnd, &client);
    PressureCurve* curve = wintabPressureCurve();
    // Without a curve the event still goes out, with pressure 0.
    const float pressure = curve ? curve->map(static_cast<int32_t>(sample.pressure)) : 0.0f;
    // y is turned to count from the bottom edge: height 600, client y 100 and fraction 255 give
    // 600 - 101 = 499.
    const TpPenEvent event(
        static_cast<float>(client.x) + static_cast<float>(sample.xFraction) * kFractionStep,
        static_cast<float>(clientHeight()) -
            (static_cast<float>(client.y) + static_cast<float>(sample.yFraction) * kFractionStep),
        pressure, currentModifiers(), TpPenEvent::Pen, 1.0f);
    bool buttons[3] = {false, false, false};
    (void)device_.readButtons(message, buttons);
    // A held button is a down while penDown_ is false and a drag after that; a released one ends
    // the stroke, and hovering sends nothing.
    if (buttons[0]) {
        if (!penDown_)
            notifyPenDown(event);
        else if (handler_)
            handler_->onPenDrag(event);
        else if (window_)
            window_->onPenDrag(event);
    } else if (penDown_) {
        notifyPenUp(event);
    }
    device_.flushQueue(message, true);
}
