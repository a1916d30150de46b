/*
 * Builds the three matching splines of one intersection piece, first as single spans and then by
 * halving. ag_xcrv_build_from_callbacks evaluates both ends, gets the first 3-D arc with a mid
 * parameter, and fits a line or conic on each surface. xcrvRefine then checks the spans, splits
 * failing ones and recurses on both halves. Two parameters run side by side: a, b, c belong to the
 * callbacks, t0, tm, t2 to the splines' knots. ag_arc_reversed must be set before the first
 * evaluation, and each spline's node names the span being worked on.
 */
#include "Components/Geometry/IntersectionCurves/agXcrvCallbacks.h"

#include "Components/Geometry/IntersectionCurves/agArcBuild.h"
#include "Components/Geometry/IntersectionCurves/agFfxServices.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agConicHelpers.h"
#include "Components/Geometry/Projection/agPcurvePlaneCross.h"

#include <cmath>

namespace {

// Deeper than this the refinement gives up with the status of a failed
// check: a curve whose callbacks disagree with each other would otherwise
// be halved for ever.
constexpr int kXcrvMaxDepth = 16;
// Raised both at the depth limit and for a plane crossing that is not found; the second argument
// of ag_status tells them apart, 2 for depth and 1 for the crossing.
constexpr int kXcrvCheckFailed = 6754;

struct XcrvSlots {
    double* uv0;
    double* uvm;
    double* uv2;
    double* duv0;
    double* duvm;
    double* duv2;
};

XcrvSlots xcrvSlots(const AG_XARC_REQ* r, int side) {
    if (side == 0)
        return {r->uv0A, r->uvmA, r->uv2A, r->duv0A, r->duvmA, r->duv2A};
    return {r->uv0B, r->uvmB, r->uv2B, r->duv0B, r->duvmB, r->duv2B};
}

void xcrvSetStatus(int* status, int value) {
    if (status != nullptr && *status == 0)
        *status = value;
}

// A surface callback at t with its direction made unit and turned along
// the traversal: false (status set) on failure.
bool xcrvUvAt(AG_XCRV_UV_FN fn, void* data, double t, double* uv, double* duv, int* status) {
    int st = 0;
    fn(t, data, uv, duv, &st);
    if (st != 0) {
        xcrvSetStatus(status, st);
        return false;
    }
    // A zero direction cannot be made unit and fails here, as do NaN or infinite coordinates, so
    // no conic is built from them.
    if (!std::isfinite(uv[0]) || !std::isfinite(uv[1]) || ag_v_normalize(duv, 2) == 0) {
        xcrvSetStatus(status, 1);
        return false;
    }
    if (ag_arc_reversed != 0)
        ag_v_negate(duv, duv, 2);
    return true;
}

bool xcrvPointAt(AG_XCRV_POINT_FN fn, void* data, double t, double* P, double* T, int* status) {
    // Cleared first, so a callback that leaves T unwritten yields a zero vector and status 1
    // instead of passing on an old tangent.
    ag_v_zero(T, 3);
    fn(t, data, P, T);
    if (!std::isfinite(P[0]) || !std::isfinite(P[1]) || !std::isfinite(P[2]) ||
        ag_v_normalize(T, 3) == 0) {
        xcrvSetStatus(status, 1);
        return false;
    }
    if (ag_arc_reversed != 0)
        ag_v_negate(T, T, 3);
    return true;
}

AG_SURFACE* xcrvSurface(const AG_XCRV_REFINE_CTX* ctx, int side) {
    AG_FACE* f = side == 0 ? ctx->faceA : ctx->faceB;
    return f != nullptr ? static_cast<AG_SURFACE*>(f->srf) : nullptr;
}

// The order within a level matters: settle the 3-D arc, evaluate (u, v) at the same two
// parameters, check the parameter curves, then recurse. On entry each spline's node must be the
// start of this piece's span.
void xcrvRefine(double a, double b, double c, AG_XCRV_POINT_FN pointFn, void* pointData,
                AG_XCRV_UV_FN uvA, void* dataA, AG_XCRV_UV_FN uvB, void* dataB, AG_SPLINE* bs,
                int* flag3d, AG_SPLINE* bsA, int* flagA, AG_SPLINE* bsB, int* flagB,
                AG_XCRV_REFINE_CTX* ctx, AG_XARC_REQ* req, int depth, int* status) {
    if (depth >= kXcrvMaxDepth) {
        ag_status(kXcrvCheckFailed, 2, 909, 2, status);
        return;
    }
    AG_SPLINE* splines[3] = {bs, bsA, bsB};
    int* flags[3] = {flag3d, flagA, flagB};
    AG_CNODE* start[3] = {};
    AG_CNODE* succ[3] = {};
    // succ has to be read before anything is inserted; in a conic span it is the old middle
    // control point, and the split puts its new nodes in front of it.
    for (int i = 0; i < 3; ++i) {
        start[i] = splines[i]->node;
        succ[i] = start[i] != nullptr ? start[i]->next : nullptr;
    }
    AG_XARC_REQ H1{}, H2{};
    H1.arc.kind = H2.arc.kind = AG_ARC_KIND_SPLIT;
    ag_arc_req_uv_split(req, &H1, &H2);
    double Pm1[3] = {}, Tm1[3] = {}, uvA1[2] = {}, duvA1[2] = {}, uvB1[2] = {}, duvB1[2] = {};
    double Pm2[3] = {}, Tm2[3] = {}, uvA2[2] = {}, duvA2[2] = {}, uvB2[2] = {}, duvB2[2] = {};
    // H1 and H2 see these through the pointers bound below, so a later assignment reaches them
    // too. With t0 = 0, tm = 4, t2 = 10 they are 2 and 7.
    double tm1 = (*req->arc.t0 + *req->arc.tm) / 2, tm2 = (*req->arc.tm + *req->arc.t2) / 2;
    ag_arc_req_uv_bind_mid(Pm1, Tm1, uvA1, duvA1, uvB1, duvB1, &tm1, &H1);
    ag_arc_req_uv_bind_mid(Pm2, Tm2, uvA2, duvA2, uvB2, duvB2, &tm2, &H2);
    // Callback parameters, not knots: a = 0, b = 8, c = 4 give tA = 2 and tB = 6, and unless the
    // 3-D split moves them the recursion goes on with (0, 4, 2) and (4, 8, 6).
    double tA = (a + c) / 2, tB = (c + b) / 2;
    if (*flag3d != 0) {
        if (!xcrvPointAt(pointFn, pointData, tA, Pm1, Tm1, status) ||
            !xcrvPointAt(pointFn, pointData, tB, Pm2, Tm2, status))
            return;
    } else {
        // tA and tB go in by address and may be moved, so the (u, v) evaluations come after this
        // call to describe the same curve points as the halves' 3-D mids.
        int st = 0;
        bs->node = start[0];
        const int ok = ag_arc_split_3d(a, b, pointFn, pointData, ctx->tol3d, c, &tA, &tB,
                                       req->arc.kind, &H1.arc, &H2.arc, bs, &st);
        if (st != 0) {
            xcrvSetStatus(status, st);
            return;
        }
        *flag3d = ok != 0 ? 1 : 0;
        // The halves' own parameters stay the halves of the whole's.
        tm1 = (*req->arc.t0 + *req->arc.tm) / 2;
        tm2 = (*req->arc.tm + *req->arc.t2) / 2;
    }
    if (!xcrvUvAt(uvA, dataA, tA, uvA1, duvA1, status) ||
        !xcrvUvAt(uvA, dataA, tB, uvA2, duvA2, status) ||
        !xcrvUvAt(uvB, dataB, tA, uvB1, duvB1, status) ||
        !xcrvUvAt(uvB, dataB, tB, uvB2, duvB2, status))
        return;
    // Both halves' mid slots must be filled by now. A result of 0 without a status means the span
    // is already split, ready for the recursion.
    for (int side = 0; side < 2; ++side) {
        if (*flags[side + 1] != 0)
            continue;
        splines[side + 1]->node = start[side + 1];
        *flags[side + 1] = ag_xcrv_check_pcurve_span(&H2, side, &H1, 1, splines[side + 1],
                                                     xcrvSurface(ctx, side), ctx, status);
        if (status != nullptr && *status != 0)
            return;
    }
    if (*flag3d != 0 && *flagA != 0 && *flagB != 0)
        return;
    // Each half gets its own copies of the flags: an accepted spline is not
    // split further, and one half's verdict does not decide the other's.
    int f1[3] = {*flag3d, *flagA, *flagB};
    for (int i = 0; i < 3; ++i)
        splines[i]->node = start[i];
    xcrvRefine(a, c, tA, pointFn, pointData, uvA, dataA, uvB, dataB, bs, &f1[0], bsA, &f1[1], bsB,
               &f1[2], ctx, &H1, depth + 1, status);
    if (status != nullptr && *status != 0)
        return;
    int f2[3] = {*flag3d, *flagA, *flagB};
    // After a conic split the nodes run start, X1, M, X2, end with succ at X2, so succ->prev is M,
    // where the second half starts, even when the first half has inserted more nodes before M. In
    // an unsplit span succ->prev is still start.
    for (int i = 0; i < 3; ++i)
        splines[i]->node = succ[i] != nullptr ? succ[i]->prev : start[i];
    xcrvRefine(c, b, tB, pointFn, pointData, uvA, dataA, uvB, dataB, bs, &f2[0], bsA, &f2[1], bsB,
               &f2[2], ctx, &H2, depth + 1, status);
}

} // namespace

