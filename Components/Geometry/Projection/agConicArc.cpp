/*
 * Builds conic arcs as one-span rational quadratics, and longer ellipse arcs or fitted curves as
 * joined spans. The parabola, hyperbola and ellipse constructors work out two end points, their
 * unit tangents and one point in between; the tangents give the middle control point and the point
 * in between gives its weight. These arcs and the fitted spans of the recursive approximation are
 * all made in ag_conic_arc_weight, which checks the data and takes storage from the pool, then the
 * shared block, then plain allocation. Very short ellipse arcs are instead cut out of a wider one.
 * Results belong to the caller, and null means that no arc could be made.
 */
#include "Components/Geometry/Projection/agConicArc.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agFrames.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineBlockPrivate.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agConicHelpers.h"
#include "Components/Geometry/Projection/agPtOnCurve.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;
/// Halvings after which the curve approximation gives up on an interval.
constexpr int kConicApproxDepth = 30;

void arcZeroStatus(int* status) {
    if (status != nullptr)
        *status = 0;
}

void arcRaise(int* status) {
    if (status != nullptr)
        *status = 1;
}

bool arcFinite(const double* P, int dim) {
    for (int i = 0; i < dim; ++i)
        if (!std::isfinite(P[i]))
            return false;
    return true;
}

// With end weights of 1 the middle weight alone decides the kind of conic. A quarter circle has w
// = cos 45 degrees = 0.7071 and so counts as an ellipse.
int arcTypeOf(double w) {
    if (std::fabs(w - 1) <= AG_EPS10)
        return AG_CTYPE_PARABOLA;
    return w < 1 ? AG_CTYPE_ELLIPSE : AG_CTYPE_HYPERBOLA;
}

// Unit tangent of a parametrised arc; false when it has no direction.
bool arcUnit(const double* d, double* out, int dim) {
    ag_v_copy(d, out, dim);
    return ag_v_normalize(out, dim) != 0;
}

// One span from two points with unit tangents and a shoulder point.
AG_SPLINE* arcFromEnds(const double* S1, const double* T1, const double* S2, const double* T2,
                       const double* S, int dim) {
    // The middle control point of a conic span lies where its end tangents meet. Tangents half a
    // turn apart are parallel and give no such point, which is why ag_ellipse_arc_split keeps its
    // pieces to about a quarter turn.
    double apex[3];
    ag_lines_closest_mid(S1, T1, S2, T2, apex, dim);
    return ag_conic_arc_shoulder(S1, apex, S2, S, dim);
}

// T receives the derivative by the angle, which is not of unit length; callers that need a
// direction pass it through arcUnit.
void arcEllipsePoint(const double* C, const double* a, const double* b, double s, double* P,
                     double* T, int dim) {
    ag_v_combine_add(std::cos(s), a, std::sin(s), b, C, P, dim);
    if (T != nullptr)
        ag_v_combine(-std::sin(s), a, std::cos(s), b, T, dim);
}

// The one-span elliptic arc from s1 to s2 without the short-arc handling.
AG_SPLINE* arcEllipseSpan(const double* C, const double* a, const double* b, double s1, double s2,
                          int dim) {
    double S1[3], S2[3], D1[3], D2[3], T1[3], T2[3], S[3];
    arcEllipsePoint(C, a, b, s1, S1, D1, dim);
    arcEllipsePoint(C, a, b, s2, S2, D2, dim);
    if (!arcUnit(D1, T1, dim) || !arcUnit(D2, T2, dim))
        return nullptr;
    // The point at the middle angle only serves to fix the weight. On the unit circle from 0 to a
    // quarter turn the ends are (1, 0) and (0, 1), the apex is (1, 1) and this point is (0.7071,
    // 0.7071).
    arcEllipsePoint(C, a, b, (s1 + s2) / 2, S, nullptr, dim);
    return arcFromEnds(S1, T1, S2, T2, S, dim);
}

// Appends piece onto *whole (or makes it the whole).
void arcAppend(AG_SPLINE** whole, AG_SPLINE* piece) {
    // The piece belongs to this function from here on, so the caller must not use it afterwards. A
    // null piece is passed over and leaves the whole as it was.
    if (piece == nullptr)
        return;
    if (*whole == nullptr) {
        *whole = piece;
        return;
    }
    ag_spline_join(*whole, &piece);
    // Whatever the join has not taken over is freed here, so no piece leaks.
    if (piece != nullptr)
        ag_spline_free(&piece);
}

