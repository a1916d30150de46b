/*
 * Does element-by-element arithmetic on arrays of doubles, with the short loops compiled into
 * their callers and the longer routines only declared. The measures rest on two sums: ag_v_dot
 * feeds ag_v_len2 and ag_v_len, and ag_v_dist2 feeds ag_v_dist, so a change to either sum also
 * reaches its square-root form. The inline loops check neither pointers nor sizes, so each array
 * passed must hold at least n doubles. With n of 0 or less they touch no memory.
 */
#pragma once

/// Vector and scalar utilities of the geometry library.
///
/// Points and vectors are caller arrays of n doubles with n passed
/// explicitly; outputs may be the same array as an input (each element is
/// read before it is written). Rational control points of dimension n hold
/// n coordinates (`rat` 0), n coordinates then the weight (`rat` 1) or the
/// coordinates multiplied by the weight then the weight (`rat` -1). The
/// tolerance tests use the library's constants (agLibrary.h) exactly as
/// stated per function. No state; reentrant. The small loops every
/// geometric routine runs many times per point (differences, sums, scaled
/// sums, copies, dot products, lengths and distances) are defined here, so
/// that their callers compile them in place instead of calling across
/// files.

#include <cmath>

// n-dimensional arithmetic.
inline void ag_v_sub(const double* a, const double* b, double* out, int n) {
    // Output may coincide exactly with a or b, but must not be shifted against them. With out = a
    // + 1, writing out[0] would overwrite a[1] before the second pass reads it.
    for (int i = 0; i < n; ++i)
        out[i] = a[i] - b[i];
}
// The same overlap rule as ag_v_sub holds: passing a as out adds b to a in place, while a shifted
// overlap reads elements that were already changed.
inline void ag_v_add(const double* a, const double* b, double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + b[i];
}
void ag_v_sub_scaled(const double* a, double s, const double* b, double* out, int n);
// Steps from a along b by the factor s: a = (1, 2), s = 0.5, b = (4, -2) gives (3, 1). Passing a
// as out accumulates, since a[i] is read before out[i] is stored.
inline void ag_v_add_scaled(const double* a, double s, const double* b, double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + s * b[i];
}
// Works in place when out is a. A factor of -1 reverses the vector; a factor of 0 gives zeros for
// finite input, but infinity or NaN in a turns into NaN.
inline void ag_v_scale(double s, const double* a, double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = s * a[i];
}
void ag_v_add_scalar(double s, const double* a, double* out, int n);
// Both products are formed before the store, so out may be a or b. With s = 1 - u and t = u it
// blends the two: u = 0.25, a = (0, 0), b = (4, 8) gives (1, 2). The factors are not required to
// sum to 1.
inline void ag_v_combine(double s, const double* a, double t, const double* b, double* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = s * a[i] + t * b[i];
}
void ag_v_add_combine(const double* p, double s, const double* a, double t, const double* b,
                      double* out, int n);
void ag_v_combine3(double s, const double* a, double t, const double* b, double u, const double* c,
                   double* out, int n);
void ag_v_combine_add(double s, const double* a, double t, const double* b, const double* p,
                      double* out, int n);
void ag_v_combine_sub(double s, const double* a, double t, const double* b, const double* p,
                      double* out, int n);
void ag_v_lerp(const double* a, double s, const double* b, double* out, int n);
void ag_v_combine4(double s, const double* a, double t, const double* b, double u, const double* c,
                   double w, const double* d, double* out, int n);
void ag_v_diff_scaled(double s, const double* a, double t, const double* b, double* out, int n);
void ag_v_scale_sub(double s, const double* a, const double* b, double* out, int n);
// Differs from the BLAS routine of similar name, which updates its second vector: both inputs are
// const here and the result has its own out array.
void ag_v_axpy(double s, const double* a, const double* b, double* out, int n);
// Has no separate out parameter; y is the one array not passed as const, so callers that still
// need the old y must copy it first.
void ag_v_sub_scaled_to(double s, const double* a, double* y, int n);
void ag_v_add_scaled_to(double s, const double* a, double* y, int n);
void ag_v_midpoint(const double* a, const double* b, double* out, int n);
void ag_v_negate(const double* a, double* out, int n);
void ag_v_mul(const double* a, const double* b, double* out, int n);
void ag_v_mul_scaled(double s, const double* a, const double* b, double* out, int n);
inline void ag_v_copy(const double* a, double* out, int n) {
    // Skips the loop when source and target are the same array. Arrays that partly overlap are not
    // handled: with out = a + 1 the first element would be repeated through the rest.
    if (a == out)
        return;
    for (int i = 0; i < n; ++i)
        out[i] = a[i];
}
void ag_v_fill(double* out, double value, int n);
void ag_v_zero(double* a, int n);
void ag_v_swap(double* a, double* b, int n);
void ag_v_flush_zero(const double* a, double* out, int n);

// Fixed sizes.
double* ag_v2_set(double* v, double x, double y);
double* ag_v3_set(double* v, double x, double y, double z);
double* ag_v4_set(double* v, double x, double y, double z, double w);
void ag_v_cross(const double* a, const double* b, double* out);
double ag_v2_cross(const double* a, const double* b);
double ag_v_triple(const double* a, const double* b, const double* c);
double ag_v_det(const double* a, const double* b, const double* c, int n);
double ag_v3_cross_len2(const double* a, const double* b);
double ag_v3_cross_len(const double* a, const double* b);
void ag_v_perp(const double* a, int flag, const double* b, double* out, int n);

