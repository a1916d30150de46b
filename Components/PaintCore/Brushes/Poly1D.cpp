/*
 * Evaluates a polynomial of up to seventh degree, skipping the coefficients above the highest
 * non-zero one, which update finds again whenever it sets them.
 */
#include "Components/PaintCore/Brushes/Poly1D.h"

Poly1D::Poly1D(float c0, float c1, float c2, float c3, float c4, float c5, float c6, float c7)
    : GenericFunction(kPoly1D) {
    update(c0, c1, c2, c3, c4, c5, c6, c7);
}

void Poly1D::update(float c0, float c1, float c2, float c3, float c4, float c5, float c6,
                    float c7) {
    const float c[8] = {c0, c1, c2, c3, c4, c5, c6, c7};
    degree_ = -1;
    for (int i = 0; i < 8; ++i) {
        c_[i] = c[i];
        if (c[i] != 0.0f)
            degree_ = i;
    }
}

float Poly1D::value(float x) const {
    if (x == 0.0f || degree_ < 1)
        return c_[0];
    float b = 0.0f;
    // Adding comes before multiplying, so c0 waits for the end: 1 + 2x + 3x^2 at x = 2 makes b 6,
    // then 16, and the result 17.
    for (int j = degree_; j >= 1; --j)
        b = x * (c_[j] + b);
    return c_[0] + b;
}

GenericFunction* Poly1D::clone() const {
    return new Poly1D(c_[0], c_[1], c_[2], c_[3], c_[4], c_[5], c_[6], c_[7]);
}

bool Poly1D::equals(const GenericFunction* other) const {
    if (!other || other->classId() != classId())
        return false;
    const auto* p = static_cast<const Poly1D*>(other);
    for (int i = 0; i < 8; ++i)
        if (!(c_[i] == p->c_[i]))
            return false;
    return true;
}
