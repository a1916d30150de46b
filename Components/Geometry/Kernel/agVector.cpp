/*
 * Arithmetic on plain double arrays whose length n the caller passes, and on top of it the
 * geometry of lines, segments, planes and rectangles, plus scalar helpers for ranges, periodic
 * parameters, searching and merging. The caller owns the arrays, and the file keeps no variables
 * between calls. The distance and projection routines reduce to dot and cross products and take
 * direction and normal vectors as unit length without normalising them. Degenerate input such as a
 * zero vector or parallel lines is mostly reported through a return code or flag with a usable
 * fallback result, so callers have to look at that code to tell the cases apart.
 */
#include "Components/Geometry/Kernel/agVector.h"

#include "Components/Geometry/Kernel/agLibrary.h"

#include <cmath>

// Computes a - s*b. Each component is read before the same index of out is written, so out may be
// a or b itself, but not an overlapping array shifted by some elements.
void ag_v_sub_scaled(const double* a, double s, const double* b, double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] - s * b[i];
}

void ag_v_add_scalar(double s, const double* a, double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + s;
}

void ag_v_add_combine(const double* p, double s, const double* a, double t, const double* b,
                      double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = p[i] + s * a[i] + t * b[i];
}

void ag_v_combine3(double s, const double* a, double t, const double* b, double u, const double* c,
                   double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = s * a[i] + t * b[i] + u * c[i];
}

void ag_v_combine_add(double s, const double* a, double t, const double* b, const double* p,
                      double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = s * a[i] + t * b[i] + p[i];
}

void ag_v_combine_sub(double s, const double* a, double t, const double* b, const double* p,
                      double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = s * a[i] + t * b[i] - p[i];
}

// Values of s outside 0..1 extrapolate. At s = 0 the result is exactly a, while at s = 1 it is a +
// (b - a), which rounding can leave slightly off b.
void ag_v_lerp(const double* a, double s, const double* b, double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + s * (b[i] - a[i]);
}

void ag_v_combine4(double s, const double* a, double t, const double* b, double u, const double* c,
                   double w, const double* d, double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = s * a[i] + t * b[i] + u * c[i] + w * d[i];
}

void ag_v_diff_scaled(double s, const double* a, double t, const double* b, double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = s * a[i] - t * b[i];
}

void ag_v_scale_sub(double s, const double* a, const double* b, double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = s * a[i] - b[i];
}

void ag_v_axpy(double s, const double* a, const double* b, double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = s * a[i] + b[i];
}

void ag_v_sub_scaled_to(double s, const double* a, double* y, int n) {
    for (int i = 0; i < n; ++i)
        y[i] = y[i] - s * a[i];
}

void ag_v_add_scaled_to(double s, const double* a, double* y, int n) {
    for (int i = 0; i < n; ++i)
        y[i] = y[i] + s * a[i];
}

void ag_v_midpoint(const double* a, const double* b, double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = (a[i] + b[i]) / 2;
}

void ag_v_negate(const double* a, double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = -a[i];
}

void ag_v_mul(const double* a, const double* b, double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * b[i];
}

void ag_v_mul_scaled(double s, const double* a, const double* b, double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = s * a[i] * b[i];
}

void ag_v_fill(double* out, double value, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = value;
}

void ag_v_zero(double* a, int n) {
    ag_v_fill(a, 0.0, n);
}

