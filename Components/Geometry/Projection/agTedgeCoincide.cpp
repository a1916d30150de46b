/*
 * Decides whether a stretch of one trimming edge lies on another by carrying sample points across.
 * ag_tedge_piece_coincident picks the samples and hands them, with a CoinCtx record, to
 * ag_tedge_point_on_twin, which goes from A's parameter curve to space, to B's 3-D curve, to B's
 * surface and at last to B's parameter curve. The first failing sample ends the test. When either
 * closed flag is set, the parameters reached on B must also run in the direction K asks for.
 */
#include "Components/Geometry/Projection/agTedgeCoincide.h"

#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Kernel/agSurface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool coinPoint(AG_CURVE* c, double t, double* P) {
    return c != nullptr && ag_curve_point_at(t, c, P) >= 0;
}

// The closest parameter of the curve to P (global search).
bool coinClosest(AG_CURVE* c, const double* P, double* t) {
    return c != nullptr && ag_crv_project_point(c, P, 8, t) >= 0;
}

struct CoinCtx {
    AG_TEDGE* A;
    AG_TEDGE* B;
    AG_SURFACE* SA;
    AG_SURFACE* SB;
    double tol;
    double* dev;
};

// One sample; false when it fails. mapped gets B's parameter.
bool coinSample(CoinCtx& c, double s, double* mapped) {
    double dist = 0;
    const int r = ag_tedge_point_on_twin(s, static_cast<AG_CURVE*>(c.B->pedge), mapped, c.tol, c.SA,
                                         nullptr, static_cast<AG_CURVE*>(c.B->edge), &dist,
                                         static_cast<AG_CURVE*>(c.A->pedge), c.SB);
    if (r != 1)
        return false;
    // max reads *dev, so the caller must set it before the first sample; a failing sample leaves
    // it as it was.
    if (c.dev != nullptr)
        *c.dev = std::max(*c.dev, dist);
    return true;
}

// With K 0 B's parameter has to fall as A's rises, otherwise it has to rise; 1e-10 of slack lets
// equal values pass both ways. Going from 0.3 to 0.7 is refused for K 0 and accepted for K 1.
bool coinOrdered(int K, double before, double after) {
    return K == 0 ? after <= before + 1e-10 : after >= before - 1e-10;
}

} // namespace

int ag_tedge_degenerate(double tol, AG_CURVE* curve) {
    double d[2], S[3], M[3], E[3];
    if (curve == nullptr || ag_curve_domain(curve, d) != 0 || !coinPoint(curve, d[0], S) ||
        !coinPoint(curve, 0.5 * (d[0] + d[1]), M) || !coinPoint(curve, d[1], E))
        return -1;
    const int dim = curve->dim;
    // Both distances are needed: a closed curve ends where it starts, and only its middle point
    // shows that it has length.
    return ag_v_dist2(S, M, dim) < tol * tol && ag_v_dist2(S, E, dim) < tol * tol ? 1 : 0;
}

static int coinIso(AG_CURVE* curve, int k) {
    if (curve == nullptr || curve->bs0 == nullptr)
        return 0;
    double first = 0;
    bool have = false;
    AG_SPLINE* bs = curve->bs0;
    for (int i = 0; i < curve->nbs && bs != nullptr; ++i, bs = bs->next) {
        if (bs->n < 1)
            return 0;
        AG_CNODE* n = bs->node0;
        for (int j = 0; j < bs->n + bs->m && n != nullptr; ++j, n = n->next) {
            if (n->Pw == nullptr)
                continue;
            // A negative rat means that the weight follows the dim coordinates and has to be
            // divided out: with dim 2, Pw (2, 6, 2) gives u = 1 and v = 3.
            const double w = bs->rat < 0 ? n->Pw[bs->dim] : 1;
            const double x = n->Pw[k] / w;
            if (!have) {
                first = x;
                have = true;
            } else if (std::fabs(x - first) > 1e-6) {
                return 0;
            }
        }
    }
    return have ? 1 : 0;
}

int ag_pcrv_iso_u(AG_CURVE* curve) {
    return coinIso(curve, 0);
}

int ag_pcrv_iso_v(AG_CURVE* curve) {
    return coinIso(curve, 1);
}

// Takes the closest parameter m for uv as given, then tries moving one coordinate at a time to
// either end of its domain. A move counts only when it leaves the surface point in place, as on a
// collapsed side or across a closed seam, and brings the curve nearer. uv is overwritten with the
// winner. When the surface cannot be evaluated, m is returned with err 0.
double ag_uv_pole_snap_param(double* uv, AG_SURFACE* S, AG_CURVE* pcrv, int* err) {
    double m = 0;
    if (err != nullptr)
        *err = 0;
    if (!coinClosest(pcrv, uv, &m)) {
        if (err != nullptr)
            *err = -1;
        return 0;
    }
    double d[4], SP[3];
    if (ag_domain(S, d) != 0 || ag_srf_eval_point(uv[0], uv[1], S, SP) < 0)
        return m;
    for (int k = 0; k < 2; ++k) {
        for (int e = 0; e < 2; ++e) {
            double alt[2] = {uv[0], uv[1]};
            // The domain is laid out as {u low, v low, u high, v high}, so k + 2 is the high end
            // of coordinate k.
            alt[k] = e == 0 ? d[k] : d[k + 2];
            if (std::fabs(alt[k] - uv[k]) <= 1e-6)
                continue;
            double AP[3];
            if (ag_srf_eval_point(alt[0], alt[1], S, AP) < 0 || ag_v_dist2(AP, SP, 3) > 1e-10)
                continue;
            double ma = 0, qa[2], qc[2];
            if (!coinClosest(pcrv, alt, &ma) || !coinPoint(pcrv, ma, qa) || !coinPoint(pcrv, m, qc))
                continue;
            if (ag_v_dist2(qa, alt, 2) < ag_v_dist2(qc, uv, 2)) {
                uv[0] = alt[0];
                uv[1] = alt[1];
                m = ma;
            }
        }
    }
    return m;
}

