#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Knot insertion into B-spline surfaces and the clamping of their ends.
///
/// Insertion refines the node grid in place without changing the surface:
/// each inserted knot adds a column (u) or row (v) of nodes sharing the
/// inserted knot pointer. Plain rational control points are blended in
/// homogeneous space and stored plain again; homogeneous ones are blended
/// as they are. Threads: one thread at a time.

/// Inserts t up to k times in u (v); a knot within tol of t counts as t.
/// The number inserted; 0 for t within tol of the domain ends, NaN, a full
/// multiplicity or a refused surface.
int ag_srf_insert_knot_u_raw(double t, int k, AG_SURFACE* srf, double tol);
int ag_srf_insert_knot_v_raw(double t, int k, AG_SURFACE* srf, double tol);
/// The same, resetting the box when something was inserted.
int ag_srf_insert_knot_u(double t, int k, AG_SURFACE* srf, double tol);
int ag_srf_insert_knot_v(double t, int k, AG_SURFACE* srf, double tol);
/// One knot into a periodic direction keeping its control data periodic:
/// 1 when inserted, else 0.
int ag_srf_insert_knot_u_periodic(double t, AG_SURFACE* srf, double tol);
int ag_srf_insert_knot_v_periodic(double t, AG_SURFACE* srf, double tol);
/// dir 0 u, 1 v: the periodic path for t in the wrapped part of a periodic
/// direction, else the plain one.
int ag_srf_insert_knot(double t, int k, AG_SURFACE* srf, int dir, double tol);
/// Every distinct interior knot of the spline with its multiplicity.
void ag_srf_insert_curve_knots(AG_SURFACE* srf, AG_SPLINE* bs, int dir);
/// Re-clamps the u (v) knot vector to full multiplicity at a and b (the
/// start moves to a when a lies in the first span, the end to b when b lies
/// in the last), in place.
void ag_srf_clamp_u(double a, double b, AG_SURFACE* srf);
void ag_srf_clamp_v(double a, double b, AG_SURFACE* srf);
/// su, sv: -2 leave, -1 start, 1 end, 0 both. 0 done, 1 bad argument, 2
/// bad start, 3 bad end.
int ag_srf_clamp_ends(AG_SURFACE* srf, int su, int sv);
/// A copy with one knot in the middle of each closed direction of a single
/// span; null when no direction qualifies.
AG_SURFACE* ag_srf_subdivide_closed(AG_SURFACE* srf);
