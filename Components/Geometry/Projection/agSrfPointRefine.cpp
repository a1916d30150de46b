/*
 * Finds the nearest surface point to P by iterating from a start (u, v). The entry function packs
 * one surface and its parameters into a descent record. The descent then calls back for a step
 * towards the foot on the tangent plane and for an objective that measures the remaining distance.
 * The callbacks reach P through the record's user pointer, so the local data must outlive the run.
 */
#include "Components/Geometry/Projection/agSrfPointRefine.h"

#include "Components/Geometry/IntersectionCurves/agDescent.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <cmath>

namespace {

struct RefineData {
    const double* P;
    double S[3];
};

void refineObjective(AG_DESCENT* d) {
    auto* r = static_cast<RefineData*>(d->user);
    if (ag_srf_point(d->u[0], d->v[0], d->srf[0], r->S) < 0) {
        d->failed = 1;
        return;
    }
    const double tol = AG_TOL_PT > 0 ? AG_TOL_PT : 1e-10;
    // The squared distance is counted in units of the tolerance, so a point exactly tol away
    // scores 1 and one at twice tol scores 4.
    d->value = ag_v_dist2(r->S, r->P, 3) / (tol * tol);
}

// Newton step of the squared distance with the second derivatives left
// out (Gauss-Newton): the foot of P on the tangent plane.
void refineStep(AG_DESCENT* d) {
    auto* r = static_cast<RefineData*>(d->user);
    double S[3], Su[3], Sv[3], D[3];
    if (ag_srf_point_deriv(d->u[0], d->v[0], d->srf[0], S, Su, Sv) < 0) {
        d->failed = 1;
        return;
    }
    ag_v_sub(r->P, S, D, 3);
    const double a = ag_v_dot(Su, Su, 3), b = ag_v_dot(Su, Sv, 3), c = ag_v_dot(Sv, Sv, 3);
    const double p = ag_v_dot(D, Su, 3), q = ag_v_dot(D, Sv, 3);
    const double det = a * c - b * b;
    double du = 0, dv = 0;
    // A determinant tiny against a * c means the partials are nearly parallel or one vanishes. The
    // step then moves along the longer partial alone, and with both zero it stays put.
    if (std::fabs(det) > AG_EPS * a * c && det != 0) {
        du = (p * c - q * b) / det;
        dv = (a * q - b * p) / det;
    } else if (a >= c && a > 0) {
        du = p / a;
    } else if (c > 0) {
        dv = q / c;
    }
    d->u_goal[0] = d->u[0] + du;
    d->v_goal[0] = d->v[0] + dv;
}

} // namespace

int ag_srf_point_refine(AG_SURFACE* srf, const double* P, double* u, double* v, double* S) {
    if (srf == nullptr || P == nullptr || u == nullptr || v == nullptr || !std::isfinite(*u) ||
        !std::isfinite(*v))
        return -1;
    RefineData data{P, {0, 0, 0}};
    AG_SURFACE* srfs[1] = {srf};
    int uWrap[1] = {srf->formu > 0 ? 1 : 0}, vWrap[1] = {srf->formv > 0 ? 1 : 0};
    double us[1] = {*u}, vs[1] = {*v}, ug[1] = {*u}, vg[1] = {*v};
    AG_DESCENT d{};
    d.n_srf = 1;
    d.srf = srfs;
    d.u_wrap = uWrap;
    d.v_wrap = vWrap;
    d.u = us;
    d.v = vs;
    d.u_goal = ug;
    d.v_goal = vg;
    d.step_cb = refineStep;
    d.objective_cb = refineObjective;
    d.user = &data;
    d.max_iter = 20;
    d.extra_iter = 2;
    const int r = ag_descent_run(&d);
    if (r < 0)
        return -1;
    *u = us[0];
    *v = vs[0];
    // S is evaluated at the final parameters. A failure here returns -1 with u and v already
    // replaced.
    if (S != nullptr && ag_srf_point(*u, *v, srf, S) < 0)
        return -1;
    return r;
}
