#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Compatible B-spline sets: splines of one dimension and degree with the
/// same number of spans refitted onto one averaged breakpoint vector, each
/// within a tolerance of its input, and then given the union of the
/// breakpoints, so that all results share degree and knots and can be
/// combined control point by control point (skinned surfaces). The two
/// splines of a pair are made compatible by the kernel's own routine
/// (agCompat.h); this is the version for a whole set that may move
/// breakpoints.
/// Results are new splines owned by the caller. Threads: one thread at a
/// time.

/// Refits each of count splines onto the mean of their breakpoints within
/// tol and writes the new splines into out (cleared on entry). Every input
/// is re-parametrised in place onto the averaged domain. 0 success; 1 not
/// a compatible set (fewer than two splines, a null array or spline,
/// different dimension or degree, a periodic first spline with an open
/// other); 2 the span counts differ or some span has zero length; 3 a
/// refit failed (no outputs are left).
int ag_splines_make_compatible(int count, AG_SPLINE** splines, double tol, AG_SPLINE** out);

/// A new spline on the n + 1 target breakpoints breaks (n the spline's
/// span count) that follows spline within tol; the spline is not changed.
/// Knots are added where needed, up to 128 n + 1 spans. 2 the fit is
/// within tol and every breakpoint image within accept of the input's
/// (or no knot had to move); 1 within tol but some breakpoint image moved
/// further; 0 the span limit came first (the last spline is still
/// written); -1 a null argument; -2 the refit failed (nothing written).
int ag_spline_fit_to_breaks(AG_SPLINE* spline, const double* breaks, double tol, double accept,
                            AG_SPLINE** out);
