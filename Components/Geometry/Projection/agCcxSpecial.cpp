/*
 * Intersects two curves directly, without iteration, when they are lines, circles or single conic
 * spans. ag_ccx_special checks both curves, sorts them by kind and hands the pair to one handler.
 * A handler reduces the problem to a polynomial or a small linear system, maps the solutions to
 * spline parameters, tests the points against the finite curves and appends the survivors to the
 * pair's ring. A result of 1 means the case was dealt with, even with no node added; 0 means it
 * was declined. The flag output is raised separately, when a point test or a shape check reports
 * doubt.
 */
#include "Components/Geometry/Projection/agCcxSpecial.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agCcxPair.h"
#include "Components/Geometry/Projection/agConicSpan.h"
#include "Components/Geometry/Projection/agPtOnCurve.h"

#include <cmath>

namespace {

constexpr double kCcxParallel = 0.001;  // |dA x dB| below this: parallel lines
// A squared length, so points up to 0.001 apart count as one.
constexpr double kCcxSamePoint2 = 1e-6; // squared distance of one line crossing
constexpr double kCcxSnap = 1e-10;      // parameter snapping to span ends
// The product of two polynomials of degree m has degree 2m and so 2m + 1 coefficients.
constexpr int kCcxRowLen = 2 * AG_CCX_MAX_DEGREE + 1;

// End control point of a one-span line: node0 or the following node.
void ccxLineEnds(const AG_SPLINE* L, double* P0, double* P1) {
    // ag_span_ctl_point sets unused coordinates to 0, so callers can use three-coordinate vector
    // operations on 2-D lines too.
    ag_span_ctl_point(L, 0, P0);
    ag_span_ctl_point(L, 1, P1);
}

double ccxDist2(const double* a, const double* b) {
    return ag_v_dist2(a, b, 3);
}

// x is the parameter on the curve the handler takes first. When that curve is the pair's crvB,
// swap must be nonzero, or a and b of the node would be exchanged.
void ccxAppend(AG_CCX_PAIR* pair, double x, double y, int swap, const double* P, int dim) {
    if (swap != 0)
        ag_ccx_pair_append(pair, y, x, P, dim);
    else
        ag_ccx_pair_append(pair, x, y, P, dim);
}

// Power-basis polynomial rows of one span: coordinate rows X_c (times the
// weight when rational) minus Z_c times the weight, and the weight row W.
struct CcxRows {
    int m = 0;
    int dim = 0;
    bool rational = false;
    double X[3][AG_CCX_MAX_DEGREE + 1] = {};
    double W[AG_CCX_MAX_DEGREE + 1] = {};
};

// Fails when the degree exceeds the fixed row size. For a non-rational span W becomes the constant
// polynomial 1, so callers can use the same equation for both kinds.
bool ccxRowsOf(const AG_SPLINE* S, const double* Z, CcxRows& r) {
    if (S->m > AG_CCX_MAX_DEGREE)
        return false;
    r.m = S->m;
    r.dim = S->dim;
    r.rational = S->rat != 0;
    double* X[3] = {r.X[0], r.X[1], r.X[2]};
    ag_span_power_rows(S, Z, X, r.W);
    return true;
}

// On [0, 1] no value of the polynomial exceeds this sum in size, so a tiny sum means the
// polynomial vanishes over the whole span.
double ccxAbsSum(const double* c, int d) {
    double s = 0.0;
    for (int i = 0; i <= d; ++i)
        s += std::fabs(c[i]);
    return s;
}

// Roots of F on [0, 1] (ends included), a root exactly at an end dropped
// unless the polynomial has a root there, mapped to [t0, t1].
int ccxRootsMapped(const double* F, int d, double t0, double t1, double* roots) {
    double x[kCcxRowLen + 2];
    // A negative count is an error code and goes back to the caller unchanged.
    int n = ag_poly_roots(F, d, 0.0, 1, 1.0, 1, x);
    if (n < 0)
        return n;
    int k = 0;
    for (int i = 0; i < n; ++i) {
        if ((x[i] == 0.0 || x[i] == 1.0) && ag_poly_has_root_near(F, d, x[i]) == 0)
            continue;
        // This blend gives exactly t0 for x = 0 and exactly t1 for x = 1. With the range [2, 5], x
        // = 0.25 gives 1.5 + 1.25 = 2.75.
        roots[k++] = t0 * (1.0 - x[i]) + t1 * x[i];
    }
    return k;
}

} // namespace

