#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_SRFS_LIST;

/// Projection of points onto surfaces.
///
/// `ag_srf_closest_uv` is the global search: the patches of the surface are
/// visited in order of the distance of their control boxes, each candidate
/// is extracted as a Bezier patch and solved (iso-curve start values, then
/// the tangent-plane iteration, with alternating iso-curve projection when
/// that does not converge, and the solution checked against the patch's
/// Bezier net for a nearer point: see ag_srf_patch_closest_check), the
/// visit stops at the first box farther than
/// the best point found, and the winner is refined on the whole surface and
/// snapped onto the domain sides. Up to 25 patches the search tables live
/// on the stack; larger surfaces get them from the allocation hook.
/// The local projections run the tangent-plane iteration from a start
/// (u, v) (see agSrfIter.h for the tolerance convention).
/// Non-finite points, degenerate surfaces and empty domains give the
/// failure result; no loop runs without a bound.
/// Threads: one thread per surface (the searches move its current node).

/// (u, v) of the point of S closest to P: 1, or 0 when no patch could be
/// solved (uv then unchanged). err gets the patch extraction's failure
/// flag (0 when none).
int ag_srf_closest_uv(AG_SURFACE* S, const double* P, double* uv, int* err);
/// Branch and bound over the Bezier patch B for a point of it nearer to P
/// than the squared distance *d2 (a solution found at uv, or a bound):
/// pieces whose control box lies no nearer are dropped, the others halved
/// down to 1/256 of the patch (pieces of a sixteenth or less about uv are
/// taken to hold the solution's own minimum), and a corner that bids lower
/// starts the local iteration. 1 with uv and *d2 moved to the nearer point,
/// else 0 and both unchanged. For patches that fold, where the iteration
/// from one start may settle on the farther of two minima.
int ag_srf_patch_closest_check(AG_SURFACE* B, const double* P, double* uv, double* d2);
/// Local projection inside the whole domain: 1 converged, else 0 (u, v
/// then where the iteration stopped). Q (may be null) gets the foot point.
int ag_srf_project_local(AG_SURFACE* S, const double* P, double* u, double* v, double* Q,
                         double tol);
/// The same inside the parameter box [lo, hi].
int ag_srf_project_in_box(AG_SURFACE* S, const double* P, double* u, double* v, const double* lo,
                          const double* hi, double* Q, double tol);
/// Local projection, then (P - Q) . N at the foot. status: 0, 3 (normal
/// from degenerate partials), 2 (no normal; 0 returned), 1 (no
/// convergence; 0 returned).
double ag_srf_normal_dist_local(AG_SURFACE* S, const double* P, double* Q, double* u, double* v,
                                double tol, int* status);
/// Distance of P from the normal line at uv (|P - Q| without a normal);
/// Q and N may be null.
double ag_srf_normal_line_dist(const double* P, AG_SURFACE* S, const double* uv, double* Q,
                               double* N);
/// 1 as soon as P lies on one of the list's surfaces (point tolerance) or
/// along its normal (unit direction within tol of +-N); Q and N of the last
/// surface tried.
int ag_srfs_normal_foot(const double* P, AG_SRFS_LIST* list, double* Q, double* N, double tol);
/// Closest point to P on the curve that the 2-D curve C traces on S, from
/// the start *t: 0 found (a bracketed root), 1 stopped at an end of C's
/// domain, -1 no convergence. R gets the point on 0 and 1.
int ag_srf_curve_closest_t(void* C, AG_SURFACE* S, const double* P, double tol, double* t,
                           double* R);

/// The service table's forms of the two searches and of the point to
/// (u, v) entry.
int ag_srf_project_local_service(AG_SURFACE* S, const double* P, double* uv);
int ag_srf_closest_uv_service(AG_SURFACE* S, const double* P, double* uv, int* err);
