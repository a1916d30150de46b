/*
 * Finds the parameter at which a spline, curve or edge comes nearest to a point. The global search
 * sorts splines and then spans by the distance to their boxes, turns each promising span into a
 * power-basis copy on 0 to 1, and compares its ends and perpendicular feet. One best squared
 * distance travels through all these levels; a value below -1 means nothing has been found yet,
 * and a later candidate must beat it strictly. The local search takes tangent steps from a start
 * parameter and hands a bracketed minimum to a Brent minimiser. Projection tries the local search
 * first when it has a start, then falls back on the global one.
 */
#include "Components/Geometry/Kernel/agProject.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSample.h"
#include "Components/Geometry/Kernel/agSmallArrayPrivate.h"
#include "Components/Geometry/Kernel/agSort.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <algorithm>
#include <cmath>
#include <vector>

// A negative count tells the span search to build its own candidates from the span's ends and
// perpendicular roots.
int ag_cb_default_candidates(AG_SPLINE*, void*, double**) {
    return -1;
}
int ag_cb_minus_one(AG_SPLINE*, void*, double**) {
    return -1;
}

// Offers the feet of the perpendiculars from d->Q, which need not be the point the distance is
// measured to. The list lives in the caller's buffer, which must hold every root the span can
// give. A negative result leaves candidates unset and makes the span search use its own list.
int ag_cb_perp_feet(AG_SPLINE* span, void* data, double** candidates) {
    auto* d = static_cast<AG_PERP_FEET_DATA*>(data);
    int k = ag_spline_perp_roots(d->Q, span, 0, 1, d->feet);
    if (k < 0)
        return k;
    *candidates = d->feet;
    return k;
}

// An edge use without its own edge borrows the one of its twin; null means neither has one.
void* ag_tedge_measured_edge(AG_TEDGE* te) {
    if (te == nullptr)
        return nullptr;
    if (te->edge != nullptr)
        return te->edge;
    return te->twin != nullptr ? te->twin->edge : nullptr;
}

// Evaluates each candidate on a power-basis span over 0 to 1 and keeps the nearest. On entry best
// is either below -1 or a squared distance to beat; best and u change only when a candidate wins,
// and the result tells whether one did.
int ag_power_span_closest_cb(AG_SPLINE* span, AG_CANDIDATE_CB cb, void* data, const double* P,
                             double* best, double* u) {
    if (span == nullptr || P == nullptr || best == nullptr)
        return 0;
    const int dim = span->dim, m = span->m;
    const bool nothingYet = *best < -1;
    double* supplied = nullptr;
    int k = cb != nullptr ? cb(span, data, &supplied) : -1;
    // The span's ends and the feet between them, or the callback's list.
    // A polynomial span has at most 3m + 4 feet; a custom evaluator may
    // report many more.
    const size_t rootCount = ag_perp_roots_room(m, ag_spline_has_custom_eval(span));
    // Two extra places hold the ends 0 and 1 beside the roots. A list from the callback is taken
    // as it stands, without the ends.
    agPrivate::SmallArray<double, 3 * 16 + 6> cand(k < 0 ? rootCount + 2 : static_cast<size_t>(k));
    size_t candCount = 0;
    if (k < 0) {
        cand[candCount++] = 0.0;
        agPrivate::SmallArray<double, 3 * 16 + 4> roots(rootCount);
        int r = ag_spline_perp_roots(P, span, 0, 1, roots.data());
        if (r >= 0) {
            const size_t found = std::min(static_cast<size_t>(r), roots.size());
            for (size_t i = 0; i < found; ++i)
                cand[candCount++] = roots[i];
            cand[candCount++] = 1.0;
        }
    } else {
        std::copy(supplied, supplied + k, cand.data());
        candCount = static_cast<size_t>(k);
    }
    agPrivate::SmallArray<double, 16> C(static_cast<size_t>(dim));
    AG_OUT_NODE e{nullptr, nullptr, C.data()};
    int improved = 0;
    bool found = !nothingYet;
    for (size_t i = 0; i < candCount; ++i) {
        // Equal neighbours, such as a root exactly at 0 next to the start, are evaluated once.
        if (i > 0 && cand[i] == cand[i - 1])
            continue;
        if (ag_spline_eval_power(cand[i], 0, span, &e) < 0)
            continue;
        double d = ag_v_dist2(C.data(), P, dim);
        // The strict comparison keeps the earlier candidate on a tie.
        if (!found || d < *best) {
            *best = d;
            if (u != nullptr)
                *u = cand[i];
            found = true;
            improved = 1;
        }
    }
    return improved;
}

