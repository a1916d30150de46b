#pragma once

#include "Components/Base/Utility/ktLinearTolerance.h"

#include <cmath>
#include <type_traits>

/// Points and vectors of the linear maths: two and three dimensions, double
/// and single precision, with their arithmetic, products, lengths,
/// normalisation, distances, comparisons, affine combinations and rotations
/// of directions.
///
/// Every type is a plain value: no virtual operations, no heap storage, copies
/// member by member (each is trivially copyable). No operation fails or
/// throws; degenerate input is answered by a documented fallback. Default
/// construction leaves the components unset, except `Vector3d`, whose default
/// is the invalid zero direction.
///
/// Single-precision forms round to float exactly where their comment says so;
/// intermediate products of floats are formed in double, where they are exact.
/// The build forbids fused multiply-add, so every rounding point is the one
/// written here.
/// Threads: values; any thread.
namespace ktLinear {

struct Vector2d;
struct Point3d;
struct Point3f;
struct Point4d;

// ---------------------------------------------------------------------------
// Two dimensions, double precision

/// A position in the plane.
struct Point2d {
    double x;
    double y;

    Point2d() = default;
    constexpr Point2d(double ax, double ay) : x(ax), y(ay) {}
    constexpr explicit Point2d(const double (&v)[2]) : x(v[0]), y(v[1]) {}

    void set(double ax, double ay) {
        x = ax;
        y = ay;
    }
    /// Reads the two components from an array of two doubles.
    void assign(const double* v) {
        x = v[0];
        y = v[1];
    }
    /// Writes the two components to an array of two doubles.
    void copyTo(double* out) const {
        out[0] = x;
        out[1] = y;
    }
    /// `x` for index 0; any other index gives `y`.
    double& operator[](int i) { return i == 0 ? x : y; }
    const double& operator[](int i) const { return i == 0 ? x : y; }

    inline Vector2d toVector2d() const;
    inline Point3d toPoint3d() const;

    inline Point2d& operator+=(const Point2d& o);
    inline Point2d& operator-=(const Point2d& o);
    inline Point2d& operator+=(const Vector2d& v);
    inline Point2d& operator-=(const Vector2d& v);
    Point2d& operator*=(double s) {
        x *= s;
        y *= s;
        return *this;
    }
    void negate() {
        x *= -1.0;
        y *= -1.0;
    }
};

/// A displacement or direction in the plane, of any length.
struct Vector2d {
    double x;
    double y;

    Vector2d() = default;
    constexpr Vector2d(double ax, double ay) : x(ax), y(ay) {}
    constexpr explicit Vector2d(const double (&v)[2]) : x(v[0]), y(v[1]) {}
    constexpr explicit Vector2d(const Point2d& p) : x(p.x), y(p.y) {}

    void set(double ax, double ay) {
        x = ax;
        y = ay;
    }
    void assign(const double* v) {
        x = v[0];
        y = v[1];
    }
    void copyTo(double* out) const {
        out[0] = x;
        out[1] = y;
    }
    Point2d toPoint2d() const { return Point2d(x, y); }
    inline Point3d toPoint3d() const;

    double squaredLength() const { return x * x + y * y; }
    double length() const { return std::sqrt(x * x + y * y); }
    /// Scales to unit length and answers true; a vector shorter than
    /// `distanceTolerance` is left unchanged and answers false.
    bool normalize() {
        const double len = length();
        if (len < distanceTolerance)
            return false;
        const double r = 1.0 / len;
        x *= r;
        y *= r;
        return true;
    }

