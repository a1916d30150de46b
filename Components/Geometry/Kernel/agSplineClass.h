#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The entries of the B-spline class record that the generic operations
/// reach: box, transforms, domain and classification, evaluation with side
/// handling at knots, spans and knots, split, closest parameter, point-on
/// test, the printed dump, the stream layout and Bezier output for drawing.
/// Threads: one thread at a time; evaluation moves `node`.

AG_BOX* ag_spline_box(AG_SPLINE* bs);
int ag_spline_box_reset(AG_SPLINE* bs);
int ag_spline_box_get(AG_SPLINE* bs, double* min, double* max);
int ag_spline_box_set(AG_SPLINE* bs, const double* min, const double* max);
int ag_spline_mirror(AG_SPLINE* bs, const double* P, const double* N);
int ag_spline_scale(AG_SPLINE* bs, const double* P, double s);
int ag_spline_transform(AG_SPLINE* bs, double* const* rows);
int ag_spline_translate(AG_SPLINE* bs, const double* V);
int ag_spline_param_of_point(AG_SPLINE* bs, const double* P, double* t);
int ag_spline_domain(AG_SPLINE* bs, double* out);
int ag_spline_point_on(AG_SPLINE* bs, const double* P, double tol, double* t);
int ag_spline_param_classify(AG_SPLINE* bs, double t);
int ag_spline_eval_sided_op(double t, AG_SPLINE* bs, int side, int k, double** out);
int ag_spline_count_spans(AG_SPLINE* bs);
int ag_spline_knots(AG_SPLINE* bs, double* out);
AG_SPLINE* ag_spline_split_op(AG_SPLINE* bs, double t);
int ag_spline_print(AG_SPLINE* bs, int detail);
int ag_spline_write(AG_SPLINE* bs, void* stream);
int ag_spline_read(void* stream, AG_SPLINE* bs);
int ag_spline_draw(AG_SPLINE* bs);

/// Box of a Bezier control polygon of degree + 1 homogeneous points
/// (dim + 1 values each when rational): 0, -1 failure, -2 too deep.
int ag_bezier_box(int dim, int rational, int degree, const double* points, double* min,
                  double* max);
/// Splits a Bezier polygon at its parameter midpoint into left and right.
void ag_bezier_midsplit(int width, int degree, const double* points, double* left, double* right);
/// Prints a point as "{ x, y }" through the print hook.
void ag_vec_print(const double* P, int n);
