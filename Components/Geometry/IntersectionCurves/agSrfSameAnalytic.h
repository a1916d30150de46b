#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Whether two surfaces with analytic descriptions are the same surface:
/// the same kind (planes of either plane type counting as one) with their
/// closed-form data (plane, axis, centre, radii) equal within tol.
/// Threads: one thread at a time (the descriptions are cached on the
/// surfaces).

/// 1 the same surface, 0 not, -1 when either surface is not a plane,
/// cylinder, cone, sphere or torus. When 1, *sense (may be null) is 1 when
/// the two surfaces' normals agree at B's domain centre, -1 when they are
/// opposite. The status word is left as it is (nothing here fails).
int ag_srf_same_analytic(AG_SURFACE* srfA, AG_SURFACE* srfB, double tol, int* sense, int* status);
