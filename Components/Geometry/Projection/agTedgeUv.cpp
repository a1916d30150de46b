/*
 * Works out where a point of an edge's 3-D curve lies in the (u, v) planes of the two faces
 * meeting there, and pulls two nearby parameters on two edges towards a common point. Both jobs
 * accept an edge without its own 3-D curve and then use the twin's. For (u, v) the values from
 * ag_tedge_eval are preferred, and projection onto the surface is the fallback. A failure reaches
 * the status word with a sub-number from 1 to 4 for the step that gave up.
 */
#include "Components/Geometry/Projection/agTedgeUv.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agTedgeClosest.h"
#include "Components/Geometry/Projection/agTedgeEval.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <algorithm>
#include <cmath>

namespace {

void* tuCurveOf(AG_TEDGE* te) {
    if (te == nullptr)
        return nullptr;
    if (te->edge != nullptr)
        return te->edge;
    return te->twin != nullptr ? te->twin->edge : nullptr;
}

// A null status is replaced by a local word so that ag_status has somewhere to write. The code is
// stored by hand when the word is still 0 afterwards, so a caller testing for non-zero sees the
// failure.
void tuFail(int sub, int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    ag_status(4351, sub, 904, 2, st);
    if (*st == 0)
        *st = 4351;
}

// (u, v) of P on the face's surface, started from the pedge at t when t
// lies in its domain.
bool tuUvOnFace(AG_TEDGE* te, double t, const double* P, double* uv, double* param) {
    AG_FACE* face = ag_tedge_face(te);
    auto* srf = face != nullptr ? static_cast<AG_SURFACE*>(face->srf) : nullptr;
    if (srf == nullptr)
        return false;
    double d[2];
    bool started = false;
    // The 3-D parameter t is read here as a pedge parameter too, which gives a starting guess and
    // not a final (u, v). Once started, param stays t even if the local projection below fails.
    if (te->pedge != nullptr && ag_domain(te->pedge, d) == 0 && t >= d[0] && t <= d[1]) {
        double Q[3], D[3];
        double* out[2] = {Q, D};
        if (ag_dim(te->pedge) == 2 && ag_eval(t, te->pedge, 1, 0, out) == 0) {
            uv[0] = Q[0];
            uv[1] = Q[1];
            started = true;
            if (param != nullptr)
                *param = t;
        }
    }
    if (!started && param != nullptr)
        *param = AG_EFX_UNSET;
    // The local projection needs a start; without one, or when it fails, the closest-point search
    // takes over.
    if (started && ag_srf_project_local(srf, P, &uv[0], &uv[1], nullptr, 1e-12) != 0)
        return true;
    int err = 0;
    return ag_srf_closest_uv(srf, P, uv, &err) != 0;
}

// (u, v) and pedge parameter on the own (which 0) or the twin's (1) face
// as the trimming-edge evaluation matches them to the 3-D edge; false when
// it cannot (no pedge, a parameter outside the curves).
bool tuUvByEval(AG_TEDGE* te, double t, int which, double* uv, double* param) {
    // The marker shows afterwards whether the evaluation wrote anything, so an untouched output
    // counts as a failure even with a zero status.
    double q[2] = {AG_EFX_UNSET, AG_EFX_UNSET};
    double prm = AG_EFX_UNSET;
    int st = 0, zero = 0;
    ag_tedge_eval(t, 0, te, 1, nullptr, which == 0 ? q : nullptr, which == 1 ? q : nullptr,
                  which == 0 ? &prm : nullptr, which == 1 ? &prm : nullptr, &st, &zero);
    if (st != 0 || zero != 0 || q[0] == AG_EFX_UNSET || !std::isfinite(q[0]) ||
        !std::isfinite(q[1]))
        return false;
    uv[0] = q[0];
    uv[1] = q[1];
    if (param != nullptr)
        *param = prm;
    return true;
}

bool tuEval1(void* curve, double t, double* P, double* D) {
    double* out[2] = {P, D};
    return curve != nullptr && ag_dim(curve) == 3 && ag_eval(t, curve, 1, 1, out) == 0;
}

} // namespace

int ag_tedge_eval_uv(double t, int side, AG_TEDGE* tedge, double* P, double* uvA, double* uvT,
                     double* pA, double* pT, int* status) {
    void* curve = tuCurveOf(tedge);
    double Q[3], D[3];
    double* out[2] = {Q, D};
    if (curve == nullptr || ag_dim(curve) != 3 || !std::isfinite(t) ||
        ag_eval(t, curve, side < 0 ? -1 : 1, 0, out) != 0) {
        tuFail(1, status);
        return 1;
    }
    // P is written before the faces are tried, so it is valid even when 2 or 3 is returned; with
    // 3, uvA and pA are valid as well.
    if (P != nullptr)
        ag_v_copy(Q, P, 3);
    double uv[2] = {AG_EFX_UNSET, AG_EFX_UNSET};
    double param = AG_EFX_UNSET;
    if (ag_tedge_face(tedge) != nullptr && !tuUvByEval(tedge, t, 0, uv, &param) &&
        !tuUvOnFace(tedge, t, Q, uv, &param)) {
        tuFail(2, status);
        return 2;
    }
    if (uvA != nullptr)
        uvA[0] = uv[0], uvA[1] = uv[1];
    if (pA != nullptr)
        *pA = param;
    uv[0] = uv[1] = param = AG_EFX_UNSET;
    // The evaluation is still asked through tedge, with which = 1, but the projection gets the
    // twin itself so that the twin's own pedge and surface are used.
    if (ag_tedge_face(tedge->twin) != nullptr && !tuUvByEval(tedge, t, 1, uv, &param) &&
        !tuUvOnFace(tedge->twin, t, Q, uv, &param)) {
        tuFail(3, status);
        return 3;
    }
    if (uvT != nullptr)
        uvT[0] = uv[0], uvT[1] = uv[1];
    if (pT != nullptr)
        *pT = param;
    return 0;
}

