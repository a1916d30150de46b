/*
 * Gives lists of control-point lists their behaviour behind the kernel's generic calls, through
 * the functions collected in gCplListRecord. Work on the whole list is mostly a walk from cpl1
 * along next that passes the matching generic call on to the members, bounded by n as well as by a
 * null link. Reading and copying build their result through ag_cpl_list_append, which keeps cpl1,
 * cpln, n and the members' links in step. The box is a cache: changes to the members move it along
 * or mark it stale, and cplListBox rebuilds it on demand.
 */
#include "Components/Geometry/Objects/agCplList.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

namespace {

using agobj::CheckSink;

// The box of a list of control-point lists is always three-dimensional.
constexpr int kCplBoxDim = 3;

// The index of a message is the code that cplListChecks passes to fail, and entry 0 holds the
// count, so a new check needs both a new entry and a new count.
const char* const kCplListCheck[] = {
    "0: 9 (number of valid AG_CPL_LIST ag_check() messages)",
    "1: The AG_CPL_LIST object class record is corrupt.",
    "2: ->n < 0",
    "3: ->n == 0 but ->cpl1 != NULL",
    "4: ->n == 0 but ->cpln != NULL",
    "5: fewer than ->n AG_CP_LISTs in list",
    "6: there is a bad AG_CPOINT in the list",
    "7: ->cpl1->prev != NULL",
    "8: ->cpln->next != NULL",
    "9: the n-th AG_CP_LIST != ->cpln",
};
// Indexed by the value cplListCompare returns; 0 means equal, which leaves entry 0 free for the
// count.
const char* const kCplListCompare[] = {
    "0: 4 (number of valid AG_CPL_LIST ag_compare() messages)",
    "1: Different values of ->n",
    "2: Different AG_CP_LISTS the AG_CPL_LISTs",
    "3: The first list has fewer than ->n AG_CP_LISTs",
    "4: The second list has fewer than ->n AG_CP_LISTs",
};
const char* const* const kCplListMessages[] = {kCplListCheck, kCplListCompare};

// The cast is unchecked: the object must already be known to be an AG_CPL_LIST.
AG_CPL_LIST* asCplList(void* ob) {
    return static_cast<AG_CPL_LIST*>(ob);
}

// Shared by the silent and the reporting check, which differ just in the sink they pass. When fail
// returns true the checks stop at once; otherwise they go on to gather further faults.
int cplListChecks(AG_CPL_LIST* list, CheckSink& s) {
    if (!agobj::recordMatches(AG_CPL_LIST_ID, AG_GOB_ID, "AG_CPL_LIST", sizeof(AG_CPL_LIST)) &&
        s.fail(1))
        return s.result();
    // A negative count ends the checks whatever the sink says, since the walk below has no meaning
    // without a usable n.
    if (list->n < 0) {
        s.fail(2);
        return s.result();
    }
    if (list->n == 0) {
        if (list->cpl1 != nullptr && s.fail(3))
            return s.result();
        if (list->cpln != nullptr)
            s.fail(4);
        return s.result();
    }
    AG_CP_LIST* member = list->cpl1;
    AG_CP_LIST* last = nullptr;
    for (int i = 0; i < list->n; ++i) {
        // A chain that ends early also ends the checks, because the tests after the loop need a
        // last member.
        if (member == nullptr) {
            s.fail(5);
            return s.result();
        }
        if (ag_check(member) != 0 && s.fail(6))
            return s.result();
        last = member;
        member = member->next;
    }
    // Here n is at least 1 and the loop met no null link, so both cpl1 and last are non-null and
    // can be followed without a test.
    if (list->cpl1->prev != nullptr && s.fail(7))
        return s.result();
    if (last->next != nullptr && s.fail(8))
        return s.result();
    if (last != list->cpln)
        s.fail(9);
    return s.result();
}

int cplListCheck(void* ob) {
    CheckSink s(ob, false, 0);
    return cplListChecks(asCplList(ob), s);
}

int cplListCheckReport(void* ob, int level) {
    CheckSink s(ob, true, level);
    return cplListChecks(asCplList(ob), s);
}

// Members are compared in chain order, so the same members in another order count as different.
// The count is tested first: lists of 2 and 3 members return 1 without looking at any member.
int cplListCompare(void* a, void* b) {
    AG_CPL_LIST* A = asCplList(a);
    AG_CPL_LIST* B = asCplList(b);
    if (A->n != B->n)
        return 1;
    AG_CP_LIST* ma = A->cpl1;
    AG_CP_LIST* mb = B->cpl1;
    for (int i = 0; i < A->n; ++i) {
        if (ma == nullptr)
            return 3;
        if (mb == nullptr)
            return 4;
        if (ag_compare(ma, mb) != 0)
            return 2;
        ma = ma->next;
        mb = mb->next;
    }
    return 0;
}

void* cplListCreate() {
    auto* list = static_cast<AG_CPL_LIST*>(ag_alloc(sizeof(AG_CPL_LIST)));
    if (list == nullptr)
        return nullptr;
    *list = AG_CPL_LIST{};
    // The value-initialised record has no members, no box and a count of 0, the state from which
    // ag_cpl_list_append starts a chain.
    list->id = AG_CPL_LIST_ID;
    return list;
}

int cplListFree(void** obp) {
    AG_CPL_LIST* list = asCplList(*obp);
    ag_box_free(&list->box, kCplBoxDim);
    // This walk follows the links to their end and not the count, so members beyond n are freed as
    // well.
    AG_CP_LIST* member = list->cpl1;
    while (member != nullptr) {
        AG_CP_LIST* next = member->next;
        // A member's free takes it out of the chain.
        ag_free(&member);
        // The next link was saved before the member was freed. A member linked to itself would
        // bring back the freed address, so it ends the loop.
        member = next != member ? next : nullptr;
    }
    ag_dealloc(obp, sizeof(AG_CPL_LIST));
    return 0;
}

void* cplListCopy(void* ob) {
    AG_CPL_LIST* src = asCplList(ob);
    auto* copy = static_cast<AG_CPL_LIST*>(ag_create(AG_CPL_LIST_ID));
    if (copy == nullptr)
        return nullptr;
    AG_CP_LIST* member = src->cpl1;
    for (int i = 0; i < src->n && member != nullptr; ++i, member = member->next) {
        auto* dup = static_cast<AG_CP_LIST*>(ag_copy(member));
        if (dup == nullptr) {
            // Freeing the partial copy also frees the duplicates already appended to it, as the
            // list owns them.
            ag_free(&copy);
            return nullptr;
        }
        ag_cpl_list_append(copy, dup);
    }
    // The box is copied after the members because each append marks the box of the list as stale.
    if (src->box != nullptr) {
        if ((copy->box = ag_box_new(kCplBoxDim)) == nullptr) {
            ag_free(&copy);
            return nullptr;
        }
        ag_box_copy(src->box, copy->box, kCplBoxDim);
    }
    return copy;
}

// A kind of 0 prints nothing and 1 prints the header and the box. Higher kinds go on to the
// members with 2 taken off, so kind 3 prints each member with kind 1. A failure is remembered in
// the result while the printing goes on.
int cplListPrint(void* ob, int kind) {
    AG_CPL_LIST* list = asCplList(ob);
    if (kind == 0)
        return 0;
    ag_printf("cpoint list list pointer: %s\n", agobj::PtrText(list).c_str());
    ag_printf("->n                %d\n", list->n);
    ag_printf("->cpl1             %s\n", agobj::PtrText(list->cpl1).c_str());
    ag_printf("->cpln             %s\n", agobj::PtrText(list->cpln).c_str());
    int result = 0;
    if (list->box != nullptr && ag_box_print(list->box, kCplBoxDim) != 0)
        result = -1;
    if (kind == 1)
        return result;
    AG_CP_LIST* member = list->cpl1;
    for (int i = 0; i < list->n && member != nullptr; ++i, member = member->next)
        if (ag_print(member, kind - 2) != 0)
            result = -1;
    return result;
}

// Reads what cplListWrite puts out: a marker 1 before each member, a marker 0 after the last, then
// the box. On failure the members appended so far stay in the list and are freed with it.
int cplListRead(void* stream, void* ob) {
    AG_CPL_LIST* list = asCplList(ob);
    for (;;) {
        int marker = 0;
        if (ag_fread_ints(&marker, 1, stream) != 1)
            return -1;
        if (marker == 0)
            break;
        if (marker != 1)
            return -1;
        void* member = ag_read(stream);
        // Members are chained through their own links: only control-point
        // lists can be members.
        if (ag_class_id(member) != AG_CP_LIST_ID) {
            // The object has not been appended, so nothing else owns it and it must be freed here.
            ag_free(&member);
            return -1;
        }
        ag_cpl_list_append(list, static_cast<AG_CP_LIST*>(member));
    }
    return ag_box_read_owned(stream, kCplBoxDim, &list->box);
}

// A list of two members is written as 1, member, 1, member, 0, box. The count itself is not
// stored; reading gets it back from the appends.
int cplListWrite(void* ob, void* stream) {
    AG_CPL_LIST* list = asCplList(ob);
    const int one = 1;
    const int zero = 0;
    AG_CP_LIST* member = list->cpl1;
    for (int i = 0; i < list->n; ++i, member = member->next) {
        // A chain shorter than n fails the write, though the members before the gap are already in
        // the stream.
        if (member == nullptr)
            return -1;
        if (ag_fwrite_ints(&one, 1, stream) != 1 || ag_write(member, stream) != 0)
            return -1;
    }
    if (ag_fwrite_ints(&zero, 1, stream) != 1)
        return -1;
    return ag_box_write(list->box, kCplBoxDim, stream);
}

void* cplListChild(void* ob, int index) {
    AG_CPL_LIST* list = asCplList(ob);
    int k = agobj::wrapIndex(index, list->n);
    AG_CP_LIST* member = list->cpl1;
    for (int i = 0; i < k && member != nullptr; ++i)
        member = member->next;
    // With a negative k the loop does not run and member is still the first one, so the sign has
    // to be tested here to give null.
    return k >= 0 ? member : nullptr;
}

int cplListNumChildren(void* ob) {
    return asCplList(ob)->n;
}

// Adds up the record itself, the members with all that ag_size counts for them, and the box.
size_t cplListSize(void* ob) {
    AG_CPL_LIST* list = asCplList(ob);
    size_t size = sizeof(AG_CPL_LIST);
    AG_CP_LIST* member = list->cpl1;
    for (int i = 0; i < list->n && member != nullptr; ++i, member = member->next)
        size += ag_size(member);
    return size + ag_box_mem_size(list->box, kCplBoxDim);
}

int cplListDraw(void* ob) {
    AG_CPL_LIST* list = asCplList(ob);
    int result = 0;
    AG_CP_LIST* member = list->cpl1;
    for (int i = 0; i < list->n && member != nullptr; ++i, member = member->next)
        if (ag_draw(member) != 0)
            result = -1;
    return result;
}

// Returns the kept box while it is valid, else rebuilds it as the union of the members' boxes. The
// result belongs to the list. It is null for an empty list or when no member yields a valid box.
AG_BOX* cplListBox(void* ob) {
    AG_CPL_LIST* list = asCplList(ob);
    if (list->n <= 0 || list->cpl1 == nullptr)
        return nullptr;
    if (ag_box_valid(list->box))
        return list->box;
    if (list->box == nullptr && (list->box = ag_box_new(kCplBoxDim)) == nullptr)
        return nullptr;
    // One flag per coordinate: the first value seen replaces whatever the stale box held, and
    // later ones only widen it. Members spanning 0 to 2 and -1 to 1 in x give -1 to 2.
    bool seen[kCplBoxDim] = {false, false, false};
    AG_CP_LIST* member = list->cpl1;
    for (int i = 0; i < list->n && member != nullptr; ++i, member = member->next) {
        AG_BOX* b = ag_box_of(member);
        if (!ag_box_valid(b))
            continue;
        // Members may differ in dimension: one of dim 2 touches just x and y, and one of dim 4
        // adds its first three coordinates.
        const int d = member->dim < kCplBoxDim ? member->dim : kCplBoxDim;
        for (int k = 0; k < d; ++k) {
            if (!seen[k] || b->min[k] < list->box->min[k])
                list->box->min[k] = b->min[k];
            if (!seen[k] || b->max[k] > list->box->max[k])
                list->box->max[k] = b->max[k];
            seen[k] = true;
        }
    }
    return seen[0] ? list->box : nullptr;
}

int cplListBoxReset(void* ob) {
    agobj::markBoxStale(asCplList(ob)->box);
    return 0;
}

int cplListBoxGet(void* ob, double* min, double* max) {
    AG_BOX* box = cplListBox(ob);
    if (box == nullptr)
        return -1;
    agobj::copyCorners(box, min, max, kCplBoxDim);
    return 0;
}

int cplListBoxSet(void* ob, const double* min, const double* max) {
    AG_CPL_LIST* list = asCplList(ob);
    if (list->box == nullptr && (list->box = ag_box_new(kCplBoxDim)) == nullptr)
        return -1;
    agobj::storeCorners(list->box, min, max, kCplBoxDim);
    return 0;
}

// The largest dimension among the members, 0 for an empty list. The scale and translate functions
// use it to decide whether the point or vector has enough coordinates for the box.
int cplListDim(void* ob) {
    AG_CPL_LIST* list = asCplList(ob);
    int dim = 0;
    AG_CP_LIST* member = list->cpl1;
    for (int i = 0; i < list->n && member != nullptr; ++i, member = member->next)
        if (member->dim > dim)
            dim = member->dim;
    return dim;
}

// Applies op to the members in chain order. A failure does not stop the walk: the remaining
// members are still changed, and the result is -1.
template <class Op> int cplListForEach(AG_CPL_LIST* list, Op op) {
    int result = 0;
    AG_CP_LIST* member = list->cpl1;
    for (int i = 0; i < list->n && member != nullptr; ++i, member = member->next)
        if (op(member) != 0)
            result = -1;
    return result;
}

int cplListMirror(void* ob, const double* P, const double* N) {
    AG_CPL_LIST* list = asCplList(ob);
    const int r = cplListForEach(list, [&](AG_CP_LIST* m) { return ag_mirror(m, P, N); });
    // The box is not mirrored itself; it is left to be rebuilt from the mirrored members.
    agobj::markBoxStale(list->box);
    return r;
}

// The box is three-dimensional: it moves with the members only when the
// point or vector has three coordinates, else it is recomputed later.
int cplListScale(void* ob, const double* P, double s) {
    AG_CPL_LIST* list = asCplList(ob);
    const int r = cplListForEach(list, [&](AG_CP_LIST* m) { return ag_scale(m, P, s); });
    if (ag_box_valid(list->box) && cplListDim(list) >= kCplBoxDim)
        ag_box_scale(list->box, P, s, kCplBoxDim);
    else
        agobj::markBoxStale(list->box);
    return r;
}

int cplListTransform(void* ob, double* const* rows) {
    AG_CPL_LIST* list = asCplList(ob);
    const int r = cplListForEach(list, [&](AG_CP_LIST* m) { return ag_transform(m, rows); });
    agobj::markBoxStale(list->box);
    return r;
}

int cplListTranslate(void* ob, const double* V) {
    AG_CPL_LIST* list = asCplList(ob);
    const int r = cplListForEach(list, [&](AG_CP_LIST* m) { return ag_translate(m, V); });
    if (ag_box_valid(list->box) && cplListDim(list) >= kCplBoxDim)
        ag_box_translate(list->box, V, kCplBoxDim);
    else
        agobj::markBoxStale(list->box);
    return r;
}

// Filled once at start-up. The list has no links or owner of its own, so next, prev and owner all
// go to noObject.
AG_CLASS_RECORD gCplListRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_GOB_ID;
    r.name = "AG_CPL_LIST";
    r.reserved = 0;
    r.size = static_cast<int>(sizeof(AG_CPL_LIST));
    r.messages = kCplListMessages;
    r.check = cplListCheck;
    r.check_report = cplListCheckReport;
    r.compare = cplListCompare;
    r.copy = cplListCopy;
    r.create = cplListCreate;
    r.free = cplListFree;
    r.print = cplListPrint;
    r.read = cplListRead;
    r.write = cplListWrite;
    r.next = agobj::noObject;
    r.prev = agobj::noObject;
    r.owner = agobj::noObject;
    r.child = cplListChild;
    r.num_children = cplListNumChildren;
    r.size_of = cplListSize;
    r.draw = cplListDraw;
    r.box_of = cplListBox;
    r.box_reset = cplListBoxReset;
    r.box_get = cplListBoxGet;
    r.box_set = cplListBoxSet;
    r.dim = cplListDim;
    r.mirror = cplListMirror;
    r.scale = cplListScale;
    r.transform = cplListTransform;
    r.translate = cplListTranslate;
    return r;
}();

} // namespace

// The table gets the address of gCplListRecord and not a temporary, so the record has static
// storage.
AG_CLASS_RECORD** ag_cpl_list_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_CPL_LIST_ID, AG_GOB_ID, &gCplListRecord);
}

void ag_cpl_list_append(AG_CPL_LIST* list, AG_CP_LIST* cpl) {
    if (list == nullptr || cpl == nullptr)
        return;
    // The old links of cpl are overwritten without telling its neighbours, so it must not still be
    // part of another chain.
    cpl->next = nullptr;
    if (list->cpl1 == nullptr) {
        cpl->prev = nullptr;
        list->cpl1 = cpl;
        list->n = 1;
    } else {
        AG_CP_LIST* last = list->cpln;
        // Without a recorded last member the end is found by following the links from cpl1, which
        // costs a full walk once; cpln is set again below.
        if (last == nullptr)
            for (last = list->cpl1; last->next != nullptr;)
                last = last->next;
        cpl->prev = last;
        last->next = cpl;
        ++list->n;
    }
    list->cpln = cpl;
    agobj::markBoxStale(list->box);
}
