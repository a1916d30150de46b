/*
 * Differential-geometry and proximity helpers for curves, splines, planes and rectangles, plus a
 * reversal of linked lists. The frame functions form a chain: a spline is wrapped as a curve, the
 * curve is evaluated to third order, and the derivatives are turned into tangent, normal,
 * binormal, curvature and torsion. The rest stand alone and share no state. Most work on the
 * caller's buffers without changing the geometry, but joining two splines edits both in place and
 * the reversal relinks the list it is given.
 */
#include "Components/Geometry/Kernel/agFrames.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <utility>

// Returns 0 for a full frame, 1 when d1 is no longer than tol, 2 when the curvature is zero (only
// T is meaningful) and -1 when the tangent and curvature step fails. Any output pointer may be
// null; the others are written on every path, with zeros for whatever could not be computed.
int ag_frenet_from_derivs(const double* d1, const double* d2, const double* d3, double tol,
                          double* T, double* N, double* B, double* kappa, double* tau) {
    double a1[3], a2[3], a3[3];
    ag_v_copy(d1, a1, 3);
    ag_v_copy(d2, a2, 3);
    ag_v_copy(d3, a3, 3);
    double t[3], n[3], b[3];
    double k = 0.0, w = 0.0;
    auto store = [&](int r) {
        if (T != nullptr)
            ag_v_copy(t, T, 3);
        if (N != nullptr)
            ag_v_copy(n, N, 3);
        if (B != nullptr)
            ag_v_copy(b, B, 3);
        if (kappa != nullptr)
            *kappa = k;
        if (tau != nullptr)
            *tau = w;
        return r;
    };
    ag_v_zero(t, 3);
    ag_v_zero(n, 3);
    ag_v_zero(b, 3);
    double c = ag_v_len2(a1, 3);
    if (c <= tol * tol)
        return store(1);
    if (ag_tangent_curvature(a1, a2, tol, 3, t, n) < 0) {
        ag_v_zero(t, 3);
        ag_v_zero(n, 3);
        return store(-1);
    }
    // Up to here n is the curvature vector, so its length is the curvature; it becomes the unit
    // normal only after the scaling below.
    k = ag_v_len(n, 3);
    if (k > 0) {
        ag_v_scale(1.0 / k, n, n, 3);
        double x[3];
        ag_v_cross(n, a3, x);
        // Torsion is (d1 x d2).d3 / |d1 x d2|^2. With |d1 x d2| = k |d1|^3 and c = |d1|^2, this
        // reduces to t.(n x d3) / (c sqrt(c) k), which needs k > 0.
        w = ag_v_dot(t, x, 3) / (std::sqrt(c) * c * k);
        ag_v_cross(t, n, b);
        return store(0);
    }
    return store(2);
}

// Takes kappa before N and B, unlike ag_frenet_from_derivs. Outputs stay untouched if the curve is
// null, not three-dimensional or fails to evaluate.
int ag_curve_frenet(double t, AG_CURVE* curve, double* T, double* kappa, double* N, double* B,
                    double* tau) {
    if (curve == nullptr || curve->dim != 3)
        return -1;
    double d0[3], d1[3], d2[3], d3[3];
    AG_OUT_NODE e0, e1, e2, e3;
    ag_out_list4_init(&e0, &e1, &e2, &e3, d0, d1, d2, d3);
    if (ag_curve_eval_located(t, 3, curve, &e0) < 0)
        return -1;
    int r = ag_frenet_from_derivs(d1, d2, d3, AG_EPS10, T, N, B, kappa, tau);
    if (r == 0)
        return 0;
    // A straight point becomes 1, with T still valid; a vanishing first derivative joins the
    // failures as -1.
    return r == 2 ? 1 : -1;
}

int ag_spline_frenet(double t, AG_SPLINE* bs, double* T, double* kappa, double* N, double* B,
                     double* tau) {
    return ag_curve_frenet(t, ag_curve_wrap_spline(bs), T, kappa, N, B, tau);
}

