#include "Components/Geometry/IntersectionCurves/agTangentEstimates.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPTree.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Surfaces/agSlab.h"

#include <algorithm>
#include <cmath>
#include <vector>

void ag_tangent_3pt(int which, const double* P0, const double* P1, const double* P2, double* out,
                    int n, int* flag) {
    // M is where the tangent is wanted, N follows it on the circle in the
    // direction of travel, B comes before it.
    const double* M = P0;
    const double* N = P1;
    const double* B = P2;
    if (which == 1) {
        M = P1;
        N = P2;
        B = P0;
    } else if (which == 2) {
        M = P2;
        N = P0;
        B = P1;
    }
    std::vector<double> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
    ag_v_sub(N, M, b.data(), n);
    ag_v_sub(M, B, a.data(), n);
    const double aa = ag_v_dot(a.data(), a.data(), n), bb = ag_v_dot(b.data(), b.data(), n);
    const double nb = ag_v_dist(N, B, n);
    if (bb < AG_TOL_PT2 || aa < AG_TOL_PT2 || nb < AG_TOL_PT) {
        if (flag != nullptr)
            *flag = 1;
        ag_v_copy(bb > aa ? b.data() : a.data(), out, n);
        return;
    }
    if (flag != nullptr)
        *flag = 0;
    // |b|^2 a + |a|^2 b over |a| |b| |N - B|: the circle's unit tangent at M.
    const double den = std::sqrt(aa) * std::sqrt(bb) * nb;
    for (int i = 0; i < n; ++i)
        out[i] = (bb * a[static_cast<size_t>(i)] + aa * b[static_cast<size_t>(i)]) / den;
}

void ag_tangent_4pt(int end, const double* P0, const double* P1, const double* P2,
                    const double* P3, double* out, int n, int* status) {
    const double d1 = ag_v_dist(P1, P0, n), d2 = ag_v_dist(P2, P1, n), d3 = ag_v_dist(P3, P2, n);
    const double L = d1 + d2 + d3;
    if (!(L >= AG_EPS)) {
        if (status != nullptr)
            *status = 1;
        ag_v_zero(out, n);
        return;
    }
    const double s1 = d1 / L, s2 = (d1 + d2) / L;
    const double* Q[3] = {nullptr, nullptr, nullptr};
    if (s1 < AG_EPS || s2 - s1 < AG_EPS) {
        Q[0] = P0;
        Q[1] = P2;
        Q[2] = P3;
    } else if (1 - s2 < AG_EPS) {
        Q[0] = P0;
        Q[1] = P1;
        Q[2] = P3;
    }
    if (Q[0] != nullptr) {
        ag_tangent_3pt(end == 0 ? 0 : 2, Q[0], Q[1], Q[2], out, n, nullptr);
        if (status != nullptr)
            *status = 2;
        return;
    }
    // Cubic Bezier with ends P0, P3 through P1 at s1 and P2 at s2: solve
    // B1(si) C1 + B2(si) C2 = Pi - (1 - si)^3 P0 - si^3 P3 by Cramer's rule.
    auto B1 = [](double s) { return 3 * s * (1 - s) * (1 - s); };
    auto B2 = [](double s) { return 3 * s * s * (1 - s); };
    const double a11 = B1(s1), a12 = B2(s1), a21 = B1(s2), a22 = B2(s2);
    const double det = a11 * a22 - a12 * a21;
    for (int i = 0; i < n; ++i) {
        const double r1 = P1[i] - std::pow(1 - s1, 3) * P0[i] - s1 * s1 * s1 * P3[i];
        const double r2 = P2[i] - std::pow(1 - s2, 3) * P0[i] - s2 * s2 * s2 * P3[i];
        if (end == 0)
            out[i] = (r1 * a22 - a12 * r2) / det - P0[i];
        else
            out[i] = P3[i] - (a11 * r2 - r1 * a21) / det;
    }
    ag_v_normalize(out, n);
    if (status != nullptr)
        *status = 0;
}

AG_PRTREE_NODE* ag_seg_seg_params(AG_PTREE_NODE* span, AG_PRTREE_NODE* patch, double f, double* t,
                                  double* u, double* v) {
    if (span == nullptr || patch == nullptr || span->capsule == nullptr ||
        patch->slab == nullptr)
        return patch;
    const AG_PTREE_CAPSULE& seg = *span->capsule;
    const AG_SLAB& par = *patch->slab;
    const double* O = seg.p;
    const double* d = seg.dir;
    const double L = seg.len;
    const double* Q = par.origin;
    const double* eu = par.dir1;
    const double* ev = par.dir2;
    const double Lu = par.ext1, Lv = par.ext2;
    if (f < 0) {
        // Where the segment's line meets the parallelogram's plane, as a
        // fraction of the segment; the middle when the origin lies in it.
        double w[3];
        ag_v_sub(O, Q, w, 3);
        const double wn = ag_v_dot(w, par.normal, 3), dn = ag_v_dot(d, par.normal, 3);
        if (wn == 0.0 || !(L > 0))
            f = 0.5;
        else if (std::fabs(dn) < AG_EPS)
            f = 0.5;
        else
            f = std::clamp(-wn / dn, 0.0, L) / L;
    }
    f = std::clamp(f, 0.0, 1.0);
    double X[3], Y[3];
    ag_v_add_scaled(O, f * L, d, X, 3);
    ag_v_sub(X, Q, Y, 3);
    const double c = ag_v_dot(eu, ev, 3), den = 1 - c * c;
    double h = 0, g = 0;
    if (den != 0.0) {
        const double p = (ag_v_dot(Y, eu, 3) - ag_v_dot(Y, ev, 3) * c) / den;
        const double q = (ag_v_dot(Y, ev, 3) - ag_v_dot(Y, eu, 3) * c) / den;
        h = Lu != 0.0 ? p / Lu : 0.0;
        g = Lv != 0.0 ? q / Lv : 0.0;
    }
    if (h < 0 || h > 1 || g < 0 || g > 1) {
        h = std::clamp(h, 0.0, 1.0);
        g = std::clamp(g, 0.0, 1.0);
        double Z[3], ZO[3];
        for (int i = 0; i < 3; ++i)
            Z[i] = Q[i] + h * Lu * eu[i] + g * Lv * ev[i];
        ag_v_sub(Z, O, ZO, 3);
        f = L > 0 ? std::clamp(ag_v_dot(ZO, d, 3) / L, 0.0, 1.0) : 0.0;
    }
    *t = (1 - f) * span->t0 + f * span->t1;
    *u = (1 - h) * patch->u0 + h * patch->u1;
    *v = (1 - g) * patch->v0 + g * patch->v1;
    return patch;
}
