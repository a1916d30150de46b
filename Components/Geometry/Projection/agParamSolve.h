#pragma once

#include "Components/Geometry/Kernel/agFfx.h"

/// Span-aware parameter iteration. A Newton model proposes targets for the
/// parameters of some B-splines and curves; the drivers move each
/// parameter toward its target but never across a span boundary in one
/// step: a parameter stops at the end of its span and only a later step
/// takes it into the next span (or the next B-spline of its curve, or
/// round a closed spline). Steps are shortened so that no parameter
/// overshoots its span by more than 0.1 % of the span's length and halved
/// while the caller's measure does not improve.
/// Threads: the record and its splines belong to one thread.

constexpr int AG_PARAM_SOLVE_MAX = 10;

struct AG_PARAM_SOLVE;
using AG_PARAM_SOLVE_FN = int (*)(AG_PARAM_SOLVE* rec);

/// Filled by the caller. measure: written by evaluate (at most 1 means
/// converged); status: non-zero once a callback aborts. Forms: 0 open,
/// 1 closed, 2 periodic. Side states (-1 at the left end of the current
/// span, 1 at the right end, 0 inside) are the driver's.
struct AG_PARAM_SOLVE {
    double measure;
    int status;
    int nspl;
    int ncrv;
    AG_SPLINE* spl[AG_PARAM_SOLVE_MAX];
    AG_CURVE* crv[AG_PARAM_SOLVE_MAX];
    int splform[AG_PARAM_SOLVE_MAX];
    int crvform[AG_PARAM_SOLVE_MAX];
    double splt[AG_PARAM_SOLVE_MAX];
    double crvt[AG_PARAM_SOLVE_MAX];
    double spltarget[AG_PARAM_SOLVE_MAX];
    double crvtarget[AG_PARAM_SOLVE_MAX];
    int splside[AG_PARAM_SOLVE_MAX];
    int crvside[AG_PARAM_SOLVE_MAX];
    AG_PARAM_SOLVE_FN step;
    AG_PARAM_SOLVE_FN evaluate;
    int passes;
    int steps;
    void* data;
};

/// 0 when the final measure is at most 1 in magnitude, 1 otherwise, -1 as
/// soon as a callback set status (or the record is unusable).
int ag_param_solve(AG_PARAM_SOLVE* rec);
/// Clamps t into the spline's domain, makes the span holding it current
/// and sets the side state. 0, or -1 for an unusable spline or parameter.
int ag_spline_param_clamp(AG_SPLINE* bs, int* side, double* t);
/// The step fraction in (0, 1] that keeps every parameter within 0.1 % of
/// its current span.
double ag_param_step_fraction(AG_PARAM_SOLVE* rec);
/// Lowers *fraction so that the move from current toward target leaves the
/// span [left, right] by at most 0.1 % of its length.
void ag_step_limit(double target, double current, double right, double left, double* fraction);
/// Moves B-spline (or curve) parameter i of the record by fraction.
void ag_spline_param_step(double fraction, int* sides, AG_PARAM_SOLVE* rec, int i);
void ag_curve_param_step(double fraction, int* sides, AG_PARAM_SOLVE* rec, int i);

/// Single-parameter iteration with the same span discipline: step gives a
/// proposed parameter, measure the measure at t; either may set *status to
/// abort. 0 converged (measure <= 1), 1 not converged, -1 aborted.
using AG_PARAM_PROPOSE_FN = double (*)(double t, void* data, int* status);
using AG_PARAM_MEASURE_FN = double (*)(double t, void* data, int* status);
int ag_spline_param_iterate(AG_SPLINE* bs, double* t, AG_PARAM_PROPOSE_FN step,
                            AG_PARAM_MEASURE_FN measure, void* data, int maxSteps, int maxStalls);
