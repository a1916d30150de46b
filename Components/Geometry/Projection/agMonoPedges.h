#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Parameter curves of trimming edges made monotone: every B-spline of a
/// tedge's pedge ends up with u and v each never rising or never falling,
/// and with a control polygon that runs one way in each coordinate, which
/// the point-in-face and iso-line crossing tests rely on. The gaps between
/// neighbouring pedges are closed first (a straight edge is inserted along
/// a collapsed surface side when two neighbours end apart on it).
///
/// Direction codes: 1 rising, -1 falling, 0 none or mixed, 2 flat.
/// Failures are reported through the library's status hook (6156, 6077,
/// 6085) and leave the splits already made. Everything is changed in place
/// on the caller's edges and curves. Threads: one thread at a time.

/// Closes the gaps of the run first..last (following next) and splits its
/// pedges at their turning points; an edge whose every piece split cleanly
/// gets mono 1. *status non-zero on failure.
void ag_te_pedges_mono(AG_TEDGE* first, AG_TEDGE* last, AG_SURFACE* srf, int* status);
/// Joins every edge of the run with its next (endMode 1 or 3 also the edge
/// before first with first, 2 or 3 last with the edge after it): the
/// largest join code, -1 for a missing end edge, -2 when a join inside the
/// run fails.
int ag_te_pedges_join(AG_TEDGE* first, AG_TEDGE* last, AG_SURFACE* srf, int endMode);
/// 0 the ends coincided, 1 closer than 2.2e-15, 2 than the parameter
/// tolerance, 3 than the point tolerance, 10 farther; 20 a pole edge was
/// inserted between them; -1 a pedge is missing.
int ag_te_pedge_join_pair(AG_TEDGE* prev, AG_TEDGE* next, AG_SURFACE* srf);

/// The first parameter after the start where u or v turns (a knot of
/// multiplicity degree may be inserted there); the end knot when the spline
/// is monotone.
double ag_bs_first_turn(AG_SPLINE* bs, int* status);
/// Inserts midpoint knots into the spans from first to last until their
/// control polygons are monotone; at most 32 calls share the counter.
void ag_bs_refine_mono_run(AG_CNODE* first, AG_CNODE* last, AG_SPLINE* bs, double tol, int* calls,
                           int* status);
/// The smallest parameter in (1e-9, 1 - 1e-9) where du or dv of a Bezier
/// span on [0, 1] vanishes (coordinates with a skip flag left out); -1 none.
double ag_bez_turn_param(AG_SPLINE* bez, int skipU, int skipV);
/// Direction code of the m + 1 control points from first (coordinate 0 u,
/// 1 v); differences below tol are flat.
int ag_cpoly_mono(int m, double tol, AG_CNODE* first, int coord, int rat = 0, int dim = 2);
/// The first significant change at the start (end 0) or walking back from
/// the last point (end 1): 1, -1, or 0 when none.
int ag_cpoly_end_dir(int m, int end, double tol, AG_CNODE* first, int coord, int rat = 0,
                     int dim = 2);
/// Parameter of the extremum of one coordinate of a quadratic span (node
/// the span's first node); root chooses the sign of the rational root.
double ag_bs_quad_extremum(AG_CNODE* node, int coord, int rational, int root);
/// Snaps the second control point's u (else v) to the first's when they
/// differ by less than 2.2e-15, and the same at the end.
void ag_bs_snap_end_tangents(AG_SPLINE* bs);
/// The start step on bs and the end step on the spline before it.
void ag_bs_snap_joint_tangents(AG_SPLINE* bs);
/// 0 when the full-multiplicity knot at node is a turning point, else 1.
int ag_bs_knot_is_turn(AG_SPLINE* bs, AG_CNODE* node);
