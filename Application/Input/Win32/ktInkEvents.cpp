/*
 * Translates ink collector events into window messages. attach must come first: it supplies the
 * window, the renderer and the ink-to-pixel scale that onNewPackets multiplies by. A cursor down
 * opens a stroke, packets post positions and pressure, and a stroke end, an in-air packet, leaving
 * range or the tip's release posts the up at the last posted packet's position. penDown_ and
 * cursorId_ tie these events together, and the handlers here also refresh the activity stamp.
 */
#include "Application/Input/Win32/ktInkEvents.h"

#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The in-air events between two looks at the pen's end, and the step of
// the packet events' activity stamp.
constexpr int kInAirCheckPeriod = 20;
constexpr int kPacketStampStep = 10;

std::atomic<int> gInAirCounter{0};
std::atomic<int> gPacketStamp{0};

// The bits of a variant type that mark an array of integers.
constexpr uint16_t kIntegerArrayBits = 0x2013;

// Converting a double outside the int32_t range is undefined, so it is clamped first: 1e12 gives
// 2147483647, -3.7 gives -3.
int32_t truncated(double v) {
    return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

} // namespace

ktInkEvents::ktInkEvents() = default;

ktInkEvents::~ktInkEvents() {
    if (screenDC_)
        ReleaseDC(nullptr, screenDC_);
}

void ktInkEvents::resetCounters() {
    gInAirCounter = 0;
    gPacketStamp = 0;
}

void ktInkEvents::stampNow() {
    activityStamp_.store(static_cast<int>(GetTickCount()), std::memory_order_relaxed);
}

bool ktInkEvents::isIntegerArray(const ktInkPacketArray& packets) {
    return (packets.variantType & kIntegerArrayBits) != 0;
}

HRESULT ktInkEvents::attach(HWND window) {
    window_ = window;
    const ktInkObjectFactory& factory = ktInkObjectFactory::current();
    HRESULT hr = REGDB_E_CLASSNOTREG;
    renderer_ = factory.renderer ? factory.renderer(&hr) : nullptr;
    if (!renderer_)
        return FAILED(hr) ? hr : E_FAIL;
    screenDC_ = GetDC(nullptr);
    // A failed measurement does not fail attach; the scale stays as it was and the next pen down
    // measures again.
    measureScale();
    return S_OK;
}

void ktInkEvents::pressureMetrics(int* maximum, int* minimum) const {
    if (maximum)
        *maximum = pressureMax_;
    if (minimum)
        *minimum = pressureMin_;
}

// Averages ink units per pixel over neighbouring points and returns the inverse. If the probe
// 16888 lands on pixel 638, 16888 / 638 = 26.47 rounds to 26 points, and a mean of 26.47 gives
// about 0.0378 pixels per unit.
float ktInkEvents::measureAxis(bool xAxis, LONG probePixels) const {
    // Ink units per pixel, rounded: the number of points to average over,
    // so that they span about one pixel.
    LONG n = probePixels > 0
                 ? static_cast<LONG>(std::floor(double(kScaleProbe) / probePixels + 0.5))
                 : 0;
    if (n <= 0)
        n = 25;
    n = std::min(n, kMaxScalePoints);
    double sum = 0;
    int used = 0;
    for (LONG i = kScaleProbe; i < kScaleProbe + n; ++i) {
        LONG x = i, y = i;
        if (FAILED(renderer_->inkSpaceToPixel(screenDC_, &x, &y)))
            continue;
        const LONG pixel = xAxis ? x : y;
        // A renderer that maps a point to pixel 0 says nothing of the
        // scale; it is left out rather than divided by.
        if (pixel == 0)
            continue;
        sum += double(i) / double(pixel);
        ++used;
    }
    // With no usable point the earlier scale is kept.
    if (used == 0 || sum == 0)
        return xAxis ? pixelsPerInkX_ : pixelsPerInkY_;
    return static_cast<float>(1.0 / (sum / used));
}

