/*
 * Finds the knot span of a spline, or the piece of a curve, that holds a parameter, and remaps,
 * refines and matches the parameters of splines and curves. locate and locateSpline start from the
 * span or piece found last, kept in bs->node and curve->bs, and leave their result there, so
 * nearby queries are short. The remapping functions write through the shared knot records, once
 * per record. On top of them, curves are brought to a common domain, cut at each other's joints
 * and then matched piece by piece.
 */
#include "Components/Geometry/Kernel/agLocate.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineBlockPrivate.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <vector>

namespace {

bool usableForLocate(const AG_SPLINE* bs) {
    return bs != nullptr && bs->node0 != nullptr && bs->noden != nullptr &&
           bs->node0->t != nullptr && bs->noden->t != nullptr;
}

// Equal knots share one record, so a zero-length span shows as equal pointers, not equal values. A
// missing node or the last of the list also counts as having no span.
bool degenerate(const AG_CNODE* nd) {
    return nd == nullptr || nd->next == nullptr || nd->t == nd->next->t;
}

// Applies f to every distinct knot record of the list once.
template <class F> void eachRecord(AG_SPLINE* bs, F&& f) {
    // Starts at the list's first node rather than node0, so knots outside the domain are changed
    // as well. Nodes sharing a record are neighbours; visiting the second one too would apply the
    // map twice.
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
        if (nd->t != nullptr && (nd->prev == nullptr || nd->prev->t != nd->t))
            f(nd->t);
}

// Which span owns a knot: Left takes (t0, t1], Right takes [t0, t1), Closed takes both ends. With
// knots 0, 1, 2 and t = 1, Left gives the span 0..1 and Right 1..2, while Closed stays in the
// remembered span if that touches 1.
enum class Side { Closed, Left, Right };

// Leaves the start node of the found span in bs->node and returns 1. For t outside the domain, or
// on an end that side excludes, it returns 0 but still sets bs->node to the nearest proper span.
// An unusable spline, a NaN or a list with no proper span also gives 0.
int locate(double t, AG_SPLINE* bs, Side side) {
    if (!usableForLocate(bs) || std::isnan(t))
        return 0;
    AG_CNODE* N = bs->node != nullptr ? bs->node : bs->node0;
    if (N == bs->noden) {
        N = bs->noden->prev;
        bs->node = N;
    }
    // For this form t is shifted by whole periods into the domain. With domain 0..4, 9.5 becomes
    // 9.5 - 2 x 4 = 1.5 and -1 becomes 3; t equal to the last knot is left alone.
    if (ag_spline_form(bs) == 2) {
        double t0 = *bs->node0->t, t1 = *bs->noden->t, p = t1 - t0;
        if (p > 0) {
            if (t < t0)
                t += std::ceil((t0 - t) / p) * p;
            if (t > t1)
                t -= std::ceil((t - t1) / p) * p;
        }
    }
    // The remembered node is only a starting guess; one that is unlinked or begins a zero-length
    // span is replaced by node0.
    if (N == nullptr || N->next == nullptr || N->prev == nullptr || degenerate(N))
        N = bs->node0;
    if (degenerate(N)) {
        // A list that starts with zero-length spans: the first proper one.
        while (N != bs->noden && degenerate(N))
            N = N->next;
        if (N == bs->noden)
            return 0;
    }
    auto forward = [&](double x, const AG_CNODE* nd) {
        return side == Side::Right ? x >= *nd->next->t : x > *nd->next->t;
    };
    auto backward = [&](double x, const AG_CNODE* nd) {
        return side == Side::Left ? x <= *nd->t : x < *nd->t;
    };
    // With the nodes in list order in their block, the walks below become
    // bisections that stop at the same node.
    agPrivate::SplineBlock* block = agPrivate::splineBlockIntact(bs);
    // In a block, node0 sits in slot m - 1 and noden in slot m - 1 + n. A start outside that range
    // gives up the bisection, and the list walk does the work.
    const long iN = block != nullptr ? N - block->nodes : -1;
    if (block != nullptr && (iN < block->m - 1 || iN >= block->m - 1 + block->n))
        block = nullptr;
    if (forward(t, N)) {
        AG_CNODE* M = N->next;
        auto stop = [&](const AG_CNODE* q) { return side == Side::Right ? t < *q->t : t <= *q->t; };
        if (block != nullptr) {
            long lo = iN + 1, hi = block->m - 1 + block->n;
            // No stop at lo, a stop at hi unless it is the last node: every
            // probe below keeps that, so the search ends on the same node
            // whatever it probes. The first probes go where t falls if the
            // knots between are evenly spaced, with both neighbours, read
            // together: on such knots the search ends there.
            if (hi - lo > 2) {
                // Worked case: lo = 2, hi = 12, knots 0..10 evenly spaced, t = 3.4. Then f = 0.34
                // and g = 2 + 1 + 3 = 6, where the knot is 4. The search stops there but not at
                // slot 5, so lo = 5, hi = 6 and no bisection is left.
                const double a = *block->nodes[lo].t, b = *block->nodes[hi].t;
                double f = (t - a) / (b - a);
                f = f >= 0.0 ? (f <= 1.0 ? f : 1.0) : 0.0;
                long g = lo + 1 + static_cast<long>(f * static_cast<double>(hi - lo));
                g = g < hi - 1 ? g : hi - 1;
                const bool before = stop(block->nodes + g - 1), at = stop(block->nodes + g),
                           after = stop(block->nodes + g + 1);
                if (at) {
                    hi = g;
                    lo = before ? lo : g - 1;
                } else {
                    lo = g;
                    hi = after ? g + 1 : hi;
                }
            }
            while (hi - lo > 1) {
                const long mid = lo + (hi - lo) / 2;
                if (stop(block->nodes + mid))
                    hi = mid;
                else
                    lo = mid;
            }
            M = block->nodes + hi;
        }
        // After a bisection this loop ends at once; without a block it is the whole search.
        while (!stop(M) && M != bs->noden)
            M = M->next;
        AG_CNODE* start = M->prev;
        // Only a walk that reached noden without stopping can end behind zero-length spans; step
        // back to one with length.
        while (degenerate(start) && start != bs->node0)
            start = start->prev;
        bs->node = start;
        return stop(M) ? 1 : 0;
    }
    if (backward(t, N)) {
        auto stop = [&](const AG_CNODE* q) { return side == Side::Left ? t > *q->t : t >= *q->t; };
        if (block != nullptr) {
            // Here the invariant is reversed: stop holds at lo and not at hi. If it fails even at
            // node0, t lies before the domain and the bisection is skipped, leaving N on node0.
            long lo = block->m - 1, hi = iN;
            if (stop(block->nodes + lo)) {
                while (hi - lo > 1) {
                    const long mid = lo + (hi - lo) / 2;
                    if (stop(block->nodes + mid))
                        lo = mid;
                    else
                        hi = mid;
                }
            }
            N = block->nodes + lo;
        }
        while (!stop(N) && N != bs->node0)
            N = N->prev;
        while (degenerate(N) && N->next != bs->noden)
            N = N->next;
        bs->node = N;
        return stop(N) ? 1 : 0;
    }
    bs->node = N;
    return 1;
}

double locateFirstKnot(const AG_SPLINE* bs) {
    return *bs->node0->t;
}
double locateLastKnot(const AG_SPLINE* bs) {
    return *bs->noden->t;
}

} // namespace

