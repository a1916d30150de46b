#include "Components/Geometry/IntersectionCurves/agPlnquadPcurve.h"

#include "Components/Geometry/IntersectionCurves/agArcBuild.h"
#include "Components/Geometry/IntersectionCurves/agCoplanarOverlap.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agSplineRatReparam.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <algorithm>
#include <cmath>

namespace {

bool plnquadCorner(const AG_SNODE* nd, const AG_SURFACE* srf, double* out) {
    if (nd == nullptr || nd->Pw == nullptr)
        return false;
    const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
    const bool rational = srf->ratu != 0 || srf->ratv != 0;
    const double w = rational ? nd->Pw[3] : 1.0;
    for (int g = 0; g < 3; ++g)
        out[g] = homogeneous && w != 0 ? nd->Pw[g] / w : nd->Pw[g];
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

bool plnquadFinite(const double* p, int n) {
    for (int k = 0; k < n; ++k)
        if (!std::isfinite(p[k]))
            return false;
    return true;
}

// Values of a linear denominator at the start, middle and end, turned
// positive at the start; the least of them, or -1 when they do not all
// lie above zero.
double plnquadMargin(double* h, double* f, double* g) {
    if (*h < 0) {
        *h = -*h;
        *f = -*f;
        *g = -*g;
    }
    if (*h > 0 && *f > 0 && *g > 0)
        return std::min(*h, std::min(*f, *g));
    return -1.0;
}

} // namespace

AG_CURVE* ag_plnquad_segment_pcurve(AG_SURFACE* srf, const double* p0, const double* p1, double t0,
                                    double t1, const double* uv0, const double* uv1) {
    if (srf == nullptr || srf->dim != 3 || srf->mu != 1 || srf->mv != 1 || p0 == nullptr ||
        p1 == nullptr || uv0 == nullptr || uv1 == nullptr || !plnquadFinite(p0, 3) ||
        !plnquadFinite(p1, 3) || !plnquadFinite(uv0, 2) || !plnquadFinite(uv1, 2) ||
        !std::isfinite(t0) || !std::isfinite(t1) || !(t1 > t0))
        return nullptr;
    double ulo = 0, vlo = 0, uhi = 0, vhi = 0;
    if (ag_srf_domain_corners(srf, &ulo, &vlo, &uhi, &vhi) == 0 || !(uhi > ulo) || !(vhi > vlo))
        return nullptr;
    const AG_SNODE* n00 = srf->node0;
    const AG_SNODE* n10 = n00->unext;
    const AG_SNODE* n01 = n00->vnext;
    const AG_SNODE* n11 = n10 != nullptr ? n10->vnext : nullptr;
    double P00[3], P10[3], P01[3], P11[3];
    if (!plnquadCorner(n00, srf, P00) || !plnquadCorner(n10, srf, P10) ||
        !plnquadCorner(n01, srf, P01) || !plnquadCorner(n11, srf, P11))
        return nullptr;

    const double du = uhi - ulo, dv = vhi - vlo;
    const double s1 = (uv0[0] - ulo) / du, r1 = (uv0[1] - vlo) / dv;
    const double s2 = (uv1[0] - ulo) / du, r2 = (uv1[1] - vlo) / dv;

    double S[3], n[3], chord[3], m[3];
    if (ag_srf_point_unit_normal(0.5 * (ulo + uhi), 0.5 * (vlo + vhi), srf, S, n) < 0)
        return nullptr;
    ag_v_sub(p0, p1, chord, 3);
    ag_v_cross(n, chord, m);

    double e1[3], e2[3], T[3], q[3];
    ag_v_sub(P10, P00, e1, 3);
    ag_v_sub(P01, P00, e2, 3);
    for (int k = 0; k < 3; ++k)
        T[k] = P11[k] - P10[k] - P01[k] + P00[k];
    ag_v_sub(p0, P00, q, 3);
    const double a1 = ag_v_dot(e1, m, 3), a2 = ag_v_dot(e2, m, 3), a3 = ag_v_dot(T, m, 3);
    const double a0 = ag_v_dot(q, m, 3);

    // The preimage a1 s + a2 r + a3 s r = a0 is r = (a0 - a1 s) / (a2 + a3 s)
    // driven by s, or s = (a0 - a2 r) / (a1 + a3 r) driven by r; a form is
    // usable where its denominator keeps one sign along the piece.
    double H = a2 + a3 * s1, F = a2 + a3 * 0.5 * (s1 + s2), G = a2 + a3 * s2;
    double K = a1 + a3 * r1, L = a1 + a3 * 0.5 * (r1 + r2), N = a1 + a3 * r2;
    // The middle control point's homogeneous coordinates carry the
    // denominator's own sign.
    const double Fsigned = F, Lsigned = L;
    const double sMargin = plnquadMargin(&H, &F, &G);
    const double rMargin = plnquadMargin(&K, &L, &N);
    const bool sUsable = sMargin > 0, rUsable = rMargin > 0;
    if (!sUsable && !rUsable) {
        // The hyperbola splits into two straight lines through the quad's
        // singular point: the piece is straight in (u, v) too.
        if (std::fabs(a3 * a0 + a2 * a1) < ag_sqrt_eps && std::fabs(a3) > ag_tol_point)
            return ag_curve_line_on(t0, t1, uv0, uv1, 2);
        return nullptr;
    }
    const bool byR = !sUsable || (rUsable && rMargin > sMargin);

    double M[2], wMid = 1, wEnd = 1;
    if (byR) {
        const double rm = 0.5 * (r1 + r2);
        M[0] = ulo + du * (a0 - a2 * rm) / Lsigned;
        M[1] = vlo + dv * (a1 * rm + a3 * r1 * r2) / Lsigned;
        wMid = L / K;
        wEnd = N / K;
    } else {
        const double sm = 0.5 * (s1 + s2);
        M[0] = ulo + du * (a2 * sm + a3 * s1 * s2) / Fsigned;
        M[1] = vlo + dv * (a0 - a1 * sm) / Fsigned;
        wMid = F / H;
        wEnd = G / H;
    }
    // With the weights 1, wMid, wEnd the driving coordinate moves linearly
    // with the spline parameter whichever way it runs, so the same weights
    // serve a decreasing coordinate (the exchanged order would not).
    AG_SPLINE* bs = ag_conic_bezier(uv0, M, wMid, uv1, t0, t1, 2);
    if (bs == nullptr)
        return nullptr;
    // The end point's node: two steps past the start's (noden marks the
    // last knot, which the middle point's node shares).
    AG_CNODE* endNode =
        bs->node0 != nullptr && bs->node0->next != nullptr ? bs->node0->next->next : nullptr;
    if (endNode == nullptr || endNode->Pw == nullptr || !std::isfinite(wEnd)) {
        ag_free(&bs);
        return nullptr;
    }
    endNode->Pw[2] = wEnd;

    double mid[3], um = 0, vm = 0;
    ag_v_midpoint(p0, p1, mid, 3);
    if (ag_bilinear_point_uv(srf, mid, &um, &vm, ag_tol_point) == 0) {
        ag_free(&bs);
        return nullptr;
    }
    const double cs = byR ? uv0[1] : uv0[0];
    const double ce = byR ? uv1[1] : uv1[0];
    const double cm = byR ? vm : um;
    const double f = (cm - cs) / (ce - cs);
    // A driving coordinate that barely moves leaves the parameter as the
    // form gives it.
    if (std::isfinite(f) && f > 0 && f < 1)
        ag_spline_rat_reparam(bs, t0 + f * (t1 - t0), 0.5 * (t0 + t1));
    return ag_curve_from_spline(bs);
}