int ag_edge_edge_point_refine(AG_TEDGE* tedgeA, AG_TEDGE* tedgeB, double* tA, double* tB,
                              double* pA, double* pB, int* status) {
    void* A = tuCurveOf(tedgeA);
    void* B = tuCurveOf(tedgeB);
    double dA[2], dB[2];
    if (A == nullptr || B == nullptr || tA == nullptr || tB == nullptr || ag_domain(A, dA) != 0 ||
        ag_domain(B, dB) != 0 || !std::isfinite(*tA) || !std::isfinite(*tB)) {
        tuFail(4, status);
        return 1;
    }
    double s = std::clamp(*tA, dA[0], dA[1]), t = std::clamp(*tB, dB[0], dB[1]);
    double CA[3], DA[3], CB[3], DB[3];
    {
        // The trimming edges' own closest points first; where they do not
        // meet (curves running together), the plain iteration below.
        double s1 = s, t1 = t, QA[3], QB[3];
        int cst = 0;
        ag_tedge_tedge_closest(tedgeA, tedgeB, &s1, &t1, QA, QB, &cst);
        // The attempt runs on the copies s1 and t1, so a rejected result leaves the clamped start
        // for the iteration. The points are evaluated again on the 3-D curves, and these must also
        // meet within the point tolerance.
        if (cst == 0 && ag_v_dist2(QA, QB, 3) <= ag_tol_point2 && tuEval1(A, s1, CA, DA) &&
            tuEval1(B, t1, CB, DB) && ag_v_dist2(CA, CB, 3) <= ag_tol_point2) {
            *tA = s1;
            *tB = t1;
            if (pA != nullptr)
                ag_v_copy(CA, pA, 3);
            if (pB != nullptr)
                ag_v_copy(CB, pB, 3);
            return 0;
        }
    }
    for (int it = 0; it < 40; ++it) {
        if (!tuEval1(A, s, CA, DA) || !tuEval1(B, t, CB, DB)) {
            tuFail(4, status);
            return 1;
        }
        double F[3];
        ag_v_sub(CA, CB, F, 3);
        // Normal equations of min |CA(s) - CB(t)|^2 in (s, t).
        const double a = ag_v_dot(DA, DA, 3), b = -ag_v_dot(DA, DB, 3), c = ag_v_dot(DB, DB, 3);
        const double r0 = -ag_v_dot(DA, F, 3), r1 = ag_v_dot(DB, F, 3);
        // The determinant vanishes for parallel tangents; comparing it with a * c makes the test
        // independent of how fast the curves are parameterised. Example: DA = (1, 0, 0), DB = (0,
        // 1, 0), F = (2, -3, 0) give a = c = 1, b = 0, r0 = -2, r1 = -3, so ds = -2 and dt = -3,
        // which closes the gap in one step.
        const double det = a * c - b * b;
        double ds, dt;
        if (std::fabs(det) > 1e-14 * a * c) {
            ds = (r0 * c - b * r1) / det;
            dt = (a * r1 - b * r0) / det;
        } else if (a > 0.0) {
            // Parallel tangents (the curves run together): move along A only.
            ds = r0 / a;
            dt = 0.0;
        } else {
            break;
        }
        const double s1 = std::clamp(s + ds, dA[0], dA[1]);
        const double t1 = std::clamp(t + dt, dB[0], dB[1]);
        // Movement is measured after clamping, so a step blocked at a domain end counts as none
        // and ends the loop.
        const bool done = std::fabs(s1 - s) <= 1e-15 * (1.0 + std::fabs(s)) &&
                          std::fabs(t1 - t) <= 1e-15 * (1.0 + std::fabs(t));
        s = s1;
        t = t1;
        if (done)
            break;
    }
    // The points held from the loop belong to the parameters before the last step, hence the new
    // evaluation. A return of 0 does not mean that the curves meet: the caller has to compare pA
    // and pB.
    if (!tuEval1(A, s, CA, DA) || !tuEval1(B, t, CB, DB)) {
        tuFail(4, status);
        return 1;
    }
    *tA = s;
    *tB = t;
    if (pA != nullptr)
        ag_v_copy(CA, pA, 3);
    if (pB != nullptr)
        ag_v_copy(CB, pB, 3);
    return 0;
}
