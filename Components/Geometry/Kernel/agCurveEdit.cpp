/*
 * Builds, joins, cuts and reorders curves held as circular lists of B-splines, mostly by relinking
 * the rings, and finds their knots and corners. The last spline is reached as `bs0->prev`, so both
 * links of a spline have to be sound before a splice or a cut. A change to the ring has to bring
 * `bs0`, `bs` and `nbs` along, and to void the cached form and box where they may no longer hold.
 * Joining moves the splines out of one curve and leaves it an empty shell; cutting returns the
 * part before a parameter and leaves the rest in the curve handed in. The searches work from `bs`
 * and its `node`, so the current place is state that calls share.
 */
#include "Components/Geometry/Kernel/agCurveEdit.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agFrames.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <vector>

namespace {

// The ring is circular, so the spline before the first is the last. A first spline without a
// `prev` link counts as its own last.
AG_SPLINE* lastSplineOf(const AG_CURVE* c) {
    if (c == nullptr || c->bs0 == nullptr)
        return nullptr;
    return c->bs0->prev != nullptr ? c->bs0->prev : c->bs0;
}

double editFirstKnot(const AG_SPLINE* bs) {
    return ag_knot(bs->node0);
}
double editLastKnot(const AG_SPLINE* bs) {
    return ag_knot(bs->noden);
}

// Marks the box as void by putting min above max in the first coordinate. The storage stays, so
// the box can be filled again.
void resetCurveBox(AG_CURVE* c) {
    if (c->box != nullptr && c->box->min != nullptr) {
        c->box->min[0] = 1;
        c->box->max[0] = -1;
    }
}

int ringCount(AG_SPLINE* s) {
    return static_cast<int>(agring::members(s).size());
}

// Empties a curve without freeing its B-splines.
void empty(AG_CURVE* c) {
    // After this, freeing the curve no longer reaches the splines, so whoever calls must already
    // hold the ring. The form -2 stands for "not known"; the box is left as it was.
    c->bs0 = c->bs = nullptr;
    c->nbs = 0;
    c->form = -2;
}

} // namespace

// Takes over the whole ring that `bs` belongs to, without copying. `bs` becomes the first spline,
// wherever it stood in the ring, and a null return leaves the ring with the caller.
AG_CURVE* ag_curve_from_spline(AG_SPLINE* bs) {
    if (bs == nullptr)
        return nullptr;
    AG_CURVE* c = ag_curve_new(bs->dim);
    if (c == nullptr)
        return nullptr;
    c->bs0 = c->bs = bs;
    c->nbs = ringCount(bs);
    return c;
}

// Puts ring b behind the last spline of ring a: (1 2) and (3 4) become (1 2 3 4). Both have to be
// closed, separate rings; for two splines of the same ring these four writes would part it in two.
// Counts, form and box are left to the caller.
void ag_ring_splice(AG_SPLINE* a, AG_SPLINE* b) {
    if (a == nullptr || b == nullptr)
        return;
    // Both old ends are read first, since the writes below replace the `prev` links they come
    // from.
    AG_SPLINE* aLast = a->prev;
    AG_SPLINE* bLast = b->prev;
    aLast->next = b;
    b->prev = aLast;
    bLast->next = a;
    a->prev = bLast;
}

// Appends the whole ring of `bs` to the curve, which then holds it, and shifts the parameters so
// that each spline starts where the one before ends. With a curve ending at 3, a spline over [0,
// 2] comes to lie over [3, 5]. In an empty curve the first spline keeps its parameters.
void ag_curve_append_spline(AG_CURVE* curve, AG_SPLINE* bs) {
    if (curve == nullptr || bs == nullptr)
        return;
    // A spline with a link missing is not in a closed ring. It is detached from the neighbour it
    // still has and made a ring of one, as the splice needs both links.
    if (bs->next == nullptr || bs->prev == nullptr) {
        if (bs->next != nullptr)
            bs->next->prev = nullptr;
        if (bs->prev != nullptr)
            bs->prev->next = nullptr;
        bs->next = bs->prev = bs;
    }
    // Repair one-sided links of the ring.
    for (AG_SPLINE* q : agring::members(bs))
        if (q->next != nullptr)
            q->next->prev = q;
    // Counted before the splice; afterwards the ring would include the curve's own splines. The
    // old last spline is looked up here for the same reason.
    const int k = ringCount(bs);
    const bool wasEmpty = curve->bs0 == nullptr;
    AG_SPLINE* before = wasEmpty ? nullptr : lastSplineOf(curve);
    if (wasEmpty) {
        curve->bs0 = curve->bs = bs;
    } else {
        ag_ring_splice(curve->bs0, bs);
    }
    AG_SPLINE* s = bs;
    // Runs over the k new splines alone. `before` has already been shifted when its end is read,
    // so the shifts add up along the chain.
    for (int i = 0; i < k; ++i, s = s->next) {
        if (before != nullptr && before->noden != nullptr && s->node0 != nullptr)
            ag_spline_shift_start(editLastKnot(before), s);
        before = s;
    }
    curve->nbs += k;
    resetCurveBox(curve);
    curve->form = -2;
}

