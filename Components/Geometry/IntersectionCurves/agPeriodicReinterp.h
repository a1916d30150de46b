#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Local editing of a closed curve: a periodic cubic B-spline (form 2)
/// made to pass through new points at the knots of an index range,
/// leaving the rest of the loop unchanged, optionally with the range's
/// knots moved to follow the chord lengths of the new points.
///
/// Knot index i is the knot of the node i steps after node0 (0 .. s - 1
/// for s spans); the point at knot i sits over control point i + 1. The
/// range runs from i0 to i1 and wraps through the seam when i1 < i0; it
/// holds m = i1 - i0 + 1 points (+ s when wrapping) and may be the whole
/// loop (m = s). The points come as a chain of point nodes, one per knot of
/// the range; for a rational spline each carries its weight after its
/// coordinates and the interpolation is made in homogeneous form.
/// Threads: one thread at a time.

/// Status 0, or 1 when the range is unusable (indices outside 0 .. s - 1,
/// too few points, a spline that is not a periodic cubic with at least
/// three spans) or the solve reported trouble. A null spline does nothing.
void ag_spline_periodic_reinterp(AG_SPLINE* bs, int i0, int i1, int reparam, AG_CPOINT* points,
                                 int* status);
/// The range's knots placed by the chord lengths of the points between
/// the spline's points at the knots before and after the range; the
/// period stays. 0 done, 1 unusable input (nothing changed).
int ag_spline_periodic_range_knots(AG_SPLINE* bs, int i0, int i1, AG_CPOINT* points);
/// The range's control points solved so that the spline passes through
/// the points at the range's knots (cyclic for the whole loop); the
/// periodic tail is renewed. Status 0, 1 unusable input, 2 solver trouble.
void ag_spline_periodic_range_solve(AG_SPLINE* bs, int i0, int i1, AG_CPOINT* points,
                                    int* status);
