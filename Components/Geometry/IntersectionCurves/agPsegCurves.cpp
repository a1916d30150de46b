#include "Components/Geometry/IntersectionCurves/agPsegCurves.h"

#include "Components/Geometry/IntersectionCurves/agArcReq.h"
#include "Components/Geometry/IntersectionCurves/agPeriodicAsClosed.h"
#include "Components/Geometry/IntersectionCurves/agXarc.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineClass.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"

namespace {

// Points a ring walk may visit: rings longer than this are taken as broken.
constexpr int kPsegCurvesMaxPoints = 1 << 22;

// One surface's evaluation request with its own storage.
struct PsegCurvesEval {
    double uv[2] = {0, 0}, P[3] = {}, Su[3] = {}, Sv[3] = {}, N[3] = {};
    AG_DERIV_NODE grid[3] = {};
    AG_SRF_EVAL_REQ req{};
    explicit PsegCurvesEval(AG_SURFACE* srf) {
        ag_deriv_grid1_init(&grid[0], &grid[1], &grid[2], P, Su, Sv);
        ag_srf_eval_req_init(srf, uv, P, Su, Sv, N, grid, nullptr, &req);
    }
};

bool psegCurvesSamePatches(const AG_SSX_POINT* a, const AG_SSX_POINT* b) {
    return a->sideA.patch == b->sideA.patch && a->sideB.patch == b->sideB.patch;
}

AG_PATCH_FORMS* psegCurvesForms(void* tree, AG_SNODE* corner) {
    if (tree == nullptr || corner == nullptr)
        return nullptr;
    AG_BISPAN_NODE* leaf = ag_bispan_tree_find(static_cast<AG_BISPAN_NODE*>(tree), corner);
    return leaf != nullptr ? leaf->forms : nullptr;
}

void psegCurvesFreeRing(AG_SPLINE** ring) {
    if (ring == nullptr || *ring == nullptr)
        return;
    AG_SPLINE* first = *ring;
    AG_SPLINE* q = first;
    do {
        AG_SPLINE* next = q->next;
        q->next = q->prev = nullptr;
        ag_spline_destroy(&q);
        q = next;
    } while (q != nullptr && q != first);
    *ring = nullptr;
}

} // namespace

AG_SPLINE* ag_pseg_run_spline(AG_SURFACE* A, AG_SURFACE* B, AG_PATCH_FORMS* formsA,
                              AG_PATCH_FORMS* formsB, AG_SSX_POINT* first, AG_SSX_POINT* last,
                              double tol, int check, int usePatches, int* status) {
    if (first == nullptr || last == nullptr || first == last || A == nullptr || B == nullptr)
        return nullptr;
    AG_SURFACE* srfA = A;
    AG_SURFACE* srfB = B;
    if (usePatches != 0) {
        srfA = ag_patch_forms_power(formsA);
        srfB = ag_patch_forms_power(formsB);
        if (srfA == nullptr || srfB == nullptr)
            return nullptr;
    }
    PsegCurvesEval ea(srfA), eb(srfB);
    double Pm[3], Tm[3], uvmA[2], duvmA[2], uvmB[2], duvmB[2], t0 = 0, tm = 0.5, t2 = 1;
    AG_XARC_REQ req{};
    ag_xarc_req_set_mid(Pm, Tm, uvmA, duvmA, uvmB, duvmB, &t0, &tm, &t2, &req);

    int st = 0;
    AG_SPLINE* bs = nullptr;
    AG_SSX_POINT* p = first;
    // Every step moves p on by at least one point of the run, so a run of
    // k points needs at most k steps; the bound only guards broken rings.
    for (int steps = 0; steps < kPsegCurvesMaxPoints; ++steps) {
        AG_SSX_POINT* q = p->next;
        if (q == nullptr)
            break;
        ag_xarc_req_points(p, q, &req);
        AG_CNODE* start = nullptr;
        if (bs == nullptr) {
            bs = ag_xarc_first(&ea.req, &eb.req, &req, tol, &st);
            if (bs == nullptr || st != 0)
                break;
            start = bs->node0;
        } else {
            start = ag_spline_last_node(bs);
            if (ag_xarc_append(bs, &ea.req, &eb.req, &req, tol, &st) == 0 || st != 0)
                break;
        }
        // Every arc is checked against both surfaces at the shoulders of
        // its halves and split until it follows them within tol: an arc
        // through far-apart traced points can leave the surfaces by many
        // times tol. With check set an arc the check cannot settle is a
        // failure; without, the arc stays as far as it was refined.
        bs->node = start;
        const int checked = ag_xarc_check(0, bs, &ea.req, &eb.req, tol, &req, &st);
        if (st != 0 || (checked == 0 && check != 0))
            break;
        ag_spline_box_reset(bs);
        if (q == last)
            return bs;
        if (q->s_e_i > 0) {
            // q and its successor stand for one place: the arc between
            // them is skipped.
            p = q->next;
            if (p == nullptr || p->s_e_i >= 0)
                break;
            if (p == last)
                return bs;
        } else {
            // An entry reached directly (without the exit before it) is
            // passed like an ordinary point: keeping p here would build the
            // same arc again without end.
            p = q;
        }
    }
    if (st != 0 && status != nullptr)
        *status = st;
    if (bs != nullptr)
        ag_spline_destroy(&bs);
    return nullptr;
}

