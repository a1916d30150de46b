#pragma once

#include "Components/Base/OS/ktTimer.h"
#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Platform/Base/Base.h"

class ktInkCollector;

/// The watchdog of an ink stroke: while armed, every 100 ms it compares
/// the sink's activity stamp with the one it saw last; a whole period
/// without an ink event ends the stroke with a pen-up (WM_APP+7) at the
/// cursor's position, which the collector failed to report.
///
/// Ownership: owned by the window's ink input, with the collector it
/// watches outliving it. Threads: UI thread (a thread timer).
class ktInkHelper {
public:
    static constexpr int kPeriodMs = 100;

    ktInkHelper(HWND window, ktInkCollector& collector);
    /// Stops the timer and disconnects its callback.
    ~ktInkHelper();
    ktInkHelper(const ktInkHelper&) = delete;
    ktInkHelper& operator=(const ktInkHelper&) = delete;

    /// Remembers the stamp and starts the timer.
    void arm();
    void disarm();
    bool isArmed() const { return timer_.isRunning(); }
    /// The timer's callback.
    void check();

    /// Tracking list of the timer connection.
    ktRTB::Signal tracking;

private:
    HWND window_;
    ktInkCollector& collector_;
    int lastStamp_ = 0;
    ktTimer timer_;
};
