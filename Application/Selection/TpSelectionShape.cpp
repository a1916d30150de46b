/*
 * Keeps a shape as its own array of points plus a whole-number bounding box, and changes it by
 * running the points through an affine matrix. Scaling and rotation both go through transform,
 * which refreshes the box afterwards; setting or clearing points leaves the box as it was until
 * computeBounds is called.
 */
#include "Application/Selection/TpSelectionShape.h"

#include "Application/Actions/TpAffineMatrix.h"

#include <algorithm>
#include <new>

TpSelectionShape::TpSelectionShape() = default;
TpSelectionShape::~TpSelectionShape() = default;

// The old array is freed before the copy, so the source must not be this shape's own points. A
// positive count with null points keeps the count alone, which is why other methods test both.
void TpSelectionShape::setPoints(const Point* points, int32_t count) {
    points_.reset();
    count_ = count > 0 ? count : 0;
    if (count <= 0 || !points)
        return;
    // A count whose byte size overflows fails the allocation, as any
    // allocation that cannot be met; the shape is then left without points.
    points_.reset(new (std::nothrow) Point[size_t(count)]);
    if (!points_) {
        count_ = 0;
        return;
    }
    std::copy(points, points + count, points_.get());
}

void TpSelectionShape::clearPoints() {
    points_.reset();
    count_ = 0;
}

void TpSelectionShape::computeBounds() {
    if (count_ <= 0 || !points_)
        return;
    float x0 = points_[0].x, x1 = x0, y0 = points_[0].y, y1 = y0;
    for (int32_t i = 1; i < count_; ++i) {
        x0 = std::min(x0, points_[i].x);
        x1 = std::max(x1, points_[i].x);
        y0 = std::min(y0, points_[i].y);
        y1 = std::max(y1, points_[i].y);
    }
    // Both ends count: x from 2 to 7 gives a width of 6.
    bounds_.x = int32_t(x0);
    bounds_.y = int32_t(y0);
    bounds_.nx = int32_t(x1 - x0 + 1.0f);
    bounds_.ny = int32_t(y1 - y0 + 1.0f);
}

void TpSelectionShape::transform(const TpAffineMatrix& m) {
    if (count_ <= 0 || !points_)
        return;
    for (int32_t i = 0; i < count_; ++i)
        m.apply(points_[i].x, points_[i].y);
    computeBounds();
}

void TpSelectionShape::scaleAbout(float cx, float cy, float sx, float sy) {
    if (sx == 1.0f && sy == 1.0f)
        return;
    transform(TpAffineMatrix::scaleAbout(cx, cy, sx, sy));
}

void TpSelectionShape::rotateAbout(float cx, float cy, float degrees) {
    if (degrees == 0.0f)
        return;
    transform(TpAffineMatrix::rotationAbout(cx, cy, degrees));
}

std::unique_ptr<TpSelectionShape> TpSelectionShape::clone() const {
    auto copy = std::make_unique<TpSelectionShape>();
    copy->setPoints(points_.get(), count_);
    // Copied separately, because setPoints does not touch the bounds.
    copy->bounds_ = bounds_;
    copy->state_ = state_;
    copy->transformMode_ = transformMode_;
    return copy;
}
