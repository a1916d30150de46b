#pragma once

#include "Components/Geometry/Kernel/agXss.h"

struct AG_PATCH_FORMS;

/// A point against one Bezier patch for the surface/surface engine's
/// corner cache: the u-side part from the point's record against side 1
/// or 3 (with that side's u), the v-side part from side 0 or 2 (with its
/// v), and the surface part from the closest point of the patch, set when
/// it lies within tol. side[k] is the point's record against side k (null
/// where there is none). 1 when any part was set; a failed search sets
/// the status.
/// Threads: one thread per patch.
int ag_point_patch_locate(const double* P, AG_PATCH_FORMS* forms, double tol,
                          AG_POINT_ON_CURVE* const side[4], AG_POINT_ON_SURFACE* out, int* status);