// Straight three points and tangents: P2 and M near the line (P0, T0), P0
// near the line (P2, T2), the tangents parallel or opposite (or one of them
// negligible).
bool arcStraight(const double* P0, const double* T0, const double* M, const double* P2,
                 const double* T2, int dim) {
    const double l0 = ag_v_len(T0, dim), l2 = ag_v_len(T2, dim);
    if (l0 < AG_EPS10 || l2 < AG_EPS10)
        return true;
    if (ag_v_dist_to_line(P2, P0, T0, dim) > AG_TOL_PT ||
        ag_v_dist_to_line(M, P0, T0, dim) > AG_TOL_PT ||
        ag_v_dist_to_line(P0, P2, T2, dim) > AG_TOL_PT)
        return false;
    // The absolute cosine lets opposite tangents pass as well as equal ones. The limit 0.05
    // sin^2(0.5 degrees) is about 3.8e-6, which allows an angle of roughly 0.16 degrees between
    // the two directions.
    const double c = ag_v_dot(T0, T2, dim) / (l0 * l2);
    const double s = std::sin(0.5 * kPi / 180);
    return 1 - std::fabs(c) <= 0.05 * s * s;
}

// Twice the signed area of the triangle spanned by a and b. In 3-D the sign is taken along N,
// which is ignored in 2-D; callers compare signs and ratios, so the factor of two does not matter.
double arcArea(const double* a, const double* b, const double* N, int dim) {
    if (dim == 2)
        return ag_v2_cross(a, b);
    double c[3];
    ag_v_cross(a, b, c);
    return ag_v_dot(N, c, 3);
}

