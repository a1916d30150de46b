#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Exact conic arcs as rational quadratic B-splines: one span from three
/// control points and a middle weight, from a shoulder point, from a rho
/// value, from the classical parametrisations of parabolas, hyperbolas and
/// ellipses (ellipses of any opening in up to four spans), and the
/// approximation of a parametric curve by conic spans through bisection.
///
/// Arcs are new unlinked splines (degree 2, weights beside the
/// coordinates, open) owned by the caller; none (null) for degenerate
/// input. Status outputs are set to 0 on entry and raised as stated.
/// Threads: one thread at a time.

/// Curve callback of the approximation: point and unit tangent at t, 0 on
/// success.
using AG_CONIC_CURVE_FN = int (*)(double t, void* data, double* P, double* T);

struct AG_CONIC_APPROX {
    double t1;
    double t2;
    AG_CONIC_CURVE_FN eval;
    void* data;
    int dim;
    int* status; ///< 1 the callback failed, 2 an interval collapsed or the halvings ran out
};

/// The first control point, weight and a clamped start knot; returns 0.
int ag_conic_span_start(AG_SPLINE* bs, double t, const double* P, double w);
/// The next control point; its knot is new, or repeats the previous one
/// when t is null.
void ag_conic_span_next(AG_SPLINE* bs, const double* t, const double* P, double w);
/// End weights 1, the middle one w1 / sqrt(w0 w2).
void ag_conic_weights_normalize(AG_SPLINE* bs);
double ag_conic_length_est(const double* P0, const double* P1, const double* P2, double w, int dim);
/// type < 0: from w. k0, k1 null: 0 and k0 plus the length estimate.
AG_SPLINE* ag_conic_arc_weight(const double* P0, const double* P1, const double* P2, double w,
                               const double* k0, const double* k1, int dim, int type);
AG_CURVE* ag_conic_arc_weight_curve(const double* P0, const double* P1, const double* P2, double w,
                                    const double* k0, const double* k1, int dim, int type);
AG_SPLINE* ag_conic_arc_shoulder(const double* P0, const double* P1, const double* P2,
                                 const double* S, int dim);
AG_SPLINE* ag_conic_arc_rho(const double* P0, const double* P1, const double* P2, double rho,
                            int dim);
/// V + t a + t^2 b for t in [t1, t2].
AG_SPLINE* ag_parabola_arc(const double* V, const double* a, const double* b, double t1, double t2,
                           int dim);
AG_SPLINE* ag_parabola_arc_pts(const double* V, const double* tangent, const double* axis, double f,
                               const double* start, const double* end, int dim);
/// C + t a + sqrt(t^2 + 1) b for t in [t1, t2].
AG_SPLINE* ag_hyperbola_arc(const double* C, const double* a, const double* b, double t1, double t2,
                            int dim);
AG_SPLINE* ag_hyperbola_arc_pts(const double* C, const double* q, double a, const double* r,
                                double b, const double* start, const double* end, int dim);
/// C + cos s a + sin s b for s from s1 to s2.
AG_SPLINE* ag_ellipse_arc(const double* C, const double* a, const double* b, double s1, double s2,
                          int dim, int* status);
AG_SPLINE* ag_ellipse_arc_short(const double* C, const double* a, const double* b, double s1,
                                double s2, int dim, int* status);
AG_SPLINE* ag_ellipse_arc_split(const double* C, const double* a, const double* b, double s1,
                                double s2, int dim, int* status);
AG_SPLINE* ag_ellipse_arc_pts(const double* C, const double* q, double a, const double* r, double b,
                              const double* start, const double* end, int dim, int* status);
AG_SPLINE* ag_conic_approx(AG_CONIC_APPROX* rec);