int ag_power_span_closest(AG_SPLINE* span, const double* P, double* u) {
    double best = -2;
    return ag_power_span_closest_cb(span, nullptr, nullptr, P, &best, u);
}

namespace {

// The span step of the global search on the span at bs->node.
int spanStep(AG_SPLINE* bs, AG_CANDIDATE_CB cb, void* data, const double* P, double* best,
             double* t) {
    // The span is converted in a private copy, so the spline keeps its own form. Every way out
    // must free it.
    AG_SPLINE* copy = ag_spline_new_bezier(bs->m, bs->rat != 0 ? 1 : 0, 0, bs->dim);
    if (copy == nullptr)
        return 0;
    if (ag_spline_span_bezier(bs, copy) == nullptr) {
        ag_spline_free(&copy);
        return 0;
    }
    // These are the span's limits in the spline's own parameter, read before the copy is treated
    // as running from 0 to 1.
    const double t0 = *copy->node0->t, t1 = *copy->noden->t;
    // A box already farther than the best distance rules the span out before the costlier
    // conversion and root search.
    if (*best > -1) {
        AG_BOX* box = ag_box_of(copy);
        if (box != nullptr && ag_box_point_dist2(box, P, bs->dim) > *best) {
            ag_spline_free(&copy);
            return 0;
        }
    }
    if (ag_spline_bezier_to_power(copy) == nullptr) {
        ag_spline_free(&copy);
        return 0;
    }
    copy->ctype = AG_CTYPE_POWER01;
    double u = 0;
    int r = ag_power_span_closest_cb(copy, cb, data, P, best, &u);
    if (r) {
        // Maps the local answer back: on a span from 2 to 4, u = 0.25 gives 2.5. The cap on the
        // next line stops rounding from leaving the span.
        double x = t0 + (t1 - t0) * u;
        *t = x > t1 ? t1 : x;
    }
    ag_spline_free(&copy);
    return r;
}

} // namespace

namespace {

// Whether the first dim coordinates of P are finite.
bool finitePoint(const double* P, int dim) {
    for (int i = 0; i < dim; ++i)
        if (!std::isfinite(P[i]))
            return false;
    return true;
}

} // namespace