void ag_v_swap(double* a, double* b, int n) {
    for (int i = 0; i < n; ++i) {
        double t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

// The test is strict, so a magnitude equal to AG_EPS is kept, and a NaN passes through because the
// comparison is false for it.
void ag_v_flush_zero(const double* a, double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = std::fabs(a[i]) < AG_EPS ? 0.0 : a[i];
}

double* ag_v2_set(double* v, double x, double y) {
    v[0] = x;
    v[1] = y;
    return v;
}

double* ag_v3_set(double* v, double x, double y, double z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

double* ag_v4_set(double* v, double x, double y, double z, double w) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
    return v;
}

// The three products go to locals first, so out may be the same array as a or b; writing out
// directly would spoil components still to be read.
void ag_v_cross(const double* a, const double* b, double* out) {
    double x = a[1] * b[2] - a[2] * b[1];
    double y = a[2] * b[0] - a[0] * b[2];
    double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

double ag_v2_cross(const double* a, const double* b) {
    return a[0] * b[1] - a[1] * b[0];
}

double ag_v_triple(const double* a, const double* b, const double* c) {
    double x[3];
    ag_v_cross(b, c, x);
    return a[0] * x[0] + a[1] * x[1] + a[2] * x[2];
}

// For n == 2 this is the cross product of b and c and a is not read; for other n it is the triple
// product a . (b x c) of three coordinates.
double ag_v_det(const double* a, const double* b, const double* c, int n) {
    return n == 2 ? ag_v2_cross(b, c) : ag_v_triple(a, b, c);
}

double ag_v3_cross_len2(const double* a, const double* b) {
    double x[3];
    ag_v_cross(a, b, x);
    return x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
}

double ag_v3_cross_len(const double* a, const double* b) {
    return std::sqrt(ag_v3_cross_len2(a, b));
}

// In 3-D the result is a x b, negated when flag is set. For other n it is b turned a quarter turn
// counterclockwise, or clockwise with flag, and a is not read: b = (1, 0) gives (0, 1), or (0, -1)
// with flag.
void ag_v_perp(const double* a, int flag, const double* b, double* out, int n) {
    if (n == 3) {
        ag_v_cross(a, b, out);
        if (flag)
            ag_v_negate(out, out, 3);
        return;
    }
    // Saved before writing so that out may be b.
    double b0 = b[0], b1 = b[1];
    if (flag) {
        out[0] = b1;
        out[1] = -b0;
    } else {
        out[0] = -b1;
        out[1] = b0;
    }
}

// Computes (a - b) . c without a temporary vector. With a unit c this is the signed distance from
// b to a along c, which is how the line and plane routines below use it.
double ag_v_diff_dot(const double* a, const double* b, const double* c, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += (a[i] - b[i]) * c[i];
    return s;
}

double ag_v_len_l1(const double* a, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += std::fabs(a[i]);
    return s;
}

double ag_v_sum(const double* a, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += a[i];
    return s;
}

double ag_v_dist_l1(const double* a, const double* b, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += std::fabs(b[i] - a[i]);
    return s;
}

// A vector shorter than AG_EPS10 has no usable direction, and the result is then 0, the same as
// for parallel vectors.
double ag_v_angle(const double* a, const double* b, int n) {
    double la = ag_v_len(a, n);
    double lb = ag_v_len(b, n);
    if (la < AG_EPS10 || lb < AG_EPS10)
        return 0.0;
    double c = ag_v_dot(a, b, n) / (la * lb);
    // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN, so both
    // ends are answered directly.
    if (c >= 1.0)
        return 0.0;
    if (c <= -1.0)
        return 3.141592653589793;
    return std::acos(c);
}

// Scales in place and returns 1; a vector that is too short is set to zero and 0 is returned.
int ag_v_normalize(double* a, int n) {
    double q = ag_v_len2(a, n);
    // Written as a negated >= so that a NaN length also takes the failure path.
    if (!(q >= AG_EPS2)) {
        ag_v_zero(a, n);
        return 0;
    }
    double l = std::sqrt(q);
    for (int i = 0; i < n; ++i)
        a[i] /= l;
    return 1;
}

// Unlike ag_v_normalize, failure leaves an unscaled copy of a in out instead of zeros. The
// explicit NaN test is needed because both length comparisons are false for NaN.
int ag_v_unit_tol(const double* a, double* out, int n, double tol) {
    double l = ag_v_len(a, n);
    if (l < tol || l < AG_EPS || std::isnan(l)) {
        ag_v_copy(a, out, n);
        return 0;
    }
    for (int i = 0; i < n; ++i)
        out[i] = a[i] / l;
    return 1;
}

// A vector too short to normalise is replaced by the last coordinate axis, (0, 0, 1) for n = 3,
// with *flag set to -1. The return value is still 1 in that case; 0 means only that n was below 1.
int ag_v_unit_or_axis(const double* a, double* out, int n, int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (n < 1)
        return 0;
    ag_v_copy(a, out, n);
    if (ag_v_normalize(out, n) == 0) {
        ag_v_zero(out, n);
        out[n - 1] = 1.0;
        if (flag != nullptr)
            *flag = -1;
    }
    return 1;
}

// Scales so that the absolute values add up to 1: (1, -3) becomes (0.25, -0.75). A sum of exactly
// zero is reported through status and leaves out unwritten.
void ag_v_normalize_l1(const double* a, double* out, int n, int* status) {
    double s = ag_v_len_l1(a, n);
    if (s == 0.0) {
        ag_status(7122, 1, 902, 2, status);
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] = a[i] / s;
}

// Builds a right-handed orthonormal frame with T along d. For d = (0, 0, 2) it gives T = (0, 0,
// 1), N = (1, 0, 0), B = (0, 1, 0). When d is too short the result is null, T has been zeroed and
// N and B are untouched.
double* ag_v_frame3(const double* d, double* T, double* N, double* B) {
    ag_v_copy(d, T, 3);
    if (ag_v_normalize(T, 3) == 0)
        return nullptr;
    // Index i picks the largest component of T. As T is a unit vector, that component squared is
    // at least 1/3, which keeps the divisor e well away from zero. N swaps components i and j with
    // one sign changed, which makes it perpendicular to T.
    double m0 = std::fabs(T[0]), m1 = std::fabs(T[1]), m2 = std::fabs(T[2]);
    int i = m1 > m0 ? 1 : 0;
    if (m2 > m0 && m2 > m1)
        i = 2;
    int j = (i + 1) % 3;
    int k = (i + 2) % 3;
    double e = std::sqrt(T[i] * T[i] + T[j] * T[j]);
    N[i] = -T[j] / e;
    N[j] = T[i] / e;
    N[k] = 0.0;
    ag_v_cross(T, N, B);
    return B;
}

// Both arrays hold n + 1 entries with the weight last. The weight is read first and the
// coordinates are multiplied by it.
void ag_v_to_homogeneous(const double* src, double* out, int n) {
    double w = src[n];
    for (int i = 0; i < n; ++i)
        out[i] = src[i] * w;
    out[n] = w;
}

void ag_v_from_homogeneous(const double* src, double* out, int n) {
    double w = src[n];
    for (int i = 0; i < n; ++i)
        out[i] = src[i] / w;
    out[n] = w;
}

// The sign of a rat flag tells the layout: 0 means n coordinates without a weight, negative means
// coordinates already multiplied by the weight that follows them, positive means plain coordinates
// followed by the weight. For example (2, 4) with weight 2 and srcRat < 0 becomes (1, 2) when
// outRat is 0 or positive.
void ag_v_convert_rat(const double* src, int srcRat, double* out, int outRat, int n) {
    if (srcRat == 0) {
        ag_v_copy(src, out, n);
        // A point without a weight gets weight 1, for which the two weighted layouts have the same
        // coordinates.
        if (outRat != 0)
            out[n] = 1.0;
        return;
    }
    double w = src[n];
    if (outRat == 0) {
        if (srcRat < 0)
            for (int i = 0; i < n; ++i)
                out[i] = src[i] / w;
        else
            ag_v_copy(src, out, n);
        return;
    }
    if (srcRat > 0 && outRat < 0)
        for (int i = 0; i < n; ++i)
            out[i] = src[i] * w;
    else if (srcRat < 0 && outRat > 0)
        for (int i = 0; i < n; ++i)
            out[i] = src[i] / w;
    else
        ag_v_copy(src, out, n);
    out[n] = w;
}

// Compares the squared distance with tol2, which the caller passes already squared, and stops as
// soon as the running sum exceeds it.
int ag_v_eq_tol2(const double* a, const double* b, double tol2, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        double d = b[i] - a[i];
        s += d * d;
        if (s > tol2)
            return 0;
    }
    // The sum is tested again rather than returning 1 outright, because a NaN sum never triggers
    // the early exit and has to count as unequal.
    return s <= tol2 ? 1 : 0;
}

int ag_v_eq_tol(const double* a, const double* b, double tol, int n) {
    return ag_v_eq_tol2(a, b, tol * tol, n);
}

int ag_v_eq_tol_l1(const double* a, const double* b, double tol, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += std::fabs(b[i] - a[i]);
        if (s > tol)
            return 0;
    }
    return s <= tol ? 1 : 0;
}

// The bound on the squared distance grows with the squared lengths of both vectors but does not
// drop below n*n*AG_EPS. The floor keeps the test from demanding near-exact equality close to the
// origin; for n = 3 it is 9*AG_EPS.
int ag_v_eq_rel(const double* a, const double* b, int n) {
    double scale = 0.0;
    for (int i = 0; i < n; ++i)
        scale += a[i] * a[i] + b[i] * b[i];
    double nn = static_cast<double>(n) * n;
    double bound = (scale > nn ? scale : nn) * AG_EPS;
    return ag_v_eq_tol2(a, b, bound, n);
}

int ag_v_eq_exact(const double* a, const double* b, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return 0;
    return 1;
}

int ag_v_zero_tol2(const double* a, double tol2, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += a[i] * a[i];
        if (s > tol2)
            return 0;
    }
    return s <= tol2 ? 1 : 0;
}

