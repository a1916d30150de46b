/*
 * Collects reference points where the two surfaces come close at an open boundary but no linked
 * curve passes. ag_ssx_refpts_collect walks the leaves of surface A's tree and their partner
 * leaves, keeps pairs with a bispan on an open boundary, and hands suitable inactive points to
 * ag_refpt_from_inactive. That function drops points already covered by a segment or a better
 * reference point, then adds or updates one in segs->refpt0. The segments in segs->pseg0 must be
 * complete beforehand, since they decide what counts as covered.
 */
#include "Components/Geometry/SurfaceIntersection/agSsxRefPoints.h"

#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSpanPairs.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <cmath>

namespace {

bool refPointsClosedBoth(const AG_SURFACE* S) {
    return S->formu > 0 && S->formv > 0;
}

// Sides 1 and 3 depend on the u direction being open, sides 0 and 2 on v.
bool refPointsOpenDirection(const AG_SURFACE* S, int side) {
    return (side == 1 || side == 3) ? S->formu == 0 : S->formv == 0;
}

} // namespace

int ag_bispan_on_open_boundary(AG_SURFACE* S, AG_SNODE* P) {
    if (S == nullptr || P == nullptr || refPointsClosedBoth(S))
        return 0;
    // A side counts when it lies on the surface boundary, its direction is open and the pole code
    // does not rule it out. For example, polev 1 excludes side 0 but still admits side 2, and
    // poleu 2 excludes side 1 but admits side 3.
    const bool b0 =
        ag_bispan_side_on_boundary(P, 0, S) && (S->polev == 0 || S->polev == 2) && S->formv == 0;
    const bool b1 =
        ag_bispan_side_on_boundary(P, 1, S) && (S->poleu == 0 || S->poleu == 1) && S->formu == 0;
    const bool b2 =
        ag_bispan_side_on_boundary(P, 2, S) && (S->polev == 0 || S->polev == 1) && S->formv == 0;
    const bool b3 =
        ag_bispan_side_on_boundary(P, 3, S) && (S->poleu == 0 || S->poleu == 2) && S->formu == 0;
    return b0 || b1 || b2 || b3 ? 1 : 0;
}

int ag_inactive_on_open_boundary(AG_SNODE* P, int corner, int side, AG_SURFACE* S, int boundary,
                                 int sing) {
    if (boundary == 0 || S == nullptr || P == nullptr)
        return 0;
    if (sing != 0) {
        if (side < 0 || side > 3)
            return 0;
        // On a singular side the two neighbouring sides decide instead. For side 0 these are 1 and
        // 3, so the answer depends on formu.
        return refPointsOpenDirection(S, (side + 1) % 4) ||
                       refPointsOpenDirection(S, (side + 3) % 4)
                   ? 1
                   : 0;
    }
    int sides[2] = {-1, -1};
    if (side >= 0 && side <= 3)
        sides[0] = side;
    else if (corner >= 0 && corner <= 3) {
        // A corner touches the side of its own number and the one before it: corner 0 tests sides
        // 0 and 3, corner 2 tests 2 and 1. A valid side takes precedence over the corner, and with
        // neither the answer is 0.
        sides[0] = corner;
        sides[1] = (corner + 3) % 4;
    }
    for (int k : sides)
        if (k >= 0 && ag_bispan_side_on_boundary(P, k, S) != 0 && refPointsOpenDirection(S, k))
            return 1;
    return 0;
}

int ag_psegs_near_point(AG_PSEG* ring, const double* P, double tol) {
    if (ring == nullptr || P == nullptr)
        return 0;
    // Distances are compared squared, which saves a root per point. Only the stored points are
    // tested, not the chords between them.
    const double tol2 = tol * tol;
    AG_PSEG* s = ring;
    do {
        auto* first = static_cast<AG_SSX_POINT*>(s->ssxd0);
        if (first != nullptr) {
            AG_SSX_POINT* p = first;
            do {
                if (ag_v_dist2(p->V, P, 3) <= tol2)
                    return 1;
                p = p->next;
            } while (p != first);
        }
        s = s->next;
    } while (s != ring);
    return 0;
}

AG_XPT* ag_refpt_near_point(AG_XPT* ring, const double* P, double tol) {
    if (ring == nullptr || P == nullptr)
        return nullptr;
    AG_XPT* r = ring;
    do {
        double M[3];
        ag_v_midpoint(r->Va, r->Vb, M, 3);
        // The first reference point within tol is returned, which need not be the nearest.
        if (ag_v_dist(M, P, 3) <= tol)
            return r;
        r = r->next;
    } while (r != ring);
    return nullptr;
}

