/*
 * Edits a B-spline kept as a doubly linked list of nodes: m - 1 knot-only nodes lead up to node0,
 * the n + m control points sit from node0 to the last node, and the domain runs from node0's knot
 * to noden's. Nodes of one knot run share a single knot record, so runs are told apart by pointer
 * and a record is changed or freed once. Splitting raises a knot's multiplicity and cuts the list
 * there; extraction is two splits on a copy; joining relinks one list behind the other. Edits that
 * alter the curve drop what was derived from it: attributes, box or form.
 */
#include "Components/Geometry/Kernel/agSplineEdit.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <vector>

namespace {

// Gate for the edits below: both domain ends must exist and carry knots, since callers read
// *node0->t and *noden->t straight after it. Control arrays are not checked here, so loops that
// touch Pw test it themselves where it may be null.
bool usableForEdit(const AG_SPLINE* bs) {
    return bs != nullptr && bs->node0 != nullptr && bs->noden != nullptr &&
           bs->node0->t != nullptr && bs->noden->t != nullptr && bs->m >= 1 && bs->dim >= 1;
}

// Inverting the first axis (min 1 above max -1) marks the box as not computed while its storage
// stays for reuse. A spline without a box is left without one.
void resetSplineBox(AG_SPLINE* bs) {
    if (bs->box != nullptr && bs->box->min != nullptr) {
        bs->box->min[0] = 1;
        bs->box->max[0] = -1;
    }
}

// Links a spline that is a ring of one between prev and next (one null:
// the other's neighbour; both null: it stays alone).
void linkInto(AG_SPLINE* bs, AG_SPLINE* next, AG_SPLINE* prev) {
    // With both neighbours null the links are not touched.
    if (next == nullptr && prev == nullptr)
        return;
    // A neighbour that is alone may have null links; it then stands in as its own neighbour, so
    // the result is a ring of two.
    if (next == nullptr)
        next = prev->next != nullptr ? prev->next : prev;
    if (prev == nullptr)
        prev = next->prev != nullptr ? next->prev : next;
    bs->next = next;
    bs->prev = prev;
    next->prev = bs;
    prev->next = bs;
}

// Applies f to every distinct knot record of the list once.
template <class F> void forEachRecord(AG_SPLINE* bs, F&& f) {
    // Sharing nodes are adjacent, so a look at the previous node is enough to skip repeats.
    // Without the skip, shifting a run of three nodes by 2 would move their common knot by 6.
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
        if (nd->t != nullptr && (nd->prev == nullptr || nd->prev->t != nd->t))
            f(nd->t);
}

// The weight of the curve at a clamped or unclamped end.
double endWeight(AG_SPLINE* bs, int end) {
    const int dim = bs->dim;
    // At a clamped end the curve passes through the end control point, so its weight is the
    // curve's. The last point lies m - 1 nodes after noden. Callers ask only for rational splines,
    // because Pw[dim] does not exist otherwise.
    if (ag_spline_end_clamped(bs, end)) {
        AG_CNODE* nd = end == 0 ? bs->node0 : ag_cnode_step(bs->noden, bs->m - 1);
        return nd != nullptr && nd->Pw != nullptr ? nd->Pw[dim] : 1.0;
    }
    std::vector<double> H(static_cast<size_t>(dim) + 1);
    AG_OUT_NODE e{nullptr, nullptr, H.data()};
    // Evaluation moves bs->node, so it is put on the end's own span first and restored afterwards.
    // The last span begins at the node before noden.
    AG_CNODE* saved = bs->node;
    bs->node = end == 0 ? bs->node0 : bs->noden->prev;
    double t = end == 0 ? *bs->node0->t : *bs->noden->t;
    int rat = bs->rat;
    // The evaluator needs homogeneous points; weighted storage is converted for the call and
    // converted back, which leaves the storage kind as the caller had it.
    if (rat == AG_RAT_WEIGHTED)
        ag_spline_to_homogeneous(bs);
    ag_spline_eval_homogeneous(t, 0, bs, &e);
    if (rat == AG_RAT_WEIGHTED)
        ag_spline_to_nonhomogeneous(bs);
    bs->node = saved;
    return H[static_cast<size_t>(dim)];
}

// Multiplies every weight (rat 1) or every homogeneous point (rat -1) by f.
void scaleWeights(AG_SPLINE* bs, double f) {
    // A common factor on all homogeneous points cancels in the division by the weight, so the
    // shape stays. Weighted storage holds the coordinates undivided by anything, so there only the
    // weight takes the factor.
    const int dim = bs->dim;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd->Pw == nullptr)
            continue;
        if (bs->rat == AG_RAT_HOMOGENEOUS)
            ag_v_scale(f, nd->Pw, nd->Pw, dim + 1);
        else
            nd->Pw[dim] *= f;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Copies and pieces.

AG_SPLINE* ag_spline_copy(AG_SPLINE* bs, AG_SPLINE* next, AG_SPLINE* prev) {
    if (bs == nullptr)
        return nullptr;
    // The form is taken from the original before duplicating and handed to the copy below, so the
    // copy does not depend on working it out again.
    int form = ag_spline_form(bs);
    AG_SPLINE* copy = ag_spline_dup(bs);
    if (copy == nullptr)
        return nullptr;
    copy->form = form;
    ag_spline_copy_custom_eval(bs, copy, 0);
    linkInto(copy, next, prev);
    return copy;
}

// Copies each member and links it just before the first copy, which is the tail of the ring, so
// the order is kept: for A, B, C the third copy goes between B's and A's. If one copy fails, those
// already made are freed and null is returned.
AG_SPLINE* ag_spline_ring_copy(AG_SPLINE* bs) {
    if (bs == nullptr)
        return nullptr;
    AG_SPLINE* first = nullptr;
    for (AG_SPLINE* s : agring::members(bs)) {
        AG_SPLINE* c = ag_spline_copy(s, first, first != nullptr ? first->prev : nullptr);
        if (c == nullptr) {
            ag_free_chain(&first);
            return nullptr;
        }
        if (first == nullptr)
            first = c;
    }
    return first;
}

// Copies a single-span spline into out, or into a new one when out is null. Only the first m + 1
// points and the two end knots are taken. A given out must have the same degree and control arrays
// wide enough for bs, since nothing is reallocated.
AG_SPLINE* ag_spline_copy_bezier(AG_SPLINE* bs, AG_SPLINE* out) {
    if (!usableForEdit(bs))
        return nullptr;
    const int m = bs->m;
    const int width = ag_spline_width(bs);
    bool made = false;
    if (out == nullptr) {
        out = ag_spline_new_bezier(m, bs->rat != 0 ? 1 : 0, bs->ctype, bs->dim);
        if (out == nullptr)
            return nullptr;
        // Remembers who owns out: on a mismatch only a spline made here is freed, while the
        // caller's is handed back untouched apart from its attributes.
        made = true;
        if (bs->box == nullptr)
            ag_box_release(&out->box, bs->dim);
    } else {
        ag_attr_free_all(&out->attr);
    }
    if (out->m != m || out->node0 == nullptr) {
        if (made)
            ag_spline_free(&out);
        return nullptr;
    }
    out->ctype = bs->ctype;
    out->rat = bs->rat;
    out->dim = bs->dim;
    AG_CNODE* s = bs->node0;
    AG_CNODE* d = out->node0;
    for (int j = 0; j <= m && s != nullptr && d != nullptr; ++j, s = s->next, d = d->next)
        if (s->Pw != nullptr && d->Pw != nullptr)
            ag_v_copy(s->Pw, d->Pw, width);
    out->form = bs->form;
    *out->node0->t = *bs->node0->t;
    *out->noden->t = *bs->noden->t;
    if (out->box != nullptr && bs->box != nullptr)
        ag_box_copy(bs->box, out->box, bs->dim);
    // Done after the shape data is in place, as in ag_spline_copy; the cursor then goes to the
    // only span.
    ag_spline_copy_custom_eval(bs, out, 0);
    out->node = out->node0;
    return out;
}

// Moves the nodes, box and shape data of *other into bs, whose address and ring links stay, so
// holders of bs see the new curve. *other is freed at the end.
void ag_spline_take_over(AG_SPLINE* bs, AG_SPLINE** other) {
    if (bs == nullptr || other == nullptr || *other == nullptr || *other == bs)
        return;
    AG_SPLINE* o = *other;
    // The old nodes and box are freed while bs still has its own dim and rat, because the sizes to
    // free follow from them.
    AG_CNODE* nd = bs->node0 != nullptr ? bs->node0 : bs->noden;
    if (nd != nullptr)
        ag_cnode_list_free(&nd, ag_spline_width(bs));
    ag_box_free(&bs->box, bs->dim);
    ag_attr_free_all(&bs->attr);
    bs->ctype = o->ctype;
    bs->dim = o->dim;
    bs->m = o->m;
    bs->n = o->n;
    bs->rat = o->rat;
    bs->form = o->form;
    bs->node0 = o->node0;
    bs->noden = o->noden;
    bs->node = o->node;
    bs->box = o->box;
    // The moved nodes and box now belong to bs; clearing them here keeps the free of the header
    // from taking them along.
    o->node0 = o->noden = o->node = nullptr;
    o->box = nullptr;
    ag_free(other);
}

// Cuts bs at t and returns the part before t, while bs itself becomes the part after. A t at or
// before the start gives null, and one at or after the end gives bs uncut, so callers must compare
// the result with bs before freeing either.
AG_SPLINE* ag_spline_split(AG_SPLINE* bs, double t) {
    if (!usableForEdit(bs) || std::isnan(t))
        return nullptr;
    ag_attr_free_all(&bs->attr);
    double start = *bs->node0->t, end = *bs->noden->t;
    // On a spline of form 2 t is wrapped into [start, end): with domain [0, 4], 5 becomes 1 and 4
    // becomes 0. The test for a positive length keeps the loops from running forever.
    if (ag_spline_form(bs) == 2 && end > start) {
        double L = end - start;
        while (t < start)
            t += L;
        while (t >= end)
            t -= L;
    }
    // A t within tolerance of an end counts as that end, which avoids cutting off a sliver.
    if (std::fabs(t - start) <= AG_TOL_T)
        t = start;
    else if (std::fabs(t - end) <= AG_TOL_T)
        t = end;
    ag_spline_check_ends(bs, 0);
    // The ends are read again because the call above may have rebuilt them.
    start = *bs->node0->t;
    end = *bs->noden->t;
    if (t <= start)
        return nullptr;
    if (t >= end)
        return bs;
    const int m = bs->m;
    const int oldN = bs->n;
    // B is the number of knots that went in; the span count of the second part depends on it.
    const int B = ag_spline_insert_split_knot(t, bs, AG_TOL_T);
    ag_spline_locate_span(t, bs);
    AG_CNODE* N = bs->node;
    AG_CNODE* r;
    // r becomes the first node of t's group. When the located node carries t it may be the last of
    // its run, so the walk goes back over the shared record; otherwise the group starts at the
    // next node.
    if (std::fabs(t - *N->t) <= AG_TOL_T) {
        r = N;
        while (r->prev != nullptr && r->prev->t == r->t)
            r = r->prev;
    } else {
        r = N->next;
    }
    // A cut needs t m + 1 times from r on. Fewer means storage ran out
    // while the knot went in: the spline keeps its shape (with the knots
    // that did go in) and nothing is cut, since a cut there would give
    // both parts the wrong points.
    int group = 0;
    for (AG_CNODE* q = r; group <= m && q != nullptr && q->t != nullptr &&
                          std::fabs(*q->t - t) <= AG_TOL_T;
         q = q->next)
        ++group;
    if (group < m + 1)
        return nullptr;
    // E counts the nodes from node0 up to r, which is the first part's span count, since r becomes
    // its noden.
    int E = 0;
    for (AG_CNODE* q = bs->node0; q != nullptr && q != r; q = q->next)
        ++E;
    // The first part keeps m nodes of the group, r to tail, as its end group. The next node, still
    // at t, carries the second part's first control point.
    AG_CNODE* tail = ag_cnode_step(r, m - 1);
    AG_CNODE* newStart = tail != nullptr ? tail->next : nullptr;
    if (tail == nullptr || newStart == nullptr)
        return nullptr;
    // The second part's own start knot is had before anything is cut: a
    // part left sharing the first part's end knot would see it freed with
    // that part.
    double* own = ag_dbl_alloc(1);
    if (own == nullptr)
        return nullptr;
    // So are the knot-only nodes that lead the second part, m - 1 of them
    // on that knot: a second part cut without them would not be a spline.
    AG_CNODE* lead = nullptr;
    // Undoes the lead nodes on failure. They all point at own, so the node headers are released
    // one by one and the knot once, after them. It returns null for the caller to pass on.
    auto dropLead = [&]() {
        while (lead != nullptr) {
            AG_CNODE* next = lead->next;
            ag_dealloc(&lead, sizeof(AG_CNODE));
            lead = next;
        }
        ag_dbl_free(&own, 1);
        return nullptr;
    };
    for (int i = 0; i < m - 1; ++i) {
        AG_CNODE* k = ag_cnode_new(lead, nullptr, nullptr, own);
        if (k == nullptr)
            return dropLead();
        lead = k;
    }
    // The last step that can fail; no link has been changed before it, so a failure leaves the
    // list in one piece.
    AG_SPLINE* piece = ag_spline_new_header(bs->dim, bs, nullptr, bs->ctype, m, E, bs->rat, 0);
    if (piece == nullptr)
        return dropLead();
    piece->node0 = bs->node0;
    piece->node = bs->node0;
    piece->noden = r;
    tail->next = nullptr;
    newStart->prev = nullptr;
    bs->node0 = newStart;
    bs->node = newStart;
    // Example: a cubic with n = 1 on [0, 1], cut at 0.5, takes B = 4 knots and has E = 1. The
    // second part gets 1 + 4 - 1 - 3 = 1 span, and the eight points divide into four and four.
    bs->n = oldN + B - E - m;
    *own = t;
    // The record stays with the piece's end group when they shared it.
    newStart->t = own;
    // The lead nodes go in front of newStart. For m = 1 there are none and newStart is the list's
    // first node.
    if (lead != nullptr) {
        AG_CNODE* last = lead;
        while (last->next != nullptr)
            last = last->next;
        last->next = newStart;
        newStart->prev = last;
    }
    // Neither part keeps the form of the whole, since a piece of a closed curve need not be
    // closed.
    piece->form = -2;
    bs->form = -2;
    resetSplineBox(bs);
    return piece;
}

// Returns the part of bs between a and b as a new spline and leaves bs as it was. The first split
// drops what lies before a, the second returns what lies before b.
AG_SPLINE* ag_spline_extract(double a, double b, AG_SPLINE* bs) {
    if (bs == nullptr)
        return nullptr;
    AG_SPLINE* copy = ag_spline_copy(bs, nullptr, nullptr);
    if (copy == nullptr)
        return nullptr;
    // The full domain is noted before the cuts, because the check at the end must know whether a
    // and b lay inside the original.
    const double start = *copy->node0->t, end = *copy->noden->t;
    AG_SPLINE* before = ag_spline_split(copy, a);
    // The split returned its own argument, so a is at or past the end and nothing remains to
    // extract.
    if (before == copy) {
        ag_free(&copy);
        return nullptr;
    }
    if (before != nullptr)
        ag_free(&before);
    AG_SPLINE* piece = ag_spline_split(copy, b);
    // Here b is at or past the end, so the whole remainder is the answer and must not be freed.
    if (piece == copy)
        piece = copy;
    else
        ag_free(&copy);
    // A split that failed (storage ran out) leaves more of the spline than
    // asked for; none is better than the wrong piece. Only a cut strictly
    // inside the domain is checked: one outside is wrapped or clamped.
    auto inside = [&](double t) { return t - start > AG_TOL_T && end - t > AG_TOL_T; };
    if (piece != nullptr &&
        ((inside(a) && std::fabs(*piece->node0->t - a) > AG_TOL_T) ||
         (inside(b) && std::fabs(*piece->noden->t - b) > AG_TOL_T)))
        ag_free(&piece);
    return piece;
}

// ---------------------------------------------------------------------------
// Joining and reversing.

void ag_spline_absorb(AG_SPLINE* a, AG_SPLINE** bp) {
    // Appends b to a and consumes b. The two must agree in degree, dimension and storage kind and
    // be clamped where they meet, because the joint keeps a's last point for both and drops b's
    // first.
    if (a == nullptr || bp == nullptr || *bp == nullptr || *bp == a || !usableForEdit(a) ||
        !usableForEdit(*bp))
        return;
    AG_SPLINE* b = *bp;
    const double aEnd = *a->noden->t;
    // A gap within tolerance is closed by moving b's start knot alone; a larger one moves all of
    // b's knots, which keeps their spacing.
    if (std::fabs(*b->node0->t - aEnd) <= AG_TOL_T)
        *b->node0->t = aEnd;
    else
        ag_spline_shift_start(aEnd, b);
    // b's weights are brought to a's scale at the joint. If a ends with weight 2 and b starts with
    // 0.5, b is multiplied by 4; otherwise a's point in place of b's first would change b's shape.
    if (a->rat != 0 && b->rat != 0) {
        double wa = endWeight(a, 1), wb = endWeight(b, 0);
        if (wa != wb && wb != 0.0)
            scaleWeights(b, wa / wb);
    }
    const int m = a->m;
    const int width = ag_spline_width(b);
    AG_CNODE* aLast = ag_spline_last_node(a);
    AG_CNODE* bAfter = b->node0->next;
    // Free b's start group: node0 and the knot-only nodes before it.
    AG_CNODE* q = ag_spline_first_node(b);
    // Detaching node0 from what follows makes the loop below stop after b's start group.
    bAfter->prev = nullptr;
    b->node0->next = nullptr;
    while (q != nullptr) {
        AG_CNODE* next = q->next;
        q->next = q->prev = nullptr;
        if (next != nullptr && next->t == q->t)
            q->t = nullptr; // the run's record is freed with its last node
        ag_cnode_free(&q, width);
        q = next;
    }
    aLast->next = bAfter;
    bAfter->prev = aLast;
    a->noden = b->noden;
    // The points add up to (a->n + m) + (b->n + m) - 1, and n is that less m. Two cubics of one
    // span each give 1 + 1 + 2 = 4 spans, zero-length ones counted, with 7 points.
    a->n = a->n + b->n + m - 1;
    if (ag_box_valid(a->box) && ag_box_valid(b->box))
        ag_box_union(a->box, b->box, a->box, a->dim);
    else
        resetSplineBox(a);
    // The nodes now belong to a, so b must let go of them before it is destroyed.
    b->node0 = b->noden = b->node = nullptr;
    ag_spline_destroy(bp);
    a->ctype = 0;
    ag_attr_free_all(&a->attr);
    a->form = -2;
    a->node = a->node0;
}

// Joins and then reports the form of the result, since two open curves may close when joined. Null
// input gives 0.
int ag_spline_join(AG_SPLINE* a, AG_SPLINE** b) {
    if (a == nullptr || b == nullptr || *b == nullptr)
        return 0;
    ag_spline_absorb(a, b);
    return ag_spline_form(a);
}

// Reverses the direction by swapping knot and point pointers between nodes; the nodes stay put.
// The knot list has m - 1 nodes on either side of the domain, so node0 and noden remain its ends.
// Returns 0, -1 for null or -2 for a spline that can't be reversed.
int ag_spline_reverse(AG_SPLINE* bs) {
    if (bs == nullptr)
        return -1;
    ag_attr_free_all(&bs->attr);
    if (bs->n < 1 || !usableForEdit(bs))
        return -2;
    std::vector<AG_CNODE*> nodes;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
        nodes.push_back(nd);
    // Negation turns the order round, so swapping the pointers afterwards makes the knots ascend
    // again: 0, 1, 3 becomes -3, -1, 0. The domain changes sign with them.
    forEachRecord(bs, [](double* u) { *u = -*u; });
    const size_t N = nodes.size();
    for (size_t i = 0; i < N / 2; ++i) {
        double* x = nodes[i]->t;
        nodes[i]->t = nodes[N - 1 - i]->t;
        nodes[N - 1 - i]->t = x;
    }
    // Control points are gathered separately from node0 on, as the leading nodes have none to
    // swap.
    std::vector<AG_CNODE*> cps;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next)
        cps.push_back(nd);
    for (size_t i = 0; i < cps.size() / 2; ++i) {
        double* x = cps[i]->Pw;
        cps[i]->Pw = cps[cps.size() - 1 - i]->Pw;
        cps[cps.size() - 1 - i]->Pw = x;
    }
    bs->node = bs->node0;
    return 0;
}

