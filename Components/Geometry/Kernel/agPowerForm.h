#pragma once

#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agSplineEval.h"

/// Power-basis and Bezier forms of single spans, conversions between them,
/// conic classification, rational weights, B-spline basis functions and two
/// Taylor helpers. Conversions that read the binomial table refuse degrees
/// above 65. Threads: one thread at a time.

int ag_spline_eval_power(double t, int nd, AG_SPLINE* bs, AG_OUT_NODE* list);
int ag_spline_eval_power_core(AG_SPLINE* bs, double t, int nd, AG_OUT_NODE* list,
                              AG_EVAL_WORK* work);
int ag_spline_power_deriv(double t, AG_SPLINE* bs, double* D);

AG_SPLINE* ag_spline_span_bezier(AG_SPLINE* bs, AG_SPLINE* out);
int ag_spline_span_bezier_points(AG_SPLINE* bs, void* out, int form);
AG_SPLINE* ag_spline_bezier_to_power(AG_SPLINE* bs);
AG_SPLINE* ag_spline_span_power(AG_SPLINE* bs, AG_SPLINE* out, AG_SPLINE** second);
AG_SPLINE* ag_spline_power_to_bezier(AG_SPLINE* bs);
void ag_spline_power_std(AG_SPLINE* bs);
int ag_spline_set_ctype(AG_SPLINE* bs);

void ag_spline_to_homogeneous(AG_SPLINE* bs);
void ag_spline_to_nonhomogeneous(AG_SPLINE* bs);
void ag_points_weight(int mode, AG_PNODE* list, int count, int dim);

void ag_basis_derivs(const double* U, int m, double x, double* N, int d);
void ag_basis_all_derivs(const double* U, int m, double x, double** rows, int d);
void ag_rational_basis_derivs(int m, double* const* N, int d, const double* w, double** R);

double ag_taylor_eval(double x, const double* c, int n);
double* ag_derivs_to_taylor(const double* src, double* dst, int n);
