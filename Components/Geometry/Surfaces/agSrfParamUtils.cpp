/*
 * Moves between a surface's (u, v) plane and space by combining evaluators, patch searches and
 * point inversion defined elsewhere. A parameter curve is evaluated first, and its value and
 * derivatives then drive the surface evaluation through the chain rule. The list converters
 * overwrite the points in place, and the inverse one carries a running period offset from point to
 * point. Most of the work goes through the surface's current patch, which the knot test saves and
 * restores around its own search. The domain helper in the anonymous namespace serves both the
 * knot test and the unit-square conversions.
 */
#include "Components/Geometry/Surfaces/agSrfParamUtils.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agSrfCurvature.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Surfaces/agSrfCut.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"
#include "Components/Geometry/Surfaces/agSrfKnotRemove.h"

#include <cmath>
#include <vector>

namespace {

// Fills d as {umin, vmin, umax, vmax}, so the range of direction i is d[i + 2] - d[i]. False means
// d must not be read.
bool utilDomain(AG_SURFACE* srf, double* d) {
    return srf != nullptr && ag_domain(srf, d) == 0;
}

// The knot interval [a, b] of the current patch in u (dir 0) or v (1).
void utilPatchInterval(AG_SURFACE* srf, int dir, double* a, double* b) {
    AG_SNODE* n = srf->node;
    const double start = dir == 0 ? *n->u : *n->v;
    *a = *b = start;
    // Repeated knots are stepped over, because only a strictly larger value ends the interval.
    // With none ahead, b stays equal to a.
    for (AG_SNODE* q = dir == 0 ? n->unext : n->vnext; q != nullptr;
         q = dir == 0 ? q->unext : q->vnext) {
        const double k = dir == 0 ? *q->u : *q->v;
        if (k > start) {
            *b = k;
            return;
        }
    }
}

int utilOnKnot(double x, AG_SURFACE* srf, int dir) {
    if (srf == nullptr || srf->node0 == nullptr || !std::isfinite(x))
        return 0;
    double d[4];
    if (!utilDomain(srf, d))
        return 0;
    // The search below moves the current patch, so it is put back on both the failing and the
    // normal path. The saved node also supplies the parameter of the other direction.
    AG_SNODE* saved = srf->node != nullptr ? srf->node : srf->node0;
    const double other = dir == 0 ? *saved->v : *saved->u;
    if ((dir == 0 ? ag_srf_find_patch(x, other, srf) : ag_srf_find_patch(other, x, srf)) < 0 ||
        srf->node == nullptr) {
        srf->node = saved;
        return 0;
    }
    double a, b;
    utilPatchInterval(srf, dir, &a, &b);
    srf->node = saved;
    const double lo = dir == 0 ? d[0] : d[1], hi = dir == 0 ? d[2] : d[3];
    const double tol = ag_tol_param;
    if (x < lo - tol || x > hi + tol)
        return 0;
    // The differences are signed, so an x slightly below a or above b also counts. On [2, 5] with
    // a tolerance of 0.001, x = 4.9995 gives b - x = 0.0005 and the result 1.
    return (x - a < tol || b - x < tol) ? 1 : 0;
}

} // namespace

int ag_pcurve_srf_eval(double t, void* pc, AG_SURFACE* srf, int k, int side, double** out) {
    if (k < 0 || k > 2 || pc == nullptr || srf == nullptr || srf->dim != 3 || ag_dim(pc) != 2)
        return -1;
    double q[3][2] = {};
    double* qo[3] = {q[0], q[1], q[2]};
    // Choosing a patch by side needs the curve's first derivative, so it is requested even when
    // only the point is wanted.
    const int kc = side != 0 && k < 1 ? 1 : k;
    const int rc = ag_eval(t, pc, side, kc, qo);
    if (rc < 0)
        return -1;
    int quadrant = 0;
    if (side != 0) {
        // The patch the curve runs into on the requested side: ahead of t
        // in its direction of travel from above, behind it from below.
        const double su = side < 0 ? -q[1][0] : q[1][0], sv = side < 0 ? -q[1][1] : q[1][1];
        // Quadrants run 1 (+,+), 2 (-,+), 3 (-,-), 4 (+,-), and a zero component counts as
        // positive. A curve derivative of (2, -1) gives quadrant 4 for side 1 and, negated to (-2,
        // 1), quadrant 2 for side -1.
        const bool up = su >= 0.0, vp = sv >= 0.0;
        quadrant = up ? (vp ? 1 : 4) : (vp ? 2 : 3);
    }
    double S[6][3] = {};
    double* so[6] = {S[0], S[1], S[2], S[3], S[4], S[5]};
    // Without a side the surface is evaluated as the generic entry does
    // from above in both parameters.
    const int rs = ag_srf_eval(q[0][0], q[0][1], srf, quadrant == 0 ? 1 : quadrant, k, so);
    if (rs < 0)
        return -1;
    // Nothing is written until both evaluations have succeeded, so a failure leaves the caller's
    // vectors as they were.
    if (out != nullptr) {
        if (out[0] != nullptr)
            ag_v_copy(S[0], out[0], 3);
        if (k >= 1 && out[1] != nullptr)
            ag_v_combine(q[1][0], S[1], q[1][1], S[2], out[1], 3);
        if (k >= 2 && out[2] != nullptr) {
            const double du = q[1][0], dv = q[1][1];
            // The curve's second derivative weights Su and Sv, its squared first derivative the
            // second partials. For C' = (1, 2) and C'' = 0 this is Suu + 4 Suv + 4 Svv.
            for (int g = 0; g < 3; ++g)
                out[2][g] = q[2][0] * S[1][g] + q[2][1] * S[2][g] + du * du * S[3][g] +
                            2.0 * du * dv * S[4][g] + dv * dv * S[5][g];
        }
    }
    return rc != 0 || rs != 0 ? 1 : 0;
}

