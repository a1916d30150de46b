#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Editing of single B-splines: copies, splitting, joining, reversing,
/// re-clamping the ends and weight housekeeping.
/// Threads: one thread at a time.

AG_SPLINE* ag_spline_split(AG_SPLINE* bs, double t);
int ag_spline_set_start(AG_SPLINE* bs, double t);
int ag_spline_set_end(AG_SPLINE* bs, double t);
int ag_spline_make_rational(AG_SPLINE* bs);
void ag_spline_retype(AG_SPLINE* bs);
