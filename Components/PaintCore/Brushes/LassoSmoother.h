#pragma once

#include "Components/PaintCore/Brushes/PointSmoother.h"

/// The stroke smoothing filter used on its own, for lasso points: each
/// position after the first yields N smoothed positions, handed out one by
/// one. Lives from one lasso reset to the next. Threads: the UI thread.
class LassoSmoother {
public:
    LassoSmoother(float a, float b, int32_t substeps) : filter_(a, b, substeps) {}

    void addPoint(const float position[2]) { filter_.addPoint(position); }
    /// The next smoothed position; false when none is left.
    bool nextPoint(float position[2]) { return filter_.nextSubstep(position); }

private:
    SmoothedSubsteps filter_;
};
