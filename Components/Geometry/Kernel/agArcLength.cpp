/*
 * Measures arc length along splines and curves, finds the parameter at a given length, and answers
 * point, derivative, normal and orientation queries with status codes. Curve functions go through
 * their ring of splines, splines through their spans, and a span is measured in closed form when
 * it is a line or circle and by integrating the speed otherwise. Span lengths are kept in a cache
 * attached to the spline, which the inverse functions walk to find the right span. Span functions
 * work on the span at bs->node, so it must be set before they are called, and other calls here can
 * move it.
 */
#include "Components/Geometry/Kernel/agArcLength.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agConvert.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agSample.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <vector>

namespace {

/// Coordinates held on the stack; larger dimensions go to the heap.
constexpr int kSmallDim = 8;

/// A work vector of n doubles, on the stack for small n.
class Work {
public:
    explicit Work(int n) {
        // The limit is 16 doubles: three points in 3-D need 9 and stay on the stack, while 17 go
        // to the heap. Stack storage starts uninitialised, so callers must write an element before
        // reading it.
        if (n > kSmallDim * 2)
            heap_.resize(static_cast<size_t>(n));
        data_ = n > kSmallDim * 2 ? heap_.data() : small_;
    }
    double* get() { return data_; }

private:
    double small_[kSmallDim * 2];
    std::vector<double> heap_;
    // May point at small_ inside the same object, so a Work has to be used where it was built; a
    // copy would still refer to the first object's array.
    double* data_;
};

// When a is NaN the comparison is false and b comes back, so maxd(tol, AG_TOL_PT) also replaces a
// NaN tolerance. Swapping the arguments would lose that.
double maxd(double a, double b) {
    return a > b ? a : b;
}

AG_LENGTH_CACHE* cacheOf(AG_SPLINE* bs) {
    return static_cast<AG_LENGTH_CACHE*>(ag_attr_find(&bs->attr, AG_ATTR_LENGTH_CACHE));
}

// A rational node stores its weight right after the dim coordinates, at Pw[dim].
double weightOf(const AG_SPLINE* bs, const AG_CNODE* nd) {
    return bs->rat != 0 ? nd->Pw[bs->dim] : 1.0;
}

// The splines form a ring, so the one before the first is the last.
AG_SPLINE* lastSpline(AG_CURVE* curve) {
    return curve->bs0 != nullptr ? curve->bs0->prev : nullptr;
}

// Reads the class id as the object's first int, so ob must be non-null and point to a structure
// that begins with one.
int classOf(void* ob) {
    return *static_cast<int*>(ob);
}

// The integrand: the speed of the spline at t.
double splineSpeed(double t, void* data) {
    // Only the first derivative matters here. Rational power forms and the other spline types are
    // evaluated to order 1 with the point in P and the derivative in D, while a polynomial power
    // form gives D directly.
    auto* bs = static_cast<AG_SPLINE*>(data);
    const int dim = bs->dim;
    Work w(2 * dim + 2);
    double* P = w.get();
    // P and D each get dim + 1 doubles, which is why the vector holds 2 * dim + 2.
    double* D = P + dim + 1;
    int r;
    if (bs->ctype == AG_CTYPE_POWER || bs->ctype == AG_CTYPE_POWER01) {
        if (bs->rat != 0) {
            AG_OUT_NODE e0, e1;
            ag_out_list2_init(&e0, &e1, P, D);
            r = ag_spline_eval_power(t, 1, bs, &e0);
        } else {
            r = ag_spline_power_deriv(t, bs, D);
        }
    } else {
        AG_OUT_NODE e0, e1;
        ag_out_list2_init(&e0, &e1, P, D);
        r = ag_spline_eval_list(t, 1, bs, &e0);
    }
    // A failed evaluation counts as speed 0, since the integrand has no way to pass an error to
    // the integrator.
    if (r < 0)
        return 0.0;
    return std::sqrt(ag_v_dot(D, D, dim));
}

// Appends a span entry to the cache's ring.
void addSpan(AG_LENGTH_CACHE* cache, AG_CNODE* node, double length) {
    // The newest entry sits just before the first in the ring; for an empty cache there is none,
    // and the new entry becomes the first.
    AG_LENGTH_SPAN* last = cache->first != nullptr ? cache->first->prev : nullptr;
    AG_LENGTH_SPAN* e = ag_length_span_add(last, node);
    if (e == nullptr)
        return;
    e->length = length;
    if (cache->first == nullptr)
        cache->first = e;
}

} // namespace

// ---------------------------------------------------------------------------
// Turning sense

void ag_v_perp_frame(const double* N, double* v, double* w) {
    // Takes k as the index of the largest component of N, so that f is not small against N, then
    // builds v as a unit vector perpendicular to N and w as N x v. Example: N = (0, 0, 2) gives k
    // = 2, l = 0, f = 2, v = (1, 0, 0) and w = (0, 2, 0); w has the length of N, which leaves the
    // sign of an area unchanged. A zero N divides 0 by 0, and the NaN that results makes signOf
    // report 0.
    int k = std::fabs(N[1]) > std::fabs(N[0]) ? 1 : 0;
    if (std::fabs(N[2]) > std::fabs(N[k]))
        k = 2;
    const int l = (k + 1) % 3;
    const double f = std::sqrt(N[k] * N[k] + N[l] * N[l]);
    v[0] = v[1] = v[2] = 0.0;
    v[k] = -N[l] / f;
    v[l] = N[k] / f;
    ag_v_cross(N, v, w);
}