int ag_v_zero_tol(const double* a, double tol, int n) {
    return ag_v_zero_tol2(a, tol * tol, n);
}

int ag_v_zero_tol_l1(const double* a, double tol, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += std::fabs(a[i]);
        if (s > tol)
            return 0;
    }
    return s <= tol ? 1 : 0;
}

// The bounds may come in either order; both ends are widened by tol and count as inside.
int ag_in_range_tol(double x, double a, double b, double tol) {
    double lo = a < b ? a : b;
    double hi = a < b ? b : a;
    return lo - tol <= x && x <= hi + tol ? 1 : 0;
}

// Returns 1 for the same direction, -1 for opposite, 0 for neither, 3 when a is negligible beside
// b and 2 when b is negligible beside a. Two zero vectors give 3, since that test comes first. The
// tolerance x is on the cosine, not on the angle.
int ag_v_parallel(const double* a, const double* b, double x, int n) {
    double la = ag_v_len(a, n);
    double lb = ag_v_len(b, n);
    if (la <= lb * AG_EPS)
        return 3;
    if (lb <= AG_EPS * la)
        return 2;
    double c = ag_v_dot(a, b, n) / (la * lb);
    if (c >= 1.0 - x)
        return 1;
    if (c <= x - 1.0)
        return -1;
    return 0;
}

