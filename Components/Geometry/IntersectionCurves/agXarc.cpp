/*
 * Builds a curve along the intersection of two surfaces as a chain of rational cubic arcs. A
 * request points to an arc's end points, tangents and surface parameters, and to storage for its
 * shoulder, which xarcShape computes from both surfaces along with the ratios and the kind.
 * ag_xarc_first or ag_xarc_append makes a span of these. ag_xarc_check then compares that span
 * with the shoulders of its two halves and divides it until they agree; it reads the shoulder left
 * by the build step, so it has to come afterwards.
 */
#include "Components/Geometry/IntersectionCurves/agXarc.h"

#include "Components/Geometry/IntersectionCurves/agArcBuild.h"
#include "Components/Geometry/IntersectionCurves/agArcCubic.h"
#include "Components/Geometry/IntersectionCurves/agArcPrivate.h"
#include "Components/Geometry/IntersectionCurves/agCplInterp.h"
#include "Components/Geometry/IntersectionCurves/agSplinePlane.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPointInPlane.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr int kXarcMaxDepth = 16;
constexpr double kXarcThird = 0.3333333333;

// Tangent-line points, code, ratios and kind of one request, its shoulder
// found on both surfaces: false on failure or status.
struct XarcShape {
    double X0[3], X2[3];
    double sigma = 0.5, alpha = 0.5;
    int code = 0;
};

// The order is fixed: the tangent lines give the plane, the plane meets both surfaces in the
// shoulder, and the ratios and the kind need the shoulder. Results go through the request's middle
// pointers, which must be aimed at storage beforehand.
bool xarcShape(AG_SRF_EVAL_REQ* A, AG_SRF_EVAL_REQ* B, AG_XARC_REQ* r, double tol, XarcShape& s,
               int* status) {
    AG_ARC_REQ& q = r->arc;
    s.code = ag_tangent_lines_closest(q.P0, q.T0, q.P2, q.T2, s.X0, s.X2);
    double M[3], D[3];
    if (ag_arc_mid_plane(q.P0, s.X0, s.X2, q.P2, s.code, M, D) == 0)
        return false;
    int st = 0;
    if (ag_xarc_mid_point(A, r, B, M, D, &st) == 0 || st != 0) {
        ag_arc_status(status, st);
        return false;
    }
    // Missing ratios are no failure here: the kind may then be 0, and the arc gets divided when it
    // is checked.
    int found = 0;
    if (s.code == 1)
        found = ag_conic_shoulder_ratio(q.P0, s.X0, q.P2, q.Pm, &s.sigma);
    if (found != 0)
        s.alpha = 0.5;
    else
        found = ag_arc_shape_ratios(s.X0, s.X2, s.code, M, q.Pm, tol, &s.sigma, &s.alpha);
    q.kind = ag_xarc_kind(s.code, found, r, tol);
    return true;
}

// Where the surfaces touch (the two branches of a curve crossing where
// two equal cylinders meet, say) their normals give no tangent: the
// shoulder's tangent is then the chord's direction in the common tangent
// plane, which the neighbouring arcs' ends follow. False when the chord
// has no such part either.
bool xarcTangentAtContact(AG_ARC_REQ& q, const double* N) {
    double C[3];
    ag_v_sub(q.P2, q.P0, C, 3);
    const double n2 = ag_v_dot(N, N, 3);
    if (!(n2 > 0))
        return false;
    // Removes the chord's part along N; dividing by the squared length lets N have any length.
    // Chord (1, 0, 1) with N = (0, 0, 2) leaves (1, 0, 0).
    ag_v_add_scaled(C, -ag_v_dot(C, N, 3) / n2, N, C, 3);
    if (ag_v_normalize(C, 3) == 0)
        return false;
    ag_v_copy(C, q.Tm, 3);
    return true;
}

void xarcWriteCp(AG_CNODE* nd, const double* P, double w) {
    ag_v_copy(P, nd->Pw, 3);
    nd->Pw[3] = w;
}

// Where the span crosses the plane through H's shoulder normal to its
// tangent lies within `within` of the shoulder.
bool xarcHalfPasses(AG_SPLINE* bs, const AG_XARC_REQ* H, double within) {
    // node is put back afterwards because the test of the other half starts from it too.
    AG_CNODE* keep = bs->node;
    double t = *H->arc.tm, X[3];
    const int found = ag_span_plane_param(bs, &t, H->arc.Pm, H->arc.Tm, X, 0.01 * AG_TOL_PT);
    bs->node = keep;
    return found != 0 && ag_v_eq_tol(X, H->arc.Pm, within, 3) != 0;
}

} // namespace