// The gate for the rest of the code, which follows node and parameter pointers and divides by
// weights without checking them again. Weights must be positive, not just nonzero.
bool ag_ccx_spline_usable(const AG_SPLINE* bs) {
    if (bs == nullptr || bs->node0 == nullptr || bs->noden == nullptr || bs->dim < 2 ||
        bs->dim > 3 || bs->m < 1 || bs->m > AG_CCX_MAX_DEGREE)
        return false;
    const int width = ag_spline_width(bs);
    int count = 0;
    // A span count n and degree m need n + m nodes. The count also bounds the walk, so a list that
    // loops back still ends; a list that is too short fails the final comparison.
    for (const AG_CNODE* nd = bs->node0; nd != nullptr && count < bs->n + bs->m;
         nd = nd->next, ++count) {
        if (nd->Pw == nullptr || nd->t == nullptr || !std::isfinite(*nd->t))
            return false;
        for (int i = 0; i < width; ++i)
            if (!std::isfinite(nd->Pw[i]))
                return false;
        if (bs->rat != 0 && !(nd->Pw[bs->dim] > 0.0))
            return false;
    }
    return count == bs->n + bs->m;
}

// A plain two-point spline is a line whatever its ctype says; a rational one must be marked as a
// line. A curve marked as a line but with more segments or a higher degree becomes AG_CTYPE_NONE,
// because the line handlers read just two control points.
int ag_ccx_spline_kind(const AG_SPLINE* bs) {
    const bool oneSegment = bs->m == 1 && bs->n == 1;
    if (oneSegment && (bs->rat == 0 || bs->ctype == AG_CTYPE_LINE))
        return AG_CTYPE_LINE;
    return bs->ctype == AG_CTYPE_LINE ? AG_CTYPE_NONE : bs->ctype;
}

// Returns the weight and writes the Euclidean point: homogeneous coordinates are divided by the
// weight, the other rational form already stores them divided. Past the end of the list the result
// is the origin with weight 1.
double ag_span_ctl_point(const AG_SPLINE* bs, int k, double* P) {
    const AG_CNODE* nd = bs->node0;
    for (int i = 0; i < k && nd != nullptr; ++i)
        nd = nd->next;
    P[0] = P[1] = P[2] = 0.0;
    if (nd == nullptr || nd->Pw == nullptr)
        return 1.0;
    const double w = bs->rat != 0 ? nd->Pw[bs->dim] : 1.0;
    for (int i = 0; i < bs->dim && i < 3; ++i)
        P[i] = bs->rat == AG_RAT_HOMOGENEOUS ? nd->Pw[i] / w : nd->Pw[i];
    return w;
}

double ag_span_t0(const AG_SPLINE* bs) {
    return *bs->node0->t;
}

double ag_span_t1(const AG_SPLINE* bs) {
    return *bs->noden->t;
}

// The rows are numerators: X_c / W is coordinate c of the span relative to Z, with the parameter
// scaled to [0, 1]. Equations such as X·X = r²W² then need no division. Three rows of m + 1 values
// are written even for 2-D, and a null Z means the origin.
void ag_span_power_rows(const AG_SPLINE* S, const double* Z, double* const* X, double* W) {
    const bool rational = S->rat != 0;
    for (int i = 0; i <= S->m; ++i) {
        double P[3];
        double w = ag_span_ctl_point(S, i, P);
        if (!rational)
            w = 1.0;
        for (int c = 0; c < 3; ++c)
            X[c][i] = (P[c] - (Z != nullptr ? Z[c] : 0.0)) * w;
        W[i] = w;
    }
    for (int c = 0; c < 3; ++c)
        ag_bezier_to_power(X[c], S->m);
    ag_bezier_to_power(W, S->m);
}

// Works in place by repeated differences, then binomial factors. For n = 2, (1, 3, 4) becomes (1,
// 2, 1), then (1, 2, -1), then (1, 4, -1), that is 1 + 4x - x², which is 4 at x = 1. The inner
// loop must run downwards, since it needs the old value of c[j - 1].
void ag_bezier_to_power(double* c, int n) {
    for (int i = 1; i <= n; ++i)
        for (int j = n; j >= i; --j)
            c[j] -= c[j - 1];
    for (int i = 1; i <= n; ++i)
        c[i] *= ag_binomial(n, i);
}

// Rows are always four values apart, and the weight sits right after the last coordinate, at index
// 2 in 2-D. Slots that do not apply are left untouched, so the caller should not read them.
// Returns the number of rows, or -1 for a null spline or a degree out of range.
int ag_span_ctl_rows(AG_SPLINE* S, double* rows) {
    if (S == nullptr || S->m > AG_CCX_MAX_DEGREE || S->m < 0)
        return -1;
    const int width = S->dim + (S->rat != 0 ? 1 : 0);
    for (int i = 0; i <= S->m; ++i) {
        double P[3];
        const double w = ag_span_ctl_point(S, i, P);
        for (int c = 0; c < S->dim; ++c)
            rows[4 * i + c] = P[c];
        if (width > S->dim)
            rows[4 * i + S->dim] = w;
    }
    return S->m + 1;
}