// Reverses but keeps the domain: [2, 5] turns into [-5, -2] and is then shifted by 7 back to [2,
// 5].
int ag_spline_reverse_keep_start(AG_SPLINE* bs) {
    if (!usableForEdit(bs))
        return bs == nullptr ? -1 : -2;
    double start = *bs->node0->t;
    int r = ag_spline_reverse(bs);
    if (r == 0)
        ag_spline_shift_start(start, bs);
    return r;
}

// ---------------------------------------------------------------------------
// Domain.

void ag_spline_shift_start(double t, AG_SPLINE* bs) {
    if (!usableForEdit(bs))
        return;
    ag_attr_free_all(&bs->attr);
    // All knots move by the same amount, so the spacing, and with it the shape and the box, is
    // unaffected.
    double d = t - *bs->node0->t;
    if (d == 0.0)
        return;
    forEachRecord(bs, [d](double* u) { *u += d; });
}

namespace {

// Boehm's insertion of t, m times, at the end of a window of 2m knots
// k[-m .. m - 1] and m + 1 points P[-1 .. m - 1].
void insertLocal(double** P, double* k, double t, int m, int coords) {
    // Each pass puts one more t into the window, and after m passes P[m - 1] is the curve point at
    // t. j runs downwards because every step needs P[j - 1] and k[j - 1] as they were before the
    // pass.
    for (int pass = 0; pass < m; ++pass) {
        for (int j = m - 1; j >= 0; --j) {
            double den = k[j] - k[j - m];
            // alpha goes above 1 when t lies beyond the old end, which extrapolates the span. With
            // m = 1, knots 0 and 2 and t = 3, alpha is 1.5 and the new point is 1.5 P[0] - 0.5
            // P[-1]. A zero-length interval leaves P[j] alone.
            double alpha = den != 0.0 ? (t - k[j - m]) / den : 1.0;
            for (int c = 0; c < coords; ++c)
                P[j][c] = alpha * P[j][c] + (1 - alpha) * P[j - 1][c];
            k[j] = k[j - 1];
        }
        k[0] = t;
    }
}

// Re-clamps one end at t: the window is read forward from noden - m for the
// end, backward from node0 + m for the start.
int reclamp(AG_SPLINE* bs, double t, bool atEnd) {
    const int m = bs->m;
    // Bounds the stack arrays below; a higher degree is refused with 0.
    constexpr int kMaxWindowDegree = 31;
    if (m > kMaxWindowDegree || !std::isfinite(t))
        return 0;
    double kstore[2 * kMaxWindowDegree];
    // k and P point into their stores so that the indices -m and -1 are the first elements.
    double* k = kstore + m;
    double* pstore[kMaxWindowDegree + 1];
    double** P = pstore + 1;
    // The end's window reads forward from noden; the start's is its mirror,
    // read backward from node0 + m.
    for (int j = -m; j <= m - 1; ++j) {
        // Every node is checked in these two loops before anything is written, so a 0 from here
        // means an unchanged spline. The knots are copied, whereas P holds the nodes' own arrays,
        // which the insertion changes in place.
        AG_CNODE* nd = atEnd ? ag_cnode_step(bs->noden, j) : ag_cnode_step(bs->node0, -j);
        if (nd == nullptr || nd->t == nullptr)
            return 0;
        k[j] = *nd->t;
    }
    for (int j = -1; j <= m - 1; ++j) {
        AG_CNODE* nd = atEnd ? ag_cnode_step(bs->noden, j) : ag_cnode_step(bs->node0, m - 1 - j);
        if (nd == nullptr || nd->Pw == nullptr)
            return 0;
        P[j] = nd->Pw;
    }
    const int dim = bs->dim;
    const int coords = ag_spline_width(bs);
    // The insertion is linear only in homogeneous coordinates, so weighted points are multiplied
    // by their weights before it and divided by them after.
    if (bs->rat == AG_RAT_WEIGHTED)
        for (int j = -1; j <= m - 1; ++j)
            for (int c = 0; c < dim; ++c)
                P[j][c] *= P[j][dim];
    insertLocal(P, k, t, m, coords);
    if (bs->rat == AG_RAT_WEIGHTED)
        for (int j = -1; j <= m - 1; ++j)
            if (P[j][dim] != 0.0)
                for (int c = 0; c < dim; ++c)
                    P[j][c] /= P[j][dim];
    // The end group shares base's record, holding t.
    if (atEnd) {
        // Nodes past noden are pointed at its record one after another. An old record is freed
        // only when no node in the list still refers to it, since several may have shared it.
        for (AG_CNODE* nd = bs->noden->next; nd != nullptr; nd = nd->next) {
            double* old = nd->t;
            nd->t = bs->noden->t;
            bool used = false;
            for (AG_CNODE* q = ag_spline_first_node(bs); q != nullptr && !used; q = q->next)
                used = q->t == old;
            if (!used && old != nullptr)
                ag_dbl_free(&old, 1);
        }
        *bs->noden->t = t;
    } else {
        for (AG_CNODE* nd = bs->node0->prev; nd != nullptr; nd = nd->prev) {
            double* old = nd->t;
            nd->t = bs->node0->t;
            bool used = false;
            for (AG_CNODE* q = ag_spline_first_node(bs); q != nullptr && !used; q = q->next)
                used = q->t == old;
            if (!used && old != nullptr)
                ag_dbl_free(&old, 1);
        }
        *bs->node0->t = t;
    }
    bs->form = -2;
    resetSplineBox(bs);
    return 1;
}

} // namespace

