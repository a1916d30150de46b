/*
 * Smooths pen samples by letting a follower with position, velocity and acceleration chase each
 * one in n steps. SmoothedSubsteps runs one follower per axis with the same count, so both buffers
 * fill together; addPoint fills them and nextSubstep drains them before the next point overwrites
 * them.
 */
#include "Components/PaintCore/Brushes/PointSmoother.h"

#include <algorithm>

#include "Components/Base/Utility/ktMemory.h"

PointSmoother::PointSmoother(float a, float b)
    : gain_(a == 0.0f ? 0.0f : 1.0f / a), damping_(b) {}

void PointSmoother::feed(float x, int32_t& n, float* out) {
    if (started_ && n > 0) {
        const float u = velocity_;
        const float target = (1.0f - damping_) * ((x - position_) * gain_ + u);
        int32_t sum = 0;
        for (int32_t i = 1; i <= n; ++i)
            sum += i;
        const float a = acceleration_;
        // After n steps the old acceleration has entered the velocity n times and the jerk 1 + 2 +
        // ... + n times; for n = 4 that is 10.
        const float jerk = (target - u - float(n) * a) / float(sum);
        for (int32_t i = 0; i < n; ++i) {
            acceleration_ += jerk;
            velocity_ += acceleration_;
            position_ += velocity_;
            out[i] = position_;
        }
        return;
    }
    started_ = true;
    position_ = x;
    n = 0;
}

SmoothedSubsteps::SmoothedSubsteps(float a, float b, int32_t substeps)
    : x_(a, b), y_(a, b), substeps_(std::max(substeps, int32_t(0))) {
    const size_t bytes = sizeof(float) * size_t(std::max(substeps_, int32_t(1)));
    substepX_ = static_cast<float*>(ktMalloc(bytes));
    substepY_ = static_cast<float*>(ktMalloc(bytes));
    if (!substepX_ || !substepY_)
        substeps_ = 0;
}

SmoothedSubsteps::~SmoothedSubsteps() {
    ktFree(substepX_, -1);
    ktFree(substepY_, -1);
}

void SmoothedSubsteps::addPoint(const float p[2]) {
    if (pending_ != substeps_) {
        pending_ = substeps_;
        if (substeps_ > 0)
            inverse_ = 1.0f / float(substeps_);
    }
    // On the first sample this sets pending_ to 0, so y_ only places itself too and next_ starts
    // past the end.
    x_.feed(p[0], pending_, substepX_);
    y_.feed(p[1], pending_, substepY_);
    next_ = substeps_ - pending_;
}

bool SmoothedSubsteps::nextSubstep(float position[2]) {
    if (next_ >= pending_)
        return false;
    position[0] = substepX_[next_];
    position[1] = substepY_[next_];
    ++next_;
    return true;
}
