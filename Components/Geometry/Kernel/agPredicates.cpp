/*
 * Answers questions about splines, curves and points with small integer codes, mainly by walking
 * the linked nodes of a spline and comparing stored knots and control points. Curves are evaluated
 * where stored data cannot decide, such as end points that may meet or tangents at a join.
 * Planarity is built in layers: point tests on lines and planes serve the search for one spline's
 * normal, which in turn serves the test of two splines for a common plane. Repeated knots are
 * recognised by nodes sharing one knot pointer, not by equal values. Plane tests measure true
 * distance only when the normal has unit length.
 */
#include "Components/Geometry/Kernel/agPredicates.h"

#include "Components/Geometry/Kernel/agArcLength.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agFrames.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineClassPrivate.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Full multiplicity is proved by pointer identity: the end node and the m - 1 nodes outside it
// must share one knot address. For a cubic, node0 and its two predecessors must agree. Equal
// values kept at separate addresses do not count. Degree 1 passes at once, since a single knot is
// already enough.
int ag_spline_end_clamped(const AG_SPLINE* bs, int end) {
    if (bs == nullptr)
        return 0;
    if (bs->m == 1)
        return 1;
    AG_CNODE* at = end == 0 ? bs->node0 : bs->noden;
    if (at == nullptr || at->t == nullptr)
        return 0;
    AG_CNODE* nd = at;
    for (int i = 0; i < bs->m - 1; ++i) {
        nd = end == 0 ? nd->prev : nd->next;
        if (nd == nullptr || nd->t != at->t)
            return 0;
    }
    return 1;
}

int ag_spline_clamped(const AG_SPLINE* bs) {
    if (bs == nullptr || bs->node0 == nullptr)
        return 0;
    return ag_spline_end_clamped(bs, 0) && ag_spline_end_clamped(bs, 1) ? 1 : 0;
}

// The recorded ctype decides before the knots do: a single span marked as power basis is refused,
// and one marked as Bezier is accepted without looking at its knots. Other types need clamped
// ends.
int ag_spline_is_bezier(const AG_SPLINE* bs) {
    if (bs == nullptr || bs->n != 1)
        return 0;
    if (bs->ctype == AG_CTYPE_POWER || bs->ctype == AG_CTYPE_POWER01)
        return 0;
    if (bs->ctype == AG_CTYPE_BEZIER || bs->ctype == AG_CTYPE_BEZIER01)
        return 1;
    return ag_spline_clamped(bs);
}

// Gives -1 at the start, 1 at the end, 0 elsewhere and -2 for a null spline. The start is tested
// first, so on a domain shorter than the tolerance it wins. A parameter outside the domain also
// gives 0.
int ag_spline_param_at_end(const AG_SPLINE* bs, double t) {
    if (bs == nullptr)
        return -2;
    if (std::fabs(t - ag_knot(bs->node0)) <= AG_TOL_T)
        return -1;
    if (std::fabs(t - ag_knot(bs->noden)) <= AG_TOL_T)
        return 1;
    return 0;
}

int ag_spline_param_on_knot(double t, const AG_SPLINE* bs) {
    if (bs == nullptr)
        return 0;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd->t == nullptr)
            continue;
        double k = *nd->t;
        // Knots ascend, so the first knot that t does not pass by more than the tolerance settles
        // the answer. Either t is close to it, or t lies in the gap before it and later knots are
        // farther still.
        if (t - k <= AG_TOL_T)
            return t - k > -AG_TOL_T ? 1 : 0;
    }
    return 0;
}

int ag_spline_has_weights(const AG_SPLINE* bs, double tol) {
    if (bs == nullptr || bs->rat != AG_RAT_WEIGHTED)
        return 0;
    // The weight follows the dim coordinates, hence index dim. One weight away from 1 by more than
    // tol is enough; a weighted spline whose weights are all near 1 reports 0.
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next)
        if (nd->Pw != nullptr && std::fabs(nd->Pw[bs->dim] - 1.0) > tol)
            return 1;
    return 0;
}

