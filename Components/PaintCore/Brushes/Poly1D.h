#pragma once

#include "Components/PaintCore/Brushes/GenericFunction.h"

/// A polynomial c0 + c1 x + ... + c7 x^7, evaluated in single precision by
/// Horner's rule up to its degree (the index of the highest non-zero
/// coefficient, -1 when all are 0). The default brush profile is one; the
/// stroke keeps four and updates them per segment.
class Poly1D : public GenericFunction {
public:
    explicit Poly1D(float c0 = 0, float c1 = 0, float c2 = 0, float c3 = 0, float c4 = 0,
                    float c5 = 0, float c6 = 0, float c7 = 0);
    /// Sets the coefficients and the degree.
    void update(float c0 = 0, float c1 = 0, float c2 = 0, float c3 = 0, float c4 = 0, float c5 = 0,
                float c6 = 0, float c7 = 0);

    using GenericFunction::value;
    float value(float x) const override;
    GenericFunction* clone() const override;
    bool equals(const GenericFunction* other) const override;

    float coefficient(int i) const { return c_[i]; }
    int32_t degree() const { return degree_; }

private:
    float c_[8];
    int32_t degree_ = -1;
};
