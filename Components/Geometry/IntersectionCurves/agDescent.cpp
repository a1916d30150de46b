/*
 * Moves spline, curve and surface parameters together towards goals from a step callback, span by
 * span, until the objective is low enough or the iteration counts run out. Each parameter has a
 * current span on its object and a position code (-1 start, 0 inside, 1 end) that ag_descent_run
 * keeps in local arrays. A pass asks for goals, takes one common fraction from ag_descent_max_step
 * and sends the parameters through dsMoveOne, which reaches neighbouring spans through an ops
 * struct for each kind of object. Clamping has to come first, since the step limit and the movers
 * read the current spans.
 */
#include "Components/Geometry/IntersectionCurves/agDescent.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpline.h"

#include <cmath>

namespace {

constexpr int dsKMaxParams = 64;

double dsKnotOf(const AG_CNODE* n) {
    return *n->t;
}

// Spans of a B-spline are [node, node->next] from node0 up to noden;
// zero-length spans are never current. dir >= 0 takes the span that
// starts at a knot equal to t, dir < 0 the one that ends there.
AG_CNODE* dsSplLocate(AG_SPLINE* bs, double t, int dir) {
    // Set as soon as a span of positive length is met, so a t below the first knot still gets the
    // first such span and a t above the last knot gets the last. With knots 0, 1, 1, 2 and t = 1,
    // dir 1 gives [1, 2] and dir -1 gives [0, 1]; the empty span between the two 1s is passed
    // over.
    AG_CNODE* best = nullptr;
    for (AG_CNODE* n = bs->node0; n != nullptr && n != bs->noden; n = n->next) {
        const double a = dsKnotOf(n), b = dsKnotOf(n->next);
        if (!(b > a))
            continue;
        if (best == nullptr)
            best = n;
        if (dir >= 0 ? t >= a : t > a)
            best = n;
        else
            break;
    }
    return best != nullptr ? best : bs->node0;
}

AG_CNODE* dsSplFirst(AG_SPLINE* bs) {
    return dsSplLocate(bs, -HUGE_VAL, 1);
}

AG_CNODE* dsSplLast(AG_SPLINE* bs) {
    return dsSplLocate(bs, HUGE_VAL, 1);
}

AG_CNODE* dsSplNext(AG_SPLINE* bs, AG_CNODE* n) {
    // Empty spans are skipped, so a multiple knot is crossed in one go. Null means that n was the
    // last span of positive length.
    for (AG_CNODE* p = n->next; p != nullptr && p != bs->noden; p = p->next)
        if (dsKnotOf(p->next) > dsKnotOf(p))
            return p;
    return nullptr;
}

AG_CNODE* dsSplPrev(AG_SPLINE* bs, AG_CNODE* n) {
    if (n == bs->node0)
        return nullptr;
    for (AG_CNODE* p = n->prev; p != nullptr; p = p->prev) {
        if (dsKnotOf(p->next) > dsKnotOf(p))
            return p;
        // node0 is tested for length before the walk stops here, so it can be returned itself,
        // while nodes ahead of it cannot.
        if (p == bs->node0)
            break;
    }
    return nullptr;
}

// The surface's grid: spans in u run along the row of node0 up to the
// column whose u is the last knot, likewise in v.
double dsSrfUmax(const AG_SURFACE* s) {
    return *s->noden->u;
}
double dsSrfVmax(const AG_SURFACE* s) {
    return *s->noden->v;
}

AG_SNODE* dsSrfLocateU(AG_SNODE* row, double u, int dir, double umax) {
    AG_SNODE* best = nullptr;
    // The test against umax ends the walk at the last knot, as noden does for a B-spline. Ties
    // follow the rule of dsSplLocate.
    for (AG_SNODE* n = row; n != nullptr && n->unext != nullptr && *n->u < umax; n = n->unext) {
        const double a = *n->u, b = *n->unext->u;
        if (!(b > a))
            continue;
        if (best == nullptr)
            best = n;
        if (dir >= 0 ? u >= a : u > a)
            best = n;
        else
            break;
    }
    return best != nullptr ? best : row;
}

AG_SNODE* dsSrfLocateV(AG_SNODE* col, double v, int dir, double vmax) {
    AG_SNODE* best = nullptr;
    for (AG_SNODE* n = col; n != nullptr && n->vnext != nullptr && *n->v < vmax; n = n->vnext) {
        const double a = *n->v, b = *n->vnext->v;
        if (!(b > a))
            continue;
        if (best == nullptr)
            best = n;
        if (dir >= 0 ? v >= a : v > a)
            best = n;
        else
            break;
    }
    return best != nullptr ? best : col;
}

// Makes the patch holding (u, v) current, ties broken by the directions.
void dsSrfLocate(AG_SURFACE* s, double u, double v, int du, int dv) {
    // u is settled along the row of node0, then v is searched up the column found, so node becomes
    // the patch's lower corner in both directions.
    AG_SNODE* c = dsSrfLocateU(s->node0, u, du, dsSrfUmax(s));
    c = dsSrfLocateV(c, v, dv, dsSrfVmax(s));
    s->node = c;
}

void dsSrfSpanU(const AG_SURFACE* s, double* a, double* b) {
    *a = *s->node->u;
    *b = *s->node->unext->u;
}
void dsSrfSpanV(const AG_SURFACE* s, double* a, double* b) {
    *a = *s->node->v;
    *b = *s->node->vnext->v;
}

// Position code of x in [a, b].
int dsCodeIn(double x, double a, double b) {
    // The start is tested first, so in a span shorter than two tolerances a point close to both
    // ends gets -1.
    if (x < a + AG_TOL_T)
        return -1;
    if (x > b - AG_TOL_T)
        return 1;
    return 0;
}

AG_SPLINE* dsCrvNextSpline(AG_CURVE* c, AG_SPLINE* bs) {
    return bs->next != nullptr ? bs->next : c->bs0;
}

AG_SPLINE* dsCrvPrevSpline(AG_CURVE* c, AG_SPLINE* bs) {
    if (bs->prev != nullptr)
        return bs->prev;
    AG_SPLINE* last = c->bs0;
    // The chain may end in null or close on bs0, and the loop stops at either. A lone B-spline is
    // its own predecessor.
    while (last->next != nullptr && last->next != c->bs0)
        last = last->next;
    return last;
}

// One parameter on its way through a move: x and c point into the caller's arrays, while a and b
// are copies of the current span's ends, so they keep their values when the move changes the span.
struct dsMover {
    double* x;
    int* c;
    double a, b;
};

// One parameter along a one-dimensional chain of spans: the generic part of
// the four movers. next/prev/first/last answer whether such a span exists
// and make it current, reporting its ends.
template <class Ops> void dsMoveOne(double s, double g, dsMover m, bool wrap, Ops& ops) {
    double& x = *m.x;
    int& c = *m.c;
    const double xp = x + s * (g - x);
    // Reaching a boundary and crossing it take two calls. With span [0, 1], x = 0.8, g = 2 and s =
    // 0.5, xp is 1.4, so x becomes 1 with code 1 and the span stays. The next call finds code 1
    // and makes the following span current, with x on its start and code -1, whatever s is.
    if (g > m.b) {
        if (c != 1) {
            if (xp > m.b - AG_TOL_T) {
                x = m.b;
                c = 1;
            } else {
                x = xp;
                c = 0;
            }
        } else if (ops.next(&x)) {
            c = -1;
        } else if (wrap && ops.first(&x)) {
            // The wrap flag is tested before the call because first changes the current span as it
            // answers.
            c = -1;
        } else {
            // There is no span to go to, so the parameter stays on the end and keeps code 1.
            x = m.b;
        }
    } else if (g < m.a) {
        // Mirror of the case above: arriving at a gives code -1, and crossing puts x on the end of
        // the earlier span with code 1.
        if (c != -1) {
            if (xp < m.a + AG_TOL_T) {
                x = m.a;
                c = -1;
            } else {
                x = xp;
            }
        } else if (ops.prev(&x)) {
            c = 1;
        } else if (wrap && ops.last(&x)) {
            c = 1;
        } else {
            x = m.a;
        }
    } else {
        x = xp;
    }
}

// Span steps on a single B-spline. A successful step moves bs->node and sets x to the knot where
// the new span is entered: its start for next and first, its end for prev and last. On a wrap x
// therefore jumps from one end of the knot range to the other.
struct dsSplOps {
    AG_SPLINE* bs;
    bool next(double* x) {
        AG_CNODE* n = dsSplNext(bs, bs->node);
        // A refusal leaves node and x alone, so dsMoveOne can go on to try the wrap or hold the
        // parameter.
        if (n == nullptr)
            return false;
        bs->node = n;
        *x = dsKnotOf(n);
        return true;
    }
    bool prev(double* x) {
        AG_CNODE* n = dsSplPrev(bs, bs->node);
        if (n == nullptr)
            return false;
        bs->node = n;
        *x = dsKnotOf(n->next);
        return true;
    }
    bool first(double* x) {
        bs->node = dsSplFirst(bs);
        *x = dsKnotOf(bs->node);
        return true;
    }
    bool last(double* x) {
        bs->node = dsSplLast(bs);
        *x = dsKnotOf(bs->node->next);
        return true;
    }
};

// Steps on a curve made of B-splines. next and prev stay within the current one, so passing a
// joint goes through first or last and needs the curve's wrap flag.
struct dsCrvOps {
    AG_CURVE* crv;
    bool next(double* x) {
        dsSplOps o{crv->bs};
        return o.next(x);
    }
    bool prev(double* x) {
        dsSplOps o{crv->bs};
        return o.prev(x);
    }
    // Across the ring: the next B-spline's first knot, the previous one's
    // last knot.
    bool first(double* x) {
        // crv->bs moves on before the ops object is built, since that object copies the pointer.
        crv->bs = dsCrvNextSpline(crv, crv->bs);
        dsSplOps o{crv->bs};
        return o.first(x);
    }
    bool last(double* x) {
        crv->bs = dsCrvPrevSpline(crv, crv->bs);
        dsSplOps o{crv->bs};
        return o.last(x);
    }
};

// Steps on a surface in u (inU) or in v. other is the value of the parameter at rest; it is needed
// because place searches for the patch again in both directions.
struct dsSrfOps {
    AG_SURFACE* s;
    bool inU;
    double other;
    bool next(double* x) {
        AG_SNODE* n = s->node;
        const double b = inU ? *n->unext->u : *n->vnext->v;
        const double end = inU ? dsSrfUmax(s) : dsSrfVmax(s);
        if (b >= end)
            return false;
        place(b, 1);
        *x = b;
        return true;
    }
    bool prev(double* x) {
        AG_SNODE* n = s->node;
        const double a = inU ? *n->u : *n->v;
        const double start = inU ? *s->node0->u : *s->node0->v;
        if (a <= start)
            return false;
        // Direction -1 picks the span that ends at a; direction 1 would find the patch being left.
        place(a, -1);
        *x = a;
        return true;
    }
    bool first(double* x) {
        const double a = inU ? *s->node0->u : *s->node0->v;
        place(a, 1);
        *x = a;
        return true;
    }
    bool last(double* x) {
        const double b = inU ? dsSrfUmax(s) : dsSrfVmax(s);
        place(b, -1);
        *x = b;
        return true;
    }
    void place(double x, int dir) {
        // vDir and uDir are evaluated as arguments, while s->node is still the old patch whose
        // ends they compare with.
        if (inU)
            dsSrfLocate(s, x, other, dir, vDir());
        else
            dsSrfLocate(s, other, x, uDir(), dir);
    }
    // Keeps the other direction's patch where it was.
    int vDir() const { return other <= *s->node->v ? 1 : (other >= *s->node->vnext->v ? -1 : 1); }
    // A value on the patch's upper end gives -1, so the search returns the span ending there. With
    // u spans [0, 1] and [1, 2], the first one current and other = 1, direction 1 would slip into
    // [1, 2].
    int uDir() const { return other <= *s->node->u ? 1 : (other >= *s->node->unext->u ? -1 : 1); }
};

bool dsSrfUsable(const AG_SURFACE* s) {
    return s != nullptr && s->node0 != nullptr && s->noden != nullptr && s->node0->u != nullptr &&
           s->node0->v != nullptr;
}

bool dsSplUsable(const AG_SPLINE* bs) {
    return bs != nullptr && bs->node0 != nullptr && bs->noden != nullptr && bs->node0->t != nullptr;
}

// State from before a trial step. Parameters, codes and spans go back together, because a trial
// can cross a boundary and change all three.
struct dsSaved {
    double spl[dsKMaxParams], crv[dsKMaxParams], u[dsKMaxParams], v[dsKMaxParams];
    int cs[dsKMaxParams], cc[dsKMaxParams], cu[dsKMaxParams], cv[dsKMaxParams];
    AG_CNODE* splNode[dsKMaxParams];
    AG_SPLINE* crvBs[dsKMaxParams];
    AG_CNODE* crvNode[dsKMaxParams];
    AG_SNODE* srfNode[dsKMaxParams];
};

} // namespace