namespace {

// Points of control data compared over count coordinates.
bool cpWithin(const double* a, const double* b, double tol, int count) {
    return ag_v_eq_tol(a, b, tol, count) == 1;
}

// Is the B-spline periodic: wrapped control points and knot spacing agree.
bool periodicData(AG_SPLINE* bs, double a, double b) {
    if (bs->m < 1 || bs->node0 == nullptr || bs->noden == nullptr)
        return false;
    const int width = ag_spline_width(bs);
    if (bs->node0->Pw == nullptr || bs->noden->Pw == nullptr ||
        !cpWithin(bs->noden->Pw, bs->node0->Pw, b, width))
        return false;
    // Knots are compared as offsets from their own domain end, so one period may lie anywhere.
    // With a domain of 0 to 4, a knot at 5 after the end matches a knot at 1 after the start, both
    // offsets being 1. Control points past the end must repeat those past the start.
    const double t0 = ag_knot(bs->node0), t1 = ag_knot(bs->noden);
    AG_CNODE* p = bs->noden->next;
    AG_CNODE* q = bs->node0->next;
    for (; p != nullptr; p = p->next, q = q->next) {
        if (q == nullptr || p->Pw == nullptr || q->Pw == nullptr)
            return false;
        // Written as a negated <= so that a NaN knot fails the test instead of slipping through.
        if (!(std::fabs((ag_knot(p) - t1) - (ag_knot(q) - t0)) <= a))
            return false;
        if (!cpWithin(p->Pw, q->Pw, b, width))
            return false;
    }
    p = bs->noden->prev;
    q = bs->node0->prev;
    // On this side only the spacing is checked: the knots before the start must mirror those
    // before the end.
    for (; q != nullptr; p = p->prev, q = q->prev) {
        if (p == nullptr)
            return false;
        if (!(std::fabs((t1 - ag_knot(p)) - (t0 - ag_knot(q))) <= a))
            return false;
    }
    return true;
}

// The part of the classification that needs no evaluation: 0 for no
// dimension or domain and for a spline shorter than the point tolerance, 2
// for periodic data, -1 when the end points decide between open and closed.
// The small-box test may store the spline's box, as it always has.
int predicatesFormBeforeEnds(void* ob, double a, double b, int* dim, double d[2],
                             AG_SPLINE** bsOut) {
    *dim = ag_dim(ob);
    if (*dim < 1 || ag_domain(ob, d) != 0)
        return 0;
    AG_SPLINE* bs = ag_class_id(ob) == AG_SPLINE_ID ? static_cast<AG_SPLINE*>(ob) : nullptr;
    *bsOut = bs;
    if (bs != nullptr) {
        if (agPrivate::splineBoxShorterThan(bs, AG_TOL_PT))
            return 0;
        if (bs->m > 0) {
            // A negative knot tolerance means exact spacing; without the clamp no difference could
            // pass.
            if (a < 0)
                a = 0;
            if (periodicData(bs, a, b))
                return 2;
        }
    }
    return -1;
}

} // namespace

int ag_form_is_periodic(void* ob, double a, double b) {
    int dim = 0;
    double d[2];
    AG_SPLINE* bs = nullptr;
    return predicatesFormBeforeEnds(ob, a, b, &dim, d, &bs) == 2 ? 1 : 0;
}

// Gives 2 for periodic, 1 for closed and 0 for open or unusable input. The cheap tests on stored
// data run first, and the end points are evaluated only if those leave the matter open.
int ag_form_classify(void* ob, double a, double b) {
    int dim = 0;
    double d[2];
    AG_SPLINE* bs = nullptr;
    const int head = predicatesFormBeforeEnds(ob, a, b, &dim, d, &bs);
    if (head >= 0)
        return head;
    // The two end points: on the stack for the usual dimensions.
    double ends[2 * 8];
    std::vector<double> work(dim > 8 ? 2 * static_cast<size_t>(dim) : 0);
    double* P0 = dim > 8 ? work.data() : ends;
    double* P1 = P0 + dim;
    int savedForm = bs != nullptr ? bs->form : 0;
    // The stored form is cleared while both ends are evaluated and put back before the result is
    // examined, so a failed evaluation cannot leave the spline changed.
    if (bs != nullptr)
        bs->form = 0;
    bool ok = ag_eval_point(d[0], ob, P0) >= 0 && ag_eval_point(d[1], ob, P1) >= 0;
    if (bs != nullptr)
        bs->form = savedForm;
    if (!ok)
        return 0;
    // A point tolerance of exactly 0 selects the relative comparison, not a demand for identical
    // coordinates.
    if (b == 0)
        return ag_v_eq_rel(P0, P1, dim) ? 1 : 0;
    return ag_v_eq_tol(P0, P1, b, dim) ? 1 : 0;
}

