#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Span and B-spline location with three conventions at knots, span
/// counting, and linear, rational and control-polygon re-parametrisations
/// of B-splines and curves. Locate functions move a spline's `node` or a
/// curve's `bs`. Threads: one thread at a time.

int ag_spline_num_spans(const AG_SPLINE* bs);
int ag_curve_num_spans(const AG_CURVE* curve);
AG_CNODE* ag_spline_last_node(const AG_SPLINE* bs);
double* ag_spline_last_point(const AG_SPLINE* bs);
int ag_cnode_index_after(const AG_CNODE* node, int k, int index);

int ag_spline_locate_span(double t, AG_SPLINE* bs);
int ag_spline_locate_span_left(double t, AG_SPLINE* bs);
int ag_spline_locate_span_right(double t, AG_SPLINE* bs);
AG_CNODE* ag_spline_find_span(AG_SPLINE* bs, double* t);
int ag_curve_locate_spline(double t, AG_CURVE* curve);
int ag_curve_locate_spline_left(double t, AG_CURVE* curve);
int ag_curve_locate_spline_right(double t, AG_CURVE* curve);

void ag_spline_reparam(AG_SPLINE* bs, double a, double b);
void ag_spline_knots_to_unit(AG_SPLINE* bs);
void ag_spline_knots_from_unit(AG_SPLINE* bs, double a, double b);
int ag_spline_moebius(AG_SPLINE* bs, double x);
int ag_spline_moebius_unit(double x, AG_SPLINE* bs);
int ag_spline_set_end_weights(AG_SPLINE* bs, double a, double b);
int ag_spline_moebius_move(AG_SPLINE* bs, double a, double b);
double ag_spline_polygon_length(const AG_SPLINE* bs);
void ag_spline_reparam_polygon(AG_SPLINE* bs, int byLength, int evenSpeed, int removeKnots,
                               double tol);
void ag_curve_reparam(AG_CURVE* curve, double a, double b);
int ag_curve_split_at_params(AG_CURVE* curve, double tol, int count, const double* params);
int ag_curves_split_common(int count, AG_CURVE** curves);
int ag_curves_make_compatible(int count, AG_CURVE** curves);
