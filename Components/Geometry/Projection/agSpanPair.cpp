/*
 * Finds where two spline spans A and B meet, overlap or come nearest, and collects the results as
 * a ring of data points owned by the AG_SPAN_PAIR job. ag_span_span_intersect is the full route: a
 * shared end or an identical control polygon can settle the job at once, then boxes reject distant
 * spans, and the span ends lying on the other span go to ag_span_span_core. The core adds
 * closed-form points for lines and arcs, or else tests for an overlap and, failing that,
 * subdivides capsule trees down to pairs that a Newton solver can finish. The ring is kept sorted
 * by s, then t, with job->ring at the smallest point, and the later passes rely on that order.
 * Flags for how the curves run between neighbours are set before tidying, because removing a point
 * hands its flags on to the points beside it.
 */
#include "Components/Geometry/Projection/agSpanPair.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agCcxSpecial.h"
#include "Components/Geometry/Projection/agConicSpan.h"
#include "Components/Geometry/Projection/agDerivAlgebra.h"
#include "Components/Geometry/Projection/agXccCompute.h"
#include "Components/Geometry/Projection/agXccData.h"
#include "Components/Geometry/Projection/agXccSpecial.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Subdivision steps between two interrupt checks. The count runs on across jobs, so many short
// searches together still reach a check.
constexpr int kSppSearchPoll = 5000;
constexpr int kSppNewtonIterations = 10;
// Compared with det / (a11 * a22 + a12 * a12) in the Newton solver. For tangents at angle x this
// is sin² x / (1 + cos² x), about half of sin² x when x is small, so 1e-4 means sin x near 0.014,
// or 0.8 degrees.
constexpr double kSppTangentShare = 1e-4;
// Running total over the searches of the process; no job resets it. ag_span_pair_steps reports it,
// and the poll in ag_span_pair_subdivide takes its remainder.
long gSppSearchSteps = 0;

// Point and derivatives up to order nd of a power-form span at t into
// out[k * 4 .. k * 4 + dim - 1]; false when it cannot be evaluated.
// Polynomial spans up to this degree are evaluated in place by
// sppPowerEvalPlain.
constexpr int kSppPlainDegree = 7;

// ag_spline_eval_power_core's polynomial case read straight from the nodes
// into out: the same nested multiplication, derivative passes and scaling
// on the same values, without the work record and output list that were
// most of an evaluation's cost in the Newton steps. The caller has checked
// the span (no custom evaluator, degree and order in range, two nodes).
bool sppPowerEvalPlain(AG_SPLINE* bs, double t, int nd, double* out) {
    // Coefficients are stored in ascending powers, one node per power, so a degree m span needs m
    // + 1 nodes with data. A shorter list gives false, and out then holds the zeros written by
    // sppPowerEval.
    const int m = bs->m, dim = bs->dim;
    const double* a[kSppPlainDegree + 1];
    const AG_CNODE* node = bs->node0;
    for (int i = 0; i <= m; ++i, node = node->next) {
        if (node == nullptr || node->Pw == nullptr)
            return false;
        // Only the pointer is kept. The coefficients are read in place and the span is not
        // changed.
        a[i] = node->Pw;
    }
    const double t0 = ag_knot(bs->node0), t1 = ag_knot(bs->node0->next);
    // u is the variable of the power form and s is du/dt. A POWER01 span takes t directly; any
    // other is mapped first, so on a span from 2 to 4, t = 3 gives u = 0.5 and s = 0.5.
    double s = 1.0, u = t;
    if (bs->ctype != AG_CTYPE_POWER01) {
        s = 1.0 / (t1 - t0);
        u = (t - t0) * s;
    }
    double Q[kSppPlainDegree + 1][4];
    for (int k = 0; k < dim; ++k)
        Q[m][k] = a[m][k];
    // Nested multiplication that keeps each partial result, since the derivative passes below
    // build on them. For degree 2 it leaves Q[1] = a1 + u * a2 and Q[0] = the value.
    for (int i = m - 1; i >= 0; --i)
        for (int k = 0; k < dim; ++k)
            Q[i][k] = a[i][k] + u * Q[i + 1][k];
    const int c = nd < m ? nd : m;
    // Pass r turns Q[r] into the r-th derivative divided by r!. For degree 2, pass 1 makes Q[1] =
    // a1 + 2u * a2, while Q[2] = a2 needs no pass, which is why r = m is skipped.
    for (int r = 1; r <= c; ++r)
        if (r < m)
            for (int i = m - 1; i >= r; --i)
                for (int k = 0; k < dim; ++k)
                    Q[i][k] += u * Q[i + 1][k];
    // Q_k = f^(k)(u) / k!; orders above the degree stay zero.
    constexpr double kFactorial[4] = {1.0, 1.0, 2.0, 6.0};
    // Chain rule: the k-th derivative by t is s^k times the one by u. With s = 0.5 a second
    // derivative is scaled by 0.25.
    double sk = 1.0;
    for (int k = 0; k <= nd; ++k) {
        if (k <= m) {
            const double f = kFactorial[k] * sk;
            for (int g = 0; g < dim; ++g)
                out[4 * k + g] = f * Q[k][g];
        }
        sk *= s;
    }
    return true;
}

// The buffer must hold 16 doubles whatever nd is, because it is cleared in full first: order k
// starts at out[4 * k]. Callers therefore read the first derivative at out + 4, and orders above
// the degree read as zero.
bool sppPowerEval(AG_SPLINE* bs, double t, int nd, double* out) {
    for (int i = 0; i < 16; ++i)
        out[i] = 0.0;
    // The in-place path needs a polynomial span, at most 4 coordinates because of its Q rows, and
    // nd up to 3 because of its factorial table. Rational spans, higher degrees and custom
    // evaluators go through the general evaluator below.
    if (bs != nullptr && bs->rat == 0 && bs->m >= 0 && bs->m <= kSppPlainDegree && bs->dim >= 1 &&
        bs->dim <= 4 && nd >= 0 && nd <= 3 && bs->node0 != nullptr && bs->node0->next != nullptr &&
        ag_spline_has_custom_eval(bs) == 0)
        return sppPowerEvalPlain(bs, t, nd, out);
    AG_OUT_NODE e[4];
    ag_out_list_init(e, out, nd, 4);
    return bs != nullptr && ag_spline_eval_power(t, nd, bs, e) >= 0;
}

// Squared length of the cross product, so a caller can compare it with the product of squared
// lengths without a root or a division. In the plane only the one component exists.
double sppCross2(const double* a, const double* b, int dim) {
    if (dim == 2) {
        const double c = a[0] * b[1] - a[1] * b[0];
        return c * c;
    }
    double c[3] = {};
    ag_v_cross(a, b, c);
    return ag_v_dot(c, c, 3);
}

// Parameter range in which the Newton solver may move for one tree node. Its ends are hard limits,
// since iterates are clamped to them.
struct SppWindow {
    double lo, hi;
    double mid() const { return 0.5 * (lo + hi); }
};

// Widens the node's range by the parameter tolerance plus the parameter distance matching the
// point tolerance: a node of width 0.5 and length 10 adds 0.05 * ag_tol_point. Neighbouring
// windows thus overlap, so a solution on their common border can be reached from either side. A
// window may stick out past the span; ag_span_pair_ccxd pulls such parameters back to the end.
SppWindow sppWindowOf(const AG_PTREE_NODE* node) {
    const double L = node->capsule != nullptr ? node->capsule->len : 0.0;
    double pad = ag_tol_param;
    if (L > 0.0)
        pad += (node->t1 - node->t0) / L * ag_tol_point;
    return SppWindow{node->t0 - pad, node->t1 + pad};
}

// Data point at (s, t), inserted with the duplicate tolerances (a merged
// one is freed); false when it cannot be made.
bool sppAddPoint(AG_SPAN_PAIR* job, double s, double t, double ps, double pt) {
    // ag_span_pair_ccxd writes its status only on failure, so it has to start at 0.
    int st = 0;
    AG_CCXD* p = ag_span_pair_ccxd(s, t, job, &st);
    if (p == nullptr || st != 0) {
        if (p != nullptr)
            ag_ccxd_unlink_free(&p);
        return false;
    }
    // After a return of 1 the ring owns the point. After 0 its flags were merged into an existing
    // point and this copy must be freed here; that still counts as success.
    if (ag_span_pair_insert(ps, pt, p, job) == 0)
        ag_ccxd_unlink_free(&p);
    return true;
}