// Copies the splines, form and box into a new curve, or into `into` when given. An `into` curve
// has to come without splines, because `nbs` is overwritten rather than added to. If a spline
// cannot be copied the answer is null, and a curve made here is freed.
AG_CURVE* ag_curve_copy(AG_CURVE* curve, AG_CURVE* into) {
    if (curve == nullptr)
        return nullptr;
    AG_CURVE* c = into != nullptr ? into : ag_curve_new(curve->dim);
    if (c == nullptr)
        return nullptr;
    c->dim = curve->dim;
    AG_SPLINE* s = curve->bs0;
    for (int i = 0; i < curve->nbs && s != nullptr; ++i, s = s->next) {
        // The neighbours handed over are the first and the current last spline of the copy, which
        // is the place between the ring's end and its start, so the order is kept.
        AG_SPLINE* cp = ag_spline_copy(s, c->bs0, c->bs0 != nullptr ? c->bs0->prev : nullptr);
        if (cp == nullptr) {
            if (into == nullptr)
                ag_free(&c);
            return nullptr;
        }
        if (c->bs0 == nullptr)
            c->bs0 = cp;
    }
    c->nbs = curve->nbs;
    c->bs = c->bs0;
    c->form = curve->form;
    if (curve->box != nullptr) {
        if (c->box == nullptr)
            c->box = ag_box_new(c->dim);
        if (c->box != nullptr) {
            // A void box is passed on as void, so its numbers are not taken for real bounds.
            if (ag_box_valid(curve->box))
                ag_box_copy(curve->box, c->box, c->dim);
            else
                resetCurveBox(c);
        }
    }
    return c;
}

// Walks to the tail from `crvs0`, so the cost grows with the list. The current link `crvs` is not
// moved; callers that need it on the new link set it themselves.
void ag_crvs_list_append(AG_CRVS_LIST* list, void* ob) {
    if (list == nullptr)
        return;
    AG_LINK* last = list->crvs0;
    while (last != nullptr && last->next != nullptr)
        last = last->next;
    AG_LINK* link = ag_link_new(nullptr, last, ob);
    if (link == nullptr)
        return;
    if (list->crvs0 == nullptr)
        list->crvs0 = link;
    list->n++;
}

// Turns the list into one curve and uses it up: the splines move to the result, the curves and
// links are freed, and the list record stays behind empty. Parameters are chained on from the
// first curve's start. If the first link has no curve, nothing is touched.
AG_CURVE* ag_crvs_list_to_curve(AG_CRVS_LIST* list) {
    if (list == nullptr || list->crvs0 == nullptr || list->crvs0->ob == nullptr)
        return nullptr;
    AG_CURVE* result = ag_curve_new(static_cast<AG_CURVE*>(list->crvs0->ob)->dim);
    if (result == nullptr)
        return nullptr;
    AG_LINK* link = list->crvs0;
    while (link != nullptr) {
        // Read now, as the link is released before the loop moves on.
        AG_LINK* next = link->next;
        auto* c = static_cast<AG_CURVE*>(link->ob);
        if (c != nullptr && c->bs0 != nullptr) {
            AG_SPLINE* ring = c->bs0;
            // Cuts the curve off from its ring before it is freed below; otherwise its splines
            // would go with it while the result holds them.
            empty(c);
            ag_curve_append_spline(result, ring);
        }
        ag_free(&link->ob);
        ag_dealloc(&link, sizeof(AG_LINK));
        link = next;
    }
    list->crvs0 = list->crvs = nullptr;
    list->n = 0;
    return result;
}

// Moves the splines of b behind those of a and returns a. b is left as an empty curve that the
// caller still has to free. With a null, the answer is a copy of b, and b keeps its splines.
AG_CURVE* ag_curve_join(AG_CURVE* a, AG_CURVE* b) {
    if (a == nullptr)
        return b != nullptr ? ag_curve_copy(b, nullptr) : nullptr;
    if (b == nullptr || b->bs0 == nullptr)
        return a;
    if (a->bs0 == nullptr) {
        a->bs0 = a->bs = b->bs0;
        a->nbs = b->nbs;
        if (ag_box_valid(b->box)) {
            if (a->box == nullptr)
                a->box = ag_box_new(a->dim);
            ag_box_copy(b->box, a->box, a->dim);
        }
    } else {
        // Has to come before the splice, after which the last spline of a would be that of b. When
        // a is not one chain (form -1), b keeps its own parameters; ag_curve_cut_out relies on
        // this.
        if (ag_curve_form(a) >= 0)
            ag_curve_chain_params(editLastKnot(lastSplineOf(a)), b);
        if (ag_box_valid(a->box) && ag_box_valid(b->box))
            ag_box_union(a->box, b->box, a->box, a->dim);
        else
            resetCurveBox(a);
        ag_ring_splice(a->bs0, b->bs0);
        a->nbs += b->nbs;
    }
    empty(b);
    a->form = -2;
    return a;
}

