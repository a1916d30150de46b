/*
 * Implements the longer interval and box operations: merging, intersecting, containment, overlap
 * and distance, plus a cheap test of a segment against a box. Where a method checks for the unset
 * state it does so before comparing bounds, because the inverted numbers stored there do not
 * describe a range. Box-to-box distance and tolerant box intersection work one axis at a time
 * through Interval and then combine the axes. The segment test combines the side codes of its two
 * ends.
 */
#include "Components/Base/Utility/ktLinearBox.h"

namespace ktLinear {

namespace {
// The gap of one axis of a set box: below, above or inside. Unlike
// Interval::distanceTo an inverted axis is not treated as unset here: only x
// decides whether a box is unset.
double axisGap(double lo, double hi, double v) {
    if (v < lo)
        return lo - v;
    if (v > hi)
        return v - hi;
    return 0.0;
}
} // namespace

// With a tolerance of 0.1, [0, 1] and [1.05, 2] give lo 1.05 and hi 1; they miss by 0.05, so the
// result is [1, 1.05]. With a tolerance of 0.01 the same ranges give [0, 0].
Interval Interval::intersectWithin(const Interval& a, const Interval& b, double tol) {
    if (a.isUnset())
        return b;
    if (b.isUnset())
        return a;
    const double lo = max2(a.min, b.min);
    const double hi = min2(a.max, b.max);
    if (lo <= hi)
        return Interval(lo, hi);
    // Ranges that miss each other by less than the tolerance meet in the
    // small gap between them.
    if (lo - hi < tol)
        return Interval(hi, lo);
    return Interval(0.0, 0.0);
}

// --- Box2d -----------------------------------------------------------------

void Box2d::unionWith(const Box2d& other) {
    // Unset stands for everything, so it absorbs the union: once either box is unset the result is
    // too. A box that collects others must therefore start from a set box, not a
    // default-constructed one.
    if (other.isUnset()) {
        setUnset();
        return;
    }
    if (isUnset())
        return;
    if (other.xmin < xmin)
        xmin = other.xmin;
    if (other.ymin < ymin)
        ymin = other.ymin;
    if (other.xmax > xmax)
        xmax = other.xmax;
    if (other.ymax > ymax)
        ymax = other.ymax;
}

void Box2d::intersectWith(const Box2d& other) {
    if (other.isUnset())
        return;
    if (isUnset()) {
        *this = other;
        return;
    }
    // Moving the bounds inwards can cross them: x ranges [0, 1] and [2, 3] leave xmin 2 and xmax
    // 1, which isUnset then reports as unset.
    if (other.xmin > xmin)
        xmin = other.xmin;
    if (other.ymin > ymin)
        ymin = other.ymin;
    if (other.xmax < xmax)
        xmax = other.xmax;
    if (other.ymax < ymax)
        ymax = other.ymax;
}

bool Box2d::contains(const Box2d& other, double tol) const {
    // Testing this box first means an unset box contains another unset one.
    if (isUnset())
        return true;
    if (other.isUnset())
        return false;
    return xmin - tol <= other.xmin && other.xmax <= xmax + tol && ymin - tol <= other.ymin &&
           other.ymax <= ymax + tol;
}

bool Box2d::overlaps(const Box2d& other, double tol) const {
    if (isUnset() || other.isUnset())
        return true;
    // Boxes that merely share an edge do not overlap at zero tolerance: x ranges [0, 1] and [1, 2]
    // fail on 1 < 1.
    return xmin - tol < other.xmax && other.xmin < xmax + tol && ymin - tol < other.ymax &&
           other.ymin < ymax + tol;
}

double Box2d::distanceTo(const Point2d& p) const {
    if (isUnset())
        return 0.0;
    // At most one side per axis contributes, so a point beyond a corner gets the corner distance:
    // for the unit box and (4, 5) the gaps are 3 and 4, giving 5.
    const double gx = axisGap(xmin, xmax, p.x);
    const double gy = axisGap(ymin, ymax, p.y);
    return std::sqrt(gx * gx + gy * gy);
}

double Box2d::distanceTo(const Box2d& other) const {
    // No unset check is needed for a box written by setUnset: both its axes are inverted, and
    // Interval::gap returns 0 for those.
    const double gx = Interval::gap(xInterval(), other.xInterval());
    const double gy = Interval::gap(yInterval(), other.yInterval());
    return std::sqrt(gx * gx + gy * gy);
}

Box2d Box2d::intersectWithin(const Box2d& a, const Box2d& b, double tol) {
    if (a.isUnset())
        return b;
    if (b.isUnset())
        return a;
    // The axes are independent: if x misses by the tolerance or more it becomes [0, 0], while y
    // still keeps its own common part.
    const Interval x = Interval::intersectWithin(a.xInterval(), b.xInterval(), tol);
    const Interval y = Interval::intersectWithin(a.yInterval(), b.yInterval(), tol);
    return Box2d(x.min, y.min, x.max, y.max);
}

// --- Box3d -----------------------------------------------------------------

void Box3d::unionWith(const Box3d& other) {
    if (other.isUnset()) {
        setUnset();
        return;
    }
    if (isUnset())
        return;
    if (other.xmin < xmin)
        xmin = other.xmin;
    if (other.ymin < ymin)
        ymin = other.ymin;
    if (other.zmin < zmin)
        zmin = other.zmin;
    if (other.xmax > xmax)
        xmax = other.xmax;
    if (other.ymax > ymax)
        ymax = other.ymax;
    if (other.zmax > zmax)
        zmax = other.zmax;
}

bool Box3d::contains(const Box3d& other, double tol) const {
    if (isUnset())
        return true;
    if (other.isUnset())
        return false;
    return xmin - tol <= other.xmin && other.xmax <= xmax + tol && ymin - tol <= other.ymin &&
           other.ymax <= ymax + tol && zmin - tol <= other.zmin && other.zmax <= zmax + tol;
}

bool Box3d::overlaps(const Box3d& other, double tol) const {
    if (isUnset() || other.isUnset())
        return true;
    return xmin - tol < other.xmax && other.xmin < xmax + tol && ymin - tol < other.ymax &&
           other.ymin < ymax + tol && zmin - tol < other.zmax && other.zmin < zmax + tol;
}

double Box3d::distanceTo(const Point3d& p) const {
    if (isUnset())
        return 0.0;
    const double gx = axisGap(xmin, xmax, p.x);
    const double gy = axisGap(ymin, ymax, p.y);
    const double gz = axisGap(zmin, zmax, p.z);
    return std::sqrt(gx * gx + gy * gy + gz * gz);
}

double Box3d::distanceTo(const Box3d& other) const {
    const double gx = Interval::gap(xInterval(), other.xInterval());
    const double gy = Interval::gap(yInterval(), other.yInterval());
    const double gz = Interval::gap(zInterval(), other.zInterval());
    return std::sqrt(gx * gx + gy * gy + gz * gz);
}

Box3d Box3d::intersectWithin(const Box3d& a, const Box3d& b, double tol) {
    if (a.isUnset())
        return b;
    if (b.isUnset())
        return a;
    const Interval x = Interval::intersectWithin(a.xInterval(), b.xInterval(), tol);
    const Interval y = Interval::intersectWithin(a.yInterval(), b.yInterval(), tol);
    const Interval z = Interval::intersectWithin(a.zInterval(), b.zInterval(), tol);
    return Box3d(x.min, y.min, z.min, x.max, y.max, z.max);
}

// --- Segment pre-test ------------------------------------------------------

int outcode(const Box2d& box, const Point2d& p) {
    // An end on the border sets no bit, so it counts as inside. Beyond a corner two bits combine,
    // for example left and below give 1 + 4 = 5.
    int code = 0;
    if (p.x < box.xmin)
        code |= 1;
    else if (p.x > box.xmax)
        code |= 2;
    if (p.y < box.ymin)
        code |= 4;
    else if (p.y > box.ymax)
        code |= 8;
    return code;
}

int classifySegment(const Box2d& box, const Point2d& p, const Point2d& q) {
    const int c = outcode(box, p);
    const int e = outcode(box, q);
    // A shared bit puts both ends beyond the same side, and so the whole segment too.
    if ((c & e) != 0)
        return 0;
    if (c == 0 && e == 0)
        return 1;
    if (c == 0 || e == 0)
        return 2;
    // With just one bit set at each end, the other coordinate is within the box at both ends and
    // hence all along, so the segment must cross the box.
    if ((c == 1 && e == 2) || (c == 2 && e == 1) || (c == 4 && e == 8) || (c == 8 && e == 4))
        return 3;
    // Ends such as left (1) and above (8) may cut the corner or pass outside it; the codes cannot
    // tell.
    return 4;
}

} // namespace ktLinear
