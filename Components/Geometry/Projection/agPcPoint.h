#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Parameter-plane points and directions where the parametrisation
/// misbehaves: for a 3-D point on a surface with a 3-D tangent, its (u, v)
/// and the unit direction (du, dv) of the tangent in the parameter plane,
/// with the classification of poles (a side that maps to one point) and
/// seams (two (u, v) for one point of a closed surface), the corrections
/// that move a (u, v) onto a pole side or across a seam, the normal and
/// tangent that survive degenerate partials, a robust vector norm and a
/// straightness test for splines. Curve fitting in the parameter plane
/// builds on them.
/// Threads: one thread per surface (evaluation moves its current node).

/// The fit context (caller storage, zero-filled by the initialiser).
struct AG_PC_CONTEXT {
    AG_SURFACE* surface;
    AG_SPLINE* curve;
    double tol; ///< 1e-6 after initialisation
    int (*local)(AG_SURFACE* srf, const double* P, double* uv);
    int (*global)(AG_SURFACE* srf, const double* P, double* uv);
    double u0, v0, u1, v1;
};

/// Pole codes: 0 regular, 1 on the u-min pole side, 2 the v-max, 3 the
/// u-max, 4 the v-min, 5 degenerate partials off every pole side; -1
/// projection failed, -2 evaluation failed, -3 no direction.
int ag_pc_ctx_init(AG_PC_CONTEXT* ctx, AG_SURFACE* srf);
/// mode < 0: uv as given; 0: global projection; > 0: local from uv first.
int ag_pc_point(AG_PC_CONTEXT* ctx, const double* P, const double* T, int mode, double* uv,
                double* duv);
int ag_pc_point_srf(const double* P, const double* T, AG_SURFACE* srf, int mode, double* uv,
                    double* duv);
/// The parameter direction of the unit tangent T at a point at normal
/// offset d from S: 0, 1 (by a fallback), -1 zero, -2 below 1e-10.
int ag_pc_tangent(const double* T, double d, const double* Su, const double* Sv, const double* Suu,
                  const double* Suv, const double* Svv, double* duv);

/// 1 when uv lies on a seam of a closed direction; alt (may be null) gets
/// the (u, v) on the seam's other side; sides 1 (start) or 2 (end), 0.
int ag_srf_seam_point(AG_PC_CONTEXT* ctx, const double* uv, double* alt, int* uSide, int* vSide);
/// Seam codes per direction: 0 not on a seam, 1 the direction leads into
/// the domain, 2 out of it (across the seam), 3 along the seam.
void ag_srf_seam_side(AG_PC_CONTEXT* ctx, const double* uv, const double* duv, int* uCode,
                      int* vCode);
/// Merges a u and a v seam code with the preferred value (2 for a fit's
/// start, 1 for its end); which: 1 the u code taken, 2 the v code, 0 none.
int ag_seam_code_merge(int uCode, int vCode, int preferred, int* which);
/// Moves uv onto a nearby pole side (or a domain end) within dist: 1 when
/// it moved; code (may be null) the pole side reached (1..4) or 0.
int ag_srf_pole_snap(double dist, int exact, const double* P, double* uv, int doU, int doV,
                     int* code, AG_SURFACE* srf);

/// 1 straight within tol, 0 not, -1 null or dimension outside 1..16.
int ag_spline_is_straight(AG_SPLINE* bs, double tol);
/// Whether partials with |Su|^2 = a, Su.Sv = b, |Sv|^2 = c are degenerate
/// (one negligible, or parallel); det (may be null) gets ac - b^2.
int ag_partials_degenerate(double a, double b, double c, double* det);
/// The unit normal from the quadrant's diagonal derivative of Su x Sv where
/// the partials are degenerate (1), else Su x Sv (0); -1 when it vanishes.
int ag_srf_singular_normal(int quadrant, const double* Su, const double* Sv, const double* Suu,
                           const double* Suv, const double* Svv, double* N);
/// |v| scaled by the largest component (n = 2, 3) so that it neither
/// overflows nor underflows.
double ag_v_norm_robust(const double* v, int n);
