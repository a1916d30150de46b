#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Iso-parameter curves and boundary curves of B-spline surfaces, the
/// sides of the parameter rectangle as 2-D lines, and the row blocks that
/// the compact-surface code builds on.
///
/// An iso curve keeps the surface's degree, knots (with their sharing),
/// form and rational kind in the running direction; its control points
/// are blended from the control points of the fixed direction. A surface
/// rational only in the fixed direction gives a polynomial curve. Results
/// are new objects owned by the caller. Threads: one thread at a time;
/// extraction moves the surface's current node.

/// direction 0: fixed u (curve along v); 1: fixed v. Null for a refused
/// surface or a parameter outside the domain by more than the parameter
/// tolerance (one within it is snapped to the end). out, when it has the
/// running direction's degree, span count, dimension and rational presence,
/// is filled and returned instead of a new spline.
AG_SPLINE* ag_srf_iso_curve(int direction, double t, AG_SURFACE* srf, AG_SPLINE* out);
AG_SPLINE* ag_srf_iso_u(double t, AG_SURFACE* srf, AG_SPLINE* out);
AG_SPLINE* ag_srf_iso_v(double t, AG_SURFACE* srf, AG_SPLINE* out);
AG_CURVE* ag_srf_iso_u_curve(double t, AG_SURFACE* srf, AG_SPLINE* out);
AG_CURVE* ag_srf_iso_v_curve(double t, AG_SURFACE* srf, AG_SPLINE* out);

/// The boundary spline of side 0..3 (sides 2 and 3 run backwards over the
/// same parameter interval as sides 0 and 1); null for a pole side.
AG_SPLINE* ag_srf_side_spline(AG_SURFACE* srf, int side);
AG_CURVE* ag_srf_side_curve(AG_SURFACE* srf, int side);
/// The four sides in order 0..3 as one curve (pole sides left out).
AG_CURVE* ag_srf_boundary_curve(AG_SURFACE* srf);
/// The side of the parameter rectangle as a 2-D degree-1 line.
AG_SPLINE* ag_srf_uv_side_spline(AG_SURFACE* srf, int side);
AG_CURVE* ag_srf_uv_side_curve(AG_SURFACE* srf, int side);
AG_CURVE* ag_srf_uv_boundary_curve(AG_SURFACE* srf);
/// Gives the side-th trimming edge of the boundary the surface's side
/// curve as its edge (tolerance 0, not reversed); returns the curve.
AG_CURVE* ag_boundary_set_side_edge(int side, AG_BOUNDARY* boundary, AG_SURFACE* srf);
void ag_iso_curve_free(void** ob);
void ag_srf_side_spline_free(void** ob);

/// Copies count + 1 nodes from first (along unext when alongU is
/// non-zero, else vnext) into four-double slots of out, from the end of
/// the array backwards when forward is 0. kind 1 multiplies plain
/// rational points by their weights, -1 copies homogeneous ones, 0 copies
/// dim coordinates. 0, or -1 when the nodes run out or dim + weight > 4.
int ag_snode_row_gather(int countMinus1, AG_SNODE* first, int forward, int kind, int alongU,
                        double* out, int dim);
/// de Boor in place on the slots of a gathered row for degree - mult
/// levels over the 2 degree knots around the span; the point at t into
/// out (divided by its weight when rational, a zero weight read as 1).
int ag_row_deboor(double t, int mult, const double* knots, double* work, int degree, int rational,
                  double* out, int dim);
/// One factor of the basis recurrence between the knots at a and b: 1 for
/// one shared knot; for equal values 0 (side 0) or 1 (side 1); else
/// (t - b)/(a - b) for side 0, (a - t)/(a - b) for side 1.
double ag_basis_ratio(double t, const double* a, const double* b, int side);
/// The degree + 1 basis values at t over the 2 degree knots around the
/// span (values, in reversed order for a reversed knot array); the first
/// count of them into out. -1 for bad arguments.
int ag_basis_values(double t, const double* const* knots, int degree, int count, double* out);
/// Sum of basis[i] times the count control points from first (along vnext
/// when alongV is set, else unext; backwards when forward is 0). kind as
/// for the gather; rational sums are divided by the weight sum, which is
/// stored after the coordinates when keepWeight is set.
void ag_snode_row_combine(AG_SNODE* first, int dim, double* out, int count, int forward, int kind,
                          int keepWeight, int alongV, const double* basis);