// Joins two curves at whichever ends meet, reversing b where the directions clash. On success both
// callers' pointers are nulled and the result owns the splines; when no ends meet, both curves
// stay as they were.
AG_CURVE* ag_curve_join_ends(AG_CURVE** ap, AG_CURVE** bp) {
    if (ap == nullptr || bp == nullptr || *ap == nullptr || *bp == nullptr)
        return nullptr;
    AG_CURVE* a = *ap;
    AG_CURVE* b = *bp;
    // The end points go into arrays of 64, so larger dimensions are refused.
    if (a->dim != b->dim || a->dim < 1 || a->dim > 64)
        return nullptr;
    double aS[64], aE[64], bS[64], bE[64];
    ag_curve_end_point(a, 0, aS);
    ag_curve_end_point(a, 1, aE);
    ag_curve_end_point(b, 0, bS);
    ag_curve_end_point(b, 1, bE);
    auto meet = [&](const double* p, const double* q) {
        // Squared distance against a squared tolerance, which saves the root.
        return ag_v_dist2(p, q, a->dim) <= AG_TOL_PT2;
    };
    AG_CURVE* result = nullptr;
    // The order of the tests decides when several ends meet: with a and b closing a loop, the end
    // of a on the start of b wins and a stays in front.
    if (meet(aE, bS)) {
        result = ag_curve_join(a, b);
        // The join has emptied b, so this releases the shell and not the splines now in the
        // result.
        ag_free(&b);
    } else if (meet(aE, bE)) {
        ag_curve_reverse(b);
        result = ag_curve_join(a, b);
        ag_free(&b);
    } else if (meet(aS, bE)) {
        result = ag_curve_join(b, a);
        ag_free(&a);
    } else if (meet(aS, bS)) {
        // Both start at the same point. Reversed, b ends there and can lead into a.
        ag_curve_reverse(b);
        result = ag_curve_join(b, a);
        ag_free(&a);
    } else {
        return nullptr;
    }
    *ap = nullptr;
    *bp = nullptr;
    return result;
}

// Returns the part before t, while `curve` keeps the rest. Returning `curve` itself means that
// nothing lies after t, and null means nothing before t, t outside the domain, or a failure.
// Callers have to compare the result with `curve` before freeing either. With splines over [0,1],
// [1,2], [2,3] and t = 1.5, the piece covers [0, 1.5] and the curve [1.5, 3].
AG_CURVE* ag_curve_split(AG_CURVE* curve, double t) {
    if (curve == nullptr || curve->bs0 == nullptr || std::isnan(t))
        return nullptr;
    AG_SPLINE* L = lastSplineOf(curve);
    // The search leaves the spline it found in `curve->bs`. A t it does not place is still taken
    // when it lies within tolerance of either end.
    if (ag_curve_locate_spline(t, curve) == 0) {
        if (std::fabs(t - editLastKnot(L)) <= AG_TOL_T)
            curve->bs = L;
        else if (std::fabs(t - editFirstKnot(curve->bs0)) <= AG_TOL_T)
            curve->bs = curve->bs0;
        else
            return nullptr;
    }
    // From here p is the first spline of what stays, q the first of the new piece, r the last of
    // the new piece and L the last of what stays.
    AG_SPLINE* p = curve->bs;
    AG_SPLINE* q = curve->bs0;
    // The new curve is had before the spline is cut: a cut spline that no
    // curve took would be lost from both. Without one, a cut at the end
    // (which needs none: the whole curve lies before it) still answers as
    // the split would, the way it treats the end of an open spline.
    AG_CURVE* piece = ag_curve_new(curve->dim);
    if (piece == nullptr) {
        if (p == L && ag_spline_form(p) != 2 && t >= editLastKnot(L) - AG_TOL_T)
            return curve;
        return nullptr;
    }
    // r is the part before t, and p keeps the part after it. So L is still the last spline even
    // when p is L.
    AG_SPLINE* r = ag_spline_split(p, t);
    resetCurveBox(curve);
    if (r == nullptr) {
        // Nothing before t in p: t is p's start, where the cut falls
        // between splines. With t inside p the split failed (storage ran
        // out) and the curve stays whole.
        if (p == curve->bs0 || t - editFirstKnot(p) > AG_TOL_T) {
            ag_free(&piece);
            return nullptr;
        }
        // The splines before p make up the piece. For splines over [0,1] and [1,2] with t = 1
        // found in the second, r is the first.
        r = p->prev;
    } else if (r == p) {
        // All of p lies before t. Behind the last spline nothing would remain, so the curve goes
        // back whole; otherwise the cut falls between p and its successor.
        if (p == L) {
            ag_free(&piece);
            return curve;
        }
        p = p->next;
    } else if (p == q) {
        // The first spline itself was cut, so the piece begins with the new part and not with p.
        q = r;
    }
    // Cut the ring into q .. r and p .. L.
    r->next = q;
    q->prev = r;
    L->next = p;
    p->prev = L;
    piece->bs0 = piece->bs = q;
    ag_curve_count_splines(piece);
    piece->form = -2;
    curve->bs0 = curve->bs = p;
    ag_curve_count_splines(curve);
    curve->form = -2;
    resetCurveBox(curve);
    return piece;
}

// Gives a new curve over [a, b] and leaves `curve` unchanged. Both limits are clamped to the
// domain: over [0, 10], limits -2 and 4 give [0, 4]. If b does not lie beyond a, the answer is
// null.
AG_CURVE* ag_curve_extract(AG_CURVE* curve, double a, double b) {
    double d[2];
    if (ag_curve_domain(curve, d) != 0)
        return nullptr;
    a = ag_clamp(a, d[0], d[1]);
    b = ag_clamp(b, d[0], d[1]);
    AG_CURVE* copy = ag_curve_copy(curve, nullptr);
    if (copy == nullptr)
        return nullptr;
    AG_CURVE* before = ag_curve_split(copy, a);
    // The whole copy lies before a, so a is at the end of the domain and there is nothing to
    // extract. `before` and `copy` are one curve here and may be freed just once.
    if (before == copy) {
        ag_free(&copy);
        return nullptr;
    }
    // Null here means that a is the start and the copy is still whole, which is right as it
    // stands.
    if (before != nullptr)
        ag_free(&before);
    AG_CURVE* piece = ag_curve_split(copy, b);
    if (piece == copy)
        piece = copy;
    else
        ag_free(&copy);
    // A split that failed (storage ran out) leaves more of the curve than
    // asked for; none is better than the wrong piece.
    if (piece != nullptr && ag_curve_domain(piece, d) == 0 &&
        (std::fabs(d[0] - a) > AG_TOL_T || std::fabs(d[1] - b) > AG_TOL_T))
        ag_free(&piece);
    // Relies on ag_free nulling the pointer it is given, so a rejected piece is returned as null.
    return piece;
}

