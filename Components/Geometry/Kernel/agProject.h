#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Projection of points onto B-splines and curves.
/// Threads: one thread at a time.

/// Parameter of the point of the B-spline closest to P: 1 found, 0 not,
/// negative on failure.
int ag_spline_closest_param(AG_SPLINE* bs, const double* P, double* t);
