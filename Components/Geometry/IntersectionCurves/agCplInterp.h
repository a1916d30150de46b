#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Cubic B-splines through every point of a point list: the open
/// interpolant with chosen end conditions and parametrisation, the closed
/// periodic interpolant, and the one-span rational cubic that the arc
/// builders make. Results are new splines (or curves) owned by the caller;
/// the point list is never changed.
///
/// Parametrisation types: 0 chord length, 1 uniform, 2 centripetal, 3 an
/// extra coordinate stored after each point's coordinates.
///
/// End codes of the open interpolant (one per end, with an optional
/// tangent): 2 the given tangent, normalised (one that cannot be
/// normalised turns the code into 0); -2 the given vector as it is (when
/// missing or zero, 0); 0 tangent of the circle through the end's three
/// points; 1 from the end's four points; 3 no tangent condition.
///
/// Status: 0 done; 1 the tridiagonal solve met a zero pivot (spline still
/// returned); 2 two consecutive points coincide (null); 3 an end chord is
/// degenerate (null); 4 a point or a given tangent is not finite (null).
/// Threads: one thread at a time.

AG_SPLINE* ag_cpl_interp_cubic(AG_CP_LIST* cpl, const double* T0, int code0, const double* T1,
                               int code1, int type, int* status);
/// Chord-length parametrisation.
AG_SPLINE* ag_cpl_interp_cubic_default(AG_CP_LIST* cpl, const double* T0, int code0,
                                       const double* T1, int code1, int* status);
/// The interpolant as a new one-spline curve.
AG_CURVE* ag_cpl_interp_cubic_curve(AG_CP_LIST* cpl, const double* T0, int code0, const double* T1,
                                    int code1, int type, int* status);

/// Periodic interpolant of a closed list (its last point repeats its
/// first): null for fewer than four points (or on the failures above).
/// status 1 zero pivot while setting up, 2 trouble in the cyclic solve.
AG_SPLINE* ag_cpl_interp_periodic(AG_CP_LIST* cpl, int type, int* status);
/// The same as a new curve whose form is periodic.
AG_CURVE* ag_cpl_interp_periodic_curve(AG_CP_LIST* cpl, int type, int* status);
/// The cyclic system of a periodic cubic through the points from `first`
/// on (one per span), its knots already periodic; closes the control data.
void ag_spline_periodic_solve(AG_SPLINE* bs, AG_CPOINT* first, int* status);

/// New one-span cubic with plain coordinates and weights (->rat 1): P0
/// (weight 1), P1 (w1), P2 (w2), P3 (weight 1) on [t0, t1]; null when
/// the weights or knots are unusable.
AG_SPLINE* ag_cubic_rational_bezier(const double* P0, const double* P1, const double* P2,
                                    const double* P3, double w1, double w2, double t0, double t1,
                                    int dim);
