#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Cubic skinning with refinement in the cross direction: every cross
/// curve (the curve through the j-th control points of the input curves)
/// is first interpolated on its own chord-length parameters; then all are
/// solved again on one shared knot vector (the average of the first pass's
/// knots), and wherever a span of a new cross curve strays from its
/// first-pass curve by more than the tolerance of the span (x times its
/// parameter step), every cross curve gets a further data point in that
/// span (taken on its first-pass curve) and the shared knots the span's
/// middle. The input curves stay exact iso curves of the result.
/// Threads: one thread at a time (evaluation moves current spans).

/// Surface through a compatible 3-D B-splines linked by next, as
/// ag_srf_skin_curves (same lists, end codes and uniform flag). x <= 0
/// refines nothing. Status 0; 1 a first-pass interpolation failed or the
/// input is unusable; 2 a later interpolation failed. Null for a status.
/// The refinement stops at 1024 times the starting span count.
AG_SURFACE* ag_srf_skin_curves_refined(int a, AG_SPLINE* first, double x, AG_CP_LIST* startList,
                                       AG_CP_LIST* endList, int startCode, int endCode,
                                       int uniform, int* status);
/// The same on chord-length parameters (uniform flag off).
AG_SURFACE* ag_srf_skin_curves_tol(int a, AG_SPLINE* first, double x, AG_CP_LIST* startList,
                                   AG_CP_LIST* endList, int startCode, int endCode, int* status);

/// The end legs of a new cubic cross curve K from the first-pass curve C
/// through the same data: K starts where C starts and its second control
/// point lies |K0 D1| / 3 along C's first leg (the start point itself with
/// code 3; no direction when C's leg is shorter than the point tolerance);
/// the end likewise from C's last leg and Dm, the second-to-last datum.
void ag_skin_end_tangents_from_spline(AG_SPLINE* K, AG_SPLINE* C, const double* D1,
                                      const double* Dm, int startCode, int endCode);
/// 1 when the current span of S follows C between C's parameters t0 and
/// t1 within d: at n (at least 1) evenly spread parameters of C, the point
/// where S's span crosses the plane through C(t) normal to C'(t) (started
/// at the same fraction of the span, found within d / 10) lies within d of
/// C(t). 0 when one does not, or when a tangent or crossing is missing.
int ag_skin_span_deviation_ok(AG_SPLINE* C, double t0, double t1, double d, int n, AG_SPLINE* S);
/// 1 when the polyline through count points from first (dim coordinates
/// each) is not longer than length; the sum stops once past it.
int ag_polyline_within_length(const AG_CPOINT* first, int count, int dim, double length);
/// Every control point of bs takes P's coordinates (weights kept).
void ag_spline_set_all_points(const double* P, AG_SPLINE* bs);
