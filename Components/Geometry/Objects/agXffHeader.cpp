/*
 * Implements the class operations for a face/face intersection result: a header that refers to two
 * faces, holds a tolerance and owns one ring of AG_TEDL records for each face. Each record owns
 * the object in its te field and may point to two more edges, ote0 and ote1, which it does not
 * own. Printing, sizing, drawing and freeing treat both rings alike, while checking looks only at
 * the class record, the faces and the tolerance. The operations reach the generic calls through
 * the static record registered at the end.
 */
#include "Components/Geometry/Objects/agIntersectionHeaders.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"
#include "Components/Geometry/Objects/agTopologyPrivate.h"

#include <initializer_list>

namespace {

using agobj::CheckSink;

const char* const kXffCheck[] = {
    "0: 4 (number of valid AG_XFF_HEADER ag_check() messages)",
    "1: The AG_XFF_HEADER object class record is corrupt.",
    "2: ->fA is bad",
    "3: ->fB is bad",
    "4: ->ftol < 0.0",
};
// There are no numbered differences, because the compare entry below gives the same answer for any
// pair.
const char* const kXffCompare[] = {"0: 0 (number of valid AG_XFF_HEADER ag_compare() messages)"};
const char* const* const kXffMessages[] = {kXffCheck, kXffCompare};

AG_XFF_HEADER* asXff(void* ob) {
    return static_cast<AG_XFF_HEADER*>(ob);
}

// The sink decides after each failure whether to go on, as a true answer from fail ends the check.
// The two rings are not examined, so a result of no faults says nothing about them.
int xffChecks(AG_XFF_HEADER* h, CheckSink& s) {
    if (!agobj::recordMatches(AG_XFF_HEADER_ID, AG_OB_ID, "AG_XFF_HEADER", sizeof(AG_XFF_HEADER)) &&
        s.fail(1))
        return s.result();
    if (ag_check(h->fA) != 0 && s.fail(2))
        return s.result();
    if (ag_check(h->fB) != 0 && s.fail(3))
        return s.result();
    // The last test needs no early exit, since the sink's result is returned next in either case.
    if (h->ftol < 0.0)
        s.fail(4);
    return s.result();
}

// Prints one ring, numbering the records from 0. At kind 2 the te object appears only as a
// pointer; above that it is printed two levels lower. At kind 4, te is printed with kind 2 and the
// edges at its ends with kind 1.
void xffPrintList(AG_TEDL* head, int kind) {
    int c = 0;
    for (AG_TEDL* d : agtopo::ringMembers(head)) {
        ag_printf("->nteAdp %3d:     V_id0 = %4d     V_id1 = %4d\n", c++, d->V_id0, d->V_id1);
        ag_printf("                  eonf0 = %4d     eonf1 = %4d\n", d->eonf0, d->eonf1);
        ag_printf("                ff_tan0 = %4d   ff_tan1 = %4d\n", d->ff_tan0, d->ff_tan1);
        ag_printf("                    lhs = %4d       rhs = %4d\n", d->lhs, d->rhs);
        if (kind == 2)
            ag_printf("                ->te = %s\n", agobj::PtrText(d->te).c_str());
        else
            ag_print(d->te, kind - 2);
        // Both ends have the same layout, so a small table lets one loop print them. The parameter
        // is shown only where an edge is present.
        const struct {
            const char* name;
            const char* param;
            AG_TEDGE* te;
            double t;
        } ends[] = {{"ote0", "t0", d->ote0, d->t0}, {"ote1", "t1", d->ote1, d->t1}};
        for (const auto& e : ends) {
            ag_printf("%s: %s", e.name, agobj::PtrText(e.te).c_str());
            if (e.te != nullptr) {
                ag_printf("  (%s = %g)\n", e.param, e.t);
                // At kind 3 the reduced level would be 0, so the edges are printed in detail only
                // from kind 4.
                if (kind > 3)
                    ag_print(e.te, kind - 3);
            } else {
                ag_print_text("\n");
            }
        }
    }
}

int xffPrint(void* ob, int kind) {
    AG_XFF_HEADER* h = asXff(ob);
    if (kind == 0)
        return 0;
    // The header keeps both ring heads as untyped pointers, so they are cast before the rings can
    // be walked.
    auto* a = static_cast<AG_TEDL*>(h->nteAdp);
    auto* b = static_cast<AG_TEDL*>(h->nteBdp);
    ag_printf("AG_FFXHP:  %s\n", agobj::PtrText(h).c_str());
    ag_printf("->fA       %s\n", agobj::PtrText(h->fA).c_str());
    ag_printf("->fB       %s\n", agobj::PtrText(h->fB).c_str());
    ag_printf("->ftol     %g\n", h->ftol);
    ag_printf("->nteAdp   %s\n", agobj::PtrText(a).c_str());
    ag_printf("->nteBdp   %s\n", agobj::PtrText(b).c_str());
    ag_printf("Number new face A tedges:  %d\n", static_cast<int>(agtopo::ringMembers(a).size()));
    ag_printf("Number new face B tedges:  %d\n", static_cast<int>(agtopo::ringMembers(b).size()));
    if (kind == 1)
        return 0;
    ag_print_text("\nList of AG_TEDLs in ->nteAdp\n");
    xffPrintList(a, kind);
    ag_print_text("\nList of AG_TEDLs in ->nteBdp\n");
    xffPrintList(b, kind);
    return 0;
}

// Takes the address of the head so that it can be cleared once the records are gone.
void xffFreeList(void** head) {
    // The ring is gathered once before anything is released, so no link is read from a freed
    // record. In each record te goes first, while it can still be reached; ote0 and ote1 are left
    // alone.
    for (AG_TEDL* d : agtopo::ringMembers(static_cast<AG_TEDL*>(*head))) {
        ag_free(&d->te);
        ag_dealloc(&d, sizeof(AG_TEDL));
    }
    *head = nullptr;
}

AG_CLASS_RECORD gXffRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_OB_ID;
    r.name = "AG_XFF_HEADER";
    r.size = static_cast<int>(sizeof(AG_XFF_HEADER));
    r.messages = kXffMessages;
    r.check = [](void* ob) {
        CheckSink s(ob, false, 0);
        return xffChecks(asXff(ob), s);
    };
    r.check_report = [](void* ob, int level) {
        CheckSink s(ob, true, level);
        return xffChecks(asXff(ob), s);
    };
    // The fixed -2 lies outside the message numbers, so it cannot be mistaken for a match or a
    // numbered difference.
    r.compare = [](void*, void*) { return -2; };
    r.copy = agobj::noObject;
    r.create = []() -> void* {
        auto* h = static_cast<AG_XFF_HEADER*>(ag_alloc(sizeof(AG_XFF_HEADER)));
        if (h != nullptr) {
            *h = AG_XFF_HEADER{};
            h->id = AG_XFF_HEADER_ID;
        }
        return h;
    };
    r.free = [](void** obp) {
        AG_XFF_HEADER* h = asXff(*obp);
        // The faces are only referenced, so their pointers are cleared and the faces live on.
        h->fA = h->fB = nullptr;
        xffFreeList(&h->nteAdp);
        xffFreeList(&h->nteBdp);
        ag_dealloc(obp, sizeof(AG_XFF_HEADER));
        return 0;
    };
    r.print = xffPrint;
    r.read = agobj::notStreamed;
    r.write = agobj::notStreamed;
    r.next = agobj::noObject;
    r.prev = agobj::noObject;
    r.owner = agobj::noObject;
    r.child = agobj::noChild;
    r.num_children = agobj::noChildren;
    // Adds each record and its te object for both rings. The faces and the ote0 and ote1 edges are
    // not counted, as they are not owned.
    r.size_of = [](void* ob) {
        AG_XFF_HEADER* h = asXff(ob);
        size_t size = sizeof(AG_XFF_HEADER);
        for (void* head : {h->nteAdp, h->nteBdp})
            for (AG_TEDL* d : agtopo::ringMembers(static_cast<AG_TEDL*>(head)))
                size += sizeof(AG_TEDL) + ag_size(d->te);
        return size;
    };
    // Draws the te objects of both rings. A failure does not stop the loop; it is remembered and
    // returned as -1 at the end.
    r.draw = [](void* ob) {
        AG_XFF_HEADER* h = asXff(ob);
        int result = 0;
        for (void* head : {h->nteAdp, h->nteBdp})
            for (AG_TEDL* d : agtopo::ringMembers(static_cast<AG_TEDL*>(head)))
                if (ag_draw(d->te) != 0)
                    result = -1;
        return result;
    };
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_xff_header_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_XFF_HEADER_ID, AG_OB_ID, &gXffRecord);
}