// Fits one conic span to the interval if the ends, tangents and middle point allow it, otherwise
// halves the interval and joins the two results. The exhausted flag is shared by the whole
// recursion: once one branch runs out of depth, the remaining ones return at once instead of
// evaluating on.
AG_SPLINE* arcApprox(AG_CONIC_APPROX* rec, double t1, double t2, int depth, int* status,
                     bool* exhausted) {
    if (*exhausted)
        return nullptr;
    const int dim = rec->dim;
    double P0[3] = {}, P2[3] = {}, M[3] = {}, T0[3] = {}, T2[3] = {}, Tm[3] = {};
    const double tm = (t1 + t2) / 2;
    if (rec->eval(t1, rec->data, P0, T0) != 0 || rec->eval(t2, rec->data, P2, T2) != 0 ||
        rec->eval(tm, rec->data, M, Tm) != 0 || !arcFinite(P0, dim) || !arcFinite(P2, dim) ||
        !arcFinite(M, dim) || !arcFinite(T0, dim) || !arcFinite(T2, dim)) {
        // A value that cannot be used is a failed evaluation.
        *status = 1;
        return nullptr;
    }
    if (t2 < t1) {
        ag_v_negate(T0, T0, dim);
        ag_v_negate(T2, T2, dim);
        ag_v_negate(Tm, Tm, dim);
    }
    // The middle point is tested along with the ends because a closed curve also has coinciding
    // ends. Such a loop has not collapsed and goes on to be halved.
    if (ag_v_dist(P0, P2, dim) <= AG_TOL_PT && ag_v_dist(P0, M, dim) <= AG_TOL_PT &&
        ag_v_dist(M, P2, dim) <= AG_TOL_PT) {
        *status = 2;
        return nullptr;
    }
    double c[3];
    ag_v_sub(P2, P0, c, dim);
    const double t22 = ag_v_dot(T2, T2, dim), t00 = ag_v_dot(T0, T0, dim);
    const double t02 = ag_v_dot(T0, T2, dim);
    // Solves P2 - P0 = lambda T0 + mu T2 by its normal equations; v is their determinant and
    // vanishes for parallel tangents. With P0 = (1, 0), T0 = (0, 1), P2 = (0, 1) and T2 = (-1, 0),
    // v = 1 and lambda = mu = 1, so the apex is (1, 1).
    const double v = t22 * t00 - t02 * t02;
    bool ahead = false;
    if (std::fabs(v) > AG_SQRT_EPS) {
        const double cT0 = ag_v_dot(c, T0, dim), cT2 = ag_v_dot(c, T2, dim);
        const double lambda = (t22 * cT0 - cT2 * t02) / v;
        const double mu = (cT2 * t00 - t02 * cT0) / v;
        // The apex must lie ahead of P0 and behind P2 along the direction of travel. Otherwise the
        // curve turns too far or bends both ways, and no single span with a positive weight
        // follows it.
        if (lambda > 0.1 * AG_TOL_PT && mu > 0.1 * AG_TOL_PT) {
            ahead = true;
            double A[3], N[3] = {0, 0, 1}, d0[3], d1[3], d2[3];
            ag_v_add_scaled(P0, lambda, T0, A, dim);
            // In 3-D the signed areas need a plane through the three curve points. Without one the
            // interval is left to the straight test or to halving.
            if (dim == 3 && ag_plane_normal3(P0, M, P2, N) != 0)
                ahead = false;
            if (ahead) {
                ag_v_sub(P2, M, d0, dim);
                ag_v_sub(A, M, d1, dim);
                ag_v_sub(P0, M, d2, dim);
                // The three areas are the barycentric coordinates of M in the triangle P0, A, P2,
                // up to a common factor: a0 belongs to P0, a1 to A and a2 to P2. Equal signs mean
                // that M lies inside the triangle, as a point of the arc must.
                const double a0 = arcArea(d0, d1, N, dim), a1 = arcArea(d2, d0, N, dim);
                const double a2 = arcArea(d1, d2, N, dim);
                if (ag_same_sign3(a0, a1, a2)) {
                    // When M lies within a thousandth of the summed areas of a side, the weight
                    // formula would divide by almost nothing or give almost nothing. The span then
                    // gets weight 1, which keeps ends and tangents but need not pass through M.
                    const double e = 0.001 * (std::fabs(a0) + std::fabs(a1) + std::fabs(a2));
                    if (std::fabs(a0) < e || std::fabs(a1) < e || std::fabs(a2) < e)
                        return ag_conic_arc_weight(P0, A, P2, 1.0, &t1, &t2, dim, -1);
                    // This weight makes the conic pass through M. For a circular arc it equals the
                    // cosine of half the turn, so the limit 0.3 accepts turns up to about 145
                    // degrees and halves wider ones. The knots t1 and t2 keep the span on the
                    // curve's own parameter interval.
                    const double w = std::fabs(a1) / (2 * std::sqrt(std::fabs(a0) * std::fabs(a2)));
                    if (w > 0.3)
                        return ag_conic_arc_weight(P0, A, P2, w, &t1, &t2, dim, -1);
                }
            }
        }
    }
    // Only tried when no usable apex was found. The midpoint with weight 1 gives a straight
    // segment run through at constant speed.
    if (!ahead && arcStraight(P0, T0, M, P2, T2, dim)) {
        double mid[3];
        ag_v_midpoint(P0, P2, mid, dim);
        return ag_conic_arc_weight(P0, mid, P2, 1.0, &t1, &t2, dim, -1);
    }
    if (depth >= kConicApproxDepth) {
        // Halving on would only multiply the evaluations: the whole
        // approximation gives up.
        *exhausted = true;
        *status = 2;
        return nullptr;
    }
    // Each half has its own status so that the second cannot overwrite the first. Code 2 outranks
    // 1 when they are merged.
    int s1 = 0, s2 = 0;
    AG_SPLINE* first = arcApprox(rec, t1, tm, depth + 1, &s1, exhausted);
    AG_SPLINE* second = arcApprox(rec, tm, t2, depth + 1, &s2, exhausted);
    if (s1 != 0 || s2 != 0)
        *status = s1 == 2 || s2 == 2 ? 2 : 1;
    if (*exhausted) {
        *status = 2;
        if (first != nullptr)
            ag_spline_free(&first);
        if (second != nullptr)
            ag_spline_free(&second);
        return nullptr;
    }
    // A half that gave nothing is left out, so a spline may come back together with a raised
    // status and cover only part of the interval.
    if (first == nullptr)
        return second;
    arcAppend(&first, second);
    return first;
}

// A one-span spline that ag_spline_free gave to the pool, laid out as an
// arc's span is made: the clamped knots k0, k0, k1, k1 in two records (the
// outer nodes share their neighbour's), room for three control points from
// node0 on and none before. Arcs are made and freed one after another in
// the intersection and fitting code, so the one-span pool spares them the
// ten records a new spline takes.
bool arcLaidOut(const AG_SPLINE* bs) {
    const AG_CNODE* first = bs->node0;
    const AG_CNODE* last = bs->noden;
    // arcFill writes through node0, noden and the node after it without further checks, so each of
    // these must have a knot and a control point. The two knot records must differ, or writing the
    // end knot would overwrite the start knot.
    return bs->m == 2 && bs->n == 1 && first != nullptr && last != nullptr && first->next == last &&
           last->prev == first && first->prev != nullptr && first->prev->prev == nullptr &&
           first->prev->next == first && last->next != nullptr && last->next->next == nullptr &&
           last->next->prev == last && first->t != nullptr && last->t != nullptr &&
           first->t != last->t && first->prev->t == first->t && last->next->t == last->t &&
           first->prev->Pw == nullptr && first->Pw != nullptr && last->Pw != nullptr &&
           last->next->Pw != nullptr;
}

