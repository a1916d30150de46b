/*
 * Walks parameters along B-splines toward target values until a measure supplied by the caller
 * drops to 1 or below. One solver moves a whole set of spline and curve parameters together by a
 * shared step fraction, while another iterates a single parameter from proposed positions. Both
 * work span by span: a step stops at the span's end, and a later one crosses into the neighbouring
 * span. The current span lives in each spline's node hint, so a parameter must be clamped and
 * located before it is stepped, and undoing a step means restoring the hint along with the value.
 */
#include "Components/Geometry/Projection/agParamSolve.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agTolerance.h"

#include <cmath>

namespace {

bool solveUsable(const AG_SPLINE* bs) {
    return bs != nullptr && bs->node0 != nullptr && bs->noden != nullptr &&
           bs->node0->t != nullptr && bs->noden->t != nullptr;
}

// The current span [a, b] of a spline (its node hint is kept located).
void solveSpan(const AG_SPLINE* bs, double* a, double* b) {
    // A null hint means the first node. The last node starts no span, so the one before it is used
    // instead.
    const AG_CNODE* n = bs->node != nullptr ? bs->node : bs->node0;
    if (n == bs->noden && n->prev != nullptr)
        n = n->prev;
    *a = *n->t;
    *b = n->next != nullptr ? *n->next->t : *n->t;
}

// The next (dir 1) or previous (dir -1) span of non-zero length, or null.
AG_CNODE* solveNeighbour(const AG_SPLINE* bs, int dir) {
    AG_CNODE* n = bs->node != nullptr ? bs->node : bs->node0;
    if (dir > 0) {
        // Repeated knots give spans of zero length, which are passed over. With knots 0, 1, 1, 2
        // and the hint on 0, the first node at 1 is skipped and the second, which starts [1, 2],
        // is returned.
        for (AG_CNODE* q = n->next; q != nullptr && q != bs->noden; q = q->next)
            if (q->next != nullptr && *q->next->t > *q->t)
                return q;
        return nullptr;
    }
    if (n == bs->node0)
        return nullptr;
    for (AG_CNODE* q = n->prev; q != nullptr; q = q->prev) {
        if (q->next != nullptr && *q->next->t > *q->t)
            return q;
        if (q == bs->node0)
            break;
    }
    return nullptr;
}

// Falls back to the first node when no span has length.
AG_CNODE* solveFirstSpan(const AG_SPLINE* bs) {
    for (AG_CNODE* q = bs->node0; q != nullptr && q != bs->noden; q = q->next)
        if (q->next != nullptr && *q->next->t > *q->t)
            return q;
    return bs->node0;
}

AG_CNODE* solveLastSpan(const AG_SPLINE* bs) {
    for (AG_CNODE* q = bs->noden->prev; q != nullptr; q = q->prev) {
        if (*q->next->t > *q->t)
            return q;
        if (q == bs->node0)
            break;
    }
    return bs->node0;
}

// Side codes: -1 at the span's left end, 1 at its right end, 0 inside, all within the parameter
// tolerance. In a span shorter than the tolerance the left end wins.
int solveSideOf(double t, double a, double b) {
    if (t < a + ag_tol_param)
        return -1;
    if (t > b - ag_tol_param)
        return 1;
    return 0;
}

// One parameter's move; wrap says what lies beyond the spline's ends
// (-1 nothing, else the spline to continue on, which may be bs itself).
// Returns the spline the parameter ends on.
AG_SPLINE* solveMove(AG_SPLINE* bs, AG_SPLINE* nextBs, AG_SPLINE* prevBs, double fraction,
                     double target, double* t, int* side) {
    double a, b;
    solveSpan(bs, &a, &b);
    const double d = *t + fraction * (target - *t);
    if (target > b) {
        // Reaching the end and crossing it are separate calls, told apart by side. On span [0, 1]
        // with t 0.5, target 3 and fraction 1, the first call stops at t 1 with side 1; a second
        // call with the same target only switches to [1, 2], leaving t at 1 with side -1; a third
        // moves on to 2.
        if (*side != 1) {
            if (d > b - ag_tol_param) {
                *t = b;
                *side = 1;
            } else {
                *t = d;
                *side = 0;
            }
            return bs;
        }
        if (AG_CNODE* q = solveNeighbour(bs, 1)) {
            bs->node = q;
            *t = *q->t;
            *side = -1;
            return bs;
        }
        // For a closed spline this is bs itself, so t jumps from the end knot to the start. With
        // null here, t and side stay as they are at the open end.
        if (nextBs != nullptr) {
            nextBs->node = solveFirstSpan(nextBs);
            *t = *nextBs->node->t;
            *side = -1;
            return nextBs;
        }
        return bs;
    }
    if (target < a) {
        if (*side != -1) {
            if (d < a + ag_tol_param) {
                *t = a;
                *side = -1;
            } else {
                *t = d;
                *side = 0;
            }
            return bs;
        }
        if (AG_CNODE* q = solveNeighbour(bs, -1)) {
            bs->node = q;
            *t = *q->next->t;
            *side = 1;
            return bs;
        }
        if (prevBs != nullptr) {
            prevBs->node = solveLastSpan(prevBs);
            *t = *prevBs->node->next->t;
            *side = 1;
            return prevBs;
        }
        return bs;
    }
    *t = d;
    *side = solveSideOf(d, a, b);
    return bs;
}

bool solveEvaluate(AG_PARAM_SOLVE* rec) {
    rec->evaluate(rec);
    return rec->status == 0;
}

} // namespace

