/*
 * Moves one parameter point on each of two surfaces towards a place where the surfaces meet or
 * their normals line up, by Newton steps in four unknowns: u and v on A, then u and v on B. A step
 * evaluates both surfaces, solves one of three 4 x 4 systems chosen by kind, limits the change and
 * updates the parameters in place within their boxes. The iteration repeats this and remembers the
 * pair with the smallest gap. The outermost routine tries the kinds in turn, starting a later one
 * from the best pair of the one before.
 */
#include "Components/Geometry/SurfaceIntersection/agSsxNewton.h"

#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// About 1.5e-8: the shortest normal, and the smallest sine of the angle between the unit normals,
// that kind 2 accepts as a divisor.
const double kSsxNewtonRootEps = std::sqrt(std::numeric_limits<double>::epsilon());

using SsxNewtonEval = AG_SSX_NEWTON_EVAL;

bool ssxNewtonEvaluate(AG_SURFACE* srf, const double* uv, int order, SsxNewtonEval* e) {
    if (srf == nullptr || !std::isfinite(uv[0]) || !std::isfinite(uv[1]))
        return false;
    int r;
    if (order >= 2)
        r = ag_srf_point_deriv2(uv[0], uv[1], srf, e->P, e->Su, e->Sv, e->Suu, e->Suv, e->Svv);
    else
        r = ag_srf_point_deriv(uv[0], uv[1], srf, e->P, e->Su, e->Sv);
    if (r < 0)
        return false;
    // Only the point and first derivatives are tested here. A second derivative that is not finite
    // is left to the test of the solved step in ssxNewtonSolve.
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(e->P[k]) || !std::isfinite(e->Su[k]) || !std::isfinite(e->Sv[k]))
            return false;
    return true;
}

