#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_PARAM_SOLVE;

/// A line touching two B-splines at once (a common tangent), in the plane
/// or, for 3-D curves, as seen along a view direction c, found by Newton
/// steps on the two parameters through the span-aware iteration.
/// Threads: one thread per pair of splines.

/// From the starting parameters *t1 on A and *t2 on B: the iteration's
/// result (0 converged, 1 not, -1 failed: coincident points, a zero
/// tangent or a singular step); the final parameters go back to t1 and
/// t2, the touching points to PA and PB.
int ag_cc_common_tangent(AG_SPLINE* A, double* t1, AG_SPLINE* B, double* t2, const double* c,
                         double* PA, double* PB);
/// The objective: zero exactly when A - B is parallel to both tangents.
int ag_cc_tangent_eval(AG_PARAM_SOLVE* rec);
/// Hands the proposed Newton parameters to the iteration as targets.
int ag_cc_tangent_step(AG_PARAM_SOLVE* rec);
