#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Zeros of the first coordinate of a B-spline within a tolerance band:
/// isolated roots with the function's sign on either side, tangential
/// roots, and parameter intervals on which the function stays in the band;
/// on top of a root finder for one Bernstein polynomial on [0, 1]
/// (de Casteljau, recursion on the derivative, safeguarded Newton, Brent).
/// No state; one thread at a time (records come from the allocation hook).

/// One zero event; a list in ascending parameter order.
struct AG_ZERO {
    double t;
    AG_ZERO* next;
    AG_ZERO* prev;
    int ztype;   ///< 0 simple, 1 tangential, 2 flat, and every zero-interval end
    int sign0;   ///< sign before t: 1, -1, or -99 unknown
    int sign1;   ///< sign after t
    int endcode; ///< -2 domain start, -1 interval start, 0 inside, 1 interval end, 2 domain end
    int isroot;  ///< 1 isolated root, 0 end of a zero interval
};

AG_ZERO* ag_spline_zeros(AG_SPLINE* S, double x);
AG_ZERO* ag_spline_zeros_auto(AG_SPLINE* S);
AG_ZERO* ag_zero_new(AG_ZERO* list);
int ag_zero_list_free(AG_ZERO** list);

/// Roots in [0, 1] of the Bernstein polynomial c[0..*n], ascending; the
/// coefficients and *n may be reduced in place; roots needs *n entries.
int ag_bezier_roots(double* c, int* n, double* roots, double* work);
void ag_bezier_eval(const double* c, double t, int n, double* value, double* deriv, double* work);
double ag_bezier_root_in(double a, double b, int n, double* work, const double* c);
int ag_sign_runs(double value, double tol, int* nonPositive, int* nonNegative, int* band);
