/*
 * Finds a mid point for the piece of an intersection curve between two known ends and sorts the
 * piece into kinds by how far it leaves its chord. For two general surfaces the search is handed
 * on with a list of start fractions; with one plane it runs along a line in that plane, across the
 * chord. The kinds compare the height of the mid point over the chord with the heights of the end
 * tangents, so the ends, their tangents and the mid point must be in the request before a kind is
 * asked for.
 */
#include "Components/Geometry/IntersectionCurves/agXpiece.h"

#include "Components/Geometry/IntersectionCurves/agArcCubic.h"
#include "Components/Geometry/IntersectionCurves/agSsxRefine.h"
#include "Components/Geometry/IntersectionCurves/agXarc.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPointInPlane.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <algorithm>
#include <cmath>

namespace {

// Tried in this order: the middle of the chord first, then closer and closer to the first end.
constexpr double kXpieceFractions[4] = {0.5, 0.25, 0.125, 0.0625};

// The (u, v) and (du, dv) of Tm on the side of request R; false with the
// conversion's status.
bool xpieceSideMid(AG_SRF_EVAL_REQ* R, const double* Tm, double* uvm, double* duvm, int* status) {
    int st = 0;
    ag_v_copy(R->uv, uvm, 2);
    ag_dir_to_uv(Tm, R->su, R->sv, duvm, &st);
    if (st != 0) {
        *status = st;
        return false;
    }
    return true;
}

// Height at which the tangent line through P with unit direction T meets
// the plane family of normal N through the chord point M; false when the
// tangent runs (almost) along N.
bool xpieceTangentHeight(const double* P, const double* T, const double* M, const double* N, int n,
                         double* d) {
    // Solves P + s T = M + d N for d, with T and N of unit length, so den is the squared sine of
    // the angle between them. With P = (0, 0), T = (0.6, 0.8), M = (3, 0) and N = (0, 1), c is
    // 0.8, den is 0.36 and d is 0.8 * 1.8 / 0.36 = 4.
    const double c = ag_v_dot(N, T, n);
    const double den = 1 - c * c;
    if (!(std::fabs(den) > ag_sqrt_eps))
        return false;
    double MP[3];
    ag_v_sub(M, P, MP, n);
    *d = (c * ag_v_dot(MP, T, n) - ag_v_dot(MP, N, n)) / den;
    return true;
}

// The kind from the tangent heights d0, d2 and the mid height h.
int xpieceKindOf(double d0, double d2, double h, double straight, double v, double w) {
    if (std::fabs(d0) < straight && std::fabs(d2) < straight && std::fabs(h) < straight)
        return 1;
    // Arc-like needs both tangents on the same side and the mid point between chord and tangents.
    // With v = 0.01 and w = 0.1, heights 4 and 3 accept h = 1.5, as it is below 2.99; heights 4
    // and -3, as on an S-shaped piece, give 0.
    if (d0 > w && d2 > w && v < h && h < std::min(d0, d2) - v)
        return 2;
    if (d0 < -w && d2 < -w && std::max(d0, d2) + v < h && h < -v)
        return 2;
    return 0;
}

} // namespace

int ag_xpiece_mid_point(const double* M, const double* D, AG_SRF_EVAL_REQ* A, AG_SRF_EVAL_REQ* B,
                        AG_XPIECE_REQ* req, int* status) {
    if (M == nullptr || D == nullptr || A == nullptr || B == nullptr || req == nullptr)
        return 0;
    return ag_xarc_mid_point_from(A, req, B, M, D, kXpieceFractions, 4, 0, status);
}

