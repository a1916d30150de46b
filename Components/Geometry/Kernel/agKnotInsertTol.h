#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Knot insertion at the library's parameter tolerance, the form chosen by
/// the spline: the periodic way for a periodic spline, else the open way.
/// Threads: one thread at a time.

/// Raises the multiplicity of the knot at t to k (t within the parameter
/// tolerance of an existing knot counts as that knot; nothing within it of
/// the domain's ends); returns the number of knots inserted, 0 for a null
/// spline.
int ag_spline_insert_knot_tol(double t, int k, AG_SPLINE* bs);
