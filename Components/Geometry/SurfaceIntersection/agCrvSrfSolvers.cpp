/*
 * Finds points where a curve meets or comes nearest to a surface, with two small helpers for
 * periodic parameters and linked rings. The first solver moves the curve and surface parameters
 * together by solving one 3x3 system per pass. The second takes turns, moving the curve parameter
 * towards the current surface point and then the surface parameters towards the new curve point.
 * Both evaluate through the same thin wrappers, which turn a negative evaluator answer into -1,
 * and both clamp every step to the caller's ranges.
 */
#include "Components/Geometry/SurfaceIntersection/agCrvSrfSolvers.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <cmath>
#include <cstring>

namespace {

// Clamps x to [lo, hi] and says which end held it (-1 low, 1 high, 0 none).
int crvSrfSolversClamp(double* x, double lo, double hi) {
    // An x already equal to lo or hi gives 0, so a parameter counts as held only when a step tries
    // to go past the end. A NaN fails both comparisons and comes back unchanged with 0; the Newton
    // solver therefore tests its step for finite values before clamping.
    if (*x < lo) {
        *x = lo;
        return -1;
    }
    if (*x > hi) {
        *x = hi;
        return 1;
    }
    return 0;
}

// Curve point and derivatives to order 1 or 2; 0 on success.
int crvSrfSolversCurve(AG_SPLINE* crv, double t, int order, double* C, double* C1, double* C2) {
    // Order 1 leaves C2 untouched, so callers must not read it then. Only a negative answer counts
    // as failure.
    const int r = order >= 2 ? ag_eval_deriv2(t, crv, C, C1, C2) : ag_eval_deriv(t, crv, C, C1);
    return r < 0 ? -1 : 0;
}

// Surface point with first (and second) partials; 0 on success.
int crvSrfSolversSurface(AG_SURFACE* srf, double u, double v, int order, double* S, double* Su,
                         double* Sv, double* Suu, double* Suv, double* Svv) {
    int r;
    if (order >= 2)
        r = ag_srf_point_deriv2(u, v, srf, S, Su, Sv, Suu, Suv, Svv);
    else if (order == 1)
        r = ag_srf_point_deriv(u, v, srf, S, Su, Sv);
    else
        r = ag_srf_point(u, v, srf, S);
    return r < 0 ? -1 : 0;
}

bool crvSrfSolversFinite(const double* a, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(a[i]))
            return false;
    return true;
}

} // namespace

