#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Evaluation of B-splines and curves.
///
/// One kernel evaluates the span at a spline's current node (`node`) with
/// de Boor's triangle, blossom differencing for the derivatives and the
/// quotient rule for rational splines; it never searches for the span. Its
/// working storage of up to 65536 bytes per block lives on the stack, larger
/// blocks come from the work-block hook and are released after the call.
/// Outputs come as an array of nd + 1 pointers (a null entry is skipped) or
/// as an output list; each receives dim doubles.
/// Status: 0 success, -1 zero-length span, zero weight or failure, -3 the
/// custom evaluator failed, -4 null spline.
/// Threads: one thread at a time; location moves `node` and a curve's `bs`,
/// and the one-spline curve view is a single shared record.

/// Highest derivative order and degree the evaluator forms.
constexpr int AG_MAX_EVAL_ORDER = 1024;

struct AG_EVAL_WORK {
    double** points;  ///< L + 1 working points of max(4, dim) + 1 doubles
    double** outputs; ///< L + 1 output pointers
    double* knots;    ///< 2L knots
    int half;         ///< L
};

int ag_spline_eval_core(double t, int nd, AG_SPLINE* bs, double** out, AG_EVAL_WORK* work);
int ag_spline_eval_list_core(double t, AG_OUT_NODE* list, int nd, AG_EVAL_WORK* work,
                             AG_SPLINE* bs);
int ag_spline_eval(double t, int nd, AG_SPLINE* bs, double** out);
int ag_spline_eval_list(double t, int nd, AG_SPLINE* bs, AG_OUT_NODE* list);
int ag_spline_eval_point(double t, AG_SPLINE* bs, double* P);
int ag_spline_eval_deriv(double t, AG_SPLINE* bs, double* P, double* D1);
int ag_spline_eval_deriv2(double t, AG_SPLINE* bs, double* P, double* D1, double* D2);
int ag_rational_derivs(int dim, int nd, double** points);

int ag_spline_eval_homogeneous(double t, int nd, AG_SPLINE* bs, AG_OUT_NODE* list);
int ag_spline_eval_bezier01(double t, int nd, AG_SPLINE* bs, AG_OUT_NODE* list);

int ag_curve_locate_param(AG_CURVE* curve, double* t);
int ag_curve_eval_located(double t, int nd, AG_CURVE* curve, AG_OUT_NODE* list);
int ag_spline_eval_located(double t, int nd, AG_SPLINE* bs, AG_OUT_NODE* list);
AG_CURVE* ag_curve_wrap_spline(AG_SPLINE* bs);

int ag_curve_point_at(double t, void* ob, double* P);
int ag_spline_point_at(double t, void* ob, double* P);
int ag_curve_deriv_at(double t, void* ob, double* P, double* D1);
int ag_spline_deriv_at(double t, void* ob, double* P, double* D1);
int ag_spline_deriv2_at(double t, void* ob, double* P, double* D1, double* D2);
int ag_curve_tangent_at(double t, void* ob, double* T);
int ag_curve_point_tangent_at(double t, void* ob, double* P, double* T);
int ag_spline_point_tangent_at(double t, void* ob, double* P, double* T);
int ag_spline_frame_at(double t, void* ob, double* P, double* T, double* K);

int ag_spline_end_point(AG_SPLINE* bs, int which, double* P);
int ag_curve_end_point(AG_CURVE* curve, int which, double* P);
/// The point of a node's control data: the first dim values, divided by the
/// weight for homogeneous splines.
void ag_spline_cp_point(const AG_SPLINE* bs, const AG_CNODE* nd, double* P);