// Searches spans in order of a lower bound on their distance, so that most of the work falls on
// likely ones. Returns 1 only if something beat best, with bs->node left on the winning span. The
// parameter t must point to storage, as a win writes through it.
int ag_spline_closest_param_cb(AG_SPLINE* bs, AG_CANDIDATE_CB cb, void* data, const double* P,
                               double* best, double* t, int* flag) {
    if (flag != nullptr)
        *flag = 0;
    // A NaN or infinite coordinate is refused here, because comparisons with it would make the
    // pruning and the sorting meaningless.
    if (bs == nullptr || P == nullptr || best == nullptr || bs->node0 == nullptr ||
        bs->noden == nullptr || bs->dim < 1 || !finitePoint(P, bs->dim))
        return 0;
    const int dim = bs->dim, m = bs->m;
    std::vector<AG_CNODE*> starts;
    std::vector<double> dist;
    if (bs->n > 0) {
        starts.reserve(static_cast<size_t>(bs->n));
        dist.reserve(static_cast<size_t>(bs->n));
    }
    agPrivate::SmallArray<double, 16> lo(static_cast<size_t>(dim)), hi(static_cast<size_t>(dim));
    agPrivate::SmallArray<double, 16> pt(static_cast<size_t>(dim));
    AG_BOX box{lo.data(), hi.data()};
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next) {
        // Nodes that share a knot pointer enclose an empty span, which has nothing to search.
        if (nd->next == nullptr || nd->next->t == nd->t)
            continue;
        AG_CNODE* q = nd;
        std::fill(pt.data(), pt.data() + dim, 0.0);
        bool firstPoint = true;
        // The span starting at nd is shaped by the m + 1 control points from nd onward. Their box
        // encloses it, so the distance to the box cannot exceed the distance to the span.
        for (int j = 0; j <= m && q != nullptr; ++j, q = q->next) {
            if (q->Pw == nullptr)
                continue;
            ag_spline_cp_point(bs, q, pt.data());
            ag_box_add_point(firstPoint ? nullptr : &box, pt.data(), &box, dim);
            firstPoint = false;
        }
        starts.push_back(nd);
        dist.push_back(ag_box_point_dist2(&box, P, dim));
    }
    const int k = static_cast<int>(starts.size());
    std::vector<int> order(static_cast<size_t>(k));
    ag_sort_index(dist.data(), order.data(), k);
    AG_CNODE* bestSpan = nullptr;
    for (int i = 0; i < k; ++i) {
        int s = order[static_cast<size_t>(i)];
        // Bounds ascend, so the first one above best ends the search. With bounds 0, 4 and 9, a
        // best of 2 after the first span skips the other two.
        if (*best > -1 && dist[static_cast<size_t>(s)] > *best)
            break;
        // The span step reads the span to convert from bs->node, so this must be set before the
        // call.
        bs->node = starts[static_cast<size_t>(s)];
        if (spanStep(bs, cb, data, P, best, t))
            bestSpan = starts[static_cast<size_t>(s)];
    }
    if (bestSpan != nullptr) {
        bs->node = bestSpan;
        return 1;
    }
    return 0;
}

int ag_spline_closest_param(AG_SPLINE* bs, const double* P, double* t, int* flag) {
    double best = -2;
    return ag_spline_closest_param_cb(bs, ag_cb_default_candidates, nullptr, P, &best, t, flag);
}

namespace {

// The squared distance from P to the spline's point at t when t is a
// genuine foot of P: at a domain end, or with P - C(t) normal to the
// tangent within the point tolerance. -1 otherwise.
double filteredFootDist2(AG_SPLINE* bs, const double* P, double t, double t0, double t1,
                         double* C) {
    const int dim = bs->dim;
    if (!std::isfinite(t) || t < t0 || t > t1)
        return -1;
    std::vector<double> D(static_cast<size_t>(dim));
    if (ag_spline_deriv_at(t, bs, C, D.data()) < 0 || !finitePoint(C, dim))
        return -1;
    double along = 0, dd = 0, d2 = 0;
    for (int i = 0; i < dim; ++i) {
        const double r = P[i] - C[i];
        along += r * D[static_cast<size_t>(i)];
        dd += D[static_cast<size_t>(i)] * D[static_cast<size_t>(i)];
        d2 += r * r;
    }
    // Near an end the nearest point need not be a perpendicular foot, so the normality test
    // applies only inside the domain.
    const double span = t1 - t0;
    const bool atEnd = t - t0 <= AG_TOL_T * span || t1 - t <= AG_TOL_T * span;
    // along divided by the tangent's length is the part of P - C(t) lying along the curve.
    // Multiplying the tolerance instead avoids dividing by zero. For a residual (0.1, 2) and
    // tangent (3, 0), 0.3 is held against 3 times the tolerance, which is 0.1 against the
    // tolerance itself.
    if (!atEnd && std::fabs(along) > AG_TOL_PT * std::sqrt(dd))
        return -1;
    return d2;
}

} // namespace

