/*
 * Finds the parameters at which a spline's component along a direction changes between rising,
 * falling and flat, and returns them as linked records with a code for either side. The control
 * points are projected on the direction first. Spans whose polygon legs agree in sign take their
 * codes from the polygon; the others are cut out as Bezier pieces and solved for the roots of the
 * derivative. Records are gathered in a vector with provisional codes that the following span
 * fills in, and are linked last, since the seam or end handling still adds, drops or recodes some.
 */
#include "Components/Geometry/IntersectionCurves/agTurningParams.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agKnots.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSpline.h"

#include <cmath>
#include <vector>

namespace {

int turnLegSign(double x) {
    return ag_sign_tol(x, AG_TOL_PT);
}

// Has no tolerance, because it compares curve values at neighbouring roots, where even a tiny
// difference tells the direction.
int turnExactSign(double x) {
    return x > 0 ? 1 : (x < 0 ? -1 : 0);
}

// Codes that need a record at a span's end. Plain 1 and -1 do not, as a monotone stretch may run
// on into the next span.
bool turnFlatOrTurn(int code) {
    return code == 0 || code == 2 || code == -2;
}

// Records kept in order while they are made; linked at the end.
struct turnTurnList {
    AG_SPLINE* bs;
    std::vector<AG_TURN*> recs;

    AG_TURN* add(int before, int after, AG_CNODE* node, double t) {
        AG_TURN* r = ag_turn_new(bs, before, after, node, t, nullptr, nullptr, nullptr);
        if (r != nullptr)
            recs.push_back(r);
        return r;
    }
    void pop() {
        if (recs.empty())
            return;
        AG_TURN* r = recs.back();
        recs.pop_back();
        r->next = r->prev = nullptr;
        ag_dealloc(&r, sizeof(AG_TURN));
    }
    void clear() {
        while (!recs.empty())
            pop();
    }
    // Links the records in order; a ring when closed.
    AG_TURN* link(bool closed) {
        const size_t n = recs.size();
        if (n == 0)
            return nullptr;
        for (size_t i = 0; i < n; ++i) {
            recs[i]->prev = i > 0 ? recs[i - 1] : (closed ? recs[n - 1] : nullptr);
            recs[i]->next = i + 1 < n ? recs[i + 1] : (closed ? recs[0] : nullptr);
        }
        return recs[0];
    }
};

// The projected control values (plain) and weights of the spline, with the
// node carrying each control point.
struct turnProjected {
    std::vector<double> c, w;
    std::vector<AG_CNODE*> nodes;
};

// Fails on a chain shorter than n + m nodes, a missing point or knot, a zero homogeneous weight or
// a non-finite value; p may be partly filled then.
bool turnProject(const double* d, AG_SPLINE* bs, turnProjected& p) {
    const int dim = bs->dim;
    const int count = bs->n + bs->m;
    AG_CNODE* nd = bs->node0;
    for (int k = 0; k < count; ++k, nd = nd->next) {
        if (nd == nullptr || nd->Pw == nullptr || nd->t == nullptr)
            return false;
        double w = bs->rat != 0 ? nd->Pw[dim] : 1.0;
        double v = 0;
        for (int i = 0; i < dim; ++i)
            v += nd->Pw[i] * d[i];
        // Homogeneous points hold w times the coordinate, so the sum is divided by w; weighted
        // points hold the coordinate itself. A stored sum of 6 with w = 2 is the plain value 3.
        if (bs->rat == AG_RAT_HOMOGENEOUS) {
            if (w == 0.0)
                return false;
            v /= w;
        }
        if (!std::isfinite(v) || !std::isfinite(w))
            return false;
        p.c.push_back(v);
        p.w.push_back(w);
        p.nodes.push_back(nd);
    }
    return true;
}

// The 1-D copy of the projected spline (weighted when rational).
AG_SPLINE* turnProjectedCopy(AG_SPLINE* bs, const turnProjected& p) {
    const bool rational = bs->rat != 0;
    AG_SPLINE* cp = ag_spline_alloc(1, nullptr, nullptr, AG_CTYPE_NONE, bs->m, bs->n,
                                    rational ? AG_RAT_WEIGHTED : 0, 0);
    if (cp == nullptr)
        return nullptr;
    // The knots are those of bs, so parameters found on the copy hold for bs unchanged.
    ag_knots_copy(bs, cp);
    AG_CNODE* nd = cp->node0;
    for (size_t k = 0; k < p.c.size() && nd != nullptr; ++k, nd = nd->next) {
        nd->Pw[0] = p.c[k];
        if (rational)
            nd->Pw[1] = p.w[k];
    }
    cp->node = cp->node0;
    return cp;
}

// Power coefficients of the Bernstein coefficients b[0..m].
void turnBernsteinToPower(const double* b, int m, double* a) {
    // Uses a_j = C(m,j) times the sum over k <= j of (-1)^(j-k) C(j,k) b_k. For m = 2 and b = 0,
    // 1, 0 this gives a = 0, 2, -2, that is 2u - 2u^2.
    double binom[AG_TURN_MAX_DEGREE + 1][AG_TURN_MAX_DEGREE + 1] = {};
    for (int i = 0; i <= m; ++i) {
        binom[i][0] = binom[i][i] = 1;
        for (int k = 1; k < i; ++k)
            binom[i][k] = binom[i - 1][k - 1] + binom[i - 1][k];
    }
    for (int j = 0; j <= m; ++j) {
        double s = 0;
        for (int k = 0; k <= j; ++k)
            s += ((j - k) % 2 == 0 ? 1.0 : -1.0) * binom[j][k] * b[k];
        a[j] = binom[m][j] * s;
    }
}

} // namespace