// Returns bit 1 when a is negligible beside b, bit 2 for the reverse (two zero vectors give 3), 4
// when the vectors are parallel, and 0 when out is a usable normal. The lengths are taken after
// out is written, so out must not be a or b.
int ag_v_cross_test(const double* a, const double* b, double* out) {
    ag_v_cross(a, b, out);
    double la = ag_v_len(a, 3);
    double lb = ag_v_len(b, 3);
    int r = 0;
    if (la <= AG_EPS10 * lb)
        r |= 1;
    if (lb <= AG_EPS10 * la)
        r |= 2;
    if (r != 0)
        return r;
    return ag_v_len(out, 3) <= la * lb * AG_SQRT_EPS ? 4 : 0;
}

// Subtracts the part of p - q that lies along u and measures what remains, which holds only for a
// unit u.
double ag_v_dist_to_line(const double* p, const double* q, const double* u, int n) {
    double proj = ag_v_diff_dot(p, q, u, n);
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        double d = (p[i] - q[i]) - proj * u[i];
        s += d * d;
    }
    return std::sqrt(s);
}

double ag_dist_point_line3(const double* q0, const double* p, const double* u) {
    double d[3];
    ag_v_sub(p, q0, d, 3);
    return ag_v3_cross_len(d, u);
}

double ag_dist_point_plane(const double* p, const double* q, const double* nrm, int n) {
    return std::fabs(ag_v_diff_dot(p, q, nrm, n));
}

// Returns the signed height of p over the plane, positive on the side nrm points to, and puts the
// foot of the perpendicular in out.
double ag_project_to_plane3(const double* p, const double* q, const double* nrm, double* out) {
    double h = ag_v_diff_dot(p, q, nrm, 3);
    ag_v_sub_scaled(p, h, nrm, out, 3);
    return h;
}

// Works on the unbounded line through P and Q, with *s being 0 at P and 1 at Q. With P = (0, 0), Q
// = (4, 0) and X = (6, 3), out is (6, 0), *s is 1.5 and the distance is 3. If P and Q nearly
// coincide, out is P and *flag is 1. X is read after out is written, so the two must be different
// arrays.
double ag_closest_on_line(const double* P, const double* Q, const double* X, double* out, double* s,
                          int n, int* flag) {
    double L = ag_v_dist(P, Q, n);
    double proj = 0.0;
    bool ok = L >= AG_EPS10;
    if (ok) {
        for (int i = 0; i < n; ++i)
            proj += (X[i] - P[i]) * ((Q[i] - P[i]) / L);
    }
    double dist2 = 0.0;
    for (int i = 0; i < n; ++i) {
        double v = ok ? P[i] + proj * ((Q[i] - P[i]) / L) : P[i];
        out[i] = v;
        double d = X[i] - v;
        dist2 += d * d;
    }
    if (s != nullptr)
        *s = ok ? proj / L : 0.0;
    if (flag != nullptr)
        *flag = ok ? 0 : 1;
    return std::sqrt(dist2);
}

// Starts from the closest point on the line and replaces it by the nearer end when its parameter
// leaves 0..1, setting *flag to 2. For the same P, Q and X as above, 1.5 is cut to 1, out becomes
// (4, 0) and the distance is the root of 13.
double ag_closest_on_segment(const double* P, const double* Q, const double* X, double* out,
                             double* s, int n, int* flag) {
    double sv = 0.0;
    int f = 0;
    double d = ag_closest_on_line(P, Q, X, out, &sv, n, &f);
    if (f == 0 && (sv < 0.0 || sv > 1.0)) {
        sv = sv < 0.0 ? 0.0 : 1.0;
        ag_v_copy(sv == 0.0 ? P : Q, out, n);
        f = 2;
        d = ag_v_dist(X, out, n);
    }
    if (s != nullptr)
        *s = sv;
    if (flag != nullptr)
        *flag = f;
    return d;
}