// Sums the trapezoids under the polygon made of the start point, the inner control points and the
// end point, in the axes v and w. No closing edge is added, so the result is a signed area only
// when the spline, or the ring of splines whose terms are summed, is closed. The term is written
// only on success.
int ag_spline_shoelace_term(AG_SPLINE* bs, const double* v, const double* w, double* term) {
    if (bs == nullptr || bs->dim < 3 || bs->node0 == nullptr || bs->noden == nullptr ||
        term == nullptr)
        return -1;
    const int dim = bs->dim;
    Work work(dim + 1);
    double* Q = work.get();
    AG_CNODE* keep = bs->node;
    double sum = 0.0, xa = 0.0, ya = 0.0;
    bool first = true;
    auto add = [&](double x, double y) {
        // Each edge adds (ya + y)(xa - x), twice its signed trapezoid. For the unit square (0,0),
        // (1,0), (1,1), (0,1) the edges add 0, 0, 2 and 0, and half of that is +1:
        // counter-clockwise is positive. The first point only starts the polygon.
        if (!first)
            sum += (ya + y) * (xa - x);
        first = false;
        xa = x;
        ya = y;
    };
    // The ends are evaluated rather than read from control points, because a spline whose end
    // knots are not repeated does not pass through its first and last control points. The current
    // span is put back after the evaluation.
    if (ag_eval_point(ag_knot(bs->node0), bs, Q) < 0) {
        bs->node = keep;
        return -1;
    }
    bs->node = keep;
    add(ag_v_dot(Q, v, 3), ag_v_dot(Q, w, 3));
    // A span of degree m uses the control points of m + 1 nodes in a row, so the last one lies m -
    // 1 nodes past noden. The loop stops before it, as the evaluated end point takes its place.
    AG_CNODE* lastPoint = ag_cnode_step(bs->noden, bs->m - 1);
    if (lastPoint == nullptr)
        return -1;
    for (AG_CNODE* nd = bs->node0->next; nd != nullptr && nd != lastPoint; nd = nd->next) {
        if (nd->Pw == nullptr)
            return -1;
        double x = ag_v_dot(nd->Pw, v, 3), y = ag_v_dot(nd->Pw, w, 3);
        // In homogeneous form the coordinates are multiplied by the weight and must be divided
        // out. A weight that is zero, negative or NaN fails the whole term.
        if (bs->rat == AG_RAT_HOMOGENEOUS) {
            double wt = nd->Pw[dim];
            if (!(wt > 0.0))
                return -1;
            x /= wt;
            y /= wt;
        }
        add(x, y);
    }
    if (ag_eval_point(ag_knot(bs->noden), bs, Q) < 0) {
        bs->node = keep;
        return -1;
    }
    bs->node = keep;
    add(ag_v_dot(Q, v, 3), ag_v_dot(Q, w, 3));
    *term = 0.5 * sum;
    return 0;
}

namespace {

int signOf(double x) {
    return x > 0.0 ? 1 : (x < 0.0 ? -1 : 0);
}

} // namespace

// Returns 1 for counter-clockwise seen with N pointing at the viewer, -1 for clockwise, and 0 both
// for a zero area and for input that cannot be judged. The spline has to be closed for the sign to
// mean a turning sense.
int ag_spline_orientation(AG_SPLINE* bs, const double* N) {
    if (bs == nullptr || bs->dim != 3 || N == nullptr)
        return 0;
    double v[3], w[3], term = 0.0;
    ag_v_perp_frame(N, v, w);
    if (ag_spline_shoelace_term(bs, v, w, &term) != 0)
        return 0;
    return signOf(term);
}

int ag_curve_orientation(AG_CURVE* curve, const double* N) {
    if (curve == nullptr || curve->dim != 3 || curve->bs0 == nullptr || N == nullptr)
        return 0;
    double v[3], w[3];
    // One frame serves the whole curve: the terms can be added only if they are measured in the
    // same axes.
    ag_v_perp_frame(N, v, w);
    double total = 0.0;
    AG_SPLINE* bs = curve->bs0;
    do {
        double term = 0.0;
        if (ag_spline_shoelace_term(bs, v, w, &term) != 0)
            return 0;
        total += term;
        bs = bs->next;
        // A broken ring has no turning sense, and following it would never get back to bs0.
        if (bs == nullptr)
            return 0;
    } while (bs != curve->bs0);
    return signOf(total);
}

// ---------------------------------------------------------------------------
// Lengths

double ag_arc3_length(const double* P, const double* Q, const double* R, int dim) {
    // Length of the circular arc from P through Q to R. By the law of cosines d is the cosine of
    // the angle at Q and l its sine; g / l is the circle's diameter, and acos(-d) is half the
    // angle the arc sweeps. Example: (1,0), (0,1), (-1,0) give d = 0, l = 1, g = 2 and so pi / 2 *
    // 2 = pi, the half circle.
    const double c2 = ag_v_dist2(P, Q, dim), e2 = ag_v_dist2(Q, R, dim), g2 = ag_v_dist2(P, R, dim);
    const double c = std::sqrt(c2), e = std::sqrt(e2), g = std::sqrt(g2);
    // If Q coincides with a neighbour, the angle at Q is undefined and the division below would
    // fail.
    if (c * e <= AG_TOL_PT2)
        return 0.0;
    const double d = (c2 + e2 - g2) / (2.0 * c * e);
    const double l = std::sqrt(std::fabs(1.0 - d * d));
    // With no sine the points are in line. A negative d puts Q between P and R, so the arc is the
    // straight run c + e; otherwise P and R are taken as the same point with Q opposite, a full
    // circle of diameter c.
    if (l < AG_SQRT_EPS)
        return d < 0.0 ? e + c : c * M_PI;
    return std::acos(d < -1.0 ? 1.0 : (d > 1.0 ? -1.0 : -d)) * g / l;
}

// Integrates the speed from a to b. *flag takes the integrator's result, which callers read as
// converged when 0. Callers that still need their current span set bs->node again afterwards.
double ag_spline_length_between(AG_SPLINE* bs, double a, double b, double tol, int* flag) {
    double result = 0.0;
    // Limits or a tolerance that are not numbers give the failure result;
    // a tolerance of 0 or less means the point tolerance (Romberg's own
    // floor, one unit in the last place, is more than a double can show).
    if (!std::isfinite(a) || !std::isfinite(b) || std::isnan(tol)) {
        if (flag != nullptr)
            *flag = 1;
        return 0.0;
    }
    if (tol <= 0.0)
        tol = AG_TOL_PT;
    int r = ag_romberg(splineSpeed, bs, a, b, tol, &result);
    if (flag != nullptr)
        *flag = r;
    return result;
}

