#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The first crossing of an iso-parameter line with a boundary when coming
/// from below (vertical line u = a: smallest v) or from the left
/// (horizontal line v = a: smallest u), with the trimming edge, the edge
/// curve's parameter there and a hit flag: 0 a clean crossing inside a
/// span, 1 at an end point of a B-spline or within the knot tolerance of
/// one of its knots, 2 along a B-spline lying on the line. A flagged hit
/// replaces the best even when it lies higher, so that the caller sees the
/// ambiguity and moves its line. *status 1 when a solver failed (never
/// cleared by a later success). The `_v` twins exchange u and v.
/// Threads: one thread at a time (the splines' current spans move).

int ag_spline_lowest_end_u(double x, AG_SPLINE* bs, double* best, double* t, int* hit);
int ag_spline_lowest_end_v(double x, AG_SPLINE* bs, double* best, double* t, int* hit);
int ag_spline_lower_v_at_u(double a, AG_SPLINE* bs, double knotTol, double* best, double* t,
                           int* hit, int* status);
int ag_spline_lower_u_at_v(double a, AG_SPLINE* bs, double knotTol, double* best, double* t,
                           int* hit, int* status);
int ag_tedge_lowest_cross_u(double a, AG_TEDGE* te, double knotTol, double* best, double* t,
                            int* hit, int* status);
int ag_tedge_lowest_cross_v(double a, AG_TEDGE* te, double knotTol, double* best, double* t,
                            int* hit, int* status);
/// 1 when a crossing was written, -1 when none (best unchanged). The
/// tolerance argument is replaced by 10 x the parameter tolerance.
int ag_boundary_lowest_cross_u(double a, AG_BOUNDARY* b, double tol, double* best, AG_TEDGE** te,
                               double* t, int* hit, int* status);
int ag_boundary_lowest_cross_v(double a, AG_BOUNDARY* b, double tol, double* best, AG_TEDGE** te,
                               double* t, int* hit, int* status);

/// One side of a cut through its face: gcon -2 and the twin in the same
/// boundary (a stored class; a class still to compute is not -2).
int ag_tedge_is_smooth_seam(AG_TEDGE* te);