// Moves the end of the domain to t and clamps it there, either shortening the last span or
// extrapolating it. Returns 1 on success, 0 when refused.
int ag_spline_set_end(AG_SPLINE* bs, double t) {
    if (!usableForEdit(bs) || bs->noden->prev == nullptr || bs->noden->prev->t == nullptr)
        return 0;
    // t must stay beyond the knot before the end, or a whole span would have to go. Written as a
    // negation so that NaN is refused too.
    if (!(t > *bs->noden->prev->t + AG_TOL_T))
        return 0;
    return reclamp(bs, t, true);
}

int ag_spline_set_start(AG_SPLINE* bs, double t) {
    if (!usableForEdit(bs) || bs->node0->next == nullptr || bs->node0->next->t == nullptr)
        return 0;
    // The mirror of the test in ag_spline_set_end: t must stay before the second knot.
    if (!(t < *bs->node0->next->t - AG_TOL_T))
        return 0;
    return reclamp(bs, t, false);
}

int ag_spline_set_domain(double a, double b, AG_SPLINE* bs) {
    // Both ends are tried even if the start is refused. For one span on [0, 1] and the domain [2,
    // 3] the start fails but the end still moves, so the result is 0 with [0, 3] left.
    int r = ag_spline_set_start(bs, a);
    return ag_spline_set_end(bs, b) && r ? 1 : 0;
}