// U and V must be unit vectors, so h is the squared sine of the angle between the lines. Returns 0
// for a unique closest pair and 1 when the lines are nearly parallel; the output pointers may be
// null.
int ag_lines_closest(const double* P, const double* U, const double* Q, const double* V,
                     double* dist, double* onFirst, double* onSecond, int n) {
    double c = ag_v_dot(U, V, n);
    double h = 1.0 - c * c;
    double s, t;
    int r;
    if (std::fabs(h) < AG_SQRT_EPS) {
        // Nearly parallel lines would make the division by h meaningless, so each point moves half
        // of the offset along its own line. With P = (0, 0), Q = (4, 3) and U = V = (1, 0), s is 2
        // and t is -2, giving the pair (2, 0) and (2, 3).
        s = ag_v_diff_dot(Q, P, U, n) / 2;
        t = ag_v_diff_dot(P, Q, V, n) / 2;
        r = 1;
    } else {
        double s0 = 0.0, t0 = 0.0;
        for (int i = 0; i < n; ++i) {
            s0 += (Q[i] - P[i]) * (U[i] - c * V[i]);
            t0 += (P[i] - Q[i]) * (V[i] - c * U[i]);
        }
        s = s0 / h;
        t = t0 / h;
        r = 0;
    }
    double d2 = 0.0;
    for (int i = 0; i < n; ++i) {
        double a = P[i] + s * U[i];
        double b = Q[i] + t * V[i];
        if (onFirst != nullptr)
            onFirst[i] = a;
        if (onSecond != nullptr)
            onSecond[i] = b;
        d2 += (a - b) * (a - b);
    }
    if (dist != nullptr)
        *dist = std::sqrt(d2);
    return r;
}

namespace {

// |W + tV - sU|^2 with W = Q - P.
double pairDist2(const double* P, const double* U, double s, const double* Q, const double* V,
                 double t, int n) {
    double d2 = 0.0;
    for (int i = 0; i < n; ++i) {
        double d = (Q[i] - P[i]) + t * V[i] - s * U[i];
        d2 += d * d;
    }
    return d2;
}

// Also reports how far the value had to move, which ag_segments_closest uses to decide which
// parameter to keep.
double clampMoved(double x, double lo, double hi, double* moved) {
    double c = x < lo ? lo : (x > hi ? hi : x);
    if (moved != nullptr)
        *moved = std::fabs(c - x);
    return c;
}

} // namespace

// The segments are P + s*U with s in 0..a and Q + t*V with t in 0..b, for unit U and V. Returns
// the squared distance. *count is 1 for a single closest pair and 0 when parallel segments overlap
// over a stretch; s2 and t2, which may be null, are written only in the latter case.
double ag_segments_closest(const double* P, const double* U, double a, const double* Q,
                           const double* V, double b, double* s, double* t, double* s2, double* t2,
                           int* parallel, int* count, int n) {
    double g = ag_v_dot(U, V, n);
    double f = ag_v_diff_dot(Q, P, U, n);
    double u = ag_v_diff_dot(Q, P, V, n);
    double h = 1.0 - g * g;
    double sv, tv;
    if (h > AG_EPS10) {
        *parallel = 0;
        *count = 1;
        double ms = 0.0, mt = 0.0;
        // Both parameters of the unbounded lines are clamped. The one that moved further is kept,
        // and the other is worked out again as the best match for it and clamped, since its first
        // value belonged to a point that is no longer used.
        sv = clampMoved((f - g * u) / h, 0.0, a, &ms);
        tv = clampMoved(g * ((f - g * u) / h) - u, 0.0, b, &mt);
        if (ms > mt)
            tv = clampMoved(g * sv - u, 0.0, b, nullptr);
        else if (mt > ms)
            sv = clampMoved(f + g * tv, 0.0, a, nullptr);
        *s = sv;
        *t = tv;
        return pairDist2(P, U, sv, Q, V, tv, n);
    }
    *parallel = 1;
    // f and e are the positions of the second segment's start and end measured along the first.
    // Swapping them for g > 0 makes e the lower and f the upper one in both directions.
    double e = f + g * b;
    if (g > 0) {
        double x = f;
        f = e;
        e = x;
    }
    // The second segment lies wholly past the end of the first, so that end pairs with the lower
    // end of the second, which is t = 0 when both run the same way and t = b otherwise.
    if (e > a) {
        *count = 1;
        sv = a;
        tv = g > 0 ? 0.0 : b;
    } else if (f < 0) {
        *count = 1;
        sv = 0.0;
        tv = g > 0 ? b : 0.0;
    } else {
        // The shared stretch runs from sa to sb. With a = 4 and a second segment from 2 to 7 in
        // the same direction, sa is 2 and sb is 4, matched by t = 0 and t = 2.
        double sa = e > 0 ? e : 0.0;
        double sb = f < a ? f : a;
        double ta = g * sa - u;
        double tb = g * sb - u;
        double d1 = pairDist2(P, U, sa, Q, V, ta, n);
        double d2 = pairDist2(P, U, sb, Q, V, tb, n);
        // Segments that are only nearly parallel can touch at one end of the stretch. If just one
        // end is within the point tolerance, that end alone is the answer; otherwise both ends are
        // returned with the mean of their squared distances.
        if (d1 > AG_TOL_PT2 && AG_TOL_PT2 >= d2) {
            *count = 1;
            *s = sb;
            *t = tb;
            return d2;
        }
        if (d1 <= AG_TOL_PT2 && AG_TOL_PT2 < d2) {
            *count = 1;
            *s = sa;
            *t = ta;
            return d1;
        }
        *count = 0;
        *s = sa;
        *t = ta;
        if (s2 != nullptr)
            *s2 = sb;
        if (t2 != nullptr)
            *t2 = tb;
        return (d1 + d2) / 2;
    }
    *s = sv;
    *t = tv;
    return pairDist2(P, U, sv, Q, V, tv, n);
}

