#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// A small constrained minimiser over B-spline parameters, curve
/// parameters (on a ring of B-splines) and surface (u, v) pairs at once.
/// The caller supplies an objective (scaled so that |value| <= 1 means
/// converged) and a step proposal (the goals); the run moves every
/// parameter span by span towards its goal, stopping exactly at span and
/// patch boundaries and crossing them on the next step, wraps around closed
/// objects when allowed, and halves the step while the objective does not
/// decrease. The record is the caller's (usually on its stack); the
/// objects' current span hints follow the parameters.
/// Threads: one thread at a time per object.

struct AG_DESCENT;
using AG_DESCENT_CB = void (*)(AG_DESCENT* d);

struct AG_DESCENT {
    double value; ///< written by objective_cb
    int failed;   ///< set by a callback to abort the run
    int n_spl;
    int n_crv;
    int n_srf;
    AG_SPLINE** spl;
    AG_CURVE** crv;
    AG_SURFACE** srf;
    int* spl_wrap;
    int* crv_wrap;
    int* u_wrap;
    int* v_wrap;
    double* spl_t;
    double* crv_t;
    double* u;
    double* v;
    double* spl_goal;
    double* crv_goal;
    double* u_goal;
    double* v_goal;
    AG_DESCENT_CB step_cb;
    AG_DESCENT_CB objective_cb;
    void* user;
    int max_iter;
    int extra_iter;
};

/// 0 when the final |value| <= 1, 1 when not, -1 when a callback failed.
/// At most 64 parameters of each kind.
int ag_descent_run(AG_DESCENT* d);
/// Locates t on the spline (its ->node moves to the span) and gives the
/// position code: -1 at the span's start (or below the first knot, t then
/// clamped), 1 at its end (or beyond the last knot), 0 inside.
void ag_descent_clamp_spl(AG_SPLINE* bs, int* code, double* t);
/// The same for u and v of surface index on its patch.
void ag_descent_clamp_uv(AG_DESCENT* d, int index, int* ucode, int* vcode);
/// The largest step fraction (<= 1) that takes no parameter more than a
/// thousandth of its span past the span's end.
double ag_descent_max_step(AG_DESCENT* d);
void ag_descent_step_limit1(double goal, double value, double spanEnd, double spanStart,
                            double* fraction);
void ag_descent_move_spl(double s, int* codes, AG_DESCENT* d, int index);
void ag_descent_move_crv(double s, int* codes, AG_DESCENT* d, int index);
void ag_descent_move_u(double s, int* codes, AG_DESCENT* d, int index);
void ag_descent_move_v(double s, int* codes, AG_DESCENT* d, int index);
