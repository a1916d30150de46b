#pragma once

#include "Components/PaintCore/Brushes/Interpolate2D.h"
#include "Components/PaintCore/Brushes/PointSmoother.h"

/// Smooths the pen positions with the damped filter (N substeps per
/// position) and walks the smoothed path with an inner interpolator; t runs
/// over the whole input segment. The paint manager uses (0.9, 0.921, 6).
/// Ownership: holds one reference on the inner interpolator.
class SmoothInterpolate2D : public Interpolate2D {
public:
    /// With a new straight interpolator (carrying over) inside.
    SmoothInterpolate2D(float a, float b, int32_t substeps);
    SmoothInterpolate2D(float a, float b, int32_t substeps, Interpolate2D* inner);
    ~SmoothInterpolate2D() override;

    void addPoint(const float position[2]) override;
    bool nextPoint(float position[2], float* t) override;
    bool nextAt(float distance, float position[2], float* t) override;
    bool direction(float& dx, float& dy) override;
    /// With `setReachesEnd`, after the last substep the path runs straight
    /// on to the last position given: the filter lags most on a fast stroke
    /// of few positions (a flick of two samples ends 15 % short).
    bool finish() override;
    /// A free-hand stroke ends where the pen came up; a stroke that follows
    /// a guide ends where the filter brought it.
    void setReachesEnd(bool reaches) { reachesEnd_ = reaches; }

    const SmoothedSubsteps& filter() const { return filter_; }

private:
    template <class Ask> bool walk(float* t, Ask&& ask);

    SmoothedSubsteps filter_;
    Interpolate2D* inner_;
    float lastInput_[2] = {0.0f, 0.0f};
    int32_t inputs_ = 0;
    bool tailPending_ = false;
    bool reachesEnd_ = false;
};
