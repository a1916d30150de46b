#pragma once

#include "Components/PaintCore/Brushes/GenericFunction.h"

/// A hard-edged round profile: 1 out to the hardness h, then falling as
/// 1 - k (r - h)^2 with k = 1 / (1 - h)^2, so that it reaches 0 at r = 1
/// (below 0 beyond; callers sample r in [0, 1]). A hardness of exactly 1 is
/// 1 everywhere.
class SolidProfile : public GenericFunction {
public:
    explicit SolidProfile(float hardness);

    using GenericFunction::value;
    float value(float r) const override;
    GenericFunction* clone() const override;
    bool equals(const GenericFunction* other) const override;
    bool isSolid() const override { return true; }
    virtual float hardness() const { return h_; }

private:
    float h_;
    float k_;
};