// Lengthens the curve at the chosen end (nonzero end means the far one) and puts its end point on
// P.
int ag_spline_extend_to_point(AG_SPLINE* bs, const double* P, int end) {
    if (!usableForEdit(bs) || P == nullptr)
        return 0;
    const int dim = bs->dim;
    std::vector<double> C(static_cast<size_t>(dim)), D(static_cast<size_t>(dim));
    AG_CNODE* last = end ? ag_cnode_step(bs->noden, bs->m - 1) : bs->node0;
    if (last == nullptr || last->Pw == nullptr)
        return 0;
    double w = bs->rat != 0 ? last->Pw[dim] : 1.0;
    double te = end ? *bs->noden->t : *bs->node0->t;
    // At the far end the derivative is taken from the left, where the curve lies.
    if (end)
        ag_eval_deriv_left(te, bs, C.data(), D.data());
    else
        ag_eval_deriv(te, bs, C.data(), D.data());
    // Distance over speed gives the parameter length to add, so the new piece runs on at about the
    // old pace: a distance of 3 at speed 1.5 moves the end by 2. With zero distance or speed only
    // the end point is moved.
    double d = ag_v_dist(C.data(), P, dim), v = ag_v_len(D.data(), dim);
    if (v > 0 && d > 0) {
        if (end)
            ag_spline_set_end(bs, te + d / v);
        else
            ag_spline_set_start(bs, te - d / v);
        // Keeping the old end as a knot confines the last point's influence to the new span.
        // Without it, moving that point onto P would bend the old curve as well.
        ag_spline_add_knot(te, 1, bs);
    }
    // Fetched again because the steps above changed the list.
    last = end ? ag_cnode_step(bs->noden, bs->m - 1) : bs->node0;
    for (int i = 0; i < dim; ++i)
        last->Pw[i] = bs->rat == AG_RAT_HOMOGENEOUS ? P[i] * w : P[i];
    if (bs->rat != 0)
        last->Pw[dim] = w;
    bs->form = -2;
    resetSplineBox(bs);
    return 1;
}