// Solves a·u + b·v = e and c·u + d·v = f, where x must be the nonzero determinant a·d - b·c. For
// 2u + v = 5 and u + 3v = 10, x is 5, u = (15 - 10) / 5 = 1 and v = (20 - 5) / 5 = 3.
void ag_cramer2(double x, double a, double b, double c, double d, double e, double f, double* u,
                double* v) {
    *u = (d * e - b * f) / x;
    *v = (f * a - e * c) / x;
}

// Measures how far the middle control point lies from the line through the outer two. Coinciding
// outer points set *ends and also return 1; leaving there keeps chord2 from being a zero divisor
// below.
int ag_quad_straight(const double* P0, const double* P1, const double* P2, int dim, int* ends) {
    *ends = 0;
    const double tol2 = ag_tol_point2;
    const double chord2 = ag_v_dist2(P0, P2, dim);
    if (chord2 <= tol2) {
        *ends = 1;
        return 1;
    }
    double d[3] = {}, r[3] = {};
    ag_v_sub(P2, P0, d, dim);
    ag_v_sub(P1, P0, r, dim);
    const double f = ag_v_dot(r, d, dim) / chord2;
    double off[3] = {};
    ag_v_sub_scaled(r, f, d, off, dim);
    return ag_v_len2(off, dim) <= tol2 ? 1 : 0;
}

// Turns a fraction of the length between the end points into a spline parameter. In a rational
// line the two differ: with weights 1 and 3, the fraction 0.75 gives 0.75 / (0.75 + 0.75) = 0.5.
// *f is overwritten even when the result is 0, so a caller that still needs the fraction must use
// it first.
int ag_line_frac_param(AG_SPLINE* L, double* f) {
    double u = *f;
    if (L->rat != 0) {
        double P[3];
        const double w0 = ag_span_ctl_point(L, 0, P), w1 = ag_span_ctl_point(L, 1, P);
        const double den = u * w0 + (1.0 - u) * w1;
        if (den != 0.0)
            u = u * w0 / den;
    }
    const double t0 = ag_span_t0(L), t1 = *L->node0->next->t;
    double t = t0 * (1.0 - u) + t1 * u;
    // Snapping comes before the range test, so a crossing at an end that rounding pushed just
    // outside is kept and gets the exact end parameter.
    if (std::fabs(t - t0) <= kCcxSnap)
        t = t0;
    else if (std::fabs(t - t1) <= kCcxSnap)
        t = t1;
    *f = t;
    return t0 <= t && t <= t1 ? 1 : 0;
}

int ag_x_line_line(AG_SPLINE* A, AG_SPLINE* B, AG_CCX_PAIR* pair) {
    if (A->dim != B->dim)
        return 0;
    const int dim = A->dim;
    AG_BOX* bA = ag_box_of(A);
    AG_BOX* bB = ag_box_of(B);
    // Separate boxes settle the case with no nodes. If either box is missing, the test is skipped
    // and the full computation runs.
    if (bA != nullptr && bB != nullptr && ag_box_overlap(bA, bB, ag_tol_point, dim) == 0)
        return 1;
    double A0[3], An[3], B0[3], Bn[3];
    ccxLineEnds(A, A0, An);
    ccxLineEnds(B, B0, Bn);
    double dA[3], e[3], w[3], dB[3];
    ag_v_sub(An, A0, dA, 3);
    // e points from the end of B to its start. With this sign, A0 + t dA = B0 + s dB becomes t dA
    // + s e = w.
    ag_v_sub(B0, Bn, e, 3);
    ag_v_sub(B0, A0, w, 3);
    ag_v_sub(Bn, B0, dB, 3);
    int i = 0, j = 1;
    double ck = 0.0;
    if (dim == 3) {
        double c[3];
        ag_v_cross(e, dA, c);
        // Dropping the coordinate with the largest cross product component leaves the best
        // conditioned 2x2 system. Its determinant equals that component up to sign, so the
        // division below is by at least kCcxParallel in size.
        int k = 0;
        for (int q = 1; q < 3; ++q)
            if (std::fabs(c[q]) > std::fabs(c[k]))
                k = q;
        ck = c[k];
        i = k == 0 ? 1 : 0;
        j = k == 2 ? 1 : 2;
    } else {
        ck = dA[1] * e[0] - dA[0] * e[1];
    }
    // The negated comparison also sends a NaN to the parallel branch instead of into the division.
    if (!(std::fabs(ck) >= kCcxParallel)) {
        ag_x_line_line_parallel(A, B, pair);
        return 1;
    }
    // t dA + s e = w in coordinates i and j.
    const double det = dA[i] * e[j] - e[i] * dA[j];
    double t = 0.0, s = 0.0;
    ag_cramer2(det, dA[i], e[i], dA[j], e[j], w[i], w[j], &t, &s);
    double PA[3], PB[3];
    ag_v_add_scaled(A0, t, dA, PA, 3);
    ag_v_add_scaled(B0, s, dB, PB, 3);
    // In 3-D only two coordinates were solved, so skew lines show up here as a gap between PA and
    // PB. Both points are computed first because ag_line_frac_param replaces the fractions t and s
    // by parameters.
    if (ccxDist2(PA, PB) <= kCcxSamePoint2 && ag_line_frac_param(A, &t) != 0 &&
        ag_line_frac_param(B, &s) != 0)
        ag_ccx_pair_append(pair, t, s, PA, dim);
    return 1;
}

