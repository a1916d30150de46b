/*
 * Steps a cursor along the segment between the last two pen positions. addPoint() sets up the
 * segment's direction and length, and nextAt() spends the remaining distance step by step, while
 * nextPoint() jumps to the end. Both need two points, and they share one pending flag, so
 * whichever runs first hands out the starting position without moving.
 */
#include "Components/PaintCore/Brushes/FltInterpolate2D.h"

#include <cmath>

FltInterpolate2D::FltInterpolate2D(bool carryOver) : carryOver_(carryOver) {}

void FltInterpolate2D::addPoint(const float p[2]) {
    ++count_;
    if (count_ == 1) {
        segmentEnd_[0] = cursor_[0] = p[0];
        segmentEnd_[1] = cursor_[1] = p[1];
        return;
    }
    if (carryOver_) {
        carry_ = remaining_;
        cursor_[0] = segmentEnd_[0];
        cursor_[1] = segmentEnd_[1];
    }
    segmentStart_[0] = cursor_[0];
    segmentStart_[1] = cursor_[1];
    segmentEnd_[0] = p[0];
    segmentEnd_[1] = p[1];
    const float dx = p[0] - segmentStart_[0], dy = p[1] - segmentStart_[1];
    length_ = std::sqrt(dx * dx + dy * dy);
    if (length_ > 0.0f) {
        inverseLength_ = 1.0f / length_;
        unitDirection_[0] = dx * inverseLength_;
        unitDirection_[1] = dy * inverseLength_;
    } else {
        length_ = inverseLength_ = 0.0f;
        unitDirection_[0] = unitDirection_[1] = 0.0f;
    }
    if (carryOver_) {
        // The cursor is set back behind the corner on the new line. With 3 left over, a new length
        // of 10 and a spacing of 4, the next stamp lands 1 past the corner, with 9 remaining and t
        // 0.1.
        cursor_[0] = cursor_[0] - carry_ * unitDirection_[0];
        cursor_[1] = cursor_[1] - carry_ * unitDirection_[1];
        remaining_ = length_ + carry_;
    } else {
        remaining_ = length_;
    }
}

void FltInterpolate2D::handOut(float position[2], float* t) const {
    position[0] = cursor_[0];
    position[1] = cursor_[1];
    if (t)
        *t = length_ == 0.0f ? 0.0f : 1.0f - remaining_ * inverseLength_;
}

bool FltInterpolate2D::nextAt(float distance, float position[2], float* t) {
    if (count_ < 2)
        return false;
    if (firstPending_) {
        firstPending_ = false;
    } else {
        if (remaining_ < distance)
            return false;
        // If the spacing has shrunk below the carried distance, the step grows to reach the
        // corner, so no stamp lands before the segment and t does not go negative.
        const float step = carry_ > distance ? carry_ : distance;
        carry_ = 0.0f;
        cursor_[0] += step * unitDirection_[0];
        cursor_[1] += step * unitDirection_[1];
        remaining_ -= step;
    }
    handOut(position, t);
    return true;
}

bool FltInterpolate2D::nextPoint(float position[2], float* t) {
    if (count_ < 2)
        return false;
    if (firstPending_) {
        firstPending_ = false;
        position[0] = cursor_[0];
        position[1] = cursor_[1];
        if (t)
            *t = 0.0f;
        return true;
    }
    // Nothing is left once the end has been reached, so the end is not handed out twice.
    if (!(remaining_ > 0.0f))
        return false;
    cursor_[0] = segmentEnd_[0];
    cursor_[1] = segmentEnd_[1];
    remaining_ = 0.0f;
    position[0] = cursor_[0];
    position[1] = cursor_[1];
    if (t)
        *t = 1.0f;
    return true;
}

bool FltInterpolate2D::direction(float& dx, float& dy) {
    if (count_ < 2 || length_ == 0.0f)
        return false;
    dx = unitDirection_[0];
    dy = unitDirection_[1];
    return true;
}