void ag_xcrv_refine_ctx_init(AG_XCRV_REFINE_CTX* ctx, AG_FACE* faceA, AG_FACE* faceB,
                             double crossTol, double tol) {
    ctx->tol3d = ctx->tolA = ctx->tolB = tol;
    ctx->reserved = 0;
    ctx->dev3d2 = ctx->devA2 = ctx->devB2 = 0;
    ctx->crossTol = crossTol;
    // Lets squared distances be compared without a root: tol 0.01 gives 0.0001, so a miss of 0.005
    // (0.000025) passes.
    ctx->tol2 = tol * tol;
    ctx->faceA = faceA;
    ctx->faceB = faceB;
}

AG_SPLINE* ag_uv_piece_line(const double* uv0, const double* duv2, double t0, double t2, double tol,
                            const double* duv0, const double* uv2, int* status, int dim) {
    double D0[3] = {}, D2[3] = {}, C[3] = {};
    ag_v_copy(duv0, D0, dim);
    ag_v_copy(duv2, D2, dim);
    ag_v_sub(uv2, uv0, C, dim);
    if (ag_v_normalize(D0, dim) == 0 || ag_v_normalize(D2, dim) == 0) {
        xcrvSetStatus(status, 1);
        return nullptr;
    }
    // Coinciding ends give null without a status, so ag_xcrv_first_pcurve goes on to a conic
    // instead of failing.
    if (ag_v_normalize(C, dim) == 0)
        return nullptr;
    const double c = ag_v_dot(D0, C, dim);
    // tol bounds 1 - cos of the angle, about half the angle squared: 1e-8 allows roughly 1.4e-4
    // radian. With D0 = D2 = (1, 0) the chords (2, 0) and (-2, 0) give a line, while (0, 2) has c
    // = 0 and gives null.
    if (std::fabs(1 - ag_v_dot(D0, D2, dim)) < tol &&
        (std::fabs(1 - c) < tol || std::fabs(1 + c) < tol))
        return ag_spline_line_on(t0, t2, uv0, uv2, dim);
    return nullptr;
}

