#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Editing of curves: building from B-splines, appending, joining,
/// splitting, reversing and re-chaining parameters.
/// Threads: one thread at a time.

/// Splits the curve at t: a new curve holding the part before t, the
/// argument keeping the part after it. Null when nothing lies before t.
AG_CURVE* ag_curve_split(AG_CURVE* curve, double t);