// K is required and receives the curvature vector, kappa is optional. When evaluation fails K is
// zeroed first, so kappa reads 0 and only the negative result tells this from a straight point.
int ag_eval_curvature_mag(double t, AG_SPLINE* bs, int fromBelow, double* kappa, double* K) {
    if (bs == nullptr || K == nullptr)
        return -1;
    int r = ag_eval_frame(t, bs, fromBelow ? -1 : 1, nullptr, nullptr, K);
    if (r < 0)
        ag_v_zero(K, bs->dim);
    if (kappa != nullptr)
        *kappa = ag_v_len(K, bs->dim);
    return r;
}

// Without a normal the vectors are planar and a left turn is positive: d1 = (0, 2), d2 = (-2, 0)
// gives 4 / 8 = 0.5, a circle of radius 2. With a normal the result scales with its length, so it
// should be a unit vector.
double ag_signed_curvature(const double* d1, const double* d2, const double* normal, int flip) {
    double s, a;
    if (normal != nullptr) {
        double x[3];
        ag_v_cross(d1, d2, x);
        s = ag_v_dot(normal, x, 3);
        a = ag_v_len(d1, 3);
    } else {
        s = d1[0] * d2[1] - d1[1] * d2[0];
        a = ag_v_len(d1, 2);
    }
    // The sentinel for a vanishing derivative is returned before flip is applied, so its sign does
    // not change.
    if (a < AG_EPS)
        return -1e10;
    double k = s / (a * a * a);
    return flip ? -k : k;
}

// Normal along (P - Q) x (R - Q); N always gets three components, even for planar input. Returns 1
// when the points are collinear or coincident, and N then still holds a usable direction.
int ag_plane_normal(const double* P, const double* Q, const double* R, int dim, double* N) {
    double S[3] = {0, 0, 0}, W[3] = {0, 0, 0};
    int d = dim < 3 ? dim : 3;
    for (int i = 0; i < d; ++i) {
        S[i] = P[i] - Q[i];
        W[i] = R[i] - Q[i];
    }
    if (dim == 2) {
        double x = S[0] * W[1] - S[1] * W[0];
        ag_v3_set(N, 0, 0, x >= 0 ? 1 : -1);
        return std::fabs(x) < AG_EPS ? 1 : 0;
    }
    ag_v_cross(S, W, N);
    if (ag_v_normalize(N, 3))
        return 0;
    // With no plane defined, pick a direction perpendicular to an edge that has length, falling
    // back to the z axis.
    const double* base = ag_v_len(S, 3) > AG_EPS ? S : W;
    double T[3], N1[3], B1[3];
    if (ag_v_frame3(base, T, N1, B1) != nullptr) {
        ag_v_copy(N1, N, 3);
        if (!ag_v_normalize(N, 3)) {
            ag_v_copy(B1, N, 3);
            if (!ag_v_normalize(N, 3))
                ag_v3_set(N, 0, 0, 1);
        }
    } else {
        ag_v3_set(N, 0, 0, 1);
    }
    return 1;
}

int ag_plane_normal3(const double* P, const double* Q, const double* R, double* N) {
    return ag_plane_normal(P, Q, R, 3, N);
}

int ag_v_parallel_ang(const double* a, const double* b, int dim) {
    return ag_v_parallel(a, b, AG_SIN_ANG2 / 2, dim);
}