int ag_spline_ends_meet(AG_SPLINE* bs) {
    // The limit of 64 matches the fixed buffers below; a larger dimension answers 0 instead of
    // writing past them.
    if (bs == nullptr || bs->dim < 1 || bs->dim > 64)
        return 0;
    double P0[64], P1[64];
    if (ag_spline_end_point(bs, 0, P0) < 0 || ag_spline_end_point(bs, 1, P1) < 0)
        return 0;
    return ag_v_eq_tol(P0, P1, AG_TOL_PT, bs->dim);
}

int ag_curve_ends_meet(AG_CURVE* curve) {
    if (curve == nullptr || curve->bs0 == nullptr || curve->dim < 1 || curve->dim > 64)
        return 0;
    double P0[64], P1[64];
    if (ag_curve_end_point(curve, 0, P0) < 0 || ag_curve_end_point(curve, 1, P1) < 0)
        return 0;
    return ag_v_eq_tol(P0, P1, AG_TOL_PT, curve->dim);
}

int ag_spline_smooth_at_node(AG_SPLINE* bs, double cosine) {
    if (bs == nullptr)
        return 1;
    AG_CNODE* nd = bs->node;
    if (nd == nullptr || nd->t == nullptr)
        return 1;
    int mult = 1;
    for (AG_CNODE* q = nd->prev; q != nullptr && q->t == nd->t; q = q->prev)
        ++mult;
    for (AG_CNODE* q = nd->next; q != nullptr && q->t == nd->t; q = q->next)
        ++mult;
    // A spline of degree m is m - mult times continuously differentiable at a knot of multiplicity
    // mult. A cubic with a double knot is still C1, so it passes without evaluation; a triple knot
    // needs the tangent test.
    if (mult < bs->m)
        return 1;
    int r = ag_is_g1_at(bs, *nd->t, cosine);
    // The caller's current node is put back, because evaluation can move it.
    bs->node = nd;
    return r;
}

int ag_splines_join_smooth(AG_SPLINE* a, AG_SPLINE* b) {
    if (a == nullptr || b == nullptr || a->dim != b->dim || a->dim < 1 || a->dim > 64)
        return 0;
    const int dim = a->dim;
    double Ea[64], Sb[64], Ta[64], Tb[64], X[64];
    if (ag_spline_end_point(a, 1, Ea) < 0 || ag_spline_end_point(b, 0, Sb) < 0)
        return 0;
    if (!ag_v_eq_tol(Ea, Sb, AG_TOL_PT, dim))
        return 0;
    // The last control point sits m - 1 nodes past noden. At a clamped end the curve is tangent to
    // the last leg of its control polygon, so the two legs at the join give the tangents without
    // evaluation.
    AG_CNODE* lastA = ag_cnode_step(a->noden, a->m - 1);
    if (ag_spline_end_clamped(a, 1) && ag_spline_end_clamped(b, 0) && lastA != nullptr &&
        lastA->prev != nullptr && lastA->prev->Pw != nullptr && b->node0->next != nullptr &&
        b->node0->next->Pw != nullptr) {
        ag_spline_cp_point(a, lastA->prev, X);
        ag_v_sub(Ea, X, Ta, dim);
        ag_spline_cp_point(b, b->node0->next, X);
        ag_v_sub(X, Ea, Tb, dim);
        ag_v_normalize(Ta, dim);
        ag_v_normalize(Tb, dim);
    } else {
        // Without clamped ends the tangents are evaluated, each from inside its own spline: from
        // the left at the end of a, from the right at the start of b.
        if (ag_eval_tangent_left(ag_knot(a->noden), a, Ta) < 0 ||
            ag_eval_tangent(ag_knot(b->node0), b, Tb) < 0)
            return 0;
    }
    return ag_v_dot(Ta, Tb, dim) >= AG_COS_ANG ? 1 : 0;
}