// The rectangle starts at O with unit sides E1 and E2 of lengths a and b, which may be skew.
// Returns the squared distance from X and, if wanted, the closest position along the two sides in
// out. For perpendicular sides, a = 2, b = 1 and X at (3, 0.5, 2) in that frame, out is (2, 0.5)
// and the result is 1 + 4 = 5.
double ag_point_rect_dist2(const double* O, const double* E1, const double* E2, const double* N,
                           double a, double b, const double* X, double* out) {
    double D[3], E1N[3], E2N[3];
    ag_v_sub(X, O, D, 3);
    double c = ag_v_dot(E1, E2, 3);
    ag_v_cross(E1, N, E1N);
    ag_v_cross(E2, N, E2N);
    // Crossing each side with N gives a vector perpendicular to that side and to N, so each dot
    // product isolates one coordinate of X even when the sides are not at right angles.
    double k = ag_v_dot(E2, E1N, 3);
    double y0 = ag_v_dot(D, E1N, 3) / k;
    double x0 = -ag_v_dot(D, E2N, 3) / k;
    double x = x0, y = y0, inPlane = 0.0;
    // Squared length of an in-plane offset; the mixed term accounts for sides that are not
    // perpendicular.
    auto d2 = [c](double dx, double dy) { return dx * dx + dy * dy + 2 * c * dx * dy; };
    if (!(x0 >= 0.0 && x0 <= a && y0 >= 0.0 && y0 <= b)) {
        double x1 = ag_clamp(x0, 0.0, a);
        // Moving x to the border shifts the best y by c times that move. If this y then needs
        // clamping too, the order is tried the other way round and the nearer result wins.
        double y1raw = y0 + (x0 - x1) * c;
        double y1 = ag_clamp(y1raw, 0.0, b);
        if (y1 == y1raw) {
            x = x1;
            y = y1;
            inPlane = d2(x1 - x0, y1 - y0);
        } else {
            double y2 = ag_clamp(y0, 0.0, b);
            double x2 = ag_clamp(x0 + (y0 - y2) * c, 0.0, a);
            double q1 = d2(x1 - x0, y1 - y0);
            double q2 = d2(x2 - x0, y2 - y0);
            if (q2 < q1) {
                x = x2;
                y = y2;
                inPlane = q2;
            } else {
                x = x1;
                y = y1;
                inPlane = q1;
            }
        }
    }
    if (out != nullptr) {
        out[0] = x;
        out[1] = y;
    }
    double h = ag_v_dot(D, N, 3);
    return h * h + inPlane;
}

