#include "Components/PaintCore/Brushes/SplineProfile.h"

#include <algorithm>
#include <iterator>

SplineProfile::SplineProfile(int32_t count, const float* points) : GenericFunction(kSplineProfile) {
    n_ = std::clamp(count, 0, kMaxPoints);
    for (int32_t i = 0; i < 2 * n_; ++i)
        points_[i] = points[i];
    // C(n, k) as n (n - 1) ... (k + 1) / ((n - k) (n - k - 1) ... 2), in
    // this order, in single precision.
    for (int32_t k = 0; k < n_; ++k) {
        float p = 1.0f;
        for (int32_t m = n_; m >= k + 1; --m)
            p *= float(m);
        for (int32_t m = n_ - k; m >= 2; --m)
            p /= float(m);
        binomials_[k] = p;
    }
}

SplineProfile::SplineProfile(const SplineProfile& other) : GenericFunction(kSplineProfile) {
    n_ = other.n_;
    std::copy(std::begin(other.points_), std::end(other.points_), points_);
    std::copy(std::begin(other.binomials_), std::end(other.binomials_), binomials_);
}

float SplineProfile::value(float t) const {
    const float u = 1.0f - t;
    float sum = 0.0f;
    for (int32_t k = 0; k < n_; ++k) {
        float term = binomials_[k];
        for (int32_t i = 0; i < k; ++i)
            term *= t;
        for (int32_t i = 0; i < n_ - k; ++i)
            term *= u;
        sum += term * points_[2 * k + 1];
    }
    return sum;
}

GenericFunction* SplineProfile::clone() const {
    return new SplineProfile(*this);
}

bool SplineProfile::equals(const GenericFunction* other) const {
    if (!other || other->classId() != classId())
        return false;
    const auto* s = static_cast<const SplineProfile*>(other);
    if (s->n_ != n_)
        return false;
    for (int32_t i = 0; i < 2 * n_; ++i)
        if (!(points_[i] == s->points_[i]))
            return false;
    return true;
}