// Returns a new curve without the stretch from a to b; `curve` is unchanged. The copy is cut at b
// first, then the part before b is cut at a, and the outer two parts are joined. If the stretch
// covers the whole curve, the answer is null.
AG_CURVE* ag_curve_cut_out(AG_CURVE* curve, double a, double b) {
    double d[2];
    if (ag_curve_domain(curve, d) != 0)
        return nullptr;
    // A split that gives nothing before a cut strictly inside the domain
    // failed (storage ran out): none is better than a wrong curve.
    auto inside = [&d](double t) { return t - d[0] > AG_TOL_T && d[1] - t > AG_TOL_T; };
    AG_CURVE* copy = ag_curve_copy(curve, nullptr);
    if (copy == nullptr)
        return nullptr;
    AG_CURVE* beforeB = ag_curve_split(copy, b);
    AG_CURVE* after = copy;
    if (beforeB == copy) {
        after = nullptr; // nothing lies after b
    } else if (beforeB == nullptr) {
        if (inside(b))
            ag_free(&copy);
        return copy; // nothing before b: nothing to cut
    }
    AG_CURVE* front = ag_curve_split(beforeB, a);
    if (front == nullptr) {
        ag_free(&beforeB);
        if (inside(a))
            ag_free(&after);
        // The stretch reaches back to the start, so what lies after b is the whole result, or null
        // if nothing does.
        return after;
    }
    if (front == beforeB) {
        // Nothing after a within [.., b]: the front is all of beforeB.
        front = beforeB;
        beforeB = nullptr;
    } else {
        ag_free(&beforeB);
    }
    if (after == nullptr)
        return front;
    // The form -1 keeps the join from chaining the parameters on. Cutting 3 to 6 out of [0, 10]
    // leaves [0, 3] and [6, 10]; with a form of 0 or more the second part would be moved to [3,
    // 7].
    front->form = -1;
    AG_CURVE* r = ag_curve_join(front, after);
    ag_free(&after);
    return r;
}

// Splits the current curve at t and gives the rest a link of its own right behind. Returns 0 after
// a split, and -1 when there is no current link or no cut inside the curve.
int ag_crvs_list_split_current(AG_CRVS_LIST* list, double t) {
    if (list == nullptr || list->crvs == nullptr)
        return -1;
    auto* c = static_cast<AG_CURVE*>(list->crvs->ob);
    AG_CURVE* before = ag_curve_split(c, t);
    if (before == nullptr || before == c)
        return -1;
    AG_LINK* link = ag_link_new(list->crvs->next, list->crvs, c);
    if (link == nullptr)
        return -1;
    // The split left the rest in c, which the new link already holds. The old link takes the front
    // part, and the current link moves to the rest so that a caller can go on cutting from there.
    list->crvs->ob = before;
    list->crvs = link;
    list->n++;
    return 0;
}

// Reverses each spline and swaps its two links, which turns the order of the ring round. Count,
// form and box are left as they are.
void ag_curve_reverse(AG_CURVE* curve) {
    if (curve == nullptr || curve->bs0 == nullptr)
        return;
    AG_SPLINE* newFirst = lastSplineOf(curve);
    AG_SPLINE* s = curve->bs0;
    for (int i = 0; i < curve->nbs && s != nullptr; ++i) {
        // Saved before the swap, which overwrites both links.
        AG_SPLINE* next = s->next;
        ag_spline_reverse(s);
        s->next = s->prev;
        s->prev = next;
        s = next;
    }
    curve->bs0 = curve->bs = newFirst;
}

// Shifts the curve so that its domain [a, b] becomes [-b, -a], with direction and lengths
// unchanged: [2, 5] has the shift -7 and becomes [-5, -2]. A second call brings it back.
void ag_curve_shift_param(AG_CURVE* curve) {
    if (curve == nullptr || curve->bs0 == nullptr)
        return;
    // Worked out once before the loop, which moves the very knots it is read from.
    const double shift = -(editLastKnot(lastSplineOf(curve)) + editFirstKnot(curve->bs0));
    AG_SPLINE* s = curve->bs0;
    for (int i = 0; i < curve->nbs && s != nullptr; ++i, s = s->next)
        ag_spline_shift_start(editFirstKnot(s) + shift, s);
}

void ag_curve_reverse_keep_start(AG_CURVE* curve) {
    if (curve == nullptr || curve->bs0 == nullptr)
        return;
    // Read before reversing, because afterwards another spline comes first. Splines over [0,1] and
    // [1,3] end up as [0,2] and [2,3].
    double start = editFirstKnot(curve->bs0);
    ag_curve_reverse(curve);
    ag_curve_chain_params(start, curve);
}