// Counts changes of knot record between node0 and noden: with knots 0, 1, 1, 2 there are n = 3
// steps but 2 spans.
int ag_spline_num_spans(const AG_SPLINE* bs) {
    if (bs == nullptr)
        return 0;
    if (bs->n <= 1)
        return bs->n;
    int count = 0;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next)
        if (nd->next != nullptr && nd->t != nd->next->t)
            ++count;
    return count;
}

int ag_curve_num_spans(const AG_CURVE* curve) {
    if (curve == nullptr)
        return 0;
    int total = 0;
    AG_SPLINE* s = curve->bs0;
    // nbs bounds the walk because the pieces can form a ring that leads back to bs0.
    for (int i = 0; i < curve->nbs && s != nullptr; ++i, s = s->next)
        total += ag_spline_num_spans(s);
    return total;
}

AG_CNODE* ag_spline_last_node(const AG_SPLINE* bs) {
    if (bs == nullptr || bs->noden == nullptr)
        return nullptr;
    AG_CNODE* nd = bs->noden;
    while (nd->next != nullptr)
        nd = nd->next;
    return nd;
}

double* ag_spline_last_point(const AG_SPLINE* bs) {
    if (bs == nullptr)
        return nullptr;
    AG_CNODE* nd = ag_cnode_step(bs->noden, bs->m - 1);
    return nd != nullptr ? nd->Pw : nullptr;
}

