#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Tests and small measures on points, B-splines and curves: clamped and
/// meeting ends, coincidence, smooth joins, forms, planarity. Answers are
/// integer codes; some set a spline's current span while evaluating.
/// Threads: one thread at a time.

int ag_spline_end_clamped(const AG_SPLINE* bs, int end);
int ag_spline_clamped(const AG_SPLINE* bs);
int ag_spline_is_bezier(const AG_SPLINE* bs);
int ag_spline_param_at_end(const AG_SPLINE* bs, double t);
int ag_spline_param_on_knot(double t, const AG_SPLINE* bs);
int ag_spline_has_weights(const AG_SPLINE* bs, double tol);
int ag_form_classify(void* ob, double ptol, double ptpoint);
/// 1 exactly where ag_form_classify answers 2 (periodic), without
/// evaluating the end points: the spline's current span is left as it was.
int ag_form_is_periodic(void* ob, double ptol, double ptpoint);

int ag_curve_ends_meet(AG_CURVE* curve);
int ag_spline_ends_meet(AG_SPLINE* bs);
int ag_spline_smooth_at_node(AG_SPLINE* bs, double cosine);
int ag_splines_join_smooth(AG_SPLINE* a, AG_SPLINE* b);

int ag_splines_coincide(const AG_SPLINE* a, const AG_SPLINE* b, double tol, int* out);
int ag_splines_same_knots(const AG_SPLINE* a, const AG_SPLINE* b);
int ag_splines_end_cvs_equal(const AG_SPLINE* a, const AG_SPLINE* b, double tol, int endA,
                             int endB);
int ag_bezier_splines_equal(const AG_SPLINE* a, const AG_SPLINE* b, double tol, int same);

int ag_three_points_classify(const double* P, const double* Q, const double* R, double angle,
                             double ratio, int dim);
int ag_points_collinear(const double* P, const double* Q, const double* R, int dim, int* coincide);
int ag_lines_coincide(const double* P, const double* U, const double* R, const double* S,
                      const double* V, double tol, int dim);
int ag_point_in_plane(const double* X, const double* Q, const double* N);
int ag_points_coplanar4(const double* P, const double* Q, const double* R, const double* S);
int ag_corner_normal(const double* P, const double* Q, const double* R, const double* S, double* N);
int ag_quad_flat_convex(const double* P, const double* Q, const double* R, const double* S);
int ag_segments_plane(const double* P, const double* Q, const double* R, const double* S,
                      double* N);
int ag_spline_plane_normal(AG_SPLINE* bs, double* N);
int ag_curve_plane_normal(AG_CURVE* curve, double* N);
int ag_spline_in_plane(const AG_SPLINE* bs, const double* Q, const double* N);
int ag_splines_common_plane(AG_SPLINE* a, AG_SPLINE* b, double* N);

double ag_values_compare(double a, double b, double reciprocalTol, double scale, int relative,
                         int* code);
