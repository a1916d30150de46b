/*
 * Prepares the parameter-plane curves of a run of trimming edges so that each piece runs one way
 * in u and in v. The ends of neighbouring curves are joined first, by moving control points or by
 * inserting an edge along a surface pole; this comes first because it moves end points and can add
 * edges to the run. Each spline is then split at its turns, found span by span on Bezier copies.
 * Pieces whose control polygons still wander get extra knots. An edge is marked mono only if its
 * polygons pass too; the end point boxes in agLowestCross.cpp depend on such pieces.
 */
#include "Components/Geometry/Projection/agMonoPedges.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Used as an absolute bound on coordinate differences. Values closer than this are taken for equal
// up to rounding and are made exactly equal.
constexpr double kRelZero = 2.220446049250313e-15;
// Limits the insertion passes, so that a polygon which never settles cannot add knots for ever.
constexpr int kMaxRefineCalls = 32;

// Plain coordinate k of a control point (rational points divided out).
double mpGet(const AG_CNODE* nd, int k, int rat, int dim) {
    if (rat == AG_RAT_HOMOGENEOUS) {
        const double w = nd->Pw[dim];
        return w != 0.0 ? nd->Pw[k] / w : nd->Pw[k];
    }
    return nd->Pw[k];
}

// The inverse of mpGet: a homogeneous point stores the coordinate times its weight, so the plain
// value x has to be multiplied first.
void mpSet(AG_CNODE* nd, int k, double x, int rat, int dim) {
    nd->Pw[k] = rat == AG_RAT_HOMOGENEOUS ? x * nd->Pw[dim] : x;
}

// There are n + m control points but noden is the node at the end of the domain, so the last point
// lies m - 1 nodes further on.
AG_CNODE* mpLastCtl(AG_SPLINE* bs) {
    return ag_cnode_step(bs->noden, bs->m - 1);
}

AG_CURVE* mpCurve(AG_TEDGE* te) {
    auto* c = te != nullptr ? static_cast<AG_CURVE*>(te->pedge) : nullptr;
    return c != nullptr && c->id == AG_CURVE_ID && c->bs0 != nullptr ? c : nullptr;
}

bool mpUsable(const AG_SPLINE* bs) {
    if (bs == nullptr || bs->dim != 2 || bs->m < 1 || bs->n < 1 || bs->node0 == nullptr ||
        bs->noden == nullptr)
        return false;
    // The chain is walked to make sure that all n + m nodes exist and hold finite values. Positive
    // weights are required because a monotone polygon vouches for a monotone curve only then.
    int count = 0;
    for (const AG_CNODE* nd = bs->node0; nd != nullptr && count < bs->n + bs->m;
         nd = nd->next, ++count) {
        if (nd->Pw == nullptr || nd->t == nullptr || !std::isfinite(*nd->t) ||
            !std::isfinite(nd->Pw[0]) || !std::isfinite(nd->Pw[1]))
            return false;
        if (bs->rat != 0 && !(nd->Pw[2] > 0.0))
            return false;
    }
    return count == bs->n + bs->m;
}

void mpResetBox(void* ob) {
    if (ob != nullptr)
        (void)ag_box_reset(ob);
}

// Power-basis coefficients (ascending) of a Bernstein polynomial.
std::vector<double> mpToPower(const std::vector<double>& b) {
    const int m = static_cast<int>(b.size()) - 1;
    std::vector<double> c(b.size(), 0.0);
    auto binom = [](int n, int k) {
        double r = 1.0;
        for (int i = 1; i <= k; ++i)
            r = r * (n - k + i) / i;
        return r;
    };
    for (int k = 0; k <= m; ++k) {
        double s = 0.0;
        for (int i = 0; i <= k; ++i)
            s += ((k - i) % 2 == 0 ? 1.0 : -1.0) * binom(k, i) * b[static_cast<size_t>(i)];
        c[static_cast<size_t>(k)] = binom(m, k) * s;
    }
    return c;
}

// The Bezier copy of the span [a, b] of bs (one span, clamped).
AG_SPLINE* mpSpanBezier(AG_SPLINE* bs, double a, double b) {
    return ag_spline_extract(a, b, bs);
}