namespace {

// Cuts or extends a single span at t by de Casteljau's scheme, in place. A start trim keeps [t,
// b], an end trim keeps [a, t]; t outside the domain extrapolates. Splines with more spans are
// left alone.
void bezierTrim(AG_SPLINE* bs, double t, bool start) {
    if (!usableForEdit(bs) || bs->n != 1)
        return;
    const int m = bs->m;
    const double a = *bs->node0->t, b = *bs->noden->t;
    if (b == a)
        return;
    int rat = bs->rat;
    if (rat == AG_RAT_WEIGHTED)
        ag_spline_to_homogeneous(bs);
    const int coords = ag_spline_width(bs);
    std::vector<double*> P;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && static_cast<int>(P.size()) <= m; nd = nd->next)
        P.push_back(nd->Pw);
    // Position of t in the span, 0 at a and 1 at b; equal ends were turned away above, so there is
    // no division by zero.
    const double f = (t - a) / (b - a);
    if (static_cast<int>(P.size()) == m + 1) {
        if (start) {
            // j ascends because P[j + 1] must still hold the previous pass. With m = 2, values 0,
            // 2, 2 and f = 0.5, the first pass gives 1, 2, 2 and the second 1.5, 2, 2, where 1.5
            // is the curve at t.
            for (int i = 0; i < m; ++i)
                for (int j = 0; j <= m - 1 - i; ++j)
                    for (int c = 0; c < coords; ++c)
                        P[static_cast<size_t>(j)][c] = f * P[static_cast<size_t>(j + 1)][c] +
                                                       (1 - f) * P[static_cast<size_t>(j)][c];
            *bs->node0->t = t;
        } else {
            // The mirror case: j descends so that P[j - 1] is still from the previous pass, and
            // P[m] ends as the curve point at t.
            for (int i = 0; i < m; ++i)
                for (int j = m; j >= 1 + i; --j)
                    for (int c = 0; c < coords; ++c)
                        P[static_cast<size_t>(j)][c] = f * P[static_cast<size_t>(j)][c] +
                                                       (1 - f) * P[static_cast<size_t>(j - 1)][c];
            *bs->noden->t = t;
        }
    }
    if (rat == AG_RAT_WEIGHTED)
        ag_spline_to_nonhomogeneous(bs);
    resetSplineBox(bs);
}

} // namespace