int ag_pcurve_srf_point(double t, AG_SPLINE* pc, AG_SURFACE* srf, double* P) {
    if (pc == nullptr || srf == nullptr || pc->dim != 2 || P == nullptr)
        return 1;
    double uv[2];
    // The two calls signal failure differently: the span search by 0, the evaluation by a non-zero
    // result.
    if (ag_spline_locate_span(t, pc) == 0 || ag_spline_eval_point(t, pc, uv) != 0)
        return 1;
    if (ag_srf_locate_node(srf, &uv[0], &uv[1]) == nullptr)
        return 1;
    return ag_srf_point(uv[0], uv[1], srf, P) < 0 ? 1 : 0;
}

int ag_pcurve_srf_point_deriv(double t, AG_SPLINE* pc, AG_SURFACE* srf, double* P, double* dP) {
    if (pc == nullptr || srf == nullptr || pc->dim != 2 || P == nullptr || dP == nullptr)
        return 1;
    double uv[2], duv[2];
    if (ag_spline_locate_span(t, pc) == 0 || ag_spline_eval_deriv(t, pc, uv, duv) != 0)
        return 1;
    if (ag_srf_locate_node(srf, &uv[0], &uv[1]) == nullptr)
        return 1;
    double Su[3], Sv[3];
    if (ag_srf_point_deriv(uv[0], uv[1], srf, P, Su, Sv) < 0)
        return 1;
    ag_v_combine(duv[0], Su, duv[1], Sv, dP, srf->dim);
    return 0;
}

void ag_srf_uv_list_to_points(AG_SURFACE* srf, AG_CP_LIST* list) {
    if (srf == nullptr || list == nullptr || list->cp1 == nullptr)
        return;
    AG_CPOINT* p = list->cp1;
    for (int i = 0; i < list->n && p != nullptr; ++i, p = p->next) {
        double X[3];
        // A pair that cannot be evaluated keeps its values.
        if (ag_srf_point(p->P[0], p->P[1], srf, X) >= 0)
            ag_v_copy(X, p->P, 3);
        // Stopping at the last node as well as by count and null link keeps a list that links back
        // to its start from being walked twice.
        if (p == list->cpn)
            break;
    }
}

void ag_srf_points_to_uv(AG_SURFACE* srf, AG_CP_LIST* list, int* failed, int* status) {
    if (failed != nullptr)
        *failed = 0;
    if (status != nullptr)
        *status = 0;
    double d[4];
    if (list == nullptr || !utilDomain(srf, d))
        return;
    const double du = d[2] - d[0], dv = d[3] - d[1];
    const bool wrapU = srf->formu > 0, wrapV = srf->formv > 0;
    // ou and ov are the whole periods added so far; pu and pv are the last inverted parameters
    // without them. A failed point changes none of the four, so the next one is compared with the
    // last success.
    double ou = 0.0, ov = 0.0, pu = 0.0, pv = 0.0;
    bool havePrev = false;
    AG_CPOINT* p = list->cp1;
    for (int i = 0; i < list->n && p != nullptr; ++i, p = p->next) {
        double u = 0.0, v = 0.0;
        int st = 0;
        const int ok = ag_analytic_point_uv_global(srf, p->P, &u, &v, ag_tol_point, &st);
        if (st != 0 && status != nullptr)
            *status = 1;
        if (ok == 0) {
            if (failed != nullptr)
                ++*failed;
        } else {
            if (!havePrev) {
                pu = u;
                pv = v;
                havePrev = true;
            }
            // A jump of more than half a period is the seam, not the path.
            if (wrapU) {
                // With period 1, going from 0.9 to 0.1 gives 0.2 < 0.8, so the offset grows by 1
                // and 1.1 is stored. Going back from 0.1 to 0.9 takes the other branch and removes
                // it.
                if (u + du - pu < pu - u)
                    ou += du;
                else if (u - pu > pu - u + du)
                    ou -= du;
            }
            if (wrapV) {
                if (v + dv - pv < pv - v)
                    ov += dv;
                else if (v - pv > pv - v + dv)
                    ov -= dv;
            }
            p->P[0] = u + ou;
            p->P[1] = v + ov;
            p->P[2] = 0.0;
            // The raw value is kept, not the unwrapped one. After 1.1 was stored for 0.1,
            // comparing a following 0.15 with 1.1 would add a second period.
            pu = u;
            pv = v;
        }
        if (p == list->cpn)
            break;
    }
}

