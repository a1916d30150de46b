/*
 * Refines approximate intersection points by Newton iteration in surface parameters. One solver
 * moves a parameter pair on each of two surfaces at once: ag_ssx_point_refine_uv supplies the knot
 * rectangles, ag_ssx_point_refine_run drives the loop and ag_ssx_point_newton_step does a single
 * step. The other finds where a line meets one surface by cutting the line with the tangent plane
 * again and again, in a general version and one for power-form surfaces. The caller's parameters
 * are updated in place, so they may have moved even when a solver reports failure.
 */
#include "Components/Geometry/IntersectionCurves/agSsxRefine.h"

#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Projection/agUvStep.h"
#include "Components/Geometry/SurfaceIntersection/agSsxNewtonSystem.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfPower.h"

#include <cmath>

namespace {

bool srSrfOk(const AG_SURFACE* s) {
    return s != nullptr && s->node0 != nullptr && s->noden != nullptr && s->node0->u != nullptr;
}

void srKnotRect(const AG_SURFACE* s, double* r) {
    r[0] = *s->node0->u;
    r[1] = *s->node0->v;
    r[2] = *s->noden->u;
    r[3] = *s->noden->v;
}

// Entries k and k + 2 of r bound coordinate k. In the rectangle {0, 0, 1, 1} the pair (1.2, 0.5)
// becomes (1, 0.5) and the result is true.
bool srClampInto(double* uv, const double* r) {
    bool clamped = false;
    for (int k = 0; k < 2; ++k) {
        if (uv[k] < r[k]) {
            uv[k] = r[k];
            clamped = true;
        } else if (uv[k] > r[k + 2]) {
            uv[k] = r[k + 2];
            clamped = true;
        }
    }
    return clamped;
}

bool srEvalPoint(AG_SURFACE* s, const double* uv, double* P) {
    return ag_srf_point(uv[0], uv[1], s, P) >= 0;
}

double srL1(const double* a, const double* b, int n) {
    double d = 0;
    for (int i = 0; i < n; ++i)
        d += std::fabs(a[i] - b[i]);
    return d;
}

} // namespace

int ag_ssx_point_newton_step(AG_SURFACE* A, double* uvA, const double* rectA, AG_SURFACE* B,
                             double* uvB, const double* rectB) {
    AG_DERIV_REC2 ga{}, gb{};
    double* a = &ga.d[0][0];
    double* b = &gb.d[0][0];
    // The six vectors sit three doubles apart in one block. The evaluator below writes into the
    // block, and the Newton system reads the same values through the pointers set here.
    ag_deriv_grid2_init(&ga.e[0], &ga.e[1], &ga.e[2], &ga.e[3], &ga.e[4], &ga.e[5], a, a + 3, a + 6,
                        a + 9, a + 12, a + 15);
    ag_deriv_grid2_init(&gb.e[0], &gb.e[1], &gb.e[2], &gb.e[3], &gb.e[4], &gb.e[5], b, b + 3, b + 6,
                        b + 9, b + 12, b + 15);
    if (ag_srf_point_deriv2(uvA[0], uvA[1], A, a, a + 3, a + 6, a + 9, a + 12, a + 15) < 0 ||
        ag_srf_point_deriv2(uvB[0], uvB[1], B, b, b + 3, b + 6, b + 9, b + 12, b + 15) < 0)
        return 2;
    double step[4];
    // The system takes B's grid before A's, yet the first two step entries belong to A and the
    // last two to B. Changing one order without the other would move the wrong surface's
    // parameters.
    if (ag_ssx_newton_system(&gb.e[0], &ga.e[0], step) == 0)
        return 2;
    uvA[0] += step[0];
    uvA[1] += step[1];
    uvB[0] += step[2];
    uvB[1] += step[3];
    const bool ca = srClampInto(uvA, rectA);
    const bool cb = srClampInto(uvB, rectB);
    return ca || cb ? 1 : 0;
}

int ag_ssx_point_refine_run(AG_SURFACE* A, const double* rectA, AG_SURFACE* B, const double* rectB,
                            double ptol, double partol, int limit, double* uvB, double* uvA) {
    // A single NaN or infinity among the four parameters makes the sum non-finite, so one check
    // covers them all.
    if (!srSrfOk(A) || !srSrfOk(B) || uvA == nullptr || uvB == nullptr || rectA == nullptr ||
        rectB == nullptr || !std::isfinite(uvA[0] + uvA[1] + uvB[0] + uvB[1]))
        return -2;
    const int first = ag_ssx_point_newton_step(A, uvA, rectA, B, uvB, rectB);
    if (first == 2)
        return -2;
    // A clamp in the step before the loop already counts, so a second one in pass 1 ends the run
    // with -1.
    int clamped = first;
    for (int j = 1; j <= limit; ++j) {
        double PA[3], PB[3], QA[3], QB[3];
        const double oldA[2] = {uvA[0], uvA[1]}, oldB[2] = {uvB[0], uvB[1]};
        if (!srEvalPoint(A, uvA, PA) || !srEvalPoint(B, uvB, PB))
            return -2;
        const int r = ag_ssx_point_newton_step(A, uvA, rectA, B, uvB, rectB);
        if (r != 0) {
            if (++clamped >= 2)
                return -1;
        } else {
            clamped = 0;
        }
        if (!srEvalPoint(A, uvA, QA) || !srEvalPoint(B, uvB, QB))
            return -2;
        // Convergence means that neither the points nor the parameters moved further than their
        // tolerances in this pass. The distance between the two surfaces is not measured. One more
        // step then sharpens the result, and its outcome is ignored.
        if (srL1(PA, QA, 3) <= ptol && srL1(PB, QB, 3) <= ptol && srL1(oldA, uvA, 2) <= partol &&
            srL1(oldB, uvB, 2) <= partol) {
            (void)ag_ssx_point_newton_step(A, uvA, rectA, B, uvB, rectB);
            return j;
        }
    }
    // With a limit of 0 only the step before the loop is made and 0 is returned.
    return limit;
}

