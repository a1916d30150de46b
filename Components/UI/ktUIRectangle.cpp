/*
 * Holds the rectangle's tests, combinations and dump. containsRect builds on the half-open
 * contains, while intersect and unite work on edges and turn them back into origin and size for
 * the result.
 */
#include "Components/UI/ktUIRectangle.h"

#include "Components/Base/Utility/ktLinearTolerance.h"
#include "Components/UI/ktUIDumpFile.h"

#include <algorithm>

namespace ktUI {

Rectangle::~Rectangle() = default;

// Both sides must be near 0, so a 5 by 0 rectangle is not empty.
bool Rectangle::isEmpty() const {
    return isNearlyEqual(width_, 0.0, ktLinear::distanceTolerance) &&
           isNearlyEqual(height_, 0.0, ktLinear::distanceTolerance);
}

bool Rectangle::contains(const ktLinear::Point2d& point) const {
    return x_ <= point.x && point.x < x_ + width_ && y_ <= point.y && point.y < y_ + height_;
}

bool Rectangle::containsRect(const Rectangle& other) const {
    return contains(other.origin()) && contains({other.right(), other.top()});
}

bool Rectangle::intersect(const Rectangle& other, Rectangle& result) const {
    if (!(x_ < other.right() && other.x_ < right() && y_ < other.top() && other.y_ < top()))
        return false;
    const double left = std::max(x_, other.x_);
    const double bottom = std::max(y_, other.y_);
    // All four values are computed before set writes, so result may be one of the two inputs. (0,
    // 0, 10, 10) and (5, 5, 10, 10) give (5, 5, 5, 5).
    result.set(left, bottom, std::min(right(), other.right()) - left,
               std::min(top(), other.top()) - bottom);
    return !result.isEmpty();
}

// An empty rectangle still counts with its origin: (0, 0, 0, 0) and (5, 5, 2, 2) give (0, 0, 7,
// 7).
bool Rectangle::unite(const Rectangle& other, Rectangle& result) const {
    const double left = std::min(x_, other.x_);
    const double bottom = std::min(y_, other.y_);
    result.set(left, bottom, std::max(right(), other.right()) - left,
               std::max(top(), other.top()) - bottom);
    return !result.isEmpty();
}

void Rectangle::dump(DumpFile& file, int indent, const char* label) const {
    const ktString::CString address = DumpFile::addressText(this);
    if (label)
        file.print(indent, "Rectangle %s %s:\n", address.asChar(), label);
    else
        file.print(indent, "Rectangle %s:\n", address.asChar());
    file.print(indent + 1, "Origin = (%f, %f)\n", x_, y_);
    file.print(indent + 1, "Size = (%f, %f)\n", width_, height_);
}

} // namespace ktUI
