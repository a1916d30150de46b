/*
 * Builds, copies, frees and merges circular lists of crossing records ordered by tp. Records are
 * appended at the tail as they come (ag_bxing_new, ag_bxing_copy) or go to their sorted place:
 * ag_bxing_ring_insert takes a single crossing, ag_bxing_ring_merge_pair the two ends of an
 * overlap. ag_bxing_rings_merge drains one ring into another through these two, with
 * ag_pcurve_param_tol turning its 3-D tolerance into a parameter step at each record. The sorted
 * steps rely on a target already in tp order and take over the records they accept, which may be
 * freed at once.
 */
#include "Components/Geometry/IntersectionCurves/agBxing.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agSurface.h"

#include <cmath>
#include <cstdlib>

namespace {

// n is 3 for points and 2 for (u, v) pairs, whatever the name says.
void bxingCopy3(double* to, const double* from, int n) {
    for (int k = 0; k < n; ++k)
        to[k] = from != nullptr ? from[k] : 0.0;
}

// Unlinks r from its ring; *head moves on when r was the head (null when r
// was alone). r is left pointing to itself.
void bxingUnlink(AG_BXING* r, AG_BXING** head) {
    if (r->next == r) {
        if (*head == r)
            *head = nullptr;
    } else {
        if (*head == r)
            *head = r->next;
        r->prev->next = r->next;
        r->next->prev = r->prev;
    }
    r->next = r->prev = r;
}

// Does not touch the neighbours, so the record must be unlinked first unless the whole ring is
// going.
void bxingFreeOne(AG_BXING* r) { ag_dealloc(&r, sizeof(AG_BXING)); }

// Links lone record s just before d.
void bxingLinkBefore(AG_BXING* s, AG_BXING* d) {
    s->next = d;
    s->prev = d->prev;
    d->prev->next = s;
    d->prev = s;
}

// Puts lone record s in d's place; d is unlinked (left alone) and the head
// follows.
void bxingReplace(AG_BXING* d, AG_BXING* s, AG_BXING** head) {
    if (d->next == d) {
        s->next = s->prev = s;
    } else {
        s->next = d->next;
        s->prev = d->prev;
        d->prev->next = s;
        d->next->prev = s;
    }
    if (*head == d)
        *head = s;
    d->next = d->prev = d;
}

} // namespace

AG_BXING* ag_bxing_new(AG_BXING** ring, AG_FACE* face, AG_TEDGE* tedge, double t3,
                       const double* P3, double tp, const double* uvp, double te,
                       const double* Pe, double tpe, const double* uvpe, double ttw,
                       const double* uvtw, double d3, double d2, int from, int to, int origin) {
    auto* r = static_cast<AG_BXING*>(ag_alloc(sizeof(AG_BXING)));
    if (r == nullptr)
        return nullptr;
    *r = AG_BXING{};
    r->next = r->prev = r;
    r->face = face;
    r->tedge = tedge;
    r->t3 = t3;
    bxingCopy3(r->P3, P3, 3);
    r->tp = tp;
    bxingCopy3(r->uvp, uvp, 2);
    r->te = te;
    bxingCopy3(r->Pe, Pe, 3);
    r->tpe = tpe;
    bxingCopy3(r->uvpe, uvpe, 2);
    r->ttw = ttw;
    bxingCopy3(r->uvtw, uvtw, 2);
    r->d3 = d3;
    r->d2 = d2;
    r->from = from;
    r->to = to;
    r->origin = origin;
    if (ring != nullptr) {
        if (*ring == nullptr)
            *ring = r;
        else
            bxingLinkBefore(r, *ring);
    }
    return r;
}

void ag_bxing_ring_free(AG_BXING** ring) {
    if (ring == nullptr || *ring == nullptr)
        return;
    AG_BXING* head = *ring;
    // Cutting the circle behind the tail gives the walk a null to stop at; otherwise it would come
    // round to records already freed.
    head->prev->next = nullptr;
    for (AG_BXING* r = head; r != nullptr;) {
        AG_BXING* next = r->next;
        bxingFreeOne(r);
        r = next;
    }
    *ring = nullptr;
}