// The request borrows the points' arrays, so p and q have to outlive it.
void ag_xarc_req_points(AG_SSX_POINT* p, AG_SSX_POINT* q, AG_XARC_REQ* req) {
    if (p == nullptr || q == nullptr || req == nullptr)
        return;
    req->arc.P0 = p->V;
    req->arc.T0 = p->dV;
    req->uv0A = p->sideA.pV;
    req->duv0A = p->sideA.dpV;
    req->uv0B = p->sideB.pV;
    req->duv0B = p->sideB.dpV;
    req->arc.P2 = q->V;
    req->arc.T2 = q->dV;
    req->uv2A = q->sideA.pV;
    req->duv2A = q->sideA.dpV;
    req->uv2B = q->sideB.pV;
    req->duv2B = q->sideB.dpV;
}

void ag_xarc_req_set_mid(double* Pm, double* Tm, double* uvmA, double* duvmA, double* uvmB,
                         double* duvmB, double* t0, double* tm, double* t2, AG_XARC_REQ* req) {
    ag_xarc_req_aim_mid(Pm, Tm, uvmA, duvmA, uvmB, duvmB, tm, req);
    req->arc.t0 = t0;
    req->arc.t2 = t2;
}

// Leaves t0 and t2 alone; when ag_xarc_check aims the halves, the split has already set those.
void ag_xarc_req_aim_mid(double* Pm, double* Tm, double* uvmA, double* duvmA, double* uvmB,
                         double* duvmB, double* tm, AG_XARC_REQ* req) {
    req->arc.Pm = Pm;
    req->arc.Tm = Tm;
    req->arc.tm = tm;
    req->uvmA = uvmA;
    req->duvmA = duvmA;
    req->uvmB = uvmB;
    req->duvmB = duvmB;
}

// The shoulder of whole ends the first half and starts the second. The pointers are shared, so it
// must be filled in already and outlast both halves.
void ag_xarc_req_split(AG_XARC_REQ* second, AG_XARC_REQ* first, const AG_XARC_REQ* whole) {
    ag_arc_req_split(&whole->arc, &first->arc, &second->arc);
    first->uv0A = whole->uv0A;
    first->uv0B = whole->uv0B;
    first->duv0A = whole->duv0A;
    first->duv0B = whole->duv0B;
    first->uv2A = whole->uvmA;
    first->uv2B = whole->uvmB;
    first->duv2A = whole->duvmA;
    first->duv2B = whole->duvmB;
    second->uv0A = whole->uvmA;
    second->uv0B = whole->uvmB;
    second->duv0A = whole->duvmA;
    second->duv0B = whole->duvmB;
    second->uv2A = whole->uv2A;
    second->uv2B = whole->uv2B;
    second->duv2A = whole->duv2A;
    second->duv2B = whole->duv2B;
}

void ag_xarc_req_chord_params(AG_XARC_REQ* req) {
    ag_arc_req_chord_params(&req->arc);
}

// The shoulder must lie ahead of P0 on the line of T0, behind P2 on the line of T2, and between
// the ends on the chord, each within tol. T0 and T2 have to be unit vectors for b and c to be
// distances.
int ag_xarc_is_straight(const AG_XARC_REQ* req, double tol) {
    const AG_ARC_REQ& q = req->arc;
    const double eps = AG_TOL_PT;
    if (ag_v_dist2(q.P0, q.P2, 3) < AG_TOL_PT2 && ag_v_dist2(q.P0, q.Pm, 3) < AG_TOL_PT2 &&
        ag_v_dist2(q.Pm, q.P2, 3) < AG_TOL_PT2)
        return 1;
    double d[3], X[3];
    ag_v_sub(q.Pm, q.P0, d, 3);
    const double b = ag_v_dot(d, q.T0, 3);
    ag_v_add_scaled(q.P0, b, q.T0, X, 3);
    if (b < eps || ag_v_dist(X, q.Pm, 3) > tol)
        return 0;
    ag_v_sub(q.Pm, q.P2, d, 3);
    const double c = ag_v_dot(d, q.T2, 3);
    ag_v_add_scaled(q.P2, c, q.T2, X, 3);
    if (c > -eps || ag_v_dist(X, q.Pm, 3) > tol)
        return 0;
    double chord[3];
    ag_v_sub(q.P2, q.P0, chord, 3);
    const double L2 = ag_v_dot(chord, chord, 3);
    if (L2 < AG_TOL_PT2)
        return 1;
    const double L = std::sqrt(L2);
    ag_v_sub(q.Pm, q.P0, d, 3);
    const double s = ag_v_dot(d, chord, 3) / L;
    if (s < eps || s > L - eps)
        return 0;
    // s is a length and chord is not normalised, hence s / L. For a chord (10, 0, 0) and Pm = P0 +
    // (5, 0.01, 0), s is 5, the foot is halfway and the distance is 0.01.
    ag_v_add_scaled(q.P0, s / L, chord, X, 3);
    return ag_v_dist(X, q.Pm, 3) <= tol ? 1 : 0;
}