int ag_crv_srf_newton(AG_SPLINE* crv, AG_SURFACE* srf, double x, int n, double t0, double t1,
                      double u0, double u1, double v0, double v1, double* t, double* u, double* v,
                      double* S) {
    // The form !(x >= 0) also turns away a NaN tolerance, which x < 0 would let through.
    if (crv == nullptr || srf == nullptr || t == nullptr || u == nullptr || v == nullptr ||
        S == nullptr || crv->dim != 3 || srf->dim != 3 || !(x >= 0))
        return 0;
    // Both points moving by less than a tenth of the point tolerance is
    // what "settled" means here.
    const double still = 0.01 * AG_TOL_PT2;
    const double degenerate = std::fmax(AG_EPS10, 1e-14);
    double C[3] = {}, C1[3] = {}, C2[3] = {}, Su[3] = {}, Sv[3] = {}, Suu[3] = {}, Suv[3] = {},
           Svv[3] = {};
    double prevC[3] = {}, prevS[3] = {};
    double lastStep = 0, stepBefore = 0;
    int flags[3] = {0, 0, 0}, prevFlags[3] = {0, 0, 0};
    bool boundHit = false;
    bool movedLittle = false;
    for (int i = 0; i < n; ++i) {
        // Order 1 leaves the second derivatives, weighted by the gap D, out of the matrix. They
        // hardly matter when the curve touches the surface, but they do when the nearest points
        // stay apart.
        const int order = i < 5 ? 1 : 2;
        if (crvSrfSolversCurve(crv, *t, order, C, C1, C2) != 0 ||
            crvSrfSolversSurface(srf, *u, *v, order, S, Su, Sv, Suu, Suv, Svv) != 0 ||
            !crvSrfSolversFinite(C, 3) || !crvSrfSolversFinite(S, 3))
            return 0;
        if (i >= 1)
            movedLittle = ag_v_dist2(C, prevC, 3) <= still && ag_v_dist2(S, prevS, 3) <= still;
        // A small move alone is not enough: the step must also have stopped shrinking quickly.
        // Steps going from 1e-6 to 1e-9 carry on, while 1e-9 to 5e-10 ends the search. No step
        // follows the evaluation here, so t, u and v belong exactly to S. Nearest points further
        // apart than x answer 0.
        if (i >= 2 && !boundHit && movedLittle && lastStep >= 0.25 * stepBefore)
            return ag_v_dist2(C, S, 3) <= x * x ? 1 : 0;
        ag_v_copy(C, prevC, 3);
        ag_v_copy(S, prevS, 3);

        double D[3];
        // At the solution D is perpendicular to C1, Su and Sv. Linearising those three conditions
        // gives the rows below; the u and v columns are negative because S enters D with a minus
        // sign.
        ag_v_sub(C, S, D, 3);
        // Rows (dt, du, dv | rhs) of the normal equations of |C - S|^2.
        double m[3][3] = {{ag_v_dot(C1, C1, 3), -ag_v_dot(C1, Su, 3), -ag_v_dot(C1, Sv, 3)},
                          {ag_v_dot(C1, Su, 3), -ag_v_dot(Su, Su, 3), -ag_v_dot(Su, Sv, 3)},
                          {ag_v_dot(C1, Sv, 3), -ag_v_dot(Su, Sv, 3), -ag_v_dot(Sv, Sv, 3)}};
        const double rhs[3] = {-ag_v_dot(D, C1, 3), -ag_v_dot(D, Su, 3), -ag_v_dot(D, Sv, 3)};
        if (order == 2) {
            m[0][0] += ag_v_dot(D, C2, 3);
            m[1][1] += ag_v_dot(D, Suu, 3);
            m[1][2] += ag_v_dot(D, Suv, 3);
            m[2][1] += ag_v_dot(D, Suv, 3);
            m[2][2] += ag_v_dot(D, Svv, 3);
        }
        const double colT[3] = {m[0][0], m[1][0], m[2][0]};
        const double colU[3] = {m[0][1], m[1][1], m[2][1]};
        const double colV[3] = {m[0][2], m[1][2], m[2][2]};
        double step[3] = {0, 0, 0};
        // ag_solve3x3 reports success as 0, while ag_solve2x2 below reports it as 1.
        bool solved =
            ag_solve3x3(colT, colU, colV, rhs, step, nullptr) == 0 && crvSrfSolversFinite(step, 3);
        if (!solved && i == 0) {
            // A pole start: one partial vanishes; solve for t and the other.
            const bool uGone = ag_v_len2(Su, 3) < degenerate;
            const bool vGone = ag_v_len2(Sv, 3) < degenerate;
            // With exactly one partial gone a 2x2 system remains, and k is the row and column of
            // the surviving partial. If Su vanishes, k is 2, the unknowns are t and v, and u gets
            // a zero step.
            if (uGone != vGone) {
                const int k = uGone ? 2 : 1;
                double out[2];
                if (ag_solve2x2(out, m[0][0], m[0][k], rhs[0], m[k][0], m[k][k], rhs[k]) == 1) {
                    step[0] = out[0];
                    step[1] = uGone ? 0 : out[1];
                    step[2] = uGone ? out[1] : 0;
                    solved = crvSrfSolversFinite(step, 3);
                }
            }
        }
        if (!solved) {
            if (i == 0)
                continue;
            return 0;
        }
        // Half steps are taken on the first pass and on pass 5, the first to use second
        // derivatives: a computed change of 0.4 moves the parameter by 0.2.
        const double damp = (i == 0 || i == 5) ? 0.5 : 1.0;
        const double before[3] = {*t, *u, *v};
        *t += damp * step[0];
        *u += damp * step[1];
        *v += damp * step[2];
        std::memcpy(prevFlags, flags, sizeof flags);
        flags[0] = crvSrfSolversClamp(t, t0, t1);
        flags[1] = crvSrfSolversClamp(u, u0, u1);
        flags[2] = crvSrfSolversClamp(v, v0, v1);
        boundHit = flags[0] != 0 || flags[1] != 0 || flags[2] != 0;
        // Measured after clamping, so a parameter resting on its bound and pushed outwards adds 0,
        // however large the computed step was.
        const double s =
            std::fabs(*t - before[0]) + std::fabs(*u - before[1]) + std::fabs(*v - before[2]);
        stepBefore = lastStep;
        lastStep = s;
        // Stuck means that the same bounds held in two passes running while all three parameters
        // together changed by less than 1e-8. This is never reported before the fourth pass.
        if (i >= 3 && boundHit && s < 100 * 1e-10 &&
            std::memcmp(flags, prevFlags, sizeof flags) == 0)
            return -1;
    }
    // Here C and S come from the last evaluation, but t, u and v have already moved one step
    // further. With n below 2 movedLittle is still false, so the answer is 0.
    return movedLittle && ag_v_dist2(C, S, 3) <= x * x ? 1 : 0;
}