// Lets the first spline start at t and each later one at the end of its predecessor, closing gaps
// in the parameters. The points of the splines play no part, so splines that lie apart are chained
// too.
void ag_curve_chain_params(double t, AG_CURVE* curve) {
    if (curve == nullptr || curve->bs0 == nullptr)
        return;
    AG_SPLINE* s = curve->bs0;
    ag_spline_shift_start(t, s);
    for (int i = 1; i < curve->nbs && s->next != nullptr && s->next != curve->bs0; ++i) {
        ag_spline_shift_start(editLastKnot(s), s->next);
        s = s->next;
    }
}

// Moves `*t` onto an end when it is within tolerance of it or beyond it. Returns -1 for the start,
// 1 for the end, 0 for a value left alone and -2 when there is no domain.
int ag_curve_snap_to_end(AG_CURVE* curve, double* t) {
    double d[2];
    if (curve == nullptr || t == nullptr || ag_curve_domain(curve, d) != 0)
        return -2;
    if (*t < d[0] + AG_TOL_T) {
        *t = d[0];
        return -1;
    }
    if (*t > d[1] - AG_TOL_T) {
        *t = d[1];
        return 1;
    }
    return 0;
}

// Reads the first knot of the first spline and the last knot of the last. It does not ask whether
// the splines in between form one chain. On -1 `out` is not written.
int ag_curve_domain(AG_CURVE* curve, double* out) {
    if (curve == nullptr || curve->bs0 == nullptr || out == nullptr || curve->bs0->node0 == nullptr)
        return -1;
    AG_SPLINE* last = curve->nbs <= 1 ? curve->bs0 : lastSplineOf(curve);
    if (last == nullptr || last->noden == nullptr)
        return -1;
    out[0] = editFirstKnot(curve->bs0);
    out[1] = editLastKnot(last);
    return 0;
}

// Makes the spline with the lowest start parameter the first one, without changing links or knots.
// Starts of 2, 3, 0, 1 come to be read as 0, 1, 2, 3. Returns 1 if the first spline changed; of
// equal starts, the earlier spline wins.
int ag_curve_rotate_start(AG_CURVE* curve) {
    if (curve == nullptr || curve->nbs <= 1 || ag_curve_form(curve) < 0)
        return 0;
    AG_SPLINE* best = curve->bs0;
    AG_SPLINE* s = curve->bs0;
    for (int i = 0; i < curve->nbs && s != nullptr; ++i, s = s->next)
        if (editFirstKnot(s) < editFirstKnot(best))
            best = s;
    if (best == curve->bs0)
        return 0;
    curve->bs0 = curve->bs = best;
    return 1;
}

// ---------------------------------------------------------------------------
// Knots and corners.

int ag_curve_prev_knot(AG_CURVE* curve, AG_SPLINE** bs, AG_CNODE** node) {
    if (bs != nullptr)
        *bs = nullptr;
    if (node != nullptr)
        *node = nullptr;
    if (curve == nullptr || curve->bs == nullptr || curve->bs->node == nullptr)
        return 0;
    AG_SPLINE* s = curve->bs;
    AG_CNODE* nd = s->node;
    if (nd == s->node0) {
        if (s == curve->bs0 && ag_curve_form(curve) <= 0)
            return 0;
        // A closed curve of one spline goes on from its own end.
        AG_SPLINE* p = curve->nbs == 1 ? s : s->prev;
        if (p == nullptr || p->noden == nullptr)
            return 0;
        if (bs != nullptr)
            *bs = p;
        // The last node is the end knot, so the node before it is the one to go on from.
        if (node != nullptr)
            *node = p->noden->prev;
        return 1;
    }
    AG_CNODE* q = nd->prev;
    // Nodes of a repeated knot share one `t` pointer, so addresses are compared and not values.
    // With knots 0, 1, 1, 2 and the current node at 2, this stops at the second 1; from there, the
    // next call steps over the first 1 to 0.
    while (q != nullptr && q->next != nullptr && q->t == q->next->t && q != s->node0)
        q = q->prev;
    if (bs != nullptr)
        *bs = s;
    if (node != nullptr)
        *node = q;
    return q != nullptr ? 1 : 0;
}

// The counterpart of ag_curve_prev_knot. The last place in a spline is the node before `noden`;
// from there it steps to the first node of the next spline, or stops if the curve is open and this
// was its last.
int ag_curve_next_knot(AG_CURVE* curve, AG_SPLINE** bs, AG_CNODE** node) {
    if (bs != nullptr)
        *bs = nullptr;
    if (node != nullptr)
        *node = nullptr;
    if (curve == nullptr || curve->bs == nullptr || curve->bs->node == nullptr)
        return 0;
    AG_SPLINE* s = curve->bs;
    AG_CNODE* nd = s->node;
    if (s->noden != nullptr && nd == s->noden->prev) {
        if (s == lastSplineOf(curve) && ag_curve_form(curve) <= 0)
            return 0;
        AG_SPLINE* n = curve->nbs == 1 ? s : s->next;
        if (bs != nullptr)
            *bs = n;
        if (node != nullptr)
            *node = n->node0;
        return 1;
    }
    AG_CNODE* q = nd->next;
    // Goes on to the last node of a repeated knot, where a span of some length begins: with knots
    // 0, 1, 1, 2 and the current node at 0, the second 1.
    while (q != nullptr && q->next != nullptr && q->t == q->next->t && q != s->noden)
        q = q->next;
    if (bs != nullptr)
        *bs = s;
    if (node != nullptr)
        *node = q;
    return q != nullptr ? 1 : 0;
}

