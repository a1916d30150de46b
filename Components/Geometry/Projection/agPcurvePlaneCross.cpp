/*
 * Finds where the surface image of a parameter-plane curve meets a plane, searching only the span
 * that starts at pc->node. pcPlaneCrossEval gives f = (S - Q) . N and its derivative for clamped
 * Newton steps; if those fail, the span is sampled and Brent's method closes in using f alone.
 * Evaluation can move pc->node, so the main function puts the span back before each evaluation it
 * makes itself.
 */
#include "Components/Geometry/Projection/agPcurvePlaneCross.h"

#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>

namespace {

struct PcPlaneCrossRec {
    AG_SURFACE* srf;
    AG_SPLINE* pc;
    const double* Q;
    const double* N;
    bool ok;
};

// Signed distance of the image at t from the plane, and its derivative.
bool pcPlaneCrossEval(PcPlaneCrossRec& r, double t, double* f, double* df, double* P) {
    double uv[2] = {0, 0}, duv[2] = {0, 0};
    if (ag_spline_eval_deriv(t, r.pc, uv, duv) < 0)
        return false;
    double S[3], Su[3], Sv[3];
    if (ag_srf_eval_deriv(uv[0], uv[1], r.srf, S, Su, Sv) < 0)
        return false;
    double d[3];
    ag_v_sub(S, r.Q, d, 3);
    *f = ag_v_dot(d, r.N, 3);
    if (df != nullptr)
        *df = duv[0] * ag_v_dot(Su, r.N, 3) + duv[1] * ag_v_dot(Sv, r.N, 3);
    // P is filled by each successful surface evaluation that asks for it, so the caller's P may
    // change even when the result is 0.
    if (P != nullptr)
        ag_v_copy(S, P, 3);
    return std::isfinite(*f);
}

double pcPlaneCrossFn(double t, void* data) {
    auto* r = static_cast<PcPlaneCrossRec*>(data);
    double f = 0;
    if (!pcPlaneCrossEval(*r, t, &f, nullptr, nullptr)) {
        // The solver would take the 0 returned here for a root; clearing ok lets the caller reject
        // it.
        r->ok = false;
        return 0;
    }
    return f;
}

} // namespace

int ag_pcurve_plane_cross(AG_SURFACE* srf, AG_SPLINE* pc, double* t, const double* Q,
                          const double* N, double* P, double tol) {
    if (srf == nullptr || pc == nullptr || t == nullptr || Q == nullptr || N == nullptr ||
        P == nullptr || pc->node == nullptr || pc->node->next == nullptr ||
        pc->node->t == nullptr || pc->node->next->t == nullptr || !std::isfinite(*t) || !(tol > 0))
        return -1;
    AG_CNODE* span = pc->node;
    const double t0 = *span->t, t1 = *span->next->t;
    if (!(t1 > t0))
        return -1;
    PcPlaneCrossRec rec{srf, pc, Q, N, true};
    double x = std::fmin(std::fmax(*t, t0), t1);
    for (int step = 0; step < 16; ++step) {
        double f = 0, df = 0;
        pc->node = span;
        if (!pcPlaneCrossEval(rec, x, &f, &df, P))
            return 0;
        // f scales with the length of N, so tol is a true distance only when N is a unit vector.
        if (std::fabs(f) <= tol) {
            *t = x;
            pc->node = span;
            return 1;
        }
        // Tested after f, so the result of the fifth Newton update is still checked before
        // sampling takes over. The negated comparison catches a NaN derivative as well as zero.
        if (step >= 5 || !(std::fabs(df) > 0) || !std::isfinite(df))
            break;
        x = std::fmin(std::fmax(x - f / df, t0), t1);
    }
    // Bracket the crossing on the span: the first sign change among a few
    // samples, then Brent's method.
    constexpr int kSamples = 8;
    double fa = 0, a = t0;
    pc->node = span;
    if (!pcPlaneCrossEval(rec, a, &fa, nullptr, nullptr))
        return 0;
    for (int i = 1; i <= kSamples; ++i) {
        const double b = t0 + (t1 - t0) * i / kSamples;
        double fb = 0;
        pc->node = span;
        if (!pcPlaneCrossEval(rec, b, &fb, nullptr, nullptr))
            return 0;
        // On a span [2, 4] the samples are 2.25, 2.5 and so on up to 4. A sample within tol is
        // taken as it is; otherwise values such as -0.3 and 0.1 at neighbours bracket a root.
        if (std::fabs(fb) <= tol || (fa < 0) != (fb < 0)) {
            const double root =
                std::fabs(fb) <= tol ? b : ag_root_brent(a, b, fa, fb, 0.0, pcPlaneCrossFn, &rec);
            double f = 0;
            pc->node = span;
            // Brent's method ran with tolerance 0.0, so the caller's tol is applied here, on a
            // fresh evaluation that also fills P.
            if (!rec.ok || !pcPlaneCrossEval(rec, root, &f, nullptr, P) || !(std::fabs(f) <= tol))
                return 0;
            *t = root;
            pc->node = span;
            return 1;
        }
        a = b;
        fa = fb;
    }
    pc->node = span;
    return 0;
}
