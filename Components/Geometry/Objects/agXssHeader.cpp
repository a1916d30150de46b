/*
 * Implements the class operations for a surface/surface intersection result kept as segments: two
 * referenced surfaces, two tolerances and three rings. The rings hold curve segments, each with a
 * 3D curve and a parameter curve for either surface, then point segments, then reference points.
 * Their heads are untyped in the header, so each function casts them before walking. Checking
 * proves the links of the curve ring before it looks at the curves, and comparing goes from the
 * header values through the rings to the first difference. The static record at the end makes
 * these functions available to the generic calls.
 */
#include "Components/Geometry/Objects/agIntersectionHeaders.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"
#include "Components/Geometry/Objects/agTopologyPrivate.h"

#include <initializer_list>

#include <vector>

namespace {

using agobj::CheckSink;

// The index is the code that xssChecks passes to the sink. Codes 6, 10 and 11 concern the links of
// a ring, and 7 to 9 the curves inside the first ring.
const char* const kXssCheck[] = {
    "0: 11 (number of valid AG_XSS_HEADER ag_check() messages)",
    "1: The AG_XSS_HEADER object class record is corrupt.",
    "2: ->srfA is bad",
    "3: ->srfB is bad",
    "4: ->eps < 0.0",
    "5: ->ftol < 0",
    "6: ->cseg0 loop is corrupt",
    "7: cseg loop has a bad 3D curve",
    "8: cseg loop has a bad ->pcrvA",
    "9: cseg loop has a bac ->pcrvB",
    "10: pseg loop is corrupt",
    "11: refpt loop is corrupt",
};
// The index is the value xssCompare returns. Codes 8 and 9 and codes 13 to 18 are computed from
// row numbers in xssCompareCsegs, so their order here must match the rows there.
const char* const kXssCompare[] = {
    "0: 25 (number of valid AG_XSS_HEADER ag_compare() messages)",
    "1: different ->srfA",
    "2: different ->srfB",
    "3: different ->eps",
    "4: different ->ftol",
    "5: different number of cseg's",
    "6: different number of pseg's",
    "7: different number of refpts's",
    "8: found csegs with different ->V_id0",
    "9: found csegs with different ->V_id1",
    "10: found csegs with different 3D curves",
    "11: found csegs with different ->pcrvA",
    "12: found csegs with different ->pcrvB",
    "13: found csegs with different ->tan0",
    "14: found csegs with different ->tan1",
    "15: found csegs with different ->lhsA",
    "16: found csegs with different ->rhsA",
    "17: found csegs with different ->lhsB",
    "18: found csegs with different ->rhsB",
    "19: found refpts with different ->V_id",
    "20: found refpts with different ->Va",
    "21: found refpts with different ->Vb",
    "22: found refpts with different ->pVa",
    "23: found refpts with different ->pVb",
    "24: found refpts with different ->dist",
    "25: found refpts with different ->ptype",
};
const char* const* const kXssMessages[] = {kXssCheck, kXssCompare};

AG_XSS_HEADER* asXss(void* ob) {
    return static_cast<AG_XSS_HEADER*>(ob);
}

// Every member's links lead back to it.
template <class T> bool xssRingSound(T* head) {
    // Collects the walk's own verdict, which is combined with the link tests at the end. An empty
    // ring has no member to test.
    bool broken = false;
    // Each neighbour is tested for null before its link is read, so a half-linked member is
    // reported and not followed.
    for (T* m : agtopo::ringMembers(head, &broken))
        if (m->prev == nullptr || m->prev->next != m || m->next == nullptr || m->next->prev != m)
            return false;
    return !broken;
}

// A true answer from the sink ends the check at once, while false lets the remaining tests run.
// One pass can therefore stop at the first fault or go on to later ones.
int xssChecks(AG_XSS_HEADER* h, CheckSink& s) {
    if (!agobj::recordMatches(AG_XSS_HEADER_ID, AG_OB_ID, "AG_XSS_HEADER", sizeof(AG_XSS_HEADER)) &&
        s.fail(1))
        return s.result();
    if (ag_check(h->srfA) != 0 && s.fail(2))
        return s.result();
    if (ag_check(h->srfB) != 0 && s.fail(3))
        return s.result();
    if (h->eps < 0.0 && s.fail(4))
        return s.result();
    if (h->ftol < 0.0 && s.fail(5))
        return s.result();
    auto* csegs = static_cast<AG_CSEG*>(h->cseg0);
    // The curves are examined only when the ring is sound, because a broken ring cannot be relied
    // on to lead to valid segments. If the sink wants to go on, the check moves to the next ring.
    if (!xssRingSound(csegs)) {
        if (s.fail(6))
            return s.result();
    } else {
        for (AG_CSEG* c : agtopo::ringMembers(csegs)) {
            if (ag_check(c->crv) != 0 && s.fail(7))
                return s.result();
            if (ag_check(c->pcrvA) != 0 && s.fail(8))
                return s.result();
            if (ag_check(c->pcrvB) != 0 && s.fail(9))
                return s.result();
        }
    }
    if (!xssRingSound(static_cast<AG_PSEG*>(h->pseg0)) && s.fail(10))
        return s.result();
    // Nothing follows this test, so the sink's answer does not matter here.
    if (!xssRingSound(static_cast<AG_XPT*>(h->refpt0)))
        s.fail(11);
    return s.result();
}

// Returns 0 for a match, 5 for a different number of segments, or 8 to 18 for the first field that
// differs. Segments are paired in ring order from the two heads, so the starting point matters.
int xssCompareCsegs(AG_CSEG* a, AG_CSEG* b) {
    // After this test the heads are either both null or both set, so testing one of them is enough
    // below.
    if ((a == nullptr) != (b == nullptr))
        return 5;
    if (a == nullptr)
        return 0;
    // The lengths are judged only after the paired fields. If rings of two and three segments
    // already differ in the first V_id0, the result is 8 and not 5.
    const auto pairs = agring::pairedMembers(a, b);
    for (const auto& [p, q] : pairs) {
        // Row k returns code 8 + k, giving 8 for V_id0 and 9 for V_id1.
        const int ints[][2] = {{p->V_id0, q->V_id0}, {p->V_id1, q->V_id1}};
        for (int k = 0; k < 2; ++k)
            if (ints[k][0] != ints[k][1])
                return 8 + k;
        if (ag_compare(p->crv, q->crv) != 0)
            return 10;
        if (ag_compare(p->pcrvA, q->pcrvA) != 0)
            return 11;
        if (ag_compare(p->pcrvB, q->pcrvB) != 0)
            return 12;
        // Row k returns code 13 + k, so a different rhsA in row 3 returns 16. New flags need a
        // row, a larger loop bound and a message in the same place.
        const int flags[][2] = {{p->tan0, q->tan0}, {p->tan1, q->tan1}, {p->lhsA, q->lhsA},
                                {p->rhsA, q->rhsA}, {p->lhsB, q->lhsB}, {p->rhsB, q->rhsB}};
        for (int k = 0; k < 6; ++k)
            if (flags[k][0] != flags[k][1])
                return 13 + k;
    }
    // Both rings end together, each back at its first record.
    return pairs.back().first->next == a && pairs.back().second->next == b ? 0 : 5;
}

// Works like the segment comparison, with 7 for a different number of points and 19 to 25 for the
// first field that differs.
int xssCompareRefpts(AG_XPT* a, AG_XPT* b) {
    if (a == nullptr && b == nullptr)
        return 0;
    if (a == nullptr || b == nullptr)
        return 7;
    const auto pairs = agring::pairedMembers(a, b);
    for (const auto& [p, q] : pairs) {
        if (p->V_id != q->V_id)
            return 19;
        // Positions in space are compared over three coordinates and parameter points over two.
        // The comparison is the library's relative one, not an exact test.
        if (!ag_v_eq_rel(p->Va, q->Va, 3))
            return 20;
        if (!ag_v_eq_rel(p->Vb, q->Vb, 3))
            return 21;
        if (!ag_v_eq_rel(p->pVa, q->pVa, 2))
            return 22;
        if (!ag_v_eq_rel(p->pVb, q->pVb, 2))
            return 23;
        // A single number is passed by address as a vector of length 1, so that it gets the same
        // relative comparison as the positions.
        if (!ag_v_eq_rel(&p->dist, &q->dist, 1))
            return 24;
        if (p->ptype != q->ptype)
            return 25;
    }
    // Both rings must return to their heads after the last pair. If one still has members left,
    // the counts differ.
    return pairs.back().first->next == a && pairs.back().second->next == b ? 0 : 7;
}

// Runs from the cheap header parts to the rings and returns the first code that is not 0. Later
// differences stay unseen, so a result of 3 tells nothing about the rings.
int xssCompare(void* a, void* b) {
    AG_XSS_HEADER* A = asXss(a);
    AG_XSS_HEADER* B = asXss(b);
    if (ag_compare(A->srfA, B->srfA) != 0)
        return 1;
    if (ag_compare(A->srfB, B->srfB) != 0)
        return 2;
    if (!ag_v_eq_rel(&A->eps, &B->eps, 1))
        return 3;
    if (!ag_v_eq_rel(&A->ftol, &B->ftol, 1))
        return 4;
    if (int r = xssCompareCsegs(static_cast<AG_CSEG*>(A->cseg0), static_cast<AG_CSEG*>(B->cseg0));
        r != 0)
        return r;
    // Point segments are compared by number only, so two headers whose point segments differ in
    // content can still match.
    if (agtopo::ringMembers(static_cast<AG_PSEG*>(A->pseg0)).size() !=
        agtopo::ringMembers(static_cast<AG_PSEG*>(B->pseg0)).size())
        return 6;
    return xssCompareRefpts(static_cast<AG_XPT*>(A->refpt0), static_cast<AG_XPT*>(B->refpt0));
}

// A kind of 0 prints nothing and 1 stops after the counts. Surfaces and curves are printed one
// level lower, so kind 2 prints them with kind 1. Point segments appear only as a count.
int xssPrint(void* ob, int kind) {
    AG_XSS_HEADER* h = asXss(ob);
    if (kind == 0)
        return 0;
    const auto psegs = agtopo::ringMembers(static_cast<AG_PSEG*>(h->pseg0));
    const auto csegs = agtopo::ringMembers(static_cast<AG_CSEG*>(h->cseg0));
    const auto refpts = agtopo::ringMembers(static_cast<AG_XPT*>(h->refpt0));
    ag_printf("AG_XSS_SEGSHP:    %s\n", agobj::PtrText(h).c_str());
    ag_printf("->srfA            %s\n", agobj::PtrText(h->srfA).c_str());
    ag_printf("->srfB            %s\n", agobj::PtrText(h->srfB).c_str());
    ag_printf("->eps             %g\n", h->eps);
    ag_printf("->ftol            %g\n", h->ftol);
    ag_printf("->pseg0           %s\n", agobj::PtrText(h->pseg0).c_str());
    ag_printf("->cseg0           %s\n", agobj::PtrText(h->cseg0).c_str());
    ag_printf("->refpt0          %s\n", agobj::PtrText(h->refpt0).c_str());
    ag_printf("Number of psegs:  %d\n", static_cast<int>(psegs.size()));
    ag_printf("Number of csegs:  %d\n", static_cast<int>(csegs.size()));
    ag_printf("Number of refpts: %d\n", static_cast<int>(refpts.size()));
    if (kind == 1)
        return 0;
    // Only the two surface prints can turn this into -1. The results of the curve prints are not
    // looked at.
    int result = 0;
    if (ag_print(h->srfA, kind - 1) != 0)
        result = -1;
    ag_print_text("\nSurface B\n");
    if (ag_print(h->srfB, kind - 1) != 0)
        result = -1;
    for (size_t i = 0; i < csegs.size(); ++i) {
        ag_printf("\nCurve segment %d:\n", static_cast<int>(i));
        ag_print_text("3D curve:\n");
        ag_print(csegs[i]->crv, kind - 1);
        ag_print_text("srfA parameter space curve:\n");
        ag_print(csegs[i]->pcrvA, kind - 1);
        ag_print_text("srfB parameter space curve:\n");
        ag_print(csegs[i]->pcrvB, kind - 1);
    }
    for (size_t k = 0; k < refpts.size(); ++k) {
        const AG_XPT* x = refpts[k];
        ag_printf("\nReferenct Point %d:\n", static_cast<int>(k));
        ag_printf("  Va = ( %g  %g  %g )\n", x->Va[0], x->Va[1], x->Va[2]);
        ag_printf("  Vb = ( %g  %g  %g )\n", x->Vb[0], x->Vb[1], x->Vb[2]);
        ag_printf("  |Va - Vb| = %g   ptype = %d\n", x->dist, x->ptype);
    }
    return result;
}

// Sums what hangs on the header and leaves out the two referenced surfaces.
size_t xssSize(void* ob) {
    AG_XSS_HEADER* h = asXss(ob);
    size_t size = sizeof(AG_XSS_HEADER);
    for (AG_CSEG* c : agtopo::ringMembers(static_cast<AG_CSEG*>(h->cseg0)))
        size += sizeof(AG_CSEG) + ag_size(c->crv) + ag_size(c->pcrvA) + ag_size(c->pcrvB);
    // Each point segment carries a ring of its own, so its points are counted as well. A segment
    // with four points adds one AG_PSEG and four AG_SSX_POINT records.
    for (AG_PSEG* p : agtopo::ringMembers(static_cast<AG_PSEG*>(h->pseg0)))
        size += sizeof(AG_PSEG) + agtopo::ringMembers(static_cast<AG_SSX_POINT*>(p->ssxd0)).size() *
                                      sizeof(AG_SSX_POINT);
    size += agtopo::ringMembers(static_cast<AG_XPT*>(h->refpt0)).size() * sizeof(AG_XPT);
    return size;
}

// Draws the reference points and the 3D curves. It carries on after a failure and returns -1 if
// any call reported one.
int xssDraw(void* ob) {
    AG_XSS_HEADER* h = asXss(ob);
    int result = 0;
    for (AG_XPT* x : agtopo::ringMembers(static_cast<AG_XPT*>(h->refpt0))) {
        double M[3];
        // The two surfaces give slightly different positions for the same point, so one marker is
        // set halfway: (0, 0, 0) and (0, 0, 2) give (0, 0, 1).
        ag_v_midpoint(x->Va, x->Vb, M, 3);
        if (agobj::drawPointAt(M, 3) != 0)
            result = -1;
    }
    for (AG_CSEG* c : agtopo::ringMembers(static_cast<AG_CSEG*>(h->cseg0)))
        if (ag_draw(c->crv) != 0)
            result = -1;
    return result;
}

// Built once at static initialisation and registered by address, so it has to outlive its use in
// the class table.
AG_CLASS_RECORD gXssRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_OB_ID;
    r.name = "AG_XSS_HEADER";
    r.size = static_cast<int>(sizeof(AG_XSS_HEADER));
    r.messages = kXssMessages;
    r.check = [](void* ob) {
        CheckSink s(ob, false, 0);
        return xssChecks(asXss(ob), s);
    };
    r.check_report = [](void* ob, int level) {
        CheckSink s(ob, true, level);
        return xssChecks(asXss(ob), s);
    };
    r.compare = xssCompare;
    // Uses the same stub as next, prev and owner, so this class has no copy function of its own.
    r.copy = agobj::noObject;
    r.create = []() -> void* {
        auto* h = static_cast<AG_XSS_HEADER*>(ag_alloc(sizeof(AG_XSS_HEADER)));
        if (h != nullptr) {
            *h = AG_XSS_HEADER{};
            h->id = AG_XSS_HEADER_ID;
        }
        return h;
    };
    r.free = [](void** obp) {
        AG_XSS_HEADER* h = asXss(*obp);
        // The surfaces are only referenced, so their pointers are dropped before the header is
        // cleared. The clearing needs the ring heads and must come before the header's memory is
        // released.
        h->srfA = h->srfB = nullptr;
        ag_xss_header_clear(h);
        ag_dealloc(obp, sizeof(AG_XSS_HEADER));
        return 0;
    };
    r.print = xssPrint;
    r.read = agobj::notStreamed;
    r.write = agobj::notStreamed;
    r.next = agobj::noObject;
    r.prev = agobj::noObject;
    r.owner = agobj::noObject;
    r.child = [](void* ob, int index) -> void* {
        // Walks the ring from its head, forwards for a positive index and backwards for a negative
        // one. The ring is closed, so an index past the end wraps: with three segments, 4 gives
        // the second and -1 the last. An empty ring gives null.
        auto* c = static_cast<AG_CSEG*>(asXss(ob)->cseg0);
        for (int i = 0; c != nullptr && i < index; ++i)
            c = c->next;
        for (int i = 0; c != nullptr && i > index; --i)
            c = c->prev;
        return c != nullptr ? c->crv : nullptr;
    };
    // Counts the curve segments only, matching the ring that child walks. Valid indexes without
    // wrapping run from 0 to this count minus 1.
    r.num_children = [](void* ob) {
        return static_cast<int>(
            agtopo::ringMembers(static_cast<AG_CSEG*>(asXss(ob)->cseg0)).size());
    };
    r.size_of = xssSize;
    r.draw = xssDraw;
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_xss_header_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_XSS_HEADER_ID, AG_OB_ID, &gXssRecord);
}