// Moves k distinct knots forward and counts the nodes passed. For records a, b, b, c, starting at
// a with index 5 and k = 2, the first b gives 6, its twin 7 and c 8. At the end of the list it
// stops early with the index reached.
int ag_cnode_index_after(const AG_CNODE* node, int k, int index) {
    if (node == nullptr)
        return 0;
    const AG_CNODE* nd = node;
    for (int i = 0; i < k && nd != nullptr; ++i) {
        while (nd->next != nullptr && nd->next->t == nd->t) {
            nd = nd->next;
            ++index;
        }
        if (nd->next == nullptr)
            break;
        nd = nd->next;
        ++index;
    }
    return index;
}

int ag_spline_locate_span(double t, AG_SPLINE* bs) {
    return locate(t, bs, Side::Closed);
}
int ag_spline_locate_span_left(double t, AG_SPLINE* bs) {
    return locate(t, bs, Side::Left);
}
int ag_spline_locate_span_right(double t, AG_SPLINE* bs) {
    return locate(t, bs, Side::Right);
}

// Unlike locate, it returns the node, leaves bs->node alone and may rewrite *tp with the wrapped
// parameter. With form 0, a parameter outside the domain gets the first or last span, not a
// failure.
AG_CNODE* ag_spline_find_span(AG_SPLINE* bs, double* tp) {
    if (!usableForLocate(bs) || tp == nullptr || bs->node0->next == nullptr ||
        bs->noden->prev == nullptr)
        return nullptr;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
        if (nd->t == nullptr)
            return nullptr;
    double t = *tp;
    const double t0 = locateFirstKnot(bs), t1 = locateLastKnot(bs);
    // The last knot itself wraps to the first, which locate does not do. With domain 1..4 and t =
    // 0.5, fmod gives -0.5, raised to 2.5, so t becomes 3.5.
    if (ag_spline_form(bs) != 0 && (t < t0 || t >= t1) && t1 > t0) {
        double r = std::fmod(t - t0, t1 - t0);
        if (r < 0)
            r += t1 - t0;
        t = t0 + r;
        *tp = t;
    }
    AG_CNODE* last = bs->noden->prev;
    if (t < *bs->node0->next->t)
        return bs->node0;
    if (t >= *last->t)
        return last;
    AG_CNODE* N;
    if (bs->node != nullptr) {
        N = bs->node;
        if (*N->t < *bs->node0->t || N->next == nullptr)
            N = bs->node0;
        else if (*N->t > *last->t || N == bs->noden)
            N = last;
    } else {
        N = 2 * t <= t0 + t1 ? bs->node0 : last;
    }
    // One step budget for both walks, larger than the n + 2m - 1 knots, so they end whatever the
    // links hold.
    int guard = bs->n + 2 * bs->m + 4;
    while (guard-- > 0 && t < *N->t && N->prev != nullptr)
        N = N->prev;
    while (guard-- > 0 && N != last && N->next != nullptr && t >= *N->next->t)
        N = N->next;
    while (N->next != nullptr && N->next->t == N->t && N != last)
        N = N->next;
    return N;
}

