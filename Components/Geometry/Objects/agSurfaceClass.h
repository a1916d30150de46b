#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The B-spline surface class `AG_SURFACE` (class 20, a two-parameter
/// object): its structural check and comparison, print, stream record,
/// copy, free and size, boxes and transforms of its control points,
/// evaluation from a quadrant, spans, knots, iso curves, drawing, point
/// tests, and the split of a surface at a parameter.
///
/// The surface algorithms (copies, patch evaluation, boxes, projections,
/// knot insertion, trimming, iso curves) are reached through the kernel's
/// service table; a missing entry gives the operation's failure result.
/// Threads: one thread at a time; queries move the surface's current node.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_surface_register(AG_CLASS_RECORD** table);

/// Splits *A at t in direction 1 (u) or 2 (v): *A keeps the part before t,
/// *B gets the part after. t within the knot tolerance of the start hands
/// the whole surface to *B (A null); of the end leaves *B null. 0, or -1 for
/// another direction, an unreadable domain or a failed step, -2 for a null
/// A, -3 when *A is not a surface.
int ag_srf_split_at(double t, int direction, AG_SURFACE** A, AG_SURFACE** B);

/// A new B-spline of dimension dim (the surface's when 0; null when
/// negative) with the degree, span count, rational flag and form of the
/// surface's u (v) direction and exactly its knot vector; its control
/// points are not set. Equal consecutive knots share one value.
AG_SPLINE* ag_srf_u_knot_spline(AG_SURFACE* srf, int dim);
AG_SPLINE* ag_srf_v_knot_spline(AG_SURFACE* srf, int dim);
