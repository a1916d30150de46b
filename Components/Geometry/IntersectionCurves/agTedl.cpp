/*
 * Manages the records of new trimming edges in two rings that are walked in step, and edits both
 * sides of a pair together. The 3-D curve is handled once per pair while each side has a parameter
 * curve of its own, and all of them have to keep the same direction and range. The curve helpers
 * accept null, so the ring routines need few checks. A record owns its edge, so freeing one closes
 * the ring first and then releases the edge.
 */
#include "Components/Geometry/IntersectionCurves/agTedl.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agLibrary.h"

#include <algorithm>

namespace {

AG_CURVE* tedlCurve(void* ob) {
    return static_cast<AG_CURVE*>(ob);
}

// The curve continued by `more` and made one B-spline: `more` is left
// empty in its owner and freed with it; the old curve is freed here.
void* tedlJoinCurves(void* first, void* more) {
    AG_CURVE* a = tedlCurve(first);
    AG_CURVE* b = tedlCurve(more);
    // With either curve missing the first is returned as it stands, null included, and the second
    // stays with its owner.
    if (a == nullptr || b == nullptr || b->bs0 == nullptr)
        return a;
    // The first curve is used up from here on, so the caller must store the result in its place.
    AG_CURVE* joined = ag_curve_join(a, b);
    AG_SPLINE* one = ag_curve_to_spline(joined);
    if (one == nullptr)
        return joined; // nothing to merge into: keep the joined chain
    ag_curve_free(&joined);
    return ag_curve_from_spline(one);
}

void tedlReverseCurve(void* ob) {
    AG_CURVE* c = tedlCurve(ob);
    if (c == nullptr)
        return;
    ag_curve_reverse(c);
    ag_curve_shift_param(c);
}

void tedlNormalizeCurve(double t, void* ob) {
    AG_CURVE* c = tedlCurve(ob);
    if (c == nullptr || c->bs0 == nullptr)
        return;
    ag_curve_merge_splines(t, c);
    AG_SPLINE* s = c->bs0;
    // Bounded by nbs as well as by null, so the walk also ends on splines closed into a ring.
    for (int i = 0; i < c->nbs && s != nullptr; ++i, s = s->next)
        ag_spline_form_reset(s);
    ag_curve_form_reset(c);
    ag_curve_form_compute(c);
}

} // namespace

AG_TEDL* ag_tedl_new(AG_TEDL* next, AG_TEDL* prev, int V_id0, int V_id1, AG_TEDGE* te, int ff_tan0,
                     int ff_tan1, int lhs, int rhs) {
    auto* d = static_cast<AG_TEDL*>(ag_ring_alloc(next, prev, sizeof(AG_TEDL)));
    if (d == nullptr)
        return nullptr;
    d->V_id0 = V_id0;
    d->V_id1 = V_id1;
    d->eonf0 = d->eonf1 = 0;
    d->te = te;
    d->ff_tan0 = ff_tan0;
    d->ff_tan1 = ff_tan1;
    d->lhs = lhs;
    d->rhs = rhs;
    d->ote0 = d->ote1 = nullptr;
    d->t0 = d->t1 = 0.0;
    return d;
}

void ag_tedl_free(AG_TEDL** dp) {
    if (dp == nullptr || *dp == nullptr)
        return;
    AG_TEDL* d = *dp;
    // A record that forms its own ring has no neighbours to close up. Only the reference passed in
    // is cleared, so a head held elsewhere that names this record must be moved on first.
    if (d->next != nullptr && d->next != d) {
        d->next->prev = d->prev;
        if (d->prev != nullptr)
            d->prev->next = d->next;
    }
    // A trimming edge whose twin lives on hands its 3-D curve over to it,
    // so the curve is freed once, with whichever edge goes last.
    if (d->te != nullptr)
        ag_free(&d->te);
    ag_dealloc(dp, sizeof(AG_TEDL));
    *dp = nullptr;
}

void ag_tedl_ring_free(AG_TEDL** head) {
    if (head == nullptr || *head == nullptr)
        return;
    AG_TEDL* d = *head;
    *head = nullptr;
    while (d != nullptr) {
        // Each free closes the ring behind it: of A, B, C, freeing A and B leaves C pointing to
        // itself, which ends the loop.
        AG_TEDL* next = d->next != d ? d->next : nullptr;
        ag_tedl_free(&d);
        d = next;
    }
}