int ag_spline_closest_param_filtered(AG_SPLINE* bs, const double* P, double start, double* t,
                                     double* out) {
    if (bs == nullptr || P == nullptr || t == nullptr || bs->node0 == nullptr ||
        bs->noden == nullptr || bs->node0->t == nullptr || bs->noden->t == nullptr || bs->dim < 1 ||
        bs->dim > 16 || !finitePoint(P, bs->dim))
        return 0;
    const int dim = bs->dim;
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    // Two candidates: the local foot reached from the start, and the global
    // closest point. Only genuine feet are kept; the nearer wins, and the
    // local one on a tie, so that a walk along the curve does not jump
    // between equally near branches.
    double best = -1, bestT = 0;
    std::vector<double> C(static_cast<size_t>(dim)), bestC(static_cast<size_t>(dim));
    // A start that is not finite skips the local search and leaves the decision to the global one.
    if (std::isfinite(start)) {
        double x = std::min(std::max(start, t0), t1);
        if (ag_crv_newton_param(bs, P, &x, 20) == 0) {
            const double d2 = filteredFootDist2(bs, P, x, t0, t1, C.data());
            if (d2 >= 0) {
                best = d2;
                bestT = x;
                bestC = C;
            }
        }
    }
    double g = start;
    int flag = 0;
    if (ag_spline_closest_param(bs, P, &g, &flag) != 0) {
        const double d2 = filteredFootDist2(bs, P, g, t0, t1, C.data());
        // The roots turn squared distances into lengths, so the tolerance is a true distance. A
        // local foot at 5 yields to a global one at 3; one at 3 within the tolerance stays.
        if (d2 >= 0 && (best < 0 || std::sqrt(d2) < std::sqrt(best) - AG_TOL_PT)) {
            best = d2;
            bestT = g;
            bestC = C;
        }
    }
    if (best < 0)
        return 0;
    *t = bestT;
    if (out != nullptr)
        for (int i = 0; i < dim; ++i)
            out[i] = bestC[static_cast<size_t>(i)];
    return 1;
}

// Does for the splines of a curve what the spline search does for spans. The shared best lets a
// near spline rule out farther ones, and curve->bs ends on the winner. The parameter is the
// winning spline's own.
int ag_curve_closest_param_cb(AG_CURVE* curve, AG_CANDIDATE_CB cb, void* data, const double* P,
                              double* best, double* t, int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (curve == nullptr || curve->bs0 == nullptr || P == nullptr || best == nullptr ||
        !finitePoint(P, curve->dim))
        return 0;
    std::vector<AG_SPLINE*> splines;
    std::vector<double> dist;
    AG_SPLINE* s = curve->bs0;
    for (int i = 0; i < curve->nbs && s != nullptr; ++i, s = s->next) {
        AG_BOX* box = ag_box_of(s);
        splines.push_back(s);
        // A spline without a box gets distance 0, so it sorts to the front and is never pruned.
        dist.push_back(box != nullptr ? ag_box_point_dist2(box, P, curve->dim) : 0.0);
    }
    const int k = static_cast<int>(splines.size());
    std::vector<int> order(static_cast<size_t>(k));
    ag_sort_index(dist.data(), order.data(), k);
    int found = 0;
    for (int i = 0; i < k; ++i) {
        int j = order[static_cast<size_t>(i)];
        if (*best > -1 && dist[static_cast<size_t>(j)] > *best)
            break;
        int f = 0;
        if (ag_spline_closest_param_cb(splines[static_cast<size_t>(j)], cb, data, P, best, t, &f)) {
            curve->bs = splines[static_cast<size_t>(j)];
            found = 1;
        }
        if (f && flag != nullptr)
            *flag = 1;
    }
    return found;
}

