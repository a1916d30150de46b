/*
 * Turns traced intersection segments into paired edge records for two faces. A segment's ring of
 * points is cut into runs that stay on one patch of each surface; each run is fitted with a space
 * curve and a parameter curve per surface, and these become two linked edges, one per face. The
 * runs of a segment are joined into two rings, which are then gathered over all segments and
 * normalised at the end. Both rings must be built in step. A segment that fails gives up its own
 * pieces without touching those of other segments.
 */
#include "Components/Geometry/IntersectionCurves/agFfxSegmentTedls.h"

#include "Components/Geometry/IntersectionCurves/agPeriodicAsClosed.h"
#include "Components/Geometry/IntersectionCurves/agXsegChain.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

namespace {

// An evaluation request with its own storage and a parameter box
// (u lo, v lo, u hi, v hi) that the curve fitting keeps to.
struct FfxSegmentTedlsReq {
    double uv[2] = {0, 0};
    double P[3] = {0, 0, 0};
    double Su[3] = {0, 0, 0};
    double Sv[3] = {0, 0, 0};
    double N[3] = {0, 0, 0};
    double box[4] = {0, 0, 1, 1};
    AG_DERIV_NODE grid[3] = {};
    AG_SRF_EVAL_REQ req{};

    // False when the surface has no domain.
    bool aim(AG_SURFACE* srf) {
        // aim may be called again for another surface, as the second fit does: it sets up the grid
        // and the request anew. Both are given pointers to this object's arrays, so the object
        // must not be copied once aimed.
        ag_deriv_grid1_init(&grid[0], &grid[1], &grid[2], P, Su, Sv);
        ag_srf_eval_req_init(srf, uv, P, Su, Sv, N, grid, box, &req);
        if (srf == nullptr || ag_domain(srf, box) != 0)
            return false;
        // The result is dropped on purpose: a plane without a frame does not make aim fail.
        if (srf->stype == 1)
            (void)ag_srf_eval_req_plane_frame(&req);
        return true;
    }
};

// The rational Bezier patch of the bispan whose lower-left node is patch,
// in a new holder (null when it cannot be made).
AG_PATCH_FORMS* ffxSegmentTedlsForms(AG_SURFACE* srf, AG_SNODE* patch) {
    if (srf == nullptr || patch == nullptr)
        return nullptr;
    // The patch builder is given only the surface, so the wanted bispan is selected through
    // srf->node. The old node is put back before any return; until then nothing else may rely on
    // the surface's current node.
    AG_SNODE* keep = srf->node;
    srf->node = patch;
    AG_PATCH_FORMS* forms = nullptr;
    int status = 0;
    ag_bispan_patch_forms(srf, &forms, &status);
    srf->node = keep;
    if (status != 0 || forms == nullptr || ag_patch_forms_rational(forms) == nullptr)
        ag_patch_forms_free(&forms);
    return forms;
}

} // namespace

