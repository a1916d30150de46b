#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Whether a point lies on a curve within a distance, and where: at an end
/// of a span or at an interior perpendicular foot. Work goes span by span on
/// one-span Bezier copies after box tests at every level, so most of a
/// curve is skipped. The distance is the caller's tolerance raised to the
/// point tolerance. The splines' current spans are restored; copies are
/// freed before return.
/// Threads: one thread at a time.

struct AG_PT_NEAR {
    int near_end;
    double end_t;
    double end_P[3];
    double end_dist;
    int has_foot;
    double foot_t;
    double foot_P[3];
    double foot_dist;
};

/// 1 when a spline of the curve lies within the distance of P (the result
/// of the first spline that answers; the spline holding the hint parameter,
/// when given, is tried first), else 0.
int ag_curve_point_near(const double* P, AG_CURVE* curve, const double* hint, double tol,
                        AG_PT_NEAR* result);
/// 1 when some span lies within the distance; the result holds the nearest
/// end and the nearest foot over all spans (the earlier span on a tie).
int ag_spline_point_near(const double* P, AG_SPLINE* bs, double tol, AG_PT_NEAR* result);
/// The test on one Bezier span.
int ag_bez_point_near(const double* P, AG_SPLINE* span, double tol, AG_PT_NEAR* result);
/// 1 when the box of the current span's control points lies within the
/// squared distance d2 of P.
int ag_span_hull_near_point(const double* P, double d2, AG_SPLINE* bs);