// Either neighbour may be null; one that is given is relinked to the new record. A head that is
// already set keeps its first record.
AG_TURN* ag_turn_new(AG_SPLINE* bs, int before, int after, AG_CNODE* node, double t,
                     AG_TURN* prevRec, AG_TURN* nextRec, AG_TURN** head) {
    auto* r = static_cast<AG_TURN*>(ag_alloc(sizeof(AG_TURN)));
    if (r == nullptr)
        return nullptr;
    r->spline = bs;
    r->code_before = before;
    r->code_after = after;
    r->node = node;
    r->t = t;
    r->prev = prevRec;
    r->next = nextRec;
    if (prevRec != nullptr)
        prevRec->next = r;
    if (nextRec != nullptr)
        nextRec->prev = r;
    if (head != nullptr && *head == nullptr)
        *head = r;
    return r;
}

void ag_turn_pop(AG_TURN** head, AG_TURN** last) {
    if (head == nullptr || last == nullptr || *last == nullptr)
        return;
    AG_TURN* r = *last;
    // A record that is its own predecessor is a ring of one; it counts as having none, so the list
    // is emptied.
    AG_TURN* before = r->prev != r ? r->prev : nullptr;
    if (r == *head || before == nullptr) {
        *head = nullptr;
        *last = nullptr;
    } else {
        before->next = nullptr;
        *last = before;
    }
    ag_dealloc(&r, sizeof(AG_TURN));
}

// Takes a ring or an open chain: the walk ends on reaching the first record again or null. It
// follows next alone, so a chain has to be handed over by its first record.
void ag_turn_list_free(AG_TURN** ring) {
    if (ring == nullptr || *ring == nullptr)
        return;
    AG_TURN* first = *ring;
    AG_TURN* r = first;
    do {
        AG_TURN* next = r->next;
        ag_dealloc(&r, sizeof(AG_TURN));
        r = next;
    } while (r != nullptr && r != first);
    *ring = nullptr;
}

