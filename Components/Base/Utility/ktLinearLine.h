#pragma once

#include "Components/Base/Utility/ktLinearBox.h"
#include "Components/Base/Utility/ktLinearVector.h"

/// Lines, planes and frames of the linear maths, and the queries on them:
/// closest points and parameters, distances, projections, intersections of
/// lines and planes, segment and ray tests in the plane, clipping a line by a
/// box, a triangle-against-box test and a collinearity test.
///
/// Parameters: a line with origin O and direction D passes through O + t D.
/// For lines built from two points a and b (D = b - a) the segment ab is
/// t in [0, 1]; for lines with a unit direction t is the signed distance from
/// the origin.
///
/// Degenerate input (zero directions, parallel lines and planes) is reported
/// through a boolean or a flag with the fallback values given per operation;
/// nothing throws. All five records are trivially copyable values.
/// Threads: values; any thread.
namespace ktLinear {

class Frame3d;

/// A parametric line of the plane; the direction may have any length.
class Line2d {
public:
    Line2d() = default;
    /// Origin a, direction b - a: the segment ab is t in [0, 1].
    Line2d(const Point2d& a, const Point2d& b) : origin_(a), direction_(b - a) {}
    Line2d(const Point2d& origin, const Vector2d& direction)
        : origin_(origin), direction_(direction) {}

    const Point2d& origin() const { return origin_; }
    const Vector2d& direction() const { return direction_; }
    void setOrigin(const Point2d& p) { origin_ = p; }
    void setDirection(const Vector2d& d) { direction_ = d; }

    Point2d pointAt(double t) const { return origin_ + direction_ * t; }
    /// The projection parameter of p: (p - origin) . D / |D|^2, or 0 when the
    /// direction is shorter than `distanceTolerance`.
    double parameterOf(const Point2d& p) const {
        return projectionParameter(p - origin_, direction_);
    }
    Point2d closestPoint(const Point2d& p, double& t) const {
        t = parameterOf(p);
        return pointAt(t);
    }
    /// The closest point with its parameter clamped to [lo, hi] (lo tested
    /// first).
    Point2d closestPointClamped(const Point2d& p, double lo, double hi) const {
        double t = parameterOf(p);
        if (t < lo)
            t = lo;
        else if (t > hi)
            t = hi;
        return pointAt(t);
    }

private:
    Point2d origin_;
    Vector2d direction_;
};

inline bool operator==(const Line2d& a, const Line2d& b) {
    return a.origin() == b.origin() && a.direction() == b.direction();
}
/// The foot of the perpendicular from p on the line, with its parameter.
inline Point2d closestPointOnLine2d(const Point2d& p, const Line2d& line, double& t) {
    return line.closestPoint(p, t);
}

/// A parametric line of space; the direction may have any length.
class Line3d {
public:
    Line3d() = default;
    /// Origin a, direction b - a.
    Line3d(const Point3d& a, const Point3d& b) : origin_(a), direction_(b - a) {}
    static Line3d fromOriginDirection(const Point3d& origin, const Point3d& direction) {
        Line3d line;
        line.origin_ = origin;
        line.direction_ = direction;
        return line;
    }

    const Point3d& origin() const { return origin_; }
    const Point3d& direction() const { return direction_; }
    void setOrigin(const Point3d& p) { origin_ = p; }
    void setDirection(const Point3d& d) { direction_ = d; }