// Gives 1 when both splines run the same way, -1 when b runs backwards and 0 otherwise. The end
// control points fix the direction, then all n + m control points and n knot intervals are
// compared in that direction. The code is also stored in out, except when a spline is null.
int ag_splines_coincide(const AG_SPLINE* a, const AG_SPLINE* b, double tol, int* out) {
    if (a == nullptr || b == nullptr)
        return 0;
    int r = 0;
    auto finish = [&](int v) {
        if (out != nullptr)
            *out = v;
        return v;
    };
    if (a->dim != b->dim || a->n != b->n || a->m != b->m || a->rat != b->rat ||
        a->node0 == nullptr || b->node0 == nullptr)
        return finish(0);
    const int c = ag_spline_width(a);
    AG_CNODE* aFirst = a->node0;
    AG_CNODE* bFirst = b->node0;
    AG_CNODE* aLast = ag_cnode_step(a->noden, a->m - 1);
    AG_CNODE* bLast = ag_cnode_step(b->noden, b->m - 1);
    if (aLast == nullptr || bLast == nullptr)
        return finish(0);
    if (ag_v_eq_tol_l1(aFirst->Pw, bFirst->Pw, tol, c) &&
        ag_v_eq_tol_l1(aLast->Pw, bLast->Pw, tol, c))
        r = 1;
    else if (ag_v_eq_tol_l1(aFirst->Pw, bLast->Pw, tol, a->dim) &&
             ag_v_eq_tol_l1(aLast->Pw, bFirst->Pw, tol, a->dim))
        r = -1;
    else
        return finish(0);
    const int count = a->n + a->m;
    AG_CNODE* p = aFirst;
    AG_CNODE* q = r == 1 ? bFirst : bLast;
    for (int i = 0; i < count; ++i) {
        if (p == nullptr || q == nullptr || p->Pw == nullptr || q->Pw == nullptr ||
            !ag_v_eq_tol_l1(p->Pw, q->Pw, tol, c))
            return finish(0);
        p = p->next;
        q = r == 1 ? q->next : q->prev;
    }
    p = a->node0;
    q = r == 1 ? b->node0 : b->noden;
    for (int i = 0; i < a->n; ++i) {
        AG_CNODE* pn = p->next;
        AG_CNODE* qn = r == 1 ? q->next : q->prev;
        if (pn == nullptr || qn == nullptr)
            return finish(0);
        // Interval lengths are compared, not knot values, so a domain of 0 to 1 matches one of 5
        // to 6. Walking b backwards makes its differences negative, hence the absolute value.
        double da = ag_knot(pn) - ag_knot(p);
        double db = std::fabs(ag_knot(qn) - ag_knot(q));
        if (!(std::fabs(da - db) <= AG_TOL_T))
            return finish(0);
        p = pn;
        q = qn;
    }
    return finish(r);
}

// Unlike the coincidence test this compares knot values, so a shifted domain fails. The walk
// starts at node0, leaving the knots before the domain out.
int ag_splines_same_knots(const AG_SPLINE* a, const AG_SPLINE* b) {
    if (a == nullptr || b == nullptr || a->m != b->m || a->n != b->n || a->rat != b->rat)
        return 0;
    AG_CNODE* p = a->node0;
    AG_CNODE* q = b->node0;
    for (; p != nullptr && q != nullptr; p = p->next, q = q->next)
        if (!(std::fabs(ag_knot(p) - ag_knot(q)) <= AG_TOL_T))
            return 0;
    return 1;
}

int ag_splines_end_cvs_equal(const AG_SPLINE* a, const AG_SPLINE* b, double tol, int endA,
                             int endB) {
    if (a == nullptr || b == nullptr)
        return 0;
    AG_CNODE* p = endA == 0 ? a->node0 : ag_cnode_step(a->noden, a->m - 1);
    AG_CNODE* q = endB == 0 ? b->node0 : ag_cnode_step(b->noden, b->m - 1);
    if (p == nullptr || q == nullptr || p->Pw == nullptr || q->Pw == nullptr)
        return 0;
    // The number of values comes from a, so both splines must have the same dimension. Weights are
    // left out of the comparison.
    return ag_v_eq_tol(p->Pw, q->Pw, tol, a->dim);
}