// The arc's spline from the one-span pool, with the type and the fields an
// arc made by ag_spline_alloc has (`rat` 1, open, no box, node0 current);
// null when the pool holds none of its shape.
AG_SPLINE* arcFromPool(int dim, int type) {
    // Each control point takes dim + 1 doubles, the coordinates and then the weight.
    AG_SPLINE* bs = ag_spline_pool_take(2, dim + 1);
    if (bs == nullptr)
        return nullptr;
    if (!arcLaidOut(bs)) {
        ag_free(&bs);
        return nullptr;
    }
    // Linked to itself, the spline is a ring of one and carries no neighbours over from its
    // earlier use.
    bs->next = bs->prev = bs;
    bs->dim = dim;
    bs->ctype = type;
    bs->rat = 1;
    bs->form = 0;
    bs->node = bs->node0;
    return bs;
}

// A new arc's spline whose nodes, points and knot records come from the
// block the arcs made one after another share, laid out as ag_spline_alloc
// lays them, for the caller to fill as an arc from the pool: one header
// allocation where single records take ten. Null when no block is used,
// and the arc then takes its records as before.
AG_SPLINE* arcFromBlock(int dim, int type) {
    AG_SPLINE* bs = ag_spline_new_header(dim, nullptr, nullptr, type, 2, 1, 1, 0);
    if (bs == nullptr)
        return nullptr;
    if (!agPrivate::splineBlockConicList(bs, dim + 1)) {
        ag_free(&bs);
        return nullptr;
    }
    return bs;
}

// The knot record and control point of one node of an arc from the pool
// or a block.
void arcFill(AG_CNODE* nd, double t, const double* P, double w, int dim) {
    *nd->t = t;
    ag_v_copy(P, nd->Pw, dim);
    // The coordinates before it are stored plain, not multiplied by the weight, as `rat` 1
    // requires; ag_conic_weights_normalize treats the homogeneous layout separately.
    nd->Pw[dim] = w;
}

} // namespace

int ag_conic_span_start(AG_SPLINE* bs, double t, const double* P, double w) {
    return ag_spline_cp_start(bs, t, P, w);
}

void ag_conic_span_next(AG_SPLINE* bs, const double* t, const double* P, double w) {
    ag_spline_cp_append(bs, t, P, w);
}

void ag_conic_weights_normalize(AG_SPLINE* bs) {
    // Anything but a rational quadratic of one span is left untouched, since the three weights are
    // read straight from node0 and the two nodes after it.
    if (bs == nullptr || bs->m != 2 || bs->n != 1 || bs->rat == 0 || bs->node0 == nullptr ||
        bs->node0->next == nullptr || bs->node0->next->next == nullptr)
        return;
    const int dim = bs->dim;
    double* W[3] = {bs->node0->Pw, bs->node0->next->Pw, bs->node0->next->next->Pw};
    const double w0 = W[0][dim], w2 = W[2][dim];
    if ((w0 == 1.0 && w2 == 1.0) || !(w0 > 0) || !(w2 > 0))
        return;
    // Weights 2, 3, 8 give s = 4 and become 1, 0.75, 1. The test above has already turned away end
    // weights that are not positive, for which the root or the divisions would fail.
    const double s = std::sqrt(w0 * w2);
    // The weights become 1, w1 / sqrt(w0 w2), 1 (a change of parameter that
    // keeps the curve); homogeneous points carry their weight along.
    const double scale[3] = {1 / w0, 1 / s, 1 / w2};
    for (int j = 0; j < 3; ++j) {
        if (bs->rat == AG_RAT_HOMOGENEOUS)
            for (int i = 0; i < dim; ++i)
                W[j][i] *= scale[j];
        W[j][dim] *= scale[j];
    }
    // Multiplying by the reciprocal can miss 1 by a rounding error, so the end weights are set
    // exactly; the early return above compares them exactly.
    W[0][dim] = 1.0;
    W[2][dim] = 1.0;
}

double ag_conic_length_est(const double* P0, const double* P1, const double* P2, double w,
                           int dim) {
    const double c = w == -1.0 ? 0.0 : w / (w + 1);
    double M[3], Q[3];
    for (int i = 0; i < dim; ++i)
        M[i] = (P0[i] + P2[i]) / 2;
    ag_v_combine(1 - c, M, c, P1, Q, dim);
    return ag_v_dist(Q, P2, dim) + ag_v_dist(P0, Q, dim);
}