// Looks first at the point where the segment is nearest to the plane and returns its height if it
// lies over the face. Otherwise it takes the smallest distance from the segment to the four edges.
double ag_segment_rect_dist(const double* O, const double* N, const double* E1, const double* E2,
                            double a, double b, const double* S, const double* V, double len) {
    double end[3], rel[3];
    ag_v_add_scaled(S, len, V, end, 3);
    double h1 = ag_v_diff_dot(end, O, N, 3);
    double h0 = ag_v_diff_dot(S, O, N, 3);
    double tp, height;
    if ((h0 < 0 && h1 > 0) || (h0 > 0 && h1 < 0)) {
        // The ends lie on opposite sides, so this is the crossing point: heights 1 and -3 over a
        // length of 8 give tp = 8 / 4 = 2.
        tp = h0 * len / (h0 - h1);
        height = 0.0;
    } else if (std::fabs(h0) <= std::fabs(h1)) {
        tp = 0.0;
        height = std::fabs(h0);
    } else {
        tp = len;
        height = std::fabs(h1);
    }
    for (int i = 0; i < 3; ++i)
        rel[i] = S[i] + tp * V[i] - O[i];
    double h = ag_v_dot(rel, E1, 3);
    double l = ag_v_dot(rel, E2, 3);
    double c = ag_v_dot(E1, E2, 3);
    double q = 1.0 - c * c;
    // These are the side coordinates multiplied by q, so the limits are scaled by q instead of
    // dividing by it.
    if (h - c * l >= 0 && h - c * l <= q * a && l - c * h >= 0 && l - c * h <= q * b)
        return height;

    double corner1[3], corner2[3], corner3[3], mE1[3], mE2[3];
    ag_v_add_scaled(O, a, E1, corner1, 3);
    ag_v_add_scaled(corner1, b, E2, corner2, 3);
    ag_v_add_scaled(O, b, E2, corner3, 3);
    ag_v_negate(E1, mE1, 3);
    ag_v_negate(E2, mE2, 3);
    // The edges run around the outline from corner to corner, which is why the last two use the
    // negated directions.
    const double* starts[4] = {O, corner1, corner2, corner3};
    const double* dirs[4] = {E1, E2, mE1, mE2};
    const double lens[4] = {a, b, a, b};
    double best = 0.0;
    for (int e = 0; e < 4; ++e) {
        double s = 0, t = 0, s2 = 0, t2 = 0;
        int par = 0, cnt = 0;
        double d2 = ag_segments_closest(starts[e], dirs[e], lens[e], S, V, len, &s, &t, &s2, &t2,
                                        &par, &cnt, 3);
        if (d2 < AG_TOL_PT2)
            return std::sqrt(d2);
        if (e == 0 || d2 < best)
            best = d2;
    }
    return std::sqrt(best);
}

double ag_clamp(double x, double lo, double hi) {
    if (x < lo)
        return lo;
    if (x > hi)
        return hi;
    return x;
}

// Reaching a limit counts as clamped: a value equal to lo returns -1 and one equal to hi returns
// 1, though it does not change.
int ag_clamp_flag(double* x, double lo, double hi) {
    if (*x <= lo) {
        *x = lo;
        return -1;
    }
    if (*x >= hi) {
        *x = hi;
        return 1;
    }
    return 0;
}

// Differs from std::fmod where a lies beyond b and is an exact multiple of it: the result is then
// b instead of 0, so 6 and 3 give 3.
double ag_fmod(double a, double b) {
    double r = std::fmod(a, b);
    if (r == 0.0 && ((a > b && b > 0) || (a < b && b < 0)))
        return b;
    return r;
}

// Maps x into the half-open range from a up to b, and returns a when the range is empty. For 0 and
// 10, 23 becomes 3 and -3 becomes 7.
double ag_wrap(double x, double a, double b) {
    if (a <= x && x < b)
        return x;
    if (!(b > a))
        return a;
    double f = std::fmod(x - a, b - a);
    return f < 0 ? b + f : a + f;
}

// Here the upper end belongs to the range, so t = b stays as it is. A value from above that wraps
// onto a is set to b instead: for 0 and 10, 20 becomes 10, whereas -10 becomes 0.
void ag_wrap_param(double a, double b, double* t) {
    if (t == nullptr)
        return;
    double x = *t;
    if (a <= x && x <= b)
        return;
    double w = ag_wrap(x, a, b);
    if (x >= b && std::fabs(w - a) <= (b - a) * AG_EPS)
        w = b;
    *t = w;
}

void ag_param_wrap(double a, double b, double* t) {
    ag_wrap_param(a, b, t);
}

// Turns the fraction *s into a parameter between a and b, so 0.25 between 2 and 6 becomes 3. A
// null pointer or a value of exactly 1e15 is left alone and answered with 1.
int ag_lerp_param(double a, double b, double* s) {
    if (s == nullptr || *s == 1e15)
        return 1;
    *s = (1 - *s) * a + *s * b;
    return 0;
}

double ag_pow_int(double x, int k) {
    // Negating in unsigned arithmetic also works for the smallest int, whose magnitude does not
    // fit in an int.
    unsigned long long e = k < 0 ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(k))
                                 : static_cast<unsigned long long>(k);
    double p = 1.0;
    if (e <= 7) {
        for (unsigned long long i = 0; i < e; ++i)
            p *= x;
    } else {
        // Repeated squaring, one step per bit of the exponent: 10 is 1010 in binary, so the result
        // is x^2 times x^8.
        double sq = x;
        while (e != 0) {
            if (e & 1)
                p *= sq;
            e >>= 1;
            if (e != 0)
                sq *= sq;
        }
    }
    return k < 0 ? 1.0 / p : p;
}