    Point3d pointAt(double t) const { return origin_ + direction_ * t; }
    double parameterOf(const Point3d& p) const {
        return projectionParameter(p - origin_, direction_);
    }
    Point3d closestPoint(const Point3d& p, double& t) const {
        t = parameterOf(p);
        return pointAt(t);
    }
    Point3d closestPointClamped(const Point3d& p, double lo, double hi) const {
        double t = parameterOf(p);
        if (t < lo)
            t = lo;
        else if (t > hi)
            t = hi;
        return pointAt(t);
    }

private:
    Point3d origin_;
    Point3d direction_;
};

inline bool operator==(const Line3d& a, const Line3d& b) {
    return a.origin() == b.origin() && a.direction() == b.direction();
}
inline Line3d operator+(const Line3d& l, const Point3d& d) {
    return Line3d::fromOriginDirection(l.origin() + d, l.direction());
}
inline Line3d operator-(const Line3d& l, const Point3d& d) {
    return Line3d::fromOriginDirection(l.origin() - d, l.direction());
}
inline Point3d closestPointOnLine3d(const Point3d& p, const Line3d& line, double& t) {
    return line.closestPoint(p, t);
}
/// The projection parameter of p on the line (0 at the origin, 1 at
/// origin + direction); 0 when the direction is shorter than
/// `distanceTolerance`.
inline double projectionParameter3d(const Point3d& p, const Line3d& line) {
    return line.parameterOf(p);
}

/// A line of space with a unit direction (or an invalid one); its
/// parameters are signed distances from the origin. Valid when the direction
/// is.
class Axis3d {
public:
    Axis3d() = default;
    /// Stored unchanged, with the direction's flag.
    Axis3d(const Point3d& origin, const Vector3d& direction)
        : origin_(origin), direction_(direction) {}
    /// Origin a, direction the unit vector of b - a.
    Axis3d(const Point3d& a, const Point3d& b) : origin_(a), direction_(b - a) {}
    /// The same origin; the direction normalised.
    Axis3d(const Line3d& line) : origin_(line.origin()), direction_(line.direction()) {}
    /// Origin p, direction the unit vector of v.
    static Axis3d fromPointAndVector(const Point3d& p, const Point3d& v) {
        return Axis3d(p, Vector3d(v));
    }

    const Point3d& origin() const { return origin_; }
    const Vector3d& direction() const { return direction_; }
    bool isValid() const { return direction_.valid; }
    void setOrigin(const Point3d& p) { origin_ = p; }
    void setDirection(const Vector3d& d) { direction_ = d; }

    Point3d pointAt(double t) const { return origin_ + direction_ * t; }
    /// (p - origin) . direction; no division, the direction being a unit.
    double parameterOf(const Point3d& p) const { return dot(p - origin_, direction_); }
    Point3d closestPoint(const Point3d& p) const { return pointAt(parameterOf(p)); }
    Point3d closestPoint(const Point3d& p, double& t) const {
        t = parameterOf(p);
        return pointAt(t);
    }
    /// The same origin, the direction negated (flag kept).
    Axis3d reversed() const { return Axis3d(origin_, -direction_); }

private:
    Point3d origin_;
    Vector3d direction_;
};

inline bool operator==(const Axis3d& a, const Axis3d& b) {
    return a.origin() == b.origin() && a.direction() == b.direction();
}
inline Axis3d operator+(const Axis3d& l, const Point3d& d) {
    return Axis3d(l.origin() + d, l.direction());
}
inline Axis3d operator-(const Axis3d& l, const Point3d& d) {
    return Axis3d(l.origin() - d, l.direction());
}

/// The distance of p from the line: the length of the part of p - origin
/// across the direction.
double distanceToLine3dCross(const Point3d& p, const Axis3d& line);
/// Parallel directions (within `cosAngularTolerance`) and a's origin on b
/// (within `distanceTolerance`).
bool coincides(const Axis3d& a, const Axis3d& b);
/// The point of line b nearest to line a. Lines whose directions' cross
/// product has a squared length below tol are parallel: ok = false and the
/// result is a's origin.
Point3d closestPointsOfLines3d(const Axis3d& a, const Axis3d& b, bool& ok, double tol);

/// A plane through `origin` at right angles to `normal`. Valid when the
/// normal is.
class Plane3d {
public:
    Plane3d() = default;
    Plane3d(const Point3d& origin, const Vector3d& normal) : origin_(origin), normal_(normal) {}
    /// Origin a, normal the unit vector of (b - a) x (c - a).
    Plane3d(const Point3d& a, const Point3d& b, const Point3d& c)
        : origin_(a), normal_(cross(b - a, c - a)) {}
    /// Origin p, normal the unit vector of v.
    static Plane3d fromPointAndVector(const Point3d& p, const Point3d& v) {
        return Plane3d(p, Vector3d(v));
    }
    /// Origin p, normal the unit vector of u x v.
    static Plane3d fromPointAndVectors(const Point3d& p, const Point3d& u, const Point3d& v) {
        return Plane3d(p, Vector3d(cross(u, v)));
    }

    const Point3d& origin() const { return origin_; }
    const Vector3d& normal() const { return normal_; }
    bool isValid() const { return normal_.valid; }
    void setOrigin(const Point3d& p) { origin_ = p; }
    void setNormal(const Vector3d& n) { normal_ = n; }