AG_SPLINE* ag_conic_arc_weight(const double* P0, const double* P1, const double* P2, double w,
                               const double* k0, const double* k1, int dim, int type) {
    if ((dim != 2 && dim != 3) || !arcFinite(P0, dim) || !arcFinite(P1, dim) ||
        !arcFinite(P2, dim) || !std::isfinite(w) || !(w > 0))
        return nullptr;
    if (type < 0)
        type = arcTypeOf(w);
    // Snapping to exactly 1 makes the stored weight agree with the parabola type.
    if (type == AG_CTYPE_PARABOLA && std::fabs(w - 1) <= AG_EPS10)
        w = 1.0;
    const double a = k0 != nullptr ? *k0 : 0.0;
    // Without k1 the knot interval is as long as the estimated arc. Three coincident points have
    // an estimate of 0, so the check below refuses them as an empty interval.
    const double b = k1 != nullptr ? *k1 : a + ag_conic_length_est(P0, P1, P2, w, dim);
    if (!std::isfinite(a) || !std::isfinite(b) || !(b > a))
        return nullptr;
    AG_SPLINE* bs = arcFromPool(dim, type);
    if (bs == nullptr)
        bs = arcFromBlock(dim, type);
    if (bs != nullptr) {
        // The knots are a, a, b, b and the control points start at node0, so P1 sits on the first
        // node with knot b and P2 on the one after it. Those two nodes share one knot record, and
        // the last call just writes b again.
        arcFill(bs->node0, a, P0, 1.0, dim);
        arcFill(bs->noden, b, P1, w, dim);
        arcFill(bs->noden->next, b, P2, 1.0, dim);
        return bs;
    }
    bs = ag_spline_alloc(dim, nullptr, nullptr, type, 2, 1, 1, 0);
    if (bs == nullptr)
        return nullptr;
    ag_conic_span_start(bs, a, P0, 1.0);
    ag_conic_span_next(bs, &b, P1, w);
    ag_conic_span_next(bs, nullptr, P2, 1.0);
    bs->node = bs->node0;
    bs->form = 0;
    return ag_spline_filled_or_free(bs);
}

AG_CURVE* ag_conic_arc_weight_curve(const double* P0, const double* P1, const double* P2, double w,
                                    const double* k0, const double* k1, int dim, int type) {
    AG_SPLINE* bs = ag_conic_arc_weight(P0, P1, P2, w, k0, k1, dim, type);
    if (bs == nullptr)
        return nullptr;
    // On success the curve holds the spline; on failure it is still owned here and has to be
    // freed.
    AG_CURVE* crv = ag_curve_from_spline(bs);
    if (crv == nullptr)
        ag_spline_free(&bs);
    return crv;
}

AG_SPLINE* ag_conic_arc_shoulder(const double* P0, const double* P1, const double* P2,
                                 const double* S, int dim) {
    if (dim != 2 && dim != 3)
        return nullptr;
    // The zeroed third coordinate lets the 3-D normal and cross products below serve plane input
    // too.
    double p0[3] = {}, p1[3] = {}, p2[3] = {}, s[3] = {}, n[3];
    ag_v_copy(P0, p0, dim);
    ag_v_copy(P1, p1, dim);
    ag_v_copy(P2, p2, dim);
    ag_v_copy(S, s, dim);
    // Collinear control points have no plane normal and give null, so a straight arc cannot be
    // made by this route.
    if (!arcFinite(p0, 3) || !arcFinite(p1, 3) || !arcFinite(p2, 3) || !arcFinite(s, 3) ||
        ag_plane_normal3(p0, p1, p2, n) != 0)
        return nullptr;
    double a[3], b[3], c[3];
    ag_v_sub(p2, s, a, 3);
    ag_v_sub(p1, s, b, 3);
    ag_v_sub(p0, s, c, 3);
    double x[3];
    ag_v_cross(a, b, x);
    // A0, A1 and A2 are the areas of S against the sides opposite P0, P1 and P2; the length of n
    // cancels in the weight. For the unit quarter circle A0 and A2 have size 0.2929 and A1 is
    // 0.4142, so w = 0.4142 / 0.5858 = 0.7071.
    const double A0 = ag_v_dot(n, x, 3);
    ag_v_cross(b, c, x);
    const double A2 = ag_v_dot(n, x, 3);
    ag_v_cross(c, a, x);
    const double A1 = std::fabs(ag_v_dot(n, x, 3));
    double w = 1.0;
    // A shoulder point on a side of the triangle gives no usable ratio; the weight then stays 1
    // and the arc need not pass through S.
    if (!(std::fabs(A0) * std::fabs(A2) <= AG_EPS || A1 <= AG_EPS))
        w = A1 / (2 * std::sqrt(std::fabs(A0) * std::fabs(A2)));
    int type = AG_CTYPE_PARABOLA;
    if (w < 1 - AG_EPS10)
        type = AG_CTYPE_ELLIPSE;
    else if (w > 1 + AG_EPS10)
        type = AG_CTYPE_HYPERBOLA;
    else
        w = 1.0;
    return ag_conic_arc_weight(P0, P1, P2, w, nullptr, nullptr, dim, type);
}

