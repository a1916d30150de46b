#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Newton's method for a point common to a one-span curve and a one-patch
/// surface: (t, u, v) with C(t) = S(u, v), from the given start, at most
/// maxIter steps, every step clamped into the bounds (pairs lo, hi). The
/// span and patch may be in Bezier or power form. 1 when the points agree
/// within tol (the solution then polished to the parameter tolerance), 0
/// otherwise; (t, u, v) keep their last values. Threads: one thread at a
/// time per span and patch.
int ag_span_patch_newton(AG_SPLINE* span, AG_SURFACE* patch, double tol, int maxIter,
                         const double* tB, const double* uB, const double* vB, double* t, double* u,
                         double* v);
