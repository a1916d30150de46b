/*
 * Intersects one boundary edge with a patch by running the general curve/surface computation on a
 * private copy of the edge's rational form, then hands the resulting ring to the job and frees the
 * temporary curve and header.
 */
#include "Components/Geometry/IntersectionCurves/agXcsEdgePatch.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agSpanForms.h"
#include "Components/Geometry/Projection/agXcsCompute.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"

void ag_xcs_edge_patch(AG_XCS_EDGE_JOB* job, AG_POINT_ON_SURFACE*, AG_POINT_ON_SURFACE*, AG_CCXD*,
                       AG_CCXD*, AG_CCXD*, AG_CCXD*, int, int* status) {
    if (job == nullptr || job->edge == nullptr || job->patch == nullptr)
        return;
    AG_SPLINE* edge = ag_span_forms_rational(job->edge);
    AG_SURFACE* patch = ag_patch_forms_rational(job->patch);
    if (edge == nullptr || patch == nullptr)
        return;
    // The edge is lent by its holder: intersect a copy held as a curve.
    auto* copy = static_cast<AG_SPLINE*>(ag_copy(edge));
    AG_CURVE* curve = copy != nullptr ? ag_curve_from_spline(copy) : nullptr;
    if (curve == nullptr) {
        ag_free(&copy);
        if (status != nullptr)
            *status = 1;
        return;
    }
    AG_XCS_HEADER* h = ag_xcs_header_new(curve, patch, job->tol, nullptr);
    if (h == nullptr) {
        ag_free(&curve);
        if (status != nullptr)
            *status = 1;
        return;
    }
    int st = 0;
    ag_xcs_compute(h, &st);
    if (st != 0 && status != nullptr)
        *status = st;
    // The ring moves to the job even when the computation reported a failure. Clearing the three
    // pointers first keeps ag_xcs_header_free away from the ring, the borrowed patch and the
    // curve, which is freed separately.
    job->ring = h->xcsd0;
    h->xcsd0 = nullptr;
    h->crv = nullptr;
    h->srf = nullptr;
    ag_xcs_header_free(&h);
    ag_free(&curve);
}
