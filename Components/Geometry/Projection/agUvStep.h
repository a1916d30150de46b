#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Adds the step (du, dv) to (u, v), wraps a periodic direction (form 2)
/// back into the surface's domain, and clamps into the box {u lo, v lo,
/// u hi, v hi} when one is given. Threads: any.
void ag_uv_step(double* uv, const double* duv, const double* box, AG_SURFACE* srf);
