#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_SRF_PROJ_STEP;

/// Second-order projection of a point onto a surface: the full Newton step
/// for the minimum of |S - P|^2 (with Suu, Suv, Svv) inside a parameter
/// box, which converges from farther away on curved surfaces than the
/// tangent-plane iteration. At most 10 Newton updates (20 solver
/// iterations for the solver entry); nothing is allocated.
/// Threads: one thread per surface (evaluation moves its current node).

/// Results: 0 foot found (P - S along the normal, or P on S), 1 converged
/// but not a foot (clamped on the box) or singular without a pole
/// fallback, -1 no convergence in 10 updates. lo and hi may be null (the
/// domain's start and end); S (may be null), N and the tangential residual
/// |(S - P) x N| are written on convergence; uvOut always holds the last
/// iterate.
int ag_srf_project_box(AG_SURFACE* srf, const double* P, const double* uv, const double* lo,
                       const double* hi, double* uvOut, double* S, double* N, double* residual);
/// The same over the whole domain, updating u and v.
int ag_srf_project_newton(AG_SURFACE* srf, const double* P, double* u, double* v, double* S);
/// The same problem through an iterative driver with the Newton step of
/// the surface point iterations: -1 when the step failed, 0 converged, 1
/// out of iterations; u, v updated and S evaluated there.
int ag_srf_project_solver(AG_SURFACE* srf, const double* P, double* u, double* v, double* S);
/// The driver's update: (u, v) += (du, dv); clears the failure flag.
int ag_srf_proj_update(AG_SRF_PROJ_STEP* rec);