void mpFree(AG_SPLINE*& bs) {
    if (bs != nullptr) {
        // ag_free takes the address of an untyped pointer, so a local copy is passed and the
        // caller's pointer is cleared by hand.
        void* ob = bs;
        ag_free(&ob);
        bs = nullptr;
    }
}

// Whether the polygon of the span from node nd (m + 1 points) runs one way
// in both coordinates.
bool mpSpanMono(AG_SPLINE* bs, AG_CNODE* nd, double tol) {
    return ag_cpoly_mono(bs->m, tol, nd, 0, bs->rat, bs->dim) != 0 &&
           ag_cpoly_mono(bs->m, tol, nd, 1, bs->rat, bs->dim) != 0;
}

bool mpPolygonMono(AG_SPLINE* bs, double tol) {
    return ag_cpoly_mono(bs->n + bs->m - 1, tol, bs->node0, 0, bs->rat, bs->dim) != 0 &&
           ag_cpoly_mono(bs->n + bs->m - 1, tol, bs->node0, 1, bs->rat, bs->dim) != 0;
}

} // namespace

// Looks at m legs, that is m + 1 points, and returns 1 for rising, -1 for falling, 0 for a change
// of direction and 2 when no leg reaches tol. Short legs are ignored one by one. The values 0, 1,
// 1, 3 give 1, while 0, 2, 1 give 0.
int ag_cpoly_mono(int m, double tol, AG_CNODE* first, int coord, int rat, int dim) {
    int dir = 0;
    bool any = false;
    AG_CNODE* nd = first;
    for (int i = 0; i < m && nd != nullptr && nd->next != nullptr; ++i, nd = nd->next) {
        const double d = mpGet(nd->next, coord, rat, dim) - mpGet(nd, coord, rat, dim);
        if (std::fabs(d) < tol)
            continue;
        const int s = d > 0 ? 1 : -1;
        if (any && s != dir)
            return 0;
        dir = s;
        any = true;
    }
    return any ? dir : 2;
}

// Returns the direction of the first leg longer than tol, counted from the start for end 0 and
// from the finish otherwise. The sign refers to rising parameter at both ends: 0, 2, 2, 1 gives 1
// at the start and -1 at the finish. 0 means that every leg is short.
int ag_cpoly_end_dir(int m, int end, double tol, AG_CNODE* first, int coord, int rat, int dim) {
    std::vector<double> x;
    AG_CNODE* nd = first;
    for (int i = 0; i <= m && nd != nullptr; ++i, nd = nd->next)
        x.push_back(mpGet(nd, coord, rat, dim));
    const int n = static_cast<int>(x.size()) - 1;
    for (int j = 0; j < n; ++j) {
        const int i = end == 0 ? j : n - 1 - j;
        const double a = x[static_cast<size_t>(i)], b = x[static_cast<size_t>(i + 1)];
        if (b - tol > a)
            return 1;
        if (b + tol < a)
            return -1;
    }
    return 0;
}

