/*
 * Intersects the sides of each surface's leaf patches with the leaf patches of the other surface
 * and stores the resulting contact rings on the leaf pairs. One routine serves both directions: it
 * walks the leaves of one tree, drops pairs by box tests, then gathers side/side and corner/patch
 * results and hands them to the edge/patch solver. The bounding tests answer 0 when the bounds lie
 * apart and 1 when a finer bound cannot be had, so doubt leads to more work, not to a lost
 * contact. Both directions share work->ve, and the A pass must come first because the B pass uses
 * its results.
 */
#include "Components/Geometry/SurfaceIntersection/agLeafEdges.h"

#include "Components/Geometry/IntersectionCurves/agXcsEdgePatch.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPTree.h"
#include "Components/Geometry/Kernel/agSpanForms.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/SurfaceIntersection/agVeData.h"
#include "Components/Geometry/SurfaceIntersection/agXssEntry.h"
#include "Components/Geometry/Surfaces/agSlab.h"

#include <cmath>

namespace {

// Corner where side k starts. Sides 0 to 3 run 0-1, 1-2, 3-2 and 0-3, so opposite sides point the
// same way; side 2 starts at (2 + 1) % 4 = 3 and ends at 2.
int leafEdgesStart(int k) {
    return k < 2 ? k : (k + 1) % 4;
}

int leafEdgesEnd(int k) {
    return k < 2 ? k + 1 : k;
}

// A null status never counts as failed, so a caller that passes none gets no early stop from this
// test.
bool leafEdgesFailed(const int* status) {
    return status != nullptr && *status != 0;
}

AG_SURFACE* leafEdgesPatch(AG_BISPAN_NODE* L) {
    return L != nullptr && L->forms != nullptr ? ag_patch_forms_rational(L->forms) : nullptr;
}

AG_BOX* leafEdgesSplineBox(AG_SPAN_FORMS* f) {
    AG_SPLINE* r = f != nullptr ? ag_span_forms_rational(f) : nullptr;
    return r != nullptr ? ag_box_of(r) : nullptr;
}

// One pass: leaves of `own` against their partners of the other tree.
// fromB selects the B pass (edge/edge results taken from the A pass).
void leafEdgesPass(AG_SSX_WORK* work, double tol, int* status, bool fromB) {
    // The passes do not create work->ve themselves; without it they return with no ring made and
    // no status set.
    if (work == nullptr || work->ve == nullptr)
        return;
    auto* A = static_cast<AG_SURFACE*>(work->srfA);
    auto* B = static_cast<AG_SURFACE*>(work->srfB);
    auto* own = static_cast<AG_BISPAN_NODE*>(fromB ? work->treeB : work->treeA);
    AG_SURFACE* otherSrf = fromB ? A : B;
    // The bounding tests and the edge/patch job use this widened tolerance, while the side/side
    // and corner/patch calls get the plain tol.
    const double t = tol + AG_TOL_PT;
    if (own == nullptr)
        return;
    for (AG_BISPAN_NODE* L = ag_bispan_first_leaf(own); L != nullptr; L = ag_bispan_next_leaf(L)) {
        // Testing the leaf against the whole other surface first saves going through its pairs
        // when it is nowhere near.
        AG_SURFACE* patch = leafEdgesPatch(L);
        if (patch == nullptr || ag_srf_boxes_may_meet(patch, otherSrf, t) == 0)
            continue;
        if (ag_interrupt_check() != nullptr) {
            if (status != nullptr)
                *status = -1;
            return;
        }
        for (AG_LEAF_PAIR* p = L->pairs; p != nullptr; p = p->next) {
            AG_BISPAN_NODE* M = p->tnode;
            AG_SURFACE* otherPatch = leafEdgesPatch(M);
            if (otherPatch == nullptr || ag_srf_boxes_may_meet(patch, otherPatch, t) == 0)
                continue;
            // L is the leaf whose sides are being worked on and M its partner; LA and LB name the
            // same two by surface, since the ag_ve calls take the A leaf first in both passes.
            AG_BISPAN_NODE* LA = fromB ? M : L;
            AG_BISPAN_NODE* LB = fromB ? L : M;
            for (int u = 0; u < 4; ++u) {
                // Only the leaf flagged as owner handles a side, so its rings must be looked up on
                // that leaf's pairs.
                if (L->edge[u] == nullptr || L->edge_owned[u] == 0)
                    continue;
                // The status is read after calls that may return without writing it, so it has to
                // be 0 on entry: a value left over from earlier would end the pass here.
                const int meets = ag_edge_may_meet_patch(L->edge[u], t, M->forms, status);
                if (leafEdgesFailed(status))
                    return;
                if (meets == 0)
                    continue;
                AG_CCXD* r[4] = {nullptr, nullptr, nullptr, nullptr};
                // r[i] holds what side u has in common with side i of the partner, and stays null
                // where the bounds are apart. A missing partner side has no box, so it also
                // answers 0 and is skipped.
                for (int i = 0; i < 4; ++i) {
                    const int near = fromB ? ag_edges_may_meet(M->edge[i], t, L->edge[u], status)
                                           : ag_edges_may_meet(L->edge[u], t, M->edge[i], status);
                    if (leafEdgesFailed(status))
                        return;
                    if (near == 0)
                        continue;
                    r[i] = fromB ? ag_ve_eb_x_ea(status, work->ve, A, B, LA, i, LB, u, tol)
                                 : ag_ve_ea_x_eb(status, work->ve, A, B, LA, u, LB, i, tol);
                    if (leafEdgesFailed(status))
                        return;
                }
                AG_POINT_ON_SURFACE* c[2] = {nullptr, nullptr};
                // c[0] and c[1] follow the direction of the side, start first: for side 2 they
                // belong to corners 3 and 2.
                const int corners[2] = {leafEdgesStart(u), leafEdgesEnd(u)};
                for (int j = 0; j < 2; ++j) {
                    const double* P = L->corners[corners[j]];
                    const int near =
                        P != nullptr ? ag_point_may_meet_patch(t, P, M->forms, status) : 0;
                    if (leafEdgesFailed(status))
                        return;
                    if (near == 0)
                        continue;
                    c[j] = fromB
                               ? ag_ve_vb_on_sa(status, work->ve, A, B, LA, 0, LB, corners[j], tol)
                               : ag_ve_va_on_sb(status, work->ve, A, B, LA, corners[j], LB, 0, tol);
                    if (leafEdgesFailed(status))
                        return;
                }
                AG_XCS_EDGE_JOB job{t, L->edge[u], M->forms, nullptr};
                const int analytic =
                    ag_xcs_edge_kind(ag_span_forms_rational(L->edge[u]), otherPatch);
                ag_xcs_edge_patch(&job, c[0], c[1], r[0], r[1], r[2], r[3], analytic, status);
                ag_xcs_ring_set_dist(job.ring);
                // The pair owns its rings, so the old one is freed before being replaced and a
                // repeated run does not leak. The new ring is stored before the status is looked
                // at, so whatever the solver made before failing still has an owner.
                ag_xcs_points_free(&p->rings[u]);
                p->rings[u] = job.ring;
                if (leafEdgesFailed(status))
                    return;
            }
        }
    }
}

} // namespace

