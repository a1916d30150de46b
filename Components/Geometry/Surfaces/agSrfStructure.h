#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Structure tests over a B-spline surface's node grid: non-empty spans,
/// clamped ends, periodic knots, closedness, degenerate sides (poles) and
/// small shape predicates. Sides of the parameter rectangle: 0 v = vmin,
/// 1 u = umax, 2 v = vmax, 3 u = umin. Knot multiplicity is shared knot
/// pointers. Every test returns 0 (or -1 where stated) for a null or
/// foreign object and writes nothing, except that the closedness detection
/// clears a form while it evaluates and restores it.
/// Threads: one thread at a time; evaluation moves the current node.

int ag_srf_num_spans_u(AG_SURFACE* srf);
int ag_srf_num_spans_v(AG_SURFACE* srf);
int ag_srf_clamped_u(AG_SURFACE* srf);
int ag_srf_clamped_v(AG_SURFACE* srf);
/// Nodes from node0 (sides 0, 3) or noden (1, 2) outward sharing its knot.
int ag_srf_side_knot_mult(AG_SURFACE* srf, int side);
int ag_srf_periodic_knots_u(AG_SURFACE* srf);
int ag_srf_periodic_knots_v(AG_SURFACE* srf);
/// 1 closed, 0 not, -1 refused or unclamped, -2 weights not proportional.
int ag_srf_closed_u_tol(AG_SURFACE* srf, double tol2);
int ag_srf_closed_v_tol(AG_SURFACE* srf, double tol2);
int ag_srf_closed_u(AG_SURFACE* srf);
int ag_srf_closed_v(AG_SURFACE* srf);
int ag_srf_side_is_pole(AG_SURFACE* srf, int side);
int ag_srf_side_end_collapsed(AG_SURFACE* srf, int side);
int ag_srf_side_repeated_cvs(AG_SURFACE* srf, int side, double tol);
int ag_srf_side_repeated_cvs_check(AG_SURFACE* srf, int side);
/// The first pole side (0..3) that (u, v) lies on, else -1.
int ag_srf_uv_pole_side(AG_SURFACE* srf, double u, double v);
/// 0 without pole flags or off the poles; side 0 -> -1, 1 -> 2, 2 -> -2,
/// 3 -> 1.
int ag_srf_uv_pole_code(AG_SURFACE* srf, double u, double v);
int ag_srf_uv_in_domain(AG_SURFACE* srf, double u, double v);
int ag_srf_corner_sides_equal(AG_SURFACE* srf);
int ag_srf_is_bezier_patch(AG_SURFACE* srf);
int ag_srf_has_nonunit_weights(AG_SURFACE* srf, double tol);
/// Closed (1) or periodic (2) structure per direction of a two-parameter
/// object; 1 when cu or cv is non-zero.
int ag_srf_detect_closed(void* obj, double knotTol, double distTol, int* cu, int* cv);
