#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Derivatives of derived quantities of curves from the derivatives of
/// their ingredients: products, quotients, cross products, squared
/// lengths, square roots, inverse functions, compositions (Faa di Bruno),
/// graphs in a local frame and the foot-point parameter. Derivative lists
/// are AG_OUT_NODE chains whose k-th entry holds the k-th derivative.
/// Orders up to 4 (2 for the foot parameter). Degenerate input gives the
/// routine's failure result (a status, -1 or 0), never a division by zero
/// read back as a value.
/// Threads: one thread at a time (the composition keeps static tables).

constexpr int AG_DERIV_ALG_MAX = 8;

/// The k-th entry after list into *out (null when the list ends first).
void ag_list_nth(AG_OUT_NODE* list, AG_OUT_NODE** out, int k);
/// out(k) = sum C(k, i) f(i) V(k - i); out may be V.
void ag_deriv_product(const double* f, AG_OUT_NODE* V, int dim, AG_OUT_NODE* out, int n);
/// out(i) = (A(i) - sum_{j < i} C(i, j) w(i - j) out(j)) / w(0); -1 when w(0)
/// is 0 (nothing written), else 0.
int ag_deriv_quotient(AG_OUT_NODE* A, int dim, const double* w, AG_OUT_NODE* out, int n);
/// out(k) = sum C(k, i) A(i) x B(k - i) (3-D).
void ag_deriv_cross(AG_OUT_NODE* A, AG_OUT_NODE* B, AG_OUT_NODE* out, int n);
/// s(i) = sum C(i, j) V(j) . V(i - j).
void ag_deriv_dot_self(AG_OUT_NODE* V, int dim, double* s, int n);
/// g = sqrt(f); -1 when f(0) <= 0 (nothing written), else 0.
int ag_deriv_sqrt(const double* f, double* g, int n);
/// Derivatives of the inverse function t(x) of x(t) to order n (0..4);
/// -1 when x'(t) is 0.
int ag_deriv_inverse(const double* x, double* out, int n);
/// The n-th derivative of y(t(x)) from y's and t's derivatives (n <= 8).
double ag_deriv_compose(const double* y, const double* t, int n);
/// The curve as a graph y(x) over the line through Q along X, heights
/// along Y: out y[0..n] (and t[0..n], the inverse parameter derivatives,
/// when t is given). -1 when x'(t) is 0, else 0.
int ag_deriv_graph(AG_OUT_NODE* C, int n, const double* Q, const double* X, const double* Y,
                   double* y, double* t, int dim);
/// Derivatives of P(s(t)) with (P(s) - R(t)) . R'(t) = 0; status 1 when
/// P' . R' is 0.
void ag_deriv_foot_param(AG_OUT_NODE* P, AG_OUT_NODE* R, AG_OUT_NODE* S, int n, int dim,
                         int* status);
/// The callers' form of the foot-point derivatives: mode 1 is
/// ag_deriv_foot_param of P against the reference Q into R (status cleared
/// first); other modes are refused with status 1 and R untouched.
void ag_deriv_list_reparam(AG_OUT_NODE* P, AG_OUT_NODE* Q, AG_OUT_NODE* R, int k, int dim, int mode,
                           int* status);
