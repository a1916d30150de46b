/*
 * Evaluates a curve of straight pieces by scanning its stored points from the left, and copies and
 * compares such curves point by point.
 */
#include "Components/PaintCore/Brushes/LinearProfile.h"

#include <algorithm>

LinearProfile::LinearProfile(int32_t count, const float* points) : GenericFunction(kLinearProfile) {
    n_ = std::clamp(count, 0, kMaxPoints);
    for (int32_t i = 0; i < 2 * n_; ++i)
        points_[i] = points[i];
}

float LinearProfile::value(float x) const {
    if (n_ == 0)
        return 0.0f;
    // The first segment that holds x answers, so at a shared end the left one wins. Points (0, 0)
    // and (1, 2) give 0 + 0.5 / 1 * 2 = 1 at x = 0.5.
    for (int32_t i = 0; i + 1 < n_; ++i) {
        const float x0 = points_[2 * i], y0 = points_[2 * i + 1];
        const float x1 = points_[2 * i + 2], y1 = points_[2 * i + 3];
        if (x0 <= x && x <= x1) {
            // Here x equals both ends of a segment of zero width: its first
            // point answers, rather than the quotient 0 / 0.
            if (x1 == x0)
                return y0;
            return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
        }
    }
    // Also reached for x left of the first point and for a single point, which forms no segment.
    return points_[2 * n_ - 1];
}

GenericFunction* LinearProfile::clone() const {
    return new LinearProfile(n_, points_);
}

bool LinearProfile::equals(const GenericFunction* other) const {
    if (!other || other->classId() != classId())
        return false;
    const auto* p = static_cast<const LinearProfile*>(other);
    if (p->n_ != n_)
        return false;
    for (int32_t i = 0; i < 2 * n_; ++i)
        if (!(points_[i] == p->points_[i]))
            return false;
    return true;
}