// Mind the argument order: faceB comes first and faceA near the end, while forms and outputs run A
// before B. first and last bound the run, and the fit tolerance is x. On 0 both outputs are null.
int ag_ffx_tedl_pair_from_run(AG_FACE* faceB, AG_PATCH_FORMS* formsA, AG_PATCH_FORMS* formsB,
                              AG_SSX_POINT* first, double x, AG_TEDL** newA, AG_TEDL** newB,
                              AG_FACE* faceA, AG_SSX_POINT* last) {
    if (newA != nullptr)
        *newA = nullptr;
    if (newB != nullptr)
        *newB = nullptr;
    if (faceA == nullptr || faceB == nullptr || first == nullptr || last == nullptr ||
        newA == nullptr || newB == nullptr)
        return 0;
    auto* A = static_cast<AG_SURFACE*>(faceA->srf);
    auto* B = static_cast<AG_SURFACE*>(faceB->srf);
    FfxSegmentTedlsReq ra, rb;
    if (!ra.aim(A) || !rb.aim(B))
        return 0;
    AG_SURFACE* patchA = formsA != nullptr ? ag_patch_forms_rational(formsA) : nullptr;
    AG_SURFACE* patchB = formsB != nullptr ? ag_patch_forms_rational(formsB) : nullptr;
    // Has the power form of each patch made as well. The result is ignored, so a failure here does
    // not stop the run.
    if (formsA != nullptr)
        (void)ag_patch_forms_power(formsA);
    if (formsB != nullptr)
        (void)ag_patch_forms_power(formsB);
    AG_CURVE *c3 = nullptr, *cA = nullptr, *cB = nullptr;
    double e3 = 0, eA = 0, eB = 0;
    int ok = ag_xseg_chain_to_curves_within(&ra.req, &rb.req, A, B, x, first, last, &c3, &cA, &cB, &e3,
                                     &eA, &eB);
    // A second try needs both patches. It is made when the fit fails or gives no space curve; a
    // missing parameter curve alone goes straight to the check below.
    if ((ok == 0 || c3 == nullptr) && patchA != nullptr && patchB != nullptr) {
        // The whole surfaces would not do: once more on the two patches,
        // each kept to its own knot rectangle.
        ag_curve_free(&c3);
        ag_curve_free(&cA);
        ag_curve_free(&cB);
        // Aiming at the patches also replaces the parameter boxes, so the fit is held to the patch
        // and not to the whole surface.
        ok = ra.aim(patchA) && rb.aim(patchB) &&
             ag_xseg_chain_to_curves_within(&ra.req, &rb.req, patchA, patchB, x, first, last, &c3, &cA,
                                     &cB, &e3, &eA, &eB) != 0;
    }
    if (ok == 0 || c3 == nullptr || cA == nullptr || cB == nullptr) {
        ag_curve_free(&c3);
        ag_curve_free(&cA);
        ag_curve_free(&cB);
        return 0;
    }
    AG_TEDGE* teA = ag_tedge_new(nullptr, nullptr, nullptr, c3, e3, 0, 0, 0, cA, eA, nullptr);
    if (teA == nullptr) {
        ag_curve_free(&c3);
        ag_curve_free(&cA);
        ag_curve_free(&cB);
        return 0;
    }
    // Only teA is given the space curve. teB gets null in its place and teA as its partner, so teA
    // has to be made first.
    AG_TEDGE* teB = ag_tedge_new(nullptr, nullptr, nullptr, nullptr, e3, 0, 0, 0, cB, eB, teA);
    if (teB == nullptr) {
        ag_curve_free(&cB);
        ag_free(&teA);
        return 0;
    }
    *newA = ag_tedl_new(nullptr, nullptr, first->V_id, last->V_id, teA, first->ss_tan, last->ss_tan,
                        1, -1);
    *newB = ag_tedl_new(nullptr, nullptr, first->V_id, last->V_id, teB, first->ss_tan, last->ss_tan,
                        -1, 1);
    if (*newA == nullptr || *newB == nullptr) {
        // A record that could not be made leaves its edge behind.
        if (*newA == nullptr)
            ag_free(&teA);
        if (*newB == nullptr)
            ag_free(&teB);
        ag_tedl_free(newA);
        ag_tedl_free(newB);
        return 0;
    }
    return 1;
}

