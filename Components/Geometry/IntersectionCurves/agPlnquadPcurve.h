#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The exact parameter-space curve of a straight 3-D segment lying on a
/// planar bilinear quad (a one-patch, degree 1 x 1 surface with coplanar
/// corners, `stype` 21). The quad's parametrisation is bilinear, so the
/// segment's preimage is an arc of a hyperbola: a rational quadratic in
/// (u, v), here one span on [t0, t1] from uv0 to uv1 whose middle parameter
/// maps to the segment's 3-D midpoint.
/// Threads: one thread at a time (evaluation moves the surface's node).

/// A new 2-D curve, or null when the preimage has no usable rational form
/// (the segment's line passes the quad's singular point), the midpoint is
/// not on the quad, or the ends coincide. Nothing is left allocated on
/// failure.
AG_CURVE* ag_plnquad_segment_pcurve(AG_SURFACE* srf, const double* p0, const double* p1, double t0,
                                    double t1, const double* uv0, const double* uv1);
