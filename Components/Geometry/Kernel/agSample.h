#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Sampled ranges and roots of callback functions and numerical
/// integration. Threads: one thread at a time.

/// Box of a B-spline with a custom evaluator from samples: 0 success, 1 not
/// available.
int ag_spline_sampled_box(AG_SPLINE* bs, int which, AG_BOX* out);