namespace {

// Finds the piece containing t and leaves it in curve->bs; the span inside it is not looked up. At
// a joint, Left gives the earlier piece and Right the later. Beyond the curve's ends it returns 0
// with curve->bs on the end piece.
int locateSpline(double t, AG_CURVE* curve, Side side) {
    if (curve == nullptr || curve->bs0 == nullptr || std::isnan(t))
        return 0;
    AG_SPLINE* S = curve->bs != nullptr ? curve->bs : curve->bs0;
    if (!usableForLocate(S))
        return 0;
    if (ag_spline_form(S) == 2) {
        double t0 = locateFirstKnot(S), t1 = locateLastKnot(S);
        ag_wrap_param(t0, t1, &t);
    }
    auto beyond = [&](AG_SPLINE* s) {
        return side == Side::Right ? t >= locateLastKnot(s) : t > locateLastKnot(s);
    };
    auto before = [&](AG_SPLINE* s) {
        return side == Side::Left ? t <= locateFirstKnot(s) : t < locateFirstKnot(s);
    };
    int guard = curve->nbs + 2;
    if (beyond(S)) {
        while (guard-- > 0) {
            AG_SPLINE* next = S->next;
            if (next == nullptr || next == curve->bs0) {
                curve->bs = S;
                return 0;
            }
            S = next;
            if (!usableForLocate(S))
                return 0;
            if (!beyond(S)) {
                curve->bs = S;
                return 1;
            }
        }
        curve->bs = S;
        return 0;
    }
    if (before(S)) {
        while (guard-- > 0 && S != curve->bs0) {
            S = S->prev;
            if (S == nullptr || !usableForLocate(S))
                return 0;
            if (!before(S)) {
                curve->bs = S;
                return 1;
            }
        }
        curve->bs = curve->bs0;
        return before(curve->bs0) ? 0 : 1;
    }
    curve->bs = S;
    return 1;
}

} // namespace

int ag_curve_locate_spline(double t, AG_CURVE* curve) {
    return locateSpline(t, curve, Side::Closed);
}
int ag_curve_locate_spline_left(double t, AG_CURVE* curve) {
    return locateSpline(t, curve, Side::Left);
}
int ag_curve_locate_spline_right(double t, AG_CURVE* curve) {
    return locateSpline(t, curve, Side::Right);
}

void ag_spline_reparam(AG_SPLINE* bs, double a, double b) {
    if (!usableForLocate(bs))
        return;
    const double t0 = locateFirstKnot(bs), t1 = locateLastKnot(bs);
    // A zero-length domain cannot be mapped: the spline stays as it is.
    if (!(t1 - t0 != 0.0) || !std::isfinite(a) || !std::isfinite(b))
        return;
    // For a domain 2..6 mapped to 0..1, knot 3 has f = 0.25 and becomes 0.25. The two end knots
    // are then set outright, so that rounding in the blend cannot shift them.
    eachRecord(bs, [&](double* u) {
        double f = (*u - t0) / (t1 - t0);
        *u = a * (1 - f) + b * f;
    });
    *bs->node0->t = a;
    *bs->noden->t = b;
}

void ag_spline_knots_to_unit(AG_SPLINE* bs) {
    if (!usableForLocate(bs))
        return;
    const double t0 = locateFirstKnot(bs), t1 = locateLastKnot(bs);
    double L = t1 - t0;
    if (L < AG_EPS)
        L = 1;
    eachRecord(bs, [&](double* u) { *u = (*u - t0) / L; });
    *bs->node0->t = 0;
    *bs->noden->t = 1;
}