int ag_ssx_point_refine_uv(AG_SURFACE* A, double* uvA, AG_SURFACE* B, double* uvB, double ptol,
                           double partol, int limit) {
    if (!srSrfOk(A) || !srSrfOk(B))
        return -2;
    double ra[4], rb[4];
    srKnotRect(A, ra);
    srKnotRect(B, rb);
    // The pair of B goes before that of A in this call, the reverse of this function's own order;
    // the compiler would not notice a swap.
    return ag_ssx_point_refine_run(A, ra, B, rb, ptol, partol, limit, uvB, uvA);
}

int ag_srf_line_point(AG_SRF_EVAL_REQ* req, const double* L, const double* Q, double tol) {
    if (req == nullptr || req->srf == nullptr || req->uv == nullptr || L == nullptr || Q == nullptr)
        return -2;
    const auto* box = static_cast<const double*>(req->extra);
    double* uv = req->uv;
    int hits = 0;
    for (int count = 1; count <= 16; ++count) {
        double S[3], Su[3], Sv[3], N[3];
        if (ag_srf_eval_normal(uv[0], uv[1], req->srf, 1, S, Su, Sv, N) < 0)
            return -2;
        const double h = ag_v_dot(Q, N, 3);
        // The line is nearly parallel to the tangent plane, and dividing by h would throw the cut
        // point far away.
        if (std::fabs(h) < AG_SQRT_EPS)
            return -1;
        double SL[3], X[3];
        ag_v_sub(S, L, SL, 3);
        // X is the point where the line cuts the tangent plane at S. With S = (2, 0, 0), N = (0,
        // 0, 1), L = (0, 0, 5) and Q = (0, 0, -1), s is -5 / -1 = 5 and X is the origin.
        const double s = ag_v_dot(SL, N, 3) / h;
        for (int i = 0; i < 3; ++i)
            X[i] = L[i] + s * Q[i];
        // The first hit does not end the search: another step is taken, and the second hit
        // returns. The hits need not be consecutive.
        if (ag_v_dist2(S, X, 3) <= tol * tol && ++hits == 2)
            return count;
        double duv[2];
        if (ag_lines_closest_params(X, S, Su, Sv, duv) == 0)
            return -2;
        // The step is the tangent-plane move from S towards X, exact on a flat, evenly
        // parametrized surface and otherwise corrected by the next pass.
        uv[0] += duv[0];
        uv[1] += duv[1];
        if (box != nullptr) {
            uv[0] = std::fmin(std::fmax(uv[0], box[0]), box[2]);
            uv[1] = std::fmin(std::fmax(uv[1], box[1]), box[3]);
        }
    }
    return 0;
}

int ag_srf_line_point_power(AG_SRF_EVAL_REQ* req, const double* L, const double* Q, double tol) {
    if (req == nullptr || req->srf == nullptr || req->uv == nullptr || L == nullptr ||
        Q == nullptr || (req->srf->stype != 101 && req->srf->stype != 102))
        return 0;
    const auto* box = static_cast<const double*>(req->extra);
    double* uv = req->uv;
    int hits = 0;
    // Counting starts at 0, so hits in the first two passes return 1 here, where ag_srf_line_point
    // would return 2.
    for (int count = 0; count <= 16; ++count) {
        AG_DERIV_REC1 g{};
        double* d = &g.d[0][0];
        ag_deriv_grid1_init(&g.e[0], &g.e[1], &g.e[2], d, d + 3, d + 6);
        ag_srf_eval_direct(uv[0], uv[1], 1, 1, req->srf, &g.e[0]);
        const double* S = d;
        const double* Su = d + 3;
        const double* Sv = d + 6;
        double N[3];
        ag_v_cross(Su, Sv, N);
        const double h = ag_v_dot(Q, N, 3);
        const double nl = ag_v_len(N, 3);
        // N is a plain cross product, so the limit is scaled by the lengths of N and Q and depends
        // only on the angle between line and tangent plane. A vanishing or NaN normal is refused
        // too.
        if (!(nl > 0) || std::fabs(h) < AG_SQRT_EPS * nl * ag_v_len(Q, 3))
            return 0;
        double SL[3], X[3];
        ag_v_sub(S, L, SL, 3);
        const double s = ag_v_dot(SL, N, 3) / h;
        for (int i = 0; i < 3; ++i)
            X[i] = L[i] + s * Q[i];
        if (ag_v_dist2(S, X, 3) <= tol * tol && ++hits == 2)
            return count > 0 ? count : 1;
        double duv[2];
        if (ag_lines_closest_params(X, S, Su, Sv, duv) == 0)
            return 0;
        ag_uv_step(uv, duv, box, req->srf);
    }
    return 0;
}