// out needs room for m + 1 values. A node without a point gives 0.0; a null spline leaves out
// untouched.
void ag_spline_coord_column(AG_SPLINE* bs, int index, double* out, int* count) {
    if (bs == nullptr || bs->node0 == nullptr) {
        if (count != nullptr)
            *count = -1;
        return;
    }
    AG_CNODE* nd = bs->node0;
    for (int k = 0; k <= bs->m && nd != nullptr; ++k, nd = nd->next)
        out[k] = nd->Pw != nullptr ? nd->Pw[index] : 0.0;
    if (count != nullptr)
        *count = bs->m;
}

// The ends get their codes from the polygon, the interior roots from exact values. Plain values 0,
// 1, 0 on [2, 4] have the derivative 2 - 4u and the root u = 0.5, so params = 2, 3, 4 with before
// = -4, 2, -1 and after = 1, -2, -4.
void ag_span_turn_params(AG_SPLINE* span, double* params, int* before, int* after, int* count) {
    *count = -1;
    if (span == nullptr || span->dim != 1 || span->m < 1 || span->m > AG_TURN_MAX_DEGREE ||
        span->node0 == nullptr || span->noden == nullptr)
        return;
    const int m = span->m;
    const double ta = ag_knot(span->node0), tb = ag_knot(span->noden);
    // Numerator and weight Bernstein coefficients and the plain values.
    double num[AG_TURN_MAX_DEGREE + 1], wt[AG_TURN_MAX_DEGREE + 1], c[AG_TURN_MAX_DEGREE + 1];
    int k0 = 0;
    ag_spline_coord_column(span, 0, num, &k0);
    if (span->rat != 0) {
        ag_spline_coord_column(span, 1, wt, &k0);
    } else {
        for (int k = 0; k <= m; ++k)
            wt[k] = 1.0;
    }
    // Leaves the plain values in c and the numerators, weight times value, in num, whichever way
    // the span stores them.
    for (int k = 0; k <= m; ++k) {
        if (span->rat == AG_RAT_WEIGHTED) {
            c[k] = num[k];
            num[k] *= wt[k];
        } else {
            c[k] = wt[k] != 0.0 ? num[k] / wt[k] : num[k];
        }
    }
    int legs[AG_TURN_MAX_DEGREE];
    int firstLeg = -1, lastLeg = -1, nonFlat = 0;
    for (int k = 0; k < m; ++k) {
        legs[k] = turnLegSign(c[k + 1] - c[k]);
        if (legs[k] != 0) {
            if (firstLeg < 0)
                firstLeg = k;
            lastLeg = k;
            ++nonFlat;
        }
    }
    params[0] = ta;
    before[0] = -4;
    if (nonFlat == 0) {
        after[0] = 0;
        params[1] = tb;
        before[1] = 0;
        after[1] = -4;
        *count = 2;
        return;
    }
    // An end whose own leg is flat takes the direction of the nearest leg that moves, doubled.
    // Values 0, 0, 5, 9 give e = 2, while 0, 3, 5, 9 give e = 1.
    const int e = legs[firstLeg] * (firstLeg == 0 ? 1 : 2);
    const int a = legs[lastLeg] * (lastLeg == m - 1 ? 1 : 2);
    after[0] = e;
    // With one moving leg the polygon is monotone, and a Bezier curve with positive weights turns
    // no more often than its polygon, so no roots are needed.
    if (nonFlat == 1) {
        params[1] = tb;
        before[1] = a;
        after[1] = -4;
        *count = 2;
        return;
    }
    // Roots in (0, 1) of N'W - NW' (N' alone when not rational).
    double N[AG_TURN_MAX_DEGREE + 1], W[AG_TURN_MAX_DEGREE + 1];
    turnBernsteinToPower(num, m, N);
    turnBernsteinToPower(wt, m, W);
    double dN[AG_TURN_MAX_DEGREE + 1], dW[AG_TURN_MAX_DEGREE + 1];
    int ddN = -1, ddW = -1;
    ag_poly_deriv(N, m, dN, &ddN);
    double deriv[2 * AG_TURN_MAX_DEGREE + 2];
    int dd = -1;
    // The quotient rule leaves N'W - NW' over W squared, so the numerator decides the sign. Its
    // degree is at most 2m - 1, which bounds the number of roots the arrays must hold.
    if (span->rat != 0) {
        ag_poly_deriv(W, m, dW, &ddW);
        double p1[2 * AG_TURN_MAX_DEGREE + 2], p2[2 * AG_TURN_MAX_DEGREE + 2];
        int d1 = -1, d2 = -1;
        ag_poly_mul(dN, ddN, W, m, p1, &d1);
        ag_poly_mul(N, m, dW, ddW, p2, &d2);
        ag_poly_sub(p1, d1, p2, d2, deriv, &dd);
    } else {
        ag_poly_copy(dN, ddN, deriv, &dd);
    }
    double roots[2 * AG_TURN_MAX_DEGREE + 2];
    int nr = dd >= 1 ? ag_poly_roots(deriv, dd, 0.0, 0, 1.0, 0, roots) : 0;
    if (nr < 0)
        nr = 0;
    int lo = 0, hi = nr;
    // A flat first leg makes the derivative vanish at or close to u = 0. That root would repeat
    // the span's end, so it is dropped; the next test does the same at u = 1.
    if ((e == 2 || e == -2) && hi > lo && roots[lo] < 1e-5)
        ++lo;
    if ((a == 2 || a == -2) && hi > lo && roots[hi - 1] > 0.99999)
        --hi;
    double values[2 * AG_TURN_MAX_DEGREE + 4];
    int n = 1;
    values[0] = c[0];
    for (int i = lo; i < hi; ++i, ++n) {
        const double u = roots[i];
        params[n] = ta + u * (tb - ta);
        const double wv = ag_poly_eval(W, m, u);
        values[n] = wv != 0.0 ? ag_poly_eval(N, m, u) / wv : ag_poly_eval(N, m, u);
    }
    params[n] = tb;
    values[n] = c[m];
    // Each interior code is the sign of the change between neighbouring values. A root where the
    // curve merely levels off therefore has the same code on both sides.
    for (int i = 1; i < n; ++i) {
        before[i] = 2 * turnExactSign(values[i] - values[i - 1]);
        after[i] = 2 * turnExactSign(values[i + 1] - values[i]);
    }
    before[n] = a;
    after[n] = -4;
    *count = n + 1;
}