int ag_tedge_point_on_twin(double s, AG_CURVE* pcrvB, double* mapped, double tol, AG_SURFACE* SA,
                           void*, AG_CURVE* curveB, double* dist, AG_CURVE* pcrvA, AG_SURFACE* SB) {
    double uv[2], P[3];
    if (!coinPoint(pcrvA, s, uv) || ag_srf_eval_point(uv[0], uv[1], SA, P) < 0)
        return -1;
    double tb = 0, Q[3];
    if (!coinClosest(curveB, P, &tb) || !coinPoint(curveB, tb, Q))
        return -2;
    double foot[2] = {0, 0};
    int ferr = 0;
    if (ag_srf_closest_uv(SB, Q, foot, &ferr) == 0)
        return -2;
    int err = 0;
    const double m = ag_uv_pole_snap_param(foot, SB, pcrvB, &err);
    if (err != 0)
        return -2;
    double q[2], R[3];
    if (!coinPoint(pcrvB, m, q) || ag_srf_eval_point(q[0], q[1], SB, R) < 0)
        return -1;
    // The distance runs from A's point to the point B's parameter curve gives, not to Q on B's 3-D
    // curve, so a gap between B's two curves counts too. Both outputs are written even when the
    // distance is over tol.
    const double f = ag_v_dist(P, R, 3);
    if (mapped != nullptr)
        *mapped = m;
    if (dist != nullptr)
        *dist = f;
    return f <= tol ? 1 : -2;
}

int ag_tedge_piece_coincident(double a, double b, int K, double tol, int mode, int n,
                              AG_SURFACE* SA, AG_SURFACE* SB, int closedA, int closedB, double* dev,
                              AG_TEDGE* edgeA, AG_TEDGE* edgeB) {
    if (edgeA == nullptr || edgeB == nullptr || SA == nullptr || SB == nullptr ||
        edgeA->pedge == nullptr || edgeB->pedge == nullptr || edgeB->edge == nullptr ||
        !(tol > 0) || !std::isfinite(a) || !std::isfinite(b))
        return 0;
    auto* eA = static_cast<AG_CURVE*>(edgeA->edge != nullptr   ? edgeA->edge
                                      : edgeA->twin != nullptr ? edgeA->twin->edge
                                                               : nullptr);
    auto* eB = static_cast<AG_CURVE*>(edgeB->edge);
    // Two collapsed edges are not reported as coincident. The check is passed over when neither A
    // nor its twin has a 3-D curve.
    if (eA != nullptr && ag_tedge_degenerate(1e-5, eA) == 1 && ag_tedge_degenerate(1e-5, eB) == 1)
        return 0;
    CoinCtx c{edgeA, edgeB, SA, SB, tol, dev};
    const bool closed = closedA != 0 || closedB != 0;
    if (mode != 1) {
        // For [0, 8] the samples are 4, 2, 6 and then 1, 3, 5, 7; the ends themselves are not
        // sampled.
        const double m = 0.5 * (a + b), q1 = 0.5 * (a + m), q3 = 0.5 * (m + b);
        double mm = 0, m1 = 0, m3 = 0, x = 0;
        if (!coinSample(c, m, &mm) || !coinSample(c, q1, &m1) || !coinSample(c, q3, &m3))
            return 0;
        if (closed && !coinOrdered(K, m1, m3))
            return 0;
        for (double s : {0.5 * (a + q1), 0.5 * (q1 + m), 0.5 * (m + q3), 0.5 * (q3 + b)})
            if (!coinSample(c, s, &x))
                return 0;
        return 1;
    }
    // Dense: n + 1 samples per knot span of A's parameter curve.
    const double lo = std::min(a, b), hi = std::max(a, b);
    // The order test below needs 1 < k < n, so with n under 3 it would never run.
    if (closed)
        n = std::max(n, 3);
    n = std::max(n, 1);
    std::vector<double> knots;
    auto* pc = static_cast<AG_CURVE*>(edgeA->pedge);
    AG_SPLINE* bs = pc->bs0;
    for (int i = 0; i < pc->nbs && bs != nullptr; ++i, bs = bs->next)
        for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
            if (nd->t != nullptr && (knots.empty() || *nd->t > knots.back()))
                knots.push_back(*nd->t);
            if (nd == bs->noden)
                break;
        }
    double prev = 0;
    bool havePrev = false;
    for (size_t i = 0; i + 1 < knots.size(); ++i) {
        const double c0 = knots[i], e0 = std::min(knots[i + 1], hi);
        if (e0 <= lo || c0 >= hi)
            continue;
        const double cs = std::max(c0, lo);
        // The step is one (n + 1)th of the span, which leaves out its end: for n = 3 on [0, 4] the
        // samples are 0, 1, 2, 3. The next span starts at 4, and hi is sampled after the loop.
        for (int k = 0; k <= n; ++k) {
            double mapped = 0;
            if (!coinSample(c, cs + k * (e0 - cs) / (n + 1), &mapped))
                return 0;
            if (closed && havePrev && k > 1 && k < n && !coinOrdered(K, prev, mapped))
                return 0;
            prev = mapped;
            havePrev = true;
        }
    }
    double last = 0;
    return coinSample(c, hi, &last) ? 1 : 0;
}
