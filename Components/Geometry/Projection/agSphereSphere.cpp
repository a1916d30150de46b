/*
 * Intersects two spheres in closed form and turns the resulting circle into curves that lie on
 * both bounded surface pieces. ag_x_sphere_sphere classifies the pair: a single point is tested
 * and stored directly, while a circle goes on to ag_xss_circle_output. There it is cut where it
 * crosses the knot lines of the surfaces, because ag_xss_keep_circle_arcs judges each arc by its
 * midpoint alone and keeps or drops it whole. Results gather in the caller's header, and a raised
 * status ends the work early.
 */
#include "Components/Geometry/Projection/agSphereSphere.h"

#include "Components/Geometry/IntersectionCurves/agSpherePair.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/SurfaceIntersection/agCirclePlane.h"
#include "Components/Geometry/Surfaces/agPointLists.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool sphsphFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// The distinct knot values of a surface in one direction (0: u, 1: v),
// walked along the first row (column) of its node grid.
std::vector<double> sphsphKnots(AG_SURFACE* srf, int dir) {
    std::vector<double> out;
    if (srf == nullptr || srf->node0 == nullptr || srf->noden == nullptr)
        return out;
    const double* last = dir == 0 ? srf->noden->u : srf->noden->v;
    const double* prev = nullptr;
    // Bounds the walk, so that a node chain looping back on itself still ends.
    int guard = 1 << 20;
    for (AG_SNODE* nd = srf->node0; nd != nullptr && guard-- > 0;
         nd = dir == 0 ? nd->unext : nd->vnext) {
        const double* k = dir == 0 ? nd->u : nd->v;
        if (k == nullptr)
            break;
        // Nodes of a repeated knot can share one value pointer, which the first test skips; the
        // second drops equal values held at different addresses. The returned knots are therefore
        // strictly increasing.
        if (k != prev && (out.empty() || *k > out.back()))
            out.push_back(*k);
        prev = k;
        if (k == last)
            break;
    }
    return out;
}

// A raised status also gives false, so a caller must look at the status before it reads false as
// "off the surface". The status is left alone when the search succeeds, which lets several calls
// share one variable.
bool sphsphOnSurface(AG_SURFACE* srf, const double* P, double tol, int* status) {
    double u = 0, v = 0;
    int st = 0;
    const int on = ag_analytic_point_uv_global(srf, P, &u, &v, tol, &st);
    if (st != 0 && status != nullptr)
        *status = st;
    return st == 0 && on != 0;
}

AG_CP_LIST* sphsphPoints(AG_XSS_3D_HEADER* header) {
    if (header->x_pts == nullptr)
        header->x_pts = ag_cp_list_new(nullptr, nullptr, 0, 3);
    return static_cast<AG_CP_LIST*>(header->x_pts);
}

void sphsphAddPoint(AG_XSS_3D_HEADER* header, const double* P) {
    AG_CP_LIST* list = sphsphPoints(header);
    if (list != nullptr)
        ag_cp_list_append(list, P, 3);
}

// Walks a point list (chain or ring) in order.
template <class F> void sphsphEachPoint(AG_CP_LIST* list, F f) {
    if (list == nullptr || list->cp1 == nullptr)
        return;
    // A broken ring stops after one more member than the list counts.
    for (AG_CPOINT* nd : agring::members(list->cp1, size_t(list->n + 2)))
        f(nd);
}

} // namespace

