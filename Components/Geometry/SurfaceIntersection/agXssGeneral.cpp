/*
 * Runs the general intersection engine for one pair of surfaces as a fixed chain of phases over
 * two bispan trees. The phases share one working record, one segment header and one counter, and
 * each starts only while the status is still 0. Results reach the caller's header only after the
 * last phase succeeds, so a failed run adds nothing to it.
 */
#include "Components/Geometry/SurfaceIntersection/agXssGeneral.h"

#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agCnormPoints.h"
#include "Components/Geometry/SurfaceIntersection/agLeafEdges.h"
#include "Components/Geometry/SurfaceIntersection/agSsxLeafPhase.h"
#include "Components/Geometry/SurfaceIntersection/agSsxRefPoints.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSeeds.h"
#include "Components/Geometry/SurfaceIntersection/agXssEntry.h"

namespace {

// Releases everything a run hung on its working record and segment
// header; the bispan trees go first (the record's own release knows only
// parameter-rectangle trees).
void xssGeneralRelease(AG_SSX_WORK* work, AG_XSS_HEADER* segs) {
    auto* ta = static_cast<AG_BISPAN_NODE*>(work->treeA);
    auto* tb = static_cast<AG_BISPAN_NODE*>(work->treeB);
    ag_bispan_tree_free(&ta);
    ag_bispan_tree_free(&tb);
    // Cleared so that the record's own release does not touch trees that are already freed.
    work->treeA = work->treeB = nullptr;
    ag_ssx_work_free(work);
    ag_pseg_ring_free(reinterpret_cast<AG_PSEG**>(&segs->pseg0));
    ag_cseg_ring_free(reinterpret_cast<AG_CSEG**>(&segs->cseg0));
    ag_xpt_list_free(reinterpret_cast<AG_XPT**>(&segs->refpt0));
}

} // namespace

void ag_xss_general(AG_XSS_3D_HEADER* header, double eps, int reserved, int refine, int* status) {
    int local = 0;
    if (status == nullptr)
        status = &local;
    // A status that is already nonzero on entry stops the run before anything is allocated.
    if (header == nullptr || *status != 0)
        return;
    int counter = 1;
    AG_SSX_WORK work{};
    AG_XSS_HEADER segs{};
    ag_xss_data_init(header, eps, &work, &segs);
    auto* A = static_cast<AG_SURFACE*>(header->srfA);
    auto* B = static_cast<AG_SURFACE*>(header->srfB);
    if (ag_srf_boxes_may_meet(A, B, eps) == 0) {
        xssGeneralRelease(&work, &segs);
        return;
    }
    AG_BISPAN_NODE* ta = nullptr;
    AG_BISPAN_NODE* tb = nullptr;
    ag_bispan_trees_build(A, B, reserved, eps, &ta, &tb, status);
    // Stored before the status is looked at, so that a tree left by a failed build is still
    // released at the end.
    work.treeA = ta;
    work.treeB = tb;
    if (*status == 0 && ta != nullptr && tb != nullptr) {
        ag_xss_leaf_edges(&work, eps, status);
        // Freed whether or not the leaf edges succeeded; the later phases run without this data.
        ag_ve_data_free(&work.ve);
        if (*status == 0)
            ag_ssx_cnorm_phase(&work, &segs, eps, &counter, status);
        if (*status == 0)
            ag_ssx_seed_phase(&work, &counter, status);
        if (*status == 0)
            ag_ssx_leaf_phase(&work, &segs, eps, &counter, status);
        if (*status == 0)
            (void)ag_xss_psegs_to_csegs(&work, &segs, refine, status);
        if (*status == 0)
            ag_ssx_refpts_collect(&segs, &work);
        // Stored as copies, because the segments keep their own curves and the release below frees
        // them.
        if (*status == 0)
            ag_xss_results_store(header, &segs, 1);
    }
    xssGeneralRelease(&work, &segs);
}