// Each rectangle is a corner, two side directions and two side lengths. Cheap tests on centres and
// corners come first, the edge distances last.
int ag_rects_near(const double* P, const double* U, const double* V, double a, double b,
                  const double* N1, const double* Q, const double* X, const double* Y, double c,
                  double d, const double* N2, double tol) {
    double C1[3], C2[3], D[3];
    for (int i = 0; i < 3; ++i) {
        C1[i] = P[i] + a / 2 * U[i] + b / 2 * V[i];
        C2[i] = Q[i] + c / 2 * X[i] + d / 2 * Y[i];
    }
    ag_v_sub(C2, C1, D, 3);
    double h = ag_v_len(D, 3);
    if (h <= tol)
        return 1;
    double e[3];
    ag_v_scale(1.0 / h, D, e, 3);
    // Half extents of the rectangles along the line of centres. With h = 10, r1 = 3, r2 = 4 and
    // tol = 0.1, 3.1 < 6 proves a gap wider than tol.
    double r1 = a / 2 * std::fabs(ag_v_dot(U, e, 3)) + b / 2 * std::fabs(ag_v_dot(V, e, 3));
    double r2 = c / 2 * std::fabs(ag_v_dot(X, e, 3)) + d / 2 * std::fabs(ag_v_dot(Y, e, 3));
    if (r1 + tol < h - r2)
        return 0;
    if (ag_v_dist(P, Q, 3) <= tol)
        return 1;
    double Pa[3], Pb[3], Qc[3], Qd[3];
    ag_v_add_scaled(P, a, U, Pa, 3);
    ag_v_add_scaled(P, b, V, Pb, 3);
    ag_v_add_scaled(Q, c, X, Qc, 3);
    ag_v_add_scaled(Q, d, Y, Qd, 3);
    // The closest approach of two flat rectangles can always be found on an edge of one of them,
    // so testing the four edges of each against the other is enough.
    const double* s1[4] = {P, Pa, Pb, P};
    const double* v1[4] = {U, V, U, V};
    const double l1[4] = {a, b, a, b};
    for (int i = 0; i < 4; ++i)
        if (ag_segment_rect_dist(Q, N2, X, Y, c, d, s1[i], v1[i], l1[i]) <= tol)
            return 1;
    const double* s2[4] = {Q, Qc, Qd, Q};
    const double* v2[4] = {X, Y, X, Y};
    const double l2[4] = {c, d, c, d};
    for (int i = 0; i < 4; ++i)
        if (ag_segment_rect_dist(P, N1, U, V, a, b, s2[i], v2[i], l2[i]) <= tol)
            return 1;
    return 0;
}

// Relative comparison to 10^-k of the larger magnitude: 1000 and 1000.5 agree for k = 3 (0.5 <=
// 1.0005) but not for k = 4 (0.5 > 0.10005).
int ag_equal_digits(double x, double y, int k) {
    if (x == y)
        return 1;
    static const double ln10 = std::log(10.0);
    double e = k <= 0 ? AG_EPS10 : std::exp(-k * ln10);
    double big = std::fabs(x) >= std::fabs(y) ? x : y;
    double small = std::fabs(x) >= std::fabs(y) ? y : x;
    if (small != 0.0)
        return std::fabs(big - small) <= e * std::fabs(big) ? 1 : 0;
    // A relative test against zero could never succeed for small e, so e serves as an absolute
    // bound here.
    return std::fabs(big) <= e ? 1 : 0;
}

// Sums two chords per knot span, through its middle and its end, so the result does not exceed the
// true arc length. Unusable input gives 0; a failed evaluation gives the length summed so far.
double ag_spline_chord_length(AG_SPLINE* bs) {
    if (bs == nullptr || bs->dim < 1 || bs->dim > 64 || bs->node0 == nullptr)
        return 0.0;
    const int dim = bs->dim;
    double prev[64], mid[64], cur[64];
    if (ag_spline_end_point(bs, 0, prev) < 0)
        return 0.0;
    double L = 0.0;
    for (AG_CNODE* nd = bs->node0->next; nd != nullptr; nd = nd->next) {
        double tp = ag_knot(nd->prev), t = ag_knot(nd);
        // Repeated knots bound empty spans, which add no length.
        if (t != tp) {
            if (ag_eval_point((tp + t) / 2, bs, mid) < 0 || ag_eval_point(t, bs, cur) < 0)
                return L;
            L += ag_v_dist(prev, mid, dim) + ag_v_dist(mid, cur, dim);
            ag_v_copy(cur, prev, dim);
        }
        if (nd == bs->noden)
            break;
    }
    return L;
}

