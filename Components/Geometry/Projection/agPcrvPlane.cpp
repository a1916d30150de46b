/*
 * Refines a curve parameter t until the surface point S(c(t)) lies on the plane through P with
 * normal N. ppEval supplies the residual g = (P - S) . N and the rate d at which S . N changes;
 * the two cross functions turn these into Newton steps, hold them inside the range found by
 * ppDomain, and switch to Brent's method once two successive residuals after step 5 differ in
 * sign. The curve and spline forms share this machinery but differ in how they treat the domain
 * ends and in what they write on failure.
 */
#include "Components/Geometry/Projection/agPcrvPlane.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>

namespace {

// Square root of the double epsilon, an absolute floor for |d|. As d grows with the length of N
// and the speed of the curve, the same geometry can pass or fail with a different scaling.
constexpr double kPpSqrtEps = 1.4901161193847656e-08;

// Borrowed pointers, passed through the root solver as its void* data. crv is an AG_CURVE or an
// AG_SPLINE; the generic evaluators take either.
struct PpRec {
    AG_SURFACE* srf;
    void* crv;
    const double* P;
    const double* N;
};

bool ppFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// g and its derivative at t; false when evaluation fails.
bool ppEval(const PpRec& r, double t, double* g, double* d, double* uv, double* S) {
    double c[3] = {}, dc[3] = {}, Su[3] = {}, Sv[3] = {};
    if (ag_eval_deriv(t, r.crv, c, dc) != 0 || !ppFinite(c, 2) || !ppFinite(dc, 2))
        return false;
    // Surface evaluation fails only on a negative code, while the curve evaluation above must
    // return exactly 0.
    if (ag_srf_eval_deriv(c[0], c[1], r.srf, S, Su, Sv) < 0 || !ppFinite(S, 3))
        return false;
    uv[0] = c[0];
    uv[1] = c[1];
    double q[3];
    ag_v_sub(r.P, S, q, 3);
    *g = ag_v_dot(q, r.N, 3);
    // Chain rule: dS/dt = Su u' + Sv v'. Its projection on N is d, which equals -g' because S
    // enters g with a minus sign.
    double T[3];
    for (int i = 0; i < 3; ++i)
        T[i] = Su[i] * dc[0] + Sv[i] * dc[1];
    *d = ag_v_dot(T, r.N, 3);
    return std::isfinite(*g) && std::isfinite(*d);
}

// NaN is how a failed evaluation gets out of the solver; both cross functions test the root with
// isfinite before accepting it.
double ppResidual(double t, void* data) {
    const auto* r = static_cast<const PpRec*>(data);
    double g = 0.0, d = 0.0, uv[2], S[3];
    return ppEval(*r, t, &g, &d, uv, S) ? g : NAN;
}

// isCurve must match the real type behind crv, since it selects the cast.
bool ppDomain(void* crv, bool isCurve, double* t0, double* t1) {
    const AG_SPLINE* first = nullptr;
    const AG_SPLINE* last = nullptr;
    if (isCurve) {
        auto* c = static_cast<AG_CURVE*>(crv);
        if (c == nullptr || c->bs0 == nullptr)
            return false;
        first = last = c->bs0;
        // Segments may form an open chain or a ring, so the walk ends at a null link or on
        // returning to the first segment.
        while (last->next != nullptr && last->next != c->bs0)
            last = last->next;
    } else {
        first = last = static_cast<AG_SPLINE*>(crv);
    }
    if (first == nullptr || first->node0 == nullptr || last->noden == nullptr)
        return false;
    *t0 = *first->node0->t;
    *t1 = *last->noden->t;
    return std::isfinite(*t0) && std::isfinite(*t1) && *t1 > *t0;
}

// The callback takes a non-const void*, so the solver gets a local copy of the const record.
double ppBrent(const PpRec& r, double ta, double tb, double ga, double gb, double tol) {
    PpRec copy = r;
    return ag_root_brent(ta, tb, ga, gb, tol, ppResidual, &copy);
}

} // namespace

// ga and gb must use the sign of g = (P - S) . N, the same as ppResidual returns inside the
// bracket.
double ag_pcrv_plane_brent(AG_SURFACE* srf, AG_CURVE* c, double ta, double tb, double ga,
                           double gb, const double* N, double tol, const double* P) {
    return ppBrent(PpRec{srf, c, P, N}, ta, tb, ga, gb, tol);
}

double ag_pspl_plane_brent(AG_SURFACE* srf, AG_SPLINE* c, double ta, double tb, double ga,
                           double gb, const double* N, double tol, const double* P) {
    return ppBrent(PpRec{srf, c, P, N}, ta, tb, ga, gb, tol);
}

