/*
 * Intersects, compares and projects lines, planes and frames, and tests rays, segments and
 * triangles against each other and against boxes. The spatial routines build on one line-plane
 * intersection: nearest points of lines, common lines of planes, three-plane points and box
 * clipping all go through it. Segment crossing in the plane lifts its input to 3D and reuses the
 * nearest-point routine. Failure is reported through flags or return values, and the accompanying
 * point or axis is then only a fallback, so callers must check the flag first.
 */
#include "Components/Base/Utility/ktLinearLine.h"

#include <limits>

namespace ktLinear {

// --- Axis3d ----------------------------------------------------------------

double distanceToLine3dCross(const Point3d& p, const Axis3d& line) {
    return componentAcross(p - line.origin(), line.direction()).length();
}

bool coincides(const Axis3d& a, const Axis3d& b) {
    // Once the directions are parallel, the distance to b is the same from every point of a, so
    // measuring it from a's origin is enough.
    return isParallel(a.direction(), b.direction(), cosAngularTolerance) &&
           distanceToLine3dCross(a.origin(), b) < distanceTolerance;
}

Point3d closestPointsOfLines3d(const Axis3d& a, const Axis3d& b, bool& ok, double tol) {
    const Point3d c = cross(a.direction(), b.direction());
    // For unit directions this squared length is the squared sine of the angle between the lines,
    // so tol is a squared sine here, not a distance.
    if (c.squaredLength() < tol) {
        ok = false;
        return a.origin();
    }
    // The plane through line a that also holds the common perpendicular of
    // the two lines: line b crosses it at b's point nearest to a.
    const Point3d q = cross(c, a.direction());
    const Plane3d plane(a.origin(), Vector3d(q));
    // For unit vectors the value tested inside is the sine of the same angle, which is no smaller
    // than its square, so the tolerance passed above does not reject the lines again here.
    return plane.intersectLine(b, ok, tol);
}

// --- Plane3d ---------------------------------------------------------------

Axis3d Plane3d::projectAxis(const Axis3d& line, bool& ok) const {
    // A line along the normal leaves no component in the plane. The axis is still returned then,
    // with ok false and a direction that must not be used.
    const Vector3d direction(componentAcross(Point3d(line.direction()), normal_));
    ok = direction.valid;
    return Axis3d(projectPoint(line.origin()), direction);
}

Point3d Plane3d::intersectLine(const Axis3d& line, bool& ok, double tol) const {
    const double e = dot(line.direction(), normal_);
    if (std::fabs(e) < tol) {
        ok = false;
        return line.origin();
    }
    // Solves normal . (start + t * direction) = normal . origin. For the plane z = 0 and a line
    // from (0, 0, 5) along (0, 0, -1), e is -1 and t is (0 - 5) / -1 = 5. A negative t is
    // accepted, as the line runs both ways.
    const double t = (dot(normal_, origin_) - dot(normal_, line.origin())) / e;
    ok = true;
    return line.origin() + line.direction() * t;
}

bool coincides(const Plane3d& a, const Plane3d& b) {
    return isParallel(a.normal(), b.normal(), cosAngularTolerance) &&
           b.distanceTo(a.origin()) < distanceTolerance;
}

// For a as z = 0 and b as x = 2 with origin (2, 0, 7), the helper line runs along z within b and
// meets a at (2, 0, 0); the common line passes through there along y. For parallel planes the
// returned axis is just a's origin and normal.
Axis3d intersectPlanes(const Plane3d& a, const Plane3d& b, bool& ok) {
    const Vector3d dir(cross(a.normal(), b.normal()));
    if (!dir.valid) {
        ok = false;
        return Axis3d(a.origin(), a.normal());
    }
    // A line of plane b at right angles to the common line meets plane a on
    // that common line.
    const Vector3d m(componentAcross(Point3d(a.normal()), b.normal()));
    const Axis3d inB(b.origin(), m);
    const Point3d x = a.intersectLine(inB, ok, squaredDistanceTolerance);
    return Axis3d(x, dir);
}

void intersectThreePlanes(const Plane3d& a, const Plane3d& b, const Plane3d& c, Point3d& out,
                          bool& ok) {
    const Axis3d line = intersectPlanes(a, b, ok);
    if (!ok)
        return;
    // If the common line runs parallel to c, out still receives that line's origin while ok is
    // false. If a and b are parallel, out is not written at all.
    out = c.intersectLine(line, ok, sinSquaredAngularTolerance);
}

// --- Frame3d ---------------------------------------------------------------

void Frame3d::orthogonalise(bool equalise) {
    // Only vAxis changes; it keeps its side of uAxis. With normal z, uAxis (2, 0, 0) and vAxis (1,
    // -3, 0), the part along w is (0, -3, 0), and equalising scales it by 2 / 3 to (0, -2, 0).
    const Vector3d w(cross(normal_, uAxis_));
    vAxis_ = componentAlong(vAxis_, w);
    if (!equalise)
        return;
    // A vAxis along uAxis (or along the normal) has nothing left; scaling it
    // would divide by zero and fill the frame with NaN, so it stays zero.
    const double vLength = vAxis_.length();
    if (vLength < distanceTolerance)
        return;
    vAxis_ *= uAxis_.length() / vLength;
}

bool equalsWithin(const Frame3d& a, const Frame3d& b) {
    return isParallel(a.normal(), b.normal(), cosAngularTolerance) &&
           equalsWithin(a.origin(), b.origin(), distanceTolerance) &&
           equalsWithin(a.uAxis(), b.uAxis(), distanceTolerance) &&
           equalsWithin(a.vAxis(), b.vAxis(), distanceTolerance);
}

// --- Tests in the plane ----------------------------------------------------

bool intersectLines2d(const Line2d& a, const Line2d& b, double& t, double& u, bool& within) {
    const Vector2d& da = a.direction();
    const Vector2d& db = b.direction();
    // The determinant grows with the lengths of both directions, so the parallel test depends on
    // them as well as on the angle.
    const double det = da.x * db.y - db.x * da.y;
    if (std::fabs(det) < distanceTolerance) {
        t = 0.0;
        u = 0.0;
        within = false;
        return false;
    }
    const Vector2d w = a.origin() - b.origin();
    t = (db.x * w.y - db.y * w.x) / det;
    u = (da.x * w.y - da.y * w.x) / det;
    // The return value says the infinite lines cross; within says the crossing lies on both
    // stretches from parameter 0 to 1.
    within = t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0;
    return true;
}

// Read the result together with decided. True with decided false means a collinear overlap without
// a single hit point; false with decided false means a direction or segment too short to test. In
// both cases t and u are left as the caller set them.
bool intersectRaySegment2d(const Point2d& p, const Vector2d& d, const Point2d& a, const Point2d& b,
                           double& t, double& u, bool& decided) {
    const double tol = distanceTolerance;
    decided = false;
    if (d.length() < tol || equalsWithin(a, b, tol))
        return false;
    const Vector2d w0 = p - a;
    const Vector2d w1 = b - a;
    const double det = d.x * w1.y - d.y * w1.x;
    // Both cross products share the factor w1, so num / det is the ray parameter. When det
    // vanishes, num is the segment length times the start's distance from the segment's line,
    // which separates parallel from collinear.
    const double num = w0.y * w1.x - w0.x * w1.y;
    if (std::fabs(det) >= tol) {
        t = num / det;
        u = (d.x * w0.y - d.y * w0.x) / det;
        decided = true;
        return t >= 0.0 && u >= 0.0 && u <= 1.0;
    }
    if (std::fabs(num) >= tol) {
        // Parallel and apart.
        decided = true;
        t = 0.0;
        u = 0.0;
        return false;
    }
    // Collinear: where do the segment's ends lie along the ray?
    const Line2d ray(p, d);
    const double t0 = ray.parameterOf(a);
    const double t1 = ray.parameterOf(b);
    // The segment lies behind the ray and touches its start with end a. This must precede the test
    // for both ends behind, which would reject a t0 a hair below zero.
    if (std::fabs(t0) < tol && t1 < 0.0) {
        decided = true;
        t = 0.0;
        u = 0.0;
        return true;
    }
    if (std::fabs(t1) >= tol && t0 < 0.0 && t1 < 0.0) {
        decided = true;
        return false;
    }
    if (std::fabs(t1) < tol && t0 < 0.0) {
        decided = true;
        t = 0.0;
        u = 1.0;
        return true;
    }
    return true;
}

bool intersectSegments2d(const Point2d& a0, const Point2d& a1, const Point2d& b0, const Point2d& b1,
                         double& t, Point2d& point, bool& hasPoint, double tol) {
    t = -1.0;
    hasPoint = false;
    const Line3d lineA(a0.toPoint3d(), a1.toPoint3d());
    const Line3d lineB(b0.toPoint3d(), b1.toPoint3d());
    const Axis3d axisA(lineA);
    const Axis3d axisB(lineB);
    if (!axisA.isValid() || !axisB.isValid())
        return false;

    // These parameters are not limited to [0, 1]; values outside it place b's ends beyond segment
    // a.
    const double tb0 = lineA.parameterOf(b0.toPoint3d());
    const double tb1 = lineA.parameterOf(b1.toPoint3d());
    const double e0 = squaredDistance3d(b0.toPoint3d(), lineA.pointAt(tb0));
    const double e1 = squaredDistance3d(b1.toPoint3d(), lineA.pointAt(tb1));
    const double tol2 = tol * tol;
    if (std::fabs(e0) < tol2 && std::fabs(e1) < tol2) {
        // Collinear: the segments share the part of [0, 1] that b covers.
        Interval covered(tb0);
        // Extending from one end orders the range whichever way b runs. For a from (0, 0) to (4,
        // 0) and b from (6, 0) to (2, 0), the parameters 1.5 and 0.5 give [0.5, 1.5], so the
        // shared part is [0.5, 1] and t is 0.5.
        covered.extend(tb1);
        if (!Interval(0.0, 1.0).overlaps(covered, 0.0))
            return false;
        const double lo = max2(0.0, covered.min);
        const double hi = min2(1.0, covered.max);
        // Both tests are needed: on a segment 1000 long, a parameter span of 0.0005 is still half
        // a unit of length.
        if (hi - lo < 0.001 && equalsWithin(lineA.pointAt(lo), lineA.pointAt(hi), tol)) {
            hasPoint = true;
            const Point3d at = lineA.pointAt(lo);
            point = Point2d(at.x, at.y);
        }
        t = lo;
        return true;
    }

    bool ok = false;
    const Point3d x = closestPointsOfLines3d(axisA, axisB, ok, sinSquaredAngularTolerance);
    // hasPoint only says that the infinite lines cross, so it can be true with a point set
    // although the segments miss and the function returns false.
    hasPoint = ok;
    if (!ok)
        return false;
    point = Point2d(x.x, x.y);
    const double tA = lineA.parameterOf(x);
    const double tB = lineB.parameterOf(x);
    // A crossing just beyond an end still counts when it lies on that end
    // within the tolerance.
    const bool touchA =
        (tA < 0.0 && equalsWithin(point, a0, tol)) || (tA > 1.0 && equalsWithin(point, a1, tol));
    const bool touchB =
        (tB < 0.0 && equalsWithin(point, b0, tol)) || (tB > 1.0 && equalsWithin(point, b1, tol));
    if ((touchA || (tA >= 0.0 && tA <= 1.0)) && (touchB || (tB >= 0.0 && tB <= 1.0))) {
        // When an end was accepted by the tolerance, t may lie slightly below 0 or above 1.
        t = tA;
        return true;
    }
    return false;
}

namespace {
// The parameter range of a ray inside one slab [lo, hi] of the box. A ray
// parallel to the slab is inside it for every parameter when its start is,
// and for none otherwise.
bool slabRange(double p, double d, double lo, double hi, double& t0, double& t1) {
    if (std::fabs(d) < distanceTolerance) {
        if (p < lo || p > hi)
            return false;
        // Infinite bounds leave the other axis to decide when the two ranges are combined.
        t0 = -std::numeric_limits<double>::infinity();
        t1 = std::numeric_limits<double>::infinity();
        return true;
    }
    const double r = 1.0 / d;
    t0 = (lo - p) * r;
    t1 = (hi - p) * r;
    // A ray running towards smaller coordinates meets hi first; the swap keeps t0 as entry and t1
    // as exit, which the caller relies on.
    if (r < 0.0)
        swap(t0, t1);
    return true;
}
} // namespace

bool rayHitsBox2d(const Point2d& p, const Vector2d& d, const Box2d& box, double tEnter,
                  double tLeave) {
    if (box.isUnset())
        return true;
    double t0 = 0.0;
    double t1 = 0.0;
    double s0 = 0.0;
    double s1 = 0.0;
    if (!slabRange(p.x, d.x, box.xmin, box.xmax, t0, t1))
        return false;
    if (!slabRange(p.y, d.y, box.ymin, box.ymax, s0, s1))
        return false;
    if (t0 > s1 || s0 > t1)
        return false;
    t0 = max2(t0, s0);
    t1 = min2(t1, s1);
    // The limits are strict. From (-1, 0.5) along (1, 0) the unit box is crossed for t from 1 to
    // 2: a window of 0 to 1.5 hits, one of 0 to 1 does not.
    return t0 < tLeave && t1 > tEnter;
}

namespace {
void rangeOf3(float a, float b, float c, float& lo, float& hi) {
    lo = a;
    hi = a;
    if (b < lo)
        lo = b;
    if (b > hi)
        hi = b;
    if (c < lo)
        lo = c;
    if (c > hi)
        hi = c;
}
// The edge's normal axis: the projections of the vertex on the edge and of
// the opposite vertex against the box's projected radius.
bool edgeSeparates(const Vector2f& e, const Vector2f& onEdge, const Vector2f& opposite,
                   const Vector2f& h) {
    // Coordinates are relative to the box centre, so the box projects to [-r, r]. Both ends of the
    // edge project to the same value, so one suffices. For half size (1, 1), edge (-3, 3) through
    // (0, 3) and opposite vertex (3, 3), the values are 9 and 18 against r = 6, so the edge
    // separates.
    const float k0 = onEdge.x * e.y - onEdge.y * e.x;
    const float k1 = opposite.x * e.y - opposite.y * e.x;
    const float lo = k0 < k1 ? k0 : k1;
    const float hi = k0 < k1 ? k1 : k0;
    const float r = std::fabs(e.y) * h.x + std::fabs(e.x) * h.y;
    return r < lo || -r > hi;
}
} // namespace

// A separating-axis test: convex shapes in the plane are apart exactly when a side normal of one
// of them separates them, here the two box axes and three edge normals. Touching counts as
// overlap.
bool triangleOverlapsBox2f(const Point2f& centre, const Vector2f& halfSize, const Point2f& p0,
                           const Point2f& p1, const Point2f& p2) {
    const Vector2f q0 = p0 - centre;
    const Vector2f q1 = p1 - centre;
    const Vector2f q2 = p2 - centre;
    const Vector2f& h = halfSize;
    float lo = 0.0f;
    float hi = 0.0f;
    rangeOf3(q0.x, q1.x, q2.x, lo, hi);
    if (h.x < lo || -h.x > hi)
        return false;
    rangeOf3(q0.y, q1.y, q2.y, lo, hi);
    if (h.y < lo || -h.y > hi)
        return false;
    if (edgeSeparates(q1 - q0, q1, q2, h))
        return false;
    // The vertices come in the other order here, which is harmless because the helper sorts the
    // two projections.
    if (edgeSeparates(q2 - q1, q0, q1, h))
        return false;
    if (edgeSeparates(q0 - q2, q1, q2, h))
        return false;
    return true;
}

// Treats the line as infinite, so the range may leave [0, 1]. For the unit box and a line from
// (-1, 0.5, 0.5) to (1, 0.5, 0.5), the x faces are met at 0.5 and 1. An unset result means no
// range was found; check it first, since Interval operations treat unset as unlimited.
Interval clipToBox(const Line3d& line, const Box3d& box) {
    const Axis3d axis(line);
    const Point3d lo = box.minCorner();
    const Point3d hi = box.maxCorner();
    const Plane3d faces[6] = {Plane3d(lo, zAxis3d), Plane3d(hi, zAxis3d), Plane3d(lo, xAxis3d),
                              Plane3d(hi, xAxis3d), Plane3d(lo, yAxis3d), Plane3d(hi, yAxis3d)};
    Interval range;
    int count = 0;
    for (const Plane3d& face : faces) {
        bool ok = false;
        const Point3d x = face.intersectLine(axis, ok, sinSquaredAngularTolerance);
        if (!ok || !box.contains(x, distanceTolerance))
            continue;
        const double t = line.parameterOf(x);
        // The first hit must replace the unset range, because extending an unset interval does
        // nothing.
        if (count == 0)
            range = Interval(t);
        else
            range.extend(t);
        ++count;
    }
    if (count < 2)
        return Interval();
    return range;
}

bool areCollinear(const Point3d& a, const Point3d& b, const Point3d& c, double tol) {
    if (equalsWithin(a, b, tol) || equalsWithin(a, c, tol) || equalsWithin(b, c, tol))
        return true;
    // The farthest pair becomes e0 and e1 and the remaining point m, so the line is fixed by its
    // longest span.
    Point3d e0 = a;
    Point3d e1 = b;
    Point3d m = c;
    double far = squaredDistance3d(a, b);
    const double ac = squaredDistance3d(a, c);
    if (ac > far) {
        far = ac;
        e1 = c;
        m = b;
    }
    if (squaredDistance3d(b, c) > far) {
        e0 = b;
        e1 = c;
        m = a;
    }
    // |w x u|^2 = L2 (w . w) - (u . w)^2 is L2 times the squared distance of
    // M from the line; the tolerance scales with the span L.
    const Point3d u = e1 - e0;
    const double l2 = u.squaredLength();
    const Point3d w = m - midpoint(e0, e1);
    const double uw = dot(u, w);
    const double tl2 = tol * l2;
    // In effect the distance of m from the line may be up to tol times the span. For a span of 10,
    // m off by 0.05 at the middle and tol 0.01, this compares 100 * 0.0025 = 0.25 with 0 + 1 and
    // accepts.
    return l2 * dot(w, w) <= uw * uw + tl2 * tl2;
}

Interval projectedExtent(const Box3d& box, const Axis3d& axis) {
    const Point3d lo = box.minCorner();
    const Point3d s = box.size();
    const Point3d corners[8] = {lo,
                                lo + Point3d(s.x, 0.0, 0.0),
                                lo + Point3d(0.0, s.y, 0.0),
                                lo + Point3d(s.x, s.y, 0.0),
                                lo + Point3d(0.0, 0.0, s.z),
                                lo + Point3d(s.x, 0.0, s.z),
                                lo + Point3d(0.0, s.y, s.z),
                                box.maxCorner()};
    // Seeding with a real corner is required, as an unset interval would ignore every extension.
    // All corners are visited because the axis direction decides which of them are extreme.
    Interval range(axis.parameterOf(corners[0]));
    for (int i = 1; i < 8; ++i)
        range.extend(axis.parameterOf(corners[i]));
    return range;
}

} // namespace ktLinear
