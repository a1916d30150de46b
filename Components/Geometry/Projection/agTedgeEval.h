#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_DERIV_NODE;

/// A trimming edge evaluated with derivatives at a parameter t of its 3-D
/// edge, by one of six methods: 1 the 3-D edge itself, 2 (3) the own
/// (twin's) parameter curve mapped through its face's surface, 4 (5) the
/// 3-D edge projected onto the own (twin's) surface, 6 both faces' (u, v)
/// brought to a common point first. A negative method matches the
/// parameter curve or projection to the 3-D edge, so that derivatives are
/// with respect to the 3-D edge's parameter. The derivative kernels behind
/// it: a curve in a surface's parameter plane (orders up to 4), the
/// foot-point curve of a space curve on a surface (up to 3), the
/// intersection curve of two surfaces (up to 2). Derivative lists are
/// AG_OUT_NODE chains of k + 1 entries (the value, then orders 1..k).
/// Threads: one thread at a time (surfaces' current patches move).

constexpr int AG_TEDGE_EVAL_MAX_ORDER = 4;

/// 1 the 3-D edge is exact (e_tol 0), 2 the own pedge (pe_tol 0), 4 no
/// twin, 3 the twin's pedge exact, 4 the twin has no face, 5 the edge has
/// no face, else 4 for a smooth or unknown continuity, 6 for a crease
/// (gcon 0).
int ag_tedge_exact_kind(AG_TEDGE* te);

/// Point and k derivatives of the edge at t into R (null: only the point,
/// k 0). uvA, uvB: (u, v) on the own and the twin's surface; paramA,
/// paramB: the matching parameters on the two pedges (each may be null).
/// *status 0, 3 for a method outside 1..6, 4 for an order above what the
/// method supports (nothing written past it), else a kernel's failure;
/// *zeroTangent -1 when the 3-D tangent vanishes (the call stops there).
void ag_tedge_eval(double t, int k, AG_TEDGE* te, int method, AG_OUT_NODE* R, double* uvA,
                   double* uvB, double* paramA, double* paramB, int* status, int* zeroTangent);

/// Derivatives 0..k of S(u(s), v(s)) from the pedge list V and the surface
/// grid Z; orders above 4 are zero.
void ag_srf_curve_derivs(AG_OUT_NODE* V, AG_DERIV_NODE* Z, AG_OUT_NODE* R, int k, int dim);
/// Orders 1..k (k at most 3) of the foot point of the space curve C on
/// the surface (grid Z to order k + 1 at the foot): (u, v) derivatives
/// into params, the foot curve into foot, S - C into diff (each may be
/// null; entry 0 of foot and diff gets the value). 0, or 1 for a singular
/// system, 2 for k above 3.
int ag_srf_foot_derivs(AG_OUT_NODE* C, AG_DERIV_NODE* Z, AG_OUT_NODE* params, AG_OUT_NODE* foot,
                       AG_OUT_NODE* diff, int k);
/// Orders 1 and 2 of the intersection curve of two surfaces at a common
/// point, for the parameter whose first derivative has component 1 along
/// q; order 0 is the midpoint (k 0) or the first surface's point. *status
/// 1 for a singular system, 2 for k above 2.
void ag_ssx_curve_derivs(AG_DERIV_NODE* Z1, AG_DERIV_NODE* Z2, AG_OUT_NODE* P, const double* q,
                         int k, int* status);

/// Moves the pedge parameter *s (Newton steps on (S(c(s)) - X) . T, at
/// most 20, clamped to the pedge's domain) until the surface point at the
/// pedge's (u, v) meets X within tol; T is the unit tangent of the 3-D
/// curve at X. uv gets the last (u, v), *work (may be null) the distance
/// left. 1 met, 0 not.
int ag_srf_uv_refine_on_curve(AG_SURFACE* srf, AG_CURVE* pedge, double* s, const double* X,
                              const double* T, double* uv, double* work, double tol);
/// Moves uvA on A and uvB on B to a common point of both surfaces near P
/// in the plane through P normal to T (each step meets the two tangent
/// planes and that plane; at most 17 steps, (u, v) kept in the domains).
/// 1 when both surface points lie within tol of each other, else 0.
int ag_tedge_uv_pair_refine(AG_SURFACE* A, AG_SURFACE* B, double* uvA, double* uvB,
                            const double* P, const double* T, double tol);