namespace {

// Euclidean control point of a node into P.
void cpPoint(const AG_SPLINE* bs, const AG_CNODE* nd, double* P) {
    ag_spline_cp_point(bs, nd, P);
}

// The arc of a circle span through the points at a, (a + b) / 2 and b.
double circleArc(AG_SPLINE* bs, double a, double b) {
    // Three points fix the arc, so no integration is needed. The middle one only has to lie
    // somewhere between the ends; the middle parameter need not be halfway along the length.
    const int dim = bs->dim;
    Work w(3 * dim);
    double* P = w.get();
    double* Q = P + dim;
    double* R = Q + dim;
    AG_CNODE* keep = bs->node;
    ag_spline_eval_point(a, bs, P);
    bs->node = keep;
    ag_spline_eval_point(0.5 * (a + b), bs, Q);
    bs->node = keep;
    ag_spline_eval_point(b, bs, R);
    bs->node = keep;
    return ag_arc3_length(P, Q, R, dim);
}

} // namespace

// Measures the span that starts at bs->node. Degree 1 gives the distance between its control
// points, a circle the three-point arc, and the rest is integrated. Missing data gives 0 with the
// flag clear.
double ag_span_length(AG_SPLINE* bs, double tol, int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (bs == nullptr || bs->node == nullptr || bs->node->next == nullptr)
        return 0.0;
    AG_CNODE* N = bs->node;
    // This compares pointers, not values: nodes of a repeated knot share one stored parameter, and
    // the span between them is empty.
    if (N->t == N->next->t)
        return 0.0;
    const double t0 = *N->t, t1 = *N->next->t;
    if (bs->m == 1) {
        if (N->Pw == nullptr || N->next->Pw == nullptr)
            return 0.0;
        Work w(2 * bs->dim);
        double* A = w.get();
        double* B = A + bs->dim;
        cpPoint(bs, N, A);
        cpPoint(bs, N->next, B);
        return ag_v_dist(A, B, bs->dim);
    }
    if (bs->ctype == AG_CTYPE_CIRCLE)
        return circleArc(bs, t0, t1);
    return ag_spline_length_between(bs, t0, t1, tol, flag);
}

// Returns the total length and leaves a cache of span lengths on the spline for the functions that
// search by length. *count receives the number of spans that did not converge. The measuring loop
// moves bs->node, so callers must not rely on it afterwards.
double ag_spline_length(AG_SPLINE* bs, double tol, int* count) {
    if (bs == nullptr)
        return 0.0;
    if (count != nullptr)
        *count = 0;
    // A tolerance that is no number is a failure: length 0 with every span
    // counted as not converged.
    if (!std::isfinite(tol)) {
        if (count != nullptr)
            *count = bs->n > 0 ? bs->n : 1;
        return 0.0;
    }
    if (tol <= 0.0)
        tol = AG_TOL_PT;
    AG_LENGTH_CACHE* cache = cacheOf(bs);
    // A stored total serves requests of about the same or a looser tolerance; a clearly tighter
    // one drops the cache and measures again.
    if (cache != nullptr && cache->tol - AG_TOL_PT < tol)
        return cache->total;
    if (cache != nullptr) {
        void* old = ag_attr_take(&bs->attr, AG_ATTR_LENGTH_CACHE);
        ag_attr_free_value(AG_ATTR_LENGTH_CACHE, &old, sizeof(AG_LENGTH_CACHE));
    }
    cache = ag_length_cache_new(tol);
    if (cache == nullptr)
        return 0.0;
    // Once attached, the cache belongs to the spline's attributes and is removed by taking the
    // attribute off and freeing its value. Only when attaching fails is it freed directly.
    if (ag_attr_set(&bs->attr, cache, AG_ATTR_LENGTH_CACHE, sizeof(AG_LENGTH_CACHE), 0) == 0) {
        ag_length_cache_free(&cache);
        return 0.0;
    }
    if (bs->node0 == nullptr || bs->noden == nullptr || bs->n < 1)
        return 0.0;
    const int n = bs->n;
    // The span errors add up, so each span gets an equal share: a tolerance of 1e-6 over 4 spans
    // allows 2.5e-7 for each.
    const double spanTol = tol / n;
    // Spans of degree 2 or more are turned into power form before integration. Lines and circles
    // have closed forms, and power splines need no conversion.
    const bool convert = bs->m >= 2 && bs->ctype != AG_CTYPE_POWER &&
                         bs->ctype != AG_CTYPE_POWER01 && bs->ctype != AG_CTYPE_CIRCLE;
    AG_SPLINE* scratch = nullptr;
    double total = 0.0;
    AG_CNODE* nd = bs->node0;
    for (int i = 0; i < n && nd != nullptr && nd != bs->noden; ++i, nd = nd->next) {
        // Empty spans between repeated knots are passed over and get no cache entry.
        if (nd->next == nullptr || nd->t == nd->next->t)
            continue;
        bs->node = nd;
        int f = 0;
        double len = 0.0;
        if (convert) {
            // The scratch spline is reused from span to span. Its type is set back to that of the
            // source before the next conversion, and a span that cannot be converted is measured
            // on the spline itself.
            if (scratch != nullptr)
                scratch->ctype = bs->ctype;
            AG_SPLINE* span = ag_spline_span_power(bs, scratch, nullptr);
            if (span != nullptr) {
                scratch = span;
                len = ag_span_length(scratch, spanTol, &f);
            } else {
                len = ag_span_length(bs, spanTol, &f);
            }
        } else {
            len = ag_span_length(bs, spanTol, &f);
        }
        if (f != 0 && count != nullptr)
            ++*count;
        // The entry is keyed by the node of bs, not of the scratch spline, because later searches
        // compare it with bs->node or make it the current node.
        addSpan(cache, nd, len);
        total += len;
    }
    if (scratch != nullptr)
        ag_spline_free(&scratch);
    // The cache has to go as well, or the next call would find it and return a total that was
    // never stored.
    if (!std::isfinite(total)) {
        // Control data so large that the length overflows: no length.
        void* old = ag_attr_take(&bs->attr, AG_ATTR_LENGTH_CACHE);
        ag_attr_free_value(AG_ATTR_LENGTH_CACHE, &old, sizeof(AG_LENGTH_CACHE));
        if (count != nullptr)
            *count = n;
        return 0.0;
    }
    cache->total = total;
    return total;
}