    Vector2d& operator+=(const Vector2d& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2d& operator-=(const Vector2d& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2d& operator*=(double s) {
        x *= s;
        y *= s;
        return *this;
    }
    Vector2d& operator/=(double s) { return *this *= 1.0 / s; }
    void negate() {
        x *= -1.0;
        y *= -1.0;
    }
};

/// A pair of extents; the UI toolkit keeps a width in `x` and a height in `y`.
struct Pair2d {
    double x;
    double y;

    Pair2d() = default;
    constexpr Pair2d(double ax, double ay) : x(ax), y(ay) {}

    void set(double ax, double ay) {
        x = ax;
        y = ay;
    }
    void get(double& ax, double& ay) const {
        ax = x;
        ay = y;
    }
    void assign(const double* v) {
        x = v[0];
        y = v[1];
    }
    void copyTo(double* out) const {
        out[0] = x;
        out[1] = y;
    }
    Point2d toPoint2d() const { return Point2d(x, y); }
    Vector2d toVector2d() const { return Vector2d(x, y); }
    inline Point3d toPoint3d() const;
};

inline Vector2d Point2d::toVector2d() const {
    return Vector2d(x, y);
}
inline Point2d& Point2d::operator+=(const Point2d& o) {
    x += o.x;
    y += o.y;
    return *this;
}
inline Point2d& Point2d::operator-=(const Point2d& o) {
    x -= o.x;
    y -= o.y;
    return *this;
}
inline Point2d& Point2d::operator+=(const Vector2d& v) {
    x += v.x;
    y += v.y;
    return *this;
}
inline Point2d& Point2d::operator-=(const Vector2d& v) {
    x -= v.x;
    y -= v.y;
    return *this;
}

inline Point2d operator+(const Point2d& a, const Point2d& b) {
    return Point2d(a.x + b.x, a.y + b.y);
}
inline Vector2d operator-(const Point2d& a, const Point2d& b) {
    return Vector2d(a.x - b.x, a.y - b.y);
}
inline Point2d operator+(const Point2d& p, const Vector2d& v) {
    return Point2d(p.x + v.x, p.y + v.y);
}
inline Point2d operator-(const Point2d& p, const Vector2d& v) {
    return Point2d(p.x - v.x, p.y - v.y);
}
inline Vector2d operator+(const Vector2d& a, const Vector2d& b) {
    return Vector2d(a.x + b.x, a.y + b.y);
}
inline Vector2d operator-(const Vector2d& a, const Vector2d& b) {
    return Vector2d(a.x - b.x, a.y - b.y);
}
inline Point2d operator-(const Point2d& p) {
    return Point2d(p.x * -1.0, p.y * -1.0);
}
inline Vector2d operator-(const Vector2d& v) {
    return Vector2d(v.x * -1.0, v.y * -1.0);
}
inline Point2d operator*(double s, const Point2d& p) {
    return Point2d(s * p.x, s * p.y);
}
inline Point2d operator*(const Point2d& p, double s) {
    return Point2d(p.x * s, p.y * s);
}
inline Vector2d operator*(double s, const Vector2d& v) {
    return Vector2d(s * v.x, s * v.y);
}
inline Vector2d operator*(const Vector2d& v, double s) {
    return Vector2d(v.x * s, v.y * s);
}
/// Division forms the reciprocal once and multiplies by it.
inline Point2d operator/(const Point2d& p, double s) {
    return (1.0 / s) * p;
}
inline Vector2d operator/(const Vector2d& v, double s) {
    return (1.0 / s) * v;
}

inline bool operator==(const Point2d& a, const Point2d& b) {
    return a.x == b.x && a.y == b.y;
}
inline bool operator==(const Vector2d& a, const Vector2d& b) {
    return a.x == b.x && a.y == b.y;
}
inline bool operator==(const Pair2d& a, const Pair2d& b) {
    return a.x == b.x && a.y == b.y;
}
inline bool operator==(const Vector2d& a, const double* v) {
    return a.x == v[0] && a.y == v[1];
}

inline double dot(const Vector2d& a, const Vector2d& b) {
    return a.x * b.x + a.y * b.y;
}
/// The vector turned a quarter turn counter-clockwise: (-y, x).
inline Vector2d perpendicular(const Vector2d& v) {
    return Vector2d(-v.y, v.x);
}
/// (a . b) / |b|^2; 0 when |b| is below `distanceTolerance`.
inline double projectionParameter(const Vector2d& a, const Vector2d& b) {
    const double b2 = b.squaredLength();
    if (std::sqrt(b2) < distanceTolerance)
        return 0.0;
    return dot(a, b) / b2;
}

inline double squaredDistance2d(const Point2d& a, const Point2d& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}
inline double distance2d(const Point2d& a, const Point2d& b) {
    return std::sqrt(squaredDistance2d(a, b));
}

/// True only when every component differs by strictly less than `tol`; the
/// components are tested in order.
inline bool equalsWithin(const Point2d& a, const Point2d& b, double tol) {
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}
inline bool equalsWithin(const Vector2d& a, const Vector2d& b, double tol) {
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

// ---------------------------------------------------------------------------
// Two dimensions, single precision

struct Vector2f;

/// A single-precision position in the plane.
struct Point2f {
    float x;
    float y;

    Point2f() = default;
    /// From any two numbers (floats, doubles rounded to float, ints
    /// converted).
    template <class X, class Y>
    requires std::is_arithmetic_v<X> && std::is_arithmetic_v<Y>
    constexpr Point2f(X ax, Y ay) : x(static_cast<float>(ax)), y(static_cast<float>(ay)) {}
    /// From an array of two doubles, rounded to float.
    constexpr explicit Point2f(const double (&v)[2])
        : x(static_cast<float>(v[0])), y(static_cast<float>(v[1])) {}

    void set(float ax, float ay) {
        x = ax;
        y = ay;
    }
    void copyTo(float* out) const {
        out[0] = x;
        out[1] = y;
    }
    inline Point3f toPoint3f() const;

    inline Point2f& operator+=(const Point2f& o);
    inline Point2f& operator-=(const Point2f& o);
    inline Point2f& operator+=(const Vector2f& v);
    inline Point2f& operator-=(const Vector2f& v);
    Point2f& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    void negate() {
        x *= -1.0f;
        y *= -1.0f;
    }
};

/// A single-precision displacement in the plane.
struct Vector2f {
    float x;
    float y;

    Vector2f() = default;
    template <class X, class Y>
    requires std::is_arithmetic_v<X> && std::is_arithmetic_v<Y>
    constexpr Vector2f(X ax, Y ay) : x(static_cast<float>(ax)), y(static_cast<float>(ay)) {}
    constexpr explicit Vector2f(const double (&v)[2])
        : x(static_cast<float>(v[0])), y(static_cast<float>(v[1])) {}
    constexpr explicit Vector2f(const Point2f& p) : x(p.x), y(p.y) {}

    void set(float ax, float ay) {
        x = ax;
        y = ay;
    }
    void copyTo(float* out) const {
        out[0] = x;
        out[1] = y;
    }
    Point2f toPoint2f() const { return Point2f(x, y); }
    inline Point3f toPoint3f() const;

    /// The sum of squares rounded to float.
    float squaredLength() const {
        return static_cast<float>(static_cast<double>(x) * x + static_cast<double>(y) * y);
    }
    /// The root of the float-rounded sum of squares, rounded to float.
    float length() const {
        return static_cast<float>(std::sqrt(static_cast<double>(squaredLength())));
    }
    /// Scales to unit length by the float-rounded 1/sqrt(x^2 + y^2) and answers
    /// true; unless the squared length (in float) exceeds
    /// `floatSquaredTolerance` the vector becomes (0, 0) and answers false.
    bool normalize() {
        const float q = x * x + y * y;
        if (!(floatSquaredTolerance < q)) {
            x = 0.0f;
            y = 0.0f;
            return false;
        }
        const float r = static_cast<float>(1.0 / std::sqrt(static_cast<double>(q)));
        x *= r;
        y *= r;
        return true;
    }

    Vector2f& operator+=(const Vector2f& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2f& operator-=(const Vector2f& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2f& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    Vector2f& operator/=(float s) { return *this *= 1.0f / s; }
    void negate() {
        x *= -1.0f;
        y *= -1.0f;
    }
};

inline Point2f& Point2f::operator+=(const Point2f& o) {
    x += o.x;
    y += o.y;
    return *this;
}
inline Point2f& Point2f::operator-=(const Point2f& o) {
    x -= o.x;
    y -= o.y;
    return *this;
}
inline Point2f& Point2f::operator+=(const Vector2f& v) {
    x += v.x;
    y += v.y;
    return *this;
}
inline Point2f& Point2f::operator-=(const Vector2f& v) {
    x -= v.x;
    y -= v.y;
    return *this;
}

inline Point2f operator+(const Point2f& a, const Point2f& b) {
    return Point2f(a.x + b.x, a.y + b.y);
}
inline Vector2f operator-(const Point2f& a, const Point2f& b) {
    return Vector2f(a.x - b.x, a.y - b.y);
}
inline Point2f operator+(const Point2f& p, const Vector2f& v) {
    return Point2f(p.x + v.x, p.y + v.y);
}
inline Point2f operator-(const Point2f& p, const Vector2f& v) {
    return Point2f(p.x - v.x, p.y - v.y);
}
inline Vector2f operator+(const Vector2f& a, const Vector2f& b) {
    return Vector2f(a.x + b.x, a.y + b.y);
}
inline Vector2f operator-(const Vector2f& a, const Vector2f& b) {
    return Vector2f(a.x - b.x, a.y - b.y);
}
inline Point2f operator-(const Point2f& p) {
    return Point2f(p.x * -1.0f, p.y * -1.0f);
}
inline Vector2f operator-(const Vector2f& v) {
    return Vector2f(v.x * -1.0f, v.y * -1.0f);
}
inline Point2f operator*(float s, const Point2f& p) {
    return Point2f(s * p.x, s * p.y);
}
inline Point2f operator*(const Point2f& p, float s) {
    return Point2f(p.x * s, p.y * s);
}
inline Vector2f operator*(float s, const Vector2f& v) {
    return Vector2f(s * v.x, s * v.y);
}
inline Vector2f operator*(const Vector2f& v, float s) {
    return Vector2f(v.x * s, v.y * s);
}
/// The reciprocal is rounded to float, then multiplied in.
inline Point2f operator/(const Point2f& p, float s) {
    return (1.0f / s) * p;
}
inline Vector2f operator/(const Vector2f& v, float s) {
    return (1.0f / s) * v;
}

inline bool operator==(const Point2f& a, const Point2f& b) {
    return a.x == b.x && a.y == b.y;
}
inline bool operator==(const Vector2f& a, const Vector2f& b) {
    return a.x == b.x && a.y == b.y;
}
inline bool operator==(const Point2f& a, const float* v) {
    return a.x == v[0] && a.y == v[1];
}
inline bool operator==(const Vector2f& a, const float* v) {
    return a.x == v[0] && a.y == v[1];
}

/// The sum of products rounded to float.
inline float dot(const Vector2f& a, const Vector2f& b) {
    return static_cast<float>(static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y);
}

/// Each difference and the sum are rounded to float.
inline float squaredDistance2f(const Point2f& a, const Point2f& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return static_cast<float>(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
}
/// Each difference, the sum and the root are rounded to float.
inline float distance2f(const Point2f& a, const Point2f& b) {
    return static_cast<float>(std::sqrt(static_cast<double>(squaredDistance2f(a, b))));
}

inline bool equalsWithin2f(const Point2f& a, const Point2f& b, float tol) {
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}
inline bool equalsWithin(const Point2f& a, const Point2f& b, float tol) {
    return equalsWithin2f(a, b, tol);
}

// ---------------------------------------------------------------------------
// Three dimensions

struct Vector3d;

/// A position in space; the same type carries every free 3D displacement
/// (differences, cross products, scaled directions).
struct Point3d {
    double x;
    double y;
    double z;

    Point3d() = default;
    constexpr Point3d(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
    constexpr explicit Point3d(const Point2d& p) : x(p.x), y(p.y), z(0.0) {}
    inline constexpr explicit Point3d(const Point3f& p);
    /// The Cartesian point of a homogeneous one: x, y and z times 1/w.
    inline explicit Point3d(const Point4d& h);
    /// The components of a direction (the zero vector when it is invalid).
    inline constexpr explicit Point3d(const Vector3d& v);
    /// From an array of two doubles; z = 0.
    constexpr explicit Point3d(const double (&v)[2]) : x(v[0]), y(v[1]), z(0.0) {}

    void set(double ax, double ay, double az) {
        x = ax;
        y = ay;
        z = az;
    }
    void copyTo(double* out) const {
        out[0] = x;
        out[1] = y;
        out[2] = z;
    }

    double squaredLength() const { return x * x + y * y + z * z; }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    /// Normalises as a `Vector3d` does: a vector whose squared length is not
    /// above `squaredDistanceTolerance` becomes the zero vector. Answers
    /// whether the result is a unit vector.
    inline bool normalize();

    Point3d& operator+=(const Point3d& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Point3d& operator-=(const Point3d& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Point3d& operator*=(double s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Point3d& operator/=(double s) { return *this *= 1.0 / s; }
    void negate() {
        x *= -1.0;
        y *= -1.0;
        z *= -1.0;
    }
};

/// A direction in space. Invariant: either a unit vector with `valid` true,
/// or the zero vector with `valid` false. Every way of building one from
/// three components normalises, except `setUnit` and `fromUnit`, which trust
/// the caller.
struct Vector3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool valid = false;

    constexpr Vector3d() = default;
    /// Normalises: valid when x^2 + y^2 + z^2 exceeds
    /// `squaredDistanceTolerance`, else the invalid zero vector.
    Vector3d(double ax, double ay, double az) { setNormalized(ax, ay, az); }
    explicit Vector3d(const Point3d& p) { setNormalized(p.x, p.y, p.z); }

    /// A direction of components the caller guarantees to be of unit length.
    static constexpr Vector3d fromUnit(double ax, double ay, double az) {
        Vector3d v;
        v.x = ax;
        v.y = ay;
        v.z = az;
        v.valid = true;
        return v;
    }
    /// Stores the three values as they are and marks the direction valid.
    void setUnit(double ax, double ay, double az) {
        x = ax;
        y = ay;
        z = az;
        valid = true;
    }
    void setNormalized(double ax, double ay, double az) {
        const double q = ax * ax + ay * ay + az * az;
        if (squaredDistanceTolerance < q) {
            const double r = 1.0 / std::sqrt(q);
            x = ax * r;
            y = ay * r;
            z = az * r;
            valid = true;
        } else {
            x = 0.0;
            y = 0.0;
            z = 0.0;
            valid = false;
        }
    }
    bool isValid() const { return valid; }
    Point3d toPoint3d() const { return Point3d(x, y, z); }
    /// Negates the components; the flag is kept.
    void negate() {
        x *= -1.0;
        y *= -1.0;
        z *= -1.0;
    }
};

/// A single-precision point in space; also used as a colour triple.
struct Point3f {
    float x;
    float y;
    float z;

    Point3f() = default;
    /// From any three numbers (floats, doubles rounded to float, ints
    /// converted).
    template <class X, class Y, class Z>
    requires std::is_arithmetic_v<X> && std::is_arithmetic_v<Y> && std::is_arithmetic_v<Z>
    constexpr Point3f(X ax, Y ay, Z az)
        : x(static_cast<float>(ax)), y(static_cast<float>(ay)), z(static_cast<float>(az)) {}
    /// Rounded to float.
    constexpr explicit Point3f(const Point3d& p)
        : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)), z(static_cast<float>(p.z)) {}
    /// From an array of two floats; z = 0.
    constexpr explicit Point3f(const float (&v)[2]) : x(v[0]), y(v[1]), z(0.0f) {}

    void set(float ax, float ay, float az) {
        x = ax;
        y = ay;
        z = az;
    }
    void copyTo(float* out) const {
        out[0] = x;
        out[1] = y;
        out[2] = z;
    }

    Point3f& operator+=(const Point3f& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Point3f& operator-=(const Point3f& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Point3f& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Point3f& operator/=(float s) { return *this *= 1.0f / s; }
    void negate() {
        x *= -1.0f;
        y *= -1.0f;
        z *= -1.0f;
    }
};

/// A homogeneous point of space: (x/w, y/w, z/w).
struct Point4d {
    double x;
    double y;
    double z;
    double w;

    Point4d() = default;
    constexpr Point4d(double ax, double ay, double az, double aw) : x(ax), y(ay), z(az), w(aw) {}

    Point4d& operator+=(const Point4d& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
        return *this;
    }
    Point4d& operator*=(double s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
};

inline constexpr Point3d::Point3d(const Point3f& p) : x(p.x), y(p.y), z(p.z) {}
inline Point3d::Point3d(const Point4d& h) {
    const double r = 1.0 / h.w;
    x = h.x * r;
    y = h.y * r;
    z = h.z * r;
}
inline constexpr Point3d::Point3d(const Vector3d& v) : x(v.x), y(v.y), z(v.z) {}
inline bool Point3d::normalize() {
    const Vector3d v(x, y, z);
    x = v.x;
    y = v.y;
    z = v.z;
    return v.valid;
}

inline Point3d Point2d::toPoint3d() const {
    return Point3d(x, y, 0.0);
}
inline Point3d Vector2d::toPoint3d() const {
    return Point3d(x, y, 0.0);
}
inline Point3d Pair2d::toPoint3d() const {
    return Point3d(x, y, 0.0);
}
inline Point3f Point2f::toPoint3f() const {
    return Point3f(x, y, 0.0f);
}
inline Point3f Vector2f::toPoint3f() const {
    return Point3f(x, y, 0.0f);
}

inline Point3d operator+(const Point3d& a, const Point3d& b) {
    return Point3d(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Point3d operator-(const Point3d& a, const Point3d& b) {
    return Point3d(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Point3d add3d(const Point3d& a, const Point3d& b) {
    return a + b;
}
inline Point3d subtract3d(const Point3d& a, const Point3d& b) {
    return a - b;
}
inline Point3d operator-(const Point3d& p) {
    return Point3d(p.x * -1.0, p.y * -1.0, p.z * -1.0);
}
inline Point3d operator*(double s, const Point3d& p) {
    return Point3d(s * p.x, s * p.y, s * p.z);
}
inline Point3d operator*(const Point3d& p, double s) {
    return Point3d(p.x * s, p.y * s, p.z * s);
}
inline Point3d operator/(const Point3d& p, double s) {
    return (1.0 / s) * p;
}

/// Negating a direction keeps its flag.
inline Vector3d operator-(const Vector3d& v) {
    Vector3d r = v;
    r.negate();
    return r;
}
/// A scaled direction is a plain displacement.
inline Point3d operator*(double s, const Vector3d& v) {
    return Point3d(s * v.x, s * v.y, s * v.z);
}
inline Point3d operator*(const Vector3d& v, double s) {
    return Point3d(v.x * s, v.y * s, v.z * s);
}

inline Point3f operator+(const Point3f& a, const Point3f& b) {
    return Point3f(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Point3f operator-(const Point3f& a, const Point3f& b) {
    return Point3f(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Point3f operator-(const Point3f& p) {
    return Point3f(p.x * -1.0f, p.y * -1.0f, p.z * -1.0f);
}
inline Point3f operator*(float s, const Point3f& p) {
    return Point3f(s * p.x, s * p.y, s * p.z);
}
inline Point3f operator*(const Point3f& p, float s) {
    return Point3f(p.x * s, p.y * s, p.z * s);
}
inline Point3f operator/(const Point3f& p, float s) {
    return (1.0f / s) * p;
}

inline Point4d operator+(const Point4d& a, const Point4d& b) {
    return Point4d(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Point4d operator-(const Point4d& a, const Point4d& b) {
    return Point4d(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Point4d operator*(double s, const Point4d& p) {
    return Point4d(s * p.x, s * p.y, s * p.z, s * p.w);
}
inline Point4d operator*(const Point4d& p, double s) {
    return Point4d(p.x * s, p.y * s, p.z * s, p.w * s);
}

inline bool operator==(const Point3d& a, const Point3d& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
/// Compares the three components; the flag is not compared.
inline bool operator==(const Vector3d& a, const Vector3d& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator==(const Point3f& a, const Point3f& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline double dot(const Point3d& a, const Point3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double dot(const Vector3d& a, const Vector3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double dot(const Point3d& a, const Vector3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double dot(const Vector3d& a, const Point3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float dot(const Point3f& a, const Point3f& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

namespace detail {
template <class R, class A, class B> constexpr R crossOf(const A& a, const B& b) {
    return R(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
} // namespace detail

/// Right-handed cross products; the result is a plain point, never
/// normalised.
inline Point3d cross(const Point3d& a, const Point3d& b) {
    return detail::crossOf<Point3d>(a, b);
}
inline Point3d cross(const Vector3d& a, const Vector3d& b) {
    return detail::crossOf<Point3d>(a, b);
}
inline Point3d cross(const Vector3d& a, const Point3d& b) {
    return detail::crossOf<Point3d>(a, b);
}
inline Point3d cross(const Point3d& a, const Vector3d& b) {
    return detail::crossOf<Point3d>(a, b);
}
inline Point3f cross(const Point3f& a, const Point3f& b) {
    return detail::crossOf<Point3f>(a, b);
}

/// A vector at right angles to v, not normalised: w x v with
/// w = (z', x, y), where z' = -z when x*y > 0 and y*z > 0, else z. The sign
/// flip keeps w off v for the diagonal (1, 1, 1) and its multiples.
Point3d perpendicular(const Point3d& v);

/// Index of the component of largest absolute value (ties go to the later
/// axis for z, to y between x and y).
int dominantAxis(double x, double y, double z);
/// The direction along the dominant axis: +1 or -1 there, 0 elsewhere.
Vector3d dominantAxisDirection(double x, double y, double z);

/// (a . b) / |b|^2; 0 when |b| is below `distanceTolerance`.
inline double projectionParameter(const Point3d& a, const Point3d& b) {
    const double b2 = b.squaredLength();
    if (std::sqrt(b2) < distanceTolerance)
        return 0.0;
    return dot(a, b) / b2;
}
/// The part of v along n: n (v . n).
inline Point3d componentAlong(const Point3d& v, const Vector3d& n) {
    return n * dot(v, n);
}
/// The part of v across n: v - n (v . n).
inline Point3d componentAcross(const Point3d& v, const Vector3d& n) {
    return v - n * dot(v, n);
}

inline double squaredDistance3d(const Point3d& a, const Point3d& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}
inline double distance3d(const Point3d& a, const Point3d& b) {
    return std::sqrt(squaredDistance3d(a, b));
}
/// Each difference and the sum are rounded to float.
inline float squaredDistance3f(const Point3f& a, const Point3f& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return static_cast<float>(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy +
                              static_cast<double>(dz) * dz);
}
/// Each difference, the sum and the root are rounded to float.
inline float distance3f(const Point3f& a, const Point3f& b) {
    return static_cast<float>(std::sqrt(static_cast<double>(squaredDistance3f(a, b))));
}

inline bool equalsWithin(const Point3d& a, const Point3d& b, double tol) {
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol && std::fabs(a.z - b.z) < tol;
}
inline bool equalsWithin(const Point3f& a, const Point3f& b, float tol) {
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol && std::fabs(a.z - b.z) < tol;
}

/// Both valid and |a . b| >= tol; callers pass `cosAngularTolerance`.
inline bool isParallel(const Vector3d& a, const Vector3d& b, double tol) {
    return a.valid && b.valid && std::fabs(dot(a, b)) >= tol;
}
/// Both valid and |a . b| <= tol.
inline bool isPerpendicular(const Vector3d& a, const Vector3d& b, double tol) {
    return a.valid && b.valid && std::fabs(dot(a, b)) <= tol;
}

// ---------------------------------------------------------------------------
// Affine combinations. Weights are not normalised; sums run in the element
// precision, in index order, the first term initialising the result.

namespace detail {
template <class P, class S> P weightedSumOf(int n, const S* weights, const P* points) {
    P r = weights[0] * points[0];
    for (int i = 1; i < n; ++i)
        r += weights[i] * points[i];
    return r;
}
template <class P, class S> P averageOf(int n, const P* points) {
    P r = points[0];
    for (int i = 1; i < n; ++i)
        r += points[i];
    return r * (S(1) / static_cast<S>(n));
}
} // namespace detail

inline Point2d midpoint(const Point2d& a, const Point2d& b) {
    return (a + b) * 0.5;
}
inline Vector2d midpoint(const Vector2d& a, const Vector2d& b) {
    return (a + b) * 0.5;
}
inline Point3d midpoint(const Point3d& a, const Point3d& b) {
    return (a + b) * 0.5;
}
inline Point2f midpoint(const Point2f& a, const Point2f& b) {
    return (a + b) * 0.5f;
}
inline Point3f midpoint(const Point3f& a, const Point3f& b) {
    return (a + b) * 0.5f;
}
inline Point4d midpoint(const Point4d& a, const Point4d& b) {
    return (a + b) * 0.5;
}

inline Point2d combine(double alpha, const Point2d& a, double beta, const Point2d& b) {
    return alpha * a + beta * b;
}
inline Vector2d combine(double alpha, const Vector2d& a, double beta, const Vector2d& b) {
    return alpha * a + beta * b;
}
inline Point3d combine(double alpha, const Point3d& a, double beta, const Point3d& b) {
    return alpha * a + beta * b;
}
inline Point2f combine(float alpha, const Point2f& a, float beta, const Point2f& b) {
    return alpha * a + beta * b;
}
inline Point3f combine(float alpha, const Point3f& a, float beta, const Point3f& b) {
    return alpha * a + beta * b;
}
inline Point4d combine(double alpha, const Point4d& a, double beta, const Point4d& b) {
    return alpha * a + beta * b;
}

/// weights[0] points[0] + ... + weights[n-1] points[n-1]; n <= 1 gives
/// weights[0] points[0].
inline Point2d weightedSum(int n, const double* w, const Point2d* p) {
    return detail::weightedSumOf(n, w, p);
}
inline Vector2d weightedSum(int n, const double* w, const Vector2d* p) {
    return detail::weightedSumOf(n, w, p);
}
inline Point3d weightedSum(int n, const double* w, const Point3d* p) {
    return detail::weightedSumOf(n, w, p);
}
inline Point2f weightedSum(int n, const float* w, const Point2f* p) {
    return detail::weightedSumOf(n, w, p);
}
inline Point3f weightedSum(int n, const float* w, const Point3f* p) {
    return detail::weightedSumOf(n, w, p);
}
inline Point4d weightedSum(int n, const double* w, const Point4d* p) {
    return detail::weightedSumOf(n, w, p);
}

/// (points[0] + ... + points[n-1]) * (1/n); n must be at least 1. The float
/// forms round the reciprocal to float.
inline Point2d average(int n, const Point2d* p) {
    return detail::averageOf<Point2d, double>(n, p);
}
inline Vector2d average(int n, const Vector2d* p) {
    return detail::averageOf<Vector2d, double>(n, p);
}
inline Point3d average(int n, const Point3d* p) {
    return detail::averageOf<Point3d, double>(n, p);
}
inline Point2f average(int n, const Point2f* p) {
    return detail::averageOf<Point2f, float>(n, p);
}
inline Point3f average(int n, const Point3f* p) {
    return detail::averageOf<Point3f, float>(n, p);
}
inline Point4d average(int n, const Point4d* p) {
    return detail::averageOf<Point4d, double>(n, p);
}

// ---------------------------------------------------------------------------
// Angles and rotations. Angles are in radians.

/// acos of a . b clamped to [-1, 1]: in [0, pi].
double angleBetweenUnits(const Vector3d& a, const Vector3d& b);
/// When both directions are valid sets their angle and answers true;
/// otherwise sets pi/2 and answers false.
bool angleBetween(const Vector3d& a, const Vector3d& b, double& angle);
/// The counter-clockwise angle from a to b in [0, 2 pi), in float.
float angle2f(const Vector2f& a, const Vector2f& b);
/// pi/2 and false when the float length of a or of b is exactly 0; otherwise
/// `angle2f` and true.
bool angle2fChecked(const Vector2f& a, const Vector2f& b, float& angle);
/// The angle of direction n in the frame of axes u and v:
/// atan2(n . v, n . u), plus 2 pi when wrap is set and the angle is negative;
/// 0 when n is not valid.
double polarAngle(const Vector3d& n, const Point3d& u, const Point3d& v, bool wrap);
double polarAngle(const Vector3d& n, const Vector3d& u, const Vector3d& v, bool wrap);
/// p turned by angle (right-handed) about the axis through the origin along
/// n; p itself when n is not valid.
Point3d rotateAboutDirection(const Point3d& p, const Vector3d& n, double angle);
/// The direction turned from a towards b by the fraction t of their angle.
/// An invalid a or b gives a; opposite directions turn about a perpendicular
/// of a; equal directions give a.
Vector3d slerp(const Vector3d& a, const Vector3d& b, double t);
/// Two displacements: direction `slerp` of their directions, length
/// (1 - t) |a| + t |b|.
Point3d interpolateVectors(const Point3d& a, const Point3d& b, double t);

// ---------------------------------------------------------------------------
// Constants

inline constexpr Point2d origin2d(0.0, 0.0);
inline constexpr Vector2d xAxis2d(1.0, 0.0);
inline constexpr Vector2d yAxis2d(0.0, 1.0);
inline constexpr Vector2d zeroVector2d(0.0, 0.0);
inline constexpr Vector3d xAxis3d = Vector3d::fromUnit(1.0, 0.0, 0.0);
inline constexpr Vector3d yAxis3d = Vector3d::fromUnit(0.0, 1.0, 0.0);
inline constexpr Vector3d zAxis3d = Vector3d::fromUnit(0.0, 0.0, 1.0);

} // namespace ktLinear

/// The float-triple comparison under the name the warp code uses.
namespace ktVec3f {
inline bool equalsWithin(const ktLinear::Point3f& a, const ktLinear::Point3f& b, float tol) {
    return ktLinear::equalsWithin(a, b, tol);
}
} // namespace ktVec3f