int ag_curve_closest_param(AG_CURVE* curve, const double* P, double* t, int* flag) {
    double best = -2;
    return ag_curve_closest_param_cb(curve, ag_cb_default_candidates, nullptr, P, &best, t, flag);
}

int ag_spline_closest_foot(AG_SPLINE* bs, const double* Q, const double* P, double* t, int* flag) {
    if (bs == nullptr)
        return 0;
    // Room is taken for the custom-evaluator case, the larger need the span search allows for. The
    // buffer must outlive the search, since the callback hands out pointers into it.
    std::vector<double> feet(ag_perp_roots_room(bs->m, true));
    AG_PERP_FEET_DATA d{Q, bs->dim, feet.data()};
    double best = -2;
    return ag_spline_closest_param_cb(bs, ag_cb_perp_feet, &d, P, &best, t, flag);
}

int ag_curve_closest_foot(AG_CURVE* curve, const double* Q, const double* P, double* t, int* flag) {
    if (curve == nullptr || curve->bs0 == nullptr)
        return 0;
    // One buffer serves all splines of the curve, so it is sized for the highest degree among
    // them.
    int maxM = 1;
    AG_SPLINE* s = curve->bs0;
    for (int i = 0; i < curve->nbs && s != nullptr; ++i, s = s->next)
        maxM = s->m > maxM ? s->m : maxM;
    std::vector<double> feet(ag_perp_roots_room(maxM, true));
    AG_PERP_FEET_DATA d{Q, curve->dim, feet.data()};
    double best = -2;
    return ag_curve_closest_param_cb(curve, ag_cb_perp_feet, &d, P, &best, t, flag);
}

int ag_span_form_closest(AG_SPLINE* bs, const double* P, double* t) {
    if (bs == nullptr || bs->node0 == nullptr || bs->noden == nullptr || P == nullptr)
        return 0;
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    if (ag_spline_has_custom_eval(bs)) {
        // With a custom evaluator one perpendicular foot in the true domain is asked for. The ends
        // are not considered, so the answer is 0 when there is no foot.
        double r[1];
        int k = ag_spline_perp_params(P, bs, t0, t1, r, 1);
        if (k > 0 && t != nullptr)
            *t = r[0];
        return k > 0 ? 1 : 0;
    }
    const int ctype = bs->ctype;
    // The spline itself is relabelled as a power span on 0 to 1, its end knots being overwritten
    // in place. Type and knots must be restored before returning, as other nodes may share these
    // knots.
    bs->ctype = AG_CTYPE_POWER01;
    *bs->node0->t = 0;
    *bs->noden->t = 1;
    double u = 0;
    int r = ag_power_span_closest(bs, P, &u);
    bs->ctype = ctype;
    *bs->node0->t = t0;
    *bs->noden->t = t1;
    // u is relative to 0 to 1; the saved limits turn it back into the spline's parameter.
    if (r && t != nullptr)
        *t = t0 + (t1 - t0) * u;
    return r;
}

// Gives the index i with knots[i] <= t < knots[i+1]. Special answers are -2 for fewer than two
// knots, -1 before the first, count - 1 exactly at the last and count beyond it, so callers must
// limit the result before using it as an interval. For knots 0, 1, 2, 3, t = 1.5 gives 1 and t = 3
// gives 3.
int ag_knot_interval_find(double t, int count, const double* knots) {
    if (count < 2)
        return -2;
    if (t < knots[0])
        return -1;
    if (t < knots[1])
        return 0;
    if (t == knots[count - 1])
        return count - 1;
    if (t > knots[count - 1])
        return count;
    if (t >= knots[count - 2])
        return count - 2;
    int lo = 1, hi = count - 2;
    // Throughout the bisection knots[lo] <= t < knots[hi]. On a repeated knot this moves lo to its
    // last copy: for 0, 1, 1, 2, 3 and t = 1 the answer is 2.
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        if (t < knots[mid])
            hi = mid;
        else
            lo = mid;
    }
    while (lo + 1 < count && knots[lo + 1] == knots[lo])
        ++lo;
    return lo;
}