// Builds and solves the kind's 4 x 4 system at the evaluated points; false
// when it is singular or kind 2's vectors degenerate.
bool ssxNewtonSolve(const SsxNewtonEval& A, const SsxNewtonEval& B, int kind, double* step) {
    double m[4][4], rhs[4];
    double d[3];
    ag_v_sub(A.P, B.P, d, 3);
    auto dot = [](const double* a, const double* b) { return ag_v_dot(a, b, 3); };
    // With d = A - B, both kinds ask that d be perpendicular to B's tangents. Kind 0 asks the same
    // for A's tangents, which makes the distance stationary; kind 1 asks instead that A's normal
    // be perpendicular to B's tangents, which makes the normals parallel. Second derivatives enter
    // because the tangents turn as the parameters move.
    if (kind == 0 || kind == 1) {
        // Rows on B's tangents, shared by both kinds.
        const double* T[2] = {B.Su, B.Sv};
        const double* TT[2][2] = {{B.Suu, B.Suv}, {B.Suv, B.Svv}};
        // Kind 0 keeps rows 0 and 1 for A's tangents; kind 1 puts B's rows there and its normal
        // conditions in rows 2 and 3.
        const int r0 = kind == 0 ? 2 : 0;
        for (int i = 0; i < 2; ++i) {
            double* row = m[r0 + i];
            row[0] = dot(A.Su, T[i]);
            row[1] = dot(A.Sv, T[i]);
            row[2] = -dot(B.Su, T[i]) + dot(d, TT[i][0]);
            row[3] = -dot(B.Sv, T[i]) + dot(d, TT[i][1]);
            rhs[r0 + i] = -dot(d, T[i]);
        }
        if (kind == 0) {
            const double* S[2] = {A.Su, A.Sv};
            const double* SS[2][2] = {{A.Suu, A.Suv}, {A.Suv, A.Svv}};
            for (int i = 0; i < 2; ++i) {
                m[i][0] = dot(A.Su, S[i]) + dot(d, SS[i][0]);
                m[i][1] = dot(A.Sv, S[i]) + dot(d, SS[i][1]);
                m[i][2] = -dot(B.Su, S[i]);
                m[i][3] = -dot(B.Sv, S[i]);
                rhs[i] = -dot(d, S[i]);
            }
        } else {
            // N = Su x Sv is left unnormalized, so its derivatives follow from the product rule:
            // Nu = Su x Suv + Suu x Sv and Nv = Su x Svv + Suv x Sv.
            double N[3], Nu[3], Nv[3], a[3], b[3];
            ag_v_cross(A.Su, A.Sv, N);
            ag_v_cross(A.Su, A.Suv, a);
            ag_v_cross(A.Suu, A.Sv, b);
            ag_v_add(a, b, Nu, 3);
            ag_v_cross(A.Su, A.Svv, a);
            ag_v_cross(A.Suv, A.Sv, b);
            ag_v_add(a, b, Nv, 3);
            for (int i = 0; i < 2; ++i) {
                m[2 + i][0] = dot(Nu, T[i]);
                m[2 + i][1] = dot(Nv, T[i]);
                m[2 + i][2] = dot(N, TT[i][0]);
                m[2 + i][3] = dot(N, TT[i][1]);
                rhs[2 + i] = -dot(N, T[i]);
            }
        }
    } else {
        // Kind 2 aims at A = B and needs the direction t of the intersection curve, the cross
        // product of the unit normals. Its length is the sine of their angle, so nearly tangent
        // surfaces are refused here. The negated comparisons also refuse lengths that are not
        // numbers.
        double NA[3], NB[3], t[3];
        ag_v_cross(A.Su, A.Sv, NA);
        ag_v_cross(B.Su, B.Sv, NB);
        const double la = ag_v_len(NA, 3), lb = ag_v_len(NB, 3);
        if (!(la >= kSsxNewtonRootEps) || !(lb >= kSsxNewtonRootEps))
            return false;
        ag_v_scale(1.0 / la, NA, NA, 3);
        ag_v_scale(1.0 / lb, NB, NB, 3);
        ag_v_cross(NA, NB, t);
        const double lt = ag_v_len(t, 3);
        if (!(lt >= kSsxNewtonRootEps))
            return false;
        ag_v_scale(1.0 / lt, t, t, 3);
        for (int k = 0; k < 3; ++k) {
            m[k][0] = A.Su[k];
            m[k][1] = A.Sv[k];
            m[k][2] = -B.Su[k];
            m[k][3] = -B.Sv[k];
            rhs[k] = -d[k];
        }
        // Closing the gap gives three equations for four unknowns, since the pair could still
        // slide along the curve. This row asks that the moves of the two points along t add up to
        // zero.
        m[3][0] = dot(t, A.Su);
        m[3][1] = dot(t, A.Sv);
        m[3][2] = dot(t, B.Su);
        m[3][3] = dot(t, B.Sv);
        rhs[3] = 0.0;
    }
    double* rows[4] = {m[0], m[1], m[2], m[3]};
    if (ag_solve_linear(rows, rhs, step, 4) == 0)
        return false;
    for (int k = 0; k < 4; ++k)
        if (!std::isfinite(step[k]))
            return false;
    return true;
}

// Solves the kind's system at the evaluations and applies the step.
int ssxNewtonApply(const SsxNewtonEval& A, const SsxNewtonEval& B, double* uvA, const double* minA,
                   const double* maxA, double fracA, double* uvB, const double* minB,
                   const double* maxB, double fracB, int kind) {
    double step[4];
    // No parameter has been written yet, so an answer of 2 from here leaves both pairs as they
    // were.
    if (!ssxNewtonSolve(A, B, kind, step))
        return 2;
    int clamped = 0;
    double* uv[2] = {uvA, uvB};
    const double* lo[2] = {minA, minB};
    const double* hi[2] = {maxA, maxB};
    const double frac[2] = {fracA, fracB};
    for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 2; ++c) {
            // The step is cut to a share of the box width first and held in the box afterwards. In
            // a box from 0 to 1 with share 0.25, a step of 0.6 from 0.9 becomes 0.25, reaches 1.15
            // and ends at 1, and the answer is 1. A step that was only shortened does not count as
            // clamped.
            double delta = step[2 * s + c];
            const double limit = frac[s] * (hi[s][c] - lo[s][c]);
            if (std::fabs(delta) > limit)
                delta = std::copysign(limit, delta);
            double x = uv[s][c] + delta;
            if (x < lo[s][c]) {
                x = lo[s][c];
                clamped = 1;
            } else if (x > hi[s][c]) {
                x = hi[s][c];
                clamped = 1;
            }
            uv[s][c] = x;
        }
    return clamped;
}

