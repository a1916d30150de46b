#include "Components/PaintCore/Brushes/TimerStampStrokeImpl.h"

#include <cmath>

#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/PaintCoreRandom.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"

namespace {

const PaintHostCallbacks& timerHost() {
    return paintCoreContext().host();
}

/// One axis of a timer stamp's scatter: at least a pixel either way, up to
/// spread / 2 more.
float scatter(double spread) {
    float d = float((double(paintCoreRand()) / 32767.0 - 0.5) * spread);
    // A spread of 0 (the first tick after every restart) gives -1: the
    // first timer stamp of each restart lands at (x - 1, y - 1).
    return d > 0.0f ? d + 1.0f : d - 1.0f;
}

} // namespace

TimerStampStrokeImpl::TimerStampStrokeImpl(Stroke* points, PaintOps* ops, Stamp* stamp,
                                           Interpolate2D* interpolator, float spacingScale)
    : StampStrokeImpl(points, ops, stamp, interpolator, spacingScale) {}

TimerStampStrokeImpl::~TimerStampStrokeImpl() {
    stopTimer(repeatTimer_);
    stopTimer(idleTimer_);
}

void TimerStampStrokeImpl::stopTimer(int32_t& timer) {
    if (timer > 0 && timerHost().stopTimer)
        timerHost().stopTimer(timer);
    timer = 0;
}

int TimerStampStrokeImpl::processPoints() {
    if (stroke && stroke->pointCount() > 0) {
        const StrokePoint& p = stroke->pointAt(stroke->pointCount() - 1);
        if (std::fabs(p.x - lastPoint_.x) > 1.0f || std::fabs(p.y - lastPoint_.y) > 1.0f)
            restartIdleTimer();
        lastPoint_ = p;
    }
    return StampStrokeImpl::processPoints();
}

void TimerStampStrokeImpl::setRepeatInterval(int32_t ms) {
    repeatInterval_ = ms;
    if (repeatTimer_ > 0)
        startRepeating();
}

void TimerStampStrokeImpl::restartIdleTimer() {
    stopTimer(idleTimer_);
    stopTimer(repeatTimer_);
    if (idleDelay_ != 0 && timerHost().startTimer)
        idleTimer_ = timerHost().startTimer(idleDelay_, idleTimerFired, this);
}

void TimerStampStrokeImpl::startRepeating() {
    stopTimer(repeatTimer_);
    if (repeatInterval_ != 0 && timerHost().startTimer) {
        repeatTimer_ = timerHost().startTimer(repeatInterval_, repeatTimerFired, this);
        tickCount_ = 0;
    }
}

void TimerStampStrokeImpl::tick() {
    const double spread = double(tickCount_) / 100.0;
    float point[1][2] = {{lastPoint_.x, lastPoint_.y}};
    point[0][0] += scatter(spread);
    point[0][1] += scatter(spread);
    if (paintOps)
        (void)paintOps->stampPolyline(point, 1, 0);
    ++tickCount_;
}

void TimerStampStrokeImpl::idleTimerFired(void* context) {
    if (context)
        static_cast<TimerStampStrokeImpl*>(context)->startRepeating();
}

void TimerStampStrokeImpl::repeatTimerFired(void* context) {
    if (!context)
        return;
    auto* impl = static_cast<TimerStampStrokeImpl*>(context);
    // The repeat goes on for as long as the pen rests down: it keeps no one
    // waiting for the program to come to rest.
    if (timerHost().setTimerAmbient && impl->repeatTimer_ > 0)
        timerHost().setTimerAmbient(impl->repeatTimer_);
    impl->tick();
}
