#pragma once

#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agRoots.h"

/// Newton solvers on trimming edges, each evaluating the edge through
/// ag_tedge_eval with the method its tolerances choose: the closest points
/// of two edges, a point projected onto an edge, the closest points of an
/// edge and a surface, the point where an edge touches a surface, and the
/// foot of a point on the 3-D image of an edge's pedge. Every iteration
/// count is bounded; parameters are clamped to their domains; an
/// evaluation failure stops the solver with its status in *status.
/// Threads: one thread at a time.

/// Closest points of edges P (parameter t) and Q (s); at most 10 steps.
void ag_tedge_tedge_closest(AG_TEDGE* P, AG_TEDGE* Q, double* t, double* s, double* onP,
                            double* onQ, int* status);
/// X projected onto the edge from t inside [t0, t1] in at most n steps:
/// 1 converged (t and the point written), 0 not.
int ag_tedge_point_newton(const double* X, AG_TEDGE* te, int n, double t0, double t1, double* t,
                          double* point, int* status);
/// 1 converged inside the domains, -1 converged on a domain side, 0 not.
/// Domains are [lo, hi] pairs for t, u and v.
int ag_tedge_srf_closest(AG_TEDGE* te, AG_SURFACE* srf, int n, const double* tDom,
                         const double* uDom, const double* vDom, double* t, double* u, double* v,
                         double* edgePoint, double* srfPoint, int* status);
/// The same for the point where the edge's tangent lies in the surface's
/// tangent plane and the surface point is the foot of the edge point.
int ag_tedge_srf_tangency(AG_TEDGE* te, AG_SURFACE* srf, int n, const double* tDom,
                          const double* uDom, const double* vDom, double* t, double* u, double* v,
                          double* edgePoint, double* srfPoint, int* status);
/// The foot of X on the surface image of the edge's pedge, searched from
/// t (negated for a reversed edge unless ownSense): 1 found (t and point
/// written), 0 not.
int ag_tedge_pedge_foot(const double* X, AG_TEDGE* te, double* t, double* point, int ownSense);
/// A root of f near *x on the curve's domain: the span holding x, then
/// its neighbours, bracketed and solved; with retry, ten steps x += f(x)
/// and one more search. 1 found (*x written), 0 not.
int ag_curve_root_bracket(double* x, AG_ROOT_FN f, double tol, void* data, AG_CURVE* curve,
                          int retry);
/// The residual of the pedge foot: ((X - S) . T) / |T|^2 at the pedge
/// parameter x (data: the foot search's record).
double ag_pedge_foot_residual(double x, void* data);