// The span is brought to Bezier form, the zero of its derivative is found and mapped to the knot
// interval. The result is not limited to the span: a monotone span yields a parameter outside it,
// which the caller has to test.
double ag_bs_quad_extremum(AG_CNODE* node, int coord, int rational, int root) {
    // The three control points of the span and the knots around it.
    if (node == nullptr || node->next == nullptr || node->next->next == nullptr)
        return 0.0;
    AG_CNODE* n1 = node->next;
    AG_CNODE* n2 = n1->next;
    const double t0 = *node->t, t1 = *n1->t;
    const double* ts = node->prev != nullptr ? node->prev->t : node->t;
    const double* te = n2->t;
    double b0 = node->Pw[coord], b1 = n1->Pw[coord], b2 = n2->Pw[coord];
    if (rational == 0) {
        // Nodes of a multiple knot can share one knot value, hence the test on the pointer before
        // the one on the number. If the preceding knot is different, the first Bezier point is a
        // blend of the first two control points; on a repeated knot the control point already is
        // that point.
        if (ts != node->t && *ts != t0) {
            const double a = (t0 - *ts) / (t1 - *ts);
            b0 = b1 * a + b0 * (1 - a);
        }
        if (te != n1->t && *te != t1) {
            const double a = (t1 - t0) / (*te - t0);
            b2 = b2 * a + b1 * (1 - a);
        }
        // The derivative vanishes where (1 - s)(b1 - b0) + s (b2 - b1) = 0. For 0, 2, 1 this is s
        // = -2 / -3 = 2/3. A zero denominator means evenly spaced values without an extremum, and
        // the middle of the span is returned.
        const double den = b0 - 2 * b1 + b2;
        const double s = den != 0.0 ? (b0 - b1) / den : 0.5;
        return t0 + s * (t1 - t0);
    }
    double w0 = node->Pw[2], w1 = n1->Pw[2], w2 = n2->Pw[2];
    if (ts != node->t && *ts != t0) {
        const double a = (t0 - *ts) / (t1 - *ts);
        // Weights blend linearly, but plain coordinates blend in proportion to their weights,
        // hence the separate ratio r. The coordinates are thus read as not multiplied by the
        // weight.
        const double w0n = w1 * a + w0 * (1 - a);
        const double r = w1 * a / w0n;
        b0 = b1 * r + b0 * (1 - r);
        w0 = w0n;
    }
    if (te != n1->t && *te != t1) {
        const double a = (t1 - t0) / (*te - t0);
        const double w2n = w2 * a + w1 * (1 - a);
        const double r = w2 * a / w2n;
        b2 = b2 * r + b1 * (1 - r);
        w2 = w2n;
    }
    // The numerator of the derivative is U (1 - s)^2 + 2 V s (1 - s) + W s^2, after division by
    // the product of the weights. Expanded, this is A s^2 - 2 (U - V) s + U = 0.
    const double U = (b0 - b1) / w2, V = (b0 - b2) / (2 * w1), W = (b1 - b2) / w0;
    const double A = W + U - 2 * V;
    double s;
    // With equal weights the quadratic term cancels and one root is left. For 0, 2, 1 with unit
    // weights, U = -2 and V = -0.5 give s = -2 / -3 = 2/3, as in the polynomial case.
    if (std::fabs(A) < kRelZero) {
        s = U / (2 * (U - V));
    } else {
        // The discriminant is held at 0 so that rounding at a double root does not give NaN; root
        // then chooses between the two solutions.
        const double R = std::sqrt(std::max(0.0, V * V - W * U));
        s = root != 0 ? ((U - V) + R) / A : ((U - V) - R) / A;
    }
    return t0 + s * (t1 - t0);
}

// Returns the smallest parameter strictly inside the unit interval at which the derivative of a
// coordinate vanishes, or -1 if there is none. A coordinate already known to be monotone can be
// left out through its skip flag.
double ag_bez_turn_param(AG_SPLINE* bez, int skipU, int skipV) {
    if (bez == nullptr || bez->node0 == nullptr || bez->m < 1)
        return -1.0;
    const int m = bez->m;
    std::vector<double> W;
    const bool rat = bez->rat != 0;
    AG_CNODE* nd = bez->node0;
    std::vector<AG_CNODE*> nodes;
    for (int i = 0; i <= m && nd != nullptr; ++i, nd = nd->next)
        nodes.push_back(nd);
    if (static_cast<int>(nodes.size()) != m + 1)
        return -1.0;
    if (rat)
        for (AG_CNODE* q : nodes)
            W.push_back(q->Pw[2]);
    // Zeros at the very ends are excluded: they are end tangents parallel to an axis and not turns
    // inside the piece.
    const double lo = 10 * ag_tol_param, hi = 1 - 10 * ag_tol_param;
    double best = -1.0;
    for (int k = 0; k < 2; ++k) {
        if ((k == 0 && skipU != 0) || (k == 1 && skipV != 0))
            continue;
        // Numerator of the derivative: X' for a polynomial span, X'W - XW'
        // with X the weighted coordinate for a rational one.
        std::vector<double> X;
        // mpGet divides the weight out and it is multiplied in again, so X is the weighted
        // coordinate whichever rational form the spline uses.
        for (AG_CNODE* q : nodes)
            X.push_back(mpGet(q, k, bez->rat, 2) * (rat ? q->Pw[2] : 1.0));
        std::vector<double> cx = mpToPower(X);
        std::vector<double> dx(static_cast<size_t>(std::max(1, m)), 0.0), num;
        int dX = 0;
        ag_poly_deriv(cx.data(), m, dx.data(), &dX);
        int dn = dX;
        if (!rat) {
            num = dx;
        } else {
            std::vector<double> cw = mpToPower(W);
            std::vector<double> dw(static_cast<size_t>(std::max(1, m)), 0.0);
            int dW = 0;
            ag_poly_deriv(cw.data(), m, dw.data(), &dW);
            // The derivative has degree m - 1 at most and the other factor m, so 2 m + 1 places
            // hold either product.
            std::vector<double> p1(static_cast<size_t>(2 * m + 1), 0.0), p2 = p1;
            num.assign(static_cast<size_t>(2 * m + 1), 0.0);
            int d1 = -1, d2 = -1;
            ag_poly_mul(dx.data(), dX, cw.data(), m, p1.data(), &d1);
            ag_poly_mul(cx.data(), m, dw.data(), dW, p2.data(), &d2);
            ag_poly_sub(p1.data(), d1, p2.data(), d2, num.data(), &dn);
        }
        // A numerator of degree 0 is constant, so this coordinate has no single turning point.
        if (dn < 1)
            continue;
        std::vector<double> roots(static_cast<size_t>(dn + 1), 0.0);
        const int r = ag_poly_roots(num.data(), dn, lo, 0, hi, 0, roots.data());
        for (int i = 0; i < r; ++i) {
            const double x = roots[static_cast<size_t>(i)];
            if (x > lo && x < hi) {
                // The first root in range ends the search for this coordinate, which relies on the
                // roots arriving in rising order. The smaller value of the two coordinates is
                // kept.
                if (best < 0 || x < best)
                    best = x;
                break;
            }
        }
    }
    return best;
}