void ag_bezier_set_start(AG_SPLINE* bs, double t) {
    bezierTrim(bs, t, true);
}
void ag_bezier_set_end(AG_SPLINE* bs, double t) {
    bezierTrim(bs, t, false);
}

// Moves the domain of an unclamped periodic spline one knot onwards without changing the curve, by
// carrying the list's first node round to its end. Returns 1 when moved, 0 when the spline does
// not qualify.
int ag_spline_periodic_shift_up(AG_SPLINE* bs) {
    if (!usableForEdit(bs) || bs->n < bs->m || ag_spline_form(bs) != 2 || ag_spline_clamped(bs))
        return 0;
    const int m = bs->m;
    const int width = ag_spline_width(bs);
    AG_CNODE* old0 = bs->node0;
    AG_CNODE* oldLast = ag_spline_last_node(bs);
    AG_CNODE* first = ag_spline_first_node(bs);
    AG_CNODE* src = ag_cnode_step(old0, m);
    if (src == nullptr || src->prev == nullptr || old0->next == nullptr)
        return 0;
    bs->node0 = old0->next;
    if (bs->node == old0)
        bs->node = bs->node0;
    // Move the first node behind the last, with old0's control array.
    AG_CNODE* moved = first;
    if (moved == old0)
        return 0;
    moved->next->prev = nullptr;
    moved->next = nullptr;
    moved->prev = oldLast;
    oldLast->next = moved;
    // old0 becomes a knot-only node, so its array is free for the moved node. The point m places
    // after old0 is one period before the new last position and therefore holds the value needed
    // there.
    moved->Pw = old0->Pw;
    old0->Pw = nullptr;
    ag_v_copy(src->Pw, moved->Pw, width);
    // The new last knot repeats the interval one period earlier. With unit spacing, m = 3 and a
    // period of 4, the last knot goes from 6 to 3 - 2 + 6 = 7.
    double v = *src->t - *src->prev->t + *oldLast->t;
    if (moved->t != nullptr && moved->next == nullptr) {
        bool shared = false;
        for (AG_CNODE* q = ag_spline_first_node(bs); q != nullptr && !shared; q = q->next)
            shared = q != moved && q->t == moved->t;
        // A record still used by another node is let go, since writing v through it would move
        // that node's knot too.
        if (shared)
            moved->t = nullptr;
    }
    if (moved->t == nullptr)
        ag_cnode_set_knot(moved, v);
    else
        *moved->t = v;
    bs->noden = bs->noden->next;
    return 1;
}

