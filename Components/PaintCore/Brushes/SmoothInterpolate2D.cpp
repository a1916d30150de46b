#include "Components/PaintCore/Brushes/SmoothInterpolate2D.h"

#include "Components/PaintCore/Brushes/FltInterpolate2D.h"

SmoothInterpolate2D::SmoothInterpolate2D(float a, float b, int32_t substeps)
    : SmoothInterpolate2D(a, b, substeps, new FltInterpolate2D(true)) {}

SmoothInterpolate2D::SmoothInterpolate2D(float a, float b, int32_t substeps, Interpolate2D* inner)
    : filter_(a, b, substeps), inner_(inner) {
    refResource(inner_);
}

SmoothInterpolate2D::~SmoothInterpolate2D() {
    unrefResource(inner_);
}

void SmoothInterpolate2D::addPoint(const float position[2]) {
    filter_.addPoint(position);
    lastInput_[0] = position[0];
    lastInput_[1] = position[1];
    ++inputs_;
}

bool SmoothInterpolate2D::finish() {
    if (!reachesEnd_ || inputs_ < 2 || tailPending_)
        return false;
    if (filter_.x().position() == lastInput_[0] && filter_.y().position() == lastInput_[1])
        return false;
    tailPending_ = true;
    return true;
}

template <class Ask> bool SmoothInterpolate2D::walk(float* t, Ask&& ask) {
    if (!inner_)
        return false;
    float innerT = 0.0f;
    // The inner interpolator runs dry at the end of each substep: feed it
    // the next one until it answers or the substeps are used up.
    while (!ask(&innerT)) {
        float substep[2];
        if (filter_.nextSubstep(substep)) {
            inner_->addPoint(substep);
        } else if (tailPending_) {
            // The stroke has ended: on to where the pen came up.
            tailPending_ = false;
            inner_->addPoint(lastInput_);
        } else {
            return false;
        }
    }
    if (t) {
        const float whole = (float(filter_.nextIndex() - 1) + innerT) * filter_.inverseSubsteps();
        *t = whole < 0.0f ? 0.0f : whole;
    }
    return true;
}

bool SmoothInterpolate2D::nextPoint(float position[2], float* t) {
    return walk(t, [&](float* innerT) { return inner_->nextPoint(position, innerT); });
}

bool SmoothInterpolate2D::nextAt(float distance, float position[2], float* t) {
    return walk(t, [&](float* innerT) { return inner_->nextAt(distance, position, innerT); });
}

bool SmoothInterpolate2D::direction(float& dx, float& dy) {
    return inner_ && inner_->direction(dx, dy);
}