// Straight spans can turn only at control points, so the signs of the legs are enough. Open values
// 0, 1, 1, 1, 2 give records at points 0, 1, 3 and 4 with the codes 3/1, 1/0, 0/1 and 1/3.
void ag_spline_turns_linear(const double* d, AG_SPLINE* bs, AG_TURN** ring) {
    *ring = nullptr;
    turnProjected p;
    if (d == nullptr || bs == nullptr || bs->m != 1 || bs->node0 == nullptr ||
        !turnProject(d, bs, p))
        return;
    const bool closed = ag_spline_form(bs) > 0;
    turnTurnList L{bs, {}};
    const size_t legs = p.c.size() - 1;
    auto knotOf = [&](size_t k) { return *p.nodes[k]->t; };
    const int s0 = turnLegSign(p.c[1] - p.c[0]);
    if (s0 == 0) {
        L.add(3, 0, p.nodes[0], knotOf(0));
        L.add(0, -4, p.nodes[1], knotOf(1));
    } else if (!closed) {
        L.add(3, s0, p.nodes[0], knotOf(0));
    }
    int prev = s0;
    for (size_t k = 1; k < legs; ++k) {
        const int s = turnLegSign(p.c[k + 1] - p.c[k]);
        // The flat stretch goes on, so its end record moves to the far end of this leg.
        if (prev == 0 && s == 0) {
            if (!L.recs.empty()) {
                L.recs.back()->node = p.nodes[k + 1];
                L.recs.back()->t = knotOf(k + 1);
            }
        } else if (prev == 0) {
            if (!L.recs.empty())
                L.recs.back()->code_after = s;
        } else if (prev != s) {
            // Entering a flat leg also makes that stretch's end record, whose -4 is replaced when
            // a later leg moves.
            L.add(prev, s, p.nodes[k], knotOf(k));
            if (s == 0)
                L.add(0, -4, p.nodes[k + 1], knotOf(k + 1));
        }
        prev = s;
    }
    const int last = prev;
    if (!closed) {
        if (last == 0 && !L.recs.empty())
            L.recs.back()->code_after = 3;
        else
            L.add(last, 3, p.nodes[legs], knotOf(legs));
        *ring = L.link(false);
        return;
    }
    // The first record lies at the seam and still has the provisional 3. If the last leg is flat
    // too, the stretch crosses the seam and is marked -3 on both sides.
    if (s0 == 0) {
        if (!L.recs.empty()) {
            L.recs.front()->code_before = last != 0 ? last : -3;
            if (last == 0)
                L.recs.back()->code_after = -3;
        }
    } else if (last == 0) {
        // The flat stretch's end record stays; it meets the seam.
    } else if (last != s0) {
        // At the seam: it closes the ring, between the last record and the
        // first.
        L.add(last, s0, p.nodes[0], knotOf(0));
    }
    *ring = L.link(true);
}