void ag_tedl_pair_join(AG_TEDL** a1, AG_TEDL** a2, AG_TEDL** b1, AG_TEDL** b2) {
    if (a1 == nullptr || a2 == nullptr || b1 == nullptr || b2 == nullptr)
        return;
    // The records change hands without a copy, and a2 and b2 go on referring to them.
    if (*a1 == nullptr) {
        *a1 = *a2;
        *b1 = *b2;
        return;
    }
    if (*a2 == nullptr || *b1 == nullptr || *b2 == nullptr)
        return;
    AG_TEDGE* ta = (*a1)->te;
    AG_TEDGE* ta2 = (*a2)->te;
    AG_TEDGE* tb = (*b1)->te;
    AG_TEDGE* tb2 = (*b2)->te;
    if (ta != nullptr && ta2 != nullptr) {
        ta->edge = tedlJoinCurves(ta->edge, ta2->edge);
        ta->pedge = tedlJoinCurves(ta->pedge, ta2->pedge);
        ta->e_tol = std::max(ta->e_tol, ta2->e_tol);
        ta->pe_tol = std::max(ta->pe_tol, ta2->pe_tol);
    }
    if (tb != nullptr && tb2 != nullptr) {
        tb->pedge = tedlJoinCurves(tb->pedge, tb2->pedge);
        tb->pe_tol = std::max(tb->pe_tol, tb2->pe_tol);
    }
    if (ta != nullptr && tb != nullptr) {
        ta->twin = tb;
        tb->twin = ta;
    }
    (*a1)->V_id1 = (*b1)->V_id1 = (*a2)->V_id1;
    (*a1)->ff_tan1 = (*b1)->ff_tan1 = (*a2)->ff_tan1;
    // Both first records took their new end from a2, and the end stored in b2 is not read; freeing
    // has to come after that.
    ag_tedl_free(a2);
    ag_tedl_free(b2);
}

void ag_tedl_rings_reverse(AG_TEDL* ring1, AG_TEDL* ring2) {
    if (ring1 == nullptr || ring2 == nullptr)
        return;
    AG_TEDL* d1 = ring1;
    AG_TEDL* d2 = ring2;
    do {
        AG_TEDGE* t1 = d1->te;
        AG_TEDGE* t2 = d2->te;
        // The 3-D curve is turned through one edge only, because turning it through both would
        // undo the change where they share it.
        if (t1 != nullptr && t1->edge != nullptr)
            tedlReverseCurve(t1->edge);
        else if (t2 != nullptr && t2->edge != nullptr)
            tedlReverseCurve(t2->edge);
        if (t1 != nullptr)
            tedlReverseCurve(t1->pedge);
        if (t2 != nullptr)
            tedlReverseCurve(t2->pedge);
        // d2 receives copies of the exchanged values, so ids 3 and 7 become 7 and 3 in both
        // records, whatever d2 held. The links are left alone, so the order of the pieces stays.
        std::swap(d1->V_id0, d1->V_id1);
        std::swap(d1->ff_tan0, d1->ff_tan1);
        d2->V_id0 = d1->V_id0;
        d2->V_id1 = d1->V_id1;
        d2->ff_tan0 = d1->ff_tan0;
        d2->ff_tan1 = d1->ff_tan1;
        d1 = d1->next;
        d2 = d2->next;
    } while (d1 != nullptr && d2 != nullptr && d1 != ring1 && d2 != ring2);
}

void ag_tedl_rings_normalize(AG_TEDL* ringB, AG_TEDL* ringA) {
    if (ringA == nullptr || ringB == nullptr)
        return;
    AG_TEDL* a = ringA;
    AG_TEDL* b = ringB;
    do {
        // The 3-D curve is looked for in ringA only, the second argument. A pair without one is
        // passed over and the walk goes on.
        AG_CURVE* edge = a->te != nullptr ? tedlCurve(a->te->edge) : nullptr;
        if (edge != nullptr && edge->bs0 != nullptr && edge->bs0->node0 != nullptr &&
            edge->bs0->node0->t != nullptr) {
            // Read once, before any curve is edited, so that all three are laid out from the same
            // value.
            const double t = *edge->bs0->node0->t;
            tedlNormalizeCurve(t, edge);
            tedlNormalizeCurve(t, a->te->pedge);
            if (b->te != nullptr)
                tedlNormalizeCurve(t, b->te->pedge);
        }
        a = a->next;
        b = b->next;
    } while (a != nullptr && b != nullptr && a != ringA && b != ringB);
}