void ag_spline_knots_from_unit(AG_SPLINE* bs, double a, double b) {
    if (!usableForLocate(bs))
        return;
    eachRecord(bs, [&](double* u) { *u = a * (1 - *u) + b * *u; });
    *bs->node0->t = a;
    *bs->noden->t = b;
}

// Maps u to u / (x + (1 - x)u), which fixes 0 and 1, and changes the weights to keep the curve's
// shape. Needs knots already on 0..1 and x above 0. With x = 2, the knot 0.5 moves to 0.5 / 1.5 =
// 1/3. A non-rational spline comes out rational.
int ag_spline_moebius_unit(double x, AG_SPLINE* bs) {
    if (!usableForLocate(bs) || bs->m < 1 || bs->m > 32 || !(x > 0))
        return 0;
    const int rat = bs->rat;
    if (rat == 0 && ag_spline_make_rational(bs) == 0)
        return 0;
    // The weight must be stored apart from the coordinates before it is scaled, or the points
    // would move.
    ag_spline_to_nonhomogeneous(bs);
    // Map the interior knots.
    std::vector<double> mapped;
    std::vector<int> mult;
    // mapped and mult run in parallel: a value and a multiplicity for each distinct interior knot.
    // Skipping the repeats also keeps a shared record from being mapped twice.
    for (AG_CNODE* nd = bs->node0->next; nd != nullptr && nd != bs->noden; nd = nd->next) {
        if (nd->prev->t == nd->t) {
            mult.back()++;
            continue;
        }
        double u = *nd->t;
        *nd->t = u / (x + (1 - x) * u);
        mapped.push_back(*nd->t);
        mult.push_back(1);
    }
    const int m = bs->m;
    // A helper Bezier of degree m with the values 1, x, x^2 up to x^m; inserting the mapped knots
    // into it yields the factor for each weight of bs.
    AG_SPLINE* w = ag_spline_new_bezier(m, 0, 0, 1);
    if (w == nullptr)
        return 0;
    double xp = 1.0;
    AG_CNODE* q = w->node0;
    for (int i = 0; i <= m && q != nullptr; ++i, q = q->next) {
        q->Pw[0] = xp;
        xp *= x;
    }
    for (size_t i = 0; i < mapped.size(); ++i)
        ag_spline_insert_knot(mapped[i], mult[i], w, AG_TOL_T);
    // If n differs, factors and weights do not pair up, so the weights are left alone and 0 is
    // returned.
    int ok = w->n == bs->n ? 1 : 0;
    if (ok) {
        AG_CNODE* p = bs->node0;
        q = w->node0;
        for (; p != nullptr && q != nullptr; p = p->next, q = q->next)
            p->Pw[bs->dim] *= q->Pw[0];
    }
    ag_spline_free(&w);
    if (rat == AG_RAT_HOMOGENEOUS)
        ag_spline_to_homogeneous(bs);
    return ok;
}

int ag_spline_moebius(AG_SPLINE* bs, double x) {
    if (!usableForLocate(bs))
        return 0;
    const double t0 = locateFirstKnot(bs), t1 = locateLastKnot(bs);
    // The unit version works only on 0..1; the old domain is put back whether or not it succeeds.
    ag_spline_knots_to_unit(bs);
    int r = ag_spline_moebius_unit(x, bs);
    ag_spline_knots_from_unit(bs, t0, t1);
    return r;
}