void ag_srf_uv_from_unit(const double* st, AG_SURFACE* srf, double* uv) {
    double d[4];
    if (st == nullptr || uv == nullptr || !utilDomain(srf, d))
        return;
    // The weighted form returns the domain ends exactly at 0 and 1. On [2, 6], 0.25 gives 1.5 +
    // 1.5 = 3.
    uv[0] = (1.0 - st[0]) * d[0] + st[0] * d[2];
    uv[1] = (1.0 - st[1]) * d[1] + st[1] * d[3];
}

int ag_srf_uv_to_unit(double* st, AG_SURFACE* srf, const double* uv) {
    double d[4];
    if (st == nullptr || uv == nullptr || !utilDomain(srf, d))
        return 0;
    int flat = 0;
    for (int i = 0; i < 2; ++i) {
        const double range = d[i + 2] - d[i];
        if (range == 0.0) {
            st[i] = 0.5;
            flat = 1;
        } else {
            // There is no clamping: a parameter outside the domain gives a value outside [0, 1].
            st[i] = (uv[i] - d[i]) / range;
        }
    }
    return flat;
}

int ag_srf_u_on_knot(double u, AG_SURFACE* srf) {
    return utilOnKnot(u, srf, 0);
}

int ag_srf_v_on_knot(double v, AG_SURFACE* srf) {
    return utilOnKnot(v, srf, 1);
}

int ag_srf_curvature_analysis_at(AG_SURFACE* srf, const double* uv, double* k, double (*pdir)[3],
                                 double (*puv)[2], double (*adir)[3], double (*auv)[2],
                                 int* status) {
    if (status != nullptr)
        *status = 0;
    if (srf == nullptr || uv == nullptr)
        return 0;
    // The request and its derivative grid point into these local arrays, so they are valid only
    // during this call.
    double P[3], Su[3], Sv[3], N[3], at[2] = {uv[0], uv[1]};
    AG_DERIV_NODE g[3];
    AG_DERIV_NODE* grid = ag_deriv_grid1_init(&g[0], &g[1], &g[2], P, Su, Sv);
    AG_SRF_EVAL_REQ req;
    ag_srf_eval_req_init(srf, at, P, Su, Sv, N, grid, nullptr, &req);
    // The patch is selected before the analysis runs; non-finite parameters skip the search and
    // leave the current patch alone.
    if (std::isfinite(at[0]) && std::isfinite(at[1]))
        ag_srf_find_patch(at[0], at[1], srf);
    return ag_srf_curvature(&req, nullptr, k, pdir, puv, adir, auv, status);
}

int ag_srf_remove_small_knots(AG_SURFACE* srf) {
    if (srf == nullptr || srf->node0 == nullptr)
        return -1;
    if (srf->dim < 1 || srf->dim > 64)
        return -1;
    std::vector<double> lo(static_cast<size_t>(srf->dim)), hi(lo);
    if (ag_box_get(srf, lo.data(), hi.data()) != 0)
        return -1;
    double diag2 = 0.0;
    for (size_t g = 0; g < lo.size(); ++g)
        diag2 += (hi[g] - lo[g]) * (hi[g] - lo[g]);
    // The tolerance is fixed from the box before any removal and applies to each removal singly,
    // not to their sum. A 3 by 4 by 0 box has diagonal 5 and tolerance 0.0005.
    const double tol = 1e-4 * std::sqrt(diag2);
    for (;;) {
        int dir = 0;
        const double e = ag_srf_best_knot_removal(srf, 3, &dir);
        // Written as a negation so that a NaN error also ends the loop, as does a value of -1 or
        // less.
        if (!(e < tol && e > -1.0))
            return 0;
        int err = 0;
        ag_srf_remove_knot(srf, dir, -1, 0, &err);
        // Knots removed in earlier passes are not put back when a later removal fails.
        if (err != 0)
            return -1;
    }
}
