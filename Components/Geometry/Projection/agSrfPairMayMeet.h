#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// A quick test before two surfaces are intersected: whether they can meet
/// at all, by the boxes of their control points and, for a surface that
/// lies in a plane, by whether the other surface's box reaches that plane.
/// Threads: pure function of the surfaces' control points.

/// 1 when the control-point boxes overlap within tol and, for each surface
/// planar within the point tolerance, the other's box reaches its plane
/// within the point tolerance + tol; else 0 (also for null or empty
/// surfaces and non-finite control points).
int ag_srf_pair_may_meet(AG_SURFACE* A, AG_SURFACE* B, double tol);
