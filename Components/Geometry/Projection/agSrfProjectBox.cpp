/*
 * Finds the foot of a 3-D point on a surface by Newton iteration on the squared distance, starting
 * from a parameter guess. The box routine evaluates the surface to second order, solves a 2x2
 * system for the step, clamps the result to the box and, once converged, uses the surface normal
 * to tell a true foot from a point held at the border. The whole-domain entry wraps it. The solver
 * entry runs its own loop, where a step routine fills a record and the update routine applies that
 * step to the parameters the record points to.
 */
#include "Components/Geometry/Projection/agSrfProjectBox.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfIter.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBoxUpdates = 10;
constexpr int kSolverIterations = 20;

bool boxFinite3(const double* p) {
    return p != nullptr && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

} // namespace

int ag_srf_project_box(AG_SURFACE* srf, const double* P, const double* uv, const double* lo,
                       const double* hi, double* uvOut, double* S, double* N, double* residual) {
    double d[4];
    if (srf == nullptr || srf->dim != 3 || !boxFinite3(P) || uv == nullptr || uvOut == nullptr ||
        ag_domain(srf, d) != 0 || !std::isfinite(uv[0]) || !std::isfinite(uv[1]))
        return -1;
    const double bl[2] = {lo != nullptr ? lo[0] : d[0], lo != nullptr ? lo[1] : d[1]};
    const double bh[2] = {hi != nullptr ? hi[0] : d[2], hi != nullptr ? hi[1] : d[3]};
    // The negated comparisons also refuse NaN bounds, and std::clamp below requires low <= high.
    if (!(bl[0] <= bh[0]) || !(bl[1] <= bh[1]))
        return -1;
    double u = std::clamp(uv[0], bl[0], bh[0]), v = std::clamp(uv[1], bl[1], bh[1]);
    double h = 1, hPrev = 1;
    double Sp[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3], Sprev[3] = {0, 0, 0}, D[3];
    bool converged = false;
    for (int evals = 1;; ++evals) {
        if (ag_srf_point_deriv2(u, v, srf, Sp, Su, Sv, Suu, Suv, Svv) < 0 || !boxFinite3(Sp))
            return -1;
        ag_v_sub(Sp, P, D, 3);
        // Little movement is not enough: the last step must also be at least a quarter of the one
        // before, so Newton has stopped gaining. For S = (u, v, 0), P = (3, 4, 5) and start (0, 0)
        // the steps measure 7, 0, 0: evaluation 3 compares 7 with 0 and goes on, evaluation 4
        // compares 0 with 0 and stops. Leaving here keeps Sp, Su, Sv and D consistent with the
        // final (u, v).
        if (evals >= 3 && ag_v_dist2(Sp, Sprev, 3) <= ag_tol_point * ag_tol_point &&
            hPrev <= 4 * h) {
            converged = true;
            break;
        }
        if (evals > kBoxUpdates)
            break;
        // Half the Hessian of |S - P|^2; gu and gv are minus half its gradient. The terms with D
        // carry the curvature and vanish on a plane, where one step reaches the foot.
        const double a = ag_v_dot(Su, Su, 3) + ag_v_dot(Suu, D, 3);
        const double b = ag_v_dot(Su, Sv, 3) + ag_v_dot(Suv, D, 3);
        const double c = ag_v_dot(Sv, Sv, 3) + ag_v_dot(Svv, D, 3);
        const double gu = -ag_v_dot(Su, D, 3), gv = -ag_v_dot(Sv, D, 3);
        double step[2];
        const double u0 = u, v0 = v;
        if (ag_solve2x2(step, a, b, gu, b, c, gv) != 0) {
            // The previous step was longer than the one before it, so the iteration may be
            // diverging; halving damps it.
            if (h > hPrev) {
                step[0] *= 0.5;
                step[1] *= 0.5;
            }
            u = std::clamp(u + step[0], bl[0], bh[0]);
            v = std::clamp(v + step[1], bl[1], bh[1]);
        } else if (srf->poleu != 0 && a != 0) {
            u = std::clamp(u + gu / a, bl[0], bh[0]);
        } else if (srf->polev != 0 && c != 0) {
            v = std::clamp(v + gv / c, bl[1], bh[1]);
        } else {
            // S, N and residual stay unwritten on this exit.
            uvOut[0] = u;
            uvOut[1] = v;
            return 1;
        }
        hPrev = h;
        ag_v_copy(Sp, Sprev, 3);
        h = std::fabs(u - u0) + std::fabs(v - v0);
        uvOut[0] = u;
        uvOut[1] = v;
    }
    uvOut[0] = u;
    uvOut[1] = v;
    if (!converged)
        return -1;
    double n[3], Sq[3];
    double* Nn = N != nullptr ? N : n;
    ag_v_cross(Su, Sv, Nn);
    const double len = ag_v_len(Nn, 3);
    // A shorter cross product, as where Su or Sv vanishes at a pole, gives no dependable
    // direction, so the normal routine is asked instead.
    if (len >= ag_tol_point)
        ag_v_scale(1.0 / len, Nn, Nn, 3);
    else if (ag_srf_point_unit_normal(u, v, srf, Sq, Nn) < 0)
        ag_v_zero(Nn, 3);
    if (S != nullptr)
        ag_v_copy(Sp, S, 3);
    double x[3];
    ag_v_cross(D, Nn, x);
    const double r = ag_v_len(x, 3);
    if (residual != nullptr)
        *residual = r;
    // r is |D| times the sine of its angle to the unit normal, so a distant P still counts as a
    // foot when D is parallel to N.
    return ag_v_len_l1(D, 3) < ag_tol_point || r < ag_tol_point ? 0 : 1;
}