namespace {

double distance2At(void* ob, const double* P, double u, int dim, double* work) {
    // A failed evaluation counts as infinitely far, which makes the minimiser turn away from that
    // parameter.
    if (ag_eval_point(u, ob, work) < 0)
        return INFINITY;
    return ag_v_dist2(work, P, dim);
}

} // namespace

// Minimises squared distance by Brent's method, mixing parabola steps with golden sections. x must
// lie between a and c, which may come in either order, and fx must be the squared distance at x.
// Gives 0 when converged, 1 with the best parameter so far when the n steps run out, and -1 for an
// unsupported dimension.
int ag_brent_minimize(const double* P, double a, double x, double c, double fx, double* t, int n,
                      void* ob) {
    const int dim = ag_dim(ob);
    if (dim < 1 || dim > 32)
        return -1;
    if (n < 5)
        n = 5;
    double work[32];
    const double s = AG_SQRT_EPS;
    double lo = a < c ? a : c, hi = a < c ? c : a;
    const double x0 = x, a0 = lo, c0 = hi;
    // x is the best parameter so far, w the second best and v the one before; the parabola goes
    // through these three.
    double w = x, v = x, fw = fx, fv = fx;
    double d = 0.0, e = 0.0;
    for (int it = 0; it < n; ++it) {
        const double m = (lo + hi) / 2;
        // The start value and bracket width are part of the tolerance, so it does not shrink to
        // nothing when x approaches 0.
        const double tol1 = s * std::fabs(x) + s * (std::fabs(x0) + std::fabs(c0 - a0));
        const double tol2 = 2 * tol1;
        // True once both bracket ends lie within tol2 of x.
        if (std::fabs(x - m) <= tol2 - (hi - lo) / 2) {
            *t = x;
            return 0;
        }
        bool golden = true;
        if (std::fabs(e) > tol1) {
            double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2 * (q - r);
            if (q > 0)
                p = -p;
            else
                q = -q;
            double eOld = e;
            // The parabola step is taken only if it stays inside the bracket and is shorter than
            // half the step before last; otherwise a golden section keeps the bracket shrinking.
            if (!(std::fabs(p) >= std::fabs(q * eOld / 2) || p <= q * (lo - x) ||
                  p >= q * (hi - x))) {
                e = d;
                d = p / q;
                double u = x + d;
                // Evaluating almost on a bracket end would teach little, so the step becomes a
                // minimal one towards the middle.
                if (u - lo < tol2 || hi - u < tol2)
                    d = m >= x ? tol1 : -tol1;
                golden = false;
            }
        }
        if (golden) {
            // The larger part of the bracket is cut. With a bracket of 0 to 10 and x = 4, e is 6,
            // d is about 2.29 and the next try is at 6.29.
            e = x <= m ? hi - x : lo - x;
            d = 0.381966 * e;
        }
        double step = d;
        // Points closer than tol1 cannot be told apart by their distances, so the step is never
        // shorter.
        if (std::fabs(step) < tol1)
            step = step > 0 ? tol1 : -tol1;
        double u = x + step;
        double fu = distance2At(ob, P, u, dim, work);
        // When u is at least as good, the old x becomes a bracket end; otherwise u does. Either
        // way the best point stays inside.
        if (fu <= fx) {
            if (u < x)
                hi = x;
            else
                lo = x;
            v = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        } else {
            if (u < x)
                lo = u;
            else
                hi = u;
            if (fu <= fw) {
                v = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu <= fv) {
                v = u;
                fv = fu;
            }
        }
    }
    *t = x;
    return 1;
}