int ag_spline_param_clamp(AG_SPLINE* bs, int* side, double* t) {
    if (!solveUsable(bs) || t == nullptr || !std::isfinite(*t))
        return -1;
    const double start = *bs->node0->t, end = *bs->noden->t;
    int s = 0;
    if (*t >= end) {
        *t = end;
        s = 1;
    } else if (*t <= start) {
        *t = start;
        s = -1;
    }
    // Sets the node hint that the span lookups and all later steps read.
    ag_spline_locate_span(*t, bs);
    if (s == 0) {
        double a, b;
        solveSpan(bs, &a, &b);
        s = solveSideOf(*t, a, b);
    }
    if (side != nullptr)
        *side = s;
    return 0;
}

// Only ever lowers the fraction, so that a step leaves the span by at most a thousandth of its
// length. On [0, 1] from 0.5 to target 2.5, the limit is (0.001 + 1 - 0.5) / 2 = 0.2505, landing
// at 1.001; the small overshoot makes the move snap to the end knot.
void ag_step_limit(double target, double current, double right, double left, double* fraction) {
    const double slack = 0.001 * (right - left);
    double f = *fraction;
    if (target > right && target != current)
        f = (slack + right - current) / (target - current);
    else if (target < left && target != current)
        f = (slack + current - left) / (current - target);
    if (f < *fraction)
        *fraction = f;
}

// The most restricted parameter sets the fraction for all of them, so the joint step keeps its
// direction.
double ag_param_step_fraction(AG_PARAM_SOLVE* rec) {
    double f = 1.0;
    for (int i = 0; i < rec->nspl; ++i) {
        double a, b;
        solveSpan(rec->spl[i], &a, &b);
        ag_step_limit(rec->spltarget[i], rec->splt[i], b, a, &f);
    }
    for (int i = 0; i < rec->ncrv; ++i) {
        double a, b;
        solveSpan(rec->crv[i]->bs, &a, &b);
        ag_step_limit(rec->crvtarget[i], rec->crvt[i], b, a, &f);
    }
    return f;
}

void ag_spline_param_step(double fraction, int* sides, AG_PARAM_SOLVE* rec, int i) {
    AG_SPLINE* bs = rec->spl[i];
    AG_SPLINE* self = rec->splform[i] >= 1 ? bs : nullptr;
    solveMove(bs, self, self, fraction, rec->spltarget[i], &rec->splt[i], &sides[i]);
}

void ag_curve_param_step(double fraction, int* sides, AG_PARAM_SOLVE* rec, int i) {
    AG_CURVE* c = rec->crv[i];
    AG_SPLINE* bs = c->bs != nullptr ? c->bs : c->bs0;
    const bool closed = rec->crvform[i] >= 1;
    // Within a curve the neighbouring B-splines always continue it; past
    // its ends only a closed curve goes on.
    AG_SPLINE* next = bs->next != c->bs0 || closed ? bs->next : nullptr;
    AG_SPLINE* prev = bs != c->bs0 || closed ? bs->prev : nullptr;
    // The move may end on another spline of the curve, which becomes the current one.
    c->bs = solveMove(bs, next, prev, fraction, rec->crvtarget[i], &rec->crvt[i], &sides[i]);
}

