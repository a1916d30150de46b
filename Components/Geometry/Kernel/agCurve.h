#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The curve record of the geometry library: a ring of `nbs` B-splines from
/// `bs0` that continue one another, with a cached form (open, closed,
/// periodic) and box; and the on-demand form of single B-splines.
/// Threads: one thread at a time; queries write `bs`, `form` and the box.

int ag_curve_form(AG_CURVE* curve);
void ag_curve_form_reset(AG_CURVE* curve);
void ag_curve_set_form(AG_CURVE* curve, int form);
int ag_curve_form_compute(AG_CURVE* curve);
int ag_spline_form(AG_SPLINE* bs);
void ag_spline_form_reset(AG_SPLINE* bs);
void ag_spline_set_form(AG_SPLINE* bs, int form);
int ag_spline_form_compute(AG_SPLINE* bs);
int ag_curve_count_splines(AG_CURVE* curve);

AG_CURVE* ag_curve_new(int dim);
void* ag_curve_free(AG_CURVE** curve);
int ag_curve_box_reset(AG_CURVE* curve);

// Class entries.
int ag_curve_check(AG_CURVE* curve);
int ag_curve_check_report(AG_CURVE* curve, int level);
int ag_curve_compare(AG_CURVE* a, AG_CURVE* b);
AG_CURVE* ag_curve_copy_entry(AG_CURVE* curve);
/// The domain entry: -1 also while the B-splines do not form one chain.
int ag_curve_domain_op(AG_CURVE* curve, double* out);
int ag_curve_eval_sided(double t, AG_CURVE* curve, int side, int nd, double** out);
int ag_curve_knots(AG_CURVE* curve, double* out);
int ag_curve_print(AG_CURVE* curve, int level);
int ag_curve_read(void* stream, AG_CURVE* curve);
int ag_curve_write(AG_CURVE* curve, void* stream);

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_curve_register(AG_CLASS_RECORD** table);
