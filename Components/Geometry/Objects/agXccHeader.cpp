/*
 * Supplies the behaviour of the AG_XCC_HEADER object class: a header that points at two curves and
 * owns a ring of data points pairing a place on one with a place on the other. The functions here
 * become the callbacks of one class record, which the register function at the end enters in a
 * class table. Creating gives an empty header; checking, comparing, copying, printing, sizing and
 * drawing then work from ccxd0 round the ring. The curves are only borrowed, so copies share them
 * and freeing a header leaves them alone.
 */
#include "Components/Geometry/Objects/agXccHeader.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

namespace {

using agobj::CheckSink;

// Each text sits at the index of its code, so s.fail(2) in xccChecks belongs to "->crvA is NULL".
// Entry 0 starts with the highest code, and must change when a message is added.
const char* const kXccCheck[] = {
    "0: 4 (number of valid AG_XCC_HEADER ag_check() messages)",
    "1: The AG_XCC_HEADER object class record is corrupt.",
    "2: ->crvA is NULL",
    "3: ->crvB is NULL",
    "4: ->ccxd0 is NULL",
};
const char* const kXccCompare[] = {
    "0: 16 (number of valid AG_XCC_HEADER ag_compare() messages)",
    "1: different ->crvA curves",
    "2: different ->crvB curves",
    "3: The first header has more data points",
    "4: The second header has more data points",
    "5: different data point ->s values",
    "6: different data point ->t values",
    "7: different data point ->A values",
    "8: different data point ->B values",
    "9: different data point ->dist values",
    "10: different data point ->at_s_knot values",
    "11: different data point ->at_t_knot values",
    "12: different data point ->md_A_to_B values",
    "13: different data point ->md_B_to_A values",
    "14: different data point ->parallel values",
    "15: different data point ->from values",
    "16: different data point ->to values",
};
const char* const* const kXccMessages[] = {kXccCheck, kXccCompare};

AG_XCC_HEADER* asXcc(void* ob) {
    return static_cast<AG_XCC_HEADER*>(ob);
}

// The data point after p in the ring, null once the walk is back at the
// head (or the ring is broken).
AG_CCXD* xccNext(AG_CCXD* p, AG_CCXD* head) {
    // A one-point ring links to itself, so the walk ends after that point.
    return p->next != head ? p->next : nullptr;
}

int xccCount(AG_XCC_HEADER* h) {
    int n = 0;
    for (AG_CCXD* p = h->ccxd0; p != nullptr; p = xccNext(p, h->ccxd0))
        ++n;
    return n;
}

// Points and prints take their dimension from the first curve; the data
// points hold three coordinates at most.
int xccDim(AG_XCC_HEADER* h) {
    // Print and draw test crvA for null before they call this. The clamp turns -1 into 0 and 5
    // into 3, which keeps loops over A and B within their three coordinates.
    int d = ag_dim(h->crvA);
    return d < 0 ? 0 : d > 3 ? 3 : d;
}

int xccChecks(AG_XCC_HEADER* h, CheckSink& s) {
    // A true result from fail ends the checking at once; otherwise the later tests still run, so
    // one pass can record several failures.
    if (!agobj::recordMatches(AG_XCC_HEADER_ID, AG_OB_ID, "AG_XCC_HEADER", sizeof(AG_XCC_HEADER)) &&
        s.fail(1))
        return s.result();
    if (h->crvA == nullptr && s.fail(2))
        return s.result();
    if (h->crvB == nullptr && s.fail(3))
        return s.result();
    if (h->ccxd0 == nullptr)
        s.fail(4);
    return s.result();
}

int xccCheck(void* ob) {
    CheckSink s(ob, false, 0);
    return xccChecks(asXcc(ob), s);
}

int xccCheckReport(void* ob, int level) {
    CheckSink s(ob, true, level);
    return xccChecks(asXcc(ob), s);
}

// Returns 0 for a match, else the kXccCompare number of the first field that differs. Real values
// go through ag_v_eq_rel, while the integer fields must match exactly.
int xccComparePoints(const AG_CCXD* a, const AG_CCXD* b) {
    if (!ag_v_eq_rel(&a->s, &b->s, 1))
        return 5;
    if (!ag_v_eq_rel(&a->t, &b->t, 1))
        return 6;
    if (!ag_v_eq_rel(a->A, b->A, 3))
        return 7;
    if (!ag_v_eq_rel(a->B, b->B, 3))
        return 8;
    if (!ag_v_eq_rel(&a->dist, &b->dist, 1))
        return 9;
    const int ints[][2] = {{a->at_s_knot, b->at_s_knot},
                           {a->at_t_knot, b->at_t_knot},
                           {a->md_A_to_B, b->md_A_to_B},
                           {a->md_B_to_A, b->md_B_to_A},
                           {a->parallel, b->parallel},
                           {a->from, b->from},
                           {a->to, b->to}};
    for (int i = 0; i < 7; ++i)
        if (ints[i][0] != ints[i][1])
            return 10 + i;
    return 0;
}

int xccCompare(void* a, void* b) {
    AG_XCC_HEADER* A = asXcc(a);
    AG_XCC_HEADER* B = asXcc(b);
    if (ag_compare(A->crvA, B->crvA) != 0)
        return 1;
    if (ag_compare(A->crvB, B->crvB) != 0)
        return 2;
    // Lengths are settled before any point is compared, so 5 points against 3 returns 3 whatever
    // the points hold.
    const int na = xccCount(A);
    const int nb = xccCount(B);
    if (na > nb)
        return 3;
    if (nb > na)
        return 4;
    AG_CCXD* pa = A->ccxd0;
    AG_CCXD* pb = B->ccxd0;
    // Both rings are walked in step from their heads, so the same points starting at a different
    // head can count as different.
    for (; pa != nullptr && pb != nullptr; pa = xccNext(pa, A->ccxd0), pb = xccNext(pb, B->ccxd0))
        if (int r = xccComparePoints(pa, pb); r != 0)
            return r;
    return 0;
}

void* xccCreate() {
    auto* h = static_cast<AG_XCC_HEADER*>(ag_alloc(sizeof(AG_XCC_HEADER)));
    if (h == nullptr)
        return nullptr;
    *h = AG_XCC_HEADER{};
    // Set after the whole-struct assignment, which would otherwise wipe it. xccCopy relies on
    // ccxd0 starting out null.
    h->id = AG_XCC_HEADER_ID;
    h->eps = -1.0;
    return h;
}

int xccFree(void** obp) {
    AG_XCC_HEADER* h = asXcc(*obp);
    // The curves belong to someone else, so their pointers are dropped, not freed. The ring has to
    // go before the header that holds its head.
    h->crvA = nullptr;
    h->crvB = nullptr;
    ag_xpt_ring_free(&h->ccxd0);
    ag_dealloc(obp, sizeof(AG_XCC_HEADER));
    return 0;
}

// Shares the curves but duplicates every data point, keeping their order.
void* xccCopy(void* ob) {
    AG_XCC_HEADER* src = asXcc(ob);
    auto* copy = static_cast<AG_XCC_HEADER*>(ag_create(AG_XCC_HEADER_ID));
    if (copy == nullptr)
        return nullptr;
    copy->crvA = src->crvA;
    copy->crvB = src->crvB;
    for (AG_CCXD* p = src->ccxd0; p != nullptr; p = xccNext(p, src->ccxd0)) {
        AG_CCXD* head = copy->ccxd0;
        // head->prev is the last point of the ring, so each new point is added at the end; the
        // first has no neighbour to pass.
        auto* q = static_cast<AG_CCXD*>(
            ag_ring_alloc(nullptr, head != nullptr ? head->prev : nullptr, sizeof(AG_CCXD)));
        if (q == nullptr) {
            // Releases the header together with the points copied so far.
            ag_free(&copy);
            return nullptr;
        }
        // The struct assignment below also overwrites the links with those of the source ring, so
        // the new point's own links are saved here and put back afterwards.
        AG_CCXD* next = q->next;
        AG_CCXD* prev = q->prev;
        *q = *p;
        q->next = next;
        q->prev = prev;
        if (head == nullptr)
            copy->ccxd0 = q;
    }
    return copy;
}

int xccPrint(void* ob, int kind) {
    AG_XCC_HEADER* h = asXcc(ob);
    // Kind 0 prints nothing, kind 1 only the summary line, and other values add the points,
    // provided both curves are present.
    if (kind == 0)
        return 0;
    ag_printf("eps = %g  crvA = %s  crvB = %s  %d points.\n", h->eps,
              agobj::PtrText(h->crvA).c_str(), agobj::PtrText(h->crvB).c_str(), xccCount(h));
    if (kind == 1 || h->crvA == nullptr || h->crvB == nullptr)
        return 0;
    const int dim = xccDim(h);
    for (AG_CCXD* p = h->ccxd0; p != nullptr; p = xccNext(p, h->ccxd0)) {
        ag_printf("crvA(%10g) = %12g    crvB(%10g) = %12g    |A-B| = %10g\n", p->t, p->A[0], p->s,
                  p->B[0], p->dist);
        // The first coordinate is already on the line above, so a dimension of 3 adds two more
        // rows.
        for (int k = 1; k < dim; ++k)
            ag_printf("                   %12g                       %12g\n", p->A[k], p->B[k]);
    }
    return 0;
}

// Counts the header and its ring but not the borrowed curves: with 3 points, one header plus three
// AG_CCXD.
size_t xccSize(void* ob) {
    return sizeof(AG_XCC_HEADER) + static_cast<size_t>(xccCount(asXcc(ob))) * sizeof(AG_CCXD);
}

int xccDraw(void* ob) {
    AG_XCC_HEADER* h = asXcc(ob);
    if (h->crvA == nullptr || h->crvB == nullptr)
        return -1;
    const int dim = xccDim(h);
    for (AG_CCXD* p = h->ccxd0; p != nullptr; p = xccNext(p, h->ccxd0)) {
        agobj::drawPointAt(p->A, dim);
        // With a distance of zero the two places coincide, so one mark is enough.
        if (p->dist > 0.0)
            agobj::drawPointAt(p->B, dim);
    }
    return 0;
}

// Value-initialised first, so a field not assigned here stays zero or null. Registration passes
// this object's address, which is why it has static lifetime.
AG_CLASS_RECORD gXccRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_OB_ID;
    r.name = "AG_XCC_HEADER";
    r.reserved = 0;
    r.size = static_cast<int>(sizeof(AG_XCC_HEADER));
    r.messages = kXccMessages;
    r.check = xccCheck;
    r.check_report = xccCheckReport;
    r.compare = xccCompare;
    r.copy = xccCopy;
    r.create = xccCreate;
    r.free = xccFree;
    r.print = xccPrint;
    r.read = agobj::notStreamed;
    r.write = agobj::notStreamed;
    r.next = agobj::noObject;
    r.prev = agobj::noObject;
    r.owner = agobj::noObject;
    r.child = agobj::noChild;
    r.num_children = agobj::noChildren;
    r.size_of = xccSize;
    r.draw = xccDraw;
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_xcc_header_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_XCC_HEADER_ID, AG_OB_ID, &gXccRecord);
}
