#pragma once

#include "Components/PaintCore/Brushes/GenericFunction.h"

/// A smooth profile through up to 60 control points: the Bezier function of
/// degree n whose control values are the points' y values followed by a
/// final 0, so it is y0 at t = 0 and 0 at t = 1. The x values only take
/// part in equality and copies. An empty spline is 0 everywhere.
/// The binomial coefficients are computed once, in single precision; they
/// stay finite for the 31 points a profile record can carry.
class SplineProfile : public GenericFunction {
public:
    static constexpr int32_t kMaxPoints = 60;

    /// Copies count points given as x0, y0, x1, y1, ...; the count is
    /// limited to 0 .. kMaxPoints.
    SplineProfile(int32_t count, const float* points);

    using GenericFunction::value;
    float value(float t) const override;
    GenericFunction* clone() const override;
    bool equals(const GenericFunction* other) const override;

    int32_t pointCount() const { return n_; }
    float binomial(int k) const { return binomials_[k]; }

private:
    SplineProfile(const SplineProfile& other);

    float points_[2 * kMaxPoints] = {};
    float binomials_[kMaxPoints] = {};
    int32_t n_ = 0;
};
