#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Engines driven by callbacks for curves not described by their control
/// data alone: sampled ranges of a vector function, sampled roots of a
/// scalar function, Romberg integration and an n-dimensional cubature; and
/// on top of them the fallbacks of the custom-evaluator entries (sampled
/// box, perpendicular feet, chord deviation, plane side).
/// Threads: reentrant apart from what the callbacks do.

/// Vector function: writes the function's value at t.
using AG_RANGE_FN = int (*)(void* ob, double t, void* data, double* out);
/// Scalar function.
using AG_SCALAR_FN = double (*)(void* ob, double t, void* data);

int ag_sample_range_step(void* ob, double a, double b, int k, int dim, AG_RANGE_FN f, void* data,
                         AG_BOX* box, double* growth, int checkLimits, const int* lowerFlags,
                         const int* upperFlags, const double* lower, const double* upper);
int ag_sample_range(void* ob, double a, double b, int dim, AG_RANGE_FN f, void* data, double tol,
                    AG_BOX* box, int checkLimits, const int* lowerFlags, const int* upperFlags,
                    const double* lower, const double* upper);

struct AG_SAMPLE_FN {
    void* ob;
    AG_SCALAR_FN f;
    void* data;
};
double ag_sample_fn_value(double t, AG_SAMPLE_FN* rec);
int ag_sampled_roots(void* ob, AG_SCALAR_FN f, void* data, double a, double b, int m, double* out);
/// Romberg integration of f over [a, b]: 0 when two successive diagonal
/// estimates agree within tol (at least AG_EPS) times the larger of 1 and
/// the estimate, within 20 levels; else 1 with result 0.
int ag_romberg(double (*f)(double t, void* data), void* data, double a, double b, double tol,
               double* result);

int ag_spline_sampled_box(AG_SPLINE* bs, int which, AG_BOX* out);
int ag_spline_perp_params(const double* P, AG_SPLINE* bs, double t0, double t1, double* out, int m);
int ag_spline_perp_params_dir(const double* P, const double* D, AG_SPLINE* bs, double* out, int m);
int ag_spline_plane_side(const double* P, const double* D, AG_SPLINE* bs, int side);
int ag_spline_chord_deviation(AG_SPLINE* bs, double a, double b, double* out);
int ag_cubature(void (*f)(const double* x, void* data, double* out), void* data,
                const double* lower, const double* upper, int n, int m, const double* absTol,
                const double* relTol, int maxLevel, double* result, double* error);