int ag_ffx_tedls_from_segment(AG_SSX_WORK* ssx, AG_FACE* faceA, AG_FACE* faceB, AG_PSEG* seg,
                              double x, AG_TEDL** ringA, AG_TEDL** ringB) {
    (void)ssx;
    if (ringA == nullptr || ringB == nullptr)
        return 0;
    *ringA = nullptr;
    *ringB = nullptr;
    if (seg == nullptr || faceA == nullptr || faceB == nullptr)
        return 0;
    auto* head = static_cast<AG_SSX_POINT*>(seg->ssxd0);
    // A run needs two points to be fitted, so an empty ring or a single point is refused at once.
    if (head == nullptr || head->next == nullptr || head->next == head)
        return 0;
    auto* A = static_cast<AG_SURFACE*>(faceA->srf);
    auto* B = static_cast<AG_SURFACE*>(faceB->srf);
    // Frees whatever earlier runs have put into the two rings, so a segment yields all its fitted
    // runs or none.
    auto fail = [&]() {
        ag_tedl_ring_free(ringA);
        ag_tedl_ring_free(ringB);
        return 0;
    };
    AG_SSX_POINT* start = head;
    // Every pass consumes at least one point and stops at the head: the
    // walk ends after one round of the ring.
    for (;;) {
        AG_SSX_POINT* end = start;
        // Extends the run while both patches stay the same; a change on either side ends it.
        // Example: patch pairs (p,q), (p,q), (p,r), (p,r) give two runs of two points. The test
        // against head keeps the last run from going round into the first.
        while (end->next != nullptr && end->next != start && end->next != head &&
               end->next->sideA.patch == start->sideA.patch &&
               end->next->sideB.patch == start->sideB.patch)
            end = end->next;
        if (end != start) {
            AG_PATCH_FORMS* fa = ffxSegmentTedlsForms(A, start->sideA.patch);
            AG_PATCH_FORMS* fb = ffxSegmentTedlsForms(B, start->sideB.patch);
            AG_TEDL *a2 = nullptr, *b2 = nullptr;
            // The forms are borrowed for this one call and freed before its result is looked at,
            // so both outcomes release them.
            const int r = ag_ffx_tedl_pair_from_run(faceB, fa, fb, start, x, &a2, &b2, faceA, end);
            ag_patch_forms_free(&fa);
            ag_patch_forms_free(&fb);
            if (r == 0)
                return fail();
            ag_tedl_pair_join(ringA, &a2, ringB, &b2);
        } else if (*ringA == nullptr) {
            return fail();
        }
        // A lone point after a built run lies on no fitted piece: the walk
        // goes on past it rather than trying the same point for ever.
        start = end->next;
        if (start == nullptr || start == head)
            break;
    }
    // Reaching the end with a ring means that at least one run was fitted.
    return *ringA != nullptr ? 1 : fail();
}

int ag_ffx_tedls_from_segments(AG_FACE* faceA, AG_FACE* faceB, AG_SSX_WORK* ssx,
                               AG_XSS_HEADER* header, AG_TEDL** ringA, AG_TEDL** ringB, int* err) {
    if (ringA != nullptr)
        *ringA = nullptr;
    if (ringB != nullptr)
        *ringB = nullptr;
    if (header == nullptr || ringA == nullptr || ringB == nullptr || faceA == nullptr ||
        faceB == nullptr)
        return 0;
    auto* seg0 = static_cast<AG_PSEG*>(header->pseg0);
    if (seg0 == nullptr)
        return 0;
    int count = 0;
    {
        // This object lives in a block of its own: it spans the fitting of all segments and is
        // gone before the rings are normalised below. Keep the loop inside the block.
        agPeriodicAsClosed forms(static_cast<AG_SURFACE*>(faceA->srf),
                                 static_cast<AG_SURFACE*>(faceB->srf));
        for (AG_PSEG* seg : agring::members(seg0)) {
            AG_TEDL *a = nullptr, *b = nullptr;
            const int r = ag_ffx_tedls_from_segment(ssx, faceA, faceB, seg, header->ftol, &a, &b);
            // err is only read here. If it is nonzero, the current segment's rings are freed and
            // the count so far is returned, without the normalising step; earlier segments stay in
            // the output rings.
            if (err != nullptr && *err != 0) {
                ag_tedl_ring_free(&a);
                ag_tedl_ring_free(&b);
                return count;
            }
            // A segment that could not be fitted is left out silently, so the count can be smaller
            // than the number of segments. Both rings grow together and keep matching records in
            // the same order.
            if (r == 1) {
                ++count;
                agring::append(ringA, a);
                agring::append(ringB, b);
            }
        }
    }
    // With no segment built both rings are null, and there is nothing to normalise. Note that ring
    // B is passed first.
    if (count > 0)
        ag_tedl_rings_normalize(*ringB, *ringA);
    return count;
}
