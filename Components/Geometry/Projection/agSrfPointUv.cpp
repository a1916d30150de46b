/*
 * Turns a space point into surface parameters, by closed formulas where the surface has a
 * recognised shape and by projection otherwise. For round shapes the point is split into a part
 * along the axis and a radial part; the first gives the straight or meridian parameter, the second
 * is scaled onto a reference circle and inverted as a rational quadratic arc. The dispatchers near
 * the end pick the routine by analytic type. Zero means no accepted parameters, though some
 * routines have written u and v by then. The bilinear routine works on the surface's current patch
 * and puts that node back after evaluating.
 */
#include "Components/Geometry/Projection/agSrfPointUv.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agConicSpan.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <algorithm>
#include <cmath>

using namespace agalg;

namespace {

bool uvFinite3(const double* p) {
    return p != nullptr && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// Snaps x onto lo, then hi, within tol.
double uvSnap(double x, double lo, double hi, double tol) {
    // A value just outside the range is pulled onto its end, so range tests that follow accept it.
    // With lo 0, hi 1 and tol 0.001, 1.0004 becomes 1. When both ends are within tol, lo wins.
    if (std::fabs(x - lo) <= tol)
        return lo;
    if (std::fabs(x - hi) <= tol)
        return hi;
    return x;
}

// The cached description of the surface when it is of the given type.
template <class T> const T* uvRecord(AG_SURFACE* srf, int type, int* status, const double* P) {
    if (status != nullptr)
        *status = 0;
    // The cast below relies on this type test: the cached data is untyped, and each type number
    // has its own record layout. Status was cleared first, so a refusal here leaves it 0.
    if (srf == nullptr || !uvFinite3(P) || ag_srf_analytic_type(srf) != type)
        return nullptr;
    return static_cast<const T*>(ag_srf_analytic_data(srf, status));
}

int uvConics(const AG_CONIC_SPAN* spans, int count, const double* P, double* t, double tol) {
    // At most five spans are read, however large count is.
    return ag_conics_point_param(spans, std::min(count, 5), P, t, tol);
}

// The angular parameter of a point whose radial offset from the axis is h
// (length rho): the point at radius r about c in the direction of h.
int uvAngle(const AG_CONIC_SPAN* spans, int count, const double* c, double r, const double* h,
            double rho, double* t, double tol) {
    double Q[3];
    // Moving radially keeps the angle and changes the radius only: h = (3, 4, 0) with rho 5 and r
    // 10 gives c + (6, 8, 0). The division needs rho above zero, so callers deal with points on
    // the axis first.
    ag_v_add_scaled(c, r / rho, h, Q, 3);
    return uvConics(spans, count, Q, t, tol);
}

} // namespace

void ag_arc_desc_from_span(const AG_CONIC_SPAN* s, AG_ARC_DESC* a) {
    if (s == nullptr || a == nullptr)
        return;
    const double* d = s->data;
    a->dim = s->dim;
    for (int i = 0; i < 3; ++i) {
        // The three control points sit four doubles apart in the span data and their fourth slot
        // is passed over, while the legs A and B are packed three apart.
        a->P0[i] = d[i];
        a->P1[i] = d[4 + i];
        a->P2[i] = d[8 + i];
        a->A[i] = d[12 + i];
        a->B[i] = d[15 + i];
    }
    a->w0 = d[18];
    a->w1 = d[19];
    a->w2 = d[20];
    a->gaa = d[21];
    a->gab = d[22];
    a->gbb = d[23];
    a->k = d[26];
    a->t0 = d[31];
    a->t1 = d[32];
    a->det = d[33];
}

void ag_quad_weights_split(double w0, double w1, double w2, double s, double* a, double* b,
                           double* ws) {
    // One de Casteljau pass over the weights: a and b become the inner weights of the two halves
    // and ws the weight at the split. Weights 1, 0.5, 1 at s = 0.5 give 0.75 for all three.
    const double x = (1 - s) * w0 + s * w1, y = (1 - s) * w1 + s * w2;
    if (a != nullptr)
        *a = x;
    if (b != nullptr)
        *b = y;
    if (ws != nullptr)
        *ws = (1 - s) * x + s * y;
}

// Works on the leg from the end E to the middle control point P1, with D pointing from P1 to E. mu
// is how far P's foot has moved from E along that leg, as a fraction. Returns 0 with refined
// values, 1 at E or before it, 2 at P1 or beyond, and 3 for a degenerate leg or denominator; after
// 3 the outputs may be unset or partly set.
int ag_arc_end_refine(const double* E, const double* D, const double* F, const double* P1,
                      double we, double w1, double wf, const double* P, double* mu, double* sigma,
                      double* K) {
    const double s2 = ag_v_dot(D, D, 3);
    if (s2 < ag_tol_point2)
        return 3;
    double w[3];
    ag_v_sub(P, P1, w, 3);
    const double lambda = ag_v_dot(w, D, 3) / s2;
    *mu = 1 - lambda;
    if (*mu < ag_tol_param) {
        *mu = *sigma = *K = 0;
        return 1;
    }
    if (*mu > 1 - ag_tol_param) {
        *mu = *sigma = *K = 1;
        return 2;
    }
    *sigma = *mu * we / (*mu * we + lambda * w1);
    // sigma, set just above, is the parameter at which the weighted leg reaches fraction mu. With
    // we = 1, w1 = 0.5 and mu = 0.2 it is 0.2 / (0.2 + 0.4) = 1/3, and splitting the leg there
    // leads back to 0.2.
    const double Fw = *mu * we * wf;
    double fe[3];
    ag_v_sub(F, E, fe, 3);
    const double c = -ag_v_dot(fe, D, 3) / s2;
    const double I = 2 * lambda * w1 * w1 + c * Fw;
    if (std::fabs(I) < ag_eps10)
        return 3;
    *K = std::clamp((w1 * w1 * (1 - *mu * *mu) + Fw * *mu) / I, 0.0, 1.0);
    return 0;
}

// Writes P as l P0 + n P1 + m P2, tests it against the arc's implicit equation, then recovers the
// parameter from the ratio of m to l. A zero det, which would leave the weights undefined, is
// refused at once. On a 0 return t is untouched.
int ag_arc_point_param(AG_ARC_DESC a, double tol, const double* P, double* t) {
    if (a.det == 0 || !uvFinite3(P) || t == nullptr)
        return 0;
    double w[3];
    ag_v_sub(P, a.P1, w, 3);
    const double wa = ag_v_dot(w, a.A, 3), wb = ag_v_dot(w, a.B, 3);
    // Solves w = l A + m B from the dot products with both legs. The signs fit a det stored as gab
    // * gab - gaa * gbb, so changing that sign would flip both weights.
    double l = (wb * a.gab - wa * a.gbb) / a.det;
    double m = (wa * a.gab - wb * a.gaa) / a.det;
    double n = 1 - l - m;
    // Rounding can push a point on the triangle's border slightly outside; negatives above -1e-7
    // count as zero so that such points, the arc's ends among them, pass the test below.
    for (double* x : {&l, &m, &n})
        if (*x > -1e-7 && *x < 0)
            *x = 0;
    if (l < 0 || m < 0 || n < 0)
        return 0;
    // On the arc l m = k n n holds; with equal weights k is 0.25, and the middle point has l = m =
    // 0.25, n = 0.5. The residual is a product of barycentric weights, not a length. Requiring l +
    // m above zero also guards the next division and keeps points at P1 out.
    if (std::fabs(l * m - a.k * n * n) > tol || l + m < ag_eps10)
        return 0;
    const double rho = m / (l + m);
    // The sub-arc formula near an end: R of the piece [0, sigma] of the arc.
    auto subArc = [](double sigma, double K, double we, double w1, double wf) {
        double ws = 0;
        ag_quad_weights_split(we, w1, wf, sigma, nullptr, nullptr, &ws);
        const double a1 = std::sqrt(K * we);
        return sigma * a1 / (a1 + std::sqrt((1 - K) * ws));
    };
    double R = -1;
    // Close to an end one weight is nearly zero and its square root magnifies rounding, so the
    // parameter is taken from the position along the end leg instead. R stays -1, and the general
    // formula takes over, when the refinement is degenerate or mu reaches 0.25.
    if (rho < 0.01 || rho > 0.99) {
        const bool start = rho < 0.01;
        const double* E = start ? a.P0 : a.P2;
        const double* F = start ? a.P2 : a.P0;
        const double* D = start ? a.A : a.B;
        const double we = start ? a.w0 : a.w2, wf = start ? a.w2 : a.w0;
        double mu = 0, sigma = 0, K = 0;
        const int r = ag_arc_end_refine(E, D, F, a.P1, we, a.w1, wf, P, &mu, &sigma, &K);
        if (r == 1)
            R = start ? 0.0 : 1.0;
        else if (r == 0 && mu < 0.25) {
            const double s = subArc(sigma, K, we, a.w1, wf);
            // The work at the far end runs backwards from P2, so its result is measured from there
            // and has to be turned round.
            R = start ? s : 1 - s;
        }
    }
    if (R < 0) {
        // Both forms solve R / (1 - R) = sqrt(m w0 / (l w2)); the choice computes the smaller
        // share directly near either end. With equal weights, l = 0.64 and m = 0.04, R is 0.2 /
        // (0.8 + 0.2) = 0.2.
        if (l >= 0.5)
            R = m == 0 ? 0.0 : std::sqrt(m * a.w0) / (std::sqrt(l * a.w2) + std::sqrt(m * a.w0));
        else
            R = l == 0 ? 1.0
                       : 1 - std::sqrt(l * a.w2) / (std::sqrt(m * a.w0) + std::sqrt(l * a.w2));
    }
    double x = a.t0 + R * (a.t1 - a.t0);
    if (std::fabs(x - a.t0) <= ag_tol_param)
        x = a.t0;
    else if (std::fabs(x - a.t1) <= ag_tol_param)
        x = a.t1;
    *t = x;
    return 1;
}

int ag_arcs_point_param(const AG_ARC_DESC* arcs, int count, const double* P, double* t,
                        double tol) {
    if (arcs == nullptr)
        return 0;
    // The first arc that accepts P wins, so a point shared by two arcs takes its parameter from
    // the earlier one, and the seam of a closed chain resolves to the first arc.
    for (int i = 0; i < count; ++i)
        if (ag_arc_point_param(arcs[i], tol, P, t) != 0)
            return 1;
    return 0;
}

int ag_conics_point_param(const AG_CONIC_SPAN* spans, int count, const double* P, double* t,
                          double tol) {
    if (spans == nullptr)
        return 0;
    // Same search and same order as for ready descriptions, but each span is unpacked only when
    // its turn comes. t is written by the accepting arc alone.
    for (int i = 0; i < count; ++i) {
        AG_ARC_DESC a;
        ag_arc_desc_from_span(&spans[i], &a);
        if (ag_arc_point_param(a, tol, P, t) != 0)
            return 1;
    }
    return 0;
}

int ag_plane_point_uv(AG_SURFACE* srf, const double* P, double* u, double* v, double tol,
                      int* status) {
    const AG_PLANE_DATA* a = uvRecord<AG_PLANE_DATA>(srf, 1, status, P);
    double dom[4];
    if (a == nullptr || u == nullptr || v == nullptr || ag_domain(srf, dom) != 0)
        return 0;
    const AG_PLANE_DATA& d = *a;
    // This is the determinant of the two edge vectors' dot products; zero means U and V do not
    // span a plane, and the divisions below would fail.
    const double gdet = d.gram[3];
    if (gdet == 0)
        return 0;
    double w[3];
    ag_v_sub(P, d.origin, w, 3);
    if (std::fabs(ag_v_dot(w, d.normal, 3)) > tol)
        return 0;
    const double wa = ag_v_dot(w, d.U, 3), wb = ag_v_dot(w, d.V, 3);
    // s and t are fractions along U and V, found from a two by two system. For U = (2, 0, 0), V =
    // (0, 4, 0) and w = (1, 1, 0) the products are 2 and 4, giving s = 0.5 and t = 0.25.
    const double s = (wb * d.gram[2] - wa * d.gram[1]) / gdet;
    const double t = (wa * d.gram[2] - wb * d.gram[0]) / gdet;
    *u = uvSnap(dom[0] + s * (dom[2] - dom[0]), dom[0], dom[2], ag_tol_param);
    *v = uvSnap(dom[1] + t * (dom[3] - dom[1]), dom[1], dom[3], ag_tol_param);
    // The range is tested after snapping, so a point a hair past an edge is accepted. On refusal u
    // and v already hold the values outside.
    return *u >= dom[0] && *u <= dom[2] && *v >= dom[1] && *v <= dom[3] ? 1 : 0;
}

int ag_cylinder_point_uv(AG_SURFACE* srf, const double* P, double* u, double* v, double tol,
                         int* status) {
    const AG_CYLINDER_DATA* a = uvRecord<AG_CYLINDER_DATA>(srf, 2, status, P);
    double dom[4];
    if (a == nullptr || u == nullptr || v == nullptr || ag_domain(srf, dom) != 0)
        return 0;
    const AG_CYLINDER_DATA& c = *a;
    const bool axisU = c.direction == 1;
    const double p0 = axisU ? dom[0] : dom[1], p1 = axisU ? dom[2] : dom[3];
    double w[3];
    ag_v_sub(P, c.C0, w, 3);
    const double b = ag_v_dot(w, c.axis, 3);
    // The height above C0 maps linearly onto the axis parameter: height 10, domain 0 to 1 and b =
    // 2.5 give 0.25. The snap width grows with the domain's length.
    const double x = uvSnap(p0 + b / c.height * (p1 - p0), p0, p1, ag_tol_param * (p1 - p0));
    if (x < p0 || x > p1)
        return 0;
    double S[3], q[3];
    // S is P slid along the axis into the plane of the base circle, where the conic spans can be
    // searched.
    ag_v_add_scaled(P, -b, c.axis, S, 3);
    // A point off the cylinder is refused here: the arcs' own test cannot
    // tell it near an arc's end, where every point of the end leg passes.
    ag_v_sub(S, c.C0, q, 3);
    if (std::fabs(ag_v_len(q, 3) - c.radius) > tol)
        return 0;
    double y = 0;
    if (uvConics(c.conics, c.spans, S, &y, tol) == 0)
        y = 0;
    *u = axisU ? x : y;
    *v = axisU ? y : x;
    return 1;
}

int ag_cone_point_uv(AG_SURFACE* srf, const double* P, double* u, double* v, double tol,
                     int* status) {
    const AG_CONE_DATA* a = uvRecord<AG_CONE_DATA>(srf, 3, status, P);
    double dom[4];
    if (a == nullptr || u == nullptr || v == nullptr || ag_domain(srf, dom) != 0)
        return 0;
    const AG_CONE_DATA& c = *a;
    const bool axisU = c.direction == 1 || c.direction == 3;
    const double p0 = axisU ? dom[0] : dom[1], p1 = axisU ? dom[2] : dom[3];
    double w[3];
    ag_v_sub(P, c.C0, w, 3);
    const double e = ag_v_dot(w, c.axis, 3);
    // The axis parameter runs the way the surface does along the axis.
    double S0[3], Sn[3];
    if (ag_srf_point(dom[0], dom[1], srf, S0) < 0 || ag_srf_point(dom[2], dom[3], srf, Sn) < 0)
        return 0;
    double dn[3];
    ag_v_sub(Sn, S0, dn, 3);
    const double H = c.height;
    // Either formula measures e from C0; only the end where the parameter starts differs. For H =
    // 10, e = 2 and a domain 0 to 1 they give 0.2 and 0.8.
    double x = ag_v_dot(dn, c.axis, 3) > 0 ? p0 + e * (p1 - p0) / H : p1 + e * (p0 - p1) / H;
    const double snap = ag_tol_param * (p1 - p0);
    x = uvSnap(x, p0, p1, snap);
    if (x < p0 || x > p1)
        return 0;
    double q[3];
    ag_v_add_scaled(w, -e, c.axis, q, 3);
    const double rho = ag_v_len(q, 3);
    // The radius expected at height e is interpolated between r0 and r1: r0 = 0, r1 = 5, H = 10
    // and e = 4 give 2. This test uses a fixed 1e-7 rather than tol.
    if (std::fabs(rho - ((H - e) * c.r0 + e * c.r1) / H) > 1e-7)
        return 0;
    double y = 0;
    // At the apex there is no radial direction, so the angle takes the domain's start. That holds
    // only if the cone closes at C0. Away from the axis the angle is read on the circle at C1,
    // since r0 may be zero.
    if (rho < snap) {
        if (c.r0 >= snap)
            return 0;
        y = axisU ? dom[1] : dom[0];
    } else if (uvAngle(c.conics, c.spans, c.C1, c.r1, q, rho, &y, tol) == 0) {
        y = 0;
    }
    *u = axisU ? x : y;
    *v = axisU ? y : x;
    return 1;
}

int ag_sphere_point_uv(AG_SURFACE* srf, const double* P, double* u, double* v, double tol,
                       int* status) {
    const AG_SPHERE_DATA* a = uvRecord<AG_SPHERE_DATA>(srf, 4, status, P);
    if (a == nullptr || u == nullptr || v == nullptr)
        return 0;
    const AG_SPHERE_DATA& s = *a;
    double w[3], h[3], M[3];
    ag_v_sub(P, s.centre, w, 3);
    const double t = ag_v_dot(w, s.axis, 3);
    ag_v_add_scaled(w, -t, s.axis, h, 3);
    const double rho = ag_v_len(h, 3);
    if (std::fabs(ag_v_len(w, 3) - s.radius) > tol)
        return 0;
    // M is P turned about the axis into the half-plane of ref, where the meridian arcs lie. With
    // the centre at the origin, axis z and ref x, (0, 3, 4) becomes (3, 0, 4).
    for (int i = 0; i < 3; ++i)
        M[i] = s.centre[i] + rho * s.ref[i] + t * s.axis[i];
    AG_ARC_DESC first;
    if (s.direction == 1) {
        // u around the axis (set 1), v along the meridian (set 2).
        if (uvConics(s.conics2, s.spans2, M, v, tol) == 0)
            *v = 0;
        // At a pole every angle names the same point; the start of the first span is chosen, which
        // also avoids dividing by a vanishing rho.
        if (rho < ag_sqrt_eps) {
            ag_arc_desc_from_span(&s.conics1[0], &first);
            *u = first.t0;
            return 1;
        }
        return uvAngle(s.conics1, s.spans1, s.centre1, s.radius1, h, rho, u, tol);
    }
    // Mirror of the case above with the two sets exchanged: the meridian runs in u and the turn
    // about the axis in v.
    if (uvConics(s.conics1, s.spans1, M, u, tol) == 0)
        *u = 0;
    if (rho < ag_sqrt_eps) {
        ag_arc_desc_from_span(&s.conics2[0], &first);
        *v = first.t0;
        return 1;
    }
    return uvAngle(s.conics2, s.spans2, s.centre2, s.radius2, h, rho, v, tol);
}

int ag_torus_point_uv(AG_SURFACE* srf, const double* P, double* u, double* v, double tol,
                      int* status) {
    const AG_TORUS_DATA* a = uvRecord<AG_TORUS_DATA>(srf, 5, status, P);
    if (a == nullptr || u == nullptr || v == nullptr)
        return 0;
    const AG_TORUS_DATA& s = *a;
    double w[3], h[3], M[3];
    ag_v_sub(P, s.centre, w, 3);
    const double t = ag_v_dot(w, s.axis, 3);
    ag_v_add_scaled(w, -t, s.axis, h, 3);
    const double d = ag_v_len(h, 3);
    // The distance to the tube's centre circle must equal the minor radius: major 5, minor 2, d =
    // 6.2 and t = 1.6 give hypot(1.2, 1.6) = 2. A point on the axis is refused, so the angle step
    // never divides by zero.
    if (d == 0 || std::fabs(std::hypot(d - s.major, t) - s.minor) > tol)
        return 0;
    for (int i = 0; i < 3; ++i)
        M[i] = s.centre[i] + d * s.ref[i] + t * s.axis[i];
    // Both parameters must be found. The meridian one is looked up first and may already be
    // written when the angle fails.
    if (s.direction == 1)
        return uvConics(s.conics2, s.spans2, M, v, tol) != 0 &&
                       uvAngle(s.conics1, s.spans1, s.centre1, s.radius1, h, d, u, tol) != 0
                   ? 1
                   : 0;
    return uvConics(s.conics1, s.spans1, M, u, tol) != 0 &&
                   uvAngle(s.conics2, s.spans2, s.centre2, s.radius2, h, d, v, tol) != 0
               ? 1
               : 0;
}

int ag_revolution_point_uv(AG_SURFACE* srf, const double* P, double* u, double* v, double tol,
                           int* status, AG_SRF_REV_DATA* rec) {
    const AG_SRF_REV_DATA* cached = uvRecord<AG_SRF_REV_DATA>(srf, 6, status, P);
    if (cached == nullptr || u == nullptr || v == nullptr)
        return 0;
    // A record supplied by the caller is derived again only if it belongs to another surface, so
    // it can be kept across many points. The cached record must exist even when rec is used.
    if (rec != nullptr && rec->srf != srf && ag_srf_rev_data_derive(srf, rec) == 0)
        return 0;
    const AG_SRF_REV_DATA& r = rec != nullptr ? *rec : *cached;
    double w[3], h[3], M[3];
    ag_v_sub(P, r.centre, w, 3);
    const double t = ag_v_dot(w, r.axis, 3);
    ag_v_add_scaled(w, -t, r.axis, h, 3);
    const double d = ag_v_len(h, 3);
    for (int i = 0; i < 3; ++i)
        M[i] = r.centre[i] + d * r.ref[i] + t * r.axis[i];
    // The profile runs in v (direction 1) or in u; the point turned into
    // the profile's half-plane lies on it.
    const bool profileV = r.direction == 1;
    AG_SPLINE* profile = const_cast<AG_SPLINE*>(profileV ? &r.vrow.bs : &r.urow.bs);
    double s = 0, X[3];
    int flag = 0;
    // The closest parameter alone does not prove that M lies on the profile; evaluating there and
    // measuring the gap does.
    if (ag_spline_closest_param(profile, M, &s, &flag) == 0 || ag_eval_point(s, profile, X) < 0 ||
        ag_v_dist(X, M, 3) > tol)
        return 0;
    double a = 0;
    // On the axis the angle is free and takes the first span's start. u and v are written only
    // after both parts succeed, so a failed call keeps the caller's values.
    if (d < ag_sqrt_eps) {
        AG_ARC_DESC first;
        ag_arc_desc_from_span(&r.conics[0], &first);
        a = first.t0;
    } else if (uvAngle(r.conics, r.spans, r.centre, r.radius, h, d, &a, tol) == 0) {
        return 0;
    }
    *u = profileV ? a : s;
    *v = profileV ? s : a;
    return 1;
}

int ag_bilinear_point_uv(AG_SURFACE* srf, const double* P, double* u, double* v, double tol) {
    if (u == nullptr || v == nullptr)
        return 0;
    *u = *v = 1e15;
    if (!srfUsable(srf) || srf->dim != 3 || srf->mu != 1 || srf->mv != 1 || !uvFinite3(P))
        return 0;
    double dom[4];
    if (ag_domain(srf, dom) != 0)
        return 0;
    // A one-patch surface restarts at its first node. With more patches the current node decides
    // which patch is inverted, so it must already be the wanted one.
    if (srf->node == nullptr || (srf->nu == 1 && srf->nv == 1))
        srf->node = srf->node0;
    AG_SNODE* c = srf->node;
    if (c->unext == nullptr || c->vnext == nullptr || c->unext->vnext == nullptr)
        return 0;
    double Q[3], Nn[3];
    if (ag_srf_mid_normal(srf, Q, Nn) < 0)
        return 0;
    srf->node = c;
    auto corner = [&](AG_SNODE* nd, double* X) {
        // Homogeneous points are stored multiplied by their weight and must be divided by it
        // before corners are compared or subtracted.
        const double wgt = srfRational(srf) ? nd->Pw[3] : 1.0;
        const double f = srfHomogeneous(srf) && wgt != 0 ? 1 / wgt : 1.0;
        for (int i = 0; i < 3; ++i)
            X[i] = nd->Pw[i] * f;
    };
    double P00[3], P10[3], P11[3], P01[3];
    corner(c, P00);
    corner(c->unext, P10);
    corner(c->unext->vnext, P11);
    corner(c->vnext, P01);
    const double ua = *c->u, ub = *c->unext->u, va = *c->v, vb = *c->vnext->v;
    int code = 1;
    const double* collapsed = nullptr;
    int side = 0;
    // Coinciding neighbours mean an edge has shrunk to a point: 2 is the low v edge, 3 high u, 4
    // high v and 5 low u. If edges from both groups collapse, the later test decides.
    if (ag_v_eq_rel(P00, P10, 3))
        side = 2, collapsed = P00;
    else if (ag_v_eq_rel(P10, P11, 3))
        side = 3, collapsed = P10;
    if (ag_v_eq_rel(P11, P01, 3))
        side = 4, collapsed = P11;
    else if (ag_v_eq_rel(P01, P00, 3))
        side = 5, collapsed = P01;
    double Pp[3];
    ag_v_copy(P, Pp, 3);
    double w[3];
    ag_v_sub(P, Q, w, 3);
    const double planeDist = std::fabs(ag_v_dot(w, Nn, 3));
    // The equations below work within one plane, so P is first dropped onto the plane through the
    // patch's mid point; its distance from that plane is judged at the end.
    if (planeDist > ag_eps * ag_v_len(P, 3))
        ag_v_add_scaled(P, -ag_v_dot(w, Nn, 3), Nn, Pp, 3);
    double s[2] = {1e15, 1e15}, t[2] = {1e15, 1e15};
    int ns = 0, nt = 0;
    if (collapsed != nullptr && ag_v_eq_rel(Pp, collapsed, 3)) {
        // All points of the collapsed edge coincide, so one of its ends is returned: s = 1, t = 0
        // for side 3, and s = 0, t = 1 for side 4. The edge number becomes the return code.
        s[0] = side == 3 ? 1 : 0;
        t[0] = side == 4 ? 1 : 0;
        ns = nt = 1;
        code = side;
    } else {
        auto triple = [&](const double* x, const double* y) {
            double c3[3];
            ag_v_cross(y, Nn, c3);
            return ag_v_dot(x, c3, 3);
        };
        auto solve = [&](const double* a0, const double* a1, const double* b0, const double* b1,
                         double* roots) {
            // Edges a0 -> a1 (at 0) and b0 -> b1 (at 1) of the other direction.
            double e1[3], e2[3], f0[3], f1[3];
            ag_v_sub(a1, a0, e1, 3);
            ag_v_sub(b1, b0, e2, 3);
            ag_v_sub(a0, Pp, f0, 3);
            ag_v_sub(b0, Pp, f1, 3);
            // At the wanted fraction x, the points on both edges and Pp are in line, so the triple
            // product of f0 + x e1 and f1 + x e2 vanishes. In a unit square with Pp = (0.25, 0.5),
            // A2 = 0, A1 = 1 and A0 = -0.25, so x = 0.25.
            const double A2 = triple(e1, e2);
            const double A1 = triple(e1, f1) + triple(f0, e2);
            const double A0 = triple(f0, f1);
            // Parallel edges remove the square term and leave a linear equation. If its slope
            // vanishes too, no fraction can be singled out.
            if (std::fabs(A2) <= ag_eps10 * std::fabs(A1)) {
                if (std::fabs(A1) <= ag_eps10 * std::fabs(A0))
                    return 0;
                roots[0] = -A0 / A1;
                return 1;
            }
            double r[2];
            const int k = ag_quadratic_roots(1, A1 / A2, A0 / A2, r);
            if (k <= 0) {
                // Without a real root the parabola's vertex is used; it is the double root when
                // only rounding made the discriminant negative.
                roots[0] = -A1 / (2 * A2);
                return 1;
            }
            roots[0] = r[0];
            if (k == 2)
                roots[1] = r[1];
            return k;
        };
        ns = solve(P00, P10, P01, P11, s);
        // Swapping the roles of the edges gives the other parameter. The two equations are solved
        // apart, so with two roots it is still open which s belongs to which t.
        nt = solve(P00, P01, P10, P11, t);
        if (ns == 0 || nt == 0)
            code = 0;
    }
    auto mapU = [&](double x) { return x == 1e15 ? x : ua + x * (ub - ua); };
    auto mapV = [&](double x) { return x == 1e15 ? x : va + x * (vb - va); };
    double bu = mapU(s[0]), bv = mapV(t[0]);
    // The bilinear map can fold outside the patch, so a pair outside it
    // may give the very same point: pairs inside the patch come first,
    // then the nearer one (ties keep the earlier pair).
    auto inside = [&](double cu, double cv) {
        const double eu = ag_tol_param * (ub - ua), ev = ag_tol_param * (vb - va);
        return cu >= ua - eu && cu <= ub + eu && cv >= va - ev && cv <= vb + ev;
    };
    if (ns > 0 && nt > 0 && (ns == 2 || nt == 2)) {
        double X[3];
        // A first pair that lies inside the patch and evaluates within tol of P is kept; otherwise
        // the pairs, at most four, are compared.
        if (!inside(bu, bv) || (ag_srf_point(bu, bv, srf, X) >= 0 && ag_v_dist(X, P, 3) > tol)) {
            double best = -1;
            bool bestInside = false;
            for (int j = 0; j < nt; ++j)
                for (int i = 0; i < ns; ++i) {
                    const double cu = mapU(s[i]), cv = mapV(t[j]);
                    if (ag_srf_point(cu, cv, srf, X) < 0)
                        continue;
                    const double dd = ag_v_dist(X, P, 3);
                    const bool in = inside(cu, cv);
                    if (best < 0 || (in && !bestInside) || (in == bestInside && dd < best)) {
                        best = dd;
                        bestInside = in;
                        bu = cu;
                        bv = cv;
                    }
                }
        }
    }
    srf->node = c;
    // A point too far from the plane gets code 0, even though its dropped image has parameters,
    // which are still written below.
    if (code != 0 && planeDist > tol)
        code = 0;
    *u = bu == 1e15 ? bu : uvSnap(bu, dom[0], dom[2], ag_tol_param);
    *v = bv == 1e15 ? bv : uvSnap(bv, dom[1], dom[3], ag_tol_param);
    if (*u < dom[0] || *u > dom[2] || *v < dom[1] || *v > dom[3])
        return 0;
    return code;
}

// P is in and out: if projection supplies the answer, P is moved onto the surface, while the
// closed formulas leave it alone. Test the result against zero, not one, because a bilinear patch
// may return 2 to 5 for a collapsed edge.
int ag_analytic_point_uv_local(AG_SURFACE* srf, double* P, double* u, double* v, double tol,
                               int* status) {
    if (srf == nullptr || !uvFinite3(P) || u == nullptr || v == nullptr)
        return 0;
    switch (ag_srf_analytic_type(srf)) {
    case 1:
        return ag_plane_point_uv(srf, P, u, v, tol, status);
    case 2:
        return ag_cylinder_point_uv(srf, P, u, v, tol, status);
    case 3:
        return ag_cone_point_uv(srf, P, u, v, tol, status);
    case 4:
        return ag_sphere_point_uv(srf, P, u, v, tol, status);
    case 5:
        return ag_torus_point_uv(srf, P, u, v, tol, status);
    case 21:
        return ag_bilinear_point_uv(srf, P, u, v, tol);
    case 6:
        if (ag_revolution_point_uv(srf, P, u, v, tol, status, nullptr) != 0)
            return 1;
        break;
    default:
        break;
    }
    double Q[3];
    if (ag_srf_project_local(srf, P, u, v, Q, -ag_tol_point) == 0)
        return 0;
    // A foot further than tol away is refused before P is touched, but u and v have already been
    // handed to the projection.
    if (ag_v_dist(Q, P, 3) > tol)
        return 0;
    ag_v_copy(Q, P, 3);
    return 1;
}

int ag_analytic_point_uv_global(AG_SURFACE* srf, const double* P, double* u, double* v, double tol,
                                int* status) {
    if (srf == nullptr || !uvFinite3(P) || u == nullptr || v == nullptr)
        return 0;
    switch (ag_srf_analytic_type(srf)) {
    case 1:
        return ag_plane_point_uv(srf, P, u, v, tol, status);
    case 2:
        return ag_cylinder_point_uv(srf, P, u, v, tol, status);
    case 3:
        return ag_cone_point_uv(srf, P, u, v, tol, status);
    case 4:
        return ag_sphere_point_uv(srf, P, u, v, tol, status);
    case 5:
        return ag_torus_point_uv(srf, P, u, v, tol, status);
    case 21:
        return ag_bilinear_point_uv(srf, P, u, v, tol);
    case 6:
        if (ag_revolution_point_uv(srf, P, u, v, tol, status, nullptr) != 0)
            return 1;
        break;
    default:
        break;
    }
    // A revolution that failed its own test arrives here with u and v unchanged, so the caller's
    // values still seed the search.
    double uv[2] = {*u, *v}, Q[3], N[3];
    int err = 0;
    if (ag_srf_closest_uv(srf, P, uv, &err) == 0)
        return 0;
    // The call is made for the foot Q, which the final test compares with P; the returned distance
    // itself is not used. u and v are replaced even if that test then refuses the point.
    const double d = ag_srf_normal_line_dist(P, srf, uv, Q, N);
    *u = uv[0];
    *v = uv[1];
    (void)d;
    return ag_v_dist(Q, P, 3) <= tol ? 1 : 0;
}

int ag_srf_point_uv_service(AG_SURFACE* srf, const double* P, double* uv, double tol, int* status) {
    if (uv == nullptr)
        return 0;
    // Local copies are passed because the routines below may write parameters and still return 0;
    // uv therefore changes only on success.
    double u = uv[0], v = uv[1];
    const int r = ag_analytic_point_uv_global(srf, P, &u, &v, tol, status);
    if (r != 0) {
        uv[0] = u;
        uv[1] = v;
    }
    return r;
}
