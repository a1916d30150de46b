#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktLinearVector.h"

namespace ktUI {

class DumpFile;

/// Nearest integer with halves away from zero: v + 0.5 (v - 0.5 when
/// negative), truncated toward zero.
inline int roundToInt(double v) {
    return static_cast<int>(v < 0.0 ? v - 0.5 : v + 0.5);
}

/// v + 0.5 truncated toward zero: the rounding the toolkit applies to hit
/// points, pixel rectangles and timer intervals (halves of negative values
/// go toward zero).
inline int truncateHalfUp(double v) {
    return static_cast<int>(v + 0.5);
}

/// |a - b| < tolerance.
inline bool isNearlyEqual(double a, double b, double tolerance) {
    double d = a - b;
    if (d < 0.0)
        d = -d;
    return d < tolerance;
}

/// An axis-aligned rectangle of the toolkit: origin (its lower-left corner,
/// y grows upward) and size, all doubles. Containment is half-open: the
/// left and bottom edges are inside, the right and top edges outside.
/// Threads: a value; any thread.
class Rectangle {
public:
    Rectangle() = default;
    Rectangle(double x, double y, double width, double height)
        : x_(x), y_(y), width_(width), height_(height) {}
    Rectangle(const ktLinear::Point2d& origin, const ktLinear::Pair2d& size)
        : Rectangle(origin.x, origin.y, size.x, size.y) {}
    Rectangle(const Rectangle&) = default;
    Rectangle& operator=(const Rectangle&) = default;
    virtual ~Rectangle();

    void set(double x, double y, double width, double height) {
        x_ = x;
        y_ = y;
        width_ = width;
        height_ = height;
    }
    void set(const ktLinear::Point2d& origin, const ktLinear::Pair2d& size) {
        set(origin.x, origin.y, size.x, size.y);
    }
    void setOrigin(const ktLinear::Point2d& origin) {
        x_ = origin.x;
        y_ = origin.y;
    }

    double x() const { return x_; }
    double y() const { return y_; }
    double width() const { return width_; }
    double height() const { return height_; }
    double right() const { return x_ + width_; }
    double top() const { return y_ + height_; }
    ktLinear::Point2d origin() const { return {x_, y_}; }
    ktLinear::Pair2d size() const { return {width_, height_}; }

    /// Exact comparison of the four numbers.
    bool operator==(const Rectangle& other) const {
        return x_ == other.x_ && y_ == other.y_ && width_ == other.width_ &&
               height_ == other.height_;
    }
    bool operator!=(const Rectangle& other) const { return !(*this == other); }

    /// Width and height both within 1e-12 of 0.
    bool isEmpty() const;
    /// x <= px < right and y <= py < top.
    bool contains(const ktLinear::Point2d& point) const;
    /// Contains the other's origin and its far corner (right, top); so a
    /// rectangle never contains itself nor one reaching its right or top.
    bool containsRect(const Rectangle& other) const;
    /// The overlap into result, true unless it is empty. Rectangles that
    /// only touch do not overlap; then result is left untouched.
    bool intersect(const Rectangle& other, Rectangle& result) const;
    /// The smallest rectangle holding both into result; true unless empty.
    bool unite(const Rectangle& other, Rectangle& result) const;

    /// "Rectangle <address> <label>:" then, one level deeper, its origin and
    /// size.
    void dump(DumpFile& file, int indent, const char* label) const;

private:
    double x_ = 0.0;
    double y_ = 0.0;
    double width_ = 0.0;
    double height_ = 0.0;
};

} // namespace ktUI

/// A rectangle holds no address of its own; arrays may move it bytewise.
template <> struct ktIsBitwiseRelocatable<ktUI::Rectangle> : std::true_type {};
