#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Refines the foot of a point on a surface from a start (u, v) with the
/// constrained descent (Newton steps on the squared distance, 20 passes,
/// 2 extra attempts once converged); a closed direction lets the
/// parameter pass its seam, an open one stops at the domain's side.
/// Returns -1 when an evaluation failed, 0 when the distance fell within
/// the point tolerance, 1 otherwise; (u, v) and S (may be null) hold the
/// best foot reached. Threads: one thread at a time per surface.
int ag_srf_point_refine(AG_SURFACE* srf, const double* P, double* u, double* v, double* S);
