#pragma once

#include <cstdint>

#include "Components/PaintCore/Brushes/Interpolate2D.h"

/// Walks the straight segments between pen positions. With carryOver the
/// distance between stamps is measured through the corners: the part of the
/// previous segment after its last stamp is carried onto the new segment's
/// line, so stamps stay evenly spaced along a polyline. Single precision.
class FltInterpolate2D : public Interpolate2D {
public:
    explicit FltInterpolate2D(bool carryOver = true);

    void addPoint(const float position[2]) override;
    bool nextPoint(float position[2], float* t) override;
    bool nextAt(float distance, float position[2], float* t) override;
    bool direction(float& dx, float& dy) override;

    int32_t count() const { return count_; }
    float remaining() const { return remaining_; }
    float carry() const { return carry_; }
    const float* cursor() const { return cursor_; }

private:
    void handOut(float position[2], float* t) const;

    int32_t count_ = 0;
    float segmentStart_[2] = {0, 0};
    float segmentEnd_[2] = {0, 0};
    float cursor_[2] = {0, 0};
    float length_ = 0;
    float inverseLength_ = 0;
    float remaining_ = 0;
    float unitDirection_[2] = {0, 0};
    float carry_ = 0;
    bool firstPending_ = true;
    bool carryOver_;
};