int ag_spline_set_end_weights(AG_SPLINE* bs, double a, double b) {
    if (!usableForLocate(bs) || bs->m < 1)
        return 0;
    AG_CNODE* last = ag_cnode_step(bs->noden, bs->m - 1);
    if (last == nullptr)
        return 0;
    double c = 1, d = 1;
    if (bs->rat != 0) {
        c = bs->node0->Pw[bs->dim];
        d = last->Pw[bs->dim];
    }
    if (a == 1 && b == 1 && c == 1 && d == 1)
        return 1;
    if (!(a > 0 && b > 0 && c > 0 && d > 0))
        return 0;
    // The Moebius map multiplies the last weight by g^m and keeps the first; scaling by a / c then
    // has to turn d g^m into b. With m = 2, a = c = d = 1 and b = 4, g = 2. The logarithm is why
    // the weights must be positive.
    double g = std::exp(std::log(b / (d * a / c)) / bs->m);
    if (ag_spline_moebius(bs, g) == 0)
        return 0;
    c = bs->node0->Pw[bs->dim];
    for (AG_CNODE* nd = bs->node0->next; nd != nullptr && nd != last; nd = nd->next)
        nd->Pw[bs->dim] *= a / c;
    bs->node0->Pw[bs->dim] = a;
    last->Pw[bs->dim] = b;
    return 1;
}

int ag_spline_moebius_move(AG_SPLINE* bs, double a, double b) {
    if (!usableForLocate(bs))
        return 0;
    const double t0 = locateFirstKnot(bs), t1 = locateLastKnot(bs);
    // Solves for the x that carries a to b: on 0..1 with a = 0.5 and b = 1/3, x = (1/2 x 2/3) /
    // (1/2 x 1/3) = 2. An x that is not positive, as for a on the first knot and b inside, is
    // refused with 0; x = 1 leaves the knots in place.
    double den = (t1 - a) * (b - t0);
    double x = den != 0.0 ? (a - t0) * (t1 - b) / den : 1.0;
    if (a == b)
        x = 1.0;
    return ag_spline_moebius(bs, x);
}

double ag_spline_polygon_length(const AG_SPLINE* bs) {
    if (bs == nullptr || bs->node0 == nullptr || bs->dim <= 0)
        return 0.0;
    double L = 0.0;
    for (AG_CNODE* nd = bs->node0; nd->next != nullptr; nd = nd->next)
        if (nd->Pw != nullptr && nd->next->Pw != nullptr)
            L += ag_v_dist(nd->Pw, nd->next->Pw, bs->dim);
    return L;
}

void ag_spline_reparam_polygon(AG_SPLINE* bs, int byLength, int evenSpeed, int removeKnots,
                               double tol) {
    if (!usableForLocate(bs))
        return;
    if (byLength) {
        double L = ag_spline_polygon_length(bs);
        if (L <= 0)
            return;
        ag_spline_reparam(bs, 0, L);
    }
    const int dim = bs->dim;
    // P, DL and DR are fixed arrays of 64, hence the limit on dim.
    if (evenSpeed && dim >= 1 && dim <= 64) {
        const double s0 = locateFirstKnot(bs), s1 = locateLastKnot(bs);
        for (AG_CNODE* nd = bs->node0->next; nd != nullptr && nd != bs->noden; nd = nd->next) {
            if (nd->prev->t == nd->t)
                continue;
            int mult = 0;
            for (AG_CNODE* q = nd; q != nullptr && q->t == nd->t; q = q->next)
                ++mult;
            // Below multiplicity m the first derivative is continuous, so there is no jump to look
            // at.
            if (mult < bs->m)
                continue;
            double u = *nd->t;
            double P[64], DL[64], DR[64];
            if (ag_eval_deriv_left(u, bs, P, DL) < 0 || ag_eval_deriv(u, bs, P, DR) < 0)
                continue;
            double left = ag_v_len2(DL, dim), right = ag_v_len2(DR, dim);
            if (!(left > 0 && right > 0))
                continue;
            double r = std::sqrt(left / right);
            double t1 = locateLastKnot(bs);
            if (std::fabs((t1 - u) * (1 - r)) > AG_TOL_T) {
                bool past = false;
                for (AG_CNODE* q = ag_spline_first_node(bs); q != nullptr; q = q->next) {
                    if (q->t == nd->t) {
                        past = true;
                        continue;
                    }
                    if (!past || (q->prev != nullptr && q->prev->t == q->t))
                        continue;
                    *q->t = u + r * (*q->t - u);
                }
            }
        }
        // Moving the later knots shifts the end of the domain; this maps it back to s0..s1.
        if (std::fabs(locateLastKnot(bs) - s1) > AG_TOL_T)
            ag_spline_reparam(bs, s0, s1);
    }
    if (removeKnots) {
        AG_CNODE* nd = bs->node0->next;
        while (nd != nullptr && nd != bs->noden) {
            int mult = 0;
            for (AG_CNODE* q = nd; q != nullptr && q->t == nd->t; q = q->next)
                ++mult;
            // Taken before the removals, which can delete the nodes of this run.
            AG_CNODE* after = ag_cnode_step(nd, mult);
            bs->node = nd;
            for (int i = 0; i < mult; ++i)
                if (ag_spline_remove_knot_at(bs, tol, 1) == 0)
                    break;
            nd = after;
        }
        bs->node = bs->node0;
    }
    ag_spline_form_reset(bs);
    ag_spline_retype(bs);
}