// Looks for a shared stretch of two parallel segments by testing the ends of B on A, then the ends
// of A on B. With A from 0 to 10 and B from 4 to 20, the start of B (fraction 0.4 on A) and the
// end of A (6 / 16 = 0.375 on B) give the two nodes.
void ag_x_line_line_parallel(AG_SPLINE* A, AG_SPLINE* B, AG_CCX_PAIR* pair) {
    const int dim = A->dim;
    double A0[3], An[3], B0[3], Bn[3];
    ccxLineEnds(A, A0, An);
    ccxLineEnds(B, B0, Bn);
    double e[3], dA[3];
    ag_v_sub(B0, Bn, e, 3);
    ag_v_sub(An, A0, dA, 3);
    int k = 0;
    for (int q = 1; q < dim; ++q)
        if (std::fabs(e[q]) > std::fabs(e[k]))
            k = q;
    if (!(std::fabs(e[k]) >= kCcxParallel) || !(std::fabs(dA[k]) >= kCcxParallel))
        return;
    // Each line is followed to where coordinate k is 0. Parallel lines are the same line only if
    // these two points agree.
    double QA[3], QB[3];
    ag_v_add_scaled(A0, -A0[k] / dA[k], dA, QA, 3);
    ag_v_add_scaled(B0, -B0[k] / e[k], e, QB, 3);
    if (ccxDist2(QA, QB) > kCcxSamePoint2)
        return;
    const double tA0 = ag_span_t0(A), tA1 = *A->node0->next->t;
    const double tB0 = ag_span_t0(B), tB1 = *B->node0->next->t;
    const double bk = Bn[k] - B0[k];
    int c = 0;
    double f = (B0[k] - A0[k]) / dA[k];
    if (ag_line_frac_param(A, &f) != 0) {
        ag_ccx_pair_append(pair, f, tB0, B0, dim);
        c = 1;
    }
    f = (Bn[k] - A0[k]) / dA[k];
    if (ag_line_frac_param(A, &f) != 0) {
        ag_ccx_pair_append(pair, f, tB1, Bn, dim);
        c += 1;
    }
    // Remembers how many ends of B lie on A. When it is 0 the ring may still be empty, so the
    // tests below must check it before reading pair->pts->prev.
    const int c12 = c;
    if (c < 2) {
        double g = (A0[k] - B0[k]) / bk;
        if (ag_line_frac_param(B, &g) != 0 &&
            (c12 == 0 || ccxDist2(A0, pair->pts->prev->P) > kCcxSamePoint2)) {
            ag_ccx_pair_append(pair, tA0, g, A0, dim);
            c += 1;
        }
    }
    if (c == 1) {
        double g = (An[k] - B0[k]) / bk;
        // Segments that merely touch end to end find the same point twice. The repeat is refused
        // here, which leaves one node and no overlap.
        if (ag_line_frac_param(B, &g) != 0 &&
            !(c12 > 0 && ccxDist2(An, pair->pts->prev->P) <= kCcxSamePoint2)) {
            ag_ccx_pair_append(pair, tA1, g, An, dim);
        } else {
            return;
        }
    } else if (c != 2) {
        return;
    }
    AG_CCX_NODE* N2 = pair->pts->prev;
    AG_CCX_NODE* N1 = N2->prev;
    // When B runs against A, the nodes arrive in descending a. They are exchanged so the ring
    // ascends and the overlap mark sits on the node where the stretch starts. N2 is unlinked
    // before N1->prev is read, which keeps this correct in a ring of just these two.
    if (N2->a < N1->a) {
        // N2 moves in front of N1.
        N2->prev->next = N2->next;
        N2->next->prev = N2->prev;
        N2->next = N1;
        N2->prev = N1->prev;
        N1->prev->next = N2;
        N1->prev = N2;
        if (pair->pts == N1)
            pair->pts = N2;
        N2->ovl = 1;
        N1->ovl = 0;
    } else if (N2->a > N1->a) {
        N1->ovl = 1;
        N2->ovl = 0;
    }
}

