#pragma once

#include "Components/Base/Utility/ktLinearVector.h"

/// Axis-aligned extents of the linear maths (`Interval`, `Box2d`, `Box3d`)
/// and its scalar helpers.
///
/// The unset state: an interval is unset when max < min; a box is unset when
/// xmax < xmin (only x decides). Resetting writes (1, 0), (1, 1, 0, 0) and
/// (1, 1, 1, 0, 0, 0). An unset extent is not empty: every operation treats
/// it as covering everything. It contains every point and extent, overlaps
/// everything, has distance 0 to every point, stays unset when extended,
/// makes a union unset and leaves the other operand as an intersection. Its
/// size is -1 on every axis. Extents therefore start from a first point and
/// grow by extension; default construction gives the unset state.
///
/// Comparisons: `contains` is inclusive, `overlaps` and `equalsWithin` are
/// strict.
/// Threads: values; any thread.
namespace ktLinear {

// ---------------------------------------------------------------------------
// Scalar helpers

/// a when a < b, else b.
constexpr double min2(double a, double b) {
    return a < b ? a : b;
}
/// b when a < b, else a.
constexpr double max2(double a, double b) {
    return a < b ? b : a;
}
constexpr double min3(double a, double b, double c) {
    return min2(min2(a, b), c);
}
constexpr double max3(double a, double b, double c) {
    return max2(max2(a, b), c);
}
constexpr double min4(double a, double b, double c, double d) {
    return min2(min3(a, b, c), d);
}
constexpr double max4(double a, double b, double c, double d) {
    return max2(max3(a, b, c), d);
}
/// lo when x < lo; otherwise hi when x > hi; otherwise x. The lower bound is
/// tested first, so it wins when the bounds are crossed.
constexpr double clamp(double x, double lo, double hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}
inline void swap(double& a, double& b) {
    const double t = a;
    a = b;
    b = t;
}
/// |a - b| < tol.
inline bool nearlyEqual(double a, double b, double tol) {
    return std::fabs(a - b) < tol;
}

// ---------------------------------------------------------------------------

/// A closed range of doubles, or the unset state (max < min).
struct Interval {
    double min;
    double max;

    /// The unset interval.
    constexpr Interval() : min(1.0), max(0.0) {}
    /// Stored as given, without reordering.
    constexpr Interval(double lo, double hi) : min(lo), max(hi) {}
    /// The degenerate interval [v, v].
    constexpr explicit Interval(double v) : min(v), max(v) {}

    void set(double lo, double hi) {
        min = lo;
        max = hi;
    }
    void setUnset() {
        min = 1.0;
        max = 0.0;
    }
    bool isUnset() const { return max < min; }

    double center() const { return (min + max) * 0.5; }
    void minMax(double& lo, double& hi) const {
        lo = min;
        hi = max;
    }
    /// max - min; -1 when unset.
    double size() const { return isUnset() ? -1.0 : max - min; }

    /// Widens to include v; an unset interval stays unset.
    void extend(double v) {
        if (isUnset())
            return;
        if (v < min)
            min = v;
        if (v > max)
            max = v;
    }
    /// Other unset: this becomes unset. This unset: nothing. Otherwise the
    /// bounds widen to cover both.
    void unionWith(const Interval& other) {
        if (other.isUnset()) {
            setUnset();
            return;
        }
        if (isUnset())
            return;
        if (other.min < min)
            min = other.min;
        if (other.max > max)
            max = other.max;
    }
    /// Inclusive: min - tol <= v <= max + tol; always true when unset.
    bool contains(double v, double tol = 0.0) const {
        return isUnset() || (min - tol <= v && v <= max + tol);
    }
    /// Inclusive; true when this is unset, false when only other is.
    bool contains(const Interval& other, double tol = 0.0) const {
        if (isUnset())
            return true;
        if (other.isUnset())
            return false;
        return min - tol <= other.min && other.max <= max + tol;
    }
    /// Strict: min - tol < other.max and other.min < max + tol; true when
    /// either is unset.
    bool overlaps(const Interval& other, double tol = 0.0) const {
        if (isUnset() || other.isUnset())
            return true;
        return min - tol < other.max && other.min < max + tol;
    }
    /// 0 when unset or inside; otherwise the distance to the nearer bound.
    double distanceTo(double v) const {
        if (isUnset())
            return 0.0;
        if (v < min)
            return min - v;
        if (v > max)
            return v - max;
        return 0.0;
    }
    /// The gap between two ranges: 0 when either has max < min or when they
    /// meet; otherwise the distance between the facing bounds.
    static double gap(const Interval& a, const Interval& b) {
        if (a.max < a.min || b.max < b.min)
            return 0.0;
        const double g = a.min < b.min ? b.min - a.max : a.min - b.max;
        return g < 0.0 ? 0.0 : g;
    }
    /// The common part of a and b. An unset operand gives the other. Ranges
    /// apart by less than tol give the gap itself [hi, lo]; ranges apart by
    /// tol or more give [0, 0], a set interval at zero.
    static Interval intersectWithin(const Interval& a, const Interval& b, double tol);
};

inline bool operator==(const Interval& a, const Interval& b) {
    return a.min == b.min && a.max == b.max;
}
inline bool equalsWithin(const Interval& a, const Interval& b, double tol) {
    return std::fabs(a.min - b.min) < tol && std::fabs(a.max - b.max) < tol;
}

/// An axis-aligned box of the plane: the minimum corner, then the maximum.
struct Box2d {
    double xmin;
    double ymin;
    double xmax;
    double ymax;