AG_SPLINE* ag_conic_arc_rho(const double* P0, const double* P1, const double* P2, double rho,
                            int dim) {
    // Both limits are excluded: rho 0 would give weight 0 and rho 1 a division by zero. In
    // between, 0.4142 gives 0.7071, 0.5 gives 1 and 0.75 gives 3.
    if (!std::isfinite(rho) || !(rho > 0) || !(rho < 1))
        return nullptr;
    int type = AG_CTYPE_PARABOLA;
    if (rho < 0.5 - AG_EPS10)
        type = AG_CTYPE_ELLIPSE;
    else if (rho > 0.5 + AG_EPS10)
        type = AG_CTYPE_HYPERBOLA;
    else
        rho = 0.5;
    return ag_conic_arc_weight(P0, P1, P2, rho / (1 - rho), nullptr, nullptr, dim, type);
}

AG_SPLINE* ag_parabola_arc(const double* V, const double* a, const double* b, double t1, double t2,
                           int dim) {
    if (dim != 2 && dim != 3)
        return nullptr;
    double S1[3], S2[3], D[3], T1[3], T2[3], S[3];
    ag_v_combine_add(t1, a, t1 * t1, b, V, S1, dim);
    ag_v_combine_add(t2, a, t2 * t2, b, V, S2, dim);
    // The derivative a + 2 t b. For V = 0, a = (1, 0), b = (0, 1) and t from -1 to 1, the end
    // tangents meet at (0, -1) and the middle point is (0, 0), halfway to the chord, which yields
    // weight 1.
    ag_v_add_scaled(a, 2 * t1, b, D, dim);
    if (!arcUnit(D, T1, dim))
        return nullptr;
    ag_v_add_scaled(a, 2 * t2, b, D, dim);
    if (!arcUnit(D, T2, dim))
        return nullptr;
    const double m = (t1 + t2) / 2;
    ag_v_combine_add(m, a, m * m, b, V, S, dim);
    return arcFromEnds(S1, T1, S2, T2, S, dim);
}

AG_SPLINE* ag_parabola_arc_pts(const double* V, const double* tangent, const double* axis, double f,
                               const double* start, const double* end, int dim) {
    if (dim != 2 && dim != 3)
        return nullptr;
    double u[3], v[3], d[3];
    if (!arcUnit(tangent, u, dim) || !arcUnit(axis, v, dim) || f == 0.0 || !std::isfinite(f))
        return nullptr;
    // With the axis scaled by 1 / (4 f), t is the distance from V along the unit tangent: for f =
    // 1 the point at t = 2 lies 1 up the axis. Start and end count only by their projection on the
    // tangent, so the arc ends on the parabola even if they lie off it.
    ag_v_scale(1 / (4 * f), v, v, dim);
    ag_v_sub(start, V, d, dim);
    const double t1 = ag_v_dot(u, d, dim);
    ag_v_sub(end, V, d, dim);
    const double t2 = ag_v_dot(u, d, dim);
    if (std::fabs(t1 - t2) <= AG_TOL_T)
        return nullptr;
    return ag_parabola_arc(V, u, v, t1, t2, dim);
}

AG_SPLINE* ag_hyperbola_arc(const double* C, const double* a, const double* b, double t1, double t2,
                            int dim) {
    if ((dim != 2 && dim != 3) || std::fabs(t1 - t2) <= AG_TOL_T)
        return nullptr;
    double S1[3], S2[3], D[3], T1[3], T2[3], S[3];
    const double r1 = std::sqrt(t1 * t1 + 1), r2 = std::sqrt(t2 * t2 + 1);
    ag_v_combine_add(t1, a, r1, b, C, S1, dim);
    ag_v_combine_add(t2, a, r2, b, C, S2, dim);
    // The derivative of sqrt(t^2 + 1) is t / sqrt(t^2 + 1), hence the factor on b.
    ag_v_add_scaled(a, t1 / r1, b, D, dim);
    if (!arcUnit(D, T1, dim))
        return nullptr;
    ag_v_add_scaled(a, t2 / r2, b, D, dim);
    if (!arcUnit(D, T2, dim))
        return nullptr;
    const double m = (t1 + t2) / 2;
    ag_v_combine_add(m, a, std::sqrt(m * m + 1), b, C, S, dim);
    return arcFromEnds(S1, T1, S2, T2, S, dim);
}