void ag_descent_clamp_spl(AG_SPLINE* bs, int* code, double* t) {
    if (!dsSplUsable(bs) || t == nullptr || code == nullptr)
        return;
    const double t0 = dsKnotOf(bs->node0), t1 = dsKnotOf(bs->noden);
    if (*t > t1) {
        *t = t1;
        bs->node = dsSplLast(bs);
        *code = 1;
        return;
    }
    if (*t < t0) {
        *t = t0;
        bs->node = dsSplFirst(bs);
        *code = -1;
        return;
    }
    // Direction 1 puts a t on an interior knot at the start of the following span; a t equal to
    // the last knot stays in the last span.
    bs->node = dsSplLocate(bs, *t, 1);
    *code = dsCodeIn(*t, dsKnotOf(bs->node), dsKnotOf(bs->node->next));
}

void ag_descent_clamp_uv(AG_DESCENT* d, int i, int* ucode, int* vcode) {
    AG_SURFACE* s = d->srf[i];
    if (!dsSrfUsable(s))
        return;
    double& u = d->u[i];
    double& v = d->v[i];
    const double u0 = *s->node0->u, u1 = dsSrfUmax(s), v0 = *s->node0->v, v1 = dsSrfVmax(s);
    // Clamped before the search, so that the codes are measured on a patch that holds the point.
    u = u < u0 ? u0 : (u > u1 ? u1 : u);
    v = v < v0 ? v0 : (v > v1 ? v1 : v);
    dsSrfLocate(s, u, v, 1, 1);
    double a, b;
    dsSrfSpanU(s, &a, &b);
    // The code arrays are indexed by i here, while ag_descent_clamp_spl takes the address of a
    // single code.
    ucode[i] = dsCodeIn(u, a, b);
    dsSrfSpanV(s, &a, &b);
    vcode[i] = dsCodeIn(v, a, b);
}

