#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Knot removal from B-spline surfaces, the inverse of knot insertion: the
/// error a removal would cause, the knot whose removal costs least, and the
/// removal of every knot whose error stays below a tolerance. A removal
/// takes one grid column (u) or row (v) out; a multiple knot loses one
/// copy and keeps its value. Rational points are worked on as (w x, w).
/// Errors are sums of absolute coordinate differences of those points.
/// Threads: one thread at a time.

/// The value answered when there is no knot to remove.
constexpr double AG_NO_KNOT_REMOVAL = 9999999.99;

/// Removes (test 0) or measures (test non-zero) the removal of the knot of
/// the current node (->node) in u (dir 0) or v (dir 1). The error in test
/// mode, else 0. err 1 for a refused surface, side other than -1, or a
/// knot that is not interior (nothing changed).
double ag_srf_remove_knot(AG_SURFACE* srf, int dir, int side, int test, int* err);
/// The least removal error over the distinct interior knots of u (which
/// 1), v (2) or both (3); its knot's node becomes current and dir says its
/// direction. AG_NO_KNOT_REMOVAL (current node kept) without candidates.
double ag_srf_best_knot_removal(AG_SURFACE* srf, int which, int* dir);
/// Removes every knot whose removal error is strictly below tol; fail 1
/// when a test failed. node0 becomes current.
void ag_srf_remove_knots_tol(AG_SURFACE* srf, double tol, int which, int* fail);
