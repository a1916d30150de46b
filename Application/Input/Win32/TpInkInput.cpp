/*
 * Runs an ink collector for the window and converts its messages to pen events. start creates the
 * collector and then the helper that works with it; after that the ink message overrides forward
 * to the handlers further down. A stroke opens in onInkDown, which arms the helper and sets
 * penDown_, and packets or a pen-up that arrive while penDown_ is false are dropped. Client y runs
 * downwards, so the events carry it subtracted from the client height.
 */
#include "Application/Input/Win32/TpInkInput.h"

#include "Application/Input/TpInputModifiers.h"
#include "Application/Input/TpPressureCurves.h"
#include "Application/Shell/Win32/TpDeviceEventHandler.h"
#include "Application/Shell/Win32/TpWin32Window.h"

#include "Components/Base/OS/ktOSVersion.h"
#include "Components/PaintCore/Manager/PressureCurve.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Windows.h"

namespace {

// Pressure range of a tablet whose metrics cannot be read.
constexpr int kInkFallbackPressureMax = 255;

} // namespace

TpInkInput::TpInkInput(TpWin32Window& window) : TpInputDevice(&window) {}

TpInkInput::TpInkInput(TpDeviceEventHandler* handler) : TpInputDevice(handler) {}

// The helper was built with a reference to the collector, so it is destroyed first.
TpInkInput::~TpInkInput() {
    helper_.reset();
    collector_.reset();
}

// Returns true at once when already active; a failed attempt leaves no collector behind, so it can
// be repeated.
bool TpInkInput::start() {
    if (active_ || !isTabletPC())
        return active_;
    const bool wintabActive =
        handler_ ? handler_->isWintabActive() : (window_ && window_->wintabInput().isActive());
    if (wintabActive)
        return false;
    collector_ = std::make_unique<ktInkCollector>();
    if (FAILED(collector_->start(windowHandle()))) {
        collector_.reset();
        return false;
    }
    helper_ = std::make_unique<ktInkHelper>(windowHandle(), *collector_);
    // Set before the rebuild, which returns at once while active_ is false.
    active_ = true;
    rebuildPressureCurve();
    return true;
}

void TpInkInput::rebuildPressureCurve() {
    if (!active_ || !collector_)
        return;
    int maximum = 0, minimum = 0;
    collector_->events().pressureMetrics(&maximum, &minimum);
    // One negative limit is enough to replace both by 0..255.
    if (maximum < 0 || minimum < 0) {
        minimum = 0;
        maximum = kInkFallbackPressureMax;
    }
    (void)::rebuildPressureCurve(TpTabletSource::Ink, minimum, maximum);
}

void TpInkInput::suspend() {
    if (!active_)
        return;
    collector_->setSuspended(true);
    // The helper is disarmed here because onInkUp does nothing once penDown_ is false.
    if (penDown_) {
        helper_->disarm();
        penDown_ = false;
    }
}

void TpInkInput::resume() {
    if (active_)
        collector_->setSuspended(false);
}

void TpInkInput::inkStrokeStart() {
    onInkDown();
}

// Joins the two words into the value onInkPacket takes apart: high 0x8040 and low 300 mean a raw
// pressure of 300, an x fraction of 0x80 / 256 = 0.5 and a y fraction of 0x40 / 256 = 0.25.
void TpInkInput::inkPacket(LPARAM packet, WORD high, WORD low) {
    onInkPacket(packet, (WPARAM(high) << 16) | low);
}

void TpInkInput::inkEraserInUse() {
    setFlipped(true);
}

void TpInkInput::inkTipInUse() {
    setFlipped(false);
}

void TpInkInput::inkStrokeEnd(LPARAM packet) {
    onInkUp(packet);
}

void TpInkInput::onInkDown() {
    // A pen whose barrel button acts as a right click never starts a
    // stroke with it.
    if (penDown_ || !helper_ || (GetAsyncKeyState(VK_RBUTTON) & 0x8001))
        return;
    helper_->arm();
    penDown_ = true;
    // Reads the tablet's range afresh for each stroke, before its first packet is mapped.
    rebuildPressureCurve();
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(windowHandle(), &p);
    const TpPenEvent event(static_cast<float>(p.x), static_cast<float>(clientHeight() - p.y), 0.0f,
                           currentModifiers(), TpPenEvent::Pen, 1.0f);
    notifyPenDown(event);
}

void TpInkInput::penDrag(const TpPenEvent& event) {
    if (handler_)
        handler_->onPenDrag(event);
    else if (window_)
        window_->onPenDrag(event);
}

void TpInkInput::onInkPacket(LPARAM lParam, WPARAM wParam) {
    if (!penDown_)
        return;
    PressureCurve* curve = inkPressureCurve();
    const int32_t raw = static_cast<int32_t>(wParam & 0xFFFF);
    const float pressure = curve ? curve->map(raw) : 0.0f;
    const float x = static_cast<float>(GET_X_LPARAM(lParam)) +
                    static_cast<float>((wParam >> 24) & 0xFF) / 256.0f;
    // The fraction is added before the flip because it counts downwards too: height 600, y 100 and
    // fraction 0.25 give 499.75.
    const float y =
        static_cast<float>(clientHeight()) - (static_cast<float>(GET_Y_LPARAM(lParam)) +
                                              static_cast<float>((wParam >> 16) & 0xFF) / 256.0f);
    penDrag(TpPenEvent(x, y, pressure, currentModifiers(), TpPenEvent::Pen, 1.0f));
}

void TpInkInput::onInkUp(LPARAM lParam) {
    if (!penDown_)
        return;
    if (helper_)
        helper_->disarm();
    notifyPenUp(TpPenEvent(static_cast<float>(GET_X_LPARAM(lParam)),
                           static_cast<float>(clientHeight() - GET_Y_LPARAM(lParam)), 0.0f,
                           currentModifiers(), TpPenEvent::Pen, 1.0f));
}
