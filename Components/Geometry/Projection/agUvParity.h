#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Whether a parameter point lies inside a face boundary, by counting the
/// crossings of the upward ray u = a, v > b with the boundary's parameter
/// curves, and the crossings of axis-parallel lines with one parameter
/// B-spline. The curves must be monotone in u and in v piece by piece; a
/// boundary holding a piece that is not (or non-finite data) is refused
/// with AG_UV_PARITY_FAIL rather than answered wrongly.
/// Threads: one thread at a time (the splines' current spans move).

constexpr int AG_UV_PARITY_FAIL = -2;

/// -2 before the start, -1 at the start, 0 inside, 1 at the end, 2 past
/// the end of [a, b] (b below a when increasing is 0), tolerance d.
int ag_interval_classify(int increasing, double x, double a, double b, double d);
/// Componentwise min and max of the first and last control points.
void ag_spline_end_box2(AG_SPLINE* bs, double* min, double* max);
/// v (and the parameter) where u = a meets the spline: 1 found, 0 not
/// (status 2 for a segment along the line or an unsettled root).
int ag_spline_v_at_u(double a, AG_SPLINE* bs, double* v, double* t, int* status);
int ag_spline_u_at_v(double a, AG_SPLINE* bs, double* u, double* t, int* status);
/// 1 when the spline passes above (a, b) on u = a, -1 when through it
/// within the parameter tolerance, 0 otherwise.
int ag_spline_ray_test(double a, double b, AG_SPLINE* bs, int* status);

/// Crossings of the upward ray from (a, b) with the edge's parameter curve,
/// or -1 when the point lies on it.
int ag_tedge_ray_count(double a, double b, AG_TEDGE* te, int* tangential);
/// The vertex rule at the end of the B-spline bs of te: 1, 0 or -1.
int ag_boundary_vertex_parity(double a, double b, double o, AG_TEDGE* te, AG_SPLINE* bs);
/// 1 on the face's side of the boundary (inside an outer one, outside an
/// inner one), 0 on the other side, -1 on it, AG_UV_PARITY_FAIL when the
/// boundary cannot be classified.
int ag_boundary_uv_parity(double a, double b, AG_TEDGE* first, int outer, int* tangential);
/// 1/2, 1/4, 3/4, 1/8, ... for i = 2, 3, 4, 5, ...
double ag_dyadic_fraction(int i);

/// Every crossing of the line u = a (values v) or v = a (values u) with a
/// face's boundaries, from the first boundary of its ring, added in
/// ascending order to *cross (made on first use); vertices where the
/// boundary touches the line and turns back, and pieces along the line,
/// go to *touch when given. Values outside the surface's domain by
/// rounding are clamped into it. *status 1 when a solver failed.
int ag_face_cross_u(double a, AG_BOUNDARY* first, AG_CP_LIST** cross, AG_CP_LIST** touch,
                    int* status);
int ag_face_cross_v(double a, AG_BOUNDARY* first, AG_CP_LIST** cross, AG_CP_LIST** touch,
                    int* status);
/// Clamps every value of the list into the u (index 0) or v (1) range of
/// the domain of the boundary's face's surface; the number changed.
int ag_cross_list_clamp(AG_BOUNDARY* b, int index, AG_CP_LIST* list);

/// A point well inside the face: the middle (0.48 / 0.52) of the widest
/// inside interval of an iso-u line through the first boundary's box (15
/// lines at dyadic fractions), else of an iso-v line (127 lines), accepted
/// when its squared width reaches tol. 1 found (u, v written), 0 not
/// (outputs unchanged); *tangential 1 when a crossing solver failed.
int ag_face_interior_uv(AG_FACE* face, double* u, double* v, double tol, int* tangential);
