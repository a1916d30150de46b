#pragma once

#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

struct AG_SPAN_FORMS;
struct AG_PATCH_FORMS;

/// One boundary edge of a bispan against the other surface's patch, for
/// the surface/surface engine's leaf-edge phase: the job names the edge
/// (its rational form is the curve), the patch, the tolerance, and
/// receives the ring of curve/surface intersection points along the edge
/// (the caller owns it; free with ag_xcs_points_free).
struct AG_XCS_EDGE_JOB {
    double tol;
    AG_SPAN_FORMS* edge;
    AG_PATCH_FORMS* patch;
    AG_XCSD* ring;
};

/// Fills job->ring with the edge's intersections with the patch, in order
/// along the edge. The corner records (at the edge's start and end), the
/// edge's records against the patch's sides 0..3 and the analytic flag
/// are what the caller already knows; the ring is the curve/surface
/// intersection of the edge with the patch whatever they say, so it agrees
/// with ag_xcs_compute for the edge curve. A failure sets the status.
/// Threads: one thread at a time.
void ag_xcs_edge_patch(AG_XCS_EDGE_JOB* job, AG_POINT_ON_SURFACE* cornerStart,
                       AG_POINT_ON_SURFACE* cornerEnd, AG_CCXD* side0, AG_CCXD* side1,
                       AG_CCXD* side2, AG_CCXD* side3, int analytic, int* status);