void ag_spline_turning_params(const double* d, AG_SPLINE* bs, AG_TURN** ring, int* err) {
    *ring = nullptr;
    if (err != nullptr)
        *err = 0;
    if (d == nullptr || bs == nullptr || bs->node0 == nullptr || bs->noden == nullptr ||
        bs->m < 1 || bs->n < 1 || bs->m > AG_TURN_MAX_DEGREE) {
        if (err != nullptr)
            *err = 1;
        return;
    }
    for (int i = 0; i < bs->dim; ++i)
        if (!std::isfinite(d[i])) {
            if (err != nullptr)
                *err = 1;
            return;
        }
    if (bs->m == 1) {
        ag_spline_turns_linear(d, bs, ring);
        return;
    }
    turnProjected p;
    if (!turnProject(d, bs, p)) {
        if (err != nullptr)
            *err = 1;
        return;
    }
    AG_SPLINE* cp = turnProjectedCopy(bs, p);
    if (cp == nullptr) {
        if (err != nullptr)
            *err = 1;
        return;
    }
    const int m = bs->m;
    const bool closed = ag_spline_form(bs) > 0;
    const size_t ncp = p.c.size();
    std::vector<int> legs(ncp - 1);
    for (size_t k = 0; k + 1 < ncp; ++k)
        legs[k] = turnLegSign(p.c[k + 1] - p.c[k]);
    auto turnAt = [&](int k) {
        return legs[static_cast<size_t>(k)] != legs[static_cast<size_t>(k) - 1] ||
               legs[static_cast<size_t>(k)] == 0 || legs[static_cast<size_t>(k) - 1] == 0;
    };
    // Highest k with a turn or flat leg so far. Span j has the legs j to j + m - 1, so it holds a
    // turn exactly when j < Lidx. For m = 3, span 2 has legs 2, 3 and 4: a turn at k = 3 or 4 lies
    // inside, one at k = 2 on its border.
    int Lidx = -1;
    for (int k = 1; k < m; ++k)
        if (turnAt(k))
            Lidx = k;
    // D is the code at the end of the previous span, E that of the current one, and G the first
    // span's start code, kept for the seam. While pending is set, the last record still has -4
    // after it.
    int D = closed ? -3 : 3;
    int E = 0, G = 0;
    bool pending = false, firstSpan = true;
    turnTurnList L{bs, {}};
    AG_SPLINE* work = nullptr;
    double params[2 * AG_TURN_MAX_DEGREE + 4];
    int before[2 * AG_TURN_MAX_DEGREE + 4], after[2 * AG_TURN_MAX_DEGREE + 4];
    AG_CNODE* cnd = cp->node0;
    AG_CNODE* bnd = bs->node0;
    bool failed = false;
    for (int j = 0; j < bs->n && cnd != nullptr && bnd != nullptr;
         ++j, cnd = cnd->next, bnd = bnd->next) {
        const double ta = ag_knot(cnd), tb = ag_knot(cnd->next);
        // Repeated knots give empty spans. These are skipped, but the leg they bring in is still
        // tested for Lidx below.
        if (tb - ta > 0) {
            int S = 0, count = 0;
            if (j < Lidx) {
                cp->node = cnd;
                work = ag_spline_span_bezier(cp, work);
                if (work != nullptr)
                    ag_span_turn_params(work, params, before, after, &count);
                if (work == nullptr || count < 2) {
                    failed = true;
                    break;
                }
                S = after[0];
                E = before[count - 1];
            } else {
                // With no turn inside, the legs of this span share one non-zero sign, so the last
                // one gives both codes.
                S = E = legs[static_cast<size_t>(j + m - 1)];
            }
            if (pending) {
                // Flat on both sides of the knot: the stretch runs on, so the record between is
                // removed and this span's E makes the new end record.
                if (L.recs.back()->code_before == 0 && S == 0)
                    L.pop();
                else
                    L.recs.back()->code_after = S;
            } else if (turnFlatOrTurn(S) || (D == -1 && S == 1) || (D == 1 && S == -1)) {
                L.add(D, S, bnd, ta);
            } else if (firstSpan && !(closed && j >= Lidx)) {
                // The curve's start gets a record unless a closed curve's first span was settled
                // by the polygon. On a closed curve it is provisional and may be dropped at the
                // seam.
                L.add(D, S, bnd, ta);
            }
            if (firstSpan)
                G = S;
            firstSpan = false;
            for (int i = 1; i + 1 < count; ++i)
                L.add(before[i], after[i], bnd, params[i]);
            pending = false;
            if (turnFlatOrTurn(E)) {
                // What follows depends on the next non-empty span, so -4 holds the place until its
                // S is known.
                L.add(E, -4, bnd, tb);
                pending = true;
            }
            D = E;
        }
        const int k = j + m;
        if (static_cast<size_t>(k) < legs.size() && turnAt(k))
            Lidx = k;
    }
    if (work != nullptr)
        ag_spline_free(&work);
    ag_spline_destroy(&cp);
    if (failed) {
        L.clear();
        if (err != nullptr)
            *err = 1;
        return;
    }
    if (!closed) {
        if (pending && turnFlatOrTurn(E))
            L.recs.back()->code_after = 3;
        else
            L.add(legs.back() > 0 ? 1 : -1, 3, bs->noden, ag_knot(bs->noden));
        *ring = L.link(false);
        return;
    }
    AG_TURN* F = L.recs.empty() ? nullptr : L.recs.front();
    // A G of 0, 2 or -2 made the first record at the seam. Its code before is the last span's E,
    // or -3 when that end has a record of its own.
    if (F != nullptr && turnFlatOrTurn(G)) {
        F->code_before = turnFlatOrTurn(E) ? -3 : E;
        if (turnFlatOrTurn(E))
            L.recs.back()->code_after = -3;
    } else if (turnFlatOrTurn(E) && !L.recs.empty()) {
        L.recs.back()->code_after = -3;
    } else if ((E == 1 && G == -1) || (E == -1 && G == 1)) {
        // The direction reverses at the seam itself. The record goes to the end of the list, so in
        // the ring it comes just before the first.
        AG_TURN* r =
            ag_turn_new(bs, E, -3, bs->node0, ag_knot(bs->node0), nullptr, nullptr, nullptr);
        if (r != nullptr)
            L.recs.push_back(r);
    } else if (F != nullptr && !turnFlatOrTurn(F->code_after)) {
        const bool emptyAfter = L.recs.size() == 2;
        AG_TURN* r = L.recs.front();
        L.recs.erase(L.recs.begin());
        ag_dealloc(&r, sizeof(AG_TURN));
        if (emptyAfter)
            L.clear();
    }
    *ring = L.link(true);
}