// Halves each span of the run whose polygon turns, pass by pass, because the polygon closes in on
// the curve as knots are added. A caller that passes calls shares the limit on passes between
// several runs, since the counter is not reset here.
void ag_bs_refine_mono_run(AG_CNODE* first, AG_CNODE* last, AG_SPLINE* bs, double tol, int* calls,
                           int* status) {
    if (bs == nullptr || first == nullptr || last == nullptr)
        return;
    int local = 0;
    int* counter = calls != nullptr ? calls : &local;
    // The spans of the run by their knot values: insertion adds nodes.
    const double a = *first->t, b = *last->t;
    for (;;) {
        if (*counter >= kMaxRefineCalls) {
            ag_status(6085, 1, 904, 2, status);
            if (status != nullptr && *status == 0)
                *status = 6085;
            return;
        }
        ++*counter;
        // The midpoints are gathered before any insertion, so the node list does not change while
        // it is being walked.
        std::vector<double> mids;
        for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next) {
            if (nd->next == nullptr || !(*nd->next->t > *nd->t))
                continue;
            if (*nd->t < a || *nd->next->t > b)
                continue;
            if (!mpSpanMono(bs, nd, tol))
                mids.push_back(0.5 * (*nd->t + *nd->next->t));
        }
        if (mids.empty())
            return;
        for (double t : mids)
            (void)ag_spline_insert_knot(t, 1, bs, 0.0);
    }
}