int ag_xpiece_mid_point_planar(int side, AG_SRF_EVAL_REQ* A, AG_SRF_EVAL_REQ* B, AG_SURFACE* srfA,
                               AG_SURFACE* srfB, double tol, AG_XPIECE_REQ* req, int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    if ((side != 1 && side != 2) || A == nullptr || B == nullptr || req == nullptr)
        return 0;
    AG_SRF_EVAL_REQ* plane = side == 1 ? A : B;
    AG_SRF_EVAL_REQ* other = side == 1 ? B : A;
    AG_SURFACE* planeSrf = side == 1 ? srfA : srfB;
    AG_SURFACE* otherSrf = side == 1 ? srfB : srfA;
    if (planeSrf == nullptr)
        planeSrf = plane->srf;
    if (otherSrf == nullptr)
        otherSrf = other->srf;
    // The plane's point and unit normal at the middle of its domain.
    if (planeSrf == nullptr || otherSrf == nullptr || planeSrf->node0 == nullptr ||
        planeSrf->noden == nullptr)
        return 0;
    const double um = 0.5 * (*planeSrf->node0->u + *planeSrf->noden->u);
    const double vm = 0.5 * (*planeSrf->node0->v + *planeSrf->noden->v);
    double O[3], Su[3], Sv[3], N[3];
    if (ag_srf_point_deriv(um, vm, planeSrf, O, Su, Sv) < 0 || ag_v_unit_cross(Su, Sv, N) != 0)
        return 0;
    // The cross product for Tm below reads both requests' normals, but the loop computes only the
    // other surface's, so the plane's has to be stored first.
    ag_v_copy(N, plane->normal, 3);
    double chord[3], Q[3];
    ag_v_sub(req->arc.P2, req->arc.P0, chord, 3);
    // Q lies in the plane at a right angle to the chord. A chord that is too short, or that runs
    // along N, leaves no such direction.
    ag_v_cross(N, chord, Q);
    const double lq = ag_v_len(Q, 3);
    if (!(lq > ag_tol_point))
        return 0;
    ag_v_scale(1.0 / lq, Q, Q, 3);
    const double* uv0 = side == 1 ? req->uv0B : req->uv0A;
    const double* uv2 = side == 1 ? req->uv2B : req->uv2A;
    const double* duv0 = side == 1 ? req->duv0B : req->duv0A;
    const double* duv2 = side == 1 ? req->duv2B : req->duv2A;
    double* uvm = side == 1 ? req->uvmB : req->uvmA;
    double* duvm = side == 1 ? req->duvmB : req->duvmA;
    const bool power = otherSrf->stype == 101 || otherSrf->stype == 102;
    for (double f : kXpieceFractions) {
        double C[3];
        ag_v_combine(1 - f, req->arc.P0, f, req->arc.P2, C, 3);
        // The start (u, v) for the search comes from the cubic through the ends' values on the
        // surface that is not the plane.
        ag_uv_cubic_at(f, uv0, duv0, uv2, duv2, other->uv);
        const int r = power ? ag_srf_line_point_power(other, C, Q, 0.01 * tol)
                            : ag_srf_line_point(other, C, Q, 0.01 * tol);
        // A failed search or normal, like parallel normals below, moves on to the next fraction.
        // Later failures end the call with 0 and may leave mid slots already written, so the slots
        // count only after a 1.
        if (r <= 0 || ag_srf_eval_req_normal(other) == 0)
            continue;
        ag_v_copy(other->point, req->arc.Pm, 3);
        if (ag_v_unit_cross(B->normal, A->normal, req->arc.Tm) != 0)
            continue;
        if (!xpieceSideMid(other, req->arc.Tm, uvm, duvm, st))
            return 0;
        ag_xpiece_kind_3d(tol, C, req, Q);
        // The mid parameter divides the range in the ratio of the two chord lengths: a = 3 and b =
        // 1 on 0 to 8 give 6. If both lengths are 0 the middle is taken.
        const double a = ag_v_dist(req->arc.P0, req->arc.Pm, 3),
                     b = ag_v_dist(req->arc.Pm, req->arc.P2, 3);
        *req->arc.tm =
            *req->arc.t0 + (*req->arc.t2 - *req->arc.t0) * (a + b > 0 ? a / (a + b) : 0.5);
        // The planar side: Pm's (u, v) on the plane and Tm there.
        double* uvp = side == 1 ? req->uvmA : req->uvmB;
        double* duvp = side == 1 ? req->duvmA : req->duvmB;
        int pst = 0;
        if (ag_srf_point_uv_service(planeSrf, req->arc.Pm, uvp, tol, &pst) == 0 || pst != 0) {
            *st = pst != 0 ? pst : 1;
            return 0;
        }
        double Pp[3], pu[3], pv[3];
        if (ag_srf_point_deriv(uvp[0], uvp[1], planeSrf, Pp, pu, pv) < 0)
            return 0;
        int dst = 0;
        return ag_dir_to_uv_signed(0, req->arc.Tm, pu, pv, duvp, &dst) == 0 ? 1 : 0;
    }
    return 0;
}