namespace {

// 1 when the right and left unit tangents at t differ in direction.
int cornerBetween(void* right, void* left, double t, int dim) {
    if (dim < 1 || dim > 64)
        return 0;
    double TR[64], TL[64];
    // The two failures count differently: without a right tangent the place is taken for a corner,
    // without a left one it is not. As the right one is tried first, it decides when both fail.
    if (ag_eval_tangent(t, right, TR) < 0)
        return 1;
    if (ag_eval_tangent_left(t, left, TL) < 0)
        return 0;
    return ag_v_parallel_ang(TR, TL, dim) == 0 ? 1 : 0;
}

} // namespace

int ag_spline_corner_at_node(AG_SPLINE* bs, double* t) {
    if (bs == nullptr || bs->node == nullptr || bs->node->t == nullptr)
        return 0;
    double k = *bs->node->t;
    if (ag_param_classify(bs, k) == 0)
        return 0;
    // Evaluation can move the spline's current node, which callers use as their place in a scan,
    // so it is put back.
    AG_CNODE* saved = bs->node;
    int r = cornerBetween(bs, bs, k, bs->dim);
    bs->node = saved;
    if (r && t != nullptr)
        *t = k;
    return r;
}

// Compares the end of the current spline with the start of the next in the ring. For the last
// spline that is the first one, and for a ring of one its own start. `*t` is set only if there is
// a corner.
int ag_curve_corner_at_junction(AG_CURVE* curve, double* t) {
    if (curve == nullptr || curve->bs == nullptr || curve->bs->noden == nullptr)
        return 0;
    AG_SPLINE* s = curve->bs;
    AG_SPLINE* n = s->next != nullptr ? s->next : s;
    // Each side has its own parameter: at the seam of a closed curve over [0, 5], the left tangent
    // is taken at 5 and the right one at 0.
    double k = editLastKnot(s);
    double kn = editFirstKnot(n);
    const int dim = curve->dim;
    if (dim < 1 || dim > 64)
        return 0;
    double TR[64], TL[64];
    int r;
    if (ag_eval_tangent(kn, n, TR) < 0)
        r = 1;
    else if (ag_eval_tangent_left(k, s, TL) < 0)
        r = 0;
    else
        r = ag_v_parallel_ang(TR, TL, dim) == 0 ? 1 : 0;
    if (r && t != nullptr)
        *t = k;
    return r;
}

// Looks for the first corner inside the current spline and, if `withEnd` is set, at its junction
// with the next. It starts at the front each time, so a caller has to cut at the corner found, or
// it will get the same one again.
int ag_curve_next_corner(double* t, AG_CURVE* curve, int withEnd) {
    if (curve == nullptr || curve->bs == nullptr)
        return 0;
    AG_SPLINE* s = curve->bs;
    if (s->node0 == nullptr || s->noden == nullptr)
        return 0;
    AG_CNODE* saved = s->node;
    for (AG_CNODE* nd = s->node0->next; nd != nullptr && nd != s->noden; nd = nd->next) {
        // Passes over all but the last node of a repeated knot, so that each knot value is tested
        // once.
        if (nd->next != nullptr && nd->next->t == nd->t)
            continue;
        s->node = nd;
        if (ag_spline_corner_at_node(s, t)) {
            s->node = saved;
            return 1;
        }
    }
    s->node = saved;
    if (withEnd)
        return ag_curve_corner_at_junction(curve, t);
    return 0;
}

// Searches the list's current curve from its first spline and leaves `bs` on the spline where a
// corner was found, or on the last one if there was none.
int ag_crvs_list_next_corner(AG_CRVS_LIST* list, double* t) {
    if (list == nullptr || list->crvs == nullptr)
        return 0;
    auto* c = static_cast<AG_CURVE*>(list->crvs->ob);
    if (c == nullptr || c->bs0 == nullptr)
        return 0;
    AG_SPLINE* s = c->bs0;
    for (int i = 0; i < c->nbs && s != nullptr; ++i, s = s->next) {
        c->bs = s;
        // The end of the last spline is left out: with three splines, the junctions after the
        // first and second are tested. A corner at the seam of a closed curve is therefore not
        // reported.
        if (ag_curve_next_corner(t, c, i + 1 < c->nbs))
            return 1;
    }
    return 0;
}

// Cuts the curves of the list until none has a corner inside. A curve with two corners becomes
// three links in the same place. If a split fails, the whole run ends there.
void ag_crvs_list_split_at_corners(AG_CRVS_LIST* list) {
    if (list == nullptr)
        return;
    AG_LINK* link = list->crvs0;
    // The count and the next link are taken before cutting, as the splits add links that this
    // outer loop must not visit again.
    const int count = list->n;
    for (int i = 0; i < count && link != nullptr; ++i) {
        AG_LINK* next = link->next;
        list->crvs = link;
        double t;
        // Each split makes the rest of the curve current, so the search goes on behind the last
        // cut and finds one corner fewer.
        while (ag_crvs_list_next_corner(list, &t))
            if (ag_crvs_list_split_current(list, t) != 0)
                return;
        link = next;
    }
}