void ag_curve_reparam(AG_CURVE* curve, double a, double b) {
    if (curve == nullptr || curve->bs0 == nullptr || !usableForLocate(curve->bs0))
        return;
    // The pieces form a ring, so the one before bs0 is the last.
    AG_SPLINE* last = curve->nbs <= 1 ? curve->bs0 : curve->bs0->prev;
    if (!usableForLocate(last))
        return;
    const double T0 = locateFirstKnot(curve->bs0), T1 = locateLastKnot(last);
    if (!(T1 - T0 != 0.0))
        return;
    AG_SPLINE* s = curve->bs0;
    // One map for the whole curve keeps the joints matched: pieces 0..1 and 1..4 sent to 0..1 both
    // get 0.25 at their joint.
    for (int i = 0; i < curve->nbs && s != nullptr; ++i, s = s->next)
        eachRecord(s, [&](double* u) {
            double f = (*u - T0) / (T1 - T0);
            *u = a * (1 - f) + b * f;
        });
    *curve->bs0->node0->t = a;
    *last->noden->t = b;
}

// Returns 0, or -(i + 1) when the split at params[i] fails; earlier splits stay. A parameter
// within tol of a joint or end, or outside the curve, is passed over. A negative tol asks for
// AG_TOL_T scaled by the domain length, or by 1 if that is larger.
int ag_curve_split_at_params(AG_CURVE* curve, double tol, int count, const double* params) {
    if (curve == nullptr || curve->bs0 == nullptr)
        return 0;
    if (tol < 0) {
        double d[2];
        double L = ag_domain(curve, d) == 0 ? d[1] - d[0] : 1.0;
        tol = (L > 1 ? L : 1) * AG_TOL_T;
    }
    for (int i = 0; i < count; ++i) {
        double t = params[i];
        AG_SPLINE* s = curve->bs0;
        for (int j = 0; j < curve->nbs && s != nullptr; ++j, s = s->next) {
            if (t > locateFirstKnot(s) + tol && t < locateLastKnot(s) - tol) {
                // The split returns the part before t, and s goes on as the part after it, so bs0
                // must move when the first piece is cut. Cutting 0..4 at 1 leaves s as 1..4, where
                // a later 3 is found.
                AG_SPLINE* before = ag_spline_split(s, t);
                if (before == nullptr)
                    return -(i + 1);
                curve->nbs++;
                if (s == curve->bs0)
                    curve->bs0 = before;
                break;
            }
        }
    }
    return 0;
}