int ag_spline_periodic_shift_down(AG_SPLINE* bs) {
    if (!usableForEdit(bs) || bs->n < bs->m || ag_spline_form(bs) != 2 || ag_spline_clamped(bs))
        return 0;
    const int width = ag_spline_width(bs);
    AG_CNODE* oldN = bs->noden;
    AG_CNODE* last = ag_spline_last_node(bs);
    AG_CNODE* first = ag_spline_first_node(bs);
    // Without nodes after noden or before node0 there is nothing to carry round, and the spline is
    // left as it was.
    if (last == oldN || oldN->prev == nullptr || bs->node0->prev == nullptr)
        return 0;
    const double oldFirstKnot = *first->t;
    const double interval = *oldN->t - *oldN->prev->t;
    bs->noden = oldN->prev;
    if (bs->node == oldN)
        bs->node = bs->noden;
    last->prev->next = nullptr;
    last->prev = nullptr;
    last->next = first;
    first->prev = last;
    // The node before node0 turns from knot-only into a control node. It takes the array of the
    // node carried to the front, filled from the new noden's point one period later.
    AG_CNODE* newNode0 = bs->node0->prev;
    newNode0->Pw = last->Pw;
    last->Pw = nullptr;
    ag_v_copy(bs->noden->Pw, newNode0->Pw, width);
    bs->node0 = newNode0;
    bool shared = false;
    for (AG_CNODE* q = last->next; q != nullptr && !shared; q = q->next)
        shared = q->t == last->t;
    if (shared || last->t == nullptr)
        ag_cnode_set_knot(last, oldFirstKnot - interval);
    else
        *last->t = oldFirstKnot - interval;
    return 1;
}

// ---------------------------------------------------------------------------
// Navigation.

AG_CNODE* ag_spline_last_knot_node(const AG_SPLINE* bs) {
    return ag_spline_last_node(bs);
}

// Moves bs->node to the neighbouring distinct knot and returns 1. For knots 0, 0, 0, 1, 1, 2 a
// forward step from any 0 lands on the second 1, and a backward step from there on the third 0.
int ag_spline_knot_step(AG_SPLINE* bs, int dir) {
    if (bs == nullptr || bs->node == nullptr)
        return 0;
    AG_CNODE* nd = bs->node;
    if (dir > 0) {
        AG_CNODE* q = nd;
        while (q->next != nullptr && q->next->t == nd->t)
            q = q->next;
        // Already in the last run: the cursor is parked on the final node. The backward case below
        // parks on the very first node in the same way.
        if (q->next == nullptr) {
            bs->node = q;
            return 0;
        }
        q = q->next;
        while (q->next != nullptr && q->next->t == q->t)
            q = q->next;
        bs->node = q;
        return 1;
    }
    AG_CNODE* q = nd->prev;
    while (q != nullptr && q->t == nd->t)
        q = q->prev;
    if (q == nullptr) {
        AG_CNODE* f = nd;
        while (f->prev != nullptr)
            f = f->prev;
        bs->node = f;
        return 0;
    }
    bs->node = q;
    return 1;
}

int ag_spline_node_step(AG_SPLINE* bs, AG_CNODE** node, int type) {
    if (bs == nullptr)
        return 0;
    // Steps the caller's cursor when one is given, else the spline's own. A refused step leaves
    // the cursor where it was.
    AG_CNODE** cur = node != nullptr ? node : &bs->node;
    AG_CNODE* nd = *cur;
    if (nd == nullptr)
        return 0;
    switch (type) {
    case 1:
    case 3: {
        // Type 1 visits span starts and so stops at the node before noden; type 3 may also step
        // onto noden.
        if (type == 1 && bs->noden != nullptr && nd == bs->noden->prev)
            return 0;
        if (type == 3 && nd == bs->noden)
            return 0;
        if (nd->next == nullptr)
            return 0;
        nd = nd->next;
        // Goes to the last node of the run, where a span of positive length can start, but not
        // beyond noden, whose group reaches outside the domain.
        while (nd->next != nullptr && nd->next->t == nd->t && nd != bs->noden)
            nd = nd->next;
        *cur = nd;
        return 1;
    }
    case 2:
        if (nd->next == nullptr)
            return 0;
        *cur = nd->next;
        return 1;
    case -1: {
        if (nd == bs->node0 || nd->prev == nullptr)
            return 0;
        nd = nd->prev;
        // Walks back while the record is the same as the next node's, which ends on the last node
        // of the earlier run, or on node0.
        while (nd->prev != nullptr && nd->next != nullptr && nd->t == nd->next->t &&
               nd != bs->node0)
            nd = nd->prev;
        *cur = nd;
        return 1;
    }
    // Plain single steps back; unlike -1 they pass node0 and reach the knot-only nodes.
    case -2:
    case -3:
        if (nd->prev == nullptr)
            return 0;
        *cur = nd->prev;
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Housekeeping.

void ag_spline_retype(AG_SPLINE* bs) {
    if (!usableForEdit(bs))
        return;
    // A line is one polynomial span of degree 1; a rational one falls through to the Bezier test.
    if (bs->m == 1 && bs->n == 1 && bs->rat == 0)
        bs->ctype = AG_CTYPE_LINE;
    else
        bs->ctype = ag_spline_is_bezier(bs) ? AG_CTYPE_BEZIER : 0;
    // A negative start weight is cured by changing every sign. The common factor -1 cancels in the
    // division, so the curve stays the same; homogeneous points must flip as a whole for that.
    if (bs->rat != 0 && endWeight(bs, 0) < 0) {
        const int dim = bs->dim;
        for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
            if (nd->Pw == nullptr)
                continue;
            if (bs->rat == AG_RAT_HOMOGENEOUS)
                ag_v_negate(nd->Pw, nd->Pw, dim + 1);
            else
                nd->Pw[dim] = -nd->Pw[dim];
        }
    }
    bs->node = bs->node0;
}

int ag_spline_make_rational(AG_SPLINE* bs) {
    if (bs == nullptr || bs->rat != 0 || bs->dim < 1)
        return 0;
    const int dim = bs->dim;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd->Pw == nullptr)
            continue;
        double* Pw = ag_dbl_alloc(static_cast<size_t>(dim) + 1);
        if (Pw == nullptr)
            return 0;
        ag_v_copy(nd->Pw, Pw, dim);
        // Weight 1 everywhere gives the same curve as no weights.
        Pw[dim] = 1.0;
        ag_dbl_free(&nd->Pw, static_cast<size_t>(dim));
        nd->Pw = Pw;
    }
    // Set only after all arrays have room for a weight, because rat tells readers how wide they
    // are.
    bs->rat = AG_RAT_WEIGHTED;
    ag_attr_free_all(&bs->attr);
    return 1;
}