// Unit direction from E to the control point next to an end of bs (within
// the point tolerance); false when they coincide.
bool sppNextLeg(AG_SPLINE* bs, int atEnd, const double* E, double* d) {
    // The neighbour of the last control point has index m - 1, that of the first has index 1. For
    // a cubic these are points 2 and 1.
    const AG_CNODE* c = ag_cnode_step(bs->node0, atEnd > 0 ? bs->m - 1 : 1);
    if (c == nullptr || bs->m < 1)
        return false;
    double P[3] = {}, v[3] = {};
    ag_spline_cp_point(bs, c, P);
    ag_v_sub(P, E, v, bs->dim);
    return ag_v_unit_tol(v, d, bs->dim, ag_tol_point) != 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Services

int ag_point_on_span_tol(const double* P, AG_SPLINE* bs, double tol, AG_POINT_ON_CURVE* rec) {
    *rec = AG_POINT_ON_CURVE{};
    // The record is cleared before the null checks, so the caller can read it even after a return
    // of 0.
    if (P == nullptr || bs == nullptr || bs->node0 == nullptr)
        return 0;
    ag_point_on_spline(P, bs, rec);
    // The tolerance can only widen the test, not go below the point tolerance. at_knot is set here
    // from the end distance dS and not taken from the projection; ag_span_pair_end_add later uses
    // it to choose between the end parameter and the foot.
    const double floor = std::max(ag_tol_point, tol);
    rec->at_knot = rec->dS < floor ? 1 : 0;
    return (rec->at_knot != 0 || (rec->perp != 0 && rec->dT < floor)) ? 1 : 0;
}

// Compares control points one by one, walking B backwards when dir is not positive, and then the
// weights. Both weight lists are stored in A's order, so the ratio test below needs no direction.
int ag_spans_same_polygon(AG_SPLINE* A, AG_SPLINE* B, double tol, int dir) {
    if (A == nullptr || B == nullptr || A->m != B->m || A->dim != B->dim ||
        (A->rat != 0) != (B->rat != 0) || A->node0 == nullptr || B->node0 == nullptr)
        return 0;
    const int m = A->m, dim = A->dim;
    std::vector<double> wa(static_cast<size_t>(m) + 1, 1.0), wb(static_cast<size_t>(m) + 1, 1.0);
    for (int i = 0; i <= m; ++i) {
        const AG_CNODE* a = ag_cnode_step(A->node0, i);
        const AG_CNODE* b = ag_cnode_step(B->node0, dir > 0 ? i : m - i);
        if (a == nullptr || b == nullptr)
            return 0;
        double P[3] = {}, Q[3] = {};
        ag_spline_cp_point(A, a, P);
        ag_spline_cp_point(B, b, Q);
        // Written as a negated <= so that a distance that is not a number also counts as
        // different.
        if (!(ag_v_dist(P, Q, dim) <= tol))
            return 0;
        if (A->rat != 0) {
            wa[static_cast<size_t>(i)] = a->Pw[dim];
            wb[static_cast<size_t>(i)] = b->Pw[dim];
        }
    }
    // Weights matter only up to the ratio that leaves the curve unchanged.
    for (int i = 1; A->rat != 0 && i < m; ++i) {
        const size_t k = static_cast<size_t>(i);
        // Scaling the weights by c * r^i leaves the curve's shape as it is and cancels out of
        // w[k-1] * w[k+1] / w[k]². Weights 1, 2, 4 give 1 * 4 / 4 = 1, the same as 1, 1, 1, so
        // they count as equal.
        const double ra = wa[k - 1] * wa[k + 1] / (wa[k] * wa[k]);
        const double rb = wb[k - 1] * wb[k + 1] / (wb[k] * wb[k]);
        const double d = std::fabs(ra - rb);
        // Passes on an absolute or a relative difference, the second so that large ratios are not
        // rejected for rounding alone.
        if (!(d <= AG_SQRT_EPS ||
              d <= 100.0 * AG_SQRT_EPS * std::max(std::fabs(ra), std::fabs(rb))))
            return 0;
    }
    return 1;
}

// Returns -1 at the start, 1 at the end, 0 elsewhere and -2 without a span. The start is tested
// first, so on a span shorter than the tolerance both ends report -1.
int ag_spline_param_end(AG_SPLINE* bs, double t) {
    if (bs == nullptr || bs->node0 == nullptr)
        return -2;
    if (std::fabs(t - ag_span_t0(bs)) <= ag_tol_param)
        return -1;
    if (std::fabs(t - ag_span_t1(bs)) <= ag_tol_param)
        return 1;
    return 0;
}

// Nearest point by comparing the perpendicular feet with both span ends. Works on the power form,
// which sppPowerEval requires.
int ag_power_span_project(AG_SPLINE* power, const double* P, double* t) {
    if (power == nullptr || P == nullptr || t == nullptr || power->node0 == nullptr)
        return 0;
    const double a = ag_span_t0(power), b = ag_span_t1(power);
    std::vector<double> roots(std::max(4 * static_cast<size_t>(std::max(power->m, 1)) + 4,
                                       ag_perp_roots_room(power->m, true)));
    const int k = ag_spline_perp_roots(P, power, a, b, roots.data());
    // Negative means that nothing has been measured yet. If it stays so the function returns 0 and
    // *t is left as the caller set it.
    double best = -1.0;
    auto consider = [&](double u) {
        double Q[16];
        if (!sppPowerEval(power, u, 0, Q))
            return;
        // The strict comparison keeps the earlier candidate on a tie, so a perpendicular foot wins
        // over a span end at the same distance.
        const double d = ag_v_dist2(Q, P, power->dim);
        if (best < 0.0 || d < best) {
            best = d;
            *t = u;
        }
    };
    for (int i = 0; i < k; ++i)
        consider(roots[static_cast<size_t>(i)]);
    // A negative count is a failure of the root finder; the ends are then not offered either, so
    // the failure is not hidden behind an end point.
    if (k >= 0) {
        consider(a);
        consider(b);
    }
    return best >= 0.0 ? 1 : 0;
}

// Solves (C(t) - P) . N = 0 by projecting the power coefficients onto N, which gives one
// polynomial of the span's own degree. Returns the number of roots written in the span's
// parameter, 0 for none or failure, and -1 when the curve lies in the plane.
int ag_span_plane_roots(AG_SPLINE* power, const double* P, const double* N, double* roots) {
    if (power == nullptr || P == nullptr || N == nullptr || roots == nullptr ||
        power->node0 == nullptr)
        return 0;
    const int m = power->m, dim = power->dim;
    std::vector<double> c(static_cast<size_t>(m) + 1, 0.0);
    const AG_CNODE* nd = power->node0;
    for (int i = 0; i <= m; ++i, nd = nd->next) {
        if (nd == nullptr || nd->Pw == nullptr)
            return 0;
        // P has to be multiplied by the denominator. A rational span has a weight in each
        // coefficient; a polynomial one has the constant 1, so P is taken off the constant term
        // only.
        const double w = power->rat != 0 ? nd->Pw[dim] : (i == 0 ? 1.0 : 0.0);
        double x = 0.0;
        for (int k = 0; k < dim; ++k)
            x += (nd->Pw[k] - w * P[k]) * N[k];
        c[static_cast<size_t>(i)] = x;
    }
    // Each coefficient is exactly zero, so any parameter would be a root. This must be caught
    // before the root finder, which needs a real polynomial.
    if (ag_v_len_l1(c.data(), m + 1) == 0.0)
        return -1;
    const int n = ag_poly_roots(c.data(), m, 0.0, 1, 1.0, 1, roots);
    // A failure becomes 0 because -1 already means that the curve lies in the plane.
    if (n <= 0)
        return n < 0 ? 0 : n;
    const double a = ag_span_t0(power), b = ag_span_t1(power);
    // The roots are in the power variable from 0 to 1. On a span from 2 to 4 a root at 0.25
    // becomes 2.5; a POWER01 span uses that variable as its parameter already.
    if (power->ctype != AG_CTYPE_POWER01)
        for (int i = 0; i < n; ++i)
            roots[i] = a + (b - a) * roots[i];
    return n;
}

long ag_span_pair_steps() {
    return gSppSearchSteps;
}

// ---------------------------------------------------------------------------
// Data points

AG_CCXD* ag_span_pair_ccxd(double s, double t, AG_SPAN_PAIR* job, int* status) {
    // Builds a lone point that is not yet in the job's ring; the caller owns it until
    // ag_span_pair_insert takes it. Both parameters are snapped to a span end within tolerance or
    // beyond it, so later code may compare them with the ends exactly.
    AG_SPLINE* A = ag_span_forms_rational(job->A);
    AG_SPLINE* B = ag_span_forms_rational(job->B);
    if (A == nullptr || B == nullptr) {
        *status = 1;
        return nullptr;
    }
    const double p = ag_tol_param;
    int atS = 0, atT = 0, sideA = 1, sideB = 1;
    const double a0 = ag_span_t0(A), a1 = ag_span_t1(A), b0 = ag_span_t0(B), b1 = ag_span_t1(B);
    // At an end the frame is taken from inside the span: side 1 at the start, side -1 at the end.
    // Snapping also clamps, so a Newton result slightly outside the span becomes its end.
    if (s <= a0 + p) {
        s = a0;
        atS = 1;
    } else if (s >= a1 - p) {
        s = a1;
        atS = 1;
        sideA = -1;
    }
    if (t <= b0 + p) {
        t = b0;
        atT = 1;
    } else if (t >= b1 - p) {
        t = b1;
        atT = 1;
        sideB = -1;
    }
    const int dim = A->dim;
    double PA[3] = {}, TA[3] = {}, PB[3] = {}, TB[3] = {};
    if (ag_eval_frame(s, A, sideA, PA, TA, nullptr) < 0 ||
        ag_eval_frame(t, B, sideB, PB, TB, nullptr) < 0) {
        *status = 1;
        return nullptr;
    }
    AG_CCXD* r = ag_ccxd_new(nullptr, nullptr, s, t, PA, PB, ag_v_dist(PA, PB, dim), 0, dim);
    if (r == nullptr) {
        *status = 1;
        return nullptr;
    }
    r->at_s_knot = atS;
    r->at_t_knot = atT;
    const double c = ag_v_dot(TA, TB, dim);
    // The tangents count as parallel only when their cosine is within 0.01 * AG_SQRT_EPS of 1 or
    // -1. The sign records whether the spans run the same way or against each other.
    const double e = 0.01 * AG_SQRT_EPS;
    r->parallel = c > 1.0 - e ? 1 : (c < e - 1.0 ? -1 : 0);
    // A point inside both spans comes from a solver that already made the gap perpendicular, so
    // both flags are set untested. At a span end the gap may have any direction, so it is checked
    // against each tangent; a zero gap passes both tests.
    if (atS == 0 && atT == 0) {
        r->md_A_to_B = r->md_B_to_A = 1;
    } else {
        double g[3] = {};
        ag_v_sub(PA, PB, g, dim);
        r->md_A_to_B = std::fabs(ag_v_dot(g, TB, dim)) < AG_SQRT_EPS ? 1 : 0;
        r->md_B_to_A = std::fabs(ag_v_dot(g, TA, dim)) < AG_SQRT_EPS ? 1 : 0;
    }
    r->from = r->to = 0;
    return r;
}

// Keeps the ring sorted by s, then t, with job->ring at the smallest. Returns 1 when the ring took
// p, and 0 when a point closer than ps and pt in both parameters was already there; p then still
// belongs to the caller.
int ag_span_pair_insert(double ps, double pt, AG_CCXD* p, AG_SPAN_PAIR* job) {
    if (job->ring == nullptr) {
        p->next = p->prev = p;
        job->ring = p;
        return 1;
    }
    AG_CCXD* first = job->ring;
    AG_CCXD* R = first;
    do {
        if (std::fabs(R->s - p->s) < ps && std::fabs(R->t - p->t) < pt) {
            // The surviving point gathers the flags of both, so an end found by one route is not
            // lost when another route found the same point first. A from or to of -1 in p is not
            // copied over.
            R->at_s_knot |= p->at_s_knot;
            R->at_t_knot |= p->at_t_knot;
            R->md_A_to_B |= p->md_A_to_B;
            R->md_B_to_A |= p->md_B_to_A;
            if (p->from != -1)
                R->from = p->from;
            if (p->to != -1)
                R->to = p->to;
            return 0;
        }
        R = R->next;
    } while (R != first);
    // Unlink p from whatever ring it sits in (it is made alone).
    p->prev->next = p->next;
    // The unlinking follows p's own neighbours, so p must be alone or in a ring whose links are
    // intact; stale links would damage the ring they point into.
    p->next->prev = p->prev;
    AG_CCXD* last = first->prev;
    AG_CCXD* before = nullptr; // p goes before this point
    if (p->s > last->s || (p->s == last->s && p->t > last->t)) {
        before = first; // after the last: before the first in the ring
    } else {
        AG_CCXD* Q = first;
        do {
            // The first point greater than p is its successor. Equal s is decided by t, which
            // orders several points of B over the same point of A.
            if (Q->s > p->s || (Q->s == p->s && Q->t > p->t)) {
                before = Q;
                break;
            }
            Q = Q->next;
        } while (Q != first);
        if (before == nullptr)
            before = first;
    }
    p->next = before;
    p->prev = before->prev;
    before->prev->next = p;
    before->prev = p;
    // Sitting before the head means two things in a ring. With points at 0.2 and 0.6, a new 0.8
    // and a new 0.1 both go between 0.6 and 0.2, but only 0.1 becomes the head.
    const bool afterLast = p->s > last->s || (p->s == last->s && p->t > last->t);
    if (before == first && !afterLast)
        job->ring = p;
    return 1;
}

// side 1 means that x is a parameter on A and the record lies on B; otherwise the roles are
// swapped. A null record means that this end is not on the other span, and nothing is added.
// status is written only on failure, so one variable can collect several calls.
void ag_span_pair_end_add(AG_SPAN_PAIR* job, int side, double x, int* status,
                          const AG_POINT_ON_CURVE* R) {
    if (R == nullptr)
        return;
    auto add = [&](double other) {
        const double s = side == 1 ? x : other;
        const double t = side == 1 ? other : x;
        if (!sppAddPoint(job, s, t, ag_tol_param, ag_tol_param))
            *status = 1;
    };
    if (R->at_knot != 0)
        add(R->s);
    // One record can give two points, the other span's end and the perpendicular foot. The second
    // is left out when both have the same parameter.
    if (R->perp != 0 && !(R->at_knot != 0 && R->t == R->s))
        add(R->t);
}

// ---------------------------------------------------------------------------
// Closed forms for lines and arcs

int ag_span_pair_kinds(AG_SPLINE* A, AG_SPLINE* B, int* kindA, int* kindB) {
    // A polynomial span of degree 1 counts as a line whatever its stored type says, unless it has
    // a custom evaluator. Both kinds are written even when the answer is 0.
    auto kind = [](AG_SPLINE* S) {
        if (S->rat == 0 && S->m == 1 && ag_spline_has_custom_eval(S) == 0)
            return static_cast<int>(AG_CTYPE_LINE);
        return S->ctype;
    };
    *kindA = kind(A);
    *kindB = kind(B);
    auto special = [](int k) { return k == AG_CTYPE_LINE || k == AG_CTYPE_CIRCLE; };
    return special(*kindA) || special(*kindB) ? 1 : 0;
}

namespace {

// Appends the data point of parameter u on `span` whose foot on `other`
// (the line or arc) is a perpendicular one.
void sppAppendFoot(AG_SPLINE* span, AG_SPLINE* other, double u, AG_CCXD** ring, int swap) {
    // Evaluates the span at u and projects that point onto the line or arc. Feet that are not
    // perpendicular are dropped, because the touching span ends are added separately by
    // ag_span_span_core.
    double Q[3] = {};
    ag_spline_point_at(u, span, Q);
    AG_POINT_ON_CURVE r{};
    ag_point_on_spline(Q, other, &r);
    if (r.perp == 0)
        return;
    // The new point goes between the last and the first, that is at the tail. swap is 1 when the
    // walked span is the job's B, so that the record still has A's values on the A side.
    AG_CCXD* p = ag_ccxd_new(*ring, *ring != nullptr ? (*ring)->prev : nullptr, u, r.t, Q, r.T,
                             r.dT, swap, span->dim);
    if (p != nullptr && *ring == nullptr)
        *ring = p;
}

} // namespace

// The candidates are found against a start point and a direction; the projection in sppAppendFoot
// then decides which of them have a foot on the line span itself. Returns 1, with nothing added,
// when the dimensions differ.
int ag_span_line_ccxd(AG_SPLINE* span, AG_SPLINE* line, AG_CCXD** ring, int swap) {
    if (span->dim != line->dim)
        return 1;
    double L0[3] = {}, L1[3] = {}, D[3] = {};
    ag_spline_end_point(line, 0, L0);
    ag_spline_end_point(line, 1, L1);
    ag_v_sub(L1, L0, D, line->dim);
    std::vector<double> cand(4 * static_cast<size_t>(span->m) + 2);
    const int n = ag_span_line_candidates(span, L0, D, cand.data());
    for (int i = 0; i < n; ++i)
        sppAppendFoot(span, line, cand[static_cast<size_t>(i)], ring, swap);
    return 0;
}

// Returns 1 for differing dimensions and 2 when the arc yields no circle. ag_span_pair_special
// treats both as not handled, and the general search takes over.
int ag_span_circle_ccxd(AG_SPLINE* span, AG_SPLINE* arc, AG_CCXD** ring, int swap) {
    if (span->dim != arc->dim)
        return 1;
    double centre[3] = {}, normal[3] = {}, radius = 0.0;
    AG_CONIC_SPAN rec{};
    if (ag_spline_span_circle(arc, &rec, centre, &radius, normal) == 0)
        return 2;
    // A planar arc leaves the third coordinates open, while the candidate search works with a
    // centre and a normal in space. The plane is therefore taken as z = 0 with normal (0, 0, 1).
    if (arc->dim == 2) {
        centre[2] = 0.0;
        normal[0] = normal[1] = 0.0;
        normal[2] = 1.0;
    }
    std::vector<double> cand(8 * static_cast<size_t>(span->m) + 2);
    const int n = ag_span_circle_candidates(span, centre, normal, radius, cand.data());
    const double a = ag_span_t0(span), b = ag_span_t1(span);
    for (int i = 0; i < n; ++i) {
        double u = cand[static_cast<size_t>(i)];
        // Refining can push a candidate past the end of the span, hence the range check after it
        // and not before.
        ag_span_circle_refine(&u, span, centre, radius, normal, AG_SQRT_EPS, 6);
        if (u >= a && u <= b)
            sppAppendFoot(span, arc, u, ring, swap);
    }
    return 0;
}

int ag_span_pair_special(AG_SPLINE* A, AG_SPLINE* B, int kindA, int kindB, double tol,
                         AG_CCXD** ring, int* status) {
    (void)tol;
    *status = 0;
    AG_CCXD* local = nullptr;
    // Starts as not handled, so a pair without a line or an arc falls through to the cleanup. A
    // line is preferred over an arc, and when it is A the points are built with swap 1.
    int r = 1;
    if (kindA == AG_CTYPE_LINE)
        r = ag_span_line_ccxd(B, A, &local, 1);
    else if (kindB == AG_CTYPE_LINE)
        r = ag_span_line_ccxd(A, B, &local, 0);
    else if (kindA == AG_CTYPE_CIRCLE)
        r = ag_span_circle_ccxd(B, A, &local, 1);
    else if (kindB == AG_CTYPE_CIRCLE)
        r = ag_span_circle_ccxd(A, B, &local, 0);
    if (r != 0) {
        ag_xpt_ring_free(&local);
        return 0;
    }
    // The marking reads curves: copies of the spans, owned by them.
    AG_SPLINE* copyA = ag_spline_copy_bezier(A, nullptr);
    AG_SPLINE* copyB = ag_spline_copy_bezier(B, nullptr);
    AG_CURVE* cA = copyA != nullptr ? ag_curve_from_spline(copyA) : nullptr;
    AG_CURVE* cB = copyB != nullptr ? ag_curve_from_spline(copyB) : nullptr;
    if (cA != nullptr && cB != nullptr) {
        // The marking may put another point at the head of the ring, so the head is read back from
        // the header afterwards.
        AG_XCC_HEADER h{AG_XCC_HEADER_ID, tol, cA, cB, local};
        int flag = 0;
        ag_ccxd_mark(&h, &flag);
        local = h.ccxd0;
        *status = flag;
    }
    // A curve owns the spline copy it was made from. Freeing the copy as well would free it twice,
    // so the copy is freed directly only when no curve was made.
    if (cA != nullptr)
        ag_curve_free(&cA);
    else
        ag_spline_free(&copyA);
    if (cB != nullptr)
        ag_curve_free(&cB);
    else
        ag_spline_free(&copyB);
    *ring = local;
    return 1;
}

// ---------------------------------------------------------------------------
// Overlap, from/to and tidying

int ag_span_pair_sample(AG_SPLINE* A, double s, AG_SPLINE* B, double t, double tol) {
    // Returns 0 when the points coincide and the tangents are parallel, 1 for coincident only, 2
    // for parallel only, and 3 for neither or when a span cannot be evaluated.
    double a[16], b[16];
    if (!sppPowerEval(A, s, 1, a) || !sppPowerEval(B, t, 1, b))
        return 3;
    const int dim = A->dim;
    const bool f = ag_v_dist2(a, b, dim) <= tol * tol;
    const double c2 = sppCross2(a + 4, b + 4, dim);
    // Squared sine at most 0.0001, so sine at most 0.01, about 0.57 degrees. Multiplying by the
    // squared lengths avoids dividing by a zero derivative, which then counts as parallel.
    const bool p = c2 <= 0.0001 * ag_v_dot(a + 4, a + 4, dim) * ag_v_dot(b + 4, b + 4, dim);
    if (f && p)
        return 0;
    if (f)
        return 1;
    return p ? 2 : 3;
}

// Decides from the end points already in the ring whether a search is needed: 0 search, 1 the
// spans run together between two known points, -1 they only touch at a common end and that point
// needs refining. The ends must have been added before this call.
int ag_span_pair_overlap_check(AG_SPAN_PAIR* job) {
    AG_CCXD* first = job->ring;
    if (first == nullptr)
        return 0;
    auto md = [](const AG_CCXD* p) { return p->md_A_to_B != 0 || p->md_B_to_A != 0; };
    AG_CCXD* P1 = nullptr;
    AG_CCXD* p = first;
    do {
        if (md(p)) {
            // A perpendicular point farther apart than the tolerance shows that the spans separate
            // there, so the full search is used.
            if (p->dist > job->tol)
                return 0;
            if (P1 == nullptr)
                P1 = p;
        }
        p = p->next;
    } while (p != first);
    if (P1 == nullptr)
        return 0;
    AG_CCXD* P2 = nullptr;
    // The second point must differ in both parameters. One that shares s or t with P1 does not
    // bound a stretch on both spans.
    for (p = P1->next; p != first; p = p->next)
        if (md(p) && p->s != P1->s && p->t != P1->t) {
            P2 = p;
            break;
        }
    AG_SPLINE* A = ag_span_forms_rational(job->A);
    AG_SPLINE* B = ag_span_forms_rational(job->B);
    if (A == nullptr || B == nullptr)
        return 0;
    const int dim = A->dim;
    if (P2 == nullptr) {
        // One distinct intersection: a touch at a common end whose polygons
        // leave it on opposite sides needs only refining.
        const int ag = ag_spline_param_end(A, first->s);
        const int bg = ag_spline_param_end(B, first->t);
        if (ag == 0 || bg == 0)
            return 0;
        double E[3] = {}, dA[3] = {}, dB[3] = {}, n[3] = {};
        ag_spline_end_point(A, ag > 0 ? 1 : 0, E);
        if (!sppNextLeg(A, ag, E, dA) || !sppNextLeg(B, bg, E, dB))
            return 0;
        // The difference of the two end legs is the normal of a plane between them. Legs (1, 0)
        // and (0, 1) give the direction (1, -1), with A's leg on the positive side and B's on the
        // negative. Legs that agree give no such plane, and the search decides.
        ag_v_sub(dA, dB, n, dim);
        const double l = ag_v_len_l1(n, dim);
        if (l <= ag_tol_point)
            return 0;
        for (int i = 0; i < dim; ++i)
            n[i] /= l;
        const int sA = ag_polygon_side(E, n, A, ag);
        // If each whole polygon stays on its own side of the plane the curves cannot meet again,
        // because they lie within the hulls of their polygons.
        return sA != 0 && sA == -ag_polygon_side(E, n, B, bg) ? -1 : 0;
    }
    int k = 10;
    if (ag_spline_has_custom_eval(A) == 0 && ag_spline_has_custom_eval(B) == 0) {
        // The number of samples follows the degrees: 7 for two cubics, 2 for two conics, and at
        // least 1. Two lines give -1 and are settled at once, since they already share two
        // distinct points. Spans with a custom evaluator use 10.
        k = A->m * B->m - 2;
        if (k < 0)
            return 1;
        if (k == 0)
            k = 1;
    }
    AG_SPLINE* pA = ag_span_forms_power(job->A);
    AG_SPLINE* pB = ag_span_forms_power(job->B);
    if (pA == nullptr || pB == nullptr)
        return 0;
    int answer = 0;
    const double s1 = P1->s, s2 = P2->s;
    for (int i = 1; i <= k; ++i) {
        // Samples lie strictly between the known points. With 7 samples over 0 to 1 they fall at
        // 1/8, 2/8 up to 7/8.
        const double si = s1 + i * (s2 - s1) / (k + 1);
        double P[3] = {};
        double* out[1] = {P};
        ag_eval(si, A, 0, 0, out);
        double ti = 0.0;
        if (ag_power_span_project(pB, P, &ti) != 0 &&
            ag_span_pair_sample(pA, si, pB, ti, job->tol) == 0)
            answer = 1;
    }
    return answer;
}

// Describes how the spans run on either side of each point along A: 0 together, 1 apart, -1 when A
// itself ends there. It needs the ring sorted by s, and it must run while the distant points are
// still present.
void ag_span_pair_from_to(AG_SPAN_PAIR* job) {
    AG_CCXD* first = job->ring;
    if (first == nullptr)
        return;
    AG_SPLINE* A = ag_span_forms_rational(job->A);
    AG_SPLINE* pA = ag_span_forms_power(job->A);
    AG_SPLINE* pB = ag_span_forms_power(job->B);
    if (A == nullptr)
        return;
    const double tol = job->tol;
    first->from = (first->at_s_knot != 0 && first->s == ag_span_t0(A)) ? -1 : 1;
    for (AG_CCXD* p = first; p->next != first; p = p->next) {
        AG_CCXD* q = p->next;
        // A near point next to a distant one is marked as apart on that side. The distant point's
        // own flag towards a near one is 0; such points are removed later by ag_span_pair_tidy.
        if (p->dist > tol || q->dist > tol) {
            p->to = q->dist > tol ? 1 : 0;
            q->from = p->dist > tol ? 1 : 0;
            continue;
        }
        // For two near points the middle of the stretch decides: A's point there is projected onto
        // B and must lie within the tolerance. Apart is the default, so a failed evaluation does
        // not claim an overlap.
        int apart = 1;
        double P[16], Q[16];
        double u = pB != nullptr ? ag_span_t0(pB) : 0.0;
        if (pA != nullptr && pB != nullptr && sppPowerEval(pA, 0.5 * (p->s + q->s), 0, P)) {
            ag_power_span_project(pB, P, &u);
            if (sppPowerEval(pB, u, 0, Q))
                apart = ag_v_dist2(P, Q, A->dim) > tol * tol ? 1 : 0;
        }
        p->to = q->from = apart;
    }
    // The last point has no right-hand neighbour in parameter order. With a single point it is
    // also the first, and both flags are set on it.
    AG_CCXD* last = first->prev;
    last->to = (last->at_s_knot != 0 && last->s == ag_span_t1(A)) ? -1 : 1;
}

// The point must belong to the job's ring. It is unlinked and freed, and the ring head is moved on
// if it was the first.
void ag_span_pair_remove(AG_SPAN_PAIR* job, AG_CCXD** pp) {
    AG_CCXD* p = *pp;
    if (p == nullptr)
        return;
    if (p->next == p) {
        job->ring = nullptr;
        ag_ccxd_unlink_free(pp);
        return;
    }
    AG_CCXD* first = job->ring;
    // Where the spans part after p, they now part after its predecessor, and the same holds on the
    // other side. The checks against first stop the flag from passing around the ring between the
    // last point and the first.
    if (p->to == 1 && p != first)
        p->prev->to = 1;
    if (p->from == 1 && p->next != first)
        p->next->from = 1;
    if (p == first)
        job->ring = p->next;
    ag_ccxd_unlink_free(pp);
}

void ag_span_pair_tidy(AG_SPAN_PAIR* job) {
    if (job->ring == nullptr)
        return;
    // Near misses.
    {
        // Distant points are collected first and removed afterwards, because freeing points during
        // the walk would invalidate both the walk and its end test.
        std::vector<AG_CCXD*> far;
        AG_CCXD* p = job->ring;
        do {
            if (p->dist > job->tol)
                far.push_back(p);
            p = p->next;
        } while (p != job->ring);
        for (AG_CCXD* q : far)
            ag_span_pair_remove(job, &q);
    }
    if (job->ring == nullptr)
        return;
    const double tp = ag_tol_point;
    // Only perpendicular, tangent points with nearly the same position and distance count as
    // repeats. Near a touch the solver can stop at slightly different parameters, which the
    // parameter test of ag_span_pair_insert lets through.
    auto duplicates = [&](const AG_CCXD* P, const AG_CCXD* Q) {
        return P->md_A_to_B != 0 && P->md_B_to_A != 0 && P->parallel != 0 && Q->md_A_to_B != 0 &&
               Q->md_B_to_A != 0 && Q->parallel != 0 && ag_v_dist(P->A, Q->A, 3) <= 4 * tp &&
               ag_v_dist(P->B, Q->B, 3) <= 4 * tp && std::fabs(P->dist) < tp &&
               std::fabs(P->dist - Q->dist) < 0.001 * tp;
    };
    AG_CCXD* P = job->ring;
    // Compares neighbours in order and stops at the last point, so the last and the first are not
    // compared through the ring's closing link.
    while (job->ring != nullptr && P->next != job->ring) {
        AG_CCXD* Q = P->next;
        if (!duplicates(P, Q)) {
            P = Q;
            continue;
        }
        int drop = 0; // 1 Q, 2 P, 3 both
        if (P->at_s_knot == Q->at_s_knot && P->at_t_knot == Q->at_t_knot) {
            // With equal end flags the closer point stays; on equal distance the later one does.
            // Otherwise the point lying on more span ends is kept, as it carries more information.
            drop = Q->dist > P->dist ? 1 : 2;
        } else if (P->at_s_knot >= Q->at_s_knot && P->at_t_knot >= Q->at_t_knot) {
            drop = 1;
        } else if (Q->at_s_knot >= P->at_s_knot && Q->at_t_knot >= P->at_t_knot) {
            drop = 2;
        } else {
            // Each has one end flag the other lacks: both are spurious when a
            // neighbour at the same place is a true end-to-end touch.
            const double f = P->at_s_knot != 0 ? P->s : Q->s;
            auto touch = [](const AG_CCXD* R) {
                return R->at_s_knot != 0 && R->at_t_knot != 0 && R->parallel != 0;
            };
            bool found = false;
            for (AG_CCXD* R = P->prev; R != P && R != Q; R = R->prev) {
                if (std::fabs(R->s - f) > 2 * ag_tol_param)
                    break;
                if (touch(R)) {
                    found = true;
                    break;
                }
                if (R == job->ring)
                    break;
            }
            for (AG_CCXD* R = Q->next; !found && R != job->ring && R != P; R = R->next) {
                if (std::fabs(R->s - f) > 2 * ag_tol_param)
                    break;
                if (touch(R))
                    found = true;
            }
            // Without such a neighbour both points stay, since neither can be shown to be the
            // repeat.
            drop = found ? 3 : 0;
        }
        if (drop == 0) {
            P = Q;
        } else if (drop == 1) {
            ag_span_pair_remove(job, &Q);
        } else if (drop == 2) {
            ag_span_pair_remove(job, &P);
            // Q takes P's place and is compared with its own successor next, so a run of several
            // repeats shrinks to one point.
            P = Q;
        } else {
            // The successor is read before Q is freed. In a ring of only two points it is P
            // itself, which is freed too, so the pass ends there.
            AG_CCXD* next = Q->next;
            const bool wraps = next == P;
            ag_span_pair_remove(job, &P);
            ag_span_pair_remove(job, &Q);
            if (job->ring == nullptr || wraps)
                break;
            P = next;
        }
    }
}

// ---------------------------------------------------------------------------
// The job

int ag_span_span_common_end(AG_SPAN_PAIR* job, int* status) {
    *status = 0;
    // Job form of the common-end test. Hands on the answer of the span form: 1 replaces the job's
    // ring by the single touching point, and -1 tells ag_span_span_intersect to try coincidence.
    AG_SPLINE* A = ag_span_forms_rational(job->A);
    AG_SPLINE* B = ag_span_forms_rational(job->B);
    if (A == nullptr || B == nullptr)
        return 0;
    AG_CCXD* found = nullptr;
    const int r = ag_span_span_common_end(A, B, &found, status);
    if (r != 1)
        return r;
    // The one touching point with its full record.
    int st = 0;
    AG_CCXD* p = ag_span_pair_ccxd(found->s, found->t, job, &st);
    // The flags are read out before the found ring is freed. They are carried over because
    // ag_span_pair_ccxd leaves both at 0.
    const int from = found->from, to = found->to;
    ag_xpt_ring_free(&found);
    if (p == nullptr || st != 0) {
        if (p != nullptr)
            ag_ccxd_unlink_free(&p);
        *status = 2;
        return 0;
    }
    p->from = from;
    p->to = to;
    ag_xpt_ring_free(&job->ring);
    job->ring = p;
    return 1;
}

// Recognises two spans with the same control polygon, run forwards or backwards, and answers with
// the two end points of the overlap. Returns 0 without touching the ring when the polygons differ.
int ag_span_span_coincident(AG_SPAN_PAIR* job, int* status) {
    *status = 0;
    AG_SPLINE* A = ag_span_forms_rational(job->A);
    AG_SPLINE* B = ag_span_forms_rational(job->B);
    if (A == nullptr || B == nullptr)
        return 0;
    AG_BOX* box = ag_box_of(A);
    if (box == nullptr)
        return 0;
    // The tolerance grows with the distance from the origin, where coordinates carry larger
    // rounding errors. When the sizes of the box corners add up to 10000 it is twice the point
    // tolerance.
    const double g =
        ((ag_v_len_l1(box->min, A->dim) + ag_v_len_l1(box->max, A->dim)) / 10000.0 + 1.0) *
        ag_tol_point;
    double s1 = ag_span_t0(A), s2 = ag_span_t1(A), t1 = 0.0, t2 = 0.0;
    if (ag_spans_same_polygon(A, B, g, 1) != 0) {
        t1 = ag_span_t0(B);
        t2 = ag_span_t1(B);
    } else if (ag_spans_same_polygon(A, B, g, -1) != 0) {
        // In a reversed match A's start lies on B's end, so B's parameters are swapped while A's
        // stay ascending.
        t1 = ag_span_t1(B);
        t2 = ag_span_t0(B);
    } else {
        return 0;
    }
    int st1 = 0, st2 = 0;
    AG_CCXD* P1 = ag_span_pair_ccxd(s1, t1, job, &st1);
    AG_CCXD* P2 = ag_span_pair_ccxd(s2, t2, job, &st2);
    if (P1 == nullptr || P2 == nullptr || st1 != 0 || st2 != 0) {
        if (P1 != nullptr)
            ag_ccxd_unlink_free(&P1);
        if (P2 != nullptr)
            ag_ccxd_unlink_free(&P2);
        *status = 1;
        return 0;
    }
    // A starts at P1 and ends at P2, and the spans run together in between, hence -1 on the
    // outside and 0 on the inside.
    P1->from = -1;
    P1->to = 0;
    P2->from = 0;
    P2->to = -1;
    // The ring is linked by hand. P1 has A's smaller parameter and becomes the head, which keeps
    // the order that ag_span_pair_insert maintains.
    P2->next = P2->prev = P1;
    P1->next = P1->prev = P2;
    ag_xpt_ring_free(&job->ring);
    job->ring = P1;
    return 1;
}

// a and b are the records of A's start and end on B, c and d those of B's start and end on A; null
// means that the end is off the other span. A non-zero status tells which step failed: 1 setup or
// closed forms, 2 ends, 3 search, 4 refining a touch, 5 storing the refined point.
void ag_span_span_core(AG_SPAN_PAIR* job, const AG_POINT_ON_CURVE* a, const AG_POINT_ON_CURVE* b,
                       const AG_POINT_ON_CURVE* c, const AG_POINT_ON_CURVE* d, int* status) {
    *status = 0;
    AG_SPLINE* A = ag_span_forms_rational(job->A);
    AG_SPLINE* B = ag_span_forms_rational(job->B);
    if (A == nullptr || B == nullptr) {
        *status = 1;
        return;
    }
    auto addEnds = [&]() {
        int st = 0;
        ag_span_pair_end_add(job, 1, ag_span_t0(A), &st, a);
        ag_span_pair_end_add(job, 1, ag_span_t1(A), &st, b);
        ag_span_pair_end_add(job, 0, ag_span_t0(B), &st, c);
        ag_span_pair_end_add(job, 0, ag_span_t1(B), &st, d);
        return st == 0;
    };
    int kA = 0, kB = 0;
    bool handled = false;
    if (ag_span_pair_kinds(A, B, &kA, &kB) != 0) {
        int st = 0;
        AG_CCXD* local = nullptr;
        const int r = ag_span_pair_special(A, B, kA, kB, job->tol, &local, &st);
        if (st != 0) {
            ag_xpt_ring_free(&local);
            *status = 1;
            return;
        }
        if (r == 1) {
            // Into the job's order; repeats merge.
            while (local != nullptr) {
                AG_CCXD* p = local;
                // The next point is read before p leaves the local ring; null marks that p was the
                // last one.
                local = p->next != p ? p->next : nullptr;
                p->prev->next = p->next;
                p->next->prev = p->prev;
                // p has to point to itself before it is inserted. Its old neighbours may already
                // be in the job's ring, and the unlinking inside ag_span_pair_insert would relink
                // them wrongly.
                p->next = p->prev = p;
                if (ag_span_pair_insert(ag_tol_param, ag_tol_param, p, job) == 0)
                    ag_ccxd_unlink_free(&p);
            }
            handled = true;
        }
    }
    // The ends are added after the closed forms, where repeats merge, and before the overlap
    // check, which reads nothing but these points.
    if (!addEnds()) {
        *status = 2;
        return;
    }
    if (!handled) {
        // An answer of 1 leads to neither a search nor a refinement: the end points bound the
        // overlap, and ag_span_pair_from_to marks the stretch between them.
        const int overlap = ag_span_pair_overlap_check(job);
        if (overlap == 0) {
            int st = 0;
            ag_span_pair_search(job, &st);
            if (st != 0) {
                *status = 3;
                return;
            }
        } else if (overlap == -1) {
            AG_SPLINE* pA = ag_span_forms_power(job->A);
            AG_SPLINE* pB = ag_span_forms_power(job->B);
            double s = 0, t = 0, ps = 0, pt = 0;
            int within = 0, st = 0;
            // Refines the touch from the head point over the full ranges of both spans. If the
            // solver settles, the result is merged into the end point when it lies within the
            // returned distances.
            const int ok =
                pA != nullptr && pB != nullptr
                    ? ag_span_pair_newton(pB, kSppNewtonIterations, ag_span_t0(A), ag_span_t1(A),
                                          ag_span_t0(B), ag_span_t1(B), job->ring->s, job->ring->t,
                                          &s, &t, job->tol, &within, &ps, &pt, &st, pA)
                    : 0;
            if (st != 0 || pA == nullptr || pB == nullptr) {
                *status = 4;
                return;
            }
            if (ok != 0 && !sppAddPoint(job, s, t, ps, pt)) {
                *status = 5;
                return;
            }
        }
    }
    // The order matters. Distant points must still be there to mark the stretches between near
    // ones, and the removals in tidying then pass those marks on.
    ag_span_pair_from_to(job);
    ag_span_pair_tidy(job);
}

// Entry for a whole job; results are left in job->ring. Cheap tests come first, and each may
// finish the job. Spans that are missing or differ in dimension, or are not in the plane or in
// space, give status 3.
void ag_span_span_intersect(AG_SPAN_PAIR* job, int* status) {
    *status = 0;
    if (job == nullptr)
        return;
    AG_SPLINE* A = ag_span_forms_rational(job->A);
    AG_SPLINE* B = ag_span_forms_rational(job->B);
    if (A == nullptr || B == nullptr || A->dim != B->dim || A->dim < 2 || A->dim > 3) {
        *status = 3;
        return;
    }
    // Also catches a tolerance that is not a number. The replacement is written into the job,
    // because the later steps read it from there.
    if (!(job->tol > 0.0) || !std::isfinite(job->tol))
        job->tol = ag_tol_point;
    int st = 0;
    const int common = ag_span_span_common_end(job, &st);
    if (st != 0) {
        *status = 1;
        return;
    }
    if (common == 1)
        return;
    // Coincidence is tested only when the common-end test answered -1. If the polygons turn out to
    // differ, the general route goes on.
    if (common == -1) {
        const int same = ag_span_span_coincident(job, &st);
        if (st != 0) {
            *status = 2;
            return;
        }
        if (same == 1)
            return;
    }
    AG_BOX* bA = ag_box_of(A);
    AG_BOX* bB = ag_box_of(B);
    // Boxes farther apart than the widened tolerance end the job with status 0 and no new points.
    if (bA == nullptr || bB == nullptr || ag_box_overlap(bA, bB, 1.42 * job->tol, A->dim) == 0)
        return;
    AG_POINT_ON_CURVE rec[4];
    const AG_POINT_ON_CURVE* r[4] = {};
    // i = 0 and 1 are the start and end of A tested on B, 2 and 3 those of B tested on A. An end
    // off the other span leaves its pointer null, which ag_span_pair_end_add skips.
    for (int i = 0; i < 4; ++i) {
        AG_SPLINE* X = i < 2 ? A : B;
        AG_SPLINE* Y = i < 2 ? B : A;
        double E[3] = {};
        ag_spline_end_point(X, i % 2, E);
        if (ag_point_on_span_tol(E, Y, job->tol, &rec[i]) == 1)
            r[i] = &rec[i];
    }
    ag_span_span_core(job, r[0], r[1], r[2], r[3], &st);
    if (st != 0)
        *status = 3;
}

// ---------------------------------------------------------------------------
// The search

int ag_capsule_pair_class(double tol, int dim, const AG_PTREE_CAPSULE* CB,
                          const AG_PTREE_CAPSULE* CA) {
    // Sorts a pair of tree nodes: 0 cannot meet or is too short, 1 split further, 2 one clear
    // crossing, 3 nearly parallel or only close, to be solved from several starts.
    if (CA == nullptr || CB == nullptr)
        return 0;
    const double d = ag_capsule_gap(CA, CB, dim);
    if (d > tol || CA->len < 0.01 * ag_tol_point || CB->len < 0.01 * ag_tol_point)
        return 0;
    if (CA->bend > 0.09 || CB->bend > 0.09)
        return 1;
    const double c = ag_v_dot(CA->dir, CB->dir, dim);
    // This is 1 - c², the squared sine of the angle between the axes. The product form keeps its
    // accuracy when c is close to 1 or -1.
    const double q = (1.0 + c) * (1.0 - c);
    // The angle must exceed what the bends of the two pieces could make up for. With bends of 0.01
    // each the squared sine must be above 0.04, an angle of about 11.5 degrees.
    if (q > 2.0 * (CA->bend + CB->bend) + AG_SQRT_EPS)
        return d > ag_tol_point ? 3 : 2;
    const double Lmin = std::min(CA->len, CB->len);
    // Over the shorter length the axes drift apart by less than about 3.2 tolerances, so further
    // splitting would not separate them.
    if (10.0 * tol * tol > Lmin * Lmin * q)
        return 3;
    if (CA->bend < 0.02 && CB->bend < 0.02)
        return 3;
    return 1;
}

// Second-order step for two nearly tangent curves. Both are written as heights over their common
// tangent line through the midpoint M, and the place where the two heights are equal gives the
// step. QB and PA hold the point and three derivatives at a stride of 4; dt belongs to B and ds to
// A.
void ag_span_pair_tangent_step(const double* QB, const double* PA, int dim, int order, double xa,
                               double xb, double* dt, double* ds, int* fail) {
    *fail = 0;
    *dt = *ds = 0.0;
    (void)order;
    const double* Q = QB;
    const double* Q1 = QB + 4;
    const double* P = PA;
    const double* P1 = PA + 4;
    double M[3] = {}, uB[3] = {}, uA[3] = {}, d[3] = {}, s[3] = {};
    ag_v_midpoint(Q, P, M, dim);
    if (ag_v_unit_tol(Q1, uB, dim, 0.0) == 0 || ag_v_unit_tol(P1, uA, dim, 0.0) == 0) {
        *fail = 1;
        return;
    }
    // Spans running against each other have opposed tangents whose sum would vanish. Only the unit
    // direction is turned; the derivatives keep their sense.
    if (ag_v_dot(uB, uA, dim) < 0)
        ag_v_scale(-1.0, uA, uA, dim);
    ag_v_add(uB, uA, s, dim);
    if (ag_v_unit_tol(s, d, dim, 0.0) == 0) {
        *fail = 1;
        return;
    }
    double g[3] = {}, n[3] = {};
    ag_v_sub(Q, P, g, dim);
    const double l = ag_v_len_l1(g, dim);
    // The points already coincide, so both steps stay zero without reporting a failure.
    if (l <= ag_tol_point * AG_EPS)
        return;
    for (int i = 0; i < dim; ++i)
        n[i] = g[i] / l;
    // In the plane the normal is the tangent turned by 90 degrees, with the sign that points along
    // the gap.
    if (dim == 2) {
        const double h[2] = {-d[1], d[0]};
        const double sgn = h[0] * n[0] + h[1] * n[1] >= 0 ? 1.0 : -1.0;
        n[0] = sgn * h[0];
        n[1] = sgn * h[1];
    } else {
        double w[3] = {}, v[3] = {};
        // In space this is the part of the gap across the tangent. When the gap runs along the
        // tangent nothing is left, and a normal from a frame about d is used.
        ag_v_cross(d, n, w);
        ag_v_cross(w, d, v);
        if (ag_v_len_l1(v, 3) <= AG_EPS) {
            double T[3] = {}, N[3] = {}, Bv[3] = {};
            if (ag_v_frame3(d, T, N, Bv) == nullptr) {
                *fail = 1;
                return;
            }
            ag_v_copy(N, n, 3);
        } else if (ag_v_unit_tol(v, n, 3, 0.0) == 0) {
            *fail = 1;
            return;
        }
    }
    // Both curves as graphs over the tangent line through M.
    AG_OUT_NODE eb[4], ea[4];
    // The output nodes need writable storage, so the constant inputs are copied.
    double bufB[16], bufA[16];
    for (int i = 0; i < 16; ++i) {
        bufB[i] = QB[i];
        bufA[i] = PA[i];
    }
    ag_out_list_init(eb, bufB, 3, 4);
    ag_out_list_init(ea, bufA, 3, 4);
    double yB[4] = {}, tB[4] = {}, yA[4] = {}, tA[4] = {};
    if (ag_deriv_graph(eb, 3, M, d, n, yB, tB, dim) != 0 ||
        ag_deriv_graph(ea, 3, M, d, n, yA, tA, dim) != 0) {
        *fail = 1;
        return;
    }
    // Each expansion is about the curve's own x (tB[0], tA[0]); both are
    // re-expanded about x = 0 as cubics in power form.
    auto shift = [](const double* der, double x0, bool skipConst, double* c) {
        // Moves a cubic known about x0 to powers of x by expanding (x - x0)^k. With x0 = 2 the
        // expansion 1 * (x - 2) becomes c[0] = -2 and c[1] = 1. The two curves can only be
        // subtracted once both are written about the same origin.
        double tay[4] = {};
        ag_derivs_to_taylor(der, tay, 3);
        if (skipConst)
            tay[0] = 0.0;
        const double binom[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
        // The powers of -x0 taken once: pow gives 1 and -x0 exactly for the
        // exponents 0 and 1, so only the squares and cubes need it.
        const double pw[4] = {1.0, -x0, std::pow(-x0, 2), std::pow(-x0, 3)};
        for (int j = 0; j < 4; ++j)
            c[j] = 0.0;
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j <= k; ++j)
                c[j] += tay[k] * binom[k][j] * pw[k - j];
    };
    double cyB[4], cyA[4], cdB[4], cdA[4], F[4];
    shift(yB, tB[0], false, cyB);
    shift(yA, tA[0], false, cyA);
    // The first entry of each list is the curve's x and not a derivative, so it is replaced by
    // zero. The rest describes how the parameter changes with x.
    double dB[4] = {0.0, tB[1], tB[2], tB[3]}, dA[4] = {0.0, tA[1], tA[2], tA[3]};
    shift(dB, tB[0], false, cdB);
    shift(dA, tA[0], false, cdA);
    for (int j = 0; j < 4; ++j)
        F[j] = cyB[j] - cyA[j];
    auto poly = [](const double* c, double x) { return ((c[3] * x + c[2]) * x + c[1]) * x + c[0]; };
    // The parameter change is measured from the curve's own point.
    auto delta = [&](const double* c, double x0, double x) { return poly(c, x) - poly(c, x0); };
    double roots[8] = {};
    double xs = 0.0;
    const int nr = ag_poly_roots(F, 3, xa, 1, xb, 1, roots);
    if (nr > 0) {
        // The root nearest to M is the smallest move, and the cubic fits best close to it.
        xs = roots[0];
        for (int i = 1; i < nr; ++i)
            if (std::fabs(roots[i]) < std::fabs(xs))
                xs = roots[i];
    } else {
        // Without a root the heights do not meet in the range, and the step goes for the nearest
        // approach. The extrema of the difference closest to zero on each side, or the range
        // limits where there is none, compete with staying at x = 0.
        double D[3] = {F[1], 2.0 * F[2], 3.0 * F[3]};
        double xr = xb, xl = xa;
        const int nd = nr < 0 ? -1 : ag_poly_roots(D, 2, xa, 1, xb, 1, roots);
        for (int i = 0; i < nd; ++i) {
            if (roots[i] > 0 && (xr == xb || roots[i] < xr))
                xr = roots[i];
            if (roots[i] < 0 && (xl == xa || roots[i] > xl))
                xl = roots[i];
        }
        double best = std::fabs(poly(F, 0.0));
        xs = 0.0;
        if (std::fabs(poly(F, xr)) < best) {
            xs = xr;
            best = std::fabs(poly(F, xr));
        }
        if (std::fabs(poly(F, xl)) < best)
            xs = xl;
    }
    *dt = delta(cdB, tB[0], xs);
    *ds = delta(cdA, tA[0], xs);
}

// Damped Newton iteration for mutually perpendicular points of A and B, kept inside the given
// ranges. Returns 1 when the gap at the last solved step was perpendicular to both tangents.
// within tells separately whether the points were inside tol, and ps and pt are distances for
// merging repeats of the same solution.
int ag_span_pair_newton(AG_SPLINE* B, int N, double alo, double ahi, double blo, double bhi,
                        double s0, double t0, double* s, double* t, double tol, int* within,
                        double* ps, double* pt, int* status, AG_SPLINE* A) {
    *status = 0;
    *s = s0;
    *t = t0;
    *within = 0;
    *ps = *pt = 3.0 * ag_tol_param;
    if (A == nullptr || B == nullptr)
        return 0;
    const int dim = A->dim;
    const double tp2 = ag_tol_point2;
    double h = 1.0, hp = 0.0;
    double Qp[3] = {}, Pp[3] = {};
    double gL[3] = {}, PL[3] = {}, QL[3] = {};
    bool stepped = false;
    double lastDs = 0.0, lastDt = 0.0;
    double q[16], p[16];
    bool evaluated = false;
    for (int k = 0; k < N; ++k) {
        // The first three steps are cut to 10, 30 and 70 percent so that a poor start does not
        // throw the iteration to the edge of its range. A first step of 0.2 from 0.5 goes only to
        // 0.52.
        const double r = k == 0 ? 0.1 : (k == 1 ? 0.3 : (k == 2 ? 0.7 : 1.0));
        if (!sppPowerEval(B, *t, 1, q) || !sppPowerEval(A, *s, 1, p))
            break;
        evaluated = true;
        if (k >= 1) {
            if (h == 0.0)
                break;
            // While each step is less than a quarter of the one before, the iteration is still
            // gaining and goes on. Only after that do a small parameter change or two points that
            // no longer move end it.
            if (4.0 * h >= hp) {
                if (h <= ag_tol_param)
                    break;
                if (ag_v_dist2(q, Qp, dim) <= tp2 && ag_v_dist2(p, Pp, dim) <= tp2)
                    break;
            }
        }
        hp = h;
        ag_v_copy(q, Qp, dim);
        ag_v_copy(p, Pp, dim);
        double g[3] = {};
        ag_v_sub(q, p, g, dim);
        const double* P1 = p + 4;
        const double* Q1 = q + 4;
        const double a11 = ag_v_dot(P1, P1, dim), a12 = ag_v_dot(P1, Q1, dim),
                     a22 = ag_v_dot(Q1, Q1, dim);
        // Least squares for the change that closes the gap between the two tangent lines. With P =
        // (0, 0), P1 = (1, 0), Q = (2, 3) and Q1 = (0, 1) it gives ds = 2 and dt = -3, and both
        // points land on (2, 0).
        const double r1 = ag_v_dot(g, P1, dim), r2 = ag_v_dot(g, Q1, dim);
        const double det = a11 * a22 - a12 * a12;
        double ds = 0.0, dt = 0.0;
        // At a touch the plain step converges only linearly (a double
        // root) and ten iterations end about 1e-4 short of it; from below
        // about 0.8 degrees between the tangents the second-order step over
        // the common tangent takes over, which lands on the touch.
        if (std::fabs(det) > kSppTangentShare * (a11 * a22 + a12 * a12)) {
            ds = (r1 * a22 - a12 * r2) / det;
            dt = (a12 * r1 - a11 * r2) / det;
        } else {
            // Nearly tangent: a second-order step over the common tangent.
            double qb[16];
            if (!sppPowerEval(B, *t, 3, qb))
                break;
            std::vector<double> cand(static_cast<size_t>(std::max(A->m, 1)) + 2);
            // Looks for A's point opposite B's by cutting A with the plane through B's point
            // across its tangent. Without a cut, or with A lying in that plane, there is nothing
            // to expand about and the start is given up.
            const int nc = ag_span_plane_roots(A, qb, qb + 4, cand.data());
            if (nc <= 0)
                return 0;
            double sStar = cand[0];
            double best = -1.0;
            for (int i = 0; i < nc; ++i) {
                double c[16];
                const double u = cand[static_cast<size_t>(i)];
                // Of the cuts inside A's range the nearest is taken. The first one is let through
                // even outside it, as a fallback when no other fits.
                if ((i > 0 && (u < alo || u > ahi)) || !sppPowerEval(A, u, 0, c))
                    continue;
                const double dd = ag_v_dist2(c, qb, dim);
                if (i == 0 || dd < best) {
                    best = dd;
                    sStar = u;
                }
            }
            double pa[16];
            if (!sppPowerEval(A, sStar, 3, pa))
                break;
            double dt2 = 0.0, ds2 = 0.0;
            int fail = 0;
            const double grow = 1.0 + 2.0 * ag_tol_point;
            ag_span_pair_tangent_step(qb, pa, dim, 3, grow * (blo - *t), grow * (bhi - *t), &dt2,
                                      &ds2, &fail);
            if (fail != 0) {
                *status = 1;
                break;
            }
            // ds2 is measured from the opposite point sStar, so the jump from *s to sStar has to
            // be included.
            ds = sStar + ds2 - *s;
            dt = dt2;
        }
        // The gap and tangents that the step was computed from are kept, because the final test
        // has to judge a matching set of values.
        ag_v_copy(g, gL, dim);
        ag_v_copy(P1, PL, dim);
        ag_v_copy(Q1, QL, dim);
        stepped = true;
        // Clamping can pin an iterate to its limit. The step recorded is the one really made, so a
        // pinned pair gives h = 0 and ends the loop.
        const double sn = std::clamp(*s + r * ds, alo, ahi);
        const double tn = std::clamp(*t + r * dt, blo, bhi);
        lastDs = sn - *s;
        lastDt = tn - *t;
        h = std::fabs(lastDs) + std::fabs(lastDt);
        *s = sn;
        *t = tn;
    }
    *ps = 3.0 * (std::fabs(lastDs) + ag_tol_param);
    *pt = 3.0 * (std::fabs(lastDt) + ag_tol_param);
    if (evaluated)
        *within = ag_v_dist2(q, p, dim) <= tol * tol ? 1 : 0;
    if (!stepped)
        return 0;
    const double lp = ag_v_dot(PL, PL, dim), lq = ag_v_dot(QL, QL, dim);
    const double gp = ag_v_dot(gL, PL, dim), gq = ag_v_dot(gL, QL, dim);
    // Squared parts of the gap along the two tangents. A gap of length 5 square to both tangents
    // gives 0 and is accepted: nearest approaches count as solutions, and their distance is sorted
    // out later. A zero derivative adds nothing and avoids a division by zero.
    const double e = (lp > 0.0 ? gp * gp / lp : 0.0) + (lq > 0.0 ? gq * gq / lq : 0.0);
    return e < tp2 ? 1 : 0;
}

// For a pair with one clear crossing a single start from the middle of both windows is enough.
// Returns the solver's answer; status 2 means that the solution could not be stored.
int ag_span_pair_newton_cross(AG_PTREE_NODE* NA, AG_PTREE_NODE* NB, AG_SPAN_PAIR* job,
                              int* status) {
    *status = 0;
    if (NA->capsule->len < AG_EPS || NB->capsule->len < AG_EPS) {
        *status = 1;
        return 0;
    }
    AG_SPLINE* pA = ag_span_forms_power(job->A);
    AG_SPLINE* pB = ag_span_forms_power(job->B);
    if (pA == nullptr || pB == nullptr) {
        *status = 1;
        return 0;
    }
    const SppWindow wa = sppWindowOf(NA), wb = sppWindowOf(NB);
    double s = 0, t = 0, ps = 0, pt = 0;
    int within = 0, st = 0;
    const int ok =
        ag_span_pair_newton(pB, kSppNewtonIterations, wa.lo, wa.hi, wb.lo, wb.hi, wa.mid(),
                            wb.mid(), &s, &t, job->tol, &within, &ps, &pt, &st, pA);
    if (st != 0)
        *status = 1;
    if (ok == 0)
        return 0;
    if (!sppAddPoint(job, s, t, ps, pt))
        *status = 2;
    return ok;
}

// Nearly parallel pieces can meet twice, so the solver is started from the middle and from both
// pairs of matching ends.
int ag_span_pair_newton_flat(AG_PTREE_NODE* NB, AG_SPAN_PAIR* job, AG_PTREE_NODE* NA, int* status) {
    *status = 0;
    AG_SPLINE* pA = ag_span_forms_power(job->A);
    AG_SPLINE* pB = ag_span_forms_power(job->B);
    if (pA == nullptr || pB == nullptr) {
        *status = 1;
        return 0;
    }
    const SppWindow wa = sppWindowOf(NA), wb = sppWindowOf(NB);
    const double a0 = ag_span_t0(pA), a1 = ag_span_t1(pA), b0 = ag_span_t0(pB), b1 = ag_span_t1(pB);
    bool have1 = false;
    double s1 = 0, t1 = 0;
    auto solve = [&](double sStart, double tStart, bool checkFirst) {
        double s = 0, t = 0, ps = 0, pt = 0;
        int within = 0, st = 0;
        const int ok =
            ag_span_pair_newton(pB, kSppNewtonIterations, wa.lo, wa.hi, wb.lo, wb.hi, sStart,
                                tStart, &s, &t, job->tol, &within, &ps, &pt, &st, pA);
        if (st != 0)
            *status = 1;
        if (ok == 0)
            return ok;
        // A result on a window limit was pinned there by clamping and is not a solution of this
        // pair. Results on a span's own end are left out too, as ag_span_span_core has added the
        // ends already.
        const bool inside = s != wa.lo && s != wa.hi && t != wb.lo && t != wb.hi && s > a0 &&
                            s < a1 && t > b0 && t < b1;
        if (!inside)
            return ok;
        // A result from an end start is kept only when it differs from the one found from the
        // middle by the merging distance in both parameters.
        if (checkFirst && have1 && !(std::fabs(s - s1) >= ps && std::fabs(t - t1) >= pt))
            return ok;
        if (!sppAddPoint(job, s, t, ps, pt))
            *status = 2;
        if (!checkFirst) {
            have1 = true;
            s1 = s;
            t1 = t;
        }
        return ok;
    };
    int answer = solve(wa.mid(), wb.mid(), false);
    // Spans running the same way pair high with high and low with low. Opposed ones pair
    // crosswise, so that each start begins with points lying near each other.
    const bool same = ag_v_dot(NA->capsule->dir, NB->capsule->dir, job->A->dim) > 0;
    if (same) {
        solve(wa.hi, wb.hi, true);
        answer = solve(wa.lo, wb.lo, true);
    } else {
        solve(wa.hi, wb.lo, true);
        answer = solve(wa.lo, wb.hi, true);
    }
    return answer;
}

// Classifies one pair of nodes and then drops it, solves it or splits both and visits the four
// child pairs. state must start at 0 and keeps the last failure: 1 or 2 from the solvers, 3 from
// splitting, 4 for an interrupt.
void ag_span_pair_subdivide(AG_SPAN_PAIR* job, AG_PTREE_NODE* NA, AG_PTREE_NODE* NB, int* state) {
    ++gSppSearchSteps;
    if (gSppSearchSteps % kSppSearchPoll == 0 && ag_interrupt_check() != nullptr) {
        *state = 4;
        return;
    }
    AG_SPLINE* A = ag_span_forms_rational(job->A);
    AG_SPLINE* B = ag_span_forms_rational(job->B);
    const int cls = ag_capsule_pair_class(job->tol, A->dim, NB->capsule, NA->capsule);
    int st = 0;
    switch (cls) {
    case 2:
        ag_span_pair_newton_cross(NA, NB, job, &st);
        if (st != 0)
            *state = 1;
        return;
    case 3:
        ag_span_pair_newton_flat(NB, job, NA, &st);
        if (st != 0)
            *state = 2;
        return;
    case 1: {
        // A lower limit on the piece size ends the recursion when neither solver ever becomes
        // applicable.
        if (NA->t1 - NA->t0 < ag_tol_point && NB->t1 - NB->t0 < ag_tol_point) {
            *state = 3;
            return;
        }
        int err = 0;
        ag_ptree_split(NA, A, &err);
        if (err == 0)
            ag_ptree_split(NB, B, &err);
        if (err != 0 || NA->child0 == nullptr || NB->child0 == nullptr) {
            *state = 3;
            return;
        }
        AG_PTREE_NODE* a[2] = {NA->child0, NA->child1};
        AG_PTREE_NODE* b[2] = {NB->child0, NB->child1};
        for (AG_PTREE_NODE* x : a)
            for (AG_PTREE_NODE* y : b) {
                ag_span_pair_subdivide(job, x, y, state);
                // Only an interrupt stops the remaining pairs. After other failures the search
                // goes on, so the points that can be found still reach the ring.
                if (*state == 4)
                    return;
            }
        return;
    }
    default:
        return;
    }
}

// Builds the two capsule trees, searches from their roots and frees them on both ways out. A
// failure gives status 2, while points found up to then stay in the job's ring.
void ag_span_pair_search(AG_SPAN_PAIR* job, int* status) {
    *status = 0;
    int f1 = 0, f2 = 0;
    AG_PTREE_NODE* rA = ag_span_forms_tree(job->A, &f1);
    // The second tree is built only after the first succeeded; otherwise its null pointer leads
    // into the common failure branch.
    AG_PTREE_NODE* rB = f1 == 0 ? ag_span_forms_tree(job->B, &f2) : nullptr;
    if (rA == nullptr || rB == nullptr || f1 != 0 || f2 != 0) {
        *status = 1;
        ag_ptree_free(&rA);
        ag_ptree_free(&rB);
        return;
    }
    int state = 0;
    ag_span_pair_subdivide(job, rA, rB, &state);
    if (state != 0)
        *status = 2;
    ag_ptree_free(&rA);
    ag_ptree_free(&rB);
}