int ag_xpiece_kind_3d(double x, const double* M, AG_XPIECE_REQ* req, const double* N) {
    if (req == nullptr)
        return 0;
    // Cleared first, so a tangent running along N leaves kind 0 and not the value of an earlier
    // call.
    req->arc.kind = 0;
    double d0 = 0, d2 = 0;
    if (!xpieceTangentHeight(req->arc.P0, req->arc.T0, M, N, 3, &d0) ||
        !xpieceTangentHeight(req->arc.P2, req->arc.T2, M, N, 3, &d2))
        return 0;
    double MP[3];
    ag_v_sub(req->arc.Pm, M, MP, 3);
    const double h = ag_v_dot(MP, N, 3);
    const double v = ag_tol_point;
    req->arc.kind = xpieceKindOf(d0, d2, h, x, v, 10 * v);
    return req->arc.kind;
}

int ag_xpiece_uv_kind(int side, AG_XPIECE_REQ* req, int* status) {
    if (req == nullptr || (side != 1 && side != 2))
        return -1;
    const double* uv0 = side == 1 ? req->uv0A : req->uv0B;
    const double* uvm = side == 1 ? req->uvmA : req->uvmB;
    const double* uv2 = side == 1 ? req->uv2A : req->uv2B;
    const double* d0 = side == 1 ? req->duv0A : req->duv0B;
    const double* d2 = side == 1 ? req->duv2A : req->duv2B;
    int* kind = side == 1 ? &req->kindA : &req->kindB;
    double D[2];
    ag_v_sub(uv2, uv0, D, 2);
    const double l = ag_v_len(D, 2);
    if (!(l > 0.0)) {
        if (status != nullptr)
            *status = -1;
        return -1;
    }
    ag_v_scale(1.0 / l, D, D, 2);
    double rel[2], M[2];
    ag_v_sub(uvm, uv0, rel, 2);
    // M is the foot of uvm on the chord line, so the offset from M to uvm lies wholly along N.
    // With uv0 = (0, 0), uv2 = (4, 0) and uvm = (1, 2), M is (1, 0), N is (0, 1) and h is 2.
    ag_v_combine(1.0, uv0, ag_v_dot(rel, D, 2), D, M, 2);
    const double N[2] = {-D[1], D[0]};
    *kind = 0;
    double h0 = 0, h2 = 0;
    if (!xpieceTangentHeight(uv0, d0, M, N, 2, &h0) || !xpieceTangentHeight(uv2, d2, M, N, 2, &h2))
        return 0;
    double MP[2];
    ag_v_sub(uvm, M, MP, 2);
    const double h = ag_v_dot(MP, N, 2);
    *kind = xpieceKindOf(h0, h2, h, 10 * ag_tol_point10, ag_tol_point, ag_tol_point10);
    return *kind;
}

int ag_xpiece_is_straight(const AG_XPIECE_REQ* req, double x) {
    if (req == nullptr)
        return 0;
    // The end tangents alone are not enough. With ends (0, 0) and (4, 0), both end tangents along
    // the chord and Pm = (2, 0), the first two distances are 0, yet a mid tangent across the chord
    // puts both ends 2 away from it.
    return ag_v_dist_to_line(req->arc.Pm, req->arc.P0, req->arc.T0, 3) < x &&
                   ag_v_dist_to_line(req->arc.Pm, req->arc.P2, req->arc.T2, 3) < x &&
                   ag_v_dist_to_line(req->arc.P0, req->arc.Pm, req->arc.Tm, 3) < x &&
                   ag_v_dist_to_line(req->arc.P2, req->arc.Pm, req->arc.Tm, 3) < x
               ? 1
               : 0;
}

int ag_xpiece_kind_set(int code, int ratiosFound, AG_XPIECE_REQ* req, double x) {
    if (req == nullptr)
        return 0;
    req->arc.kind = 0;
    // A code of 1 gives kind 2, so these kinds stay apart from 1, which means straight. A positive
    // code without ratios falls through to the straight test.
    if (code > 0 && ratiosFound != 0) {
        req->arc.kind = code + 1;
        return req->arc.kind;
    }
    const int straight = ag_xpiece_is_straight(req, x);
    if (straight != 0)
        req->arc.kind = 1;
    return straight;
}

int ag_v2_points_along(const double* p, const double* q, const double* r) {
    double d[2];
    ag_v_sub(r, q, d, 2);
    return ag_v_parallel(p, d, 0.1 * ag_tol_angle_sin2, 2) == 1 ? 1 : 0;
}