    /// The unset box.
    constexpr Box2d() : xmin(1.0), ymin(1.0), xmax(0.0), ymax(0.0) {}
    /// Stored as given, without reordering.
    constexpr Box2d(double x0, double y0, double x1, double y1)
        : xmin(x0), ymin(y0), xmax(x1), ymax(y1) {}
    /// The degenerate box of one point.
    constexpr explicit Box2d(const Point2d& p) : xmin(p.x), ymin(p.y), xmax(p.x), ymax(p.y) {}
    constexpr explicit Box2d(const Point2f& p) : Box2d(Point2d(p.x, p.y)) {}
    /// The box of p, extended by q.
    Box2d(const Point2d& p, const Point2d& q) : Box2d(p) { extend(q); }
    /// Corners stored as given, without reordering.
    static constexpr Box2d fromMinMax(const Point2d& lo, const Point2d& hi) {
        return Box2d(lo.x, lo.y, hi.x, hi.y);
    }

    void setUnset() { *this = Box2d(); }
    bool isUnset() const { return xmax < xmin; }
    void setToPoint(const Point2d& p) { *this = Box2d(p); }

    Interval xInterval() const { return Interval(xmin, xmax); }
    Interval yInterval() const { return Interval(ymin, ymax); }

    Point2d center() const { return Point2d((xmin + xmax) * 0.5, (ymin + ymax) * 0.5); }
    void minMax(Point2d& lo, Point2d& hi) const {
        lo = Point2d(xmin, ymin);
        hi = Point2d(xmax, ymax);
    }
    /// (xmax - xmin, ymax - ymin); (-1, -1) when unset.
    Point2d size() const {
        if (isUnset())
            return Point2d(-1.0, -1.0);
        return Point2d(xmax - xmin, ymax - ymin);
    }
    /// Width times height; -1 when unset.
    double sizeProduct() const {
        if (isUnset())
            return -1.0;
        return (xmax - xmin) * (ymax - ymin);
    }

    void extend(double x, double y) {
        if (isUnset())
            return;
        if (x < xmin)
            xmin = x;
        if (y < ymin)
            ymin = y;
        if (x > xmax)
            xmax = x;
        if (y > ymax)
            ymax = y;
    }
    void extend(const Point2d& p) { extend(p.x, p.y); }
    void extend(const Point2f& p) { extend(static_cast<double>(p.x), static_cast<double>(p.y)); }

    void unionWith(const Box2d& other);
    /// Other unset: nothing. This unset: a copy of other. Otherwise the
    /// overlap; disjoint boxes leave max < min on some axis, which is the
    /// unset state when that axis is x.
    void intersectWith(const Box2d& other);

    bool contains(const Point2d& p, double tol = 0.0) const {
        if (isUnset())
            return true;
        return xmin - tol <= p.x && p.x <= xmax + tol && ymin - tol <= p.y && p.y <= ymax + tol;
    }
    bool contains(const Box2d& other, double tol = 0.0) const;
    bool overlaps(const Box2d& other, double tol = 0.0) const;
    double distanceTo(const Point2d& p) const;
    double distanceTo(const Box2d& other) const;

    /// Each axis intersected by `Interval::intersectWithin`; an unset operand
    /// gives the other.
    static Box2d intersectWithin(const Box2d& a, const Box2d& b, double tol);
};

inline bool operator==(const Box2d& a, const Box2d& b) {
    return a.xmin == b.xmin && a.ymin == b.ymin && a.xmax == b.xmax && a.ymax == b.ymax;
}
inline bool equalsWithin(const Box2d& a, const Box2d& b, double tol) {
    return std::fabs(a.xmin - b.xmin) < tol && std::fabs(a.ymin - b.ymin) < tol &&
           std::fabs(a.xmax - b.xmax) < tol && std::fabs(a.ymax - b.ymax) < tol;
}

/// An axis-aligned box of space: the minimum corner, then the maximum.
struct Box3d {
    double xmin;
    double ymin;
    double zmin;
    double xmax;
    double ymax;
    double zmax;

