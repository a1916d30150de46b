/*
 * Turns a chain of traced points into three curves, one in space and one in the parameter plane of
 * each surface, by fitting the links one at a time and joining the results. The walk takes points
 * in pairs, a start and the end after it, until it reaches the wanted last point. The fit is
 * passed in as a function, which is all that separates the two public forms. A failure anywhere
 * frees what has been joined, so the caller gets three complete curves or none.
 */
#include "Components/Geometry/IntersectionCurves/agXsegChain.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSegmentFit.h"

#include <algorithm>
#include <cmath>

namespace {

// (u lo, v lo, u hi, v hi) of S, narrowed to box in each direction where
// the box lies strictly inside the domain.
bool xsegChainDomain(AG_SURFACE* S, const double* box, double* out) {
    if (S == nullptr || S->node0 == nullptr || S->noden == nullptr)
        return false;
    out[0] = *S->node0->u;
    out[1] = *S->node0->v;
    out[2] = *S->noden->u;
    out[3] = *S->noden->v;
    if (box == nullptr)
        return true;
    // u and v are narrowed independently, and only when both limits lie strictly inside. On a
    // domain from 0 to 10 a box from 2 to 8 is taken, while one from 2 to 12 leaves 0 to 10.
    for (int d = 0; d < 2; ++d)
        if (box[d] > out[d] && box[d] <= box[d + 2] && box[d + 2] < out[d + 2]) {
            out[d] = box[d];
            out[d + 2] = box[d + 2];
        }
    return true;
}

} // namespace

int ag_xseg_chain_join(AG_XSEG_FIT_FN fit, AG_SRF_EVAL_REQ* reqA, AG_SRF_EVAL_REQ* reqB,
                       AG_SURFACE* A, AG_SURFACE* B, double tol, AG_SSX_POINT* first,
                       AG_SSX_POINT* last, AG_CURVE** c3, AG_CURVE** cA, AG_CURVE** cB, double* e3,
                       double* eA, double* eB) {
    AG_CURVE* dummy[3] = {nullptr, nullptr, nullptr};
    double bound[3] = {0, 0, 0};
    // Outputs passed as null are aimed at local cells, so the loop below needs no null tests and
    // the failure path frees those curves too.
    AG_CURVE** out[3] = {c3 != nullptr ? c3 : &dummy[0], cA != nullptr ? cA : &dummy[1],
                         cB != nullptr ? cB : &dummy[2]};
    double* err[3] = {e3 != nullptr ? e3 : &bound[0], eA != nullptr ? eA : &bound[1],
                      eB != nullptr ? eB : &bound[2]};
    for (int i = 0; i < 3; ++i) {
        *out[i] = nullptr;
        *err[i] = 0.0;
    }
    if (first == nullptr)
        return 1;
    auto fail = [&]() {
        for (int i = 0; i < 3; ++i)
            ag_curve_free(out[i]);
        return 0;
    };
    if (fit == nullptr)
        return fail();
    if (A == nullptr && reqA != nullptr)
        A = reqA->srf;
    if (B == nullptr && reqB != nullptr)
        B = reqB->srf;
    double boxA[4], boxB[4];
    if (!xsegChainDomain(A, reqA != nullptr ? static_cast<const double*>(reqA->extra) : nullptr,
                         boxA) ||
        !xsegChainDomain(B, reqB != nullptr ? static_cast<const double*>(reqB->extra) : nullptr,
                         boxB))
        return fail();
    AG_SSX_POINT* e = first;
    bool firstLink = true;
    // Every link starts at a point of the ring that has not started one
    // before: a walk that comes round to the first point again without
    // meeting last can never reach it.
    for (long guard = 0; guard < (1L << 26); ++guard) {
        AG_SSX_POINT* s = e->next;
        // A link needs a start with a negative s_e_i and an end with one of 0 or more. An end
        // above 0 is followed by the next link's start at its own next point; an end of 0 closes
        // the chain and fails unless it is last.
        if (e->s_e_i >= 0 || s == nullptr || s->s_e_i < 0 || (s == first && s != last))
            return fail();
        AG_CURVE* piece[3] = {nullptr, nullptr, nullptr};
        double pe[3] = {0, 0, 0};
        const int r = fit(e->V, e->dV, s->V, s->dV, e->sideA.pV, e->sideA.dpV, s->sideA.pV,
                          s->sideA.dpV, e->sideB.pV, e->sideB.dpV, s->sideB.pV, s->sideB.dpV, A, B,
                          boxA, boxB, tol, &piece[0], &piece[1], &piece[2], &pe[0], &pe[1], &pe[2]);
        // The fit may have made some of the three pieces before failing, so they are freed here;
        // fail() knows only the joined curves.
        if (r < 0 || piece[0] == nullptr || piece[1] == nullptr || piece[2] == nullptr) {
            for (AG_CURVE*& p : piece)
                ag_curve_free(&p);
            return fail();
        }
        for (int i = 0; i < 3; ++i) {
            if (firstLink) {
                *out[i] = piece[i];
                *err[i] = pe[i];
            } else {
                ag_curve_join(*out[i], piece[i]);
                ag_curve_free(&piece[i]);
                *err[i] = std::max(*err[i], pe[i]);
            }
        }
        firstLink = false;
        if (s == last) {
            // Outputs the caller did not ask for are not kept.
            for (int i = 0; i < 3; ++i)
                if (out[i] == &dummy[i])
                    ag_curve_free(out[i]);
            return 1;
        }
        if (s->s_e_i == 0)
            return fail();
        e = s->next;
        if (e == nullptr || e == first)
            return fail();
    }
    // Reached after 67,108,864 links, which bounds a walk caught in a loop that does not pass the
    // first point.
    return fail();
}

int ag_xseg_chain_to_curves(AG_SRF_EVAL_REQ* reqA, AG_SRF_EVAL_REQ* reqB, AG_SURFACE* A,
                            AG_SURFACE* B, double tol, AG_SSX_POINT* first, AG_SSX_POINT* last,
                            AG_CURVE** c3, AG_CURVE** cA, AG_CURVE** cB, double* e3, double* eA,
                            double* eB) {
    return ag_xseg_chain_join(ag_ssx_segment_fit, reqA, reqB, A, B, tol, first, last, c3, cA, cB,
                              e3, eA, eB);
}

// Differs from ag_xseg_chain_to_curves only in the fit it passes; the rules for outputs and
// failure are the same.
int ag_xseg_chain_to_curves_within(AG_SRF_EVAL_REQ* reqA, AG_SRF_EVAL_REQ* reqB, AG_SURFACE* A,
                                   AG_SURFACE* B, double tol, AG_SSX_POINT* first,
                                   AG_SSX_POINT* last, AG_CURVE** c3, AG_CURVE** cA,
                                   AG_CURVE** cB, double* e3, double* eA, double* eB) {
    return ag_xseg_chain_join(ag_ssx_segment_fit_within, reqA, reqB, A, B, tol, first, last, c3,
                              cA, cB, e3, eA, eB);
}
