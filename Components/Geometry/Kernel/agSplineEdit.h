#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Editing of single B-splines: copies, splitting, extracting, joining,
/// reversing, shifting and re-clamping the domain, extension to a point,
/// Bezier trimming, periodic window shifts, node navigation, type and weight
/// housekeeping, coordinates added or dropped, and piecewise Bezier form.
/// Edits work in place; new pieces are linked into the source's ring.
/// Threads: one thread at a time.

AG_SPLINE* ag_spline_copy(AG_SPLINE* bs, AG_SPLINE* next, AG_SPLINE* prev);
AG_SPLINE* ag_spline_ring_copy(AG_SPLINE* bs);
AG_SPLINE* ag_spline_copy_bezier(AG_SPLINE* bs, AG_SPLINE* out);
void ag_spline_take_over(AG_SPLINE* bs, AG_SPLINE** other);
AG_SPLINE* ag_spline_split(AG_SPLINE* bs, double t);
AG_SPLINE* ag_spline_extract(double a, double b, AG_SPLINE* bs);

int ag_spline_join(AG_SPLINE* a, AG_SPLINE** b);
void ag_spline_absorb(AG_SPLINE* a, AG_SPLINE** b);
int ag_spline_reverse(AG_SPLINE* bs);
int ag_spline_reverse_keep_start(AG_SPLINE* bs);

void ag_spline_shift_start(double t, AG_SPLINE* bs);
int ag_spline_set_start(AG_SPLINE* bs, double t);
int ag_spline_set_end(AG_SPLINE* bs, double t);
int ag_spline_set_domain(double a, double b, AG_SPLINE* bs);
int ag_spline_extend_to_point(AG_SPLINE* bs, const double* P, int end);
void ag_bezier_set_start(AG_SPLINE* bs, double t);
void ag_bezier_set_end(AG_SPLINE* bs, double t);
int ag_spline_periodic_shift_up(AG_SPLINE* bs);
int ag_spline_periodic_shift_down(AG_SPLINE* bs);

AG_CNODE* ag_spline_last_knot_node(const AG_SPLINE* bs);
int ag_spline_knot_step(AG_SPLINE* bs, int dir);
int ag_spline_node_step(AG_SPLINE* bs, AG_CNODE** node, int type);

void ag_spline_retype(AG_SPLINE* bs);
int ag_spline_make_rational(AG_SPLINE* bs);
void ag_spline_normalize_weights(AG_SPLINE* bs);
void ag_spline_add_coordinate(AG_SPLINE* bs, double value);
void ag_spline_drop_coordinate(AG_SPLINE* bs, int k);
void ag_splines_average_join(AG_SPLINE* a, AG_SPLINE* b);
void ag_spline_to_bezier_form(AG_SPLINE* bs);
