/*
 * Decides whether a 3-D point lies on a surface within a tolerance, and at which parameters.
 * Analytic types get a closed-form foot, a distance check and then parameter inversion; other
 * surfaces, and analytic ones without a data record, go through the general closest-point search.
 * ag_srf_point_on_uv gives just that answer, while ag_srf_point_test fills a result record and can
 * also compare the point with the iso curves at the knots.
 */
#include "Components/Geometry/IntersectionCurves/agSrfPointTest.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agSplineClass.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <cmath>

using namespace agalg;

namespace {

bool ptFinite3(const double* p) {
    return p != nullptr && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// The closed-form foot and deviation of an analytic surface: 1 with F and
// d, 0 when P has no foot (on a torus's axis), -1 not analytic.
int ptClosedFoot(AG_SURFACE* srf, int type, const double* P, double* F, double* d) {
    void* rec = ag_srf_analytic_data(srf, nullptr);
    if (rec == nullptr)
        return -1;
    double w[3], q[3];
    // The distance is signed except for the cone, so callers compare fabs(d). A point on a
    // cylinder's axis, at a sphere's centre or on the centre circle of a torus's tube also gives
    // 0: no direction to the surface is singled out, and the divisions below would be by zero.
    switch (type) {
    case 1:
    case 21: {
        const auto* p = static_cast<const AG_PLANE_DATA*>(rec);
        ag_v_sub(P, p->origin, w, 3);
        *d = ag_v_dot(w, p->normal, 3);
        ag_v_add_scaled(P, -*d, p->normal, F, 3);
        return 1;
    }
    case 2: {
        const auto* c = static_cast<const AG_CYLINDER_DATA*>(rec);
        ag_v_sub(P, c->C0, w, 3);
        double Q[3];
        ag_v_add_scaled(c->C0, ag_v_dot(w, c->axis, 3), c->axis, Q, 3);
        ag_v_sub(P, Q, q, 3);
        const double l = ag_v_len(q, 3);
        if (l == 0)
            return 0;
        *d = l - c->radius;
        ag_v_add_scaled(Q, c->radius / l, q, F, 3);
        return 1;
    }
    case 3: {
        const auto* c = static_cast<const AG_CONE_DATA*>(rec);
        ag_v_sub(P, c->C0, w, 3);
        ag_v_add_scaled(w, -ag_v_dot(w, c->axis, 3), c->axis, q, 3);
        const double l = ag_v_len(q, 3);
        if (l > 0) {
            double A[3], B[3], g[3], pa[3];
            // A and B are the points of the two end circles on P's side of the axis. The line
            // through them is the cone's ruling in P's half-plane, and P is projected onto it
            // without limiting the result to the stretch between A and B.
            ag_v_add_scaled(c->C0, c->r0 / l, q, A, 3);
            ag_v_add_scaled(c->C1, c->r1 / l, q, B, 3);
            ag_v_sub(B, A, g, 3);
            ag_v_sub(P, A, pa, 3);
            ag_v_add_scaled(A, ag_v_dot(pa, g, 3) / ag_v_dot(g, g, 3), g, F, 3);
        } else {
            ag_v_copy(P, F, 3);
        }
        *d = ag_v_dist(F, P, 3);
        return 1;
    }
    case 4: {
        const auto* s = static_cast<const AG_SPHERE_DATA*>(rec);
        ag_v_sub(P, s->centre, w, 3);
        const double l = ag_v_len(w, 3);
        if (l == 0)
            return 0;
        *d = l - s->radius;
        ag_v_add_scaled(s->centre, s->radius / l, w, F, 3);
        return 1;
    }
    case 5: {
        const auto* t = static_cast<const AG_TORUS_DATA*>(rec);
        ag_v_sub(P, t->centre, w, 3);
        ag_v_add_scaled(w, -ag_v_dot(w, t->axis, 3), t->axis, q, 3);
        const double l = ag_v_len(q, 3);
        if (l == 0)
            return 0;
        // c leads to the nearest point of the tube's centre circle and e from there to P. With
        // major 5, minor 1 and P 7 out in the equatorial plane, e has length 2, d = 1 and F lies 6
        // from the centre.
        double c[3], e[3];
        ag_v_scale(t->major / l, q, c, 3);
        ag_v_sub(w, c, e, 3);
        const double le = ag_v_len(e, 3);
        if (le == 0)
            return 0;
        *d = le - t->minor;
        for (int i = 0; i < 3; ++i)
            F[i] = t->centre[i] + c[i] + t->minor / le * e[i];
        return 1;
    }
    default:
        return -1;
    }
}

// Inverts a foot from ptClosedFoot to parameters. F has already passed the caller's distance
// check, so ag_tol_point is used here in place of the caller's tolerance; the status in st is
// discarded.
int ptClosedUv(AG_SURFACE* srf, int type, const double* F, double* u, double* v) {
    int st = 0;
    switch (type) {
    case 1:
        return ag_plane_point_uv(srf, F, u, v, ag_tol_point, &st);
    case 21:
        return ag_bilinear_point_uv(srf, F, u, v, ag_tol_point) != 0 ? 1 : 0;
    case 2:
        return ag_cylinder_point_uv(srf, F, u, v, ag_tol_point, &st);
    case 3:
        return ag_cone_point_uv(srf, F, u, v, ag_tol_point, &st);
    case 4:
        return ag_sphere_point_uv(srf, F, u, v, ag_tol_point, &st);
    case 5:
        return ag_torus_point_uv(srf, F, u, v, ag_tol_point, &st);
    default:
        return 0;
    }
}

// Keep this list in step with the cases of both switches above. ptClosedFoot answers -1 for a type
// it lacks, which sends callers to the general search.
bool ptAnalytic(int type) {
    return type == 1 || type == 21 || (type >= 2 && type <= 5);
}

// P on the iso curve at every distinct knot of one direction; the first
// hit is recorded.
int ptIsoWalk(AG_SURFACE* srf, int dir, const double* P, double tol, int* on, double* at,
              AG_SPLINE_POINT_HITS* hits) {
    *on = 0;
    *at = 0;
    *hits = AG_SPLINE_POINT_HITS{};
    double last = 0;
    // Without the flag, a first knot equal to the initial 0 of last would be skipped as a repeat.
    // Knots 0, 0.5, 0.5, 1 give curves at 0, 0.5 and 1.
    bool first = true;
    int guard = 0;
    for (AG_SNODE* nd = srf->node0; nd != nullptr && guard < 100000; ++guard) {
        const double k = dir == 0 ? *nd->u : *nd->v;
        const double end = dir == 0 ? *srf->noden->u : *srf->noden->v;
        if (k > end)
            break;
        if (first || k != last) {
            first = false;
            last = k;
            AG_SPLINE* iso =
                dir == 0 ? ag_srf_iso_u(k, srf, nullptr) : ag_srf_iso_v(k, srf, nullptr);
            if (iso == nullptr)
                return 0;
            double t = 0;
            const int r = ag_spline_point_on(iso, P, tol, &t);
            if (r > 0) {
                AG_SPLINE_POINT_HIT& h = hits->hit[0];
                h.found = 1;
                h.t = t;
                ag_eval_point(t, iso, h.P);
                h.dist = ag_v_dist(h.P, P, 3);
                *on = 1;
                *at = k;
            }
            // The curve is built anew for each distinct knot and released before the hit is acted
            // on, so an early return does not leak it; the hit's data has been stored by then.
            ag_free(&iso);
            if (*on != 0)
                return 1;
        }
        nd = dir == 0 ? nd->unext : nd->vnext;
    }
    return 0;
}

} // namespace

int ag_srf_point_on_knot_iso(AG_SURFACE* srf, const double* P, AG_SRF_POINT_TEST* out, double tol) {
    if (out == nullptr || !srfUsable(srf) || srf->dim != 3 || !ptFinite3(P))
        return 0;
    // Both walks run before their results are combined, because calling them directly inside ||
    // would skip the v direction after a u hit and leave its fields unwritten.
    const int a = ptIsoWalk(srf, 0, P, tol, &out->on_u_iso, &out->u_iso, &out->u_iso_hits);
    const int b = ptIsoWalk(srf, 1, P, tol, &out->on_v_iso, &out->v_iso, &out->v_iso_hits);
    return a != 0 || b != 0 ? 1 : 0;
}

int ag_srf_point_on_uv(AG_SURFACE* srf, const double* P, double* u, double* v, double tol,
                       double* dist, int* err) {
    if (err != nullptr)
        *err = 0;
    if (!srfUsable(srf) || srf->dim != 3 || !ptFinite3(P) || u == nullptr || v == nullptr)
        return 0;
    const int type = ag_srf_analytic_type(srf);
    if (ptAnalytic(type)) {
        double F[3], d = 0;
        const int r = ptClosedFoot(srf, type, P, F, &d);
        if (r == 0)
            return 0;
        if (r > 0) {
            if (dist != nullptr)
                *dist = d;
            if (std::fabs(d) > tol)
                return 0;
            return ptClosedUv(srf, type, F, u, v);
        }
    }
    // Incoming *u and *v are read here, so they must hold values before the call. Unlike the
    // analytic branch, this one writes them back even when the point proves too far away.
    double uv[2] = {*u, *v}, F[3];
    int e = 0;
    const int s = ag_srf_closest_uv(srf, P, uv, &e);
    if (err != nullptr)
        *err = e;
    if (s == 0 || ag_srf_point(uv[0], uv[1], srf, F) < 0)
        return 0;
    const double d = ag_v_dist(F, P, 3);
    *u = uv[0];
    *v = uv[1];
    if (dist != nullptr)
        *dist = d;
    return tol < d ? 0 : s;
}

int ag_srf_point_test(const double* P, AG_SURFACE* srf, double tol, double* uv,
                      AG_SRF_POINT_TEST* out, int* err) {
    if (err != nullptr)
        *err = 0;
    // The record is cleared before the other inputs are checked, so a rejected input does not
    // leave a former result in it.
    if (out == nullptr)
        return 0;
    *out = AG_SRF_POINT_TEST{};
    if (!srfUsable(srf) || srf->dim != 3 || !ptFinite3(P) || uv == nullptr)
        return 0;
    const int type = ag_srf_analytic_type(srf);
    if (ptAnalytic(type)) {
        double F[3], d = 0;
        const int r = ptClosedFoot(srf, type, P, F, &d);
        if (r == 0)
            return 0;
        if (r > 0) {
            out->dist = d;
            if (std::fabs(d) > tol)
                return 0;
            out->on_surface = ptClosedUv(srf, type, F, &uv[0], &uv[1]) != 0 ? 1 : 0;
            out->uv[0] = uv[0];
            out->uv[1] = uv[1];
            ag_v_copy(F, out->foot, 3);
            // Runs whether or not the inversion succeeded, so a hit on an iso curve can return 1
            // while on_surface is 0.
            const int iso = ag_srf_point_on_knot_iso(srf, P, out, tol);
            return out->on_surface != 0 || iso != 0 ? 1 : 0;
        }
    }
    int e = 0;
    const int s = ag_srf_closest_uv(srf, P, uv, &e);
    if (err != nullptr)
        *err = e;
    // On the general branch the iso curves are a fallback for a failed search or a foot beyond the
    // tolerance. A point found on the surface leaves the iso fields cleared, and a 1 from the
    // fallback comes with on_surface 0.
    if (s == 0 || ag_srf_point(uv[0], uv[1], srf, out->foot) < 0)
        return ag_srf_point_on_knot_iso(srf, P, out, tol);
    out->uv[0] = uv[0];
    out->uv[1] = uv[1];
    out->dist = ag_v_dist(out->foot, P, 3);
    if (tol < out->dist)
        return ag_srf_point_on_knot_iso(srf, P, out, tol);
    out->on_surface = 1;
    return 1;
}