// 1 is straight; code + 1 is a curved arc with known ratios, so 2 or more; 0 is an arc that
// ag_xarc_check_split has no acceptance test for and divides.
int ag_xarc_kind(int code, int ratiosFound, const AG_XARC_REQ* req, double tol) {
    if (ag_xarc_is_straight(req, tol) != 0)
        return 1;
    return code > 0 && ratiosFound != 0 ? code + 1 : 0;
}

int ag_xarc_mid_point(AG_SRF_EVAL_REQ* A, AG_XARC_REQ* req, AG_SRF_EVAL_REQ* B, const double* M,
                      const double* D, int* status) {
    // The middle is tried first, then places farther and farther from it on alternate sides, in
    // case the plane search fails from there.
    static const double fractions[] = {0.5, 0.45, 0.55, 0.4, 0.6, 0.25, 0.75, 0.125, 0.875};
    return ag_xarc_mid_point_from(A, req, B, M, D, fractions, 9, 1, status);
}

// Returns 1 with the shoulder written to the request, else 0. A failed plane search moves on to
// the next fraction, but a failure after it ends the attempt. With report 0, a missing normal or
// tangent is not put in status, and the chord is not used where the surfaces touch.
int ag_xarc_mid_point_from(AG_SRF_EVAL_REQ* A, AG_XARC_REQ* req, AG_SRF_EVAL_REQ* B,
                           const double* M, const double* D, const double* fractions, int count,
                           int report, int* status) {
    AG_ARC_REQ& q = req->arc;
    for (int i = 0; i < count; ++i) {
        const double f = fractions[i];
        // A cubic between the ends in each surface's parameters gives the starting guess; the
        // search's result is read back from A->uv and B->uv below.
        ag_uv_cubic_at(f, req->uv0A, req->duv0A, req->uv2A, req->duv2A, A->uv);
        ag_uv_cubic_at(f, req->uv0B, req->duv0B, req->uv2B, req->duv2B, B->uv);
        double P[3];
        if (ag_ssx_point_in_plane(A, B, M, D, P, 0.01 * AG_TOL_PT) <= 0)
            continue;
        int err = 0;
        if (ag_srf_eval_req_normal(A) == 0)
            err = 1;
        else if (ag_srf_eval_req_normal(B) == 0)
            err = 2;
        else {
            ag_v_midpoint(A->point, B->point, q.Pm, 3);
            // The curve's tangent is perpendicular to both normals. Swapping the two factors would
            // reverse its direction.
            if (ag_v_unit_cross(B->normal, A->normal, q.Tm) != 0 &&
                (report == 0 || !xarcTangentAtContact(q, A->normal)))
                err = 3;
        }
        if (err != 0) {
            if (report != 0)
                ag_status(5289, err, 904, 2, status);
            return 0;
        }
        req->uvmA[0] = A->uv[0];
        req->uvmA[1] = A->uv[1];
        req->uvmB[0] = B->uv[0];
        req->uvmB[1] = B->uv[1];
        // The tangent is also needed in each surface's parameters, because the halves use it as an
        // end direction for their own cubic guesses.
        int st = 0;
        ag_dir_to_uv(q.Tm, A->su, A->sv, req->duvmA, &st);
        if (st == 0)
            ag_dir_to_uv(q.Tm, B->su, B->sv, req->duvmB, &st);
        if (st != 0) {
            ag_arc_status(status, st);
            return 0;
        }
        *q.tm = *q.t0 + f * (*q.t2 - *q.t0);
        return 1;
    }
    return 0;
}

