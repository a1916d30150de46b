#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// B-splines treated as functions: linear combinations, translated and
/// scaled copies, the weight function and the reciprocal of a scalar
/// spline, dot products with a vector, products of two splines (scalar
/// times vector, dot, cross, component-wise or a caller's bilinear product),
/// sums and differences (rational ones over the product of their weight
/// functions), the derivative continuity test and the derivative spline
/// (quotient rule for rational splines). Results are new splines, each a
/// ring of one (a derivative with a tangent jump is a ring of two pieces);
/// rational products and quotients are homogeneous. Null for mismatched
/// operands or failed steps. No state; one thread at a time.

/// Product of two control vectors for mode 0: writes k doubles.
using AG_PRODUCT_FN = void (*)(const double* a, const double* b, void* arg, double* out);
/// Sum of two control vectors for mode 0: overwrites a.
using AG_SUM_FN = void (*)(double* a, const double* b, void* arg);

enum : int {
    AG_PRODUCT_CUSTOM = 0,
    AG_PRODUCT_SCALAR = 1,
    AG_PRODUCT_DOT = 2,
    AG_PRODUCT_CROSS = 3,
    AG_PRODUCT_COMPONENTS = 4,
};
enum : int {
    AG_SUM_CUSTOM = 0,
    AG_SUM_ADD = 1,
    AG_SUM_SUB = 2,
};

AG_SPLINE* ag_spline_combine(double a, AG_SPLINE* S, double b, AG_SPLINE* T);
AG_SPLINE* ag_spline_weight_fn(AG_SPLINE* S);
AG_SPLINE* ag_spline_scaled(AG_SPLINE* S, double s);
AG_SPLINE* ag_spline_dot_vector(AG_SPLINE* S, const double* v);
AG_SPLINE* ag_spline_reciprocal(AG_SPLINE* f);
AG_SPLINE* ag_spline_translated(AG_SPLINE* S, const double* v);
AG_SPLINE* ag_spline_translated_neg(AG_SPLINE* S, double* v);

AG_SPLINE* ag_bezier_product(int k, AG_SPLINE* A, AG_SPLINE* B, int mode, AG_PRODUCT_FN f,
                             void* arg);
AG_SPLINE* ag_spline_product(AG_SPLINE* A, AG_SPLINE* B, int mode, AG_PRODUCT_FN f, void* arg,
                             int k);
AG_SPLINE* ag_spline_scalar_product(AG_SPLINE* A, AG_SPLINE* B);
AG_SPLINE* ag_spline_dot_product(AG_SPLINE* A, AG_SPLINE* B);

int ag_spline_cp_combine(AG_SPLINE* S, AG_SPLINE* T, int mode, AG_SUM_FN g, void* arg);
AG_SPLINE* ag_spline_sum_op(AG_SPLINE* A, AG_SPLINE* B, int mode, AG_SUM_FN g, void* arg);
AG_SPLINE* ag_spline_add(AG_SPLINE* A, AG_SPLINE* B);
AG_SPLINE* ag_spline_sub(AG_SPLINE* A, AG_SPLINE* B);

int ag_spline_deriv_continuous(AG_SPLINE* S, double tol, int mode);
AG_SPLINE* ag_spline_derivative(AG_SPLINE* S);
