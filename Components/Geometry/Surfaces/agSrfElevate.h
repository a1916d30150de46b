#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Degree elevation of B-spline surfaces: new surfaces of one degree more
/// in u, v or both with the same shape. Every distinct knot of the raised
/// direction gains one multiplicity. The rows (columns) are raised as
/// curves in homogeneous coordinates, so rational surfaces are raised
/// exactly; the result keeps the input's rational storage.
/// Threads: one thread at a time.

/// Null for a refused surface, a degree of 32 or more, or a direction not
/// clamped at both ends.
AG_SURFACE* ag_srf_elevate_u(AG_SURFACE* srf);
AG_SURFACE* ag_srf_elevate_v(AG_SURFACE* srf);
AG_SURFACE* ag_srf_elevate_uv(AG_SURFACE* srf);
/// Raises the degree of a direction of one span (dir 0 u, 1 v) by one in
/// place with the Bezier rule: one knot-only line in front, one line of
/// control points at the end, the points in between blended. Plain
/// rational points are raised in homogeneous form and stored plain again.
/// The attribute list is dropped. 1, or 0 with nothing changed for a
/// refused surface, a direction of more than one span or not clamped, or
/// an allocation that fails.
int ag_srf_bezier_elevate(AG_SURFACE* srf, int dir);
/// One step of the elevation in u, on R's current row (a copy of S's
/// row): a node after every run of nodes sharing a u knot, so every
/// distinct knot gains one multiplicity; with points set the row's control
/// points are raised from S's degree as a curve (homogeneous when
/// rational) and the nodes of the first run become knot-only. Returns the
/// row's new first control-point node and the number of distinct knots in
/// count; null (row unchanged) for refused input, a row not clamped at
/// both ends, or failed allocation. Rows are linked in v afterwards with
/// ag_snode_link_rows.
AG_SNODE* ag_snode_row_elevate(AG_SURFACE* S, AG_SURFACE* R, int with_points, int* count);
/// Links the nodes of two rows that lie next to each other in v, from the
/// given nodes leftwards and then rightwards, where a's vnext and b's
/// vprev are both still null.
void ag_snode_link_rows(AG_SNODE* a, AG_SNODE* b);
/// Splits a one-patch surface A at u = x (de Casteljau along u): A keeps
/// [x, umax], B (a surface of A's degrees, dimension and rational
/// presence, overwritten) receives [umin, x]. For a BEZIER01 surface x is
/// the fraction of the domain. 1, or 0 for refused input (a split value
/// not strictly inside the domain, non-finite, or shapes that differ;
/// nothing changed then).
int ag_srf_bezier_split_u(AG_SURFACE* A, double x, AG_SURFACE* B);
int ag_srf_bezier_split_v(AG_SURFACE* A, double x, AG_SURFACE* B);
/// 1 when B continues A in u (v): equal degrees, span counts across and
/// rational flags, and A's last column (row) meeting B's first one in
/// knots (within the parameter tolerance) and points (within the point
/// tolerance); else 0.
int ag_srf_joins_u(AG_SURFACE* A, AG_SURFACE* B);
int ag_srf_joins_v(AG_SURFACE* A, AG_SURFACE* B);
/// Appends B to A in u (v) with a joint of full multiplicity (B's domain
/// shifted to start at A's end); B is freed and *B cleared. Surfaces that
/// do not join, or are not clamped in the direction, are left as they are.
void ag_srf_join_u(AG_SURFACE* A, AG_SURFACE** B);
void ag_srf_join_v(AG_SURFACE* A, AG_SURFACE** B);
/// The callers' names of the same.
AG_SURFACE* ag_srf_raise_u_degree(AG_SURFACE* srf);
AG_SURFACE* ag_srf_raise_v_degree(AG_SURFACE* srf);