int ag_crv_srf_alternate(AG_SPLINE* crv, AG_SURFACE* srf, int n, double t0, double t1, double u0,
                         double u1, double v0, double v1, double t, double u, double v,
                         double* tout, double* uout, double* vout, double* S) {
    // The outputs are written only on success, and any of them may be null; on 0 or -1 they keep
    // their old contents.
    if (crv == nullptr || srf == nullptr || crv->dim != 3 || srf->dim != 3 || n < 1)
        return -1;
    double C[3], C1[3], C2[3], P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
    if (crvSrfSolversCurve(crv, t, 2, C, C1, C2) != 0 ||
        crvSrfSolversSurface(srf, u, v, 0, P, nullptr, nullptr, nullptr, nullptr, nullptr) != 0)
        return -1;
    for (int k = 0; k < n; ++k) {
        double q[3];
        ag_v_sub(P, C, q, 3);
        const double f = ag_v_dot(q, C1, 3);
        const double g = ag_v_dot(q, C2, 3);
        const double h = ag_v_dot(C1, C1, 3);
        // g - h is the second derivative of the squared distance along the
        // curve; where it vanishes the step has no meaning.
        const double div = g - h;
        if (!(std::fabs(div) > AG_EPS10) || !std::isfinite(f / div))
            return -1;
        // For the line C(t) = (t, 0, 0) at t = 1 and a surface point with x = 3, f is 2, g is 0
        // and h is 1. So div is -1 and t becomes 3, the exact foot, if the range allows it.
        t -= f / div;
        crvSrfSolversClamp(&t, t0, t1);
        if (crvSrfSolversCurve(crv, t, 2, C, C1, C2) != 0 ||
            crvSrfSolversSurface(srf, u, v, 2, P, Su, Sv, Suu, Suv, Svv) != 0)
            return -1;
        ag_v_sub(P, C, q, 3);
        // These are the second derivatives of half the squared distance in u and v, and b1 and b2
        // are its negated first derivatives. The 2x2 system is solved by Cramer's rule below, and
        // the negated comparison on H also stops a NaN determinant.
        const double A11 = ag_v_dot(Su, Su, 3) + ag_v_dot(q, Suu, 3);
        const double A12 = ag_v_dot(Su, Sv, 3) + ag_v_dot(q, Suv, 3);
        const double A22 = ag_v_dot(Sv, Sv, 3) + ag_v_dot(q, Svv, 3);
        const double b1 = -ag_v_dot(q, Su, 3), b2 = -ag_v_dot(q, Sv, 3);
        const double H = A11 * A22 - A12 * A12;
        if (!(std::fabs(H) >= AG_TOL_PT2 * AG_TOL_PT2))
            return 0;
        u += (A22 * b1 - A12 * b2) / H;
        v += (A11 * b2 - A12 * b1) / H;
        crvSrfSolversClamp(&u, u0, u1);
        crvSrfSolversClamp(&v, v0, v1);
        // P must follow the clamped u and v, because the next round's curve step and the returned
        // S both use it. The returned t was fitted to the surface point before this last move.
        if (crvSrfSolversSurface(srf, u, v, 0, P, nullptr, nullptr, nullptr, nullptr, nullptr) != 0)
            return -1;
    }
    if (tout != nullptr)
        *tout = t;
    if (uout != nullptr)
        *uout = u;
    if (vout != nullptr)
        *vout = v;
    if (S != nullptr)
        ag_v_copy(P, S, 3);
    return 1;
}

void ag_param_wrap(double* p, double a, double b) {
    ag_wrap_periods(p, a, b);
}

namespace {
// Laid over the start of a caller's record, so that record must begin with its next pointer
// followed by its prev pointer.
struct CrvSrfSolversLinks {
    CrvSrfSolversLinks* next;
    CrvSrfSolversLinks* prev;
};
} // namespace

void* ag_ring_new_between(void* next, void* prev, size_t size) {
    if (size < sizeof(CrvSrfSolversLinks))
        return nullptr;
    auto* r = static_cast<CrvSrfSolversLinks*>(ag_alloc(size));
    if (r == nullptr)
        return nullptr;
    std::memset(static_cast<void*>(r), 0, size);
    auto* nx = static_cast<CrvSrfSolversLinks*>(next);
    auto* pv = static_cast<CrvSrfSolversLinks*>(prev);
    if (nx == nullptr && pv == nullptr) {
        r->next = r->prev = r;
        return r;
    }
    // A missing neighbour is read from the given one before any link changes. Passing only the
    // head of a ring as next therefore puts the new element at the tail, between the old last
    // element and the head. When both are given they must be adjacent, or the elements between
    // them drop out of the ring.
    if (nx == nullptr)
        nx = pv->next;
    if (pv == nullptr)
        pv = nx->prev;
    r->next = nx;
    r->prev = pv;
    pv->next = r;
    nx->prev = r;
    return r;
}