double ag_curve_length(AG_CURVE* curve, double tol, int* count) {
    if (curve == nullptr)
        return 0.0;
    if (count != nullptr)
        *count = 0;
    if (curve->bs0 == nullptr || curve->nbs < 1)
        return 0.0;
    // Sharing the tolerance among the splines keeps the summed error within it. Here *count counts
    // splines with trouble, not spans.
    const double each = maxd(tol, AG_TOL_PT) / curve->nbs;
    double total = 0.0;
    AG_SPLINE* bs = curve->bs0;
    for (int i = 0; i < curve->nbs && bs != nullptr; ++i, bs = bs->next) {
        int c = 0;
        total += ag_spline_length(bs, each, &c);
        if (c != 0 && count != nullptr)
            ++*count;
    }
    return total;
}

// Length from the start of the current span to t, where t is expected to lie in that span. It
// makes the same three-way choice as ag_span_length, but a line needs t evaluated because its far
// end is not a control point.
double ag_span_length_to(AG_SPLINE* bs, double t, double tol, int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (bs == nullptr || bs->node == nullptr || bs->node->t == nullptr)
        return 0.0;
    AG_CNODE* N = bs->node;
    const double t0 = *N->t;
    if (bs->m == 1) {
        if (N->Pw == nullptr)
            return 0.0;
        const int dim = bs->dim;
        Work w(3 * dim + 2);
        double* A = w.get();
        double* P = A + dim;
        cpPoint(bs, N, A);
        if (ag_spline_eval_point(t, bs, P) < 0)
            return 0.0;
        bs->node = N;
        return ag_v_dist(A, P, dim);
    }
    if (bs->ctype == AG_CTYPE_CIRCLE)
        return circleArc(bs, t0, t);
    int f = 0;
    double len = ag_spline_length_between(bs, t0, t, tol, &f);
    bs->node = N;
    if (f != 0 && flag != nullptr)
        *flag = 1;
    return len;
}

// Adds the cached lengths of the spans before t to the part of t's own span. With spans of length
// 2, 3 and 4 and t in the third, the result is 2 + 3 plus the length from that span's start to t.
double ag_spline_length_to_param(AG_SPLINE* bs, double t, double tol, int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (bs == nullptr || bs->node0 == nullptr || bs->noden == nullptr)
        return 0.0;
    ag_spline_form(bs);
    int count = 0;
    // Called for its side effect: it makes sure the cache is filled before it is walked below.
    ag_spline_length(bs, tol, &count);
    if (count != 0 && flag != nullptr)
        *flag = 1;
    // Measuring has moved the current node, so the search for t's span starts again from the
    // first.
    bs->node = bs->node0;
    if (ag_spline_locate_span(t, bs) == 0)
        return 0.0;
    AG_LENGTH_CACHE* cache = cacheOf(bs);
    double sum = 0.0;
    if (cache != nullptr && cache->first != nullptr) {
        AG_LENGTH_SPAN* e = cache->first;
        while (e->node != bs->node) {
            sum += e->length;
            e = e->next;
            // Back at the first entry the whole ring has been passed, and without this stop a node
            // that has no entry would loop forever.
            if (e == cache->first)
                break;
        }
    }
    int f = 0;
    sum += ag_span_length_to(bs, t, tol, &f);
    if (f != 0 && flag != nullptr)
        *flag = 1;
    return sum;
}

// Length from the curve's start to t, with t before the start giving 0 and t past the end giving
// the whole length. The splines' parameter ranges must follow each other in ring order, since t is
// compared with their end knots in turn.
double ag_curve_length_to_param(AG_CURVE* curve, double t, double tol, int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (curve == nullptr || curve->bs0 == nullptr || curve->bs0->node0 == nullptr)
        return 0.0;
    AG_SPLINE* last = lastSpline(curve);
    if (last == nullptr || last->noden == nullptr)
        return 0.0;
    const double t0 = ag_knot(curve->bs0->node0), t1 = ag_knot(last->noden);
    if (t < t0 + AG_TOL_T)
        return 0.0;
    int count = 0;
    // Measures every spline with its share of the tolerance first, so the looser requests made
    // below can be answered from the caches.
    const double L = ag_curve_length(curve, tol, &count);
    if (count != 0 && flag != nullptr)
        *flag = 1;
    if (t > t1 - AG_TOL_T)
        return L;
    double sum = 0.0;
    AG_SPLINE* bs = curve->bs0;
    if (curve->nbs > 1) {
        for (int i = 0; i < curve->nbs - 1 && t > ag_knot(bs->noden) + AG_TOL_T; ++i) {
            int c = 0;
            sum += ag_spline_length(bs, tol, &c);
            if (c != 0 && flag != nullptr)
                *flag = 1;
            bs = bs->next;
        }
    }
    // t lies at the joint where this spline starts, so it adds nothing.
    if (t <= ag_knot(bs->node0) + AG_TOL_T)
        return sum;
    // A t up to AG_TOL_T past a joint stops the loop one spline early. The whole of that spline is
    // then counted, without evaluating outside its range.
    if (t > ag_knot(bs->noden)) {
        int c = 0;
        sum += ag_spline_length(bs, tol, &c);
        if (c != 0 && flag != nullptr)
            *flag = 1;
        return sum;
    }
    int f = 0;
    sum += ag_spline_length_to_param(bs, t, tol, &f);
    if (f != 0 && flag != nullptr)
        *flag = 1;
    return sum;
}

