#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Polyline parameters of curves by recursive bisection: each chord stays
/// within a distance tolerance of the curve and its sagitta within a ratio
/// of its length. Three kinds of curve:
///   1  a B-spline over [t0, t1], distances in its own dimension;
///   2  the surface over the straight (u, v) segment from uv0 to uv1,
///      parameters s in [0, 1], 3-D distances;
///   3  the surface over a 2-D B-spline in its parameter plane on
///      [t0, t1], 3-D distances.
/// Status: 0 success, 1 capacity below 2 or used up, 2 more than 99 nested
/// bisections. Threads: one thread per curve and surface.

/// The parameters in ascending order into out (at most capacity); returns
/// their count minus one (the number of chords), 0 on failure.
int ag_polyline_params(double ratioTol, double distTol, double* out, int capacity, int kind,
                       AG_SPLINE* bs, AG_SURFACE* srf, double t0, double t1, const double* uv0,
                       const double* uv1, int* status);
/// Kind 2 of the above.
int ag_srf_uv_line_polyline(AG_SURFACE* srf, const double* uv0, const double* uv1, double ratioTol,
                            double distTol, double* out, int capacity, int* status);
/// 1 when the unit tangents from the left and from the right at t turn by
/// more than about 3.6 degrees (dot product below 0.998).
int ag_spline_has_corner_at(double t, void* ob);
/// A B-spline's polyline over [t0, t1] with every tangent corner at a knot
/// among the vertices: the number of chords, 0 on failure.
int ag_spline_polyline(AG_SPLINE* bs, double t0, double t1, double ratioTol, double distTol,
                       double* out, int capacity, int* status);