AG_SPLINE* ag_xcrv_first_pcurve(int* status, int side, int* straight, AG_XARC_REQ* req) {
    const XcrvSlots s = xcrvSlots(req, side);
    const double t0 = *req->arc.t0, t2 = *req->arc.t2;
    int st = 0;
    AG_SPLINE* line = ag_uv_piece_line(s.uv0, s.duv2, t0, t2, AG_TOL_T, s.duv0, s.uv2, &st, 2);
    if (st != 0) {
        xcrvSetStatus(status, st);
        return nullptr;
    }
    // The builder hands this value on as the acceptance flag, which is why a line is neither
    // checked nor split.
    if (line != nullptr) {
        *straight = 1;
        return line;
    }
    *straight = 0;
    double apex[2] = {}, w = 1;
    ag_conic_weight_2d(s.uv0, s.duv0, s.uvm, s.uv2, s.duv2, apex, &w, &st);
    if (st != 0) {
        xcrvSetStatus(status, st);
        return nullptr;
    }
    AG_SPLINE* conic = ag_conic_bezier(s.uv0, apex, w, s.uv2, t0, t2, 2);
    if (conic == nullptr)
        xcrvSetStatus(status, 1);
    return conic;
}

// Measures how far the curve, mapped onto the surface, misses each half's Pm where it crosses the
// plane given by Pm and Tm. Both misses must stay below the tolerance; one is enough to split.
// With check 0 the span is split untested.
int ag_xcrv_check_pcurve_span(AG_XARC_REQ* second, int side, AG_XARC_REQ* first, int check,
                              AG_SPLINE* pc, AG_SURFACE* srf, AG_XCRV_REFINE_CTX* ctx,
                              int* status) {
    if (pc == nullptr || pc->node == nullptr || srf == nullptr) {
        xcrvSetStatus(status, 1);
        return 0;
    }
    AG_CNODE* span = pc->node;
    double d1 = 0, d2 = 0;
    bool pass = false;
    if (check != 0) {
        double P[3] = {};
        double s = *first->arc.tm;
        if (ag_pcurve_plane_cross(srf, pc, &s, first->arc.Pm, first->arc.Tm, P, ctx->crossTol) <=
            0) {
            pc->node = span;
            ag_status(kXcrvCheckFailed, 1, 909, 2, status);
            return 0;
        }
        d1 = ag_v_dist2(P, first->arc.Pm, 3);
        if (d1 < ctx->tol2) {
            s = *second->arc.tm;
            pc->node = span;
            if (ag_pcurve_plane_cross(srf, pc, &s, second->arc.Pm, second->arc.Tm, P,
                                      ctx->crossTol) <= 0) {
                pc->node = span;
                ag_status(kXcrvCheckFailed, 1, 909, 2, status);
                return 0;
            }
            d2 = ag_v_dist2(P, second->arc.Pm, 3);
            pass = d2 < ctx->tol2;
        }
        // The crossing search may leave pc->node elsewhere, while the caller's next steps count on
        // the span's start.
        pc->node = span;
    }
    if (pass) {
        ag_box_reset(pc);
        double& dev = side == 0 ? ctx->devA2 : ctx->devB2;
        dev = std::fmax(dev, std::fmax(d1, d2));
        return 1;
    }
    // Two conics meeting at the whole piece's mid (u, v), which is the end
    // of the first half.
    const XcrvSlots h1 = xcrvSlots(first, side), h2 = xcrvSlots(second, side);
    double X1[2] = {}, X2[2] = {}, w1 = 1, w2 = 1;
    int st = 0;
    ag_conic_weight_2d(h1.uv0, h1.duv0, h1.uvm, h1.uv2, h1.duv2, X1, &w1, &st);
    if (st == 0)
        ag_conic_weight_2d(h2.uv0, h2.duv0, h2.uvm, h2.uv2, h2.duv2, X2, &w2, &st);
    if (st != 0) {
        xcrvSetStatus(status, st);
        return 0;
    }
    // The split reuses the middle control point and writes a weight into Pw[2], so the span must
    // have one and be rational.
    AG_CNODE* apex = span->next;
    if (apex == nullptr || apex->Pw == nullptr || pc->rat == 0) {
        xcrvSetStatus(status, 1);
        return 0;
    }
    // Both new nodes share this one knot value, making it double. For degree 2 that is full
    // multiplicity, so the two conics meet at h1.uv2 and can be shaped separately.
    double* knot = ag_dbl_alloc(1);
    if (knot == nullptr) {
        xcrvSetStatus(status, 1);
        return 0;
    }
    *knot = *first->arc.t2;
    AG_CNODE* n1 = ag_spline_node_insert(pc, span, X1, w1, knot);
    AG_CNODE* n2 = n1 != nullptr ? ag_spline_node_insert(pc, n1, h1.uv2, 1.0, knot) : nullptr;
    if (n2 == nullptr) {
        if (n1 != nullptr) {
            // Detached so that freeing n1 leaves the knot alone; it is freed once, just below.
            n1->t = nullptr;
            ag_cnode_free(&n1, ag_spline_width(pc));
        }
        ag_dbl_free(&knot, 1);
        xcrvSetStatus(status, 1);
        return 0;
    }
    // The old middle control point becomes the second conic's apex.
    double* Pw = apex->Pw;
    // Negative rat stores coordinates multiplied by the weight: X2 = (2, 3) with w2 = 0.5 becomes
    // (1, 1.5, 0.5), while positive rat keeps (2, 3, 0.5).
    if (pc->rat < 0) {
        Pw[0] = X2[0] * w2;
        Pw[1] = X2[1] * w2;
    } else {
        Pw[0] = X2[0];
        Pw[1] = X2[1];
    }
    Pw[2] = w2;
    pc->n += 2;
    pc->node = span;
    ag_box_reset(pc);
    return 0;
}