void ktInkEvents::measureScale() {
    if (!renderer_)
        return;
    LONG px = kScaleProbe, py = kScaleProbe;
    if (FAILED(renderer_->inkSpaceToPixel(screenDC_, &px, &py)))
        return;
    pixelsPerInkX_ = measureAxis(true, px);
    pixelsPerInkY_ = measureAxis(false, py);
}

void ktInkEvents::sendFlipState(const ktInkCursor& cursor) {
    bool inverted = false;
    if (FAILED(cursor.inverted(&inverted)))
        return;
    // A message goes out only when the end in use changes. It is sent, not posted, so the window
    // has handled it before onCursorDown posts the down.
    if (inverted && !inverted_) {
        inverted_ = true;
        SendMessageW(window_, WM_APP + 4, 0, 0);
    } else if (!inverted && inverted_) {
        inverted_ = false;
        SendMessageW(window_, WM_APP + 6, 0, 0);
    }
}

void ktInkEvents::postUp() {
    PostMessageW(window_, WM_APP + 7, 0, MAKELPARAM(lastPixelX_, lastPixelY_));
    penDown_ = false;
}

void ktInkEvents::onCursorDown(const ktInkCursor& cursor) {
    stampNow();
    cursorId_ = cursor.id();
    penDown_ = true;
    // Forgetting the last position lets a stroke that starts where the previous one ended still
    // post its first packet.
    lastInkX_ = lastInkY_ = -1;
    // A touch digitizer reports only contact: touch never draws as ink.
    LONG capabilities = 0;
    // When the capabilities cannot be read, the cursor is treated as a pen.
    if (SUCCEEDED(cursor.tabletCapabilities(&capabilities)) && !(capabilities & THWC_HardProximity))
        return;
    if (FAILED(cursor.pressureMetrics(&pressureMin_, &pressureMax_)))
        pressureMin_ = pressureMax_ = 0;
    sendFlipState(cursor);
    PostMessageW(window_, WM_APP + 1, 0, static_cast<LPARAM>(cursorId_));
    measureScale();
}

void ktInkEvents::onNewPackets(const ktInkCursor& cursor, LONG packetCount,
                               const ktInkPacketArray& packets) {
    // Stamps here come from a counter shared by all sinks, 10, 20 and so on, not from the tick
    // count the other handlers store; the value shows a change, not a time.
    activityStamp_.store(gPacketStamp += kPacketStampStep, std::memory_order_relaxed);
    if (!isIntegerArray(packets) || suspended_)
        return;
    if (tipButtonId_.empty()) {
        // The tip is the one button down now, when exactly one is.
        LONG count = 0;
        std::u16string downId;
        int down = 0;
        if (SUCCEEDED(cursor.buttonCount(&count))) {
            for (LONG i = 0; i < count; ++i) {
                std::u16string id;
                ktInkButtonState state = ktInkButtonState::Unavailable;
                // One unreadable button makes the count unreliable, so nothing is learned and the
                // next packets try again.
                if (FAILED(cursor.button(i, &id, &state))) {
                    down = 0;
                    break;
                }
                if (state == ktInkButtonState::Down) {
                    ++down;
                    downId = id;
                }
            }
        }
        if (down == 1)
            tipButtonId_ = downId;
    }
    if (!packets.accessible || (!packets.values && packets.count > 0)) {
        std::printf("Error accessing NewPackets data!\n");
        return;
    }
    // The counts come from the collector: a packet needs its X and Y, and
    // the packets must lie inside the array.
    const LONG total = packets.count;
    // Nine values in three packets give three each; five in three give one each, too few for X and
    // Y, and are refused. A count of 1 takes the whole array as one packet.
    const LONG packetsIn = packetCount >= 2 ? packetCount : (packetCount == 1 ? 1 : 0);
    const LONG perPacket = packetCount >= 2 ? total / packetCount : total;
    if (packetsIn == 0 || perPacket < 2 || int64_t(packetsIn) * perPacket > total)
        return;
    for (LONG k = 0; k < packetsIn; ++k) {
        const LONG* v = packets.values + size_t(k) * size_t(perPacket);
        const LONG inkX = v[0], inkY = v[1];
        // A packet without a third value gets pressure 255.
        const LONG pressure = perPacket >= 3 ? v[2] : 255;
        // Positions carry 8 fraction bits: ink x 1000 at scale 0.0378 gives 9676, which is pixel
        // 37 with fraction 204.
        const int32_t ax = truncated(double(inkX) * pixelsPerInkX_ * 256.0);
        const int32_t ay = truncated(double(inkY) * pixelsPerInkY_ * 256.0);
        const int32_t px = ax / 256, py = ay / 256;
        // A packet that did not move in ink space is not worth a message,
        // even when its pressure changed.
        if (inkX == lastInkX_ && inkY == lastInkY_)
            continue;
        lastInkX_ = inkX;
        lastInkY_ = inkY;
        lastPixelX_ = static_cast<uint16_t>(px);
        lastPixelY_ = static_cast<uint16_t>(py);
        // Fractions 204 and 128 with pressure 512 pack to 0xCC800200.
        const WPARAM wParam = (WPARAM(uint32_t(ax) & 0xFF) << 24) |
                              (WPARAM(uint32_t(ay) & 0xFF) << 16) |
                              WPARAM(uint32_t(pressure) & 0xFFFF);
        PostMessageW(window_, WM_APP + 3, wParam, MAKELPARAM(lastPixelX_, lastPixelY_));
    }
}

