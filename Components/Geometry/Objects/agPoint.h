#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The point object `AG_POINT` (class 7): dim coordinates, and a box whose
/// corners both are the point's own coordinates (so it never goes stale).
/// Drawing hands the point to the point-draw hook as (x, y, z, 1), missing
/// coordinates 0.
/// Threads: one thread at a time; the draw hook is process-wide.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_point_register(AG_CLASS_RECORD** table);

/// Receives a point as four doubles (x, y, z, w = 1); its result is the
/// draw result.
using AG_POINT_DRAW_HOOK = int (*)(const double* xyzw);
/// Installs the point-draw hook (null for none); returns the previous one.
AG_POINT_DRAW_HOOK ag_point_set_draw_hook(AG_POINT_DRAW_HOOK hook);