void ag_descent_step_limit1(double g, double x, double b, double a, double* f) {
    const double m = 0.001 * (b - a);
    if (g > b) {
        const double r = (b - x + m) / (g - x);
        if (r < *f)
            *f = r;
    } else if (g < a) {
        const double r = (x - a + m) / (x - g);
        if (r < *f)
            *f = r;
    }
}

double ag_descent_max_step(AG_DESCENT* d) {
    // The tightest parameter sets the fraction for all, so the joint move keeps the proposed
    // direction.
    double f = 1;
    for (int i = 0; i < d->n_spl; ++i) {
        AG_CNODE* n = d->spl[i]->node;
        ag_descent_step_limit1(d->spl_goal[i], d->spl_t[i], dsKnotOf(n->next), dsKnotOf(n), &f);
    }
    for (int i = 0; i < d->n_crv; ++i) {
        AG_CNODE* n = d->crv[i]->bs->node;
        ag_descent_step_limit1(d->crv_goal[i], d->crv_t[i], dsKnotOf(n->next), dsKnotOf(n), &f);
    }
    for (int i = 0; i < d->n_srf; ++i) {
        double a, b;
        dsSrfSpanU(d->srf[i], &a, &b);
        ag_descent_step_limit1(d->u_goal[i], d->u[i], b, a, &f);
        dsSrfSpanV(d->srf[i], &a, &b);
        ag_descent_step_limit1(d->v_goal[i], d->v[i], b, a, &f);
    }
    return f;
}