    /// -(normal . origin).
    double planeConstant() const { return -dot(normal_, origin_); }
    /// (p - origin) . normal.
    double signedDistance(const Point3d& p) const { return dot(p - origin_, normal_); }
    double signedDistance(const Axis3d& other) const { return signedDistance(other.origin()); }
    double signedDistance(const Plane3d& other) const { return signedDistance(other.origin()); }
    double signedDistance(const Frame3d& other) const;
    double distanceTo(const Point3d& p) const { return std::fabs(signedDistance(p)); }
    /// `signedDistance` (p) >= -tol.
    bool isOnOrAbove(const Point3d& p, double tol) const { return signedDistance(p) >= -tol; }

    /// p - normal ((p - origin) . normal).
    Point3d projectPoint(const Point3d& p) const { return p - normal_ * dot(p - origin_, normal_); }
    /// The line projected into the plane; ok is the validity of the
    /// projected direction (false for a line along the normal).
    Axis3d projectAxis(const Axis3d& line, bool& ok) const;
    /// Where the line meets the plane. When |D . N| < tol the line is taken
    /// as parallel: ok = false and the result is the line's origin.
    Point3d intersectLine(const Axis3d& line, bool& ok, double tol) const;

    /// The same origin, the normal negated.
    Plane3d reversed() const { return Plane3d(origin_, -normal_); }

private:
    Point3d origin_;
    Vector3d normal_;
};

inline bool operator==(const Plane3d& a, const Plane3d& b) {
    return a.origin() == b.origin() && a.normal() == b.normal();
}
inline Plane3d operator+(const Plane3d& p, const Point3d& d) {
    return Plane3d(p.origin() + d, p.normal());
}
inline Plane3d operator-(const Plane3d& p, const Point3d& d) {
    return Plane3d(p.origin() - d, p.normal());
}

/// Parallel normals (within `cosAngularTolerance`) and a's origin on b
/// (within `distanceTolerance`).
bool coincides(const Plane3d& a, const Plane3d& b);
/// The line common to two planes. Parallel planes: ok = false and the
/// result is a's origin and normal as an axis.
Axis3d intersectPlanes(const Plane3d& a, const Plane3d& b, bool& ok);
/// The point common to three planes. When a and b are parallel ok = false
/// and `out` is not written; when their line is parallel to c, ok = false
/// and `out` is that line's origin.
void intersectThreePlanes(const Plane3d& a, const Plane3d& b, const Plane3d& c, Point3d& out,
                          bool& ok);

/// A plane with two in-plane axes of any length: the point of frame
/// parameters (s, t) is origin + s uAxis + t vAxis. Valid when the normal is.
class Frame3d {
public:
    Frame3d() = default;
    /// Stored, then `orthogonalise` (equalise).
    Frame3d(const Point3d& origin, const Vector3d& normal, const Point3d& uAxis,
            const Point3d& vAxis, bool equalise)
        : origin_(origin), normal_(normal), uAxis_(uAxis), vAxis_(vAxis) {
        orthogonalise(equalise);
    }
    /// The normal is the unit vector of uAxis x vAxis; then as above.
    Frame3d(const Point3d& origin, const Point3d& uAxis, const Point3d& vAxis, bool equalise)
        : Frame3d(origin, Vector3d(cross(uAxis, vAxis)), uAxis, vAxis, equalise) {}
    /// Origin a, uAxis b - a, vAxis c - a, lengths equalised.
    Frame3d(const Point3d& a, const Point3d& b, const Point3d& c)
        : Frame3d(a, b - a, c - a, true) {}

    const Point3d& origin() const { return origin_; }
    const Vector3d& normal() const { return normal_; }
    const Vector3d& getNormal() const { return normal_; }
    const Point3d& uAxis() const { return uAxis_; }
    const Point3d& vAxis() const { return vAxis_; }
    bool isValid() const { return normal_.valid; }
    void setOrigin(const Point3d& p) { origin_ = p; }
    /// Replaces the members as given, without orthogonalising.
    void setRaw(const Point3d& origin, const Vector3d& normal, const Point3d& uAxis,
                const Point3d& vAxis) {
        origin_ = origin;
        normal_ = normal;
        uAxis_ = uAxis;
        vAxis_ = vAxis;
    }

    /// Keeps of vAxis only its part at right angles to both the normal and
    /// uAxis; with equalise, then scales vAxis to the length of uAxis (a
    /// vAxis left with no length is not scaled).
    void orthogonalise(bool equalise);