AG_SPLINE* ag_xarc_first(AG_SRF_EVAL_REQ* A, AG_SRF_EVAL_REQ* B, AG_XARC_REQ* req, double tol,
                         int* status) {
    if (A == nullptr || B == nullptr || req == nullptr || !(tol > 0) || !std::isfinite(tol))
        return nullptr;
    XarcShape s;
    if (!xarcShape(A, B, req, tol, s, status))
        return nullptr;
    ag_xarc_req_chord_params(req);
    double wA = 1, wB = 1;
    ag_arc_cubic_weights(s.sigma, s.alpha, req->arc.P0, s.X0, s.X2, req->arc.P2, &wA, &wB);
    return ag_cubic_rational_bezier(req->arc.P0, s.X0, s.X2, req->arc.P2, wA, wB, *req->arc.t0,
                                    *req->arc.t2, 3);
}

// The arc's P0 is not inserted: the spline's last control point stands for it, so the two have to
// coincide.
int ag_xarc_append(AG_SPLINE* bs, AG_SRF_EVAL_REQ* A, AG_SRF_EVAL_REQ* B, AG_XARC_REQ* req,
                   double tol, int* status) {
    if (bs == nullptr || bs->m != 3 || bs->rat != AG_RAT_WEIGHTED || bs->dim != 3 || A == nullptr ||
        B == nullptr || req == nullptr || !(tol > 0) || !std::isfinite(tol))
        return 0;
    XarcShape s;
    if (!xarcShape(A, B, req, tol, s, status))
        return 0;
    ag_xarc_req_chord_params(req);
    double wA = 1, wB = 1;
    ag_arc_cubic_weights(s.sigma, s.alpha, req->arc.P0, s.X0, s.X2, req->arc.P2, &wA, &wB);
    AG_CNODE* last = ag_spline_last_node(bs);
    if (last == nullptr || last->t == nullptr)
        return 0;
    // The arc's interval is moved to begin at the last knot. With a last knot of 5 and a length of
    // 2, t0, tm and t2 become 5, 6 and 7.
    const double u = *last->t, len = *req->arc.t2 - *req->arc.t0;
    *req->arc.t0 = u;
    *req->arc.tm = u + len / 2;
    *req->arc.t2 = u + len;
    // The three new nodes share this one knot, a triple knot that keeps the arc a Bezier piece of
    // its own.
    double* knot = ag_dbl_alloc(1);
    if (knot == nullptr)
        return 0;
    *knot = *req->arc.t2;
    AG_CNODE* n1 = ag_spline_node_insert(bs, last, s.X0, wA, knot);
    AG_CNODE* n2 = n1 != nullptr ? ag_spline_node_insert(bs, n1, s.X2, wB, knot) : nullptr;
    AG_CNODE* n3 = n2 != nullptr ? ag_spline_node_insert(bs, n2, req->arc.P2, 1.0, knot) : nullptr;
    if (n3 == nullptr) {
        // The shared knot is detached from the nodes before they are freed, so that it is released
        // once, by the call below.
        for (AG_CNODE* nd : {n2, n1})
            if (nd != nullptr) {
                nd->t = nullptr;
                ag_cnode_free(&nd, 4);
            }
        ag_dbl_free(&knot, 1);
        return 0;
    }
    // The end of the domain moves on to the new last knot: noden is the
    // node m - 1 places before the last.
    bs->n += 3;
    bs->noden = n1;
    ag_spline_form_reset(bs);
    return 1;
}

