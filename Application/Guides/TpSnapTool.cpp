/*
 * Keeps the shown snap guide as one plain pointer, which the guide sets through makeActive and
 * clears on destruction, and the clock for double taps, which can be replaced.
 */
#include "Application/Guides/TpSnapTool.h"

#include <chrono>

namespace {

TpSnapTool* gActiveSnapTool = nullptr;

double steadySeconds() {
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    // Whole seconds plus the remainder, as the tick is counted.
    return static_cast<double>(ms / 1000) + static_cast<double>(ms % 1000) * 1e-3;
}

double (*gToolClock)() = &steadySeconds;

} // namespace

TpSnapTool::~TpSnapTool() {
    // Destroying a guide that is not the shown one leaves the pointer alone.
    if (gActiveSnapTool == this)
        gActiveSnapTool = nullptr;
}

TpSnapTool* TpSnapTool::activeSnapTool() {
    return gActiveSnapTool;
}

void TpSnapTool::makeActive() {
    gActiveSnapTool = this;
}

void TpSnapTool::clearActive() {
    gActiveSnapTool = nullptr;
}

double toolClockSeconds() {
    return gToolClock();
}

void setToolClock(double (*clock)()) {
    gToolClock = clock ? clock : &steadySeconds;
}