AG_BXING* ag_bxing_copy(const AG_BXING* rec, AG_BXING* head) {
    if (rec == nullptr)
        return nullptr;
    auto* r = static_cast<AG_BXING*>(ag_alloc(sizeof(AG_BXING)));
    if (r == nullptr)
        return nullptr;
    *r = *rec;
    // The assignment also copied rec's links, which belong to another ring. The face and edge
    // pointers stay shared with rec.
    r->next = r->prev = r;
    if (head != nullptr)
        bxingLinkBefore(r, head);
    return r;
}

AG_BXING* ag_bxing_ring_copy(const AG_BXING* head) {
    if (head == nullptr)
        return nullptr;
    AG_BXING* out = nullptr;
    const AG_BXING* r = head;
    do {
        AG_BXING* c = ag_bxing_copy(r, out);
        if (c == nullptr) {
            // A failed copy gives back the records made so far, so the caller gets the whole ring
            // or null.
            ag_bxing_ring_free(&out);
            return nullptr;
        }
        if (out == nullptr)
            out = c;
        r = r->next;
    } while (r != head);
    return out;
}

void ag_ring_splice(AG_BXING* ring, AG_BXING** target) {
    if (target != nullptr)
        agring::splice(target, ring);
}

double ag_pcurve_param_tol(double t, double d, AG_CURVE* pcurve, AG_SURFACE* srf) {
    double uv[2], duv[2];
    if (pcurve == nullptr || srf == nullptr || ag_eval_deriv(t, pcurve, uv, duv) < 0)
        return d;
    double P[3], Su[3], Sv[3];
    if (ag_srf_eval_deriv(uv[0], uv[1], srf, P, Su, Sv) < 0)
        return d;
    double V[3];
    for (int k = 0; k < 3; ++k)
        V[k] = duv[0] * Su[k] + duv[1] * Sv[k];
    // V is the 3-D velocity by the chain rule. With d 0.001 and speed 2 the step is 0.0005; a
    // positive d with a speed below d / 100 gives the cap of 100, which also avoids a division by
    // zero.
    const double speed = std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
    return d <= 100 * speed ? d / speed : 100.0;
}

void ag_bxing_ring_insert(AG_BXING** rec, AG_BXING** ring, double x) {
    if (rec == nullptr || *rec == nullptr || ring == nullptr)
        return;
    AG_BXING* s = *rec;
    *rec = nullptr;
    s->next = s->prev = s;
    AG_BXING* r = *ring;
    if (r == nullptr) {
        *ring = s;
        return;
    }
    // The head is compared first. With the head at tp 2 and x 0.01, a record at 1.98 becomes the
    // new head, one at 2.005 is a duplicate, and one at 2.5 goes on to the walk below.
    if (s->tp < r->tp - x) {
        bxingLinkBefore(s, r);
        *ring = s;
        return;
    }
    if (s->tp <= r->tp + x) {
        // A duplicate of the head: the one nearer the edge in (u, v) stays,
        // and a curve end (5) is never lost.
        if (s->d2 >= r->d2) {
            if (std::abs(s->from) == 5)
                r->from = s->from;
            if (std::abs(s->to) == 5)
                r->to = s->to;
            bxingFreeOne(s);
        } else {
            // An overlap that starts at the old head must still start there after the exchange, or
            // its end would lose its partner.
            if (r->to == 0)
                s->to = 0;
            if (std::abs(r->from) == 5)
                s->from = r->from;
            bxingReplace(r, s, ring);
            bxingFreeOne(r);
        }
        return;
    }
    AG_BXING* d = r->next;
    // Stops at the first record not clearly before s; coming back to the head means that s lies
    // after the whole ring and becomes its tail.
    while (d != r && d->tp < s->tp - x)
        d = d->next;
    if (d == r) {
        bxingLinkBefore(s, r);
        return;
    }
    if (std::fabs(s->tp - d->tp) <= x) {
        if (d->d2 > s->d2) {
            // The survivor inherits the gap statuses of the record it replaces, except where its
            // own side is a curve end.
            if (std::abs(s->from) != 5)
                s->from = d->from;
            if (std::abs(s->to) != 5)
                s->to = d->to;
            bxingReplace(d, s, ring);
            bxingFreeOne(d);
        } else {
            if (std::abs(s->from) == 5)
                d->from = s->from;
            if (std::abs(s->to) == 5)
                d->to = s->to;
            bxingFreeOne(s);
        }
        return;
    }
    // s lies strictly before d: inside an overlap (d.from 0) it is dropped.
    if (d->from != 0)
        bxingLinkBefore(s, d);
    else
        bxingFreeOne(s);
}