// Length from the start to the parameter *t or, when t is null, to the point P; if both are given,
// t wins. Status: -1 no result pointer, -2 no object, -3 not convertible to a curve, -4 no point
// or no parameter for it, -5 the whole length did not converge, -6 a partial length did not
// converge. Once s is known to be non-null, a failure leaves *s at 0.
int ag_length_to(void* ob, const double* P, const double* t, double* s) {
    if (s == nullptr)
        return -1;
    *s = 0.0;
    if (ob == nullptr)
        return -2;
    // A curve is measured as it stands; anything else curve-like is measured
    // through a temporary curve made by the conversion.
    AG_CURVE* curve = nullptr;
    // Owned here and freed before returning; curve only borrows it, or the caller's own curve.
    AG_CURVE* temp = nullptr;
    if (classOf(ob) == AG_CURVE_ID) {
        curve = static_cast<AG_CURVE*>(ob);
    } else {
        if (ag_to_curve(ob, &temp) != 0 || temp == nullptr) {
            ag_free(&temp);
            return -3;
        }
        curve = temp;
    }
    int status = 0;
    if (t != nullptr) {
        int f = 0;
        double L = ag_curve_length_to_param(curve, *t, AG_TOL_PT, &f);
        if (f != 0)
            status = -6;
        else
            *s = L;
    } else if (P == nullptr) {
        status = -4;
    } else {
        double tt = 0.0;
        // -1 means P is the start, which keeps *s at 0 with status 0. The start is tested first,
        // so on a closed curve the joint gives 0 and not the full length.
        int end = ag_curve_point_at_end(P, curve, AG_TOL_PT, &tt);
        if (end == 1) {
            int count = 0;
            double L = ag_curve_length(curve, AG_TOL_PT, &count);
            if (count != 0)
                status = -5;
            else
                *s = L;
        } else if (end == 0) {
            int f = 0;
            // Only a point at neither end needs the closest-point search.
            if (ag_curve_closest_param(curve, P, &tt, &f) == 0 || std::isnan(tt)) {
                status = -4;
            } else {
                double L = ag_curve_length_to_param(curve, tt, AG_TOL_PT, &f);
                if (f != 0)
                    status = -6;
                else
                    *s = L;
            }
        }
    }
    if (temp != nullptr)
        ag_curve_free(&temp);
    return status;
}

// ---------------------------------------------------------------------------
// Parameter at length

namespace {

// Finds the rational parameter u at the fraction f of the arc length of a circle span with control
// points P0, P1, P2 and end weights w0, w2. It locates the arc point X from angles and projects it
// from P1 onto the chord P0 P2, where the ratio depends only on the end weights. Returns 1 without
// touching *u when the triangle is degenerate.
int circleSpanParam(double w0, const double* P1, double w2, double f, const double* P2,
                    const double* P0, int dim, double* u) {
    const double eps = AG_EPS;
    const double g = ag_v_dist(P0, P2, dim);
    const double l = ag_v_dist(P0, P1, dim);
    if (l * l < eps)
        return 1;
    // The control triangle has equal sides l, so alpha is its base angle, which is half the angle
    // the arc sweeps. For a quarter circle of radius 1, l = 1 and g = sqrt 2 give pi / 4.
    const double alpha = M_PI / 2 - std::acos(std::sqrt(maxd(0.0, 1.0 - g * g / (4.0 * l * l))));
    const double beta0 = alpha * f;
    const double sa = std::sin(alpha);
    if (std::fabs(sa) < eps)
        return 1;
    // Chord from P0 to X, as chords grow with the sine of half their angle; the cosine law then
    // gives the distance from P1 to X.
    const double p0x = g * std::sin(beta0) / sa;
    const double p1x2 = l * l + p0x * p0x - 2.0 * l * p0x * std::cos(beta0);
    const double p1x = std::sqrt(maxd(0.0, p1x2));
    if (p1x < eps)
        return 1;
    double sb = p0x * std::sin(beta0) / p1x;
    if (sb > 1.0)
        sb = 1.0;
    double beta = std::asin(sb);
    // asin gives at most pi / 2. When the side opposite P1 is longer than a right angle there
    // would allow, the angle is obtuse and its supplement is the right one.
    if (l * l + p1x * p1x < p0x * p0x)
        beta = M_PI - beta;
    const double sy = std::sin(M_PI - beta - alpha);
    if (std::fabs(sy) < eps || g < eps)
        return 1;
    // The line from P1 through X meets the chord at the distance p0y from P0; lambda is that
    // distance as a fraction of the chord.
    const double p0y = l * std::sin(beta) / sy;
    const double lambda = p0y / g;
    if (w2 * (1.0 - lambda) < 0.0 || w0 * lambda < 0.0)
        return 1;
    // On the chord lambda = w2 u^2 / (w0 (1 - u)^2 + w2 u^2), solved here for u. With lambda =
    // 0.5, equal weights give u = 0.5, while w0 = 4 and w2 = 1 give u = 2 / 3.
    const double a = std::sqrt(w0 * lambda), b = std::sqrt(w2 * (1.0 - lambda));
    if (a + b < eps)
        return 1;
    *u = a / (a + b);
    return 0;
}

} // namespace

double ag_circle_span_param(double w0, const double* P1, double w2, double f, const double* P2,
                            const double* P0, int dim, int* failed) {
    double u = f;
    int fail = circleSpanParam(w0, P1, w2, f, P2, P0, dim, &u);
    if (failed != nullptr)
        *failed = fail;
    // On failure f itself is returned as a usable guess, and *failed tells the two cases apart.
    return fail != 0 ? f : u;
}

