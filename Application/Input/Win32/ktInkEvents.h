#pragma once

#include "Application/Input/Win32/ktInkObjects.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

/// The ink collector's event sink: it turns the collector's events into
/// the program's own window messages, so that everything else happens on
/// the UI thread:
///
///   WM_APP+1 (posted)  pen down, lParam the cursor id
///   WM_APP+3 (posted)  one packet while down: wParam bits 24..31 the x
///                      fraction, 16..23 the y fraction (1/256 pixel),
///                      0..15 the raw pressure; lParam x | y << 16 in
///                      client pixels
///   WM_APP+4 (sent)    the eraser end is in use
///   WM_APP+5 (posted)  the first in-air packet's pixel position
///   WM_APP+6 (sent)    the tip end is in use again
///   WM_APP+7 (posted)  pen up at lParam x | y << 16
///
/// A touch digitizer (a tablet without hard proximity) never posts a
/// down. Packets that do not move in ink space are not posted.
///
/// Ownership: embedded in its `ktInkCollector`. Threads: the collector may
/// call the handlers on a thread of its own; they touch only the sink's
/// fields and the process-wide counters and reach the window only by
/// posting and sending messages. The activity stamp may be read from any
/// thread.
class ktInkEvents {
public:
    /// Where the scale is measured in ink space, and the largest number of
    /// points it averages.
    static constexpr LONG kScaleProbe = 16888;
    static constexpr LONG kMaxScalePoints = 256;

    ktInkEvents();
    ~ktInkEvents();
    ktInkEvents(const ktInkEvents&) = delete;
    ktInkEvents& operator=(const ktInkEvents&) = delete;

    /// Remembers the window, makes the renderer and measures the scale;
    /// the first failure is returned.
    HRESULT attach(HWND window);
    /// The normal-pressure range of the cursor that went down last.
    void pressureMetrics(int* maximum, int* minimum) const;

    void onCursorDown(const ktInkCursor& cursor);
    void onNewPackets(const ktInkCursor& cursor, LONG packetCount, const ktInkPacketArray& packets);
    void onNewInAirPackets(const ktInkCursor& cursor, LONG packetCount,
                           const ktInkPacketArray& packets);
    /// The collector keeps no ink: *cancel is set.
    void onStroke(const ktInkCursor& cursor, bool* cancel);
    void onCursorOutOfRange(const ktInkCursor& cursor);
    void onCursorButtonUp(const ktInkCursor& cursor);
    /// The collector's mouse events: nothing.
    void onMouseDown() {}
    void onMouseUp() {}

    void setSuspended(bool on) { suspended_ = on; }
    bool isSuspended() const { return suspended_; }
    int activityStamp() const { return activityStamp_.load(std::memory_order_relaxed); }
    bool isPenDown() const { return penDown_; }
    float pixelsPerInkX() const { return pixelsPerInkX_; }
    float pixelsPerInkY() const { return pixelsPerInkY_; }

    /// Starts the process-wide in-air and packet counters over (tests).
    static void resetCounters();

private:
    void measureScale();
    float measureAxis(bool xAxis, LONG probePixels) const;
    void stampNow();
    void sendFlipState(const ktInkCursor& cursor);
    void postUp();
    bool tipIsUp(const ktInkCursor& cursor);
    static bool isIntegerArray(const ktInkPacketArray& packets);

    std::u16string tipButtonId_;
    HWND window_ = nullptr;
    std::unique_ptr<ktInkRenderer> renderer_;
    HDC screenDC_ = nullptr;
    bool suspended_ = false;
    LONG cursorId_ = -1;
    bool penDown_ = false;
    bool inverted_ = false;
    std::atomic<int> activityStamp_{0};
    float pixelsPerInkX_ = 0;
    float pixelsPerInkY_ = 0;
    uint16_t lastPixelX_ = 0;
    uint16_t lastPixelY_ = 0;
    LONG lastInkX_ = -1;
    LONG lastInkY_ = -1;
    LONG pressureMax_ = 0;
    LONG pressureMin_ = 0;
};