// Ties go to the lowest index, and an empty array gives -1.
int ag_argmax(const double* values, int n) {
    if (n <= 0)
        return -1;
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (values[i] > values[best])
            best = i;
    return best;
}

int ag_argmin(const double* values, int n) {
    if (n <= 0)
        return -1;
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (values[i] < values[best])
            best = i;
    return best;
}

// breaks holds k + 1 ascending values bounding k intervals. An interval owns its lower break, and
// the last one owns its upper break too. Outside the range *i is still the nearest interval and
// the result is -1 below or 1 above. For breaks 0, 1, 2, 3, x = 1 gives interval 1.
int ag_find_interval(int* i, double x, const double* breaks, int k) {
    if (k < 1) {
        *i = 0;
        return -1;
    }
    if (x < breaks[1]) {
        *i = 0;
        return x >= breaks[0] ? 0 : -1;
    }
    if (x >= breaks[k - 1]) {
        *i = k - 1;
        return x <= breaks[k] ? 0 : 1;
    }
    // The loop keeps breaks[lo] <= x < breaks[hi]; the two early returns above establish this for
    // the starting values.
    int lo = 1, hi = k - 1;
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        if (x < breaks[mid])
            hi = mid;
        else
            lo = mid;
    }
    *i = lo;
    return 0;
}

// Merges two ascending lists and returns the number of values written; out needs room for na + nb.
// Values from the two lists that lie within tol become their mean: {1, 5} and {1.02, 3} with tol
// 0.1 give 1.01, 3, 5. If one list is empty the other is copied unchanged.
int ag_merge_sorted_tol(double tol, const double* a, int na, const double* b, int nb, double* out) {
    int w = 0;
    if (na <= 0 || nb <= 0) {
        const double* src = na > 0 ? a : b;
        int cnt = na > 0 ? na : (nb > 0 ? nb : 0);
        for (int i = 0; i < cnt; ++i)
            out[w++] = src[i];
        return w;
    }
    // Advancing takes the next value and marks the values that follow it
    // within tol of it as skipped.
    auto advance = [tol](const double* v, int count, int& cur, int& next) {
        cur = next;
        next = cur + 1;
        if (cur < count)
            while (next < count && std::fabs(v[next] - v[cur]) <= tol)
                ++next;
    };
    int ia = 0, ja = 1, ib = 0, jb = 1;
    while (ia < na && ib < nb) {
        double x = a[ia], y = b[ib];
        if (x < y - tol) {
            out[w++] = x;
            advance(a, na, ia, ja);
        } else if (y < x - tol) {
            out[w++] = y;
            advance(b, nb, ib, jb);
        } else {
            out[w++] = (x + y) / 2;
            advance(a, na, ia, ja);
            advance(b, nb, ib, jb);
        }
    }
    for (; ia < na; ++ia)
        out[w++] = a[ia];
    for (; ib < nb; ++ib)
        out[w++] = b[ib];
    return w;
}

// Rotates X by angle in radians about the unit axis A through the origin, counterclockwise when A
// points at the viewer: (1, 0, 0) turned a quarter turn about (0, 0, 1) becomes (0, 1, 0).
void ag_v3_rotate(const double* X, double angle, const double* A, double* out) {
    double E[3] = {0, 0, 0};
    // E is a coordinate axis chosen to be well away from the direction of A, which keeps A x E at
    // least 0.5 long for a unit A and so safe to normalise.
    if (std::fabs(A[0]) > 0.5)
        E[1] = 1;
    else if (std::fabs(A[1]) > 0.5)
        E[2] = 1;
    else
        E[0] = 1;
    double F[3], G[3];
    ag_v_cross(A, E, F);
    ag_v_unit_tol(F, F, 3, AG_EPS10);
    ag_v_cross(F, A, G);
    // X is split into its parts along G, F and A. Only the first two turn, from G towards F, and
    // the part along A is added back unchanged. X is not read after this, so out may be X.
    double b = ag_v_dot(X, G, 3);
    double d = ag_v_dot(X, F, 3);
    double h = ag_v_dot(X, A, 3);
    double c = std::cos(angle), s = std::sin(angle);
    double gb = b * c - d * s;
    double fb = b * s + d * c;
    for (int i = 0; i < 3; ++i)
        out[i] = gb * G[i] + fb * F[i] + h * A[i];
}
