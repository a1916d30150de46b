/*
 * Finds where a curve span meets a surface patch by Newton's method on the three equations S(u, v)
 * = C(t). Each pass evaluates both sides with their first derivatives, tests the gap, solves one
 * linear system for the step and clamps the new parameters into the caller's bounds. The caller's
 * t, u and v are both the start and the running state, so they may have moved even when the result
 * is 0.
 */
#include "Components/Geometry/Projection/agSpanPatchNewton.h"

#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfPower.h"

#include <cmath>

namespace {

bool spnEval(AG_SPLINE* K, AG_SURFACE* P, double t, double u, double v, double* C, double* C1,
             double* S, double* Su, double* Sv) {
    if (K->ctype == AG_CTYPE_POWER || K->ctype == AG_CTYPE_POWER01) {
        AG_OUT_NODE l0{}, l1{};
        l0 = AG_OUT_NODE{&l1, nullptr, C};
        l1 = AG_OUT_NODE{nullptr, &l0, C1};
        if (ag_spline_eval_power(t, 1, K, &l0) < 0)
            return false;
    } else if (ag_spline_eval_deriv(t, K, C, C1) != 0) {
        return false;
    }
    if (P->stype == 101 || P->stype == 102) {
        AG_DERIV_REC1 g{};
        ag_deriv_grid1_init(&g.e[0], &g.e[1], &g.e[2], S, Su, Sv);
        ag_srf_eval_direct(u, v, 1, 1, P, &g.e[0]);
    } else if (ag_srf_point_deriv(u, v, P, S, Su, Sv) < 0) {
        return false;
    }
    // One sum per axis is enough, because a NaN or an infinity in a term keeps the sum from being
    // finite.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(C[i] + C1[i] + S[i] + Su[i] + Sv[i]))
            return false;
    return true;
}

double spnClamp(double x, const double* b) {
    return x < b[0] ? b[0] : (x > b[1] ? b[1] : x);
}

} // namespace

int ag_span_patch_newton(AG_SPLINE* span, AG_SURFACE* patch, double tol, int maxIter,
                         const double* tB, const double* uB, const double* vB, double* t, double* u,
                         double* v) {
    if (span == nullptr || patch == nullptr || span->dim != 3 || patch->dim != 3 || t == nullptr ||
        u == nullptr || v == nullptr || !std::isfinite(*t + *u + *v) || !(tol > 0))
        return 0;
    // Once the points agree, a few more steps polish the parameters: the
    // callers compare and merge points by parameter.
    int polish = 0;
    // The four extra passes leave room for polishing when the gap closes just before maxIter.
    for (int it = 0; it < maxIter + 4; ++it) {
        double C[3], C1[3], S[3], Su[3], Sv[3], F[3];
        if (!spnEval(span, patch, *t, *u, *v, C, C1, S, Su, Sv))
            return 0;
        ag_v_sub(S, C, F, 3);
        const double gap = ag_v_len(F, 3);
        // The first two passes within tol still take a step and the third returns; a gap of
        // exactly zero returns at once.
        if (gap <= tol && (++polish > 2 || gap == 0))
            return 1;
        if (it >= maxIter && polish == 0)
            return 0;
        // Equating C + C1*dt with S + Su*du + Sv*dv gives C1*dt - Su*du - Sv*dv = F, hence the
        // negated surface derivatives.
        double nSu[3], nSv[3], x[3] = {0, 0, 0}, det = 0;
        ag_v_negate(Su, nSu, 3);
        ag_v_negate(Sv, nSv, 3);
        ag_solve3_cramer(C1, nSu, nSv, F, x, &det);
        if (det == 0 || !std::isfinite(x[0] + x[1] + x[2]))
            return gap <= tol ? 1 : 0;
        const double t1 = spnClamp(*t + x[0], tB), u1 = spnClamp(*u + x[1], uB),
                     v1 = spnClamp(*v + x[2], vB);
        // A step that clamping or rounding cancels would only repeat itself, so the present gap
        // decides.
        const bool still = t1 == *t && u1 == *u && v1 == *v;
        *t = t1;
        *u = u1;
        *v = v1;
        if (still)
            return gap <= tol ? 1 : 0;
    }
    return polish > 0 ? 1 : 0;
}
