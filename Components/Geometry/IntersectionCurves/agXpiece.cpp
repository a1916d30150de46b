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

void ag_xpiece_req_set_ends(AG_SSX_POINT* first, AG_SSX_POINT* second, AG_XPIECE_REQ* req) {
    if (first == nullptr || second == nullptr || req == nullptr)
        return;
    req->P0 = first->V;
    req->T0 = first->dV;
    req->uv0A = first->sideA.pV;
    req->uv0B = first->sideB.pV;
    req->duv0A = first->sideA.dpV;
    req->duv0B = first->sideB.dpV;
    req->P2 = second->V;
    req->T2 = second->dV;
    req->uv2A = second->sideA.pV;
    req->uv2B = second->sideB.pV;
    req->duv2A = second->sideA.dpV;
    req->duv2B = second->sideB.dpV;
}

void ag_xpiece_req_set_mid_params(double* Pm, double* Tm, double* uvmA, double* duvmA, double* uvmB,
                                  double* duvmB, double* t0, double* tm, double* t2,
                                  AG_XPIECE_REQ* req) {
    if (req == nullptr)
        return;
    ag_xpiece_req_set_mid(Pm, Tm, uvmA, duvmA, uvmB, duvmB, tm, req);
    req->t0 = t0;
    req->t2 = t2;
}

void ag_xpiece_req_set_mid(double* Pm, double* Tm, double* uvmA, double* duvmA, double* uvmB,
                           double* duvmB, double* tm, AG_XPIECE_REQ* req) {
    if (req == nullptr)
        return;
    ag_xarc_mid_slots_aim(Pm, Tm, uvmA, duvmA, uvmB, duvmB, tm, *req, *req);
}

void ag_xpiece_req_split(const AG_XPIECE_REQ* w, AG_XPIECE_REQ* first, AG_XPIECE_REQ* second) {
    if (w == nullptr || first == nullptr || second == nullptr)
        return;
    ag_arc_slots_split(*w, *first, *second);
    ag_xarc_uv_slots_split(*w, *first, *second);
}

void ag_xpiece_arc_params(AG_XPIECE_REQ* req) {
    if (req == nullptr)
        return;
    ag_arc_slots_chord_params(*req);
}

namespace {

constexpr double kXpieceFractions[4] = {0.5, 0.25, 0.125, 0.0625};

// Pm, Tm from the two requests' points and unit normals; false for
// parallel normals.
bool xpieceMidFromRequests(AG_SRF_EVAL_REQ* A, AG_SRF_EVAL_REQ* B, AG_XPIECE_REQ* req) {
    ag_v_midpoint(A->point, B->point, req->Pm, 3);
    return ag_v_unit_cross(B->normal, A->normal, req->Tm) == 0;
}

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
    if (d0 > w && d2 > w && v < h && h < std::min(d0, d2) - v)
        return 2;
    if (d0 < -w && d2 < -w && std::max(d0, d2) + v < h && h < -v)
        return 2;
    return 0;
}

} // namespace

