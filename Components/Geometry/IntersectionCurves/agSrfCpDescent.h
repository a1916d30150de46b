#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Closest point of a surface to a 3-D point P inside a rectangle of its
/// parameter plane, by bounded descent on f(u, v) = |S(u, v) - P|^2: each
/// iteration tries a Newton step, then steepest descent, then an axis (or
/// boundary) direction, each followed by the line search of
/// agSrfCpLineSearch.h. At most 40 iterations; the search allocates
/// nothing (records and vectors live on the stack).
/// Threads: one thread at a time per surface (evaluation moves its
/// current node).

/// Rectangle {umin, vmin, umax, vmax}, the order of a surface domain.
using AG_UV_RECT = double[4];

/// The surface at (u, v) with respect to P: point S, partials Su and Sv,
/// unit normal N, gradient (fu, fv) = 2 (S - P) . (Su, Sv), f = |S - P|^2.
struct AG_SRF_DIST_EVAL {
    double S[3];
    double Su[3];
    double Sv[3];
    double N[3];
    double g[2];
    double f;
};

/// The largest grid count each way of `ag_srf_closest_point_grid`: a
/// 1024 x 1024 sample grid.
inline constexpr int AG_SRF_CP_GRID_MAX = 1022;

/// Grid scan of (nu + 2) x (nv + 2) samples of the rectangle (counts of -1
/// to AG_SRF_CP_GRID_MAX; larger counts are refused as unusable input
/// before any evaluation), then descent from the best sample with the step selector
/// max(nu, nv) - 1. 1 found (dist the distance), 0 the descent used its
/// iterations (u, v the last point, dist the grid's distance), -1 an
/// evaluation failed or the input is unusable.
int ag_srf_closest_point_grid(AG_SURFACE* srf, const double* rect, const double* P, int nu, int nv,
                              double* u, double* v, double* dist);
/// Descent from (u, v): 1 converged (dist written), 0 not within 40
/// iterations, -1 evaluation failure at the start or unusable input.
int ag_srf_closest_point_descend(AG_SURFACE* srf, const double* rect, const double* P, double* u,
                                 double* v, int a, double* dist);
/// Fills the record at (u, v); the normal evaluation's status (negative
/// on failure).
int ag_srf_dist_eval(double u, double v, const double* P, AG_SURFACE* srf, AG_SRF_DIST_EVAL* rec);

/// Position of (u, v): 0 inside; 1..4 on the sides v = vmin, u = umax,
/// v = vmax, u = umin; 5..8 the corners (umax, vmin), (umax, vmax),
/// (umin, vmax), (umin, vmin); -1 outside by more than sqrt(eps).
int ag_uv_rect_position(const double* rect, double u, double v);
/// 1 when the direction leaves the rectangle at that position (a code of
/// 0 or less is returned as it is).
int ag_uv_dir_leaves_rect(int code, const double* dir);
/// The feasible axis direction with the more negative slope at a boundary
/// position: 0 with it, 2 when none descends, -1 for a code outside 1..8.
int ag_uv_rect_boundary_dir(double fu, double fv, int code, double* dir);
/// Shortens the step (du, dv) so that it stops at the rectangle's side.
void ag_uv_step_clip(double* step, const double* rect, double u, double v);
/// The knot cell holding (u, v), a cell boundary counting for the side the
/// direction leaves towards.
void ag_srf_knot_cell(double u, double v, const double* dir, double* cell, AG_SURFACE* srf);

/// One strategy each (1 converged, 0 moved, -1 failed) and one iteration
/// (Newton, then gradient, then axis; 1 or 0).
int ag_srf_cp_iteration(AG_SRF_DIST_EVAL* rec, double* u, double* v, const double* P,
                        AG_SURFACE* srf, const double* rect, int a);
int ag_srf_cp_newton_step(AG_SRF_DIST_EVAL* rec, double* u, double* v, const double* P,
                          AG_SURFACE* srf, const double* rect, int a);
int ag_srf_cp_gradient_step(AG_SRF_DIST_EVAL* rec, double* u, double* v, const double* P,
                            AG_SURFACE* srf, const double* rect, int a);
int ag_srf_cp_axis_step(AG_SRF_DIST_EVAL* rec, double* u, double* v, const double* P,
                        AG_SURFACE* srf, const double* rect, int a);
/// Line search along the unit direction from (u, v), the initial step from
/// the knot cell (a < 0) or the rectangle (a >= 0).
int ag_srf_cp_ray_search(AG_SRF_DIST_EVAL* rec, double* u, double* v, const double* P,
                         AG_SURFACE* srf, const double* rect, int a, const double* dir);