int ag_srf_knot_line_plane(AG_SURFACE* srf, int direction, double knot, double* P, double* N) {
    if (srf == nullptr || P == nullptr || N == nullptr || srf->dim != 3)
        return 0;
    // The knot line runs along the other parameter; its first span there
    // gives the evaluation places.
    const std::vector<double> other = sphsphKnots(srf, direction == 0 ? 1 : 0);
    if (other.size() < 2 || !std::isfinite(knot))
        return 0;
    // The degree along the knot line, which is the v degree for a line of constant u.
    const int degree = direction == 0 ? srf->mv : srf->mu;
    auto eval = [&](double s, double* X, double* along, double* across) {
        double Su[3], Sv[3];
        const double u = direction == 0 ? knot : s, v = direction == 0 ? s : knot;
        if (ag_srf_point_deriv(u, v, srf, X, Su, Sv) < 0)
            return false;
        ag_v_copy(direction == 0 ? Sv : Su, along, 3);
        ag_v_copy(direction == 0 ? Su : Sv, across, 3);
        return sphsphFinite(X, 3) && sphsphFinite(along, 3) && sphsphFinite(across, 3);
    };
    double X[3], D0[3], A0[3];
    // A straight knot line lies in many planes, so one must be picked. Removing from the cross
    // derivative its part along the line leaves a normal in the surface's tangent plane; the
    // chosen plane thus holds the line and the surface normal at the middle of the first span.
    if (degree == 1) {
        if (!eval((other[0] + other[1]) / 2, X, D0, A0))
            return 0;
        double L[3];
        if (ag_v_unit_tol(D0, L, 3, ag_tol_point) == 0)
            return 0;
        double n[3];
        ag_v_add_scaled(A0, -ag_v_dot(A0, L, 3), L, n, 3);
        if (ag_v_unit_tol(n, N, 3, ag_tol_point) == 0)
            return 0;
    } else {
        // A curved knot line is taken to be planar, so the tangents at the two ends of its first
        // span both lie in its plane and their cross product is the normal. Parallel end tangents,
        // as on a span that is a half circle, leave no direction to normalise and give 0.
        double X1[3], D1[3], A1[3];
        if (!eval(other[0], X, D0, A0) || !eval(other[1], X1, D1, A1))
            return 0;
        double n[3];
        ag_v_cross(D0, D1, n);
        if (ag_v_unit_tol(n, N, 3, ag_tol_point) == 0)
            return 0;
    }
    ag_v_copy(X, P, 3);
    return 1;
}

void ag_circle_knot_line_pts(AG_SURFACE* srf, const double* C, const double* N, double r,
                             double parTol, AG_CP_LIST* list, int* status) {
    if (srf == nullptr || list == nullptr || C == nullptr || N == nullptr || !(r > 0))
        return;
    for (int dir = 0; dir < 2; ++dir) {
        const std::vector<double> knots = sphsphKnots(srf, dir);
        if (knots.empty())
            continue;
        const int pole = dir == 0 ? srf->poleu : srf->polev;
        const double range = knots.back() - knots.front();
        for (size_t i = 0; i < knots.size(); ++i) {
            // Bit 1 of the pole flags stands for the first knot and bit 2 for the last. A knot
            // line shrunk to a pole is a single point and defines no plane.
            if ((i == 0 && (pole & 1) != 0) || (i + 1 == knots.size() && (pole & 2) != 0))
                continue;
            const double k = knots[i];
            double Q[3], S[3];
            if (ag_srf_knot_line_plane(srf, dir, k, Q, S) == 0)
                continue;
            double X[2][3];
            const int n = ag_circle_plane_points(C, N, r, Q, S, parTol, ag_tol_point, X[0], X[1]);
            for (int j = 0; j < n && j < 2; ++j) {
                // The same point can turn up more than once, for instance where the circle passes
                // through the meeting point of a u and a v knot line, so it is compared with the
                // whole list before the costlier surface search.
                bool listed = false;
                sphsphEachPoint(list, [&](AG_CPOINT* nd) {
                    if (ag_v_dist2(nd->P, X[j], 3) <= ag_tol_point2)
                        listed = true;
                });
                if (listed)
                    continue;
                double u = 0, v = 0;
                int st = 0;
                const int on = ag_analytic_point_uv_global(srf, X[j], &u, &v, ag_tol_point, &st);
                if (st != 0) {
                    if (status != nullptr)
                        *status = st;
                    return;
                }
                // A knot-line plane may hold other lines of the surface
                // (the opposite meridian of a sphere): only points near
                // this line count.
                if (on != 0 && std::fabs((dir == 0 ? u : v) - k) <= 0.1 * range) {
                    // The parameter window is a tenth of the knot range to either side: with knots
                    // 0, 0.5 and 1, a point found for the line at 0.5 needs a parameter between
                    // 0.4 and 0.6. The fourth value stays 0 until ag_circle_split_curve stores the
                    // angle there.
                    const double P4[4] = {X[j][0], X[j][1], X[j][2], 0};
                    ag_cp_list_append(list, P4, 4);
                }
            }
        }
    }
}

