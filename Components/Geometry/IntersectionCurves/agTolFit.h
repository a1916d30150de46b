#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Lean cubic B-splines that stay within a tolerance of data: open and
/// periodic fits refined by span bisection until every data point is met,
/// a least-squares variant with imposed ends, the approximation of any
/// B-spline by sampling, and the banded least-squares solve of a spline's
/// free control points.
///
/// Every refinement compares against R, the interpolant through the data
/// (one span per point); when the lean spline would need as many spans as
/// R, R itself is answered. Data lists are never changed; results are new
/// splines owned by the caller, and nothing is left behind on a null.
/// Threads: one thread at a time.

/// 1 when the current span of F (any cubic spline, its `node` standing at
/// the span) passes within x of R at every knot of R inside the span: the
/// crossing of F with the plane through R(k) normal to R'(k) lies within x
/// of R(k). The knots are visited in bisection order. 0 otherwise (also
/// when R' vanishes at a knot). F's current span is kept.
int ag_spline_span_fit_ok(AG_SPLINE* F, AG_SPLINE* R, double x);

/// Open cubic within x of the points of cpl, with the end conditions and
/// parametrisation of the interpolant (agCplInterp.h). Status 0; 1 the
/// interpolant reported trouble or the input is unusable (x not above 0,
/// fewer than two points, repeated or non-finite points: null); 2 the
/// refit solve met a zero pivot; 3 an end tangent of the interpolant is
/// degenerate (null).
AG_SPLINE* ag_cpl_fit_open(AG_CP_LIST* cpl, double x, const double* T0, int code0, const double* T1,
                           int code1, int type, int* status);
/// Chord-length parametrisation.
AG_SPLINE* ag_cpl_fit_open_default(AG_CP_LIST* cpl, double x, const double* T0, int code0,
                                   const double* T1, int code1, int* status);
/// The fit as a new one-spline curve.
AG_CURVE* ag_cpl_fit_open_curve(AG_CP_LIST* cpl, double x, const double* T0, int code0,
                                const double* T1, int code1, int type, int* status);

/// Periodic cubic within x of a closed list (its last point repeats its
/// first). Null for fewer than four points or x not above 0 (status 1),
/// status 1 from the periodic interpolant, 2 from the refit solve.
AG_SPLINE* ag_cpl_fit_periodic(AG_CP_LIST* cpl, double x, int type, int* status);

/// Number of samples that ag_spline_approx_tol takes at tolerance x: 17
/// above 0.1, 1025 below 0.0001, else the integer part of 0.5 / x.
int ag_spline_approx_tol_samples(double x);
/// A cubic within x of the spline S, fitted through samples of S (open
/// or periodic as S is). The distance is checked both ways between the
/// samples too (eight points per sample or span); a fit that strays is
/// made again to half the distance, from more samples after two tries.
/// Null with status 0 for x not above 0; status 1 fewer than two distinct
/// samples (null), 2 the fit reported a status, 3 no fit within x after
/// eight tries (the last one).
AG_SPLINE* ag_spline_approx_tol(AG_SPLINE* S, double x, int* status);

/// Least-squares cubic through count points (dim coordinates each) with
/// the first and last point and the given end tangents imposed, starting
/// from n spans (knots uniform, or following the n + 1 spacing values) and
/// bisecting spans that are not within b. c weighs the smoothing of the
/// least-squares fit. Status: 0; 1 bad arguments (null); 2 the
/// interpolant failed (null); 3 no spline could be made (null); 4 the
/// spacing values span less than the parameter tolerance (the unfitted
/// spline); 5 the least-squares fit failed; 6 a span could not be
/// checked; 7 the fit needed more spans than the interpolant + 1 (the
/// interpolant is answered).
AG_SPLINE* ag_points_fit_tol(int dim, int count, double* const* points, const double* T0,
                             const double* T1, double b, double c, int n, const double* spacing,
                             int* status);

/// Least-squares fit of the free control points of bs (indices f0 .. L -
/// f1 - 1 of its L control points) to m data points X at parameters t,
/// by the banded normal equations; the fixed ones keep their values.
/// Status: 0; 1 the band is wider than 19 (degree above 19) or the input
/// is unusable; 2 the banded solve failed. The spline is unchanged unless
/// the status is 0.
void ag_spline_lsq_fit(AG_SPLINE* bs, int m, const double* t, double* const* X, int f0, int f1,
                       int* status);
