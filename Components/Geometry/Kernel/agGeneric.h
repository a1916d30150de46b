#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Generic geometric and parametric operations of the geometry library.
///
/// Each checks the object's class against the level of the hierarchy it
/// needs (geometric from `AG_GOB`, parametric from `AG_POB`, one-parameter
/// from `AG_POB1`) and calls the matching class-record entry; rotation,
/// sub-pieces, tangents and curvature add their own computation on top.
/// Every operation gives -1 (or null) for null arguments, objects of the
/// wrong level and failing entries.
/// Threads: transforms that build matrices share one scratch matrix and are
/// not reentrant.

AG_BOX* ag_box_of(void* ob);
int ag_box_reset(void* ob);
int ag_box_get(void* ob, double* min, double* max);
int ag_box_set(void* ob, const double* min, const double* max);
int ag_dim(void* ob);

int ag_mirror(void* ob, const double* P, const double* N);
int ag_rotate(void* ob, const double* P, const double* A, double degrees);
int ag_scale(void* ob, const double* P, double s);
int ag_transform(void* ob, double* const* rows);
int ag_transform_4x4(void* ob, const double* m16);
int ag_translate(void* ob, const double* V);

int ag_domain(void* ob, double* out);
int ag_num_params(void* ob);
int ag_param_of_point(void* ob, const double* P, double* out);
int ag_point_on(void* ob, const double* P, double tol, double* out);

int ag_eval(double t, void* ob, int side, int k, double** out);
int ag_eval_point(double t, void* ob, double* P);
int ag_eval_point_left(double t, void* ob, double* P);
int ag_eval_deriv(double t, void* ob, double* P, double* D1);
int ag_eval_deriv_left(double t, void* ob, double* P, double* D1);
int ag_eval_deriv2(double t, void* ob, double* P, double* D1, double* D2);
int ag_eval_deriv2_left(double t, void* ob, double* P, double* D1, double* D2);
int ag_num_spans(void* ob);
int ag_knots(void* ob, double* out);
int ag_param_classify(void* ob, double t);
void* ag_split(void* ob, double t);
void* ag_sub_piece(void* ob, double a, double b);

int ag_eval_frame(double t, void* ob, int side, double* P, double* T, double* K);
int ag_eval_tangent(double t, void* ob, double* T);
int ag_eval_tangent_left(double t, void* ob, double* T);
int ag_eval_curvature(double t, void* ob, double* K);
int ag_eval_curvature_left(double t, void* ob, double* K);
int ag_tangent_curvature(const double* D1, const double* D2, double tol, int dim, double* T,
                         double* K);
int ag_limit_tangent(void* ob, double t, int side, double* T);

/// The process-wide scratch matrix as rows of at least the given order:
/// the fixed 5 x 5 one up to order 5, a larger one grown on demand and kept
/// (freed again when a small order is asked for). Null when it cannot grow.
double** ag_scratch_matrix(int order);
/// The order of the scratch matrix currently in use.
int ag_scratch_matrix_order();