// Solves X·X - r²W² = 0 over the span. Returns the number of roots, -1 when the whole span lies on
// the sphere, or -2 when the degree is too high. Callers loop up to the result, so a negative one
// adds nothing.
int ag_span_sphere_params(AG_SPLINE* S, const double* Z, double r, double* roots) {
    CcxRows rows;
    if (!ccxRowsOf(S, Z, rows))
        return -2;
    const int m = rows.m;
    double F[kCcxRowLen] = {}, sq[kCcxRowLen];
    int dF = -1, dq = -1;
    for (int c = 0; c < S->dim; ++c) {
        ag_poly_mul(rows.X[c], m, rows.X[c], m, sq, &dq);
        // F is both input and output here, as sq is below, so the polynomial helpers must accept
        // overlapping arguments.
        ag_poly_add(F, dF, sq, dq, F, &dF);
    }
    ag_poly_mul(rows.W, m, rows.W, m, sq, &dq);
    ag_poly_scale(-r * r, sq, dq, sq, &dq);
    ag_poly_add(F, dF, sq, dq, F, &dF);
    if (dF < 0 || ccxAbsSum(F, dF) <= ag_tol_point)
        return -1;
    return ccxRootsMapped(F, dF, ag_span_t0(S), ag_span_t1(S), roots);
}

// The weighted heights of the control points over the plane are already Bernstein coefficients, so
// no power form is needed. A line with heights 1 and -1 and weights 1 and 3 gives (1, -3) and a
// root at 0.25 of the range. Returns -1 when the span lies in the plane and -2 when the degree is
// too high.
int ag_span_plane_params(AG_SPLINE* S, const double* Q, const double* N, double* roots) {
    if (S->m > AG_CCX_MAX_DEGREE)
        return -2;
    double d[AG_CCX_MAX_DEGREE + 1];
    double sum = 0.0;
    for (int i = 0; i <= S->m; ++i) {
        double P[3], r[3];
        const double w = ag_span_ctl_point(S, i, P);
        ag_v_sub(P, Q, r, 3);
        d[i] = ag_v_dot(r, N, S->dim) * (S->rat != 0 ? w : 1.0);
        sum += std::fabs(d[i]);
    }
    if (!(sum > ag_tol_point))
        return -1;
    return ag_bern_roots(d, S->m, ag_span_t0(S), 1, ag_span_t1(S), 1, roots);
}

// Solves a t² + 2b t + q·q - r² = 0. With q = (3, 0), D = (0, 2) and r = 5, the discriminant is 64
// and t = ±2, which gives (3, 4) and (3, -4) about the centre. P2 is written only when the result
// is 2.
int ag_line_sphere_pts(const double* Q, const double* D, const double* Z, double r, double* P1,
                       double* P2, int dim) {
    double q[3] = {};
    ag_v_sub(Q, Z, q, dim);
    const double b = ag_v_dot(q, D, dim);
    const double a = ag_v_dot(D, D, dim);
    if (!(a > 0.0))
        return 0;
    const double disc = b * b - a * (ag_v_dot(q, q, dim) - r * r);
    if (disc < -ag_tol_point)
        return 0;
    if (std::fabs(disc) < ag_tol_point) {
        ag_v_add_scaled(Q, -b / a, D, P1, dim);
        return 1;
    }
    const double root = std::sqrt(disc);
    ag_v_add_scaled(Q, (root - b) / a, D, P1, dim);
    ag_v_add_scaled(Q, (-root - b) / a, D, P2, dim);
    return 2;
}

// Returns 1 with the point, 0 when the line runs parallel to the plane at a distance, and -1 when
// it lies in the plane. out is written only for 1.
int ag_line_plane_pt(const double* P0, const double* D, const double* Q, const double* N,
                     double* out, int dim) {
    const double b = ag_v_dot(D, N, dim);
    double h = ag_v_diff_dot(Q, P0, N, dim);
    if (std::fabs(b) < ag_tol_point)
        return std::fabs(h) >= ag_tol_point ? 0 : -1;
    if (std::fabs(h) < ag_tol_point)
        h = 0.0;
    ag_v_add_scaled(P0, h / b, D, out, dim);
    return 1;
}

// Here 0 means success and 1 means parallel, unlike ag_line_plane_pt. Only an exact zero counts as
// parallel, and *s is then left alone.
int ag_line_plane_param(const double* P, const double* D, const double* Q, const double* N,
                        double* s, int dim) {
    const double b = ag_v_dot(D, N, dim);
    if (b == 0.0)
        return 1;
    *s = ag_v_diff_dot(Q, P, N, dim) / b;
    return 0;
}

int ag_plane_plane_line(const double* Z1, const double* N1, const double* Z2, const double* N2,
                        double* Q, double* D) {
    ag_v_cross(N1, N2, D);
    if (!(ag_v_len(D, 3) >= AG_SQRT_EPS))
        return 0;
    double m[3];
    // m lies in the first plane and is perpendicular to the common line, so walking from Z1 along
    // it stays in that plane until it meets the second one.
    ag_v_cross(N1, D, m);
    return ag_line_plane_pt(Z1, m, Z2, N2, Q, 3) == 1 ? 1 : 0;
}

