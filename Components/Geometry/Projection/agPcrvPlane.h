#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Where a curve in a surface's parameter plane carries the surface across
/// a plane: refines t so that S(c(t)) lies on the plane through P with
/// normal N (not necessarily unit), by Newton steps on
/// g(t) = (P - S(c(t))) . N with a bracketed Brent solve once the steps
/// oscillate. The curve form may wrap once across the seam of a closed
/// curve; the spline form jumps between its ends.
///
/// Both return the number of steps taken when the crossing was found, 0
/// when they gave up (a derivative of the residual below sqrt(machine
/// epsilon), steps leaving an open curve twice at one end, or 17 steps
/// without convergence). The curve form always writes t, (u, v) and the
/// surface point; the spline form writes nothing on 0.
/// Threads: one thread at a time.

int ag_pcrv_plane_cross(AG_SURFACE* srf, AG_CURVE* pcrv, double* t, const double* P,
                        const double* N, double* uv_out, double* pt_out, double tol);
int ag_pspl_plane_cross(AG_SURFACE* srf, AG_SPLINE* pspl, double* t, const double* P,
                        const double* N, double* uv_out, double* pt_out, double tol);
/// Brent's method for g on [ta, tb] with g(ta) = ga, g(tb) = gb of
/// opposite signs; returns the root.
double ag_pcrv_plane_brent(AG_SURFACE* srf, AG_CURVE* c, double ta, double tb, double ga,
                           double gb, const double* N, double tol, const double* P);
double ag_pspl_plane_brent(AG_SURFACE* srf, AG_SPLINE* c, double ta, double tb, double ga,
                           double gb, const double* N, double tol, const double* P);
