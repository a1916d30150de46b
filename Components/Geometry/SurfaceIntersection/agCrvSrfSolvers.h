#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <cstddef>

/// Small services of the surface/surface engine's callers: two bounded
/// Newton solvers for the point where a curve meets (or comes closest to)
/// a surface, the wrap of a parameter into a periodic range, and the
/// creation of a ring element between two neighbours.
/// Threads: one thread per curve and surface (evaluation moves their
/// current span and patch hints).

/// Solves C(t) = S(u, v) inside [t0, t1] x [u0, u1] x [v0, v1] by at most n
/// Newton steps on |C - S|^2 (second-order terms from the sixth step on).
/// 1 converged with the points within x, 0 failed (or converged apart),
/// -1 stuck on a range bound. t, u, v end at the last values and S (3
/// doubles) holds the surface point of the last evaluation.
int ag_crv_srf_newton(AG_SPLINE* crv, AG_SURFACE* srf, double x, int n, double t0, double t1,
                      double u0, double u1, double v0, double v1, double* t, double* u, double* v,
                      double* S);

/// n alternating steps from (t, u, v): a Newton step on the curve parameter
/// towards the foot of the current surface point, then one on the surface
/// parameters towards the foot of the new curve point, each clamped to its
/// range. 1 with the results in the outputs (S the surface point there);
/// 0 when the surface step is singular; -1 when the curve step has a
/// vanishing divisor (a curve whose derivative vanishes there) or an
/// evaluation fails.
int ag_crv_srf_alternate(AG_SPLINE* crv, AG_SURFACE* srf, int n, double t0, double t1, double u0,
                         double u1, double v0, double v1, double t, double u, double v,
                         double* tout, double* uout, double* vout, double* S);

/// Brings *p into [a, b] by whole periods b - a; a value inside, ends
/// included, stays. An empty or reversed range leaves *p as it is.
/// (The kernel's ag_param_wrap(a, b, &t) is a different wrap that snaps
/// values past b onto b; this one keeps the argument order of the
/// engine's callers.)
void ag_param_wrap(double* p, double a, double b);

/// A new zeroed ring element of `size` bytes (at least two pointers: next,
/// prev) linked between prev and next: before next when only next is
/// given, after prev when only prev is, a ring of one when neither is.
/// Null when storage runs out or size is too small.
void* ag_ring_new_between(void* next, void* prev, size_t size);