void ag_spline_normalize_weights(AG_SPLINE* bs) {
    if (!usableForEdit(bs) || bs->rat == 0)
        return;
    const int dim = bs->dim;
    double S = 0;
    int count = 0;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && count < bs->n + bs->m; nd = nd->next, ++count)
        S += std::fabs(nd->Pw[dim]);
    if (S == 0.0)
        return;
    // Brings the mean absolute weight to 1: weights 1, 2, 3 sum to 6, so f = 3 / 6 and they become
    // 0.5, 1, 1.5. A zero sum was turned away above, as it can't be divided by.
    const double f = (bs->n + bs->m) / S;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next)
        nd->Pw[dim] *= f;
}

void ag_spline_add_coordinate(AG_SPLINE* bs, double value) {
    if (!usableForEdit(bs))
        return;
    const int dim = bs->dim;
    const int width = ag_spline_width(bs);
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd->Pw == nullptr)
            continue;
        double* Pw = ag_dbl_alloc(static_cast<size_t>(width) + 1);
        if (Pw == nullptr)
            return;
        ag_v_copy(nd->Pw, Pw, dim);
        Pw[dim] = value;
        // The weight stays last in the array: {x, y, w} becomes {x, y, value, w}.
        if (bs->rat != 0)
            Pw[dim + 1] = nd->Pw[dim];
        ag_dbl_free(&nd->Pw, static_cast<size_t>(width));
        nd->Pw = Pw;
    }
    if (bs->box != nullptr) {
        // A valid box gains a flat extent at value, because all points share that coordinate. One
        // not computed is dropped, as it has the old dimension.
        if (ag_box_valid(bs->box)) {
            AG_BOX* b = ag_box_new(dim + 1);
            if (b != nullptr) {
                ag_v_copy(bs->box->min, b->min, dim);
                ag_v_copy(bs->box->max, b->max, dim);
                b->min[dim] = b->max[dim] = value;
            }
            ag_box_free(&bs->box, dim);
            bs->box = b;
        } else {
            ag_box_free(&bs->box, dim);
        }
    }
    bs->dim = dim + 1;
    ag_attr_free_all(&bs->attr);
}

void ag_spline_drop_coordinate(AG_SPLINE* bs, int k) {
    // One coordinate must remain, so a spline of dimension 1 is refused; k counts from 0.
    if (!usableForEdit(bs) || k < 0 || k >= bs->dim || bs->dim < 2)
        return;
    const int dim = bs->dim;
    const int width = ag_spline_width(bs);
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd->Pw == nullptr)
            continue;
        double* Pw = ag_dbl_alloc(static_cast<size_t>(width) - 1);
        if (Pw == nullptr)
            return;
        // Closes the gap left by k and carries the weight along: with k = 1, {x, y, z, w} becomes
        // {x, z, w}.
        for (int i = 0, j = 0; i < width; ++i)
            if (i != k)
                Pw[j++] = nd->Pw[i];
        ag_dbl_free(&nd->Pw, static_cast<size_t>(width));
        nd->Pw = Pw;
    }
    if (bs->box != nullptr) {
        AG_BOX* b = ag_box_new(dim - 1);
        if (b != nullptr)
            for (int i = 0, j = 0; i < dim; ++i)
                if (i != k) {
                    b->min[j] = bs->box->min[i];
                    b->max[j++] = bs->box->max[i];
                }
        ag_box_free(&bs->box, dim);
        bs->box = b;
    }
    bs->dim = dim - 1;
    ag_attr_free_all(&bs->attr);
}

void ag_splines_average_join(AG_SPLINE* a, AG_SPLINE* b) {
    if (!usableForEdit(a) || !usableForEdit(b))
        return;
    // Both ends must be clamped for these control points to be the curves' end points.
    AG_CNODE* last = ag_cnode_step(a->noden, a->m - 1);
    if (last == nullptr || last->Pw == nullptr || b->node0->Pw == nullptr)
        return;
    // Only a->dim values are averaged and copied, so each spline keeps its own weight; b must have
    // the same dimension.
    ag_v_midpoint(last->Pw, b->node0->Pw, last->Pw, a->dim);
    ag_v_copy(last->Pw, b->node0->Pw, a->dim);
    resetSplineBox(a);
    resetSplineBox(b);
}

void ag_spline_to_bezier_form(AG_SPLINE* bs) {
    if (!usableForEdit(bs))
        return;
    ag_spline_check_ends(bs, 0);
    // The knot values are collected before any insertion, because inserting changes the list that
    // this loop walks.
    std::vector<double> interior;
    for (AG_CNODE* nd = bs->node0->next; nd != nullptr && nd != bs->noden; nd = nd->next)
        if (nd->prev->t != nd->t)
            interior.push_back(*nd->t);
    // In Bezier form each interior knot occurs m times, so neighbouring pieces share just their
    // common end point. A cubic with two interior knots then has three pieces and 3 * 3 + 1 = 10
    // points.
    for (double t : interior)
        ag_spline_insert_knot(t, bs->m, bs, AG_TOL_T);
    resetSplineBox(bs);
}