int ag_srf_project_newton(AG_SURFACE* srf, const double* P, double* u, double* v, double* S) {
    if (u == nullptr || v == nullptr)
        return -1;
    const double uv[2] = {*u, *v};
    // Preset so that u and v keep their values when the box routine returns before writing an
    // iterate.
    double out[2] = {*u, *v}, N[3], r = 0;
    const int k = ag_srf_project_box(srf, P, uv, nullptr, nullptr, out, S, N, &r);
    *u = out[0];
    *v = out[1];
    return k;
}

int ag_srf_proj_update(AG_SRF_PROJ_STEP* rec) {
    if (rec == nullptr || rec->u == nullptr || rec->v == nullptr)
        return 0;
    *rec->u += rec->du;
    *rec->v += rec->dv;
    rec->flag = 0;
    return 0;
}

int ag_srf_project_solver(AG_SURFACE* srf, const double* P, double* u, double* v, double* S) {
    double d[4];
    if (srf == nullptr || !boxFinite3(P) || u == nullptr || v == nullptr || ag_domain(srf, d) != 0)
        return -1;
    double cu = *u, cv = *v;
    // The weight 1 / sqrt(eps) makes the step's error measure compare the
    // tangential residual with rounding of the distance.
    AG_SRF_PROJ_STEP rec{&cu, &cv, srf, P, 67108864.0, 0, 0, 0, 0};
    int result = 1;
    for (int it = 0; it < kSolverIterations; ++it) {
        if (ag_srf_proj_step(&rec) != 0 || rec.flag != 0)
            return -1;
        ag_srf_proj_update(&rec);
        // The record points at cu and cv, so the next step starts from the clamped values.
        cu = std::clamp(cu, d[0], d[2]);
        cv = std::clamp(cv, d[1], d[3]);
        if (std::fabs(rec.du) + std::fabs(rec.dv) <= ag_tol_param * (d[2] - d[0] + d[3] - d[1])) {
            result = 0;
            break;
        }
    }
    *u = cu;
    *v = cv;
    if (S != nullptr && ag_srf_point(cu, cv, srf, S) < 0)
        return -1;
    return result;
}