// The step with both points at the parameters it started from.
int ssxNewtonStepPoints(double* uvA, AG_SURFACE* formA, const double* minA, const double* maxA,
                        double fracA, AG_SURFACE* formB, double* uvB, const double* minB,
                        const double* maxB, double fracB, double* dist, int kind, double* PA,
                        double* PB) {
    SsxNewtonEval A{}, B{};
    // Kind 2 uses no second derivatives, so first order is enough for it.
    const int order = kind == 2 ? 1 : 2;
    if (uvA == nullptr || uvB == nullptr || minA == nullptr || maxA == nullptr || minB == nullptr ||
        maxB == nullptr || !ssxNewtonEvaluate(formA, uvA, order, &A) ||
        !ssxNewtonEvaluate(formB, uvB, order, &B))
        return 2;
    // Distance and points are handed out before the solve. They describe the incoming parameters
    // and are set even when the system then proves singular; a failed evaluation leaves them
    // unwritten.
    if (dist != nullptr)
        *dist = ag_v_dist(A.P, B.P, 3);
    if (PA != nullptr)
        ag_v_copy(A.P, PA, 3);
    if (PB != nullptr)
        ag_v_copy(B.P, PB, 3);
    return ssxNewtonApply(A, B, uvA, minA, maxA, fracA, uvB, minB, maxB, fracB, kind);
}

} // namespace

bool ag_ssx_newton_eval(AG_SURFACE* srf, const double* uv, int order, AG_SSX_NEWTON_EVAL* e) {
    return uv != nullptr && e != nullptr && ssxNewtonEvaluate(srf, uv, order, e);
}

// Takes evaluations the caller already has. They must belong to the current uvA and uvB, and kinds
// 0 and 1 need them made with order 2.
int ag_ssx_newton_step_at(const AG_SSX_NEWTON_EVAL* A, const AG_SSX_NEWTON_EVAL* B, double* uvA,
                          const double* minA, const double* maxA, double fracA, double* uvB,
                          const double* minB, const double* maxB, double fracB, int kind) {
    if (A == nullptr || B == nullptr || uvA == nullptr || uvB == nullptr || minA == nullptr ||
        maxA == nullptr || minB == nullptr || maxB == nullptr)
        return 2;
    return ssxNewtonApply(*A, *B, uvA, minA, maxA, fracA, uvB, minB, maxB, fracB, kind);
}

int ag_ssx_newton_step(double* uvA, AG_SURFACE* formA, const double* minA, const double* maxA,
                       double fracA, AG_SURFACE* formB, double* uvB, const double* minB,
                       const double* maxB, double fracB, double* dist, int kind) {
    return ssxNewtonStepPoints(uvA, formA, minA, maxA, fracA, formB, uvB, minB, maxB, fracB, dist,
                               kind, nullptr, nullptr);
}