AG_CURVE* ag_pseg_curve(AG_SSX_WORK* work, double tol, AG_PSEG* pseg, int check, int* status) {
    if (work == nullptr || pseg == nullptr || pseg->ssxd0 == nullptr)
        return nullptr;
    auto* first = static_cast<AG_SSX_POINT*>(pseg->ssxd0);
    if (first->next == nullptr || first->next == first)
        return nullptr;
    auto* A = static_cast<AG_SURFACE*>(work->srfA);
    auto* B = static_cast<AG_SURFACE*>(work->srfB);
    AG_SPLINE* ring = nullptr;
    // An exit followed by the entry of the next region stands for one
    // place: no arc joins the two.
    auto onePlace = [](const AG_SSX_POINT* p) {
        return p->s_e_i > 0 && p->next != nullptr && p->next->s_e_i < 0;
    };
    AG_SSX_POINT* s = first;
    int walked = 0;
    while (s != nullptr && walked < kPsegCurvesMaxPoints) {
        if (onePlace(s)) {
            s = s->next;
            if (s == first)
                break;
        }
        AG_SSX_POINT* b = s;
        ++walked;
        while (b->next != nullptr && b->next != s && b->next != first &&
               psegCurvesSamePatches(b->next, s) && walked < kPsegCurvesMaxPoints) {
            b = b->next;
            ++walked;
        }
        // The bispans a point is filed under are those of one side of the
        // knot line or seam it lies on, not always those the curve runs in
        // next (a closed loop's start, an entry at a corner of several
        // bispans). A point alone in its bispans still joins its
        // successor, by an arc built on the whole surfaces since no one
        // pair of patches holds both ends.
        const bool alone = b == s;
        if (alone) {
            if (b->next == nullptr || b->next == s || b->next == first)
                break;
            b = b->next;
            ++walked;
        }
        AG_PATCH_FORMS* fA = psegCurvesForms(work->treeA, s->sideA.patch);
        AG_PATCH_FORMS* fB = psegCurvesForms(work->treeB, s->sideB.patch);
        int st = 0;
        AG_SPLINE* bs = ag_pseg_run_spline(A, B, fA, fB, s, b, tol, check, 0, &st);
        if (bs == nullptr && st == 0 && !alone)
            bs = ag_pseg_run_spline(A, B, fA, fB, s, b, tol, check, 1, &st);
        if (st != 0) {
            if (status != nullptr)
                *status = st;
            if (bs != nullptr)
                ag_spline_destroy(&bs);
            psegCurvesFreeRing(&ring);
            return nullptr;
        }
        if (bs != nullptr) {
            bs->next = bs->prev = bs;
            if (ring == nullptr)
                ring = bs;
            else
                ag_ring_splice(ring, bs);
        }
        // The next run starts where this one ended: the arc from its last
        // point to the next is still to be built, unless the two stand for
        // one place (skipped above).
        if (b->next == nullptr || b->next == first)
            break;
        s = b;
    }
    if (ring == nullptr)
        return nullptr;
    AG_CURVE* crv = ag_curve_new(3);
    if (crv == nullptr) {
        psegCurvesFreeRing(&ring);
        return nullptr;
    }
    crv->bs0 = crv->bs = ring;
    ag_curve_count_splines(crv);
    ag_curve_merge_splines(0.0, crv);
    crv->form = -2;
    return crv;
}

int ag_xss_psegs_to_csegs(AG_SSX_WORK* work, AG_XSS_HEADER* header, int check, int* status) {
    if (work == nullptr || header == nullptr || header->pseg0 == nullptr)
        return 0;
    auto* old = static_cast<AG_CSEG*>(header->cseg0);
    ag_cseg_ring_free(&old);
    header->cseg0 = nullptr;
    auto* A = static_cast<AG_SURFACE*>(work->srfA);
    auto* B = static_cast<AG_SURFACE*>(work->srfB);
    if (A == nullptr || B == nullptr)
        return 0;
    agPeriodicAsClosed forms(A, B);

    int made = 0;
    for (AG_PSEG* seg :
         agring::members(static_cast<AG_PSEG*>(header->pseg0), kPsegCurvesMaxPoints)) {
        int st = 0;
        AG_CURVE* crv = ag_pseg_curve(work, header->ftol, seg, check, &st);
        if (st != 0) {
            if (status != nullptr)
                *status = st;
            if (crv != nullptr)
                ag_curve_free(&crv);
            break;
        }
        if (crv != nullptr) {
            auto* p0 = static_cast<AG_SSX_POINT*>(seg->ssxd0);
            auto* p1 = static_cast<AG_SSX_POINT*>(seg->ssxd1 != nullptr ? seg->ssxd1 : seg->ssxd0);
            AG_CSEG* c = ag_cseg_new(static_cast<AG_CSEG*>(header->cseg0), p0->V_id, p1->V_id, crv,
                                     nullptr, nullptr, p0->ss_tan, p1->ss_tan, seg->lhsA, seg->rhsA,
                                     seg->lhsB, seg->rhsB);
            if (c == nullptr) {
                ag_curve_free(&crv);
                break;
            }
            if (header->cseg0 == nullptr)
                header->cseg0 = c;
            ++made;
        }
    }
    return made;
}
