#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Editing of curves and curve lists: building from B-splines, appending,
/// copying, joining, splitting, extracting and cutting, reversing and
/// re-chaining parameters, walking knots and corners, splitting at corners,
/// merging B-splines and separating connected pieces, coordinates added or
/// dropped. A curve owns its B-splines; appending and joining move them.
/// Threads: one thread at a time.

AG_CURVE* ag_curve_from_spline(AG_SPLINE* bs);
void ag_curve_append_spline(AG_CURVE* curve, AG_SPLINE* bs);
AG_CURVE* ag_curve_copy(AG_CURVE* curve, AG_CURVE* into);
void ag_crvs_list_append(AG_CRVS_LIST* list, void* ob);
AG_CURVE* ag_crvs_list_to_curve(AG_CRVS_LIST* list);
void ag_ring_splice(AG_SPLINE* a, AG_SPLINE* b);

AG_CURVE* ag_curve_join(AG_CURVE* a, AG_CURVE* b);
AG_CURVE* ag_curve_join_ends(AG_CURVE** a, AG_CURVE** b);
AG_CURVE* ag_curve_split(AG_CURVE* curve, double t);
AG_CURVE* ag_curve_extract(AG_CURVE* curve, double a, double b);
AG_CURVE* ag_curve_cut_out(AG_CURVE* curve, double a, double b);
int ag_crvs_list_split_current(AG_CRVS_LIST* list, double t);

void ag_curve_reverse(AG_CURVE* curve);
void ag_curve_shift_param(AG_CURVE* curve);
void ag_curve_reverse_keep_start(AG_CURVE* curve);
void ag_curve_chain_params(double t, AG_CURVE* curve);
int ag_curve_snap_to_end(AG_CURVE* curve, double* t);
/// The curve's parameter range (start of bs0, end of the last B-spline).
int ag_curve_domain(AG_CURVE* curve, double* out);
int ag_curve_rotate_start(AG_CURVE* curve);

int ag_curve_prev_knot(AG_CURVE* curve, AG_SPLINE** bs, AG_CNODE** node);
int ag_curve_next_knot(AG_CURVE* curve, AG_SPLINE** bs, AG_CNODE** node);
int ag_spline_corner_at_node(AG_SPLINE* bs, double* t);
int ag_curve_corner_at_junction(AG_CURVE* curve, double* t);
int ag_curve_next_corner(double* t, AG_CURVE* curve, int withEnd);
int ag_crvs_list_next_corner(AG_CRVS_LIST* list, double* t);
void ag_crvs_list_split_at_corners(AG_CRVS_LIST* list);
int ag_curve_split_at_corners(AG_CURVE* curve);

int ag_spline_join_if_meet(AG_SPLINE* a, AG_SPLINE** b);
void ag_curve_merge_splines(double t, AG_CURVE* curve);
AG_CRVS_LIST* ag_curve_components(double t, AG_CURVE* curve, int merge, AG_CRVS_LIST** list);

void ag_curve_add_coordinate(AG_CURVE* curve, double value);
void ag_curve_drop_coordinate(AG_CURVE* curve, int k);