int ag_bezier_splines_equal(const AG_SPLINE* a, const AG_SPLINE* b, double tol, int same) {
    if (a == nullptr || b == nullptr || a->dim != b->dim || a->m != b->m || a->rat != b->rat ||
        a->n != 1 || b->n != 1 || !ag_spline_clamped(a) || !ag_spline_clamped(b))
        return 0;
    const int m = a->m, dim = a->dim;
    std::vector<const double*> pa, pb;
    for (AG_CNODE* nd = a->node0; nd != nullptr && static_cast<int>(pa.size()) <= m; nd = nd->next)
        pa.push_back(nd->Pw);
    for (AG_CNODE* nd = b->node0; nd != nullptr && static_cast<int>(pb.size()) <= m; nd = nd->next)
        pb.push_back(nd->Pw);
    if (static_cast<int>(pa.size()) != m + 1 || static_cast<int>(pb.size()) != m + 1)
        return 0;
    // With same equal to 0 the control points of b are taken in reverse, so that a curve can be
    // matched with its reversed twin.
    if (!same)
        std::reverse(pb.begin(), pb.end());
    for (int i = 0; i <= m; ++i) {
        if (pa[i] == nullptr || pb[i] == nullptr || !ag_v_eq_tol(pa[i], pb[i], tol, dim))
            return 0;
        if (a->rat != 0 && i > 0 && i < m) {
            double wam = pa[i - 1][dim], wa = pa[i][dim], wap = pa[i + 1][dim];
            double wbm = pb[i - 1][dim], wb = pb[i][dim], wbp = pb[i + 1][dim];
            bool plain = std::fabs(wam - wbm) <= AG_SQRT_EPS && std::fabs(wa - wb) <= AG_SQRT_EPS &&
                         std::fabs(wap - wbp) <= AG_SQRT_EPS;
            // Rescaling the parameter of a rational Bezier changes the weights but not the shape;
            // the ratio of w[i] squared to w[i-1] * w[i+1] stays fixed. Weights 1, 2, 4 against 1,
            // 1, 1 give x = 1*1*1*4 = 4 and y = 2*2*1*1 = 4, so they match. The products avoid a
            // division.
            double x = wb * wb * wam * wap, y = wa * wa * wbm * wbp;
            bool projective = std::fabs(x - y) < 100 * AG_SQRT_EPS * (std::fabs(x) + std::fabs(y));
            if (!plain && !projective)
                return 0;
        }
    }
    return 1;
}

// Works on squared side lengths, where d[i] is the side opposite point i. Gives 2 when the
// shortest side is negligible beside the longest, 1 when the points are nearly in line, and
// otherwise 3 or 0 by the size of the longest side.
int ag_three_points_classify(const double* P, const double* Q, const double* R, double angle,
                             double ratio, int dim) {
    double d[3] = {ag_v_dist2(Q, R, dim), ag_v_dist2(P, R, dim), ag_v_dist2(P, Q, dim)};
    int small = d[1] <= d[0] ? 1 : 0;
    int large = small == 1 ? 0 : 1;
    if (d[2] < d[small])
        small = 2;
    if (d[2] > d[large])
        large = 2;
    double smallest = d[small], largest = d[large];
    if (smallest <= largest * ratio * ratio)
        return 2;
    const double* pts[3] = {P, Q, R};
    // The widest angle lies opposite the longest side, so the straightness test is made there. For
    // (0,0), (1,0), (2,0) the longest side is PR, the vertex is Q, the cosine is -1 and the gap to
    // a straight angle is 0.
    const double* V = pts[large];
    const double* A = pts[(large + 1) % 3];
    const double* B = pts[(large + 2) % 3];
    std::vector<double> w(2 * static_cast<size_t>(dim));
    double* u = w.data();
    double* v = u + dim;
    ag_v_sub(A, V, u, dim);
    ag_v_sub(B, V, v, dim);
    ag_v_normalize(u, dim);
    ag_v_normalize(v, dim);
    double c = ag_v_dot(u, v, dim);
    // Rounding can push the cosine just past 1 in size, where acos would return NaN.
    c = c > 1 ? 1 : (c < -1 ? -1 : c);
    if (3.141592653589793 - std::acos(c) <= angle)
        return 1;
    return largest <= ratio * ratio ? 3 : 0;
}

int ag_points_collinear(const double* P, const double* Q, const double* R, int dim, int* coincide) {
    double L = ag_v_dist(P, R, dim);
    // P and R define the line, so when they coincide there is no direction to divide by. The
    // answer is then 1 with coincide set, letting callers tell this from a true line.
    if (L < AG_TOL_PT) {
        if (coincide != nullptr)
            *coincide = 1;
        return 1;
    }
    if (coincide != nullptr)
        *coincide = 0;
    std::vector<double> u(static_cast<size_t>(dim));
    for (int i = 0; i < dim; ++i)
        u[static_cast<size_t>(i)] = (R[i] - P[i]) / L;
    return ag_v_dist_to_line(Q, P, u.data(), dim) < AG_TOL_PT ? 1 : 0;
}

int ag_lines_coincide(const double* P, const double* U, const double* R, const double* S,
                      const double* V, double tol, int dim) {
    // The first line passes through P along U, the second through S along V, with R as a further
    // point of the second. Positions are tested both ways before directions.
    if (ag_v_dist_to_line(S, P, U, dim) > tol || ag_v_dist_to_line(R, P, U, dim) > tol ||
        ag_v_dist_to_line(P, S, V, dim) > tol)
        return 0;
    double lu = ag_v_len(U, dim), lv = ag_v_len(V, dim);
    // A direction of negligible length beside the other has no usable angle, so the distance tests
    // decide alone. This also keeps zero lengths out of the division.
    if (lu <= AG_EPS * lv || lv <= AG_EPS * lu)
        return 1;
    double c = ag_v_dot(U, V, dim) / (lu * lv);
    double e = 0.05 * AG_SIN_ANG2;
    // Both ends of the cosine range are accepted, so lines of opposite direction coincide.
    return c >= 1 - e || c <= e - 1 ? 1 : 0;
}