// bs->node must be the node of the span's start point. Returns 1 when the span is accepted, 0 when
// it has been divided in two, and -1 on failure.
int ag_xarc_check_split(AG_SPLINE* bs, int kind, AG_XARC_REQ* first, AG_XARC_REQ* second,
                        AG_SRF_EVAL_REQ* A, AG_SRF_EVAL_REQ* B, double tol, int* status) {
    XarcShape s1, s2;
    int st = 0;
    if (!xarcShape(A, B, first, tol, s1, &st) || st != 0 ||
        !xarcShape(A, B, second, tol, s2, &st) || st != 0) {
        ag_arc_status(status, st);
        return -1;
    }
    AG_CNODE* S = bs->node;
    AG_CNODE* I1 = S->next;
    AG_CNODE* I2 = I1->next;
    const AG_ARC_REQ& h1 = first->arc;
    const AG_ARC_REQ& h2 = second->arc;
    // Inner points a third of the length in from either end, with weight 1, give a line run
    // through at even speed. For L = 9 they lie 3 from the ends.
    if (kind == 1 && h1.kind == 1 && h2.kind == 1) {
        const double L = ag_v_dist(h2.P2, h1.P0, 3);
        double X[3];
        ag_v_add_scaled(h1.P0, kXarcThird * L, h1.T0, X, 3);
        xarcWriteCp(I1, X, 1.0);
        ag_v_add_scaled(h2.P2, -kXarcThird * L, h2.T2, X, 3);
        xarcWriteCp(I2, X, 1.0);
        return 1;
    }
    if (kind >= 2 && xarcHalfPasses(bs, first, 0.8 * tol) && xarcHalfPasses(bs, second, 0.8 * tol))
        return 1;
    double wA1 = 1, wB1 = 1, wA2 = 1, wB2 = 1;
    ag_arc_cubic_weights(s1.sigma, s1.alpha, h1.P0, s1.X0, s1.X2, h1.P2, &wA1, &wB1);
    ag_arc_cubic_weights(s2.sigma, s2.alpha, h2.P0, s2.X0, s2.X2, h2.P2, &wA2, &wB2);
    double* knot = ag_dbl_alloc(1);
    if (knot == nullptr)
        return -1;
    *knot = *h1.t2;
    // The new nodes go in ahead of I1, which is reused with I2 for the second half. The span's
    // later nodes stay in place, so noden holds even when this is the last arc.
    AG_CNODE* n1 = ag_spline_node_insert(bs, S, s1.X0, wA1, knot);
    AG_CNODE* n2 = n1 != nullptr ? ag_spline_node_insert(bs, n1, s1.X2, wB1, knot) : nullptr;
    AG_CNODE* n3 = n2 != nullptr ? ag_spline_node_insert(bs, n2, h1.P2, 1.0, knot) : nullptr;
    if (n3 == nullptr) {
        for (AG_CNODE* nd : {n2, n1})
            if (nd != nullptr) {
                nd->t = nullptr;
                ag_cnode_free(&nd, 4);
            }
        ag_dbl_free(&knot, 1);
        return -1;
    }
    xarcWriteCp(I1, s2.X0, wA2);
    xarcWriteCp(I2, s2.X2, wB2);
    bs->n += 3;
    return 0;
}

int ag_xarc_check(int depth, AG_SPLINE* bs, AG_SRF_EVAL_REQ* A, AG_SRF_EVAL_REQ* B, double tol,
                  AG_XARC_REQ* req, int* status) {
    if (depth > kXarcMaxDepth || bs == nullptr || bs->node == nullptr || req == nullptr)
        return 0;
    AG_XARC_REQ H1{}, H2{};
    ag_xarc_req_split(&H2, &H1, req);
    // The halves' shoulders live in this call's frame. The recursion reads them when it splits H1
    // and H2 again, so they have to last until it returns.
    double Pm1[3], Tm1[3], uvA1[2], duvA1[2], uvB1[2], duvB1[2];
    double Pm2[3], Tm2[3], uvA2[2], duvA2[2], uvB2[2], duvB2[2];
    double tm1 = (*H1.arc.t0 + *H1.arc.t2) / 2, tm2 = (*H2.arc.t0 + *H2.arc.t2) / 2;
    ag_xarc_req_aim_mid(Pm1, Tm1, uvA1, duvA1, uvB1, duvB1, &tm1, &H1);
    ag_xarc_req_aim_mid(Pm2, Tm2, uvA2, duvA2, uvB2, duvB2, &tm2, &H2);
    int st = 0;
    AG_CNODE* start = bs->node;
    const int r = ag_xarc_check_split(bs, req->arc.kind, &H1, &H2, A, B, tol, &st);
    if (st != 0 || r < 0) {
        ag_arc_status(status, st);
        return 0;
    }
    if (r == 1)
        return 1;
    // At the deepest level a span can still be accepted, but one that had to be divided counts as
    // failed.
    if (depth == kXarcMaxDepth)
        return 0;
    // The split point's node starts the second arc.
    AG_CNODE* split = start->next->next->next;
    // split was taken before this call because checking the first half may insert nodes after
    // start; three steps from start would then reach an earlier point. Those insertions come
    // before split and leave it valid.
    bs->node = start;
    const int first = ag_xarc_check(depth + 1, bs, A, B, tol, &H1, &st);
    if (st != 0 || first == 0) {
        ag_arc_status(status, st);
        return 0;
    }
    bs->node = split;
    const int second = ag_xarc_check(depth + 1, bs, A, B, tol, &H2, &st);
    ag_arc_status(status, st);
    return second != 0 && st == 0 ? 1 : 0;
}