void ag_descent_move_spl(double s, int* codes, AG_DESCENT* d, int i) {
    AG_SPLINE* bs = d->spl[i];
    dsSplOps ops{bs};
    dsMover m{&d->spl_t[i], &codes[i], dsKnotOf(bs->node), dsKnotOf(bs->node->next)};
    // A null wrap array means that no object of this kind wraps.
    dsMoveOne(s, d->spl_goal[i], m, d->spl_wrap != nullptr && d->spl_wrap[i] != 0, ops);
}

void ag_descent_move_crv(double s, int* codes, AG_DESCENT* d, int i) {
    AG_CURVE* c = d->crv[i];
    dsCrvOps ops{c};
    dsMover m{&d->crv_t[i], &codes[i], dsKnotOf(c->bs->node), dsKnotOf(c->bs->node->next)};
    dsMoveOne(s, d->crv_goal[i], m, d->crv_wrap != nullptr && d->crv_wrap[i] != 0, ops);
}

void ag_descent_move_u(double s, int* codes, AG_DESCENT* d, int i) {
    AG_SURFACE* srf = d->srf[i];
    dsSrfOps ops{srf, true, d->v[i]};
    double a, b;
    dsSrfSpanU(srf, &a, &b);
    dsMover m{&d->u[i], &codes[i], a, b};
    dsMoveOne(s, d->u_goal[i], m, d->u_wrap != nullptr && d->u_wrap[i] != 0, ops);
}