int ag_x_line_circle(AG_SPLINE* L, AG_SPLINE* C, AG_CCX_PAIR* pair, int swap, int* flag) {
    if (L->dim != C->dim)
        return 0;
    double Z[3] = {}, N[3] = {}, r = 0.0;
    if (ag_spline_span_circle(C, nullptr, Z, &r, N) == 0)
        return 0;
    double roots[kCcxRowLen + 2];
    // The circle is replaced by the sphere with its centre and radius. That can yield points off
    // the circle's plane or outside its arc, so ag_pt_on_spline below has to decide.
    const int n = ag_span_sphere_params(L, Z, r, roots);
    for (int i = 0; i < n; ++i) {
        double P[3] = {}, s = 0.0;
        ag_spline_point_at(roots[i], L, P);
        int f = 0;
        if (ag_pt_on_spline(C, P, &s, ag_tol_point, &f) != 0)
            ccxAppend(pair, roots[i], s, swap, P, L->dim);
        if (f != 0)
            *flag = 1;
    }
    return 1;
}

int ag_x_line_conic(AG_SPLINE* L, AG_SPLINE* Q, AG_CCX_PAIR* pair, int swap, int* flag) {
    if (L->dim != Q->dim)
        return 0;
    const int dim = L->dim;
    double L0[3], Ln[3], d[3];
    ccxLineEnds(L, L0, Ln);
    ag_v_sub(Ln, L0, d, 3);
    AG_CONIC_SPAN rec{};
    Q->node = Q->node0;
    const int type = ag_spline_span_conic(Q, &rec);
    if (type == AG_CTYPE_NONE || type == AG_CTYPE_LINE) {
        *flag = 1;
        return 1;
    }
    double roots[kCcxRowLen + 2];
    // The line crosses the plane of the conic, so there is one candidate at most, and it still has
    // to lie on the conic span.
    if (dim == 3 && std::fabs(ag_v_dot(d, rec.normal, 3)) > ag_tol_point) {
        double Q0[3];
        ag_span_ctl_point(Q, 0, Q0);
        const int n = ag_span_plane_params(L, Q0, rec.normal, roots);
        if (n <= 0)
            return 1;
        double P[3] = {}, s = 0.0;
        ag_spline_point_at(roots[0], L, P);
        int f = 0;
        if (ag_pt_on_conic_span(Q, &rec, P, &s, ag_tol_point, &f) != 0)
            ccxAppend(pair, roots[0], s, swap, P, dim);
        if (f != 0)
            *flag = 1;
        return 1;
    }
    // The line is parallel to the conic's plane, so the roles change: the conic is cut by the
    // plane that holds the line and stands upright on the conic's plane. Each cut is then tested
    // on the segment, which also rejects a line running at a height above the conic.
    double m[3] = {};
    if (dim == 3)
        ag_v_cross(d, rec.normal, m);
    else
        ag_v3_set(m, d[1], -d[0], 0.0);
    const int n = ag_span_plane_params(Q, L0, m, roots);
    for (int i = 0; i < n; ++i) {
        double P[3] = {}, t = 0.0;
        ag_spline_point_at(roots[i], Q, P);
        if (ag_pt_on_line_span(L, P, &t, ag_tol_point) != 0)
            ccxAppend(pair, t, roots[i], swap, P, dim);
    }
    return 1;
}