// Finds the parameter at length s from the start of the current span, whose full length L the
// caller supplies. Lengths within tol of either end, or beyond it, snap to that end's knot.
// Returns 0 only for missing input; trouble in the search raises *flag.
int ag_span_param_at_length(AG_SPLINE* bs, double s, double L, double tol, double* P, double* t,
                            int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (bs == nullptr || bs->node == nullptr || bs->node->next == nullptr || t == nullptr)
        return 0;
    tol = maxd(tol, AG_TOL_PT);
    AG_CNODE* N = bs->node;
    const double t0 = ag_knot(N), t1 = ag_knot(N->next);
    const int dim = bs->dim;
    double result;
    auto raise = [&]() {
        if (flag != nullptr)
            *flag = 1;
    };
    if (s < tol) {
        result = t0;
    } else if (s > L - tol) {
        result = t1;
    } else if (bs->m == 1) {
        const double f = s / L;
        if (bs->rat == 0 || N->Pw == nullptr || N->next->Pw == nullptr) {
            result = t0 + f * (t1 - t0);
        } else {
            const double w0 = weightOf(bs, N), w1 = weightOf(bs, N->next);
            // With weights the point does not move evenly in t, so the length fraction is
            // converted. For w0 = 1, w1 = 3 and f = 0.5, u = 0.5 / (1.5 + 0.5) = 0.25, and the
            // weighted point there is indeed the middle.
            const double u = f * w0 / ((1.0 - f) * w1 + f * w0);
            result = t0 + u * (t1 - t0);
        }
    } else if (bs->ctype == AG_CTYPE_CIRCLE && bs->m == 2 && N->Pw != nullptr &&
               N->next->Pw != nullptr && N->next->next != nullptr && N->next->next->Pw != nullptr) {
        Work w(3 * dim + 3);
        double* P0 = w.get();
        double* P1 = P0 + dim;
        double* P2 = P1 + dim;
        AG_CNODE* n2 = N->next->next;
        cpPoint(bs, N, P0);
        cpPoint(bs, N->next, P1);
        cpPoint(bs, n2, P2);
        double w0 = weightOf(bs, N), w1 = weightOf(bs, N->next), w2 = weightOf(bs, n2);
        // If the knot at the span's start is not repeated, the first control point lies off the
        // curve. The span's own end point is evaluated and its weight blended from the neighbours:
        // with knots 0, 1, 2, r = 0.5 and w0 becomes the mean of w0 and w1. The far end is treated
        // the same way below.
        if (N->prev != nullptr && N->prev->t != N->t) {
            const double tb = ag_knot(N->prev);
            const double r = (t0 - tb) / (t1 - tb);
            ag_spline_eval_point(t0, bs, P0);
            bs->node = N;
            w0 = (1.0 - r) * w0 + r * w1;
        }
        if (n2->t != N->next->t) {
            const double ta = ag_knot(n2);
            const double r = (t1 - t0) / (ta - t0);
            ag_spline_eval_point(t1, bs, P2);
            bs->node = N;
            w2 = (1.0 - r) * w1 + r * w2;
        }
        const double f = s / L;
        int failed = 0;
        // A larger fraction is solved from the far end with points and weights swapped. For f =
        // 0.75 the call gets 0.25, and the u it returns, counted from t1, is turned back by 1 - u.
        if (f < 0.506571) {
            double u = ag_circle_span_param(w0, P1, w2, f, P2, P0, dim, &failed);
            result = t0 + u * (t1 - t0);
        } else {
            double u = ag_circle_span_param(w2, P1, w0, 1.0 - f, P0, P2, dim, &failed);
            result = t0 + (1.0 - u) * (t1 - t0);
        }
        if (failed != 0)
            raise();
    } else {
        // The interval [a, b] has length Lb, and the wanted point lies at length target from a.
        // Each round guesses u in proportion, measures from a to u, and keeps the part that holds
        // the target. With Lb = 10 and target = 4, a measured 6 makes u the new b with Lb = 6,
        // while a measured 3 makes u the new a with target = 1 and Lb = 7.
        double a = t0, b = t1, Lb = L, target = s;
        double u = t0;
        for (int round = 0; round < 200; ++round) {
            u = a + target * (b - a) / Lb;
            int f = 0;
            double ell;
            // Integrates the side expected to be shorter and gets the other by subtraction.
            if (target >= Lb / 2)
                ell = Lb - ag_spline_length_between(bs, u, b, tol, &f);
            else
                ell = ag_spline_length_between(bs, a, u, tol, &f);
            bs->node = N;
            if (f != 0 || ell < AG_EPS10)
                raise();
            const double d = target - ell;
            if (std::fabs(d) < tol || f != 0)
                break;
            if (d <= 0.0) {
                b = u;
                Lb = ell;
                if (ell < AG_EPS10)
                    break;
            } else {
                a = u;
                target = d;
                Lb -= ell;
                if (Lb < AG_EPS10)
                    break;
            }
        }
        result = u;
    }
    *t = result;
    if (P != nullptr) {
        ag_spline_eval_point(result, bs, P);
        bs->node = N;
    }
    return 1;
}