// Returns 0 when the final measure is at most 1 in magnitude, 1 when the budgets run out first,
// and -1 on bad input or a failed callback. The record's steps and passes are used up in place, so
// the caller sets them before each call.
int ag_param_solve(AG_PARAM_SOLVE* rec) {
    if (rec == nullptr || rec->step == nullptr || rec->evaluate == nullptr || rec->nspl < 0 ||
        rec->ncrv < 0 || rec->nspl > AG_PARAM_SOLVE_MAX || rec->ncrv > AG_PARAM_SOLVE_MAX)
        return -1;
    rec->status = 0;
    for (int i = 0; i < rec->nspl; ++i)
        if (ag_spline_param_clamp(rec->spl[i], &rec->splside[i], &rec->splt[i]) != 0)
            return -1;
    for (int i = 0; i < rec->ncrv; ++i) {
        AG_CURVE* c = rec->crv[i];
        if (c == nullptr || c->bs0 == nullptr)
            return -1;
        if (c->bs == nullptr)
            c->bs = c->bs0;
        if (ag_spline_param_clamp(c->bs, &rec->crvside[i], &rec->crvt[i]) != 0)
            return -1;
    }
    // The first evaluation supplies the measure that the first step has to beat.
    if (!solveEvaluate(rec))
        return -1;
    double best = rec->measure;
    AG_PARAM_SOLVE saved;
    while (rec->steps > 0 && rec->passes > 0) {
        --rec->passes;
        rec->step(rec);
        if (rec->status != 0)
            return -1;
        double f = ag_param_step_fraction(rec);
        saved = *rec;
        // The record holds only pointers to splines and curves, so copying it does not save their
        // node hints or a curve's current spline.
        AG_CNODE* splNodes[AG_PARAM_SOLVE_MAX];
        AG_CNODE* crvNodes[AG_PARAM_SOLVE_MAX];
        AG_SPLINE* crvSplines[AG_PARAM_SOLVE_MAX];
        for (int i = 0; i < rec->nspl; ++i)
            splNodes[i] = rec->spl[i]->node;
        for (int i = 0; i < rec->ncrv; ++i) {
            crvSplines[i] = rec->crv[i]->bs;
            crvNodes[i] = rec->crv[i]->bs->node;
        }
        for (;;) {
            for (int i = 0; i < rec->nspl; ++i)
                ag_spline_param_step(f, rec->splside, rec, i);
            for (int i = 0; i < rec->ncrv; ++i)
                ag_curve_param_step(f, rec->crvside, rec, i);
            if (!solveEvaluate(rec))
                return -1;
            // Trials count against steps only once the best measure is below 1; until then passes
            // bounds the outer loop.
            if (best < 1.0)
                --rec->steps;
            // Written as a negation so that a NaN measure also counts as worse.
            const bool worse = !(rec->measure < best);
            // From fraction 1 the trials are 1, 0.5, 0.25, 0.125 and 0.0625; the last is kept even
            // if it is no better. A fraction already cut to 0.1 or less by a nearby span end is
            // therefore taken at once, which lets the parameter reach and cross the knot.
            if (worse && f > 0.1 && rec->steps > 0) {
                // Back to the saved place and try half the step.
                for (int i = 0; i < rec->nspl; ++i) {
                    rec->splt[i] = saved.splt[i];
                    rec->splside[i] = saved.splside[i];
                    rec->spl[i]->node = splNodes[i];
                }
                for (int i = 0; i < rec->ncrv; ++i) {
                    rec->crvt[i] = saved.crvt[i];
                    rec->crvside[i] = saved.crvside[i];
                    rec->crv[i]->bs = crvSplines[i];
                    // The current spline has to be put back first, since the saved node belongs to
                    // it.
                    rec->crv[i]->bs->node = crvNodes[i];
                }
                f *= 0.5;
                continue;
            }
            break;
        }
        if (rec->measure < best)
            best = rec->measure;
    }
    // Judges the place where the parameters now stand, not the best one met on the way.
    return std::fabs(rec->measure) <= 1.0 ? 0 : 1;
}