// Local search from *tp in two stages: tangent steps until a minimum is bracketed, then Brent's
// method. Gives 0 on success and 1 with the last parameter if the steps run out. Negative codes
// leave *tp alone: -1 for bad input or failed evaluation, -2 for a zero derivative, -3 and -4 when
// the bracket could not be refined.
int ag_crv_newton_param(void* ob, const double* P, double* tp, int n) {
    const int dim = ag_dim(ob);
    if (dim < 2 || dim > 16 || P == nullptr || tp == nullptr || std::isnan(*tp) ||
        !finitePoint(P, dim))
        return -1;
    const int k = ag_num_spans(ob);
    if (k < 1)
        return -1;
    std::vector<double> knots(static_cast<size_t>(k) + 1);
    if (ag_knots(ob, knots.data()) != k + 1)
        return -1;
    double t = ag_clamp(*tp, knots[0], knots[static_cast<size_t>(k)]);
    int i = ag_knot_interval_find(t, k + 1, knots.data());
    // At the last knot the lookup returns k, which starts no interval; the last real one is used.
    if (i >= k)
        i = k - 1;
    if (i < 0)
        i = 0;
    auto interval = [&](int idx, double& mid, double& h) {
        double a = knots[static_cast<size_t>(idx)], b = knots[static_cast<size_t>(idx) + 1];
        mid = (a + b) / 2;
        h = AG_SQRT_EPS * (b - a);
    };
    double mid, h;
    interval(i, mid, h);
    if (n < 5)
        n = 5;
    double C[16], D[16];
    double tA = t, dA = 0, tB = t, dB = 0;
    bool firstPositive = false, bracket = false;
    for (int j = 0;; ++j) {
        if (j >= n) {
            *tp = t;
            return 1;
        }
        // On a knot the two sides can have different derivatives. Choosing by the middle of the
        // interval takes the side that belongs to interval i.
        int r = t <= mid ? ag_eval_deriv(t, ob, C, D) : ag_eval_deriv_left(t, ob, C, D);
        if (r < 0)
            return -1;
        double q = ag_v_len2(D, dim);
        if (q == 0.0)
            return -2;
        // Projects P - C(t) on the tangent. For C(t) = (2t, 0), P = (6, 1) and t = 1, the step is
        // 4 * 2 / 4 = 2, leading to t = 3, the exact foot.
        double step = ag_v_diff_dot(P, C, D, dim) / q;
        if (std::fabs(step) <= h) {
            *tp = t;
            return 0;
        }
        // The step points out of the domain from its end, so the end itself is the answer.
        if ((t == knots[0] && step < 0) || (t == knots[static_cast<size_t>(k)] && step > 0)) {
            *tp = t;
            return 0;
        }
        double d = ag_v_dist2(C, P, dim);
        bool positive = step > 0;
        if (j == 0) {
            tA = t;
            dA = d;
            firstPositive = positive;
        } else if (j == 1) {
            tB = t;
            dB = d;
            bracket = d > dA || positive != firstPositive;
        } else {
            // A minimum has been passed when the distance grew or the step changed sign; it then
            // lies between the last two parameters.
            bracket = d > dB || positive != firstPositive;
            tA = tB;
            dA = dB;
            tB = t;
            dB = d;
        }
        if (bracket)
            break;
        t += step;
        const double lo = knots[static_cast<size_t>(i)], hi = knots[static_cast<size_t>(i) + 1];
        // A step may enter the neighbouring interval but not jump over it. With knots 0, 1, 2, 3,
        // a step from 0.5 to 2.4 stops at 2, so no piece of the curve is skipped.
        if (t < lo) {
            if (i == 0) {
                t = knots[0];
            } else {
                --i;
                t = std::fmax(t, knots[static_cast<size_t>(i)]);
            }
        } else if (t > hi) {
            if (i == k - 1) {
                t = knots[static_cast<size_t>(k)];
            } else {
                ++i;
                t = std::fmin(t, knots[static_cast<size_t>(i) + 1]);
            }
        }
        interval(i, mid, h);
    }
    if (tB < tA) {
        std::swap(tA, tB);
        std::swap(dA, dB);
    }
    double x = (tA + tB) / 2, dx = 0;
    bool found = false;
    // Brent's method needs an inner point nearer than both ends. Starting from the middle, x moves
    // half way towards the end on the side where the distance falls.
    for (int j = 0; j < n; ++j) {
        if (ag_eval_deriv(x, ob, C, D) < 0)
            return -1;
        dx = ag_v_dist2(C, P, dim);
        if (dx < dA && dx < dB) {
            found = true;
            break;
        }
        if (ag_v_diff_dot(P, C, D, dim) < 0)
            x = (x + tA) / 2;
        else
            x = (x + tB) / 2;
    }
    if (!found)
        return -3;
    double out = x;
    int r = ag_brent_minimize(P, tA, x, tB, dx, &out, n, ob);
    if (r != 0)
        return -4;
    *tp = out;
    return 0;
}