AG_SPLINE* ag_hyperbola_arc_pts(const double* C, const double* q, double a, const double* r,
                                double b, const double* start, const double* end, int dim) {
    if ((dim != 2 && dim != 3) || a == 0.0 || !std::isfinite(a) || !std::isfinite(b))
        return nullptr;
    double d[3], A[3], B[3];
    ag_v_sub(start, C, d, dim);
    // Taking the component along q as t times a presumes that q is a unit vector perpendicular to
    // r.
    const double t1 = ag_v_dot(q, d, dim) / a;
    ag_v_sub(end, C, d, dim);
    const double t2 = ag_v_dot(q, d, dim) / a;
    ag_v_scale(a, q, A, dim);
    ag_v_scale(b, r, B, dim);
    return ag_hyperbola_arc(C, A, B, t1, t2, dim);
}

AG_SPLINE* ag_ellipse_arc(const double* C, const double* a, const double* b, double s1, double s2,
                          int dim, int* status) {
    arcZeroStatus(status);
    if (dim != 2 && dim != 3)
        return nullptr;
    // On so small an opening the end tangents are nearly parallel and their meeting point is badly
    // determined, so the arc is cut from a wider one.
    if (std::fabs(s1 - s2) <= 0.05)
        return ag_ellipse_arc_short(C, a, b, s1, s2, dim, status);
    return arcEllipseSpan(C, a, b, s1, s2, dim);
}

AG_SPLINE* ag_ellipse_arc_short(const double* C, const double* a, const double* b, double s1,
                                double s2, int dim, int* status) {
    arcZeroStatus(status);
    if ((dim != 2 && dim != 3) || !std::isfinite(s1) || !std::isfinite(s2))
        return nullptr;
    double S1[3], S2[3];
    arcEllipsePoint(C, a, b, s1, S1, nullptr, dim);
    arcEllipsePoint(C, a, b, s2, S2, nullptr, dim);
    // Ends that coincide within the point tolerance get a straight span. If they are exactly
    // equal, its knot interval is empty and the result is null with the status still 0.
    if (ag_v_dist(S1, S2, dim) <= AG_TOL_PT) {
        double M[3];
        ag_v_midpoint(S1, S2, M, dim);
        return ag_conic_arc_weight(S1, M, S2, 1.0, nullptr, nullptr, dim, -1);
    }
    // The extended-and-cut construction needs increasing angles: a
    // decreasing arc is built the other way round and reversed.
    const bool decreasing = s2 < s1;
    const double lo = decreasing ? s2 : s1, hi = decreasing ? s1 : s2;
    const double* from = decreasing ? S2 : S1;
    const double* to = decreasing ? S1 : S2;
    // Half a radian is added at each end, so angles 1.00 to 1.04 are built as 0.50 to 1.54, where
    // the tangents meet clearly. The widened opening must stay below half a turn, so this suits
    // small openings only.
    AG_SPLINE* arc = arcEllipseSpan(C, a, b, lo - 0.5, hi + 0.5, dim);
    if (arc == nullptr) {
        arcRaise(status);
        return nullptr;
    }
    double ta = 0, tb = 0;
    int fa = 0, fb = 0;
    // Finds where the true ends lie on the wide arc. Both must be found, without a flag and in
    // increasing order, before the arc can be cut there.
    const int okA = ag_pt_on_conic_span(arc, nullptr, from, &ta, 1e-7, &fa);
    const int okB = ag_pt_on_conic_span(arc, nullptr, to, &tb, 1e-7, &fb);
    if (okA == 0 || okB == 0 || fa != 0 || fb != 0 || !(tb > ta)) {
        arcRaise(status);
        ag_spline_free(&arc);
        return nullptr;
    }
    ag_bezier_set_start(arc, ta);
    ag_bezier_set_end(arc, tb);
    // Cutting a rational span generally leaves end weights other than 1, so they are normalized
    // before the middle weight is compared with 1.
    ag_conic_weights_normalize(arc);
    if (arc->node0->next->Pw[dim] == 1.0)
        arc->ctype = AG_CTYPE_PARABOLA;
    if (decreasing)
        ag_spline_reverse_keep_start(arc);
    arc->node = arc->node0;
    return arc;
}