void ag_descent_move_v(double s, int* codes, AG_DESCENT* d, int i) {
    AG_SURFACE* srf = d->srf[i];
    // ag_descent_run moves u before v, so the u and the patch read here already include that move.
    dsSrfOps ops{srf, false, d->u[i]};
    double a, b;
    dsSrfSpanV(srf, &a, &b);
    dsMover m{&d->v[i], &codes[i], a, b};
    dsMoveOne(s, d->v_goal[i], m, d->v_wrap != nullptr && d->v_wrap[i] != 0, ops);
}

int ag_descent_run(AG_DESCENT* d) {
    // Refused input returns before the record or a span hint is changed. The upper bounds match
    // the fixed local arrays below.
    if (d == nullptr || d->objective_cb == nullptr || d->step_cb == nullptr || d->n_spl < 0 ||
        d->n_crv < 0 || d->n_srf < 0 || d->n_spl > dsKMaxParams || d->n_crv > dsKMaxParams ||
        d->n_srf > dsKMaxParams)
        return -1;
    for (int i = 0; i < d->n_spl; ++i)
        if (!dsSplUsable(d->spl[i]))
            return -1;
    for (int i = 0; i < d->n_crv; ++i)
        if (d->crv[i] == nullptr || d->crv[i]->bs0 == nullptr)
            return -1;
    for (int i = 0; i < d->n_srf; ++i)
        if (!dsSrfUsable(d->srf[i]))
            return -1;
    int cs[dsKMaxParams], cc[dsKMaxParams], cu[dsKMaxParams], cv[dsKMaxParams];
    d->failed = 0;
    for (int i = 0; i < d->n_spl; ++i)
        ag_descent_clamp_spl(d->spl[i], &cs[i], &d->spl_t[i]);
    for (int i = 0; i < d->n_crv; ++i) {
        AG_CURVE* c = d->crv[i];
        // A curve that already has a current B-spline starts on it, and crv_t is clamped to that
        // B-spline's range, not to the whole ring's.
        if (c->bs == nullptr)
            c->bs = c->bs0;
        ag_descent_clamp_spl(c->bs, &cc[i], &d->crv_t[i]);
    }
    for (int i = 0; i < d->n_srf; ++i)
        ag_descent_clamp_uv(d, i, cu, cv);
    // Evaluation in the callbacks may move the objects' span hints; the run
    // keeps its own and puts them back after every callback.
    AG_CNODE* splAt[dsKMaxParams];
    AG_SPLINE* crvBsAt[dsKMaxParams];
    AG_CNODE* crvAt[dsKMaxParams];
    AG_SNODE* srfAt[dsKMaxParams];
    auto remember = [&] {
        for (int i = 0; i < d->n_spl; ++i)
            splAt[i] = d->spl[i]->node;
        for (int i = 0; i < d->n_crv; ++i) {
            crvBsAt[i] = d->crv[i]->bs;
            crvAt[i] = d->crv[i]->bs->node;
        }
        for (int i = 0; i < d->n_srf; ++i)
            srfAt[i] = d->srf[i]->node;
    };
    auto recall = [&] {
        for (int i = 0; i < d->n_spl; ++i)
            d->spl[i]->node = splAt[i];
        for (int i = 0; i < d->n_crv; ++i) {
            d->crv[i]->bs = crvBsAt[i];
            d->crv[i]->bs->node = crvAt[i];
        }
        for (int i = 0; i < d->n_srf; ++i)
            d->srf[i]->node = srfAt[i];
    };
    remember();
    d->objective_cb(d);
    recall();
    if (d->failed != 0)
        return -1;
    double prev = d->value;
    dsSaved sv;
    // With extra_iter at zero or below on entry, the start point is evaluated and nothing moves.
    // max_iter counts requests for goals; both counters run down in the caller's record.
    while (d->extra_iter > 0) {
        if (d->max_iter-- <= 0)
            break;
        d->step_cb(d);
        // The spans must be back in place before ag_descent_max_step and the movers read them.
        recall();
        if (d->failed != 0)
            return -1;
        double s = ag_descent_max_step(d);
        for (int i = 0; i < d->n_spl; ++i) {
            sv.spl[i] = d->spl_t[i];
            sv.cs[i] = cs[i];
            sv.splNode[i] = d->spl[i]->node;
        }
        for (int i = 0; i < d->n_crv; ++i) {
            sv.crv[i] = d->crv_t[i];
            sv.cc[i] = cc[i];
            sv.crvBs[i] = d->crv[i]->bs;
            sv.crvNode[i] = d->crv[i]->bs->node;
        }
        for (int i = 0; i < d->n_srf; ++i) {
            sv.u[i] = d->u[i];
            sv.v[i] = d->v[i];
            sv.cu[i] = cu[i];
            sv.cv[i] = cv[i];
            sv.srfNode[i] = d->srf[i]->node;
        }
        for (;;) {
            for (int i = 0; i < d->n_spl; ++i)
                ag_descent_move_spl(s, cs, d, i);
            for (int i = 0; i < d->n_crv; ++i)
                ag_descent_move_crv(s, cc, d, i);
            for (int i = 0; i < d->n_srf; ++i) {
                ag_descent_move_u(s, cu, d, i);
                ag_descent_move_v(s, cv, d, i);
            }
            // The spans just reached are stored before the callback; otherwise recall would bring
            // back those from before the move.
            remember();
            d->objective_cb(d);
            recall();
            if (d->failed != 0)
                return -1;
            // Once the lowest value so far is under 1, each evaluation uses up one extra_iter,
            // retries included, which bounds the refinement after convergence.
            if (prev < 1)
                --d->extra_iter;
            // A value that did not fall is retried at half the fraction. From s = 1 the trials are
            // 1, 0.5, 0.25, 0.125 and 0.0625, and the last is kept even without a decrease because
            // it is not above 0.1. The break comes before the restore, so the parameters left in
            // the record are the ones d->value was computed for.
            if (!(prev <= d->value && s > 0.1) || d->extra_iter <= 0)
                break;
            for (int i = 0; i < d->n_spl; ++i) {
                d->spl_t[i] = sv.spl[i];
                cs[i] = sv.cs[i];
                d->spl[i]->node = sv.splNode[i];
            }
            for (int i = 0; i < d->n_crv; ++i) {
                d->crv_t[i] = sv.crv[i];
                cc[i] = sv.cc[i];
                d->crv[i]->bs = sv.crvBs[i];
                d->crv[i]->bs->node = sv.crvNode[i];
            }
            for (int i = 0; i < d->n_srf; ++i) {
                d->u[i] = sv.u[i];
                d->v[i] = sv.v[i];
                cu[i] = sv.cu[i];
                cv[i] = sv.cv[i];
                d->srf[i]->node = sv.srfNode[i];
            }
            remember();
            s *= 0.5;
        }
        // prev is the lowest value seen, so after a rise has been accepted the next step is still
        // measured against the best one.
        if (d->value < prev)
            prev = d->value;
    }
    // Judged on the latest evaluation, which belongs to the final parameters, and not on prev.
    return std::fabs(d->value) <= 1 ? 0 : 1;
}