// Returns 1 for a parameter inside, 2 at the start, 3 at the end and 0 for unusable input; a
// negative s gives the start and one past the length the end. bs->node is left on the span that
// holds the result.
int ag_spline_param_at_length(AG_SPLINE* bs, double s, double tol, double* P, double* t,
                              int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (bs == nullptr || bs->node0 == nullptr || bs->noden == nullptr || t == nullptr)
        return 0;
    // A length or tolerance that is no number has no parameter.
    if (!std::isfinite(s) || std::isnan(tol))
        return 0;
    tol = maxd(tol, AG_TOL_PT);
    int count = 0;
    const double L = ag_spline_length(bs, tol, &count);
    if (count != 0 && flag != nullptr)
        *flag = 1;
    AG_LENGTH_CACHE* cache = cacheOf(bs);
    int result;
    if (s < tol) {
        bs->node = bs->node0;
        *t = ag_knot(bs->node0);
        result = 2;
    } else if (s > L - tol || cache == nullptr || cache->first == nullptr) {
        // noden only closes the last span; the span itself starts at the node before it.
        bs->node = bs->noden->prev;
        *t = ag_knot(bs->noden);
        result = 3;
    } else {
        AG_LENGTH_SPAN* e = cache->first;
        double acc = 0.0;
        // Steps over whole spans but never past the last, so rounding in the sum cannot wrap the
        // search round the ring. With lengths 2, 3, 4 and s = 5.5, acc ends at 5 and the third
        // span is searched for 0.5.
        while (s > acc + e->length && e->next != cache->first) {
            acc += e->length;
            e = e->next;
        }
        bs->node = e->node;
        int f = 0;
        ag_span_param_at_length(bs, s - acc, e->length, tol, P, t, &f);
        if (f != 0 && flag != nullptr)
            *flag = 1;
        return std::isfinite(*t) ? 1 : 0;
    }
    if (P != nullptr) {
        AG_CNODE* keep = bs->node;
        ag_spline_eval_point(*t, bs, P);
        bs->node = keep;
    }
    return result;
}

// Uses the same result codes for inside, start and end as the spline version, and also leaves
// curve->bs on the spline that holds the result.
int ag_curve_param_at_length(AG_CURVE* curve, double s, double tol, double* P, double* t,
                             int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (curve == nullptr || curve->bs0 == nullptr || t == nullptr)
        return 0;
    const double tp = maxd(tol, AG_TOL_PT);
    int count = 0;
    const double L = ag_curve_length(curve, tp, &count);
    if (count != 0 && flag != nullptr)
        *flag = 1;
    if (s < tp || s > L - tp) {
        const bool start = s < tp;
        AG_SPLINE* bs = start ? curve->bs0 : lastSpline(curve);
        *t = start ? ag_knot(bs->node0) : ag_knot(bs->noden);
        bs->node = start ? bs->node0 : bs->noden->prev;
        curve->bs = bs;
        if (P != nullptr) {
            AG_CNODE* keep = bs->node;
            ag_spline_eval_point(*t, bs, P);
            bs->node = keep;
        }
        return start ? 2 : 3;
    }
    AG_SPLINE* bs = curve->bs0;
    double acc = 0.0;
    // The last spline is taken without being measured when the earlier ones do not reach s. The
    // same tolerance as in the total makes these calls cache lookups.
    for (int i = 0; i < curve->nbs - 1; ++i) {
        int c = 0;
        double len = ag_spline_length(bs, tp, &c);
        if (c != 0 && flag != nullptr)
            *flag = 1;
        if (acc + len >= s)
            break;
        acc += len;
        bs = bs->next;
    }
    curve->bs = bs;
    int f = 0;
    ag_spline_param_at_length(bs, s - acc, tp, P, t, &f);
    if (f != 0 && flag != nullptr)
        *flag = 1;
    return 1;
}

int ag_spline_param_at_fraction(AG_SPLINE* bs, double f, double tol, double* P, double* t,
                                int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (bs == nullptr)
        return 0;
    const double tp = maxd(tol, AG_TOL_PT);
    int count = 0;
    const double L = ag_spline_length(bs, tp, &count);
    int r = ag_spline_param_at_length(bs, f * L, tp, P, t, flag);
    // Raised after the search, because ag_spline_param_at_length clears *flag on entry and would
    // wipe an earlier setting.
    if (count != 0 && flag != nullptr)
        *flag = 1;
    return r;
}

int ag_curve_param_at_fraction(AG_CURVE* curve, double f, double tol, double* P, double* t,
                               int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (curve == nullptr)
        return 0;
    const double tp = maxd(tol, AG_TOL_PT);
    int count = 0;
    const double L = ag_curve_length(curve, tp, &count);
    int r = ag_curve_param_at_length(curve, f * L, tp, P, t, flag);
    if (count != 0 && flag != nullptr)
        *flag = 1;
    return r;
}

// Turns the distance from t0 into a length from the curve's start, so s may be negative to go
// backwards: with t0 at length 3, s = -1 looks for length 2. Results past either end stop there.
int ag_curve_param_at_length_from(AG_CURVE* curve, double t0, double s, double tol, double* P,
                                  double* t, int* flag) {
    int f = 0;
    const double L0 = ag_curve_length_to_param(curve, t0, tol, &f);
    int r = ag_curve_param_at_length(curve, L0 + s, tol, P, t, flag);
    if (f != 0 && flag != nullptr)
        *flag = 1;
    return r;
}

// ---------------------------------------------------------------------------
// End cases

int ag_curve_point_at_end(const double* P, AG_CURVE* curve, double tol, double* t) {
    // Returns -1 at the start, 1 at the end and 0 elsewhere, writing *t only on a hit. The start
    // is tried first, so the joint of a closed curve counts as its start.
    if (curve == nullptr || curve->bs0 == nullptr || P == nullptr)
        return 0;
    const int dim = curve->dim;
    Work w(dim);
    double* E = w.get();
    if (ag_curve_end_point(curve, 0, E) >= 0 && ag_v_dist(P, E, dim) <= tol) {
        if (t != nullptr)
            *t = ag_knot(curve->bs0->node0);
        return -1;
    }
    if (ag_curve_end_point(curve, 1, E) >= 0 && ag_v_dist(P, E, dim) <= tol) {
        if (t != nullptr)
            *t = ag_knot(lastSpline(curve)->noden);
        return 1;
    }
    return 0;
}

int ag_curve_end_point_rc(AG_CURVE* curve, int which, double* P) {
    ag_curve_end_point(curve, which, P);
    return 0;
}

