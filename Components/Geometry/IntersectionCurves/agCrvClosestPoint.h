#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Closest point on a curve (a chain of B-splines) or on one B-spline to a
/// point P, near a start parameter: a local minimum of f(t) = |C(t) - P|^2.
/// The search moves through knots and from one B-spline of the chain to
/// the next, judges a knot or an end from both of its sides (the curve may
/// have a corner there), brackets the minimum inside one span and narrows
/// the bracket by cubic interpolation of f with bisection safeguards (at
/// most 40 steps per descent). A start outside the curve is clamped onto
/// it. Only the search state is allocated (through the library's hook),
/// once per search.
/// Threads: one thread at a time per curve (evaluation moves its span
/// hints).

constexpr int AG_CRV_CP_MAX_DIM = 24;

/// Position codes of a search state.
enum {
    AG_CP_OUTSIDE = -1,
    AG_CP_INSIDE = 0,
    AG_CP_LEFT_KNOT = 1, ///< at the left knot of an inner span
    AG_CP_SPLINE_START = 2,
    AG_CP_CURVE_START = 3,
    AG_CP_RIGHT_KNOT = 4, ///< at the right knot of a span, seen from the left
    AG_CP_SPLINE_END = 5,
    AG_CP_CURVE_END = 6,
};

struct AG_CRV_CP_STATE {
    double P[AG_CRV_CP_MAX_DIM];
    double t;
    double f;  ///< |C(t) - P|^2
    double fp; ///< 2 (C(t) - P) . C'(t), one-sided by the code
    double a;  ///< span start knot
    double b;  ///< span end knot
    int code;
    int status; ///< result of the last evaluation (1 once evaluated)
    AG_CNODE* node;
    AG_SPLINE* spline;
    AG_CURVE* curve;
};

/// From the start *t: 1 a minimum, -1 the descent did not converge (or
/// unusable input); the final t and its distance are written either way
/// (not for unusable input).
int ag_crv_closest_point(const double* P, AG_CURVE* curve, double* t, double* dist);
/// One B-spline searched from the nearest of degree + 1 equally spaced
/// samples: 1 converged, 0 not within the step bound, -1 unusable input.
int ag_spline_closest_point(const double* P, AG_SPLINE* bs, double* t, double* dist);

AG_CRV_CP_STATE* ag_cpstate_new(const double* P, double t, AG_CURVE* curve);
void ag_cpstate_free(AG_CRV_CP_STATE** state);
void ag_cpstate_copy(const AG_CRV_CP_STATE* from, AG_CRV_CP_STATE* to);
/// Sets the span and the code for the state's t (snapping to knots).
int ag_cpstate_locate(AG_CRV_CP_STATE* s);
/// f and f' at t on the state's span; 0, or negative on failure.
int ag_cpstate_eval(AG_CRV_CP_STATE* s);
double ag_cpstate_dist(const AG_CRV_CP_STATE* s);
double ag_cpstate_param(const AG_CRV_CP_STATE* s);
/// A small step to the right (left): +1/-1 the sign of the slope seen,
/// 0 flat, -2 refused at that end of the span.
int ag_cpstate_probe_right(AG_CRV_CP_STATE* s);
int ag_cpstate_probe_left(AG_CRV_CP_STATE* s);
/// The same knot seen from the previous (next) span or B-spline; 0 when
/// there is no such side (the state then stays as it was), 1 otherwise.
int ag_cpstate_left_view(AG_CRV_CP_STATE* s);
int ag_cpstate_right_view(AG_CRV_CP_STATE* s);
/// 1 the state is a minimum; 0 go on (the state moved to the side to
/// descend on, *dir -1 left or +1 right).
int ag_cpstate_knot_test(AG_CRV_CP_STATE* s, double tStart, int* dir);
/// Bracket and narrow inside the span towards dir: 1 converged (the state
/// is the minimum), 0 not within 40 steps (the state is the bracket's
/// left end).
int ag_cpstate_descend(AG_CRV_CP_STATE* s, int dir);