int ag_ssx_newton(AG_SURFACE* formA, const double* minA, const double* maxA, double* bestA,
                  AG_SURFACE* formB, const double* minB, const double* maxB, double* bestB,
                  double tol, int maxit, double* bestDist, int kind, int* status, double* uvB,
                  double* uvA) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    // The start pair is the first best candidate. uvA and uvB are read before any check, so
    // neither may be null.
    double bA[2] = {uvA[0], uvA[1]}, bB[2] = {uvB[0], uvB[1]};
    double best = 0.0, PA[3], PB[3];
    auto finish = [&](int code, int count) {
        *st = code;
        if (bestA != nullptr)
            ag_v_copy(bA, bestA, 2);
        if (bestB != nullptr)
            ag_v_copy(bB, bestB, 2);
        if (bestDist != nullptr)
            *bestDist = best;
        return count;
    };
    // The first step may cover 0.15 of the box, the following ones 0.25, 0.5 and then the full
    // width, which keeps a poor start from being thrown across the patch. It also records the
    // start gap as the first best.
    int r = ssxNewtonStepPoints(uvA, formA, minA, maxA, 0.15, formB, uvB, minB, maxB, 0.15, &best,
                                kind, PA, PB);
    if (r == 2)
        return finish(-1, 1);
    if (maxit <= 0)
        return finish(2, 1);
    int clamps = r == 1 ? 1 : 0;
    double prevChange = -1.0;
    for (int j = 1; j <= maxit; ++j) {
        const double frac = j == 1 ? 0.25 : (j == 2 ? 0.5 : 1.0);
        // The parameters are saved before the step because the distance it returns was measured
        // there. The pair left by the very last step is therefore not compared.
        const double sA[2] = {uvA[0], uvA[1]}, sB[2] = {uvB[0], uvB[1]};
        double qA[3], qB[3], d = 0.0;
        r = ssxNewtonStepPoints(uvA, formA, minA, maxA, frac, formB, uvB, minB, maxB, frac, &d,
                                kind, qA, qB);
        if (r == 2)
            return finish(-1, j + 1);
        if (d <= best) {
            best = d;
            ag_v_copy(sA, bA, 2);
            ag_v_copy(sB, bB, 2);
        }
        // Counts clamped steps in a row, the opening one included. One free step resets it, so a
        // path that only brushes the border goes on, while two in a row end with status 1.
        clamps = r == 1 ? clamps + 1 : 0;
        if (clamps >= 2)
            return finish(1, j + 1);
        // moved compares the surface points of this evaluation with the previous ones; change is
        // the parameter step just made. A change of 1e-12 after 1e-8 is still shrinking and
        // iterates on, while 3e-16 after 4e-16 is above half and can end the run.
        const double moved = std::max(ag_v_dist_l1(qA, PA, 3), ag_v_dist_l1(qB, PB, 3));
        const double change = std::max(ag_v_dist_l1(uvA, sA, 2), ag_v_dist_l1(uvB, sB, 2));
        ag_v_copy(qA, PA, 3);
        ag_v_copy(qB, PB, 3);
        // Converged once the points stand still and the parameter steps
        // have stopped shrinking: the iteration sits on its precision floor.
        if (j >= 4 && moved <= tol && change <= 1e-7 && prevChange >= 0.0 &&
            change >= 0.5 * prevChange)
            return finish(0, j + 1);
        prevChange = change;
    }
    return finish(2, maxit + 1);
}

int ag_ssx_newton_kinds(AG_SURFACE* formA, const double* minA, const double* maxA,
                        AG_SURFACE* formB, const double* minB, const double* maxB, double tol,
                        int maxit, double* uvB, double* uvA) {
    if (uvA == nullptr || uvB == nullptr || minA == nullptr || maxA == nullptr || minB == nullptr ||
        maxB == nullptr)
        return 0;
    // leftAll stays 1 only if all the kinds tried end with status 1, that is, by leaving the
    // boxes.
    int leftAll = 1, answer = 0;
    double lastBestA[2] = {uvA[0], uvA[1]}, lastBestB[2] = {uvB[0], uvB[1]};
    for (int kind = 0; kind < 3 && answer == 0; ++kind) {
        double bestA[2], bestB[2], bestDist = 0.0;
        int status = 0;
        ag_ssx_newton(formA, minA, maxA, bestA, formB, minB, maxB, bestB, tol, maxit, &bestDist,
                      kind, &status, uvB, uvA);
        if (status == 0) {
            // Kinds 0, 1 and 2 answer 3, 2 and 1. On this way out uvA and uvB hold the last
            // iterate, not the best pair.
            answer = 3 - kind;
            break;
        }
        if (status != 1)
            leftAll = 0;
        ag_v_copy(bestA, uvA, 2);
        ag_v_copy(bestB, uvB, 2);
        ag_v_copy(bestA, lastBestA, 2);
        ag_v_copy(bestB, lastBestB, 2);
    }
    if (answer == 0) {
        // With no kind converged, the pair is given up only if all three left the boxes. Otherwise
        // the best pair of the last kind is kept and answered with 3, the same value as a
        // converged kind 0.
        if (leftAll)
            return 0;
        ag_v_copy(lastBestA, uvA, 2);
        ag_v_copy(lastBestB, uvB, 2);
        answer = 3;
    }
    // All four parameters must lie at least 1e-5 inside their boxes. In a box from 0 to 1,
    // 0.999995 turns the answer into 0, although uvA and uvB have been changed by then.
    const double m = 1e-5;
    for (int c = 0; c < 2; ++c)
        if (!(uvA[c] >= minA[c] + m && uvA[c] <= maxA[c] - m && uvB[c] >= minB[c] + m &&
              uvB[c] <= maxB[c] - m))
            return 0;
    return answer;
}
