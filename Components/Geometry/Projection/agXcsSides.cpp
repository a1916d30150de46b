/*
 * Works out how a curve passes each of its intersection points with a surface, then thins the ring
 * of points. The codes from and to hold -1 or 1 for a side of the surface, 0 for lying on it, 2
 * for crossing the edge of the parameter domain and -2 for an end of the curve. ag_xcs_pt_sides
 * sets them for one span, mainly from signed distances sampled between neighbouring points, which
 * need an analytic surface. ag_xcs_boundary_sides folds further codes into these for a whole
 * header. ag_xcs_pts_tidy picks survivors by the codes, so they must be set before it runs.
 */
#include "Components/Geometry/Projection/agXcsCompute.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <cmath>
#include <limits>

namespace {

// Absolute tolerance for comparing curve and surface parameters; it is not scaled by the length of
// the domain.
constexpr double kXsParam = 1e-10;
// Dead band for dot products: a direction this close to tangent to a border counts as neither
// entering nor leaving. The seam pass also uses it to group equal curve parameters.
constexpr double kXsE = 1.4901161193847656e-08; // 2^-26

bool xsFinite3(const double* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Which sides of the domain (u, v) lies on within the parameter tolerance:
// bits 1 u_min, 2 u_max, 4 v_min, 8 v_max.
int xsBorder(AG_SURFACE* srf, const double* uv) {
    if (srf == nullptr || srf->node0 == nullptr || srf->noden == nullptr)
        return 0;
    // The bits add up at a corner: a point at u_min and v_max gives 1 + 8 = 9.
    int b = 0;
    if (std::fabs(uv[0] - *srf->node0->u) < kXsParam)
        b |= 1;
    if (std::fabs(uv[0] - *srf->noden->u) < kXsParam)
        b |= 2;
    if (std::fabs(uv[1] - *srf->node0->v) < kXsParam)
        b |= 4;
    if (std::fabs(uv[1] - *srf->noden->v) < kXsParam)
        b |= 8;
    return b;
}

// T . Su and T . Sv with T the curve's unit tangent at t.
bool xsBorderDots(AG_SPLINE* span, double t, AG_SURFACE* srf, const double* uv, double* hu,
                  double* hv) {
    double C[3], D[3], S[3], Su[3], Sv[3];
    // Only the curve tangent is normalised. Su and Sv keep their own lengths, so the results are
    // not cosines, and callers use just their sign outside the dead band.
    if (ag_spline_eval_deriv(t, span, C, D) != 0 || ag_srf_point_deriv(uv[0], uv[1], srf, S, Su, Sv) < 0)
        return false;
    if (ag_v_normalize(D, 3) == 0)
        return false;
    *hu = ag_v_dot(D, Su, 3);
    *hv = ag_v_dot(D, Sv, 3);
    return std::isfinite(*hu) && std::isfinite(*hv);
}

bool xsUnitNormal(AG_SURFACE* srf, double u, double v, double* N) {
    // The length test refuses a zero normal even when the status is not negative.
    double P[3];
    return ag_srf_point_unit_normal(u, v, srf, P, N) >= 0 && xsFinite3(N) &&
           ag_v_len(N, 3) > 0.5;
}

// Side of the curve at the sample parameter w (the dist of a ring point
// there when one decided w).
int xsSideAt(AG_SPLINE* span, AG_SURFACE* srf, double w, const AG_XCS_POINT* from, double eps,
             bool* decided, int* flag) {
    *decided = false;
    // Beyond eps the side is returned with decided set. Within eps the result is 0 with decided
    // clear, which tells the caller to look further. A 0 with decided set means the evaluation
    // failed, and flag records that.
    double C[3];
    int err = 0;
    double D = 0.0;
    if (ag_spline_eval_point(w, span, C) != 0)
        err = 1;
    else
        D = ag_srf_signed_dist(C, srf, &err);
    if (err != 0) {
        *flag = 1;
        *decided = true;
        return 0;
    }
    // The fresh evaluation gives only the sign; the size is the point's stored distance. With dist
    // 0.002 and a computed D of -0.0019 the value tested against eps is -0.002.
    if (from != nullptr)
        D = D < 0.0 ? -from->dist : from->dist;
    if (D < -eps) {
        *decided = true;
        return -1;
    }
    if (D > eps) {
        *decided = true;
        return 1;
    }
    return 0;
}

} // namespace

// D is read only in space, where it must be a unit vector, since h is used as the height of P over
// the plane of the circle.
double ag_pt_circle_dist(const double* P, const double* Z, const double* D, double R, int dim) {
    double v[3] = {};
    ag_v_sub(P, Z, v, dim);
    const double g = ag_v_dot(v, v, dim);
    if (dim == 2)
        return std::fabs(std::sqrt(g) - R);
    const double h = ag_v_dot(v, D, 3);
    // Expands (rho - R)^2 + h^2 with rho = sqrt(g - h^2), the distance from the axis. For v = (3,
    // 0, 4), D = (0, 0, 1) and R = 6, g is 25, h is 4 and rho is 3, so the result is sqrt(25 + 36
    // - 36) = 5. The absolute values keep rounding from putting a negative number under a root.
    return std::sqrt(std::fabs(g + R * R - 2.0 * R * std::sqrt(std::fabs(g - h * h))));
}

// Positive means along the normal for a plane, and outside for the other types unless sense is -1.
// A failure returns 0.0, which is also a valid distance, so callers must test err and not the
// value. err may be null.
double ag_srf_signed_dist(const double* P, AG_SURFACE* srf, int* err) {
    int dummy = 0;
    if (err == nullptr)
        err = &dummy;
    *err = 0;
    int st = 0;
    const int type = srf != nullptr ? ag_srf_analytic_type(srf) : 0;
    void* a = type != 0 ? ag_srf_analytic_data(srf, &st) : nullptr;
    if (a == nullptr || P == nullptr || !xsFinite3(P)) {
        *err = 1;
        return 0.0;
    }
    double d = 0.0;
    int sense = 1;
    switch (type) {
    case 1:
    case 21: {
        double N[3], r[3];
        ag_v_copy(static_cast<AG_PLANE_DATA*>(a)->normal, N, 3);
        if (ag_v_normalize(N, 3) == 0) {
            *err = 1;
            return 0.0;
        }
        ag_v_sub(P, static_cast<AG_PLANE_DATA*>(a)->origin, r, 3);
        // The side of a plane comes from its normal alone; sense plays no part.
        return ag_v_dot(r, N, 3);
    }
    case 2: {
        const AG_CYLINDER_DATA& c = *static_cast<AG_CYLINDER_DATA*>(a);
        double D[3], r[3], F[3];
        ag_v_copy(c.axis, D, 3);
        if (ag_v_normalize(D, 3) == 0) {
            *err = 1;
            return 0.0;
        }
        ag_v_sub(P, c.C0, r, 3);
        // F is the foot of P on the axis line, so the cylinder counts as endless in both
        // directions.
        ag_v_add_scaled(c.C0, ag_v_dot(r, D, 3), D, F, 3);
        d = ag_v_dist(P, F, 3) - c.radius;
        sense = c.sense;
        break;
    }
    case 3: {
        const AG_CONE_DATA& c = *static_cast<AG_CONE_DATA*>(a);
        // Local copies with r0 <= r1; the cached description stays.
        double G0[3], G1[3];
        double r0 = c.r0, r1 = c.r1;
        ag_v_copy(c.C0, G0, 3);
        ag_v_copy(c.C1, G1, 3);
        // Ordering the ends makes the slope k non-negative and lets D point towards the wide end,
        // which the step to Z below relies on.
        if (r0 > r1) {
            std::swap(r0, r1);
            ag_v_copy(c.C1, G0, 3);
            ag_v_copy(c.C0, G1, 3);
        }
        double D[3];
        ag_v_sub(G1, G0, D, 3);
        const double h = ag_v_len(D, 3);
        if (!(h > 0.0) || !std::isfinite(h)) {
            *err = 1;
            return 0.0;
        }
        ag_v_scale(1.0 / h, D, D, 3);
        const double k = (r1 - r0) / h;
        double r[3], F[3], Z[3];
        ag_v_sub(P, G0, r, 3);
        const double l = ag_v_dot(r, D, 3);
        ag_v_add_scaled(G0, l, D, F, 3);
        const double m = ag_v_dist(P, F, 3);
        if (m < std::numeric_limits<double>::epsilon()) {
            ag_v_copy(F, Z, 3);
        } else {
            // Z is where the line through P at right angles to the cone wall meets the axis, m * k
            // away from F. With r0 = 0, r1 = 1, h = 1 and P at height l = 1 and m = 2 from the
            // axis, k is 1 and Z lies at height 3. Past the apex the wall leans the other way, so
            // the step is reversed.
            const double radius = ((h - l) * r0 + l * r1) / h;
            ag_v_add_scaled(F, radius > 0.0 ? m * k : -m * k, D, Z, 3);
        }
        double zg[3];
        ag_v_sub(Z, G0, zg, 3);
        const double o = ag_v_dot(zg, D, 3);
        const double rho = std::fabs(((h - o) * r0 + o * r1) / h);
        // The second term is the distance from Z to the wall along that same line. Continuing the
        // numbers, a distance to Z of 2.828 and rho = 3 give 2.828 - 2.121 = 0.707.
        d = ag_v_dist(P, Z, 3) - rho / std::sqrt(k * k + 1.0);
        sense = c.sense;
        break;
    }
    case 4:
        d = ag_v_dist(P, static_cast<AG_SPHERE_DATA*>(a)->centre, 3) - static_cast<AG_SPHERE_DATA*>(a)->radius;
        sense = static_cast<AG_SPHERE_DATA*>(a)->sense;
        break;
    case 5: {
        double D[3];
        ag_v_copy(static_cast<AG_TORUS_DATA*>(a)->axis, D, 3);
        if (ag_v_normalize(D, 3) == 0) {
            *err = 1;
            return 0.0;
        }
        // The centre line of the tube is a circle, so the distance to that circle less the tube
        // radius is the distance to the torus.
        d = ag_pt_circle_dist(P, static_cast<AG_TORUS_DATA*>(a)->centre, D, static_cast<AG_TORUS_DATA*>(a)->major, 3) - static_cast<AG_TORUS_DATA*>(a)->minor;
        sense = static_cast<AG_TORUS_DATA*>(a)->sense;
        break;
    }
    default:
        *err = 1;
        return 0.0;
    }
    return sense == -1 ? -d : d;
}

void ag_xcs_pt_sides(AG_XCS_POINT* ring, double eps, AG_SPLINE* span, AG_SURFACE* srf,
                     const double* trans, int ntrans, const double* tang, int ntang, int* flag) {
    *flag = 0;
    if (ring == nullptr || span == nullptr || srf == nullptr)
        return;
    // flag must not be null, since it is cleared before the null tests. The ring must ascend in t
    // from its head, as head and last stand for the points nearest the span ends. trans and tang
    // must ascend too, because the searches stop at their first hit.
    const double t0 = *span->node0->t, t1 = *span->noden->t;
    AG_XCS_POINT* head = ring;
    AG_XCS_POINT* last = ring->prev;
    AG_XCS_POINT* X = ring;
    do {
        const double t = X->t;
        bool fromSet = false, toSet = false;
        // 1. Entering or leaving the domain at a tangential border point.
        const int border = X->parallel != 0 ? xsBorder(srf, X->uv) : 0;
        double hu = 0.0, hv = 0.0;
        if (border != 0 && xsBorderDots(span, t, srf, X->uv, &hu, &hv)) {
            // s is positive when the curve moves into the domain: at u_max an hu of 0.3 gives s =
            // -0.3, the curve leaves and to becomes 2. At a corner one border may set from and
            // another to. A code set here is left alone by steps 3 and 4.
            auto apply = [&](double h, bool maxSide) {
                const double s = maxSide ? -h : h;
                if (s < -kXsE && !toSet) {
                    X->to = 2;
                    toSet = true;
                } else if (s > kXsE && !fromSet) {
                    X->from = 2;
                    fromSet = true;
                }
            };
            if ((border & 1) != 0)
                apply(hu, false);
            if ((border & 2) != 0)
                apply(hu, true);
            if ((border & 4) != 0)
                apply(hv, false);
            if ((border & 8) != 0)
                apply(hv, true);
        }
        // 2. Step length of one point tolerance along the curve.
        double C[3], Cd[3];
        // Samples and ring points nearer to X than this step are passed over as being X itself. It
        // stays 0 when the derivative fails or vanishes.
        double l = 0.0;
        if (ag_spline_eval_deriv(t, span, C, Cd) == 0) {
            const double s = ag_v_len(Cd, 3);
            l = s > 0.0 ? ag_tol_point / s : 0.0;
        }
        double N[3] = {};
        const bool haveN = xsUnitNormal(srf, X->uv[0], X->uv[1], N);
        // 3. Where the curve comes from.
        if (!fromSet) {
            if (t < t0 + kXsParam) {
                X->from = -2;
            } else {
                // w becomes the nearest known parameter before X: the span start, a trans or tang
                // value, or a ring point. For t0 = 0, trans {0.2, 0.7}, X at 0.5 and a ring point
                // at 0.3, w goes from 0 to 0.2 to 0.3 and src is that point.
                double w = t0;
                const AG_XCS_POINT* src = nullptr;
                for (int i = ntrans - 1; i >= 0; --i)
                    if (trans[i] < t - l) {
                        if (trans[i] > w)
                            w = trans[i];
                        break;
                    }
                for (int i = ntang - 1; i >= 0; --i)
                    if (tang[i] < t - l) {
                        if (tang[i] > w)
                            w = tang[i];
                        break;
                    }
                AG_XCS_POINT* P = head;
                do {
                    // The slack below w lets a ring point at w itself become src, so that its
                    // stored distance is the one tested.
                    if (P->t < t - l && P->t > w - kXsParam) {
                        w = P->t;
                        src = P;
                    }
                    P = P->next;
                } while (P != head);
                bool decided = false;
                const int side = xsSideAt(span, srf, w, src, eps, &decided, flag);
                if (decided) {
                    X->from = side;
                } else if (std::fabs(w - t0) >= kXsParam) {
                    // The curve is within eps of the surface at w, and w is not the span start, so
                    // the stretch up to X is taken to lie on the surface.
                    X->from = 0;
                } else if (std::fabs(head->t - t0) > kXsParam) {
                    double S0[3];
                    X->from = 0;
                    if (haveN && ag_spline_eval_point(t0, span, S0) == 0) {
                        double g[3];
                        ag_v_sub(X->C, S0, g, 3);
                        const double G = ag_v_dot(N, g, 3);
                        // The chord runs from the span start to X. Running against the normal
                        // means the curve came from the positive side, so a negative G gives 1.
                        X->from = G < -kXsE ? 1 : G > kXsE ? -1 : 0;
                    }
                } else if (head != X && head->dist > eps) {
                    // The neighbour at the span start decides; the normal
                    // is taken at the point's own (u, v).
                    double g[3];
                    ag_v_sub(X->C, head->C, g, 3);
                    const double G = haveN ? ag_v_dot(N, g, 3) : 0.0;
                    X->from = G > 0.0 ? -1 : G < 0.0 ? 1 : 0;
                } else {
                    X->from = 0;
                }
            }
        }
        // 4. Where the curve goes to, mirrored towards the span end.
        if (!toSet) {
            if (t > t1 - kXsParam) {
                X->to = -2;
            } else {
                // Here the lists are read from the front, so the first value beyond t + l is the
                // nearest one after X.
                double w = t1;
                const AG_XCS_POINT* src = nullptr;
                for (int i = 0; i < ntrans; ++i)
                    if (trans[i] > t + l) {
                        if (trans[i] < w)
                            w = trans[i];
                        break;
                    }
                for (int i = 0; i < ntang; ++i)
                    if (tang[i] > t + l) {
                        if (tang[i] < w)
                            w = tang[i];
                        break;
                    }
                AG_XCS_POINT* P = last;
                do {
                    if (P->t > t + l && P->t < w + kXsParam) {
                        w = P->t;
                        src = P;
                    }
                    P = P->prev;
                } while (P != last);
                bool decided = false;
                const int side = xsSideAt(span, srf, w, src, eps, &decided, flag);
                if (decided) {
                    X->to = side;
                } else if (std::fabs(w - t1) >= kXsParam) {
                    X->to = 0;
                } else if (std::fabs(last->t - t1) > kXsParam) {
                    double S1[3];
                    X->to = 0;
                    if (haveN && ag_spline_eval_point(t1, span, S1) == 0) {
                        double g[3];
                        ag_v_sub(S1, X->C, g, 3);
                        const double G = ag_v_dot(N, g, 3);
                        // The chord now leads away from X, so the signs are the reverse of those
                        // for from: moving along the normal gives 1.
                        X->to = G < -kXsE ? -1 : G > kXsE ? 1 : 0;
                    }
                } else if (last != X && last->dist > eps) {
                    double g[3];
                    ag_v_sub(last->C, X->C, g, 3);
                    const double G = haveN ? ag_v_dot(N, g, 3) : 0.0;
                    X->to = G > 0.0 ? 1 : G < 0.0 ? -1 : 0;
                } else {
                    X->to = 0;
                }
            }
        }
        X = X->next;
    } while (X != head);
}

void ag_xcs_boundary_sides(AG_XCS_HEADER* header) {
    if (header == nullptr || header->xcsd0 == nullptr)
        return;
    auto* srf = static_cast<AG_SURFACE*>(header->srf);
    auto* crv = static_cast<AG_CURVE*>(header->crv);
    // ag_xcs_pts_tidy compares only with the folded values, so a 3 left in place would not be seen
    // as a side there.
    auto norm = [](int c) {
        switch (c) {
        case -3:
            return -1;
        case 3:
            return 1;
        case 4:
            return 0;
        case -4:
            return -2;
        default:
            return c;
        }
    };
    AG_XCS_POINT* p = header->xcsd0;
    do {
        p->from = norm(p->from);
        p->to = norm(p->to);
        const int border = p->parallel != 0 ? xsBorder(srf, p->uv) : 0;
        double C[3], T[3], S[3], Su[3], Sv[3];
        if (border != 0 && crv != nullptr && ag_curve_deriv_at(p->t, crv, C, T) == 0 &&
            ag_v_normalize(T, 3) != 0 && ag_srf_point_deriv(p->uv[0], p->uv[1], srf, S, Su, Sv) >= 0) {
            const double hu = ag_v_dot(T, Su, 3), hv = ag_v_dot(T, Sv, 3);
            int fc = 0, tc = 0;
            // Each border crossed clears the other code, so the last one in the calling order
            // u_min, v_min, u_max, v_max decides alone. With hu = -0.5 at u_min and hv = -0.4 at
            // v_max, tc = 2 gives way to fc = 2, and only from can change.
            auto side = [&](double h, bool minSide) {
                if (h < -kXsE) {
                    if (minSide)
                        tc = 2, fc = 0;
                    else
                        fc = 2, tc = 0;
                } else if (h > kXsE) {
                    if (minSide)
                        fc = 2, tc = 0;
                    else
                        tc = 2, fc = 0;
                }
            };
            if ((border & 1) != 0)
                side(hu, true);
            if ((border & 4) != 0)
                side(hv, true);
            if ((border & 2) != 0)
                side(hu, false);
            if ((border & 8) != 0)
                side(hv, false);
            // A side already found, -1 or 1, outranks the border code.
            if (fc != 0 && p->from != -1 && p->from != 1)
                p->from = fc;
            if (tc != 0 && p->to != -1 && p->to != 1)
                p->to = tc;
        }
        p = p->next;
    } while (p != header->xcsd0);
}

namespace {

// The head is moved on before the point is freed, and becomes null with the last point. p is a
// copy, so the caller's own pointer must not be read afterwards.
void xsRemove(AG_XCS_HEADER* h, AG_XCS_POINT* p) {
    if (p->next == p) {
        h->xcsd0 = nullptr;
    } else if (h->xcsd0 == p) {
        h->xcsd0 = p->next;
    }
    ag_xcs_pt_unlink_free(&p);
}

bool xsEndCode(int c) {
    return c == 2 || c == -2;
}

} // namespace

void ag_xcs_pts_tidy(AG_XCS_HEADER* header) {
    if (header == nullptr || header->xcsd0 == nullptr)
        return;
    auto* crv = static_cast<AG_CURVE*>(header->crv);
    auto* srf = static_cast<AG_SURFACE*>(header->srf);
    // Limits of one percent of each parameter range keep points apart that meet in space but
    // differ in t or (u, v), as at a seam. Without curve or surface data a limit stays 0, the
    // strict comparison fails and nothing merges.
    double dt = 0.0, du = 0.0, dv = 0.0;
    if (crv != nullptr && crv->bs0 != nullptr) {
        const AG_SPLINE* lastBs = crv->bs0;
        while (lastBs->next != nullptr && lastBs->next != crv->bs0)
            lastBs = lastBs->next;
        dt = 0.01 * std::fabs(*lastBs->noden->t - *crv->bs0->node0->t);
    }
    if (srf != nullptr && srf->node0 != nullptr && srf->noden != nullptr) {
        du = 0.01 * std::fabs(*srf->noden->u - *srf->node0->u);
        dv = 0.01 * std::fabs(*srf->noden->v - *srf->node0->v);
    }
    // A point farther off than large loses to one nearer than small, whatever their codes say.
    const double small = 0.00001 * ag_tol_point, large = 0.001 * ag_tol_point;
    // 2. Merge pass.
    bool again = true;
    // A merge frees one of the two points, so the walk starts again from the head. Each restart
    // has one point fewer, which ends the loop.
    while (again && header->xcsd0 != nullptr) {
        again = false;
        AG_XCS_POINT* X = header->xcsd0;
        do {
            AG_XCS_POINT* Y = X->next;
            // The run stops at the first point beyond the point tolerance and at the head, so it
            // does not continue across the closing link of the ring.
            while (Y != header->xcsd0 && Y != X && ag_v_dist2(X->C, Y->C, 3) <= ag_tol_point2) {
                if (std::fabs(X->t - Y->t) < dt && std::fabs(X->uv[0] - Y->uv[0]) < du &&
                    std::fabs(X->uv[1] - Y->uv[1]) < dv) {
                    bool preferY = (Y->from == 2 && !xsEndCode(X->from)) ||
                                   (Y->to == 2 && X->to != 2 && X->to != -2) ||
                                   (Y->from == -2 && X->from != -2) || (Y->to == -2 && X->to != -2);
                    bool preferX = !preferY && ((xsEndCode(X->from) && X->from != Y->from) ||
                                                (X->to == 2 && X->to != Y->to));
                    if (Y->dist > large && X->dist < small) {
                        preferY = false;
                        preferX = true;
                    }
                    if (X->dist > large && Y->dist < small)
                        preferX = false;
                    // X comes first along the curve, so the survivor combines the from of X with
                    // the to of Y, except where the code to be copied is an end code. At equal
                    // distances, X with (-1, 0) and Y with (0, 1) leave X with (-1, 1), a plain
                    // crossing.
                    if (preferY || (!preferX && X->dist > Y->dist)) {
                        if (!xsEndCode(X->from))
                            Y->from = X->from;
                        xsRemove(header, X);
                    } else {
                        if (!xsEndCode(Y->to))
                            X->to = Y->to;
                        xsRemove(header, Y);
                    }
                    again = true;
                    break;
                }
                Y = Y->next;
            }
            if (again)
                break;
            X = X->next;
        } while (X != header->xcsd0);
    }
    // 3. Overlap pass: a point inside a stretch on the surface goes.
    if (header->xcsd0 != nullptr) {
        bool removed = true;
        while (removed) {
            removed = false;
            AG_XCS_POINT* P = header->xcsd0;
            // One or two points have no point between others, and the test on Q needs three.
            if (P->next == P || P->next->next == P)
                break;
            do {
                AG_XCS_POINT* Q = P->next;
                // The curve reaches and leaves Q on the surface, so Q marks no change. If the
                // points at t = 0.1, 0.4 and 0.9 have to 0, both codes 0 and from 0, the one at
                // 0.4 goes. The head is never removed here.
                if (Q->next != P && Q->from == 0 && Q->to == 0 && P->to == 0 && Q != header->xcsd0) {
                    xsRemove(header, Q);
                    removed = true;
                    break;
                }
                P = P->next;
            } while (P != header->xcsd0);
        }
    }
    // 4. Seam pass on a closed surface.
    if (srf != nullptr && (srf->formu != 0 || srf->formv != 0) && header->xcsd0 != nullptr) {
        // A border of a closed surface can be a seam the curve simply passes through, giving
        // several points at one t that each see an end of the domain.
        AG_XCS_POINT* g = header->xcsd0;
        do {
            AG_XCS_POINT* end = g;
            int n = 1;
            bool par = g->parallel != 0;
            while (end->next != header->xcsd0 && std::fabs(end->next->t - g->t) < kXsE) {
                end = end->next;
                ++n;
                par = par || end->parallel != 0;
            }
            if (n > 1 && par) {
                // A side found by one point of the group replaces code 2 in the others: (-1, 2)
                // and (2, 1) both become (-1, 1). If the sides differ, the last one read is used.
                int fromCode = 0, toCode = 0;
                for (AG_XCS_POINT* q = g;; q = q->next) {
                    if (std::abs(q->from) == 1)
                        fromCode = q->from;
                    if (std::abs(q->to) == 1)
                        toCode = q->to;
                    if (q == end)
                        break;
                }
                for (AG_XCS_POINT* q = g;; q = q->next) {
                    if (q->from == 2 && fromCode != 0)
                        q->from = fromCode;
                    if (q->to == 2 && toCode != 0)
                        q->to = toCode;
                    if (q == end)
                        break;
                }
            }
            g = end->next;
        } while (g != header->xcsd0);
    }
}
