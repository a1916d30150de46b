#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Small fixed-point iterations in a surface's parameter plane: the foot
/// of a point, the point of a surface on a plane, and a point common to two
/// surfaces. Each linearises the surface by its tangent plane at the
/// current (u, v), solves the linear problem in space and turns the
/// spatial correction back into a (u, v) step by the closest-point
/// parameters of the tangent plane; periodic directions wrap, the step is
/// clamped to the box (or to the domain widened by 1e-10).
///
/// Tolerance x: above 0 a distance tolerance; 0 or below asks for
/// precision, the iteration going on past the tolerance while the
/// correction still shrinks by more than a factor 4. At most 17 steps.
/// Threads: one thread per surface (evaluation moves its current node).

/// Working set of one surface: every pointer is the caller's storage.
struct AG_SRF_ITER {
    AG_SURFACE* srf;
    double* uv;       ///< (u, v), updated in place
    double* S;        ///< point
    double* Su;       ///< partial in u
    double* Sv;       ///< partial in v
    double* N;        ///< normal (may be null)
    const double* lo; ///< (umin, vmin) of the box, or null for the domain
    const double* hi; ///< (umax, vmax) of the box, or null for the domain
};

AG_SRF_ITER* ag_srf_iter_init(AG_SRF_ITER* it, AG_SURFACE* srf, double* uv, double* S, double* Su,
                              double* Sv, double* N, const double* lo, const double* hi);

/// Adds step to uv, wraps periodic directions (form 2) and clamps.
void ag_srf_uv_step(double* uv, const double* step, const double* lo, const double* hi,
                    AG_SURFACE* srf);
/// Foot of P: the step count (>= 1), or 0 on failure; Q gets the last foot
/// on the tangent plane, the record the final surface point and partials.
int ag_srf_project_pt(const double* P, AG_SRF_ITER* it, double* Q, double x);
/// The point of the surface on the plane through Q with normal R nearest
/// to P: the step count or 0; flag 1 when the normal could not be had.
int ag_srf_plane_pt(const double* P, AG_SRF_ITER* it, const double* Q, const double* R, double x,
                    int* flag);
/// A point common to two surfaces near P, written to Q: the step count or
/// 0 (tangent or parallel surfaces fail).
int ag_srf_srf_pt(const double* P, AG_SRF_ITER* a, AG_SRF_ITER* b, double* Q, double x);

/// One second-order Newton step towards the foot of P (the callback of
/// the solver projection): du, dv, a measure of the remaining error
/// weighted by w, and flag 1 with result 1 when the step matrix is
/// singular.
struct AG_SRF_PROJ_STEP {
    double* u;
    double* v;
    AG_SURFACE* srf;
    const double* P;
    double w;
    double du;
    double dv;
    double measure;
    int flag;
};
int ag_srf_proj_step(AG_SRF_PROJ_STEP* rec);

/// A unit direction perpendicular to the curve at t: towards P when toward
/// is set, else the plane normal of a planar curve, else the binormal (or a
/// perpendicular where the curve is straight). 1, or 0 when it vanished (D
/// then holds the direction unnormalised).
int ag_crv_side_dir(void* crv, double t, int toward, const double* P, double* D);
