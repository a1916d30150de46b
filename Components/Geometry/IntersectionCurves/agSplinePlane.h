#pragma once

#include "Components/Geometry/Kernel/agEvalWorkPrivate.h"
#include "Components/Geometry/Kernel/agRecords.h"

/// The parameter where a B-spline crosses a plane (point P0, normal N):
/// where f(t) = (P0 - C(t)) . N vanishes to within tol. Newton's iteration
/// kept inside the interval, restarted from the interval's ends at the 15th
/// and 16th evaluation, switching to Brent's method once a sign change is
/// bracketed (from the 6th evaluation on), at most 16 evaluations.
///
/// Each returns the number of evaluations made when a crossing was found
/// (at least 1) and 0 when none was: the curve runs parallel to the plane
/// where it is evaluated, it stays on one side, or the input is unusable (a
/// normal of zero length, non-finite data, tol not above 0), in which case
/// nothing is evaluated and nothing written. The span variants restore the
/// spline's current span. Threads: one thread at a time.

/// Interval: the whole spline. P (dim doubles, may be null) receives the
/// point at the result, or at the caller's t when none was found.
int ag_spline_plane_param(AG_SPLINE* bs, double* t, const double* P0, const double* N, double* P,
                          double tol);
/// Interval: the current span.
int ag_span_plane_param(AG_SPLINE* bs, double* t, const double* P0, const double* N, double* P,
                        double tol);
/// Interval: the current span; point and first derivative go into the
/// caller's output list (two entries), which holds the last evaluation.
int ag_span_plane_param_list(AG_SPLINE* bs, double* t, double tol, const double* P0,
                             const double* N, AG_OUT_NODE* list);
/// Root of f between ta and tb (fa, fb of opposite signs) by Brent's method.
double ag_spline_plane_brent(AG_SPLINE* bs, double ta, double tb, double fa, double fb,
                             const double* P0, const double* N, double tol);
/// f at t for the root finder; context is an AG_SPLINE_PLANE_CTX.
double ag_spline_plane_dist_cb(double t, void* context);

struct AG_SPLINE_PLANE_CTX {
    AG_SPLINE* bs;
    const double* P0;
    const double* N;
};

/// ag_span_plane_param against many planes on one span: the span at
/// bs->node is read once, when the search is made, for the iterations of
/// every find (the same evaluations, so the same answers). Valid while the
/// spline's knots, points and current span are left as they were.
class AgSpanPlaneSearch {
public:
    explicit AgSpanPlaneSearch(AG_SPLINE* bs);
    /// ag_span_plane_param(bs, t, P0, N, P, tol).
    int find(double* t, const double* P0, const double* N, double* P, double tol);

private:
    AG_SPLINE* bs_;
    AG_CNODE* node_;
    agPrivate::SplineSpan span_;
    bool gathered_ = false;
};