int ag_xpiece_mid_point(const double* M, const double* D, AG_SRF_EVAL_REQ* A, AG_SRF_EVAL_REQ* B,
                        AG_XPIECE_REQ* req, int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    if (M == nullptr || D == nullptr || A == nullptr || B == nullptr || req == nullptr)
        return 0;
    for (double f : kXpieceFractions) {
        ag_uv_cubic_at(f, req->uv0A, req->duv0A, req->uv2A, req->duv2A, A->uv);
        ag_uv_cubic_at(f, req->uv0B, req->duv0B, req->uv2B, req->duv2B, B->uv);
        double P[3];
        if (ag_ssx_point_in_plane(A, B, M, D, P, 0.01 * ag_tol_point) <= 0)
            continue;
        if (ag_srf_eval_req_normal(A) == 0 || ag_srf_eval_req_normal(B) == 0)
            return 0;
        if (!xpieceMidFromRequests(A, B, req))
            return 0;
        if (!xpieceSideMid(A, req->Tm, req->uvmA, req->duvmA, st) ||
            !xpieceSideMid(B, req->Tm, req->uvmB, req->duvmB, st))
            return 0;
        *req->tm = *req->t0 + (*req->t2 - *req->t0) * f;
        return 1;
    }
    return 0;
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
    ag_v_copy(N, plane->normal, 3);
    double chord[3], Q[3];
    ag_v_sub(req->P2, req->P0, chord, 3);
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
        ag_v_combine(1 - f, req->P0, f, req->P2, C, 3);
        ag_uv_cubic_at(f, uv0, duv0, uv2, duv2, other->uv);
        const int r = power ? ag_srf_line_point_power(other, C, Q, 0.01 * tol)
                            : ag_srf_line_point(other, C, Q, 0.01 * tol);
        if (r <= 0 || ag_srf_eval_req_normal(other) == 0)
            continue;
        ag_v_copy(other->point, req->Pm, 3);
        if (ag_v_unit_cross(B->normal, A->normal, req->Tm) != 0)
            continue;
        if (!xpieceSideMid(other, req->Tm, uvm, duvm, st))
            return 0;
        ag_xpiece_kind_3d(tol, C, req, Q);
        const double a = ag_v_dist(req->P0, req->Pm, 3), b = ag_v_dist(req->Pm, req->P2, 3);
        *req->tm = *req->t0 + (*req->t2 - *req->t0) * (a + b > 0 ? a / (a + b) : 0.5);
        // The planar side: Pm's (u, v) on the plane and Tm there.
        double* uvp = side == 1 ? req->uvmA : req->uvmB;
        double* duvp = side == 1 ? req->duvmA : req->duvmB;
        int pst = 0;
        if (ag_srf_point_uv_service(planeSrf, req->Pm, uvp, tol, &pst) == 0 || pst != 0) {
            *st = pst != 0 ? pst : 1;
            return 0;
        }
        double Pp[3], pu[3], pv[3];
        if (ag_srf_point_deriv(uvp[0], uvp[1], planeSrf, Pp, pu, pv) < 0)
            return 0;
        int dst = 0;
        return ag_dir_to_uv_signed(0, req->Tm, pu, pv, duvp, &dst) == 0 ? 1 : 0;
    }
    return 0;
}

int ag_xpiece_kind_3d(double x, const double* M, AG_XPIECE_REQ* req, const double* N) {
    if (req == nullptr)
        return 0;
    req->kind = 0;
    double d0 = 0, d2 = 0;
    if (!xpieceTangentHeight(req->P0, req->T0, M, N, 3, &d0) ||
        !xpieceTangentHeight(req->P2, req->T2, M, N, 3, &d2))
        return 0;
    double MP[3];
    ag_v_sub(req->Pm, M, MP, 3);
    const double h = ag_v_dot(MP, N, 3);
    const double v = ag_tol_point;
    req->kind = xpieceKindOf(d0, d2, h, x, v, 10 * v);
    return req->kind;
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
    return ag_v_dist_to_line(req->Pm, req->P0, req->T0, 3) < x &&
                   ag_v_dist_to_line(req->Pm, req->P2, req->T2, 3) < x &&
                   ag_v_dist_to_line(req->P0, req->Pm, req->Tm, 3) < x &&
                   ag_v_dist_to_line(req->P2, req->Pm, req->Tm, 3) < x
               ? 1
               : 0;
}

int ag_xpiece_kind_set(int code, int ratiosFound, AG_XPIECE_REQ* req, double x) {
    if (req == nullptr)
        return 0;
    req->kind = 0;
    if (code > 0 && ratiosFound != 0) {
        req->kind = code + 1;
        return req->kind;
    }
    const int straight = ag_xpiece_is_straight(req, x);
    if (straight != 0)
        req->kind = 1;
    return straight;
}

int ag_v2_points_along(const double* p, const double* q, const double* r) {
    double d[2];
    ag_v_sub(r, q, d, 2);
    return ag_v_parallel(p, d, 0.1 * ag_tol_angle_sin2, 2) == 1 ? 1 : 0;
}
