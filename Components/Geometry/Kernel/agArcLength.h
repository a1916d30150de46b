#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Arc length of B-splines and curves (cached per B-spline under attribute
/// key 21 with its tolerance and per-span lengths), length to a parameter or
/// to the point nearest a given point, the parameter at an arc length, the
/// turning sense of closed curves about an axis, and the small
/// status-returning queries that callers outside the library use. Lengths
/// are in control-point units; a tolerance of 0 means the point tolerance;
/// non-convergence is reported through counts and flags, never as an error.
/// Threads: one thread at a time; measuring moves `node` and writes caches.

// Turning sense.
void ag_v_perp_frame(const double* N, double* v, double* w);
int ag_spline_shoelace_term(AG_SPLINE* bs, const double* v, const double* w, double* term);
int ag_spline_orientation(AG_SPLINE* bs, const double* N);
int ag_curve_orientation(AG_CURVE* curve, const double* N);

// Lengths.
double ag_arc3_length(const double* P, const double* Q, const double* R, int dim);
double ag_spline_length_between(AG_SPLINE* bs, double a, double b, double tol, int* flag);
double ag_span_length(AG_SPLINE* bs, double tol, int* flag);
double ag_spline_length(AG_SPLINE* bs, double tol, int* count);
double ag_curve_length(AG_CURVE* curve, double tol, int* count);
double ag_span_length_to(AG_SPLINE* bs, double t, double tol, int* flag);
double ag_spline_length_to_param(AG_SPLINE* bs, double t, double tol, int* flag);
double ag_curve_length_to_param(AG_CURVE* curve, double t, double tol, int* flag);
int ag_length_to(void* ob, const double* P, const double* t, double* s);

// Parameter at length.
double ag_circle_span_param(double w0, const double* P1, double w2, double f, const double* P2,
                            const double* P0, int dim, int* failed);
int ag_span_param_at_length(AG_SPLINE* bs, double s, double L, double tol, double* P, double* t,
                            int* flag);
int ag_spline_param_at_length(AG_SPLINE* bs, double s, double tol, double* P, double* t, int* flag);
int ag_curve_param_at_length(AG_CURVE* curve, double s, double tol, double* P, double* t,
                             int* flag);
int ag_spline_param_at_fraction(AG_SPLINE* bs, double f, double tol, double* P, double* t,
                                int* flag);
int ag_curve_param_at_fraction(AG_CURVE* curve, double f, double tol, double* P, double* t,
                               int* flag);
int ag_curve_param_at_length_from(AG_CURVE* curve, double t0, double s, double tol, double* P,
                                  double* t, int* flag);

// End cases.
int ag_curve_point_at_end(const double* P, AG_CURVE* curve, double tol, double* t);
int ag_curve_end_point_rc(AG_CURVE* curve, int which, double* P);
int ag_curve_closest_param_near(const double* P, AG_CURVE* curve, double dist, double* t,
                                int* flag);

// Status-returning queries (0 success).
int ag_query_point(void* ob, double t, double* P);
int ag_eval_derivative(void* ob, double t, double* D);
int ag_query_curvature(void* ob, double t, double* K);
int ag_query_point_deriv_curvature(void* ob, double t, double* P, double* D, double* K);
int ag_query_srf_point(void* srf, double u, double v, double* P);
int ag_query_srf_partials(void* srf, double u, double v, double* Su, double* Sv);
int ag_query_srf_normal(void* srf, double u, double v, double* N);
int ag_query_srf_point_partials_normal(void* srf, double u, double v, double* P, double* Su,
                                       double* Sv, double* N);
int ag_query_start_point(void* ob, double* P);
int ag_query_end_point(void* ob, double* P);