void ag_xss_leaf_edges(AG_SSX_WORK* work, double tol, int* status) {
    if (work == nullptr)
        return;
    // Created on the first call and kept in the working record, so later calls go on using the
    // same store.
    if (work->ve == nullptr) {
        work->ve = static_cast<AG_VE_DATA*>(ag_alloc(sizeof(AG_VE_DATA)));
        if (work->ve == nullptr) {
            if (status != nullptr)
                *status = 1;
            return;
        }
        *work->ve = AG_VE_DATA{nullptr, nullptr};
    }
    ag_xss_leaf_edges_a(work, tol, status);
    // A failed or interrupted A pass leaves its results incomplete, so the B pass is not started.
    if (leafEdgesFailed(status))
        return;
    ag_xss_leaf_edges_b(work, tol, status);
}

void ag_xss_leaf_edges_a(AG_SSX_WORK* work, double tol, int* status) {
    leafEdgesPass(work, tol, status, false);
}

void ag_xss_leaf_edges_b(AG_SSX_WORK* work, double tol, int* status) {
    leafEdgesPass(work, tol, status, true);
}

int ag_edge_may_meet_patch(AG_SPAN_FORMS* edge, double t, AG_PATCH_FORMS* patch, int* status) {
    AG_BOX* be = leafEdgesSplineBox(edge);
    AG_SURFACE* p = patch != nullptr ? ag_patch_forms_rational(patch) : nullptr;
    AG_BOX* bp = p != nullptr ? ag_box_of(p) : nullptr;
    // A missing edge or patch has no box and answers 0. The cheap box test also comes before the
    // trees are asked for, so pairs far apart never need them.
    if (be == nullptr || bp == nullptr || ag_box_overlap(be, bp, t, 3) == 0)
        return 0;
    int flag = 0;
    AG_PTREE_NODE* et = ag_span_forms_tree(edge, &flag);
    // A failure answers 1 with the status set, so callers must look at the status before trusting
    // the answer.
    if (flag != 0) {
        if (status != nullptr)
            *status = flag;
        return 1;
    }
    AG_PRTREE_NODE* pt = ag_patch_forms_tree(patch, status);
    if (leafEdgesFailed(status))
        return 1;
    if (et == nullptr || pt == nullptr || et->capsule == nullptr || pt->slab == nullptr)
        return 1;
    // The gap must be strictly below t: one of exactly t counts as apart.
    return ag_slab_box_gap(et->capsule, pt->slab) < t ? 1 : 0;
}