int ag_x_span_conic(AG_SPLINE* S, AG_SPLINE* Q, AG_CCX_PAIR* pair, int swap, int* flag) {
    if (S->dim != Q->dim || S->m > AG_CCX_MAX_DEGREE)
        return 0;
    const int dim = S->dim;
    AG_BOX* bS = ag_box_of(S);
    AG_BOX* bQ = ag_box_of(Q);
    if (bS == nullptr || bQ == nullptr || ag_box_overlap(bS, bQ, ag_tol_point, dim) == 0)
        return 0;
    AG_CONIC_SPAN rec{};
    Q->node = Q->node0;
    const int type = ag_spline_span_conic(Q, &rec);
    if (type == AG_CTYPE_NONE || type == AG_CTYPE_LINE)
        return 0;
    if (S->m == 1)
        return ag_x_line_conic(S, Q, pair, swap, flag);
    double Q1[3];
    ag_span_ctl_point(Q, 1, Q1);
    double cand[kCcxRowLen + 2];
    int n = 0;
    // One control point outside the conic's plane is enough to treat S as crossing it; the
    // candidates are then just the points where S meets that plane.
    bool offPlane = false;
    if (dim == 3) {
        for (int i = 0; i <= S->m && !offPlane; ++i) {
            double P[3], r[3];
            ag_span_ctl_point(S, i, P);
            ag_v_sub(P, Q1, r, 3);
            offPlane = std::fabs(ag_v_dot(r, rec.normal, 3)) > ag_tol_point;
        }
    }
    if (offPlane) {
        n = ag_span_plane_params(S, Q1, rec.normal, cand);
        if (n < 0)
            return 0;
    } else {
        // With ff, fg and gg as the dot products of f and g, each control point relative to Q1 is
        // written as B0 f + B2 g. D is then 0 when f and g are parallel and no such coordinates
        // exist.
        const double* f = &rec.data[12];
        const double* g = &rec.data[15];
        const double ff = rec.data[21], fg = rec.data[22], gg = rec.data[23];
        const double D = fg * fg - ff * gg;
        const double u = rec.data[26];
        if (D == 0.0)
            return 0;
        const int m = S->m;
        double B0[AG_CCX_MAX_DEGREE + 1], B2[AG_CCX_MAX_DEGREE + 1], W[AG_CCX_MAX_DEGREE + 1];
        for (int i = 0; i <= m; ++i) {
            double P[3], r[3];
            const double w = ag_span_ctl_point(S, i, P);
            ag_v_sub(P, Q1, r, 3);
            const double rf = ag_v_dot(r, f, dim), rg = ag_v_dot(r, g, dim);
            const double k = S->rat != 0 ? w : 1.0;
            B0[i] = (rg * fg - rf * gg) / D * k;
            B2[i] = (rf * fg - rg * ff) / D * k;
            W[i] = k;
        }
        ag_bezier_to_power(B0, m);
        ag_bezier_to_power(B2, m);
        ag_bezier_to_power(W, m);
        double F[kCcxRowLen] = {}, H[kCcxRowLen], H2[kCcxRowLen];
        int dF = -1, dH = -1, dH2 = -1;
        // Builds B0·B2 - u (W - B0 - B2)², whose roots on [0, 1] are where S meets the full conic.
        // If it vanishes everywhere, S runs along the conic and the case is declined.
        ag_poly_mul(B0, m, B2, m, F, &dF);
        ag_poly_sub(W, m, B0, m, H, &dH);
        ag_poly_sub(H, dH, B2, m, H, &dH);
        ag_poly_mul(H, dH, H, dH, H2, &dH2);
        ag_poly_scale(-u, H2, dH2, H2, &dH2);
        ag_poly_add(F, dF, H2, dH2, F, &dF);
        if (dF < 0 || ccxAbsSum(F, dF) <= ag_tol_point)
            return 0;
        double x[kCcxRowLen + 2];
        const int k = ag_poly_roots(F, dF, 0.0, 1, 1.0, 1, x);
        if (k < 0)
            return 0;
        const double t0 = ag_span_t0(S), t1 = ag_span_t1(S);
        for (int i = 0; i < k; ++i) {
            double t = t0 * (1.0 - x[i]) + t1 * x[i];
            if (std::fabs(t - t0) <= kCcxSnap)
                t = t0;
            else if (std::fabs(t - t1) <= kCcxSnap)
                t = t1;
            cand[n++] = t;
        }
    }
    double Qa[3], Qb[3];
    ag_span_ctl_point(Q, 0, Qa);
    ag_span_ctl_point(Q, Q->m, Qb);
    for (int i = 0; i < n; ++i) {
        double P[3] = {}, s = 0.0;
        ag_spline_point_at(cand[i], S, P);
        // A point within tolerance of a conic end is moved onto it, so both the test and the
        // stored node use the exact end point.
        if (ccxDist2(P, Qa) <= ag_tol_point2)
            ag_v_copy(Qa, P, 3);
        else if (ccxDist2(P, Qb) <= ag_tol_point2)
            ag_v_copy(Qb, P, 3);
        int f = 0;
        if (ag_pt_on_conic_span(Q, &rec, P, &s, ag_tol_point, &f) != 0)
            ccxAppend(pair, cand[i], s, swap, P, dim);
        if (f != 0)
            *flag = 1;
    }
    return 1;
}

