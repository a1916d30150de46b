#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The four sides of a one-patch (Bezier) surface as one-span B-splines,
/// copied exactly from the first or last row or column of the control net
/// (the patch's own weights kept), so the intersection code can treat a
/// patch's boundary like any other curve. A surface with a custom
/// evaluator gives its iso curve instead. A surface of more than one patch
/// is refused (null): the copy of a row or column would not be a side.
/// out, when given, must match the side's degree, dimension and rational
/// kind; it is overwritten in place and returned (null when it does not).
/// Threads: one thread at a time.

/// side 0: u = u0, 1: u = u1; the curve runs in v.
AG_SPLINE* ag_patch_edge_at_u(int side, AG_SURFACE* srf, AG_SPLINE* out);
/// side 0: v = v0, 1: v = v1; the curve runs in u.
AG_SPLINE* ag_patch_edge_at_v(int side, AG_SURFACE* srf, AG_SPLINE* out);

/// The same two routines under the names the surface intersection engine
/// calls them by, in its argument order.
AG_SPLINE* ag_srf_side_curve_u(int side, AG_SURFACE* srf, AG_SPLINE* out);
AG_SPLINE* ag_srf_side_curve_v(int side, AG_SURFACE* srf, AG_SPLINE* out);