AG_CURVE* ag_circle_split_curve(const double* C, const double* N, double r, const double* start,
                                double sweep, AG_CP_LIST* list) {
    if (C == nullptr || N == nullptr || start == nullptr || !(r > 0) || !std::isfinite(sweep) ||
        !(sweep > 0) || !sphsphFinite(C, 3) || !sphsphFinite(N, 3) || !sphsphFinite(start, 3))
        return nullptr;
    // N is a unit vector at right angles to e1, so e2 has the same length as e1 and the common
    // factor r cancels in atan2. Angles count from start, right-handed about N.
    double e1[3], e2[3];
    ag_v_sub(start, C, e1, 3);
    ag_v_cross(N, e1, e2);
    std::vector<double> angles;
    if (list != nullptr) {
        std::vector<std::vector<double>> pts;
        sphsphEachPoint(list, [&](AG_CPOINT* nd) {
            double d[3];
            ag_v_sub(nd->P, C, d, 3);
            double a = std::atan2(ag_v_dot(d, e2, 3), ag_v_dot(d, e1, 3));
            if (a < 0)
                a += 2 * M_PI;
            // Adding 2 pi to a tiny negative angle can round to 2 pi itself; that point is the
            // start again and must sort first.
            if (a >= 2 * M_PI)
                a = 0;
            if (list->dim >= 4)
                nd->P[3] = a;
            pts.push_back({nd->P[0], nd->P[1], nd->P[2], a});
        });
        // The values are sorted in a copy and then written back node by node, so the list keeps
        // its nodes and links and only their contents move.
        std::sort(
            pts.begin(), pts.end(),
            [](const std::vector<double>& a, const std::vector<double>& b) { return a[3] < b[3]; });
        int i = 0;
        sphsphEachPoint(list, [&](AG_CPOINT* nd) {
            const std::vector<double>& p = pts[static_cast<size_t>(i++)];
            for (int g = 0; g < std::min(list->dim, 4); ++g)
                nd->P[g] = p[static_cast<size_t>(g)];
        });
        for (const std::vector<double>& p : pts) {
            const double a = p[3];
            // Angles are compared as arc lengths, r times the angle, so that the point tolerance
            // applies at any radius. Points too close to the start, to the end or to the previous
            // break are left out, since they would make arcs of practically no length.
            if (r * a > ag_tol_point && r * (sweep - a) > ag_tol_point && a < sweep &&
                (angles.empty() || r * (a - angles.back()) > ag_tol_point))
                angles.push_back(a);
        }
    }
    // With a full sweep and listed angles 0, 1 and 4, the point at 0 drops out as the start
    // itself, ends becomes 0, 1, 4, 2 pi, and three arcs are built.
    std::vector<double> ends;
    ends.push_back(0);
    ends.insert(ends.end(), angles.begin(), angles.end());
    ends.push_back(sweep);
    AG_SPLINE* whole = nullptr;
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
        AG_SPLINE* arc = ag_spline_arc_angles(C, N, r, start, ends[i], ends[i + 1], 3);
        if (arc == nullptr) {
            ag_free(&whole);
            return nullptr;
        }
        if (whole == nullptr) {
            whole = arc;
            continue;
        }
        // The join gets the address of arc, so arc is freed afterwards only if the pointer is
        // still set.
        if (ag_spline_join_if_meet(whole, &arc) < 0) {
            ag_free(&arc);
            ag_free(&whole);
            return nullptr;
        }
        if (arc != nullptr)
            ag_free(&arc);
    }
    if (whole == nullptr)
        return nullptr;
    // The mark is set on the joined spline, and ag_xss_keep_circle_arcs copies it to the pieces it
    // extracts.
    whole->ctype = AG_CTYPE_CIRCLE;
    AG_CURVE* curve = ag_curve_from_spline(whole);
    if (curve == nullptr)
        ag_free(&whole);
    return curve;
}

