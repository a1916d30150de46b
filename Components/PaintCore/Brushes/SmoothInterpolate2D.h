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

    const SmoothedSubsteps& filter() const { return filter_; }

private:
    template <class Ask> bool walk(float* t, Ask&& ask);

    SmoothedSubsteps filter_;
    Interpolate2D* inner_;
};