void ag_bxing_ring_merge_pair(AG_BXING** pair, AG_BXING** ring, double a, double b) {
    if (pair == nullptr || *pair == nullptr || ring == nullptr)
        return;
    AG_BXING* s = *pair;
    if (s->next == s)
        return; // a single record is no pair
    *pair = nullptr;
    AG_BXING* e = s->next;
    // Make the pair a lone two-record chain (it may have been a ring of two).
    s->prev = e;
    e->next = s;
    if (*ring == nullptr) {
        *ring = s;
        return;
    }
    AG_BXING* head = *ring;
    AG_BXING* tail = head->prev;
    AG_BXING* f = nullptr;
    // f becomes the last record clearly before the pair's start and stays null when even the head
    // is not. If all of them are, the walk returns to the head and f is the tail.
    if (head->tp + a < s->tp) {
        AG_BXING* q = head;
        do {
            if (!(q->tp + a < s->tp))
                break;
            q = q->next;
        } while (q != head);
        f = q->prev;
    }
    AG_BXING* h = nullptr;
    // Found the same way from the tail: h is the first record clearly after the pair's end, or
    // null.
    if (tail->tp - b > e->tp) {
        AG_BXING* q = tail;
        do {
            if (!(q->tp - b > e->tp))
                break;
            q = q->prev;
        } while (q != tail);
        h = q->next;
    }
    if (f == nullptr && h == nullptr) {
        ag_bxing_ring_free(ring);
        *ring = s;
        return;
    }
    // Drop the records strictly between f and h.
    AG_BXING* from = f != nullptr ? f->next : head;
    AG_BXING* stop = h != nullptr ? h : head;
    if (f != nullptr && h != nullptr && f->next == h)
        from = stop; // nothing between
    for (AG_BXING* q = from; q != stop;) {
        AG_BXING* next = q->next;
        if (q == f || q == h)
            break;
        bxingUnlink(q, ring);
        bxingFreeOne(q);
        q = next;
        if (*ring == nullptr)
            break;
    }
    if (*ring == nullptr) {
        *ring = s;
        return;
    }
    // Link the pair between f and h.
    AG_BXING* before = f != nullptr ? f : (*ring)->prev;
    AG_BXING* after = before->next;
    before->next = s;
    s->prev = before;
    e->next = after;
    after->prev = e;
    if (f == nullptr)
        *ring = s;
    // An f with to 0 means that the pair starts inside an overlap already in the ring, so s is
    // superfluous; an h with from 0 does the same for e. Merging 2 to 5 into an overlap 1 to 3
    // drops 3 as covered, then the pair's 2, and leaves 1 to 5.
    if (f != nullptr && f->to == 0) {
        bxingUnlink(s, ring);
        bxingFreeOne(s);
    }
    if (h != nullptr && h->from == 0) {
        bxingUnlink(e, ring);
        bxingFreeOne(e);
    }
}

void ag_bxing_rings_merge(AG_BXING** source, AG_BXING** target, AG_CURVE* pcurve,
                          AG_SURFACE* srf, double tol) {
    if (source == nullptr || target == nullptr || *source == nullptr)
        return;
    if (*target == nullptr) {
        *target = *source;
        *source = nullptr;
        return;
    }
    for (int guard = 0; *source != nullptr && guard < (1 << 20); ++guard) {
        AG_BXING* r = *source;
        // A to of 0 marks the start of an overlap, whose end is the next record; anything else
        // goes over as a single crossing.
        if (r->to != 0) {
            bxingUnlink(r, source);
            ag_bxing_ring_insert(&r, target, ag_pcurve_param_tol(r->tp, tol, pcurve, srf));
            continue;
        }
        if (r->next == r || r->next == *source) {
            // An overlap start with nothing after it.
            ag_bxing_ring_free(source);
            break;
        }
        AG_BXING* e = r->next;
        bxingUnlink(r, source);
        bxingUnlink(e, source);
        // The two are rejoined as a ring of their own because the merge reads the overlap's end
        // from the start's next link.
        r->next = r->prev = e;
        e->next = e->prev = r;
        AG_BXING* pair = r;
        ag_bxing_ring_merge_pair(&pair, target, ag_pcurve_param_tol(r->tp, tol, pcurve, srf),
                                 ag_pcurve_param_tol(e->tp, tol, pcurve, srf));
    }
}