int ag_curves_split_common(int count, AG_CURVE** curves) {
    if (count < 1 || curves == nullptr)
        return 0;
    for (int i = 0; i < count; ++i)
        if (curves[i] == nullptr || curves[i]->bs0 == nullptr)
            return -(i + 1);
    double d0[2];
    if (ag_domain(curves[0], d0) != 0)
        return -1;
    double L = d0[1] - d0[0];
    double tol = (L > 1 ? L : 1) * AG_TOL_T;
    bool differ = false;
    for (int i = 1; i < count; ++i) {
        double d[2];
        if (ag_domain(curves[i], d) != 0 || std::fabs(d[0] - d0[0]) > tol ||
            std::fabs(d[1] - d0[1]) > tol)
            differ = true;
    }
    // If any domain differs, all are replaced by 0..1, so this call may change the parameters of
    // the curves and not just cut them.
    if (differ) {
        for (int i = 0; i < count; ++i)
            ag_curve_reparam(curves[i], 0, 1);
        tol = AG_TOL_T;
    }
    std::vector<double> breaks;
    for (int i = 0; i < count; ++i) {
        // Inner joints only: the last knot of each piece but the final one. If one curve has a
        // single joint at 0.25 and another one at 0.5, breaks holds both and each of the two ends
        // with three pieces.
        std::vector<double> own;
        AG_SPLINE* s = curves[i]->bs0;
        for (int j = 0; j + 1 < curves[i]->nbs && s != nullptr; ++j, s = s->next)
            own.push_back(locateLastKnot(s));
        std::vector<double> merged(breaks.size() + own.size());
        int k = ag_merge_sorted_tol(tol, breaks.data(), static_cast<int>(breaks.size()), own.data(),
                                    static_cast<int>(own.size()), merged.data());
        merged.resize(static_cast<size_t>(k));
        breaks.swap(merged);
    }
    for (int i = 0; i < count; ++i)
        if (ag_curve_split_at_params(curves[i], tol, static_cast<int>(breaks.size()),
                                     breaks.data()) != 0)
            return -(i + 1);
    return 0;
}

// Returns 1 when the pieces, degrees or knots of some curve were changed; 0 means either that
// nothing had to be done or that the curves could not be prepared.
int ag_curves_make_compatible(int count, AG_CURVE** curves) {
    if (count < 2 || curves == nullptr)
        return 0;
    for (int i = 0; i < count; ++i)
        if (curves[i] == nullptr || curves[i]->bs0 == nullptr)
            return 0;
    std::vector<int> before(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        before[static_cast<size_t>(i)] = curves[i]->nbs;
    if (ag_curves_split_common(count, curves) != 0)
        return 0;
    bool changed = false;
    for (int i = 0; i < count; ++i)
        if (curves[i]->nbs != before[static_cast<size_t>(i)])
            changed = true;
    // Walking the smallest count of pieces keeps every curve within its own list.
    int pieces = curves[0]->nbs;
    for (int i = 1; i < count; ++i)
        pieces = curves[i]->nbs < pieces ? curves[i]->nbs : pieces;
    // The pieces of the first curve gain the knots of every other curve;
    // with more than two curves a second pass hands them back.
    std::vector<AG_SPLINE*> cur(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        cur[static_cast<size_t>(i)] = curves[i]->bs0;
    for (int k = 0; k < pieces; ++k) {
        AG_SPLINE* F = cur[0];
        // With curves A, B and C, the first pass gives A the knots of B and then of C, but B was
        // handled before A had those of C; the second pass supplies them.
        for (int pass = 0; pass < (count > 2 ? 2 : 1); ++pass)
            for (int i = 1; i < count; ++i) {
                AG_SPLINE* G = cur[static_cast<size_t>(i)];
                if (F->m == G->m && F->rat == G->rat && ag_splines_same_knots(F, G))
                    continue;
                ag_splines_make_compatible_tol(F, G);
                changed = true;
            }
        for (int i = 0; i < count; ++i)
            cur[static_cast<size_t>(i)] = cur[static_cast<size_t>(i)]->next;
    }
    if (changed)
        for (int i = 0; i < count; ++i)
            ag_curve_box_reset(curves[i]);
    return changed ? 1 : 0;
}