// Cuts the splines at their corners but keeps them in one curve, so `nbs` grows instead of the
// number of curves. Returns the number of cuts.
int ag_curve_split_at_corners(AG_CURVE* curve) {
    if (curve == nullptr || curve->bs0 == nullptr)
        return 0;
    int splits = 0;
    AG_SPLINE* s = curve->bs0;
    const int count = curve->nbs;
    for (int i = 0; i < count && s != nullptr; ++i) {
        AG_SPLINE* next = s->next;
        bool again = true;
        // A spline of one span has no inner knot to test. After a cut the nodes of s have changed,
        // so the scan over them starts anew.
        while (again && ag_spline_num_spans(s) > 1) {
            again = false;
            for (AG_CNODE* nd = s->node0->next; nd != nullptr && nd != s->noden; nd = nd->next) {
                if (nd->next != nullptr && nd->next->t == nd->t)
                    continue;
                s->node = nd;
                if (ag_spline_smooth_at_node(s, AG_COS_ANG))
                    continue;
                double k = *nd->t;
                auto* before = static_cast<AG_SPLINE*>(ag_split(s, k));
                // Without a cut `again` stays false, which ends the work on this spline and keeps
                // the loop from trying the same knot for ever.
                if (before == nullptr || before == s)
                    break;
                // s keeps the part after the cut, so if it was the first spline, the part before
                // it takes that place.
                if (s == curve->bs0)
                    curve->bs0 = before;
                curve->nbs++;
                ++splits;
                again = true;
                break;
            }
        }
        s = next;
    }
    curve->bs = curve->bs0;
    if (splits > 0)
        resetCurveBox(curve);
    return splits;
}

// ---------------------------------------------------------------------------
// Merging and components.

int ag_spline_join_if_meet(AG_SPLINE* a, AG_SPLINE** bp) {
    if (a == nullptr || bp == nullptr || *bp == nullptr)
        return -2;
    AG_SPLINE* b = *bp;
    const int dim = a->dim;
    if (dim != b->dim || dim < 1 || dim > 64)
        return -2;
    if (ag_spline_form(a) != 0 || ag_spline_form(b) != 0)
        return -2;
    double E[64], S[64];
    ag_spline_end_point(a, 1, E);
    ag_spline_end_point(b, 0, S);
    if (ag_v_dist2(E, S, dim) > AG_TOL_PT2)
        return -2;
    if (a->m != b->m || a->rat != b->rat)
        return -1;
    ag_spline_check_ends(a, 1);
    ag_spline_check_ends(b, -1);
    // Unlink b from its ring before it is absorbed.
    if (b->next != nullptr && b->next != b) {
        // Without this, the neighbours of b would go on pointing to a spline that the join uses
        // up.
        b->prev->next = b->next;
        b->next->prev = b->prev;
        b->next = b->prev = b;
    }
    return ag_spline_join(a, bp);
}

// Joins neighbouring splines where possible, sets the form from what it met on the way, and lets
// the parameters start at t. Three open splines that meet and match end as one, with `nbs` going
// from 3 to 1.
void ag_curve_merge_splines(double t, AG_CURVE* curve) {
    if (curve == nullptr || curve->bs0 == nullptr)
        return;
    bool apart = false, closedJoin = false;
    int lastForm = 0;
    AG_SPLINE* q = curve->bs0;
    int remaining = curve->nbs;
    // Bounds the loop in case the links do not lead back to the first spline.
    int guard = 2 * curve->nbs + 2;
    while (remaining > 1 && guard-- > 0) {
        AG_SPLINE* r = q->next;
        if (r == nullptr || r == curve->bs0)
            break;
        // Has to be read first: after a join r no longer exists. When the join gives 0, q stays in
        // place and is tried with its new neighbour.
        AG_SPLINE* after = r->next;
        int f = ag_spline_join_if_meet(q, &r);
        if (f >= 0) {
            curve->nbs--;
            remaining--;
            lastForm = f;
            // The joined spline has closed on itself and can take no more, so the work goes on
            // with the spline behind it.
            if (f > 0) {
                closedJoin = true;
                q = after;
                if (q == curve->bs0)
                    break;
            }
        } else {
            apart = apart || f == -2;
            q = q->next;
            if (q == curve->bs0)
                break;
        }
    }
    curve->bs = curve->bs0;
    if (curve->nbs == 1)
        curve->form = lastForm != 0 ? lastForm : ag_spline_form(curve->bs0);
    else if (apart || closedJoin)
        curve->form = -1;
    else
        curve->form = 0;
    ag_curve_chain_params(t, curve);
}