// Joins the end of A to the start of B, modifying both. Returns 0 when the ends were first
// extended or trimmed towards each other, 1 when an end derivative is too short for that, 2 when
// the parameter step is too large, and -1 for unusable input. With 1 or 2 the end control points
// are still moved to the midpoint.
int ag_splines_meet(AG_SPLINE* A, AG_SPLINE* B) {
    if (A == nullptr || B == nullptr || A->dim != B->dim)
        return -1;
    const int dim = A->dim;
    if (dim < 1 || dim > 64 || A->noden == nullptr || B->node0 == nullptr)
        return -1;
    if (!ag_spline_end_clamped(A, 1))
        ag_spline_check_ends(A, 1);
    if (!ag_spline_end_clamped(B, 0))
        ag_spline_check_ends(B, -1);
    const double tA = ag_knot(A->noden), tB = ag_knot(B->node0);
    double qA[64], dA[64], qB[64], dB[64], s[64];
    ag_eval_deriv(tA, A, qA, dA);
    ag_eval_deriv(tB, B, qB, dB);
    ag_v_midpoint(qA, qB, s, dim);
    int result = 0;
    double u = 0, v = 0;
    double la = ag_v_len2(dA, dim), lb = ag_v_len2(dB, dim);
    if (la < AG_TOL_PT2) {
        result = 1;
    } else {
        // First-order parameter step that brings A's end closest to s along its tangent; more than
        // a quarter of the last span is refused as too much distortion.
        u = ag_v_diff_dot(s, qA, dA, dim) / la;
        double span = tA - ag_knot(A->noden->prev);
        if (std::fabs(u) > span / 4)
            result = 2;
    }
    if (result == 0) {
        if (lb < AG_TOL_PT2) {
            result = 1;
        } else {
            v = ag_v_diff_dot(s, qB, dB, dim) / lb;
            double span = ag_knot(B->node0->next) - tB;
            if (std::fabs(v) > span / 4)
                result = 2;
        }
    }
    if (result == 0) {
        // The ends move by u and v, then the end knots are reset to their old values, so both
        // parameter ranges stay as they were.
        ag_spline_set_end(A, tA + u);
        ag_spline_set_start(B, tB + v);
        *A->noden->t = tA;
        *B->node0->t = tB;
        ag_eval_point(tA, A, qA);
        ag_eval_point(tB, B, qB);
        double l = ag_v_dist(qA, s, dim), h = ag_v_dist(qB, s, dim);
        if (h + l > AG_EPS10)
            for (int i = 0; i < dim; ++i)
                s[i] = (h * qA[i] + l * qB[i]) / (h + l);
        else
            ag_v_midpoint(qA, qB, s, dim);
    }
    // The last control point sits m - 1 nodes after noden, while B's first one is at node0 itself.
    double* lastA = ag_cnode_step(A->noden, A->m - 1) != nullptr
                        ? ag_cnode_step(A->noden, A->m - 1)->Pw
                        : nullptr;
    if (lastA != nullptr)
        ag_v_copy(s, lastA, dim);
    if (B->node0->Pw != nullptr)
        ag_v_copy(s, B->node0->Pw, dim);
    return result;
}

// Works for any record type that begins with next and prev. Records stay where they are; only
// their links and the two end pointers are exchanged.
void ag_list_reverse(AG_LIST_ENDS* list) {
    struct Link {
        Link* next;
        Link* prev;
    };
    if (list == nullptr || list->head == nullptr)
        return;
    for (Link* e : agring::members(static_cast<Link*>(list->head)))
        std::swap(e->next, e->prev);
    void* t = list->head;
    list->head = list->tail;
    list->tail = t;
}