// Products and measures (0 for n <= 0).
inline double ag_v_dot(const double* a, const double* b, int n) {
    // Starting from 0 is what makes the result 0 when n is 0 or less. Terms are added in index
    // order, and changing that order can change the last bits of the rounded sum.
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}
double ag_v_diff_dot(const double* a, const double* b, const double* c, int n);
// Takes the root of the vector's dot product with itself, so (3, 4) gives sqrt(9 + 16) = 5. The
// squares are not scaled first, so components beyond about 1e154 overflow to infinity even though
// the length itself would fit in a double.
inline double ag_v_len(const double* a, int n) {
    return std::sqrt(ag_v_dot(a, a, n));
}
// Saves the square root when only a comparison is needed. The limit must then be squared as well:
// a length limit of 0.1 is compared as 0.01.
inline double ag_v_len2(const double* a, int n) {
    return ag_v_dot(a, a, n);
}
double ag_v_len_l1(const double* a, int n);
double ag_v_sum(const double* a, int n);
// Sums squared differences directly, so no temporary difference vector is needed. Swapping a and b
// only flips the sign of d, which squaring removes. For (1, 2) and (4, 6) the sum is 9 + 16 = 25.
inline double ag_v_dist2(const double* a, const double* b, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        double d = b[i] - a[i];
        s += d * d;
    }
    return s;
}
// Root of ag_v_dist2, so the same points (1, 2) and (4, 6) give 5. In loops that only look for the
// nearest point, ag_v_dist2 gives the same ordering without the root.
inline double ag_v_dist(const double* a, const double* b, int n) {
    return std::sqrt(ag_v_dist2(a, b, n));
}
double ag_v_dist_l1(const double* a, const double* b, int n);
double ag_v_angle(const double* a, const double* b, int n);

// Normalisation.
int ag_v_normalize(double* a, int n);
int ag_v_unit_tol(const double* a, double* out, int n, double tol);
int ag_v_unit_or_axis(const double* a, double* out, int n, int* flag);
void ag_v_normalize_l1(const double* a, double* out, int n, int* status);
double* ag_v_frame3(const double* d, double* T, double* N, double* B);

// Rational conversions.
void ag_v_to_homogeneous(const double* src, double* out, int n);
void ag_v_from_homogeneous(const double* src, double* out, int n);
void ag_v_convert_rat(const double* src, int srcRat, double* out, int outRat, int n);

// Tolerance tests (1 or 0).
int ag_v_eq_tol(const double* a, const double* b, double tol, int n);
int ag_v_eq_tol2(const double* a, const double* b, double tol2, int n);
int ag_v_eq_tol_l1(const double* a, const double* b, double tol, int n);
int ag_v_eq_rel(const double* a, const double* b, int n);
int ag_v_eq_exact(const double* a, const double* b, int n);
int ag_v_zero_tol(const double* a, double tol, int n);
int ag_v_zero_tol2(const double* a, double tol2, int n);
int ag_v_zero_tol_l1(const double* a, double tol, int n);
int ag_in_range_tol(double x, double a, double b, double tol);
int ag_v_parallel(const double* a, const double* b, double x, int n);
int ag_v_cross_test(const double* a, const double* b, double* out);

// Distances and closest points.
double ag_v_dist_to_line(const double* p, const double* q, const double* u, int n);
// The first two points come in the other order than in ag_v_dist_to_line: q0 before p. All three
// are const double*, so a call with them swapped still compiles.
double ag_dist_point_line3(const double* q0, const double* p, const double* u);
double ag_dist_point_plane(const double* p, const double* q, const double* nrm, int n);
double ag_project_to_plane3(const double* p, const double* q, const double* nrm, double* out);
double ag_closest_on_line(const double* P, const double* Q, const double* X, double* out, double* s,
                          int n, int* flag);
double ag_closest_on_segment(const double* P, const double* Q, const double* X, double* out,
                             double* s, int n, int* flag);
int ag_lines_closest(const double* P, const double* U, const double* Q, const double* V,
                     double* dist, double* onFirst, double* onSecond, int n);
double ag_segments_closest(const double* P, const double* U, double a, const double* Q,
                           const double* V, double b, double* s, double* t, double* s2, double* t2,
                           int* parallel, int* count, int n);
double ag_point_rect_dist2(const double* O, const double* E1, const double* E2, const double* N,
                           double a, double b, const double* X, double* out);
double ag_segment_rect_dist(const double* O, const double* N, const double* E1, const double* E2,
                            double a, double b, const double* S, const double* V, double len);

// Scalars.
double ag_clamp(double x, double lo, double hi);
int ag_clamp_flag(double* x, double lo, double hi);
double ag_fmod(double a, double b);
double ag_wrap(double x, double a, double b);
void ag_wrap_param(double a, double b, double* t);
/// The same wrap under the name outside callers know; the library itself
/// calls ag_wrap_param.
void ag_param_wrap(double a, double b, double* t);
int ag_lerp_param(double a, double b, double* s);
double ag_pow_int(double x, int k);
int ag_argmax(const double* values, int n);
int ag_argmin(const double* values, int n);
int ag_find_interval(int* i, double x, const double* breaks, int k);
int ag_merge_sorted_tol(double tol, const double* a, int na, const double* b, int nb, double* out);
void ag_v3_rotate(const double* X, double angle, const double* A, double* out);
