#pragma once

#include <cstdint>

#include "Components/PaintCore/Brushes/StampStrokeImpl.h"
#include "Components/PaintCore/Brushes/Stroke.h"

/// A stamp stroke that keeps painting while the pen rests: once no point
/// has moved more than a pixel for the idle delay (40 ms), a repeating
/// timer deposits stamps around the resting point, scattered a little more
/// the longer it runs. The timers are the host's (entries 8 and 9); without
/// a free timer no timer stamps are made and the path is still stamped.
///
/// Timeline of a resting pen: the idle timer armed by the last movement
/// fires after 40 ms and starts the stamping timer (every 10 ms by
/// default); being periodic, it fires again every 40 ms and restarts the
/// stamping timer each time. A movement of more than a pixel stops both and
/// arms the idle timer again.
/// Threads: the UI thread; timer callbacks arrive through its message loop.
class TimerStampStrokeImpl : public StampStrokeImpl {
public:
    TimerStampStrokeImpl(Stroke* stroke, PaintOps* paintOps, Stamp* stamp,
                         Interpolate2D* interpolator, float spacingScale);
    ~TimerStampStrokeImpl() override;

    int processPoints() override;
    /// The stamping period in milliseconds (0: no timer stamps); a running
    /// stamping timer starts again with it.
    void setRepeatInterval(int32_t ms);

    /// Stops both timers and arms the idle timer.
    void restartIdleTimer();
    /// The idle timer's work: (re)starts the stamping timer.
    void startRepeating();
    /// The stamping timer's work: one stamp near the resting point.
    void tick();

    int32_t repeatInterval() const { return repeatInterval_; }
    int32_t idleDelay() const { return idleDelay_; }
    uint32_t tickCount() const { return tickCount_; }
    int32_t repeatTimer() const { return repeatTimer_; }
    int32_t idleTimer() const { return idleTimer_; }

private:
    static void idleTimerFired(void* context);
    static void repeatTimerFired(void* context);
    void stopTimer(int32_t& timer);

    int32_t repeatInterval_ = 10;
    int32_t idleDelay_ = 40;
    StrokePoint lastPoint_;
    uint32_t tickCount_ = 0;
    int32_t repeatTimer_ = 0;
    int32_t idleTimer_ = 0;
};