// Tests the spans in order and gathers the kept ones in a working curve, which is divided into
// connected curves only at the end. Touching points, in contrast, go to the header as soon as they
// are found and stay there if a later span raises a status.
void ag_xss_keep_circle_arcs(AG_XSS_3D_HEADER* header, AG_SPLINE* circle, int* status) {
    if (header == nullptr || circle == nullptr || circle->node0 == nullptr ||
        circle->noden == nullptr)
        return;
    auto* A = static_cast<AG_SURFACE*>(header->srfA);
    auto* B = static_cast<AG_SURFACE*>(header->srfB);
    int st = 0;
    auto onBoth = [&](const double* P) {
        return sphsphOnSurface(A, P, ag_tol_point, &st) && st == 0 &&
               sphsphOnSurface(B, P, ag_tol_point, &st) && st == 0;
    };
    // Span ends: the distinct knot values of the spline's domain.
    std::vector<double> knots;
    const double t0 = *circle->node0->t, t1 = *circle->noden->t;
    int guard = 1 << 20;
    for (AG_CNODE* nd = circle->node0; nd != nullptr && guard-- > 0; nd = nd->next) {
        if (nd->t != nullptr && *nd->t >= t0 && *nd->t <= t1 &&
            (knots.empty() || *nd->t > knots.back()))
            knots.push_back(*nd->t);
        if (nd == circle->noden)
            break;
    }
    // A circle whose ends cannot be evaluated counts as open.
    const bool closed = [&] {
        double S[3], E[3];
        return ag_eval_point(t0, circle, S) == 0 && ag_eval_point(t1, circle, E) == 0 &&
               ag_v_dist2(S, E, 3) <= ag_tol_point2;
    }();
    AG_CURVE* work = nullptr;
    // These three carry what the next span has to know: whether the last span was kept, whether
    // its end lay on both surfaces, and whether the start of a closed circle did. A knot beside a
    // kept span is already an end of an arc and needs no point of its own.
    bool prevKept = true, prevEndOn = false, startRemembered = false;
    const size_t spans = knots.size() < 2 ? 0 : knots.size() - 1;
    for (size_t i = 0; i < spans && st == 0; ++i) {
        const double a = knots[i], b = knots[i + 1];
        double M[3], S[3], E[3];
        if (ag_eval_point((a + b) / 2, circle, M) != 0 || ag_eval_point(a, circle, S) != 0 ||
            ag_eval_point(b, circle, E) != 0) {
            st = 1;
            break;
        }
        if (onBoth(M)) {
            AG_SPLINE* piece = ag_spline_extract(a, b, circle);
            if (piece != nullptr) {
                piece->ctype = circle->ctype;
                if (work == nullptr) {
                    work = ag_curve_new(3);
                    if (work != nullptr)
                        work->form = -1;
                }
                if (work != nullptr)
                    ag_curve_append_spline(work, piece);
                else
                    ag_free(&piece);
            }
            prevKept = true;
            prevEndOn = false;
            continue;
        }
        if (st != 0)
            break;
        const bool startOn = onBoth(S);
        if (st != 0)
            break;
        if (startOn) {
            if (i == 0) {
                // On a closed circle the start is also the end of the last span, so it is only
                // noted here. It becomes a point at the last span if that one is dropped too; with
                // three dropped spans touching only at the start, the point is added once, at i =
                // 2.
                if (closed)
                    startRemembered = true;
                else
                    sphsphAddPoint(header, S);
            } else if (!prevKept && prevEndOn) {
                // Both neighbours of this knot were dropped, so the surfaces share just the point
                // here.
                sphsphAddPoint(header, S);
            }
        }
        const bool endOn = onBoth(E);
        if (st != 0)
            break;
        if (endOn && i + 1 == spans && (!closed || startRemembered))
            sphsphAddPoint(header, E);
        prevKept = false;
        prevEndOn = endOn;
    }
    if (st != 0) {
        if (status != nullptr)
            *status = st;
        ag_curve_free(&work);
        return;
    }
    // Runs only after every span has been tested, so a raised status adds no curve to the header.
    if (work != nullptr) {
        ag_curve_components(0.0, work, 0, &header->x_crvs);
        ag_curve_free(&work);
    }
}