// Unusable input returns 0 before anything is written. A later failure still stores the last
// parameter, and the points as well if the curve evaluates there.
int ag_pcrv_plane_cross(AG_SURFACE* srf, AG_CURVE* pcrv, double* t, const double* P,
                        const double* N, double* uv_out, double* pt_out, double tol) {
    double t0 = 0.0, t1 = 0.0;
    if (srf == nullptr || pcrv == nullptr || t == nullptr || P == nullptr || N == nullptr ||
        !ppDomain(pcrv, true, &t0, &t1) || !std::isfinite(*t))
        return 0;
    const PpRec r{srf, pcrv, P, N};
    const bool closed = ag_curve_form(pcrv) > 0;
    bool wrapped = false, done = false, giveUp = false;
    double tc = *t, prevT = tc, prevG = 0.0;
    int steps = 0;
    for (int k = 1; k <= 17 && !done && !giveUp; ++k) {
        // Steps 15 and 16 restart from the two domain ends. prevT and prevG still describe the
        // step before, so an end with the opposite sign gives a Brent bracket at once.
        if (k == 15)
            tc = t1;
        else if (k == 16)
            tc = t0;
        double g = 0.0, d = 0.0, uv[2], S[3];
        steps = k;
        if (!ppEval(r, tc, &g, &d, uv, S) || std::fabs(d) < kPpSqrtEps) {
            giveUp = true;
            break;
        }
        // Newton's t - g / g' becomes a plus here because d = -g'. With g = 0.2 and d = 0.5 the
        // step is +0.4.
        const double tn = tc + g / d;
        // The residual already passes at tc, so the pending Newton step is taken as a last polish,
        // clamped to the domain.
        if (std::fabs(g) < tol) {
            tc = tn < t0 ? t0 : tn > t1 ? t1 : tn;
            done = true;
            break;
        }
        double cand = tn;
        // A step past an end first stops at that end. Only a second step outward from there wraps,
        // and only once per call for both ends together: on [0, 1], tc = 0.1 with tn = -0.3 gives
        // 0, and if tn is again negative a closed curve goes on from 1 while an open one gives up.
        if (tn < t0) {
            cand = t0;
            if (tc <= t0) {
                if (!wrapped && closed) {
                    wrapped = true;
                    cand = t1;
                } else {
                    giveUp = true;
                }
            }
        } else if (tn > t1) {
            cand = t1;
            if (tc >= t1) {
                if (!wrapped && closed) {
                    wrapped = true;
                    cand = t0;
                } else {
                    giveUp = true;
                }
            }
        }
        if (giveUp) {
            tc = cand;
            break;
        }
        // The bracket ends are sorted and each residual stays with its own parameter: prevT = 0.6,
        // prevG = -0.1, tc = 0.4, g = 0.2 gives [0.4, 0.6] with ga = 0.2, gb = -0.1.
        if (k > 5 && prevG != 0.0 && ((prevG < 0.0) != (g < 0.0))) {
            const double a = std::fmin(prevT, tc), b = std::fmax(prevT, tc);
            const double ga = prevT < tc ? prevG : g, gb = prevT < tc ? g : prevG;
            tc = ppBrent(r, a, b, ga, gb, tol);
            done = std::isfinite(tc);
            if (!done)
                tc = cand;
            break;
        }
        prevT = tc;
        prevG = g;
        tc = cand;
    }
    double c[3] = {};
    if (!std::isfinite(tc))
        tc = t0;
    *t = tc;
    if (ag_eval_point(tc, pcrv, c) == 0) {
        if (uv_out != nullptr) {
            uv_out[0] = c[0];
            uv_out[1] = c[1];
        }
        double S[3] = {};
        ag_srf_eval_point(c[0], c[1], srf, S);
        if (pt_out != nullptr)
            ag_v_copy(S, pt_out, 3);
    }
    // Iterations inside Brent's method are not counted; the result is the Newton step that started
    // it.
    return done ? steps : 0;
}

int ag_pspl_plane_cross(AG_SURFACE* srf, AG_SPLINE* pspl, double* t, const double* P,
                        const double* N, double* uv_out, double* pt_out, double tol) {
    double t0 = 0.0, t1 = 0.0;
    if (srf == nullptr || pspl == nullptr || t == nullptr || P == nullptr || N == nullptr ||
        !ppDomain(pspl, false, &t0, &t1) || !std::isfinite(*t))
        return 0;
    const PpRec r{srf, pspl, P, N};
    double tc = *t, prevT = tc, prevG = 0.0;
    for (int k = 1; k <= 17; ++k) {
        if (k == 15)
            tc = t1;
        else if (k == 16)
            tc = t0;
        double g = 0.0, d = 0.0, uv[2], S[3];
        if (!ppEval(r, tc, &g, &d, uv, S) || std::fabs(d) < kPpSqrtEps)
            return 0;
        const double tn = tc + g / d;
        bool done = false;
        double cand = tn;
        if (std::fabs(g) < tol) {
            cand = tn < t0 ? t0 : tn > t1 ? t1 : tn;
            done = true;
        } else if (tn < t0) {
            // Unlike the curve form, a step outward from an end jumps to the opposite end whether
            // or not the spline is closed, and as often as needed: on [0, 1], tc = 0 with tn =
            // -0.2 continues from 1.
            cand = tc <= t0 ? t1 : t0;
        } else if (tn > t1) {
            cand = tc >= t1 ? t0 : t1;
        }
        if (!done && k > 5 && prevG != 0.0 && ((prevG < 0.0) != (g < 0.0))) {
            const double a = std::fmin(prevT, tc), b = std::fmax(prevT, tc);
            const double ga = prevT < tc ? prevG : g, gb = prevT < tc ? g : prevG;
            cand = ppBrent(r, a, b, ga, gb, tol);
            done = std::isfinite(cand);
            if (!done)
                return 0;
        }
        if (done) {
            // The accepted parameter differs from the one last evaluated, so the point is computed
            // again to make t, (u, v) and the surface point agree. If the derivatives are unusable
            // there, plain point evaluation is enough.
            double gg = 0.0, dd = 0.0, uvf[2], Sf[3];
            if (!ppEval(r, cand, &gg, &dd, uvf, Sf)) {
                double c[3];
                if (ag_eval_point(cand, pspl, c) != 0 || ag_srf_eval_point(c[0], c[1], srf, Sf) < 0)
                    return 0;
                uvf[0] = c[0];
                uvf[1] = c[1];
            }
            *t = cand;
            if (uv_out != nullptr) {
                uv_out[0] = uvf[0];
                uv_out[1] = uvf[1];
            }
            if (pt_out != nullptr)
                ag_v_copy(Sf, pt_out, 3);
            return k;
        }
        prevT = tc;
        prevG = g;
        tc = cand;
    }
    return 0;
}