int ag_x_circle_circle(AG_SPLINE* A, AG_SPLINE* B, AG_CCX_PAIR* pair, int* flag) {
    if (A->dim != B->dim)
        return 0;
    const int dim = A->dim;
    double Z1[3] = {}, Z2[3] = {}, N1[3] = {}, N2[3] = {}, r1 = 0.0, r2 = 0.0;
    if (ag_spline_span_circle(A, nullptr, Z1, &r1, N1) == 0 ||
        ag_spline_span_circle(B, nullptr, Z2, &r2, N2) == 0)
        return 0;
    double Q[3] = {}, D[3] = {};
    // The planes count as different when the normals are more than half a degree apart. The
    // absolute value makes opposite normals count as parallel.
    if (dim == 3 && std::fabs(ag_v_dot(N1, N2, 3)) <= std::cos(0.5 * M_PI / 180.0)) {
        if (ag_plane_plane_line(Z1, N1, Z2, N2, Q, D) == 0)
            return 1;
    } else {
        double v[3] = {};
        ag_v_sub(Z2, Z1, v, 3);
        if (dim == 3 && std::fabs(ag_v_dot(v, N1, 3)) > ag_tol_point)
            return 0;
        const double vv = ag_v_dot(v, v, 3);
        if (std::sqrt(vv) < ag_tol_point)
            return 0;
        // In a common plane the crossings lie on a line perpendicular to the one through the
        // centres. For centres 5 apart and radii 3 and 4, the factor is (25 + 9 - 16) / 50 = 0.36,
        // so Q is 1.8 from Z1 and the points are 2.4 to either side.
        ag_v_add_scaled(Z1, (vv + r1 * r1 - r2 * r2) / (2.0 * vv), v, Q, 3);
        if (dim == 3)
            ag_v_cross(v, N1, D);
        else
            ag_v3_set(D, -v[1], v[0], 0.0);
    }
    double P[2][3] = {};
    const int n = ag_line_sphere_pts(Q, D, Z1, r1, P[0], P[1], 3);
    for (int i = 0; i < n; ++i) {
        double s = 0.0, t = 0.0;
        int fa = 0, fb = 0;
        const int onA = ag_pt_on_spline(A, P[i], &s, ag_tol_point, &fa);
        const int onB = onA != 0 ? ag_pt_on_spline(B, P[i], &t, ag_tol_point, &fb) : 0;
        if (onA != 0 && onB != 0)
            ag_ccx_pair_append(pair, s, t, P[i], dim);
        if (fa != 0 || fb != 0)
            *flag = 1;
    }
    return 1;
}

// Apart from filling the pair, this resets the node field of both curves to their first node.
// Combinations without a handler leave the result at 0.
int ag_ccx_special(AG_SPLINE* A, AG_SPLINE* B, AG_CCX_PAIR* pair, int* flag) {
    *flag = 0;
    if (A == nullptr || B == nullptr || pair == nullptr)
        return 0;
    if (!ag_ccx_spline_usable(A) || !ag_ccx_spline_usable(B))
        return 0;
    A->node = A->node0;
    B->node = B->node0;
    bool conic[2] = {false, false};
    AG_SPLINE* both[2] = {A, B};
    for (int i = 0; i < 2; ++i) {
        AG_SPLINE* X = both[i];
        if (X->n != 1 || X->m != 2)
            continue;
        double P0[3], P1[3], P2[3];
        ag_span_ctl_point(X, 0, P0);
        ag_span_ctl_point(X, 1, P1);
        ag_span_ctl_point(X, 2, P2);
        int ends = 0;
        // A quadratic whose ends coincide is declined with the flag raised. One that is straight
        // is not marked as a conic, which keeps it from being chosen on that ground below.
        const int straight = ag_quad_straight(P0, P1, P2, 3, &ends);
        if (ends != 0) {
            *flag = 1;
            return 0;
        }
        conic[i] = straight == 0;
    }
    const int ka = ag_ccx_spline_kind(A), kb = ag_ccx_spline_kind(B);
    int f = 0, result = 0;
    if (ka == AG_CTYPE_LINE) {
        if (kb == AG_CTYPE_LINE)
            result = ag_x_line_line(A, B, pair);
        else if (kb == AG_CTYPE_CIRCLE)
            result = ag_x_line_circle(A, B, pair, 0, &f);
        else if (conic[1])
            result = ag_x_line_conic(A, B, pair, 0, &f);
    } else if (ka == AG_CTYPE_CIRCLE) {
        // The line handlers expect the line first, so the curves are passed in reverse with swap
        // 1, which puts the parameters back in A, B order.
        if (kb == AG_CTYPE_LINE)
            result = ag_x_line_circle(B, A, pair, 1, &f);
        else if (kb == AG_CTYPE_CIRCLE)
            result = ag_x_circle_circle(A, B, pair, &f);
        else if (A->n == 1 && B->n == 1)
            result = ag_x_span_conic(B, A, pair, 1, &f);
    } else if (kb == AG_CTYPE_LINE) {
        if (conic[0])
            result = ag_x_line_conic(B, A, pair, 1, &f);
    } else if (A->n == 1 && B->n == 1) {
        if (conic[1])
            result = ag_x_span_conic(A, B, pair, 0, &f);
        else if (conic[0])
            result = ag_x_span_conic(B, A, pair, 1, &f);
    }
    if (f != 0)
        *flag = 1;
    return result;
}