// Appends the connected parts of the curve to the list as curves of their own, each with
// parameters from t, and creates the list if needed. A curve in one piece is copied and stays as
// it is. One in several pieces gives up its own splines and is left empty, so callers must not
// count on it afterwards.
AG_CRVS_LIST* ag_curve_components(double t, AG_CURVE* curve, int merge, AG_CRVS_LIST** list) {
    if (list == nullptr)
        return nullptr;
    if (*list == nullptr)
        *list = ag_crvs_list_new(nullptr);
    AG_CRVS_LIST* out = *list;
    if (out == nullptr || curve == nullptr || curve->bs0 == nullptr)
        return out;
    auto appendLink = [&](AG_CURVE* c) {
        ag_crvs_list_append(out, c);
        AG_LINK* last = out->crvs0;
        while (last != nullptr && last->next != nullptr)
            last = last->next;
        out->crvs = last;
    };
    if (ag_curve_form(curve) != -1 || curve->nbs == 1) {
        AG_CURVE* c = ag_curve_copy(curve, nullptr);
        if (c == nullptr)
            return out;
        if (merge)
            ag_curve_merge_splines(t, c);
        else
            ag_curve_chain_params(t, c);
        appendLink(c);
        return out;
    }
    const int dim = curve->dim;
    if (dim < 1 || dim > 64)
        return out;
    auto take = [&](AG_SPLINE* s) {
        // Takes s out of the curve's ring, as a ring of one.
        if (curve->nbs == 1) {
            empty(curve);
        } else {
            // The first spline is moved on before s is unlinked, so the curve does not point to a
            // spline it no longer has.
            if (curve->bs0 == s)
                curve->bs0 = s->next;
            s->prev->next = s->next;
            s->next->prev = s->prev;
            curve->nbs--;
            curve->bs = curve->bs0;
        }
        // As a ring of one, s can go straight into ag_ring_splice, which needs both links.
        s->next = s->prev = s;
        return s;
    };
    while (curve->bs0 != nullptr) {
        AG_CURVE* c = ag_curve_new(dim);
        if (c == nullptr)
            return out;
        appendLink(c);
        AG_SPLINE* first = take(curve->bs0);
        c->bs0 = c->bs = first;
        c->nbs = 1;
        // S and E are the open ends of the growing part, and P is the end of the spline being
        // tested.
        double S[64], E[64], P[64];
        ag_spline_end_point(first, 0, S);
        ag_spline_end_point(first, 1, E);
        bool moved = true;
        // Starts over after each find, since a spline passed over earlier may fit the new end.
        // With pieces 0-1, 2-3 and 1-2, the second fits only once the third has been added.
        // Splines are not reversed, so two that meet start to start stay in separate parts.
        while (moved && curve->bs0 != nullptr) {
            moved = false;
            AG_SPLINE* s = curve->bs0;
            for (int i = 0; i < curve->nbs && s != nullptr; ++i) {
                AG_SPLINE* next = s->next;
                ag_spline_end_point(s, 0, P);
                if (ag_v_dist2(P, E, dim) <= AG_SQRT_EPS) {
                    ag_spline_end_point(s, 1, E);
                    take(s);
                    ag_ring_splice(c->bs0, s);
                    c->nbs++;
                    moved = true;
                    break;
                }
                ag_spline_end_point(s, 1, P);
                if (ag_v_dist2(P, S, dim) <= AG_SQRT_EPS) {
                    ag_spline_end_point(s, 0, S);
                    take(s);
                    ag_ring_splice(c->bs0, s);
                    // The splice puts s at the end of the ring, which is also the place just
                    // before the first spline. Naming it the first is enough to have it in front.
                    c->bs0 = s;
                    c->nbs++;
                    moved = true;
                    break;
                }
                s = next;
            }
        }
        c->bs = c->bs0;
        if (merge)
            ag_curve_merge_splines(t, c);
        else
            ag_curve_chain_params(t, c);
        c->form = -2;
    }
    return out;
}

// Raises the dimension of the curve by one, with `value` as the new last coordinate of its
// splines.
void ag_curve_add_coordinate(AG_CURVE* curve, double value) {
    if (curve == nullptr)
        return;
    AG_SPLINE* s = curve->bs0;
    for (int i = 0; i < curve->nbs && s != nullptr; ++i, s = s->next)
        ag_spline_add_coordinate(s, value);
    if (curve->box != nullptr) {
        const int dim = curve->dim;
        if (ag_box_valid(curve->box)) {
            AG_BOX* b = ag_box_new(dim + 1);
            if (b != nullptr) {
                ag_v_copy(curve->box->min, b->min, dim);
                ag_v_copy(curve->box->max, b->max, dim);
                // The curve is flat in the new direction, so the box starts and ends at the same
                // value there.
                b->min[dim] = b->max[dim] = value;
            }
            // Freed with the old dimension it was made with, which is why `curve->dim` is raised
            // at the very end.
            ag_box_free(&curve->box, dim);
            curve->box = b;
        } else {
            ag_box_free(&curve->box, dim);
        }
    }
    curve->dim++;
}

// Takes coordinate k out of the splines and the box. A k outside the dimension, or a curve with a
// single coordinate, is left alone.
void ag_curve_drop_coordinate(AG_CURVE* curve, int k) {
    if (curve == nullptr || k < 0 || k >= curve->dim || curve->dim < 2)
        return;
    AG_SPLINE* s = curve->bs0;
    for (int i = 0; i < curve->nbs && s != nullptr; ++i, s = s->next)
        ag_spline_drop_coordinate(s, k);
    const int dim = curve->dim;
    if (curve->box != nullptr) {
        AG_BOX* b = ag_box_new(dim - 1);
        if (b != nullptr)
            for (int i = 0, j = 0; i < dim; ++i)
                if (i != k) {
                    // j runs behind i once k is passed: with three coordinates and k = 1, those at
                    // 0 and 2 go to 0 and 1.
                    b->min[j] = curve->box->min[i];
                    b->max[j++] = curve->box->max[i];
                }
        ag_box_free(&curve->box, dim);
        curve->box = b;
    }
    curve->dim--;
}