    /// The unset box.
    constexpr Box3d() : xmin(1.0), ymin(1.0), zmin(1.0), xmax(0.0), ymax(0.0), zmax(0.0) {}
    constexpr Box3d(double x0, double y0, double z0, double x1, double y1, double z1)
        : xmin(x0), ymin(y0), zmin(z0), xmax(x1), ymax(y1), zmax(z1) {}
    /// Corners stored as given, without reordering.
    constexpr Box3d(const Point3d& lo, const Point3d& hi)
        : Box3d(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z) {}
    constexpr explicit Box3d(const Point3d& p) : Box3d(p, p) {}
    constexpr explicit Box3d(const Point3f& p) : Box3d(Point3d(p)) {}

    void setUnset() { *this = Box3d(); }
    bool isUnset() const { return xmax < xmin; }
    void setToPoint(const Point3d& p) { *this = Box3d(p); }

    Interval xInterval() const { return Interval(xmin, xmax); }
    Interval yInterval() const { return Interval(ymin, ymax); }
    Interval zInterval() const { return Interval(zmin, zmax); }

    Point3d minCorner() const { return Point3d(xmin, ymin, zmin); }
    Point3d maxCorner() const { return Point3d(xmax, ymax, zmax); }
    Point3d center() const {
        return Point3d((xmin + xmax) * 0.5, (ymin + ymax) * 0.5, (zmin + zmax) * 0.5);
    }
    void minMax(Point3d& lo, Point3d& hi) const {
        lo = minCorner();
        hi = maxCorner();
    }
    /// Per-axis extents; (-1, -1, -1) when unset.
    Point3d size() const {
        if (isUnset())
            return Point3d(-1.0, -1.0, -1.0);
        return Point3d(xmax - xmin, ymax - ymin, zmax - zmin);
    }
    /// Width times height times depth; -1 when unset.
    double sizeProduct() const {
        if (isUnset())
            return -1.0;
        return (xmax - xmin) * (ymax - ymin) * (zmax - zmin);
    }

    void extend(double x, double y, double z) {
        if (isUnset())
            return;
        if (x < xmin)
            xmin = x;
        if (y < ymin)
            ymin = y;
        if (z < zmin)
            zmin = z;
        if (x > xmax)
            xmax = x;
        if (y > ymax)
            ymax = y;
        if (z > zmax)
            zmax = z;
    }
    void extend(const Point3d& p) { extend(p.x, p.y, p.z); }
    void extend(const Point3f& p) {
        extend(static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
    }

    void unionWith(const Box3d& other);

    bool contains(const Point3d& p, double tol = 0.0) const {
        if (isUnset())
            return true;
        return xmin - tol <= p.x && p.x <= xmax + tol && ymin - tol <= p.y && p.y <= ymax + tol &&
               zmin - tol <= p.z && p.z <= zmax + tol;
    }
    bool contains(const Box3d& other, double tol = 0.0) const;
    bool overlaps(const Box3d& other, double tol = 0.0) const;
    double distanceTo(const Point3d& p) const;
    double distanceTo(const Box3d& other) const;

    static Box3d intersectWithin(const Box3d& a, const Box3d& b, double tol);
};

inline bool operator==(const Box3d& a, const Box3d& b) {
    return a.xmin == b.xmin && a.ymin == b.ymin && a.zmin == b.zmin && a.xmax == b.xmax &&
           a.ymax == b.ymax && a.zmax == b.zmax;
}
inline bool equalsWithin(const Box3d& a, const Box3d& b, double tol) {
    return std::fabs(a.xmin - b.xmin) < tol && std::fabs(a.ymin - b.ymin) < tol &&
           std::fabs(a.zmin - b.zmin) < tol && std::fabs(a.xmax - b.xmax) < tol &&
           std::fabs(a.ymax - b.ymax) < tol && std::fabs(a.zmax - b.zmax) < tol;
}

/// Where p lies about the box: bit 1 left of it (else bit 2 right of it),
/// plus bit 4 below it (else bit 8 above it).
int outcode(const Box2d& box, const Point2d& p);
/// A clipping pre-test of the segment pq: 0 entirely outside (both ends
/// beyond one side), 1 entirely inside, 2 one end inside, 3 crossing the
/// box's band from one side to the opposite one, 4 undecided.
int classifySegment(const Box2d& box, const Point2d& p, const Point2d& q);

/// The box from (0, 0) to (1, 1).
inline constexpr Box2d unitBox2d(0.0, 0.0, 1.0, 1.0);

} // namespace ktLinear
