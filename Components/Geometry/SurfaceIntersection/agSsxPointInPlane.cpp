/*
 * Finds a point where two surfaces meet inside a given plane by Newton's method. The four
 * equations are the three components of the gap between the surface points and the signed distance
 * of A's point from the plane; the unknowns are the four surface parameters. The requests carry
 * the running iterate: evaluating them at their (u, v) refreshes the points and partials from
 * which the next step is built.
 */
#include "Components/Geometry/SurfaceIntersection/agSsxPointInPlane.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"

#include <cmath>

namespace {

constexpr int kInPlaneSteps = 30;

// The surface's parameter rectangle, widened by a little so that a point
// on a side edge is not refused.
bool inPlaneDomain(AG_SRF_EVAL_REQ* r, double* lo, double* hi) {
    double U[2], V[2];
    if (ag_srf_domain(r->srf, U, V) != 0)
        return false;
    // The margin is relative to the range: u from 0 to 10 is widened by 1e-8 at each end.
    const double eu = 1e-9 * (U[1] - U[0]), ev = 1e-9 * (V[1] - V[0]);
    lo[0] = U[0] - eu;
    hi[0] = U[1] + eu;
    lo[1] = V[0] - ev;
    hi[1] = V[1] + ev;
    return true;
}

// Evaluates the request at its (u, v), in the patch that holds it.
void inPlaneEval(AG_SRF_EVAL_REQ* r) {
    // A step can carry (u, v) into another patch, so the patch is looked up again before each
    // evaluation.
    ag_srf_find_patch(r->uv[0], r->uv[1], r->srf);
    ag_srf_eval_req_normal(r);
}

} // namespace

int ag_ssx_point_in_plane(AG_SRF_EVAL_REQ* A, AG_SRF_EVAL_REQ* B, const double* M, const double* D,
                          double* P, double tol) {
    // The form !(tol > 0) also refuses a NaN tolerance, which tol <= 0 would let through.
    if (A == nullptr || B == nullptr || M == nullptr || D == nullptr || P == nullptr ||
        A->uv == nullptr || B->uv == nullptr || !(tol > 0) || !std::isfinite(tol))
        return -1;
    double loA[2], hiA[2], loB[2], hiB[2];
    if (!inPlaneDomain(A, loA, hiA) || !inPlaneDomain(B, loB, hiB))
        return -1;
    const double uvA0[2] = {A->uv[0], A->uv[1]}, uvB0[2] = {B->uv[0], B->uv[1]};
    for (int k = 1; k <= kInPlaneSteps; ++k) {
        inPlaneEval(A);
        inPlaneEval(B);
        double F[4], d[3];
        ag_v_sub(A->point, B->point, d, 3);
        for (int i = 0; i < 3; ++i)
            F[i] = d[i];
        double e[3];
        ag_v_sub(A->point, M, e, 3);
        F[3] = ag_v_dot(e, D, 3);
        // One NaN or infinite residual makes the whole sum non-finite, so a single test covers all
        // four.
        if (!std::isfinite(F[0] + F[1] + F[2] + F[3]))
            break;
        // The test comes before the step, so a start that already fits returns 1 with its
        // parameters unchanged.
        if (ag_v_len(d, 3) < tol && std::fabs(F[3]) < tol) {
            ag_v_midpoint(A->point, B->point, P, 3);
            return k;
        }
        double J[4][4], *rows[4] = {J[0], J[1], J[2], J[3]};
        for (int i = 0; i < 3; ++i) {
            // F is A minus B, hence the minus signs in B's columns. The plane row has zeros there
            // because only A's point is measured against the plane.
            J[i][0] = A->su[i];
            J[i][1] = A->sv[i];
            J[i][2] = -B->su[i];
            J[i][3] = -B->sv[i];
        }
        J[3][0] = ag_v_dot(A->su, D, 3);
        J[3][1] = ag_v_dot(A->sv, D, 3);
        J[3][2] = 0;
        J[3][3] = 0;
        double rhs[4] = {-F[0], -F[1], -F[2], -F[3]}, x[4];
        if (ag_solve_linear(rows, rhs, x, 4) != 1)
            break;
        A->uv[0] += x[0];
        A->uv[1] += x[1];
        B->uv[0] += x[2];
        B->uv[1] += x[3];
        if (A->uv[0] < loA[0] || A->uv[0] > hiA[0] || A->uv[1] < loA[1] || A->uv[1] > hiA[1] ||
            B->uv[0] < loB[0] || B->uv[0] > hiB[0] || B->uv[1] < loB[1] || B->uv[1] > hiB[1])
            break;
    }
    // Not settled: the requests go back to where they started.
    A->uv[0] = uvA0[0];
    A->uv[1] = uvA0[1];
    B->uv[0] = uvB0[0];
    B->uv[1] = uvB0[1];
    // Evaluating again makes the points and partials match the restored (u, v) instead of the last
    // iterate.
    inPlaneEval(A);
    inPlaneEval(B);
    return 0;
}
