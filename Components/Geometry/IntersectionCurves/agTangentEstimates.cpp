/*
 * Estimates curve tangents from a few points and finds where a curve span meets or touches a
 * surface patch. The tangent routines are closed formulas, the four-point one handing over to the
 * three-point one when neighbouring points fall together. For a span and a patch, one routine
 * reads parameters off their flattened forms in a single pass, and the other improves given
 * parameters by Newton steps on the true forms. Each Newton step evaluates both pieces afresh and
 * clamps to the bounds; a singular system is replaced by alternating projections.
 */
#include "Components/Geometry/IntersectionCurves/agTangentEstimates.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agPTree.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Surfaces/agSlab.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfPower.h"

#include <algorithm>
#include <cmath>
#include <vector>

void ag_tangent_3pt(int which, const double* P0, const double* P1, const double* P2, double* out,
                    int n, int* flag) {
    // M is where the tangent is wanted, N follows it on the circle in the
    // direction of travel, B comes before it.
    const double* M = P0;
    const double* N = P1;
    // For which 0 the order is cyclic, with P2 standing before P0. For (-1, 0), (0, 1), (1, 0) on
    // the unit circle a is (-2, 0) and b is (1, 1); the weighted sum (0, 4) over 4 gives (0, 1).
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
    // Any of these near zero would make the divisor below vanish. Three distinct points on a
    // straight line pass, since no radius is ever computed.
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

void ag_tangent_4pt(int end, const double* P0, const double* P1, const double* P2, const double* P3,
                    double* out, int n, int* status) {
    const double d1 = ag_v_dist(P1, P0, n), d2 = ag_v_dist(P2, P1, n), d3 = ag_v_dist(P3, P2, n);
    const double L = d1 + d2 + d3;
    // Written as a negation so that a NaN length also ends here.
    if (!(L >= AG_EPS)) {
        if (status != nullptr)
            *status = 1;
        ag_v_zero(out, n);
        return;
    }
    const double s1 = d1 / L, s2 = (d1 + d2) / L;
    const double* Q[3] = {nullptr, nullptr, nullptr};
    // Coinciding neighbours would make det zero, as it equals 9 s1 s2 (1 - s1)(1 - s2)(s2 - s1).
    // The point dropped is an inner one, so both ends stay: chords 0, 1, 1 give s1 = 0 and leave
    // P0, P2, P3.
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
        // The end tangents run along C1 - P0 and P3 - C2, so only the control point beside the
        // wanted end is solved for.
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
    // Here t, u and v stay unwritten, and the returned node does not tell this from success.
    if (span == nullptr || patch == nullptr || span->capsule == nullptr || patch->slab == nullptr)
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
        // wn is the height of the origin over the plane, dn the height gained per unit of length:
        // wn 2, dn -1 and L 8 meet at length 2, so f is 0.25. A nearly parallel segment takes its
        // middle.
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
    // The two directions may be oblique, so the dot products are corrected by c. With c = 0.5 and
    // Y = eu + ev both products are 1.5 and p = (1.5 - 0.75) / 0.75 = 1. Parallel directions leave
    // h and g at 0.
    const double c = ag_v_dot(eu, ev, 3), den = 1 - c * c;
    double h = 0, g = 0;
    if (den != 0.0) {
        const double p = (ag_v_dot(Y, eu, 3) - ag_v_dot(Y, ev, 3) * c) / den;
        const double q = (ag_v_dot(Y, ev, 3) - ag_v_dot(Y, eu, 3) * c) / den;
        h = Lu != 0.0 ? p / Lu : 0.0;
        g = Lv != 0.0 ? q / Lv : 0.0;
    }
    // A foot outside the parallelogram is pulled back to its edge and f is taken anew from there.
    // This happens once, without iterating.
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

namespace {

// Point and two derivatives of the span and of the patch.
struct TouchEval {
    double C[4] = {}, C1[4] = {}, C2[4] = {};
    double S[3] = {}, Su[3] = {}, Sv[3] = {}, Suu[3] = {}, Suv[3] = {}, Svv[3] = {};
};

// nd is the highest derivative asked for. Only the two points are tested for being finite, so a
// bad derivative shows up later, in the parameters computed from it.
bool touchEval(AG_SPLINE* span, AG_SURFACE* patch, double t, double u, double v, TouchEval& e,
               int nd) {
    AG_OUT_NODE l0, l1, l2;
    ag_out_list3_init(&l0, &l1, &l2, e.C, e.C1, e.C2);
    if (ag_spline_eval_power(t, nd, span, &l0) < 0)
        return false;
    AG_DERIV_REC2 g{};
    ag_deriv_grid2_init(&g.e[0], &g.e[1], &g.e[2], &g.e[3], &g.e[4], &g.e[5], e.S, e.Su, e.Sv,
                        e.Suu, e.Suv, e.Svv);
    ag_srf_eval_direct(u, v, nd, nd, patch, &g.e[0]);
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(e.C[i]) || !std::isfinite(e.S[i]))
            return false;
    return true;
}

// note is -1 at the lower bound, 1 at the upper and 0 otherwise. NaN fails both comparisons and
// comes back unchanged with note 0, so callers test for finite values afterwards.
double touchClamp(double x, const double* b, int* note) {
    *note = 0;
    if (x < b[0]) {
        *note = -1;
        return b[0];
    }
    if (x > b[1]) {
        *note = 1;
        return b[1];
    }
    return x;
}

// One round of the alternating closest-point steps: the foot of C(t) on
// the patch's tangent plane, then the foot of S(u, v) on the span's
// tangent line. False when a step cannot be taken.
bool touchAlternate(AG_SPLINE* span, AG_SURFACE* patch, const double* tB, const double* uB,
                    const double* vB, double* t, double* u, double* v) {
    TouchEval e;
    if (!touchEval(span, patch, *t, *u, *v, e, 1))
        return false;
    double D[3], duv[2];
    ag_v_sub(e.C, e.S, D, 3);
    const double a = ag_v_dot(e.Su, e.Su, 3), b = ag_v_dot(e.Su, e.Sv, 3);
    const double d = ag_v_dot(e.Sv, e.Sv, 3);
    // Normal equations for the step whose vector du Su + dv Sv comes nearest to C - S; they are
    // singular where Su and Sv are parallel.
    if (ag_solve2x2(duv, a, b, ag_v_dot(D, e.Su, 3), b, d, ag_v_dot(D, e.Sv, 3)) != 1)
        return false;
    int note = 0;
    *u = touchClamp(*u + duv[0], uB, &note);
    *v = touchClamp(*v + duv[1], vB, &note);
    // Evaluated again so that the step in t aims at the new foot. A false return from here on
    // leaves u and v already moved.
    if (!touchEval(span, patch, *t, *u, *v, e, 1))
        return false;
    const double cc = ag_v_dot(e.C1, e.C1, 3);
    if (!(cc > 0))
        return false;
    ag_v_sub(e.S, e.C, D, 3);
    *t = touchClamp(*t + ag_v_dot(D, e.C1, 3) / cc, tB, &note);
    return std::isfinite(*t) && std::isfinite(*u) && std::isfinite(*v);
}

} // namespace

int ag_ssx_newton3(AG_SPLINE* span, AG_SURFACE* patch, double tol, int maxIter, const double* tB,
                   const double* uB, const double* vB, double* t, double* u, double* v,
                   double* point) {
    if (span == nullptr || patch == nullptr || tB == nullptr || uB == nullptr || vB == nullptr ||
        t == nullptr || u == nullptr || v == nullptr || span->dim != 3 || patch->dim != 3 ||
        !std::isfinite(*t) || !std::isfinite(*u) || !std::isfinite(*v) || !(tol > 0))
        return 0;
    double prevC[3] = {}, prevS[3] = {};
    double prevStep = 0, lastStep = 0;
    int prevNotes[3] = {2, 2, 2};
    bool prevBound = false;
    for (int it = 1; it <= maxIter; ++it) {
        TouchEval e;
        if (!touchEval(span, patch, *t, *u, *v, e, 2))
            return 0;
        // Stops when both points stand still and the steps no longer shrink clearly: 1e-9 after
        // 1e-8 goes on, 9e-10 after 1e-9 ends the loop, and so do two zero steps.
        if (it >= 3 && !prevBound && ag_v_dist(e.C, prevC, 3) <= AG_TOL_PT &&
            ag_v_dist(e.S, prevS, 3) <= AG_TOL_PT && lastStep >= 0.25 * prevStep)
            break;
        ag_v_copy(e.C, prevC, 3);
        ag_v_copy(e.S, prevS, 3);
        double D[3], N[3], x[3], y[3];
        ag_v_sub(e.C, e.S, D, 3);
        ag_v_cross(e.Su, e.Sv, N);
        // The equations are C' . N = 0, D . Su = 0 and D . Sv = 0. The columns hold their
        // derivatives by t, u and v, with x and y carrying the change of N by the product rule; R
        // holds the negated values.
        double colT[3] = {ag_v_dot(e.C2, N, 3), ag_v_dot(e.C1, e.Su, 3), ag_v_dot(e.C1, e.Sv, 3)};
        ag_v_cross(e.Suu, e.Sv, x);
        ag_v_cross(e.Su, e.Suv, y);
        double colU[3] = {ag_v_dot(e.C1, x, 3) + ag_v_dot(e.C1, y, 3),
                          ag_v_dot(D, e.Suu, 3) - ag_v_dot(e.Su, e.Su, 3),
                          ag_v_dot(D, e.Suv, 3) - ag_v_dot(e.Su, e.Sv, 3)};
        ag_v_cross(e.Suv, e.Sv, x);
        ag_v_cross(e.Su, e.Svv, y);
        double colV[3] = {ag_v_dot(e.C1, x, 3) + ag_v_dot(e.C1, y, 3),
                          ag_v_dot(D, e.Suv, 3) - ag_v_dot(e.Su, e.Sv, 3),
                          ag_v_dot(D, e.Svv, 3) - ag_v_dot(e.Sv, e.Sv, 3)};
        double R[3] = {-ag_v_dot(e.C1, N, 3), -ag_v_dot(D, e.Su, 3), -ag_v_dot(D, e.Sv, 3)};
        double step[3] = {0, 0, 0}, det = 0;
        const double t0 = *t, u0 = *u, v0 = *v;
        ag_solve3_cramer(colT, colU, colV, R, step, &det);
        // The fallback starts from the unchanged parameters and clamps its own results, so the
        // notes below are all 0 and its step does not count as bound.
        if (det == 0.0) {
            for (int r = 0; r < 5; ++r)
                if (!touchAlternate(span, patch, tB, uB, vB, t, u, v))
                    return 0;
        } else {
            *t += step[0];
            *u += step[1];
            *v += step[2];
        }
        int notes[3];
        *t = touchClamp(*t, tB, &notes[0]);
        *u = touchClamp(*u, uB, &notes[1]);
        *v = touchClamp(*v, vB, &notes[2]);
        if (!std::isfinite(*t + *u + *v))
            return 0;
        prevStep = lastStep;
        // Measured after clamping, so a parameter held at its bound adds nothing.
        lastStep = std::fabs(*t - t0) + std::fabs(*u - u0) + std::fabs(*v - v0);
        const bool bound = notes[0] != 0 || notes[1] != 0 || notes[2] != 0;
        // The same bounds hit twice running with hardly any movement count as settled; point is
        // not written then.
        if (it >= 4 && bound && lastStep < 100 * AG_TOL_T && notes[0] == prevNotes[0] &&
            notes[1] == prevNotes[1] && notes[2] == prevNotes[2])
            return -1;
        prevBound = bound;
        for (int i = 0; i < 3; ++i)
            prevNotes[i] = notes[i];
    }
    // The parameters may have moved since the last evaluation. point is filled before the distance
    // test, so it is also set when the gap turns out too wide.
    TouchEval e;
    if (!touchEval(span, patch, *t, *u, *v, e, 0))
        return 0;
    if (point != nullptr)
        ag_v_copy(e.S, point, 3);
    return ag_v_dist(e.C, e.S, 3) < tol ? 1 : 0;
}