int ag_xss_circle_output(AG_XSS_3D_HEADER* header, AG_SURFACE* first, AG_SURFACE* second,
                         const double* G, const double* E, double r, int* status) {
    int st = 0;
    AG_CP_LIST* list = ag_cp_list_new(nullptr, nullptr, 0, 4);
    if (list == nullptr)
        return 0;
    ag_circle_knot_line_pts(first, G, E, r, ag_sqrt_eps, list, &st);
    if (st == 0)
        ag_circle_knot_line_pts(second, G, E, r, ag_sqrt_eps, list, &st);
    if (st != 0) {
        ag_cp_list_free(&list);
        if (status != nullptr)
            *status = st;
        return 0;
    }
    double start[3];
    // Starting at a listed crossing puts the circle's own seam on a cut that is needed anyway. A
    // start elsewhere would break one arc in two for no reason.
    if (list->cp1 != nullptr) {
        ag_v_copy(list->cp1->P, start, 3);
        if (ag_v_dist(start, G, 3) < ag_tol_point) {
            ag_cp_list_free(&list);
            return 0;
        }
    } else {
        // Without a crossing no start is better than another, so a point at distance r along an
        // axis of a frame built on E serves.
        double T[3], M[3], Bv[3];
        if (ag_v_frame3(E, T, M, Bv) == nullptr) {
            ag_cp_list_free(&list);
            return 0;
        }
        ag_v_add_scaled(G, r, M, start, 3);
    }
    AG_CURVE* circle = ag_circle_split_curve(G, E, r, start, 2 * M_PI, list);
    ag_cp_list_free(&list);
    if (circle == nullptr)
        return 0;
    ag_xss_keep_circle_arcs(header, circle->bs0, &st);
    ag_curve_free(&circle);
    if (st != 0) {
        if (status != nullptr)
            *status = st;
        return 0;
    }
    return 1;
}

// Returns 1 also when the spheres do not meet or their common part lies outside the surface
// pieces; 0 is left for wrong input, a raised status and a circle that could not be produced.
int ag_x_sphere_sphere(AG_XSS_3D_HEADER* header, int* status) {
    if (header == nullptr)
        return 0;
    auto* A = static_cast<AG_SURFACE*>(header->srfA);
    auto* B = static_cast<AG_SURFACE*>(header->srfB);
    if (A == nullptr || B == nullptr || ag_srf_analytic_type(A) != 4 ||
        ag_srf_analytic_type(B) != 4)
        return 0;
    int st = 0;
    auto* dA = static_cast<AG_SPHERE_DATA*>(ag_srf_analytic_data(A, &st));
    auto* dB = st == 0 ? static_cast<AG_SPHERE_DATA*>(ag_srf_analytic_data(B, &st)) : nullptr;
    if (st != 0 || dA == nullptr || dB == nullptr) {
        if (status != nullptr && st != 0)
            *status = st;
        return 0;
    }
    double gap = 0, P[3] = {}, N[3] = {}, radius = 0;
    int isoA = 0, isoB = 0;
    const int kind =
        ag_sphere_sphere_classify(dA, dB, ag_tol_point, &gap, P, N, &radius, &isoA, &isoB);
    // Kinds 2 and 3 leave one point P, which counts only if both bounded pieces contain it.
    if (kind == 2 || kind == 3) {
        const bool on = sphsphOnSurface(A, P, ag_tol_point, &st) && st == 0 &&
                        sphsphOnSurface(B, P, ag_tol_point, &st) && st == 0;
        if (st != 0) {
            if (status != nullptr)
                *status = st;
            return 0;
        }
        if (on)
            sphsphAddPoint(header, P);
        return 1;
    }
    // Kind 5 is the circle, with P its centre and N its axis; the other kinds add nothing to the
    // header.
    if (kind != 5)
        return 1;
    return ag_xss_circle_output(header, A, B, P, N, radius, status);
}