int ag_point_in_plane(const double* X, const double* Q, const double* N) {
    return std::fabs(ag_v_diff_dot(X, Q, N, 3)) < AG_TOL_PT ? 1 : 0;
}

int ag_points_coplanar4(const double* P, const double* Q, const double* R, const double* S) {
    double a[3], b[3], N[3];
    ag_v_sub(P, Q, a, 3);
    ag_v_sub(R, Q, b, 3);
    ag_v_cross(a, b, N);
    // If P, Q and R lie on one line, some plane holds them together with S, whatever S is.
    if (ag_v_len(N, 3) <= AG_EPS)
        return 1;
    ag_v_normalize(N, 3);
    return ag_point_in_plane(S, Q, N);
}

int ag_corner_normal(const double* P, const double* Q, const double* R, const double* S,
                     double* N) {
    double E1[3], E2[3];
    ag_v_sub(R, Q, E1, 3);
    ag_v_sub(P, Q, E2, 3);
    // Code 0 supplies a normal at Q. Codes 1 and 2 mark a degenerate corner: the first tests the
    // triangle without Q, the second the one without P. A proper triangle there gives 3, so a
    // four-sided outline with one collapsed side is told apart from a useless one.
    int c = ag_v_cross_test(E1, E2, N);
    if (c == 0)
        return ag_v_normalize(N, 3) ? 1 : 0;
    if (c == 1)
        return ag_three_points_classify(R, S, P, AG_SIN_ANG, 10 * AG_EPS, 3) == 0 ? 3 : 0;
    if (c == 2)
        return ag_three_points_classify(Q, R, S, AG_SIN_ANG, 10 * AG_EPS, 3) == 0 ? 3 : 0;
    return 0;
}

int ag_quad_flat_convex(const double* P, const double* Q, const double* R, const double* S) {
    const double* pts[4] = {P, Q, R, S};
    double normals[4][3];
    for (int i = 0; i < 4; ++i) {
        int r = ag_corner_normal(pts[(i + 3) % 4], pts[i], pts[(i + 1) % 4], pts[(i + 2) % 4],
                                 normals[i]);
        if (r != 1)
            return r;
        // Neighbouring corner normals must nearly agree. A unit square has (0,0,1) at each corner
        // and ends with 4; a reflex corner flips its normal, the dot product turns negative and
        // the result is 0.
        if (i > 0 && ag_v_dot(normals[i - 1], normals[i], 3) < AG_COS_ANG)
            return 0;
    }
    // The last normal is also held against the first, closing the ring so that small turns cannot
    // add up unnoticed.
    return ag_v_dot(normals[3], normals[0], 3) >= AG_COS_ANG ? 4 : 0;
}

int ag_segments_plane(const double* P, const double* Q, const double* R, const double* S,
                      double* N) {
    double lpq = ag_v_dist2(P, Q, 3), lrs = ag_v_dist2(R, S, 3);
    const double *B, *E, *O1, *O2;
    // The longer segment serves as the base line, since its direction suffers least from rounding.
    // Results are 1 for a plane, 0 for none, -1 when all points lie on one line and -2 when both
    // segments are shorter than the tolerance.
    if (lpq <= lrs) {
        B = R;
        E = S;
        O1 = P;
        O2 = Q;
    } else {
        B = P;
        E = Q;
        O1 = R;
        O2 = S;
    }
    double L = ag_v_dist(B, E, 3);
    if (L < AG_TOL_PT)
        return -2;
    double U[3];
    for (int i = 0; i < 3; ++i)
        U[i] = (E[i] - B[i]) / L;
    double d1 = ag_v_dist_to_line(O1, B, U, 3), d2 = ag_v_dist_to_line(O2, B, U, 3);
    // The point farther from the base line fixes the normal and the nearer one is tested. With
    // base (0,0,0) to (4,0,0) and points (0,1,0) and (1,3,0), the second is farther and gives the
    // normal (0,0,1).
    const double* F = d1 > d2 ? O1 : O2;
    const double* G = d1 > d2 ? O2 : O1;
    if ((d1 > d2 ? d1 : d2) < AG_TOL_PT)
        return -1;
    double FB[3];
    ag_v_sub(F, B, FB, 3);
    ag_v_cross(U, FB, N);
    return ag_v_normalize(N, 3) && ag_point_in_plane(G, B, N) ? 1 : 0;
}