    Point3d pointAt(double s, double t) const { return origin_ + s * uAxis_ + t * vAxis_; }
    Point3d pointAt(const double* st) const { return pointAt(st[0], st[1]); }
    Point3d pointAt(const Point2d& st) const { return pointAt(st.x, st.y); }
    /// (s, t): the projection parameters of p - origin on uAxis and vAxis.
    Point2d parametersOf(const Point3d& p) const {
        const Point3d d = p - origin_;
        return Point2d(projectionParameter(d, uAxis_), projectionParameter(d, vAxis_));
    }
    Point3d closestPoint(const Point3d& p, Point2d& params) const {
        params = parametersOf(p);
        return pointAt(params);
    }
    Point3d closestPoint(const Point3d& p, double* params) const {
        const Point2d st = parametersOf(p);
        params[0] = st.x;
        params[1] = st.y;
        return pointAt(st);
    }

    /// Normal and uAxis negated, vAxis kept.
    Frame3d reversed() const {
        Frame3d f = *this;
        f.normal_.negate();
        f.uAxis_.negate();
        return f;
    }

private:
    Point3d origin_;
    Vector3d normal_;
    Point3d uAxis_;
    Point3d vAxis_;
};

inline bool operator==(const Frame3d& a, const Frame3d& b) {
    return a.origin() == b.origin() && a.normal() == b.normal() && a.uAxis() == b.uAxis() &&
           a.vAxis() == b.vAxis();
}
inline Frame3d operator+(const Frame3d& f, const Point3d& d) {
    Frame3d r = f;
    r.setOrigin(f.origin() + d);
    return r;
}
inline Frame3d operator-(const Frame3d& f, const Point3d& d) {
    Frame3d r = f;
    r.setOrigin(f.origin() - d);
    return r;
}
/// Parallel normals (`cosAngularTolerance`) and origin, uAxis and vAxis each
/// within `distanceTolerance`.
bool equalsWithin(const Frame3d& a, const Frame3d& b);

inline double Plane3d::signedDistance(const Frame3d& other) const {
    return signedDistance(other.origin());
}

// ---------------------------------------------------------------------------
// Tests in the plane

/// Where two lines cross: a.origin + t a.direction = b.origin + u b.direction,
/// within = both t and u in [0, 1]. Parallel lines (|det| below
/// `distanceTolerance`) answer false with t = u = 0 and within false.
bool intersectLines2d(const Line2d& a, const Line2d& b, double& t, double& u, bool& within);

/// Does the ray from p along d meet the segment ab? On a decided answer
/// p + t d = a + u (b - a). Collinear overlaps answer true with decided
/// false and t, u unwritten; a zero direction or a zero-length segment
/// answers false undecided.
bool intersectRaySegment2d(const Point2d& p, const Vector2d& d, const Point2d& a, const Point2d& b,
                           double& t, double& u, bool& decided);

/// Do the segments a0a1 and b0b1 meet? t is the parameter on a0a1 (starts
/// at -1); hasPoint tells whether `point` holds a single meeting point
/// (collinear overlaps of more than a point leave it false). Ends that miss
/// by less than tol count as touching.
bool intersectSegments2d(const Point2d& a0, const Point2d& a1, const Point2d& b0, const Point2d& b1,
                         double& t, Point2d& point, bool& hasPoint, double tol);

/// Does the parameter range of the ray from p along d inside the box overlap
/// the open range (tEnter, tLeave)? An unset box answers true. A ray parallel
/// to a slab (direction component below `distanceTolerance`) must start
/// inside that slab.
bool rayHitsBox2d(const Point2d& p, const Vector2d& d, const Box2d& box, double tEnter,
                  double tLeave);

/// Separating-axis test in single precision: does the triangle overlap the
/// axis-aligned box of the given centre and half sizes? Touching counts.
bool triangleOverlapsBox2f(const Point2f& centre, const Vector2f& halfSize, const Point2f& p0,
                           const Point2f& p1, const Point2f& p2);

/// The range of parameters of the line inside the box: the parameters where
/// the line meets the six face planes inside the box (within
/// `distanceTolerance`); the unset interval when fewer than two meet.
Interval clipToBox(const Line3d& line, const Box3d& box);

/// True when any two points coincide within tol, or when the middle point
/// lies within tol times the span of the outer two of their line.
bool areCollinear(const Point3d& a, const Point3d& b, const Point3d& c, double tol);

/// The range of (corner - origin) . direction over the eight corners.
Interval projectedExtent(const Box3d& box, const Axis3d& axis);

} // namespace ktLinear