void ag_xcrv_refine_pieces(double a, double b, double c, AG_XCRV_POINT_FN pointFn, void* pointData,
                           AG_XCRV_UV_FN uvA, void* dataA, AG_XCRV_UV_FN uvB, void* dataB,
                           AG_SPLINE* bs, int* flag3d, AG_SPLINE* bsA, int* flagA, AG_SPLINE* bsB,
                           int* flagB, AG_XCRV_REFINE_CTX* ctx, AG_XARC_REQ* req, int* status) {
    if (bs == nullptr || bsA == nullptr || bsB == nullptr || ctx == nullptr || req == nullptr) {
        xcrvSetStatus(status, 1);
        return;
    }
    xcrvRefine(a, b, c, pointFn, pointData, uvA, dataA, uvB, dataB, bs, flag3d, bsA, flagA, bsB,
               flagB, ctx, req, 0, status);
}

void ag_xcrv_build_from_callbacks(double a, double b, AG_XCRV_POINT_FN pointFn, void* pointData,
                                  AG_XCRV_UV_FN uvA, void* dataA, AG_XCRV_UV_FN uvB, void* dataB,
                                  AG_SPLINE** bs, AG_SPLINE** bsA, AG_SPLINE** bsB, AG_FACE* faceA,
                                  AG_FACE* faceB, double tol, int* status) {
    // Cleared before the arguments are checked, so after an early return the caller does not find
    // a stale pointer to free.
    if (bs != nullptr)
        *bs = nullptr;
    if (bsA != nullptr)
        *bsA = nullptr;
    if (bsB != nullptr)
        *bsB = nullptr;
    if (pointFn == nullptr || uvA == nullptr || uvB == nullptr || bs == nullptr || bsA == nullptr ||
        bsB == nullptr || faceA == nullptr || faceB == nullptr || faceA->srf == nullptr ||
        faceB->srf == nullptr || !std::isfinite(a) || !std::isfinite(b) || a == b || !(tol > 0)) {
        xcrvSetStatus(status, 1);
        return;
    }
    const int reversed = a > b ? 1 : 0;
    // The evaluations below read this flag: a = 5, b = 2 sets it to 1, and each tangent is negated
    // to point from 5 towards 2.
    ag_arc_reversed_set(reversed);
    double P0[3] = {}, P2[3] = {}, T0[3] = {}, T2[3] = {}, Pm[3] = {}, Tm[3] = {};
    double uv0A[2] = {}, uv2A[2] = {}, duv0A[2] = {}, duv2A[2] = {}, uvmA[2] = {}, duvmA[2] = {};
    double uv0B[2] = {}, uv2B[2] = {}, duv0B[2] = {}, duv2B[2] = {}, uvmB[2] = {}, duvmB[2] = {};
    double t0 = 0, tm = 0, t2 = 0;
    if (!xcrvPointAt(pointFn, pointData, a, P0, T0, status) ||
        !xcrvPointAt(pointFn, pointData, b, P2, T2, status) ||
        !xcrvUvAt(uvA, dataA, a, uv0A, duv0A, status) ||
        !xcrvUvAt(uvA, dataA, b, uv2A, duv2A, status) ||
        !xcrvUvAt(uvB, dataB, a, uv0B, duv0B, status) ||
        !xcrvUvAt(uvB, dataB, b, uv2B, duv2B, status))
        return;
    ag_uv_seam_adjust(static_cast<AG_SURFACE*>(faceA->srf), uv0A, duv0A, uv2A, duv2A);
    ag_uv_seam_adjust(static_cast<AG_SURFACE*>(faceB->srf), uv0B, duv0B, uv2B, duv2B);
    // The request only points at the locals above, so it is valid for this call alone, and values
    // written later are seen through it.
    AG_XARC_REQ req{};
    ag_arc_req_set(P0, Pm, P2, T0, Tm, T2, &t0, &tm, &t2, &req.arc);
    req.uv0A = uv0A;
    req.uv0B = uv0B;
    req.uv2A = uv2A;
    req.uv2B = uv2B;
    req.duv0A = duv0A;
    req.duv0B = duv0B;
    req.duv2A = duv2A;
    req.duv2B = duv2B;
    ag_arc_req_uv_bind_mid(Pm, Tm, uvmA, duvmA, uvmB, duvmB, &tm, &req);
    double tmid = 0;
    int st = 0;
    *bs = ag_arc_build_3d(a, b, pointFn, pointData, tol, &tmid, &req.arc, &st);
    if (st != 0 || *bs == nullptr) {
        xcrvSetStatus(status, st != 0 ? st : 1);
        return;
    }
    // tmid is known only once the 3-D arc is built. Both surfaces are evaluated at that one
    // parameter, and the first conics need the result.
    if (!xcrvUvAt(uvA, dataA, tmid, uvmA, duvmA, status) ||
        !xcrvUvAt(uvB, dataB, tmid, uvmB, duvmB, status))
        return;
    int straightA = 0, straightB = 0;
    *bsA = ag_xcrv_first_pcurve(status, 0, &straightA, &req);
    if (*bsA == nullptr) {
        xcrvSetStatus(status, 1);
        return;
    }
    *bsB = ag_xcrv_first_pcurve(status, 1, &straightB, &req);
    if (*bsB == nullptr) {
        xcrvSetStatus(status, 1);
        return;
    }
    AG_XCRV_REFINE_CTX ctx{};
    ag_xcrv_refine_ctx_init(&ctx, faceA, faceB, 0.01 * AG_TOL_PT, tol);
    // The 3-D arc starts unaccepted, so the first level checks it; straight parameter curves start
    // accepted.
    int flag3d = 0;
    (*bs)->node = (*bs)->node0;
    (*bsA)->node = (*bsA)->node0;
    (*bsB)->node = (*bsB)->node0;
    ag_xcrv_refine_pieces(a, b, tmid, pointFn, pointData, uvA, dataA, uvB, dataB, *bs, &flag3d,
                          *bsA, &straightA, *bsB, &straightB, &ctx, &req, status);
    // The parameter curves' boxes were reset at each check; the 3-D spline's is reset here, once
    // its arcs are final.
    if (status == nullptr || *status == 0)
        ag_box_reset(*bs);
}