int ag_edges_may_meet(AG_SPAN_FORMS* a, double t, AG_SPAN_FORMS* b, int* status) {
    AG_BOX* ba = leafEdgesSplineBox(a);
    AG_BOX* bb = leafEdgesSplineBox(b);
    if (ba == nullptr || bb == nullptr || ag_box_overlap(ba, bb, t, 3) == 0)
        return 0;
    int flag = 0;
    AG_PTREE_NODE* ta = ag_span_forms_tree(a, &flag);
    // The second tree is requested only if the first succeeded, which keeps the first failure's
    // flag from being overwritten.
    AG_PTREE_NODE* tb = flag == 0 ? ag_span_forms_tree(b, &flag) : nullptr;
    if (flag != 0) {
        if (status != nullptr)
            *status = flag;
        return 1;
    }
    if (ta == nullptr || tb == nullptr || ta->capsule == nullptr || tb->capsule == nullptr)
        return 1;
    return ag_capsule_gap(ta->capsule, tb->capsule, 3) < t ? 1 : 0;
}

int ag_point_may_meet_patch(double t, const double* P, AG_PATCH_FORMS* patch, int* status) {
    AG_SURFACE* p = patch != nullptr ? ag_patch_forms_rational(patch) : nullptr;
    AG_BOX* bp = p != nullptr ? ag_box_of(p) : nullptr;
    // The box test takes the squared distance t * t, while the slab test below takes t itself.
    if (P == nullptr || bp == nullptr || ag_box_near_point(bp, P, t * t, 3) == 0)
        return 0;
    AG_PRTREE_NODE* pt = ag_patch_forms_tree(patch, status);
    if (leafEdgesFailed(status) || pt == nullptr || pt->slab == nullptr)
        return 1;
    double nearest[3], st[2];
    return ag_rect_slab_contains(pt->slab, P, t, nearest, st);
}

int ag_point_may_meet_edge(double t, const double* P, AG_SPAN_FORMS* edge, int* status) {
    AG_BOX* be = leafEdgesSplineBox(edge);
    if (P == nullptr || be == nullptr || ag_box_near_point(be, P, t * t, 3) == 0)
        return 0;
    int flag = 0;
    AG_PTREE_NODE* et = ag_span_forms_tree(edge, &flag);
    if (flag != 0) {
        if (status != nullptr)
            *status = flag;
        return 1;
    }
    if (et == nullptr || et->capsule == nullptr)
        return 1;
    // Any non-zero answer is reduced to 1, so callers can rely on 0 or 1.
    return ag_capsule_contains(et->capsule, P, t, 3) != 0 ? 1 : 0;
}

int ag_xcs_edge_kind(AG_SPLINE* edge, AG_SURFACE* patch) {
    if (edge == nullptr || patch == nullptr || ag_spline_has_custom_eval(edge) != 0)
        return 0;
    // Types 1 and 21 accept every edge that passed the test above, but types 2 to 5 need m of at
    // most 2: a type 3 patch gives 1 for m = 2 and 0 for m = 3. The answer goes to the edge/patch
    // solver as its analytic argument.
    const int type = ag_srf_analytic_type(patch);
    if (type == 1 || type == 21)
        return 1;
    if (type >= 2 && type <= 5)
        return edge->m <= 2 ? 1 : 0;
    return 0;
}

void ag_xcs_ring_set_dist(AG_XCSD* ring) {
    AG_XCSD* p = ring;
    // Ends at a null next as well as back at the start, so an open chain works too. The cap of 1
    // << 24 (16777216) steps stops the walk if the links loop without returning to the first
    // record.
    for (int i = 0; p != nullptr && i < (1 << 24); ++i) {
        p->dist = std::sqrt(ag_v_dist2(p->C, p->S, 3));
        p = p->next;
        if (p == ring)
            break;
    }
}