namespace {

void cpPoint3(const AG_SPLINE* bs, const AG_CNODE* nd, double* P) {
    ag_spline_cp_point(bs, nd, P);
}

} // namespace

// Tests control points instead of the curve: a curve lies in a plane that holds all its control
// points. The first two and the first one off their line define the plane, and the rest are
// checked against it. Gives 1 with N set, 0 when not planar, and a negative code when no plane was
// fixed.
int ag_spline_plane_normal(AG_SPLINE* bs, double* N) {
    if (bs == nullptr || bs->dim != 3 || N == nullptr)
        return 0;
    if (bs->n < 1)
        return -2;
    if (bs->n + bs->m < 3 || bs->node0 == nullptr)
        return -1;
    AG_CNODE* n0 = bs->node0;
    AG_CNODE* n1 = n0->next;
    if (n1 == nullptr || n0->Pw == nullptr || n1->Pw == nullptr)
        return -1;
    double P0[3], P1[3], Pk[3];
    cpPoint3(bs, n0, P0);
    cpPoint3(bs, n1, P1);
    bool coincided = false;
    AG_CNODE* k = n1->next;
    for (; k != nullptr; k = k->next) {
        if (k->Pw == nullptr)
            return -1;
        cpPoint3(bs, k, Pk);
        int co = 0;
        if (!ag_points_collinear(P0, P1, Pk, 3, &co))
            break;
        if (co)
            coincided = true;
    }
    if (k == nullptr)
        return coincided ? -2 : -1;
    ag_plane_normal(P0, P1, Pk, 3, N);
    for (AG_CNODE* q = k->next; q != nullptr; q = q->next) {
        double X[3];
        cpPoint3(bs, q, X);
        if (!ag_point_in_plane(X, P0, N))
            return 0;
    }
    // The first three points set the sign of N arbitrarily. For a closed spline it is turned to
    // follow the orientation; an open one keeps the sign it got.
    if (ag_spline_form(bs) > 0 && ag_spline_orientation(bs, N) == 1)
        ag_v_scale(-1.0, N, N, 3);
    return 1;
}

int ag_curve_plane_normal(AG_CURVE* curve, double* N) {
    if (curve == nullptr || N == nullptr)
        return 0;
    ag_v3_set(N, 0, 0, 1);
    if (curve->dim == 2)
        return 1;
    if (curve->dim != 3 || curve->bs0 == nullptr)
        return 0;
    std::vector<double> pts;
    AG_SPLINE* bs = curve->bs0;
    for (int i = 0; i < curve->nbs && bs != nullptr; ++i, bs = bs->next) {
        if (bs->dim != 3)
            return 0;
        // Splines after the first skip their first control point, which repeats the end of the one
        // before. Two joined cubic Beziers thus give 4 + 3 = 7 points.
        for (AG_CNODE* nd = i == 0 ? bs->node0 : (bs->node0 ? bs->node0->next : nullptr);
             nd != nullptr; nd = nd->next) {
            if (nd->Pw == nullptr)
                return 0;
            double P[3];
            cpPoint3(bs, nd, P);
            pts.insert(pts.end(), P, P + 3);
        }
    }
    const size_t count = pts.size() / 3;
    auto at = [&](size_t i) { return pts.data() + 3 * i; };
    if (count < 2)
        return -1;
    size_t s = 0, t = 1, x = 2;
    // The search needs two distinct points for a line and a third that differs from the second;
    // runs of repeated points are passed over first.
    while (x < count && ag_v_eq_tol(at(s), at(t), AG_TOL_PT, 3)) {
        t = x;
        ++x;
    }
    while (x < count && ag_v_eq_tol(at(t), at(x), AG_TOL_PT, 3))
        ++x;
    for (;; ++x) {
        if (x >= count)
            return -1;
        int co = 0;
        if (!ag_points_collinear(at(s), at(t), at(x), 3, &co))
            break;
        // When x falls back on s, the pair moves forward. For points A, B, A, C the triple A, B, A
        // is replaced by B, A, C, so an outline that doubles back still finds its plane.
        if (co) {
            s = t;
            t = x;
        }
    }
    ag_plane_normal(at(s), at(t), at(x), 3, N);
    // Points before x already lie on the line through s and t, so checking starts after x.
    for (size_t i = x + 1; i < count; ++i)
        if (!ag_point_in_plane(at(i), at(s), N))
            return 0;
    if (ag_curve_form(curve) > 0 && ag_curve_orientation(curve, N) == 1)
        ag_v_scale(-1.0, N, N, 3);
    return 1;
}