// Here step returns a proposed parameter rather than an increment, and measure rates the place
// reached. The result codes are 0 for a measure of at most 1, 1 for none reached, and -1 for
// failure; t receives the last position once iteration has begun.
int ag_spline_param_iterate(AG_SPLINE* bs, double* t, AG_PARAM_PROPOSE_FN step,
                            AG_PARAM_MEASURE_FN measure, void* data, int maxSteps, int maxStalls) {
    if (!solveUsable(bs) || t == nullptr || step == nullptr || measure == nullptr ||
        !std::isfinite(*t))
        return -1;
    int side = 0;
    ag_spline_param_clamp(bs, &side, t);
    const int form = ag_spline_form(bs);
    int status = 0;
    double x = *t;
    double m = measure(x, data, &status);
    if (status != 0)
        return -1;
    bool haveLo = false, haveHi = false;
    double lo = 0.0, hi = 0.0;
    const AG_CNODE* startSpan = bs->node;
    bool budgetRestored = false;
    const int steps0 = maxSteps;
    while (maxSteps > 0 && maxStalls >= 0) {
        --maxSteps;
        double p = step(x, data, &status);
        if (status != 0) {
            *t = x;
            return -1;
        }
        if (!std::isfinite(p))
            break;
        // A step up from x puts the answer above x, a step down below it:
        // keep the most restrictive of each as a bracket.
        if (p > x && (!haveLo || x > lo)) {
            lo = x;
            haveLo = true;
        } else if (p < x && (!haveHi || x < hi)) {
            hi = x;
            haveHi = true;
        }
        // A proposal outside the bracket is replaced by bisection: with lo 0.2 and hi 0.6, a
        // proposal of 0.9 becomes 0.4.
        if (haveLo && haveHi && (p < lo || p > hi))
            p = 0.5 * (lo + hi);
        double a, b;
        solveSpan(bs, &a, &b);
        AG_CNODE* prevNode = bs->node;
        const double prevX = x;
        bool stop = false;
        if (p > b) {
            if (x < b) {
                p = b;
            } else if (AG_CNODE* q = solveNeighbour(bs, 1)) {
                bs->node = q;
                // The bracket belongs to the span being left. Keeping it could pull later
                // proposals back, above all after a wrap, where x jumps to the other end.
                haveLo = haveHi = false;
                // Only the span changes in this round, so the next measure and proposal are made
                // at the same parameter with the new hint.
                p = x;
            } else if (form >= 1) {
                bs->node = solveFirstSpan(bs);
                p = *bs->node->t;
                haveLo = haveHi = false;
            } else {
                // An open end with the proposal still beyond it: x stays on the end knot.
                stop = true;
            }
        } else if (p < a) {
            if (x > a) {
                p = a;
            } else if (AG_CNODE* q = solveNeighbour(bs, -1)) {
                bs->node = q;
                haveLo = haveHi = false;
                p = x;
            } else if (form >= 1) {
                bs->node = solveLastSpan(bs);
                p = *bs->node->next->t;
                haveLo = haveHi = false;
            } else {
                stop = true;
            }
        }
        if (stop)
            break;
        // A crossing into a span away from the start earns one fresh budget.
        if (bs->node != prevNode && bs->node != startSpan && !budgetRestored) {
            // Granted once, so the loop runs at most twice the given number of steps.
            maxSteps = steps0;
            budgetRestored = true;
        }
        const double prevM = m;
        x = p;
        m = measure(x, data, &status);
        if (status != 0) {
            *t = x;
            return -1;
        }
        // Above 1 a worse measure is accepted and the search goes on. Below 1 the first increase
        // undoes the step, hint included, and ends the search; any other round uses up a stall, so
        // maxStalls 2 allows three such rounds.
        if (prevM < 1.0) {
            if (m > prevM) {
                x = prevX;
                m = prevM;
                bs->node = prevNode;
                break;
            }
            --maxStalls;
        }
    }
    *t = x;
    return m <= 1.0 ? 0 : 1;
}
