#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <cstddef>

/// Scalar root finding (Brent's zero-in on a bracket), polynomial
/// arithmetic on power-basis coefficient arrays (ascending powers, degree -1
/// for the zero polynomial), real roots of polynomials on an interval, and
/// the perpendicular feet of a point on a power-basis span.
/// Threads: `ag_poly_roots_chain`, `ag_poly_root_in` and
/// `ag_poly_has_root_near` share one process-wide slot; the rest is
/// reentrant.

using AG_ROOT_FN = double (*)(double t, void* data);

double ag_root_find(double a, double b, double tol, AG_ROOT_FN f, void* data);
/// The root finder under the name the kernel's callers use.
double ag_root_bracketed(double a, double b, double tol, AG_ROOT_FN f, void* data);
double ag_root_brent(double a, double b, double fa, double fb, double tol, AG_ROOT_FN f,
                     void* data);

double ag_poly_eval(const double* c, int d, double t);
int ag_sign_tol(double x, double tol);
void ag_poly_copy(const double* src, int d, double* dst, int* outD);
void ag_poly_scale(double s, const double* src, int d, double* dst, int* outD);
void ag_poly_add(const double* A, int dA, const double* B, int dB, double* dst, int* outD);
void ag_poly_sub(const double* A, int dA, const double* B, int dB, double* dst, int* outD);
void ag_poly_mul(const double* A, int dA, const double* B, int dB, double* dst, int* outD);
void ag_poly_deriv(const double* src, int d, double* dst, int* outD);
void ag_poly_deriv_into(double* dst, const double* src, int d);
/// P(t) . Q(t) of two power-basis splines over the first dim coordinates.
void ag_poly_vec_dot(const AG_SPLINE* P, const AG_SPLINE* Q, double* dst, int* outD, int dim);
void ag_spline_weight_poly(const AG_SPLINE* bs, double* dst, int* outD);
AG_SPLINE* ag_spline_poly_deriv(const AG_SPLINE* P, AG_SPLINE* out);

int ag_poly_roots(const double* c, int d, double a, int inclA, double b, int inclB, double* roots);
int ag_poly_roots_chain(const double* c, int d, double a, int inclA, double b, int inclB,
                        double* roots);
int ag_poly_has_root_near(const double* c, int d, double x);
/// 1 when c(t) > tau for every t in [a, b], as its Bernstein coefficients
/// over the interval (halved a few times) show with room for their
/// rounding; 0 when they cannot show it (degrees above 40 included).
int ag_poly_above(const double* c, int d, double a, double b, double tau);
double ag_poly_root_in(double a, double b, const double* c, int d);

/// Most feet a span with a custom evaluator reports to
/// ag_spline_perp_roots: out must then hold this many, more than the 3m + 4
/// a polynomial span of degree m can have.
constexpr int AG_PERP_ROOTS_CUSTOM_MAX = 99;

/// Room for ag_spline_perp_roots' out on spans of degree up to m, with or
/// without a custom evaluator.
constexpr size_t ag_perp_roots_room(int m, bool custom) {
    const size_t polynomial = 3 * static_cast<size_t>(m < 0 ? 0 : m) + 4;
    return custom && polynomial < AG_PERP_ROOTS_CUSTOM_MAX ? AG_PERP_ROOTS_CUSTOM_MAX : polynomial;
}

/// Parameters in [q0, q1] where (C(u) - Q) . C'(u) = 0 on a one-span spline
/// in power form, ascending; negative when the polynomial vanishes or its
/// roots cannot be found.
int ag_spline_perp_roots(const double* Q, AG_SPLINE* bs, double q0, double q1, double* out);