int ag_spline_in_plane(const AG_SPLINE* bs, const double* Q, const double* N) {
    if (bs == nullptr || bs->dim != 3 || bs->node0 == nullptr)
        return 0;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd->Pw == nullptr)
            return 0;
        double X[3];
        cpPoint3(bs, nd, X);
        if (!ag_point_in_plane(X, Q, N))
            return 0;
    }
    return 1;
}

int ag_splines_common_plane(AG_SPLINE* a, AG_SPLINE* b, double* N) {
    if (a == nullptr || b == nullptr || a->dim != 3 || b->dim != 3 || N == nullptr)
        return 0;
    double N1[3], N2[3], A0[3], B0[3], M[3];
    int ra = ag_spline_plane_normal(a, N1);
    int rb = ag_spline_plane_normal(b, N2);
    if (ra == 0 || rb == 0)
        return 0;
    cpPoint3(a, a->node0, A0);
    cpPoint3(b, b->node0, B0);
    // The plane is laid through the midpoint of the two first control points, so both splines
    // share an offset. Parallel planes 1.5 tolerances apart leave each spline 0.75 away, and both
    // pass.
    ag_v_midpoint(A0, B0, M, 3);
    if (ra > 0 && rb > 0) {
        if (ag_v3_cross_len(N1, N2) > AG_SIN_ANG)
            return 0;
        // Opposite normals would cancel in the average, so N2 is turned to the side of N1 first.
        // As the two are then almost parallel, the average stays close to unit length.
        if (ag_v_dot(N1, N2, 3) < 0)
            ag_v_negate(N2, N2, 3);
        ag_v_midpoint(N1, N2, N, 3);
        return ag_spline_in_plane(a, M, N) && ag_spline_in_plane(b, M, N) ? 1 : 0;
    }
    if (ra > 0 || rb > 0) {
        ag_v_copy(ra > 0 ? N1 : N2, N, 3);
        return ag_spline_in_plane(ra > 0 ? b : a, M, N);
    }
    // Neither spline fixes a plane by itself, so the segments between their end points decide. The
    // negative codes of that test are passed on.
    double a1[3], b1[3];
    ag_spline_end_point(a, 0, A0);
    ag_spline_end_point(a, 1, a1);
    ag_spline_end_point(b, 0, B0);
    ag_spline_end_point(b, 1, b1);
    return ag_segments_plane(A0, a1, B0, b1, N);
}

double ag_values_compare(double a, double b, double c, double d, int relative, int* code) {
    double g = 1.0 / d;
    int dummy;
    if (code == nullptr)
        code = &dummy;
    if (relative) {
        *code = 0;
        double m = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
        double diff = std::fabs(a - b);
        if (m > 1)
            return diff / (std::fabs(a) + std::fabs(b));
        if (m >= g) {
            // Between g and 1 the result blends the relative and the absolute difference on a log
            // scale, so there is no jump at either limit. With d = 10000, a = 0.01 and b = 0.006,
            // h is 0.5 and the result is 0.5 * 0.25 + 0.5 * 0.004 = 0.127. This needs d above 1.
            double h = std::log(m) / std::log(g);
            return diff / (std::fabs(a) + std::fabs(b)) * (1 - h) + diff * h;
        }
        return diff;
    }
    bool sa = std::fabs(a) <= g, sb = std::fabs(b) <= g;
    // Two zeros have no common sign here, so a pair of zeros gets code 2, not 1.
    bool sameSign = (a > 0 && b > 0) || (a < 0 && b < 0);
    if (sa && sb) {
        *code = sameSign ? 1 : 2;
        return 0;
    }
    if (sa) {
        *code = 4;
        return 1;
    }
    if (sb) {
        *code = 5;
        return 1;
    }
    // Larger values are compared through their reciprocals and without their signs: 2 and 4 give
    // 0.25 / 0.75, a third, unless the reciprocals differ by no more than c. Opposite signs show
    // only in code 3.
    double ra = 1 / std::fabs(a), rb = 1 / std::fabs(b);
    if (std::fabs(ra - rb) <= c) {
        *code = sameSign ? 1 : 3;
        return 0;
    }
    *code = 0;
    return std::fabs(ra - rb) / (ra + rb);
}
