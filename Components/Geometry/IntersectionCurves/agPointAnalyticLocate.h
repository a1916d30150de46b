#pragma once

#include "Components/Geometry/Kernel/agXss.h"

/// A point against a one-patch surface of analytic type (plane, cylinder,
/// cone, sphere, torus) for the surface/surface engine's corner cache:
/// only the surface part is filled, by the closest point of the patch,
/// with its flag set when within tol. `work` is reserved. 1 when the part
/// was set; a failed search sets the status.
/// Threads: one thread per surface.
int ag_point_analytic_locate(const double* P, AG_SURFACE* srf, double tol, void* work,
                             AG_POINT_ON_SURFACE* out, int* status);