AG_SPLINE* ag_ellipse_arc_split(const double* C, const double* a, const double* b, double s1,
                                double s2, int dim, int* status) {
    arcZeroStatus(status);
    if ((dim != 2 && dim != 3) || !std::isfinite(s1) || !std::isfinite(s2))
        return nullptr;
    double d = std::fabs(s1 - s2);
    if (d <= AG_TOL_T)
        return nullptr;
    int pieces;
    // The tolerance keeps an exact quarter, half or three-quarter turn from gaining a piece
    // through rounding. An opening of 4 radians lies between a half and three quarters of a turn
    // and gets three pieces of 1.333 each.
    if (d <= kHalfPi + AG_TOL_T)
        pieces = 1;
    else if (d <= kPi + AG_TOL_T)
        pieces = 2;
    else if (d <= 1.5 * kPi + AG_TOL_T)
        pieces = 3;
    else {
        pieces = 4;
        // Openings beyond a full turn are cut back to one turn in the same direction.
        if (d > kTwoPi)
            s2 = s2 > s1 ? s1 + kTwoPi : s1 - kTwoPi;
    }
    AG_SPLINE* whole = nullptr;
    for (int k = 0; k < pieces; ++k) {
        const double a0 = s1 + (s2 - s1) * k / pieces;
        // The last piece ends on s2 itself, and neighbouring pieces compute their common angle by
        // the same expression, so they meet without a gap.
        const double a1 = k + 1 == pieces ? s2 : s1 + (s2 - s1) * (k + 1) / pieces;
        int st = 0;
        AG_SPLINE* piece = ag_ellipse_arc(C, a, b, a0, a1, dim, &st);
        // A failing piece raises the status but does not end the loop; the remaining pieces are
        // still built and joined.
        if (st != 0)
            arcRaise(status);
        arcAppend(&whole, piece);
    }
    if (whole != nullptr) {
        ag_spline_form_reset(whole);
        if (whole->ctype == 0)
            whole->ctype = AG_CTYPE_ELLIPSE;
        whole->node = whole->node0;
    }
    return whole;
}

AG_SPLINE* ag_ellipse_arc_pts(const double* C, const double* q, double a, const double* r, double b,
                              const double* start, const double* end, int dim, int* status) {
    arcZeroStatus(status);
    if (dim != 2 && dim != 3)
        return nullptr;
    double th[2];
    const double* pts[2] = {start, end};
    for (int i = 0; i < 2; ++i) {
        double v[3];
        ag_v_sub(pts[i], C, v, dim);
        // For C + a cos(th) q + b sin(th) r both arguments carry the factor a b, so the angle
        // comes out without a division. With a = 2, b = 1 and the point at 45 degrees, both are
        // 1.414. This needs q and r to be perpendicular unit vectors.
        th[i] = std::atan2(a * ag_v_dot(v, r, dim), b * ag_v_dot(v, q, dim));
        // Done before the wrap below, since a tiny negative angle would otherwise turn into almost
        // a full turn.
        if (std::fabs(th[i]) < AG_EPS10)
            th[i] = 0.0;
        if (th[i] < 0)
            th[i] += kTwoPi;
    }
    // Start and end at the same angle mean the whole ellipse, not an empty arc.
    if (std::fabs(th[1] - th[0]) < AG_TOL_PT)
        th[1] = th[0] + kTwoPi;
    double A[3], B[3];
    ag_v_scale(a, q, A, dim);
    ag_v_scale(b, r, B, dim);
    return ag_ellipse_arc_split(C, A, B, th[0], th[1], dim, status);
}

AG_SPLINE* ag_conic_approx(AG_CONIC_APPROX* rec) {
    if (rec == nullptr)
        return nullptr;
    int local = 0;
    // A caller without a status still gets a valid target for the recursion. Unusable input
    // returns null with the status at 0, so the result must be tested as well.
    int* status = rec->status != nullptr ? rec->status : &local;
    *status = 0;
    if (rec->eval == nullptr || (rec->dim != 2 && rec->dim != 3) || !std::isfinite(rec->t1) ||
        !std::isfinite(rec->t2))
        return nullptr;
    bool exhausted = false;
    AG_SPLINE* bs = arcApprox(rec, rec->t1, rec->t2, 0, status, &exhausted);
    if (bs != nullptr)
        bs->node = bs->node0;
    return bs;
}
