#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// One polynomial span held in its rational, Bezier and power forms at once,
/// and the test whether a point lies on a span.
/// Threads: one thread at a time.

/// The point-on test of a single Bezier segment: 1 when P lies on it (its
/// parameter in t), 0 when not or when the test fails.
int ag_span_point_on_spline(AG_SPLINE* bs, const double* P, double* t);