// Returns the parameter of the first change of direction in u or v, or the end of the domain if
// there is none. With status 1 the value returned is no turn.
double ag_bs_first_turn(AG_SPLINE* bs, int* status) {
    if (status != nullptr)
        *status = 0;
    if (!mpUsable(bs)) {
        if (status != nullptr)
            *status = 1;
        return 0.0;
    }
    const double tol = ag_tol_param;
    // Kept per coordinate and across flat spans: if u rises, then rests, then falls, the turn is
    // reported at the knot where the fall begins.
    const double tEnd = *bs->noden->t;
    // Last significant directions since the start of the piece.
    int lastDir[2] = {0, 0};
    bool firstSpan = true;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next) {
        if (nd->next == nullptr || !(*nd->next->t > *nd->t))
            continue;
        const double a = *nd->t, b = *nd->next->t;
        // Work on a copy of the span, which must be freed on each way out of the loop body.
        AG_SPLINE* bez = mpSpanBezier(bs, a, b);
        if (bez == nullptr || bez->node0 == nullptr) {
            mpFree(bez);
            if (status != nullptr)
                *status = 1;
            return a;
        }
        const int m = bez->m;
        int startDir[2], endDir[2], code[2];
        for (int k = 0; k < 2; ++k) {
            startDir[k] = ag_cpoly_end_dir(m, 0, tol, bez->node0, k, bez->rat, 2);
            endDir[k] = ag_cpoly_end_dir(m, 1, tol, bez->node0, k, bez->rat, 2);
            code[k] = ag_cpoly_mono(m, tol, bez->node0, k, bez->rat, 2);
        }
        // A turn at the knot where the span starts.
        for (int k = 0; k < 2; ++k)
            if (!firstSpan && startDir[k] != 0 && lastDir[k] != 0 && startDir[k] != lastDir[k]) {
                mpFree(bez);
                return a;
            }
        // A polygon that changes direction is only a hint; the derivative decides. If it has no
        // zero the curve is monotone, the scan goes on, and the polygon is left for later
        // refinement.
        if (code[0] == 0 || code[1] == 0) {
            const double w = ag_bez_turn_param(bez, code[0] != 0, code[1] != 0);
            if (w >= 0.0) {
                // A turn this close to a knot is moved onto it, so that splitting there leaves no
                // sliver. At the start of the first span there is nothing to split off, and the
                // zero is passed over.
                if (w < 1e-6 && !firstSpan) {
                    mpFree(bez);
                    return a;
                }
                if (w > 0.999999) {
                    mpFree(bez);
                    return b;
                }
                // The local parameter is mapped to the span: w = 0.25 on the span from 2 to 4
                // gives 2.5.
                if (w >= 1e-6) {
                    mpFree(bez);
                    return a + w * (b - a);
                }
            }
        }
        // A flat coordinate leaves the earlier direction standing, so that it can be compared with
        // a later span.
        for (int k = 0; k < 2; ++k)
            if (endDir[k] != 0)
                lastDir[k] = endDir[k];
        mpFree(bez);
        firstSpan = false;
    }
    return tEnd;
}

// Makes an end tangent that is parallel to an axis up to rounding exactly parallel, so that tiny
// differences do not count as a direction. The end point stays and its neighbour moves. Degree 1
// is left out because there the neighbour belongs to the next corner or is the other end.
void ag_bs_snap_end_tangents(AG_SPLINE* bs) {
    if (bs == nullptr || bs->m < 2 || bs->node0 == nullptr || bs->noden == nullptr)
        return;
    bool changed = false;
    auto snap = [&](AG_CNODE* keep, AG_CNODE* move) {
        if (keep == nullptr || move == nullptr || keep->Pw == nullptr || move->Pw == nullptr)
            return;
        for (int k = 0; k < 2; ++k) {
            const double x = mpGet(keep, k, bs->rat, bs->dim), y = mpGet(move, k, bs->rat, bs->dim);
            if (std::fabs(x - y) < kRelZero) {
                if (x != y) {
                    mpSet(move, k, x, bs->rat, bs->dim);
                    changed = true;
                }
                // At most one coordinate is aligned at each end; aligning both would put the
                // neighbour on the end point and leave no tangent.
                return;
            }
        }
    };
    AG_CNODE* last = mpLastCtl(bs);
    snap(bs->node0, bs->node0->next);
    if (last != nullptr)
        snap(last, last->prev);
    // The cached box depends on the control points and is dropped only if one of them moved.
    if (changed)
        mpResetBox(bs);
}

// Aligns the tangents on both sides of a joint: the start of bs and the end of the spline before
// it. After a split these are the two new ends.
void ag_bs_snap_joint_tangents(AG_SPLINE* bs) {
    if (bs == nullptr || bs->node0 == nullptr)
        return;
    auto snapStart = [](AG_SPLINE* s) {
        if (s->m < 2 || s->node0 == nullptr || s->node0->next == nullptr)
            return;
        for (int k = 0; k < 2; ++k) {
            const double x = mpGet(s->node0, k, s->rat, s->dim);
            const double y = mpGet(s->node0->next, k, s->rat, s->dim);
            if (std::fabs(x - y) < kRelZero) {
                mpSet(s->node0->next, k, x, s->rat, s->dim);
                mpResetBox(s);
                return;
            }
        }
    };
    auto snapEnd = [](AG_SPLINE* s) {
        AG_CNODE* last = s->m >= 2 && s->noden != nullptr ? mpLastCtl(s) : nullptr;
        if (last == nullptr || last->prev == nullptr)
            return;
        for (int k = 0; k < 2; ++k) {
            const double x = mpGet(last, k, s->rat, s->dim),
                         y = mpGet(last->prev, k, s->rat, s->dim);
            if (std::fabs(x - y) < kRelZero) {
                mpSet(last->prev, k, x, s->rat, s->dim);
                mpResetBox(s);
                return;
            }
        }
    };
    snapStart(bs);
    if (bs->prev != nullptr && bs->prev != bs)
        snapEnd(bs->prev);
}