int ag_curve_closest_param_near(const double* P, AG_CURVE* curve, double dist, double* t,
                                int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (curve == nullptr)
        return 0;
    // A point within AG_TOL_PT of an end is accepted at once, whatever dist is.
    if (ag_curve_point_at_end(P, curve, AG_TOL_PT, t) != 0)
        return 1;
    // The search works with squared distances, so the limit is squared before it is handed over.
    double best = dist * dist;
    int f = 0;
    int r = ag_curve_closest_param_cb(curve, ag_cb_minus_one, nullptr, P, &best, t, &f);
    if (f != 0 && flag != nullptr)
        *flag = 1;
    return r;
}

// ---------------------------------------------------------------------------
// Status-returning queries

namespace {

// Falls back to 3 when no positive dimension is reported, so that work vectors sized from it have
// room.
int dimOf(void* ob) {
    int d = ag_dim(ob);
    return d > 0 ? d : 3;
}

// Evaluates a two-parameter object from quadrant 1 to order k.
int srfEval(void* srf, double u, double v, int k, double** out) {
    return ag_srf_eval_any(u, v, srf, 1, k, out);
}

int srfNormal(void* srf, double u, double v, double* P, double* Su, double* Sv, double* N) {
    if (dimOf(srf) != 3 || ag_srf_eval_normal(u, v, srf, 1, P, Su, Sv, N) < 0)
        return -1;
    // A face can be marked as turned against its surface. Only N is negated, so for such a face N
    // points opposite to the normal of Su and Sv.
    if (ag_class_id(srf) == AG_FACE_ID && static_cast<AG_FACE*>(srf)->flipnorm != 0)
        ag_v_scale(-1.0, N, N, 3);
    return 0;
}

} // namespace

// Returns -1 for a missing output, -2 for a missing object and -3 when the evaluation fails; the
// output is checked first, so -1 wins if both are null. The single queries below use the same
// codes.
int ag_query_point(void* ob, double t, double* P) {
    if (P == nullptr)
        return -1;
    if (ob == nullptr)
        return -2;
    return ag_eval_point(t, ob, P) < 0 ? -3 : 0;
}

int ag_eval_derivative(void* ob, double t, double* D) {
    if (D == nullptr)
        return -1;
    if (ob == nullptr)
        return -2;
    // The evaluation also yields the point, which goes into this vector and is dropped.
    Work w(dimOf(ob) + 1);
    return ag_eval_deriv(t, ob, w.get(), D) < 0 ? -3 : 0;
}

int ag_query_curvature(void* ob, double t, double* K) {
    if (K == nullptr)
        return -1;
    if (ob == nullptr)
        return -2;
    return ag_eval_curvature(t, ob, K) < 0 ? -3 : 0;
}

int ag_query_point_deriv_curvature(void* ob, double t, double* P, double* D, double* K) {
    if (P == nullptr || D == nullptr || K == nullptr)
        return -1;
    if (ob == nullptr)
        return -2;
    // The codes -3, -4 and -5 name the step that failed. Outputs of the earlier steps have already
    // been written by then.
    if (ag_query_point(ob, t, P) != 0)
        return -3;
    if (ag_eval_derivative(ob, t, D) != 0)
        return -4;
    if (ag_query_curvature(ob, t, K) != 0)
        return -5;
    return 0;
}

int ag_query_srf_point(void* srf, double u, double v, double* P) {
    if (P == nullptr)
        return -1;
    if (srf == nullptr)
        return -2;
    double* out[1] = {P};
    return srfEval(srf, u, v, 0, out) != 0 ? -3 : 0;
}

int ag_query_srf_partials(void* srf, double u, double v, double* Su, double* Sv) {
    if (Su == nullptr || Sv == nullptr)
        return -1;
    if (srf == nullptr)
        return -2;
    Work w(dimOf(srf) + 1);
    // Order 1 fills three slots, point first, so the unwanted point needs storage of its own.
    double* out[3] = {w.get(), Su, Sv};
    return srfEval(srf, u, v, 1, out) != 0 ? -3 : 0;
}

int ag_query_srf_normal(void* srf, double u, double v, double* N) {
    if (N == nullptr)
        return -1;
    if (srf == nullptr)
        return -2;
    return srfNormal(srf, u, v, nullptr, nullptr, nullptr, N) != 0 ? -3 : 0;
}

int ag_query_srf_point_partials_normal(void* srf, double u, double v, double* P, double* Su,
                                       double* Sv, double* N) {
    if (P == nullptr || Su == nullptr || Sv == nullptr || N == nullptr)
        return -1;
    if (srf == nullptr)
        return -2;
    if (ag_query_srf_point(srf, u, v, P) != 0)
        return -3;
    if (ag_query_srf_partials(srf, u, v, Su, Sv) != 0)
        return -4;
    if (ag_query_srf_normal(srf, u, v, N) != 0)
        return -5;
    return 0;
}

namespace {

// Copies the start (which = 0) or end (which = 1) of a spline, curve or trimming edge into P. Any
// other class gives -2, the same code as a null object.
int endPoint(void* ob, int which, double* P) {
    if (P == nullptr)
        return -1;
    if (ob == nullptr)
        return -2;
    switch (classOf(ob)) {
    case AG_SPLINE_ID:
        ag_spline_end_point(static_cast<AG_SPLINE*>(ob), which, P);
        return 0;
    case AG_CURVE_ID:
        ag_curve_end_point(static_cast<AG_CURVE*>(ob), which, P);
        return 0;
    case AG_TEDGE_ID: {
        auto* te = static_cast<AG_TEDGE*>(ob);
        void* edge = ag_tedge_measured_edge(te);
        if (edge == nullptr)
            return -2;
        // An edge used in reverse swaps its ends: asking for the start, 0, reads end 1 of the
        // underlying edge.
        return endPoint(edge, te->revedge != 0 ? 1 - which : which, P);
    }
    default:
        return -2;
    }
}

} // namespace

int ag_query_start_point(void* ob, double* P) {
    return endPoint(ob, 0, P);
}

int ag_query_end_point(void* ob, double* P) {
    return endPoint(ob, 1, P);
}