void ktInkEvents::onNewInAirPackets(const ktInkCursor& cursor, LONG,
                                    const ktInkPacketArray& packets) {
    stampNow();
    if (!isIntegerArray(packets) || suspended_)
        return;
    // The pen left the surface without an up.
    if (penDown_)
        postUp();
    if (!packets.accessible || (!packets.values && packets.count > 0)) {
        std::printf("Error accessing NewInAirPackets data!\n");
        return;
    }
    // The pen's end is queried on one in twenty of the events that get this far; the counter is
    // shared by all sinks.
    if (gInAirCounter.load() == 0)
        sendFlipState(cursor);
    gInAirCounter = (gInAirCounter.load() + 1) % kInAirCheckPeriod;
    if (packets.count < 2 || !renderer_)
        return;
    LONG x = packets.values[0], y = packets.values[1];
    if (FAILED(renderer_->inkSpaceToPixel(screenDC_, &x, &y)))
        return;
    PostMessageW(window_, WM_APP + 5, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

void ktInkEvents::onStroke(const ktInkCursor& cursor, bool* cancel) {
    stampNow();
    if (cancel)
        *cancel = true;
    // Another cursor's stroke must not end this one, and after an earlier up there is nothing left
    // to end.
    if (cursor.id() == cursorId_ && penDown_)
        postUp();
}

void ktInkEvents::onCursorOutOfRange(const ktInkCursor& cursor) {
    stampNow();
    if (cursor.id() == cursorId_ && penDown_)
        postUp();
}

// An unknown tip counts as up, so the stroke can still end. A known one must report Up; if it is
// no longer found it is forgotten, and later packets learn it again.
bool ktInkEvents::tipIsUp(const ktInkCursor& cursor) {
    if (tipButtonId_.empty())
        return true;
    LONG count = 0;
    if (SUCCEEDED(cursor.buttonCount(&count))) {
        for (LONG i = 0; i < count; ++i) {
            std::u16string id;
            ktInkButtonState state = ktInkButtonState::Unavailable;
            if (SUCCEEDED(cursor.button(i, &id, &state)) && id == tipButtonId_)
                return state == ktInkButtonState::Up;
        }
    }
    tipButtonId_.clear();
    return true;
}

void ktInkEvents::onCursorButtonUp(const ktInkCursor& cursor) {
    stampNow();
    // Releasing another button while the tip stays down does not end the stroke.
    if (cursor.id() == cursorId_ && tipIsUp(cursor))
        postUp();
}