// Returns 0 where u or v reverses across the knot, or where a polygon examined beside it turns by
// itself, and 1 otherwise. Degree 1, the two end nodes and a knot whose multiplicity is not m give
// 1 without a look at the polygons.
int ag_bs_knot_is_turn(AG_SPLINE* bs, AG_CNODE* node) {
    if (bs == nullptr || node == nullptr || bs->m == 1 || node == bs->node0 || node == bs->noden)
        return 1;
    AG_CNODE* firstOf = node;
    // Nodes belong to the same knot when they share the knot value by pointer; equal numbers
    // stored apart count as different knots.
    while (firstOf->prev != nullptr && firstOf->prev->t == node->t)
        firstOf = firstOf->prev;
    AG_CNODE* lastOf = node;
    int mult = 1;
    while (lastOf->next != nullptr && lastOf->next->t == node->t) {
        lastOf = lastOf->next;
        ++mult;
    }
    for (AG_CNODE* q = node; q != firstOf; q = q->prev)
        ++mult;
    if (mult != bs->m)
        return 1;
    const double tol = ag_tol_param;
    // The polygons before and after the knot.
    AG_CNODE* before = firstOf;
    const int bu = ag_cpoly_mono(bs->m, tol, before, 0, bs->rat, bs->dim);
    const int bv = ag_cpoly_mono(bs->m, tol, before, 1, bs->rat, bs->dim);
    const int au = ag_cpoly_mono(bs->m, tol, lastOf, 0, bs->rat, bs->dim);
    const int av = ag_cpoly_mono(bs->m, tol, lastOf, 1, bs->rat, bs->dim);
    if (bu == 0 || bv == 0 || au == 0 || av == 0)
        return 0;
    // Only opposite signs make a turn. The code 2 of a flat side matches neither sign, so flat
    // next to rising is none.
    const bool uTurn = (bu == 1 && au == -1) || (bu == -1 && au == 1);
    const bool vTurn = (bv == 1 && av == -1) || (bv == -1 && av == 1);
    return uTurn || vTurn ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Joining neighbouring pedges.

int ag_te_pedge_join_pair(AG_TEDGE* prev, AG_TEDGE* next, AG_SURFACE* srf) {
    AG_CURVE* pa = mpCurve(prev);
    AG_CURVE* pb = mpCurve(next);
    if (pa == nullptr || pb == nullptr)
        return -1;
    // The last spline is reached as the one before the first, since the list is a ring; a single
    // spline may have no predecessor.
    AG_SPLINE* la = pa->bs0->prev != nullptr ? pa->bs0->prev : pa->bs0;
    AG_SPLINE* fb = pb->bs0;
    if (!mpUsable(la) || !mpUsable(fb))
        return -1;
    AG_CNODE* E = mpLastCtl(la);
    AG_CNODE* E1 = E->prev;
    AG_CNODE* S = fb->node0;
    AG_CNODE* S1 = S->next;
    auto get = [](AG_CNODE* nd, AG_SPLINE* s, int k) { return mpGet(nd, k, s->rat, s->dim); };
    const double Eu = get(E, la, 0), Ev = get(E, la, 1), Su = get(S, fb, 0), Sv = get(S, fb, 1);
    // A wide gap may be real: at a pole different parameters denote the same point in space. Both
    // ends must lie on the same pole side; the gap is then bridged by an edge with a parameter
    // line but no 3-D curve, and no control point is moved.
    if (std::hypot(Eu - Su, Ev - Sv) > ag_tol_point && srf != nullptr && srf->id == AG_SURFACE_ID) {
        int fe[4] = {}, fs[4] = {};
        const double ue[2] = {Eu, Ev}, us[2] = {Su, Sv};
        if (ag_srf_uv_at_pole(srf, ue, fe) != 0 && ag_srf_uv_at_pole(srf, us, fs) != 0) {
            for (int i = 0; i < 4; ++i) {
                if (fe[i] == 0 || fs[i] == 0)
                    continue;
                const int k = i % 2;
                const double e = k == 0 ? Eu : Ev, s = k == 0 ? Su : Sv;
                // A falling side coordinate still gets a rising range.
                const double t0 = std::min(e, s), t1 = std::max(e, s);
                AG_CURVE* line = ag_curve_line_on(t0, t1, ue, us, 2);
                if (line == nullptr)
                    return -1;
                (void)ag_tedge_new(next, prev, prev->owner, nullptr, 0.0, 0, -1, 1, line,
                                   std::max(prev->pe_tol, next->pe_tol), nullptr);
                return 20;
            }
        }
    }
    int code = 0;
    for (int k = 0; k < 2; ++k) {
        auto zero = [&](AG_CNODE* nd, AG_SPLINE* s) {
            if (nd != nullptr && std::fabs(get(nd, s, k)) < kRelZero && get(nd, s, k) != 0.0)
                mpSet(nd, k, 0.0, s->rat, s->dim);
        };
        // Rounding residue around zero is cleared before the comparison, so that it neither counts
        // as a gap nor hides a flat end leg.
        zero(E1, la);
        zero(E, la);
        zero(S, fb);
        zero(S1, fb);
        const double e = get(E, la, k), s = get(S, fb, k);
        const double h = std::fabs(e - s);
        if (!(h > 0.0))
            continue;
        // The class only reports the size; the gap is closed below in every case, also for class
        // 10.
        code = h < kRelZero ? 1 : h < ag_tol_param ? 2 : h < ag_tol_point ? 3 : 10;
        // Exact equality is intended: a leg made exactly parallel to an axis must remain so. The
        // point on the other side then takes the whole shift.
        const bool arriveFlat = E1 != nullptr && get(E1, la, k) == e;
        const bool leaveFlat = S1 != nullptr && get(S1, fb, k) == s;
        if (arriveFlat) {
            mpSet(S, k, e, fb->rat, fb->dim);
        } else if (leaveFlat) {
            mpSet(S1, k, s, fb->rat, fb->dim);
            mpSet(E, k, s, la->rat, la->dim);
        } else {
            // With neither side flat both ends move halfway: 1.0 and 1.2 both become 1.1.
            const double mid = 0.5 * (e + s);
            mpSet(E, k, mid, la->rat, la->dim);
            mpSet(S, k, mid, fb->rat, fb->dim);
        }
    }
    // Both pieces meeting at the joint get their end tangents snapped.
    ag_bs_snap_end_tangents(la);
    ag_bs_snap_end_tangents(fb);
    mpResetBox(la);
    mpResetBox(fb);
    mpResetBox(pa);
    mpResetBox(pb);
    return code;
}

// Joins the run from first to last and returns the largest class met, so joints of class 1, 20 and
// 3 give 20. endMode 1 adds the joint before first, 2 the one after last and 3 both. A failure at
// these outer joints counts as 0, while one inside the run gives -2.
int ag_te_pedges_join(AG_TEDGE* first, AG_TEDGE* last, AG_SURFACE* srf, int endMode) {
    if (first == nullptr || last == nullptr)
        return -1;
    int best = 0;
    if ((endMode == 1 || endMode == 3) && first->prev != nullptr && first->prev != first)
        best = std::max(best, std::max(0, ag_te_pedge_join_pair(first->prev, first, srf)));
    if ((endMode == 2 || endMode == 3) && last->next != nullptr && last->next != last)
        best = std::max(best, std::max(0, ag_te_pedge_join_pair(last, last->next, srf)));
    for (AG_TEDGE* te = first; te != last;) {
        AG_TEDGE* nx = te->next;
        if (nx == nullptr)
            return -2;
        const int code = ag_te_pedge_join_pair(te, nx, srf);
        if (code < 0)
            return -2;
        best = std::max(best, code);
        // A pole edge inserted after te is joined already: go on from nx.
        te = nx;
    }
    return best;
}

// Works on the edges from first to last in place. On failure it returns at once with a status, and
// the edges already handled stay changed. An edge that cannot be made monotone within the
// tolerances raises no status but is not marked.
void ag_te_pedges_mono(AG_TEDGE* first, AG_TEDGE* last, AG_SURFACE* srf, int* status) {
    if (status != nullptr)
        *status = 0;
    if (ag_te_pedges_join(first, last, srf, 0) < 0) {
        ag_status(6156, 1, 904, 2, status);
        if (status != nullptr && *status == 0)
            *status = 6156;
        return;
    }
    const double tol = ag_tol_param;
    for (AG_TEDGE* te = first;;) {
        AG_CURVE* pc = mpCurve(te);
        // An edge without a parameter curve has nothing to split and counts as monotone.
        if (te->pedge == nullptr) {
            te->mono = 1;
        } else if (pc != nullptr) {
            // The splines are listed before any split, because splitting links new pieces into the
            // ring that is being walked.
            std::vector<AG_SPLINE*> splines;
            AG_SPLINE* s0 = pc->bs0;
            for (AG_SPLINE* s = s0; s != nullptr && splines.size() < 100000;) {
                splines.push_back(s);
                s = s->next;
                if (s == s0)
                    break;
            }
            int count = static_cast<int>(splines.size());
            bool ok = true;
            for (AG_SPLINE* s : splines) {
                if (!mpUsable(s)) {
                    ag_status(6156, 2, 904, 2, status);
                    if (status != nullptr && *status == 0)
                        *status = 6156;
                    return;
                }
                // The steps below read the first and last control points as the end points of the
                // curve, which holds only for clamped ends.
                if (ag_spline_clamped(s) == 0)
                    (void)ag_spline_set_domain(*s->node0->t, *s->noden->t, s);
                ag_bs_snap_end_tangents(s);
                double lastSplit = *s->node0->t;
                const double t1 = *s->noden->t;
                int st = 0;
                double f = ag_bs_first_turn(s, &st);
                // Each turn must lie clear of both the previous split and the end by more than
                // tol. This avoids slivers and also ends the loop, since every split has to
                // advance.
                while (st == 0 && f < t1 - tol && f > lastSplit + tol) {
                    const bool wasFirst = s == pc->bs0;
                    AG_SPLINE* piece = ag_spline_split(s, f);
                    if (piece == nullptr || piece == s) {
                        ag_status(6156, 1, 904, 2, status);
                        if (status != nullptr && *status == 0)
                            *status = 6156;
                        return;
                    }
                    // The split puts the part before f into piece and leaves the rest in s, so the
                    // curve must now begin with piece if s was its first spline.
                    if (wasFirst)
                        pc->bs0 = piece;
                    // The two ends made by the split have a tangent parallel to an axis up to
                    // rounding; aligning them keeps the next search from seeing a false direction
                    // there.
                    ag_bs_snap_joint_tangents(s);
                    ++count;
                    lastSplit = f;
                    f = ag_bs_first_turn(s, &st);
                }
                if (st != 0) {
                    ag_status(6156, 2, 904, 2, status);
                    if (status != nullptr && *status == 0)
                        *status = 6156;
                    return;
                }
                // The search stopped at a turn too close to the last split to be separated, so the
                // edge is not marked as monotone.
                if (!(f > lastSplit + tol))
                    ok = false;
            }
            // Monotone pieces whose polygons still wander get refined until
            // the polygons run one way too.
            AG_SPLINE* s = pc->bs0;
            // The list is a ring, so the number of pieces ends the walk and not a null pointer.
            for (int i = 0; i < count && s != nullptr; ++i, s = s->next) {
                if (mpPolygonMono(s, tol))
                    continue;
                int calls = 0, rst = 0;
                ag_bs_refine_mono_run(s->node0, s->noden, s, tol, &calls, &rst);
                // The polygon is tested again after refinement, since the limit on passes may have
                // stopped it early.
                if (rst != 0 || !mpPolygonMono(s, tol))
                    ok = false;
            }
            // The piece count, the stored form and the box all describe the curve before the
            // splits and must be renewed together.
            pc->nbs = count;
            ag_curve_form_reset(pc);
            mpResetBox(pc);
            if (ok)
                te->mono = 1;
        }
        if (te == last)
            break;
        te = te->next;
        // The walk also ends when it comes round to first, in case last is not on this loop.
        if (te == nullptr || te == first)
            break;
    }
}
