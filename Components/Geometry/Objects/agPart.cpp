/*
 * Implements the class record through which the kernel handles a part: a ring of shells that hangs
 * from oshell and whose members name the part as their owner. partAdopt makes both links for
 * copied and read shells. Most entries walk the ring through agtopo::ringMembers, and partForEach
 * carries drawing and the transforms to the shells. A part can itself stand in a ring under an
 * assembly, so partFree unlinks it there before it frees the shells.
 */
#include "Components/Geometry/Objects/agPart.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"
#include "Components/Geometry/Objects/agTopologyPrivate.h"

#include <initializer_list>

#include <vector>

namespace {

using agobj::CheckSink;

const char* const kPartCheck[] = {
    "0: 3 (number of valid AG_PART ag_check() messages)",
    "1: The AG_PART class record is corrupt",
    "2: The AG_PART has a bad shell",
    "3: The AG_PART has a shell with shell->owner != part",
};
const char* const kPartCompare[] = {
    "0: 2 (number of valid AG_PART ag_compare() messages)",
    "1: Parts have different numbers of shells",
    "2: Parts have different shells",
};
const char* const* const kPartMessages[] = {kPartCheck, kPartCompare};

AG_PART* asPart(void* ob) {
    return static_cast<AG_PART*>(ob);
}

// Serves both check and check_report. In the quick form s.fail returns true and the first failure
// ends the routine; in the report form it returns false, so the remaining tests and shells are
// still visited.
int partChecks(AG_PART* part, CheckSink& s) {
    if (!agobj::recordMatches(AG_PART_ID, AG_GOB_ID, "AG_PART", sizeof(AG_PART)) && s.fail(1))
        return s.result();
    for (AG_SHELL* shell : agtopo::ringMembers(part->oshell)) {
        if (ag_check(shell) != 0 && s.fail(2))
            return s.result();
        if (shell->owner != part && s.fail(3))
            return s.result();
    }
    return s.result();
}

// Shells are paired by position, so two parts that hold the same shells in a different order can
// compare as different.
int partCompare(void* a, void* b) {
    const auto sa = agtopo::ringMembers(asPart(a)->oshell);
    const auto sb = agtopo::ringMembers(asPart(b)->oshell);
    if (sa.size() != sb.size())
        return 1;
    for (size_t i = 0; i < sa.size(); ++i)
        if (ag_compare(sa[i], sb[i]) != 0)
            return 2;
    return 0;
}

void* partCreate() {
    auto* p = static_cast<AG_PART*>(ag_alloc(sizeof(AG_PART)));
    if (p == nullptr)
        return nullptr;
    *p = AG_PART{};
    p->id = AG_PART_ID;
    return p;
}

void partAdopt(AG_PART* part, AG_SHELL* shell) {
    shell->owner = part;
    agring::append(&part->oshell, shell);
}

void* partCopy(void* ob) {
    auto* copy = static_cast<AG_PART*>(ag_create(AG_PART_ID));
    if (copy == nullptr)
        return nullptr;
    // A ring of one, which partFree recognizes as a part without neighbours. The copy gets no
    // owner, even when the source stands in an assembly.
    copy->next = copy->prev = copy;
    for (AG_SHELL* shell : agtopo::ringMembers(asPart(ob)->oshell)) {
        auto* c = static_cast<AG_SHELL*>(ag_copy(shell));
        if (c == nullptr) {
            ag_free(&copy);
            return nullptr;
        }
        partAdopt(copy, c);
    }
    return copy;
}

int partFree(void** obp) {
    AG_PART* part = asPart(*obp);
    AG_ASSEMBLY* assembly = part->owner;
    // A part alone in its ring, or never linked, leaves its assembly empty if it was the first
    // part. Otherwise the neighbours are joined and part0 moves on when it pointed here: freeing A
    // from the ring A, B, C leaves B, C with part0 = B.
    if (part->next == part || part->next == nullptr || part->prev == nullptr) {
        if (assembly != nullptr && assembly->part0 == part)
            assembly->part0 = nullptr;
    } else {
        part->prev->next = part->next;
        part->next->prev = part->prev;
        if (assembly != nullptr && assembly->part0 == part)
            assembly->part0 = part->next;
    }
    part->next = part->prev = nullptr;
    for (AG_SHELL* shell : agtopo::ringMembers(part->oshell)) {
        // Each shell is cut from its ring and its owner before it is freed, so that it has no link
        // back into this half-dismantled part. The loop needs ringMembers to have gathered the
        // shells beforehand, because it clears the links as it goes.
        shell->next = shell->prev = nullptr;
        shell->owner = nullptr;
        ag_free(&shell);
    }
    part->oshell = nullptr;
    ag_dealloc(obp, sizeof(AG_PART));
    return 0;
}

int partPrint(void* ob, int kind) {
    AG_PART* part = asPart(ob);
    if (kind == 0)
        return 0;
    ag_printf("part pointer: %s\n", agobj::PtrText(part).c_str());
    ag_printf("->next        %s\n", agobj::PtrText(part->next).c_str());
    ag_printf("->prev        %s\n", agobj::PtrText(part->prev).c_str());
    ag_printf("->owner       %s\n", agobj::PtrText(part->owner).c_str());
    ag_printf("->oshell      %s\n", agobj::PtrText(part->oshell).c_str());
    const auto shells = agtopo::ringMembers(part->oshell);
    ag_printf("Part has %d shell(s)\n", static_cast<int>(shells.size()));
    int result = 0;
    // Kind 1 stops at the part itself; higher kinds pass kind - 2 on, so kind 3 prints the shells
    // at kind 1.
    if (kind > 1)
        for (AG_SHELL* shell : shells)
            if (ag_print(shell, kind - 2) != 0)
                result = -1;
    return result;
}

int partWrite(void* ob, void* stream) {
    bool broken = false;
    const auto shells = agtopo::ringMembers(asPart(ob)->oshell, &broken);
    const int n = static_cast<int>(shells.size());
    // A broken ring is refused before the count goes out, so nothing is written for it.
    if (broken || ag_fwrite_ints(&n, 1, stream) != 1)
        return -1;
    for (AG_SHELL* shell : shells)
        if (ag_write(shell, stream) != 0)
            return -1;
    return 0;
}

int partRead(void* stream, void* ob) {
    AG_PART* part = asPart(ob);
    part->next = part->prev = part;
    int n = 0;
    if (ag_fread_ints(&n, 1, stream) != 1 || n < 0)
        return -1;
    // The count reserves no storage; each shell is read and adopted in turn. Shells taken before a
    // failure remain in the part's ring, where partFree finds them.
    for (int i = 0; i < n; ++i) {
        void* shell = ag_read(stream);
        if (ag_class_id(shell) != AG_SHELL_ID) {
            ag_free(&shell);
            return -1;
        }
        partAdopt(part, static_cast<AG_SHELL*>(shell));
    }
    return 0;
}

int partBoxGet(void* ob, double* min, double* max) {
    AG_PART* part = asPart(ob);
    // An empty part answers 0 but leaves min and max as they were.
    if (part->oshell == nullptr)
        return 0;
    double lo[3], hi[3], l2[3], h2[3];
    if (ag_box_get(part->oshell, lo, hi) != 0)
        return -1;
    // The first shell must have a box, while a later shell whose box cannot be had is left out of
    // the union.
    for (AG_SHELL* shell : agtopo::ringMembers(part->oshell))
        if (shell != part->oshell && ag_box_get(shell, l2, h2) == 0)
            for (int k = 0; k < 3; ++k) {
                lo[k] = l2[k] < lo[k] ? l2[k] : lo[k];
                hi[k] = h2[k] > hi[k] ? h2[k] : hi[k];
            }
    for (int k = 0; k < 3; ++k) {
        if (min != nullptr)
            min[k] = lo[k];
        if (max != nullptr)
            max[k] = hi[k];
    }
    return 0;
}

// Applies op to the remaining shells even after one fails, and answers -1 if any did. A broken
// ring also gives -1, but only after op has run on the shells that were found.
template <class Op> int partForEach(AG_PART* part, Op op) {
    bool broken = false;
    int result = 0;
    for (AG_SHELL* shell : agtopo::ringMembers(part->oshell, &broken))
        if (op(shell) != 0)
            result = -1;
    return broken ? -1 : result;
}

AG_CLASS_RECORD gPartRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_GOB_ID;
    r.name = "AG_PART";
    r.size = static_cast<int>(sizeof(AG_PART));
    r.messages = kPartMessages;
    r.check = [](void* ob) {
        CheckSink s(ob, false, 0);
        return partChecks(asPart(ob), s);
    };
    r.check_report = [](void* ob, int level) {
        CheckSink s(ob, true, level);
        return partChecks(asPart(ob), s);
    };
    r.compare = partCompare;
    r.copy = partCopy;
    r.create = partCreate;
    r.free = partFree;
    r.print = partPrint;
    r.read = partRead;
    r.write = partWrite;
    r.next = [](void* ob) -> void* { return asPart(ob)->next; };
    r.prev = [](void* ob) -> void* { return asPart(ob)->prev; };
    r.owner = [](void* ob) -> void* { return asPart(ob)->owner; };
    r.child = [](void* ob, int index) -> void* {
        AG_SHELL* s = asPart(ob)->oshell;
        // Positive indices step along next, negative ones along prev. The ring has no end, so in a
        // part of three shells index 4 gives the same shell as 1, and -1 gives the last.
        for (int i = 0; s != nullptr && i < index; ++i)
            s = s->next;
        for (int i = 0; s != nullptr && i > index; --i)
            s = s->prev;
        return s;
    };
    r.num_children = [](void* ob) {
        return static_cast<int>(agtopo::ringMembers(asPart(ob)->oshell).size());
    };
    r.size_of = [](void* ob) {
        size_t size = sizeof(AG_PART);
        for (AG_SHELL* shell : agtopo::ringMembers(asPart(ob)->oshell))
            size += ag_size(shell);
        return size;
    };
    r.draw = [](void* ob) {
        return partForEach(asPart(ob), [](AG_SHELL* s) { return ag_draw(s); });
    };
    // No box is kept: box_of answers null, resetting and setting fail, and box_get computes the
    // box at each call.
    r.box_of = agobj::noBox;
    r.box_reset = agobj::failOp;
    r.box_get = partBoxGet;
    r.box_set = agobj::boxSetFails;
    r.dim = [](void* ob) { return ag_dim(asPart(ob)->oshell); };
    r.mirror = [](void* ob, const double* P, const double* N) {
        return partForEach(asPart(ob), [&](AG_SHELL* s) { return ag_mirror(s, P, N); });
    };
    r.scale = [](void* ob, const double* P, double s) {
        return partForEach(asPart(ob), [&](AG_SHELL* sh) { return ag_scale(sh, P, s); });
    };
    r.transform = [](void* ob, double* const* rows) {
        return partForEach(asPart(ob), [&](AG_SHELL* s) { return ag_transform(s, rows); });
    };
    r.translate = [](void* ob, const double* V) {
        return partForEach(asPart(ob), [&](AG_SHELL* s) { return ag_translate(s, V); });
    };
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_part_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_PART_ID, AG_GOB_ID, &gPartRecord);
}