// With n above 0, *t is a start for the local search and a success there ends the work. Otherwise,
// or when that fails, the global search runs on the measured spline or curve. Failure codes differ
// by class and by whether a start was given, and leave *t unchanged.
int ag_crv_project_point(void* ob, const double* P, int n, double* t) {
    int id = ag_class_id(ob);
    if (ob == nullptr || id == 0 || P == nullptr || t == nullptr)
        return -1;
    void* measured = ob;
    bool reversed = false, closed = false;
    if (id == AG_TEDGE_ID) {
        auto* te = static_cast<AG_TEDGE*>(ob);
        measured = ag_tedge_measured_edge(te);
        if (measured == nullptr)
            return -1;
        reversed = te->revedge != 0;
    }
    int mid = ag_class_id(measured);
    if (mid == AG_SPLINE_ID)
        closed = ag_spline_form(static_cast<AG_SPLINE*>(measured)) > 0;
    else if (mid == AG_CURVE_ID)
        closed = ag_curve_form(static_cast<AG_CURVE*>(measured)) > 0;
    const bool hasStart = n > 0;
    const double ts = *t;
    if (hasStart) {
        double x = *t;
        if (ag_crv_newton_param(ob, P, &x, n) == 0) {
            *t = x;
            return 0;
        }
    }
    double x = ts;
    int flag = 0, found = 0;
    if (mid == AG_SPLINE_ID)
        found = ag_spline_closest_param(static_cast<AG_SPLINE*>(measured), P, &x, &flag);
    else if (mid == AG_CURVE_ID)
        found = ag_curve_closest_param(static_cast<AG_CURVE*>(measured), P, &x, &flag);
    if (!found) {
        if (id == AG_SPLINE_ID)
            return hasStart ? -2 : -5;
        if (id == AG_CURVE_ID || id == AG_TEDGE_ID)
            return hasStart ? -3 : -6;
        return hasStart ? -4 : -6;
    }
    // The global search ran on the edge's own geometry; a reversed use runs through it with the
    // sign of the parameter changed, so a foot at 3 becomes -3.
    if (reversed)
        x = -x;
    if (closed && hasStart) {
        double d[2];
        if (ag_domain(ob, d) == 0) {
            double L = d[1] - d[0];
            // On a closed curve both domain ends are the same point. If the answer sits on one end
            // and is more than 0.6 of the length from the start, the other end is reported: on 0
            // to 10 with a start of 9.8, an answer of 0 becomes 10. This keeps a walk along the
            // curve from jumping at the seam.
            if (std::fabs(x - ts) > 0.6 * L) {
                double tol = (L > 1 ? L : 1) * AG_TOL_T;
                if (std::fabs(x - d[0]) <= tol)
                    x = d[1];
                else if (std::fabs(x - d[1]) <= tol)
                    x = d[0];
            }
        }
    }
    *t = x;
    return 0;
}