int ag_refpt_from_inactive(AG_INACTIVE_PT* I, AG_XSS_HEADER* segs) {
    if (I == nullptr || segs == nullptr)
        return 0;
    const double eps = segs->eps > 0 ? segs->eps : ag_tol_point;
    // Written as a negation so that a distance that is not a number is rejected too.
    if (!(I->dist < eps))
        return 0;
    double M[3];
    ag_v_midpoint(I->Va, I->Vb, M, 3);
    if (ag_psegs_near_point(static_cast<AG_PSEG*>(segs->pseg0), M, eps) != 0)
        return 0;
    AG_XPT* R = ag_refpt_near_point(static_cast<AG_XPT*>(segs->refpt0), M, eps);
    // At equal distance the existing reference point stays; only a strictly closer inactive point
    // may replace it.
    if (R != nullptr && R->dist <= I->dist)
        return 0;
    double P[3], Na[3], Nb[3];
    // P is only scratch space, overwritten by the second call; the normals are what matters. The
    // limit 0.999 treats normals within about 2.6 degrees of parallel, in either sense, as
    // touching.
    const bool ok = ag_srf_point_unit_normal(I->pVa[0], I->pVa[1],
                                             static_cast<AG_SURFACE*>(segs->srfA), P, Na) >= 0 &&
                    ag_srf_point_unit_normal(I->pVb[0], I->pVb[1],
                                             static_cast<AG_SURFACE*>(segs->srfB), P, Nb) >= 0;
    // Only a crossing is reported here: where the normals agree the
    // surfaces merely touch.
    if (ok && std::fabs(ag_v_dot(Na, Nb, 3)) < 0.999) {
        if (R == nullptr) {
            auto* head = static_cast<AG_XPT*>(segs->refpt0);
            AG_XPT* x = ag_xpt_new(head, I->V_id, I->Va, I->Vb, I->pVa, I->pVb, I->dist, 0);
            // The ring's head is set only when the ring was empty; otherwise the old head keeps
            // its place.
            if (head == nullptr)
                segs->refpt0 = x;
        } else {
            // The record is overwritten in place, so its links and the ring's head stay valid.
            R->V_id = I->V_id;
            ag_v_copy(I->Va, R->Va, 3);
            ag_v_copy(I->Vb, R->Vb, 3);
            ag_v_copy(I->pVa, R->pVa, 2);
            ag_v_copy(I->pVb, R->pVb, 2);
            R->dist = I->dist;
            R->ptype = 0;
        }
    }
    return R != nullptr ? 1 : 2;
}

void ag_ssx_refpts_collect(AG_XSS_HEADER* segs, AG_SSX_WORK* work) {
    if (segs == nullptr || work == nullptr)
        return;
    auto* A = static_cast<AG_SURFACE*>(work->srfA);
    auto* B = static_cast<AG_SURFACE*>(work->srfB);
    // Both surfaces must be closed in both directions to stop here, as one open direction on
    // either is enough for a boundary.
    if (A == nullptr || B == nullptr || (refPointsClosedBoth(A) && refPointsClosedBoth(B)))
        return;
    auto* treeA = static_cast<AG_BISPAN_NODE*>(work->treeA);
    const int leaves = ag_bispan_leaf_count(treeA);
    AG_BISPAN_NODE* L = ag_bispan_first_leaf(treeA);
    for (int li = 0; L != nullptr && li < leaves; ++li, L = ag_bispan_next_leaf(L)) {
        const int a = ag_bispan_on_open_boundary(A, L->corner);
        for (AG_LEAF_PAIR* lp = L->pairs; lp != nullptr; lp = lp->next) {
            if (lp->tnode == nullptr)
                continue;
            const int b = ag_bispan_on_open_boundary(B, lp->tnode->corner);
            // One bispan on an open boundary is enough. The flags a and b are passed on below,
            // where a 0 switches off the test for that surface.
            if (a == 0 && b == 0)
                continue;
            AG_SSX_SPAB* pair = nullptr;
            if (ag_bispan_point_insert(work, L->corner, lp->tnode->corner, &pair) != 0 ||
                pair->inactive == nullptr)
                continue;
            AG_INACTIVE_PT* I = pair->inactive;
            do {
                const bool open = ag_inactive_on_open_boundary(L->corner, I->cornerA, I->edgeA, A,
                                                               a, I->singA) != 0 ||
                                  ag_inactive_on_open_boundary(lp->tnode->corner, I->cornerB,
                                                               I->edgeB, B, b, I->singB) != 0;
                // Lying on an open edge is not sufficient by itself: the point must also sit at a
                // corner on at least one of the two surfaces.
                if (open && !(I->cornerA == -1 && I->cornerB == -1))
                    ag_refpt_from_inactive(I, segs);
                I = I->next;
            } while (I != pair->inactive);
        }
    }
}
