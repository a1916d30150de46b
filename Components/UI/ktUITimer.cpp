/*
 * Starts and stops a native timer that is created on the first start and kept for later ones, and
 * passes its expiry on as a signal.
 */
#include "Components/UI/ktUITimer.h"

#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIToolkitImpl.h"

namespace ktUI {

Timer::Timer(double seconds) : interval_(seconds < 0.0 ? 0.0 : seconds) {}

Timer::~Timer() {
    delete implementation_;
    implementation_ = nullptr;
    timeout.disconnectAll();
}

void Timer::start() {
    // The constructor turns negatives into 0, so only NaN fails the interval test.
    if (!implementation_ && interval_ >= 0.0) {
        if (Factory* factory = Factory::instance())
            implementation_ = factory->createTimerImpl(this);
    }
    if (implementation_)
        implementation_->start();
}

void Timer::stop() {
    if (implementation_)
        implementation_->stop();
}

void Timer::fire() {
    timeout.emit(this);
}

} // namespace ktUI
