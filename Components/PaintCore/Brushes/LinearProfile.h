#pragma once

#include "Components/PaintCore/Brushes/GenericFunction.h"

/// A profile of straight segments through up to 60 points (x ascending).
/// Between two points the value is interpolated linearly (a segment of zero
/// width gives its first point's y); outside every segment it is the last
/// point's y; an empty profile is 0.
class LinearProfile : public GenericFunction {
public:
    static constexpr int32_t kMaxPoints = 60;

    /// Copies count points given as x0, y0, x1, y1, ...; the count is
    /// limited to 0 .. kMaxPoints.
    LinearProfile(int32_t count, const float* points);

    using GenericFunction::value;
    float value(float x) const override;
    GenericFunction* clone() const override;
    bool equals(const GenericFunction* other) const override;

    int32_t pointCount() const { return n_; }

private:
    int32_t n_ = 0;
    float points_[2 * kMaxPoints] = {};
};
