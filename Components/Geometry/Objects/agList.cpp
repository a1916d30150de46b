/*
 * Implements the operation table of the ring list and the cursor functions that edit it. Generic
 * operations reach the functions here through gListRecord, which ag_list_register enters in the
 * class table. The ring with its head link0, the cursor link and length must change together,
 * because most walks count up to length instead of stopping at link0. The kept box is a cache:
 * adding, removing or moving objects drops it or marks it stale, and listBox rebuilds it on
 * demand.
 */
#include "Components/Geometry/Objects/agList.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

#include <vector>

namespace {

using agobj::CheckSink;

const char* const kListCheck[] = {
    "0: 12 (number of valid AG_LIST ag_check() messages)",
    "1: The AG_LIST object class record is corrupt.",
    "2: List has length < 0",
    "3: List has length == 0 and ->link0 is not NULL",
    "4: List has length == 0 and ->link is not NULL",
    "5: List has length > 0 and ->link0 is NULL",
    "6: List contains a bad object",
    "7: A link has NULL ->next",
    "8: A link has NULL ->prev",
    "9: link->next->prev != link",
    "10: link->prev->next != link",
    "11: list->length != number of links",
    "12: list->link not in loop beginning with list->link0",
};
const char* const kListCompare[] = {
    "0: 2 (number of valid AG_LIST ag_compare() messages)",
    "1: Lists have different lengths",
    "2: Lists have different objects",
};
const char* const* const kListMessages[] = {kListCheck, kListCompare};

AG_LIST* asList(void* ob) {
    return static_cast<AG_LIST*>(ob);
}

// The dimension the list answers: that of its first link's object. The
// kept box holds list->dim coordinates, the largest dimension ever added,
// so the dimension used with it never exceeds that.
int listDimSlot(AG_LIST* list) {
    // An empty list answers 0, which the box functions take to mean that there is no box.
    if (list->link0 == nullptr)
        return 0;
    return ag_dim(list->link0->ob);
}

// The number of coordinates the box functions may use: the head's dimension, capped by the size of
// the kept box. With a 2D object at the head and a 3D one after it, list->dim is 3 and this gives
// 2.
int listBoxDim(AG_LIST* list) {
    int d = listDimSlot(list);
    return d < list->dim ? d : list->dim;
}

// Shared by listCheck and listCheckReport, which differ only in the sink. A true s.fail ends the
// check; on false the walk goes on to look for further faults. Faults that make the ring
// impossible to walk end it either way.
int listChecks(AG_LIST* list, CheckSink& s) {
    if (!agobj::recordMatches(AG_LIST_ID, AG_GOB_ID, "AG_LIST", sizeof(AG_LIST)) && s.fail(1))
        return s.result();
    if (list->length < 0) {
        s.fail(2);
        return s.result();
    }
    if (list->length == 0) {
        if (list->link0 != nullptr)
            s.fail(3);
        else if (list->link != nullptr)
            s.fail(4);
        return s.result();
    }
    if (list->link0 == nullptr) {
        s.fail(5);
        return s.result();
    }
    // Every step checks both links, so a walk that passes them all is a
    // proper ring and comes back to link0.
    AG_LIST_LINK* link = list->link0;
    int count = 0;
    bool cursorSeen = false;
    do {
        if (link == list->link)
            cursorSeen = true;
        // A link may hold a null object; only its ring links are then checked.
        if (link->ob != nullptr && ag_check(link->ob) != 0 && s.fail(6))
            return s.result();
        // The order matters: next and prev are known to be non-null before the last two tests
        // follow them.
        int broken = 0;
        if (link->next == nullptr)
            broken = 7;
        else if (link->prev == nullptr)
            broken = 8;
        else if (link->next->prev != link)
            broken = 9;
        else if (link->prev->next != link)
            broken = 10;
        // The walk stops here whatever the sink answers, since following a broken link might never
        // lead back to link0.
        if (broken != 0) {
            s.fail(broken);
            return s.result();
        }
        ++count;
        link = link->next;
    } while (link != list->link0);
    if (count != list->length && s.fail(11))
        return s.result();
    // A null cursor is accepted; only a cursor that the walk did not meet is reported.
    if (list->link != nullptr && !cursorSeen)
        s.fail(12);
    return s.result();
}

int listCheck(void* ob) {
    CheckSink s(ob, false, 0);
    return listChecks(asList(ob), s);
}

int listCheckReport(void* ob, int level) {
    CheckSink s(ob, true, level);
    return listChecks(asList(ob), s);
}

// Returns the index of the matching text in kListCompare, or 0 for equal lists. Objects are paired
// in ring order from each link0, so the same objects starting from another head can compare as
// different. Cursor, ownership and box play no part.
int listCompare(void* a, void* b) {
    AG_LIST* A = asList(a);
    AG_LIST* B = asList(b);
    if (A->length != B->length)
        return 1;
    AG_LIST_LINK* la = A->link0;
    AG_LIST_LINK* lb = B->link0;
    for (int i = 0; i < A->length && la != nullptr && lb != nullptr; ++i) {
        if (ag_compare(la->ob, lb->ob) != 0)
            return 2;
        la = la->next;
        lb = lb->next;
    }
    return 0;
}

void* listCreate() {
    auto* list = static_cast<AG_LIST*>(ag_alloc(sizeof(AG_LIST)));
    if (list == nullptr)
        return nullptr;
    *list = AG_LIST{};
    list->id = AG_LIST_ID;
    return list;
}

int listFree(void** obp) {
    AG_LIST* list = asList(*obp);
    // ag_list_remove works on the cursor and refuses a null one, so the cursor is put on the head
    // first. The length is saved because each removal lowers it.
    list->link = list->link0;
    const int n = list->length;
    for (int i = 0; i < n; ++i)
        if (ag_list_remove(list) != 0)
            break;
    // Links still present here mean that length was smaller than the ring or that a removal
    // failed. The list record itself is released all the same.
    const int result = list->link0 != nullptr ? -1 : 0;
    ag_box_free(&list->box, list->dim);
    list->id = 0;
    ag_dealloc(obp, sizeof(AG_LIST));
    return result;
}

// Copies every object, shared ones included, so the copy owns all it holds. Its cursor ends on its
// last link wherever the source's cursor stood, and its dimension is built up again by
// ag_list_add.
void* listCopy(void* ob) {
    AG_LIST* src = asList(ob);
    auto* copy = static_cast<AG_LIST*>(ag_create(AG_LIST_ID));
    if (copy == nullptr)
        return nullptr;
    AG_LIST_LINK* link = src->link0;
    for (int i = 0; i < src->length && link != nullptr; ++i, link = link->next) {
        void* dup = ag_copy(link->ob);
        // A null dup is a failure only if there was an object to copy.
        if ((link->ob != nullptr && dup == nullptr) || ag_list_add(copy, dup, 1) == nullptr) {
            // dup is not in the copy yet and has to be released separately; freeing the copy then
            // releases the objects already added.
            ag_free(&dup);
            ag_free(&copy);
            return nullptr;
        }
    }
    return copy;
}

// Kind 0 prints nothing, 1 the summary line, and higher kinds also the objects with kind - 1. With
// kind 3 a nested list is printed with 2, and its own objects with 1.
int listPrint(void* ob, int kind) {
    AG_LIST* list = asList(ob);
    if (kind == 0)
        return 0;
    ag_printf("The list has %d links and dimension %d.\n", list->length, list->dim);
    if (kind == 1)
        return 0;
    int result = 0;
    AG_LIST_LINK* link = list->link0;
    for (int i = 0; i < list->length && link != nullptr; ++i, link = link->next) {
        ag_printf("List %d ", i);
        if (ag_print(link->ob, kind - 1) != 0)
            result = -1;
    }
    return result;
}

// Reads what listWrite wrote: the length, then that many objects in ring order. Ownership is not
// in the stream, so every object read is owned. After a failure the objects already read stay in
// the list.
int listRead(void* stream, void* ob) {
    AG_LIST* list = asList(ob);
    int length = 0;
    if (ag_fread_ints(&length, 1, stream) != 1 || length < 0)
        return -1;
    for (int i = 0; i < length; ++i) {
        void* item = ag_read(stream);
        if (item == nullptr)
            return -1;
        // An object the list did not take has no other owner and is freed here.
        if (ag_list_add(list, item, 1) == nullptr) {
            ag_free(&item);
            return -1;
        }
    }
    return 0;
}

int listWrite(void* ob, void* stream) {
    AG_LIST* list = asList(ob);
    if (list->length < 0 || ag_fwrite_ints(&list->length, 1, stream) != 1)
        return -1;
    AG_LIST_LINK* link = list->link0;
    // The length is already in the stream, so running out of links before that many objects are
    // written has to be a failure.
    for (int i = 0; i < list->length; ++i, link = link->next)
        if (link == nullptr || ag_write(link->ob, stream) != 0)
            return -1;
    return 0;
}

void* listChild(void* ob, int index) {
    AG_LIST* list = asList(ob);
    // A negative k means that there is no such child: the loop below does not run and null is
    // returned.
    int k = agobj::wrapIndex(index, list->length);
    AG_LIST_LINK* link = list->link0;
    for (int i = 0; i < k && link != nullptr; ++i)
        link = link->next;
    return k >= 0 && link != nullptr ? link->ob : nullptr;
}

int listNumChildren(void* ob) {
    return asList(ob)->length;
}

// Counts shared objects as well as owned ones; the kept box is left out.
size_t listSize(void* ob) {
    AG_LIST* list = asList(ob);
    size_t size = sizeof(AG_LIST);
    AG_LIST_LINK* link = list->link0;
    for (int i = 0; i < list->length && link != nullptr; ++i, link = link->next)
        size += sizeof(AG_LIST_LINK) + ag_size(link->ob);
    return size;
}

int listDraw(void* ob) {
    AG_LIST* list = asList(ob);
    int result = 0;
    AG_LIST_LINK* link = list->link0;
    for (int i = 0; i < list->length && link != nullptr; ++i, link = link->next)
        if (ag_draw(link->ob) != 0)
            result = -1;
    return result;
}

AG_BOX* listBox(void* ob) {
    AG_LIST* list = asList(ob);
    const int D = listBoxDim(list);
    if (D < 1)
        return nullptr;
    if (ag_box_valid(list->box))
        return list->box;
    // Sized by list->dim rather than D, because ag_box_free is given list->dim and D can rise to
    // it when another link becomes the head.
    if (list->box == nullptr && (list->box = ag_box_new(list->dim)) == nullptr)
        return nullptr;
    // Each coordinate is taken from the first object that has it and
    // widened by the others.
    std::vector<char> seen(static_cast<size_t>(D), 0);
    AG_LIST_LINK* link = list->link0;
    for (int i = 0; i < list->length && link != nullptr; ++i, link = link->next) {
        // An object of higher dimension adds only its first D coordinates, one of lower dimension
        // only those it has. A 2D object in a 3D list widens x and y and leaves z alone.
        int d = ag_dim(link->ob);
        if (d > D)
            d = D;
        AG_BOX* b = d >= 1 ? ag_box_of(link->ob) : nullptr;
        if (!ag_box_valid(b))
            continue;
        for (int k = 0; k < d; ++k) {
            if (!seen[static_cast<size_t>(k)] || b->min[k] < list->box->min[k])
                list->box->min[k] = b->min[k];
            if (!seen[static_cast<size_t>(k)] || b->max[k] > list->box->max[k])
                list->box->max[k] = b->max[k];
            seen[static_cast<size_t>(k)] = 1;
        }
    }
    // Every box used above has coordinate 0, so seen[0] tells whether any object contributed at
    // all.
    return seen[0] ? list->box : nullptr;
}

int listBoxReset(void* ob) {
    agobj::markBoxStale(asList(ob)->box);
    return 0;
}

int listBoxGet(void* ob, double* min, double* max) {
    AG_LIST* list = asList(ob);
    AG_BOX* box = listBox(ob);
    if (box == nullptr)
        return -1;
    agobj::copyCorners(box, min, max, listBoxDim(list));
    return 0;
}

// The corners are kept as given and not compared with the objects; listBox returns them for as
// long as ag_box_valid accepts the box.
int listBoxSet(void* ob, const double* min, const double* max) {
    AG_LIST* list = asList(ob);
    const int D = listBoxDim(list);
    if (D < 1)
        return -1;
    if (list->box == nullptr && (list->box = ag_box_new(list->dim)) == nullptr)
        return -1;
    agobj::storeCorners(list->box, min, max, D);
    return 0;
}

int listDim(void* ob) {
    return listDimSlot(asList(ob));
}

// Applies op to every object. The caller's point, vector or matrix is
// sized by the list's dimension, so an object of another dimension is not
// handed to it (it counts as a failure). A shared object is replaced by an
// owned copy first.
template <class Op> int listForEach(AG_LIST* list, bool sameDimOnly, Op op) {
    const int D = listDimSlot(list);
    int result = 0;
    AG_LIST_LINK* link = list->link0;
    for (int i = 0; i < list->length && link != nullptr; ++i, link = link->next) {
        if (link->ob == nullptr)
            continue;
        const int d = ag_dim(link->ob);
        // A smaller object passes unless sameDimOnly is set. In a list headed by a 3D object, a 2D
        // one is translated, but under listTransform it is skipped and makes the result -1.
        if (d > D || (sameDimOnly && d != D)) {
            result = -1;
            continue;
        }
        if ((link->owned & 1) == 0) {
            // When the copy fails the link stays shared and its object unmoved. When it succeeds
            // the link holds a new object, so a pointer taken from the list earlier no longer
            // leads to what the list holds.
            void* copy = ag_copy(link->ob);
            if (copy == nullptr) {
                result = -1;
                continue;
            }
            link->ob = copy;
            link->owned = 1;
        }
        if (op(link->ob) != 0)
            result = -1;
    }
    // Marked stale even after a failure, since other objects may have moved; nothing is moved
    // back.
    agobj::markBoxStale(list->box);
    return result;
}

int listMirror(void* ob, const double* P, const double* N) {
    return listForEach(asList(ob), false, [&](void* o) { return ag_mirror(o, P, N); });
}

int listScale(void* ob, const double* P, double s) {
    return listForEach(asList(ob), false, [&](void* o) { return ag_scale(o, P, s); });
}

int listTransform(void* ob, double* const* rows) {
    return listForEach(asList(ob), true, [&](void* o) { return ag_transform(o, rows); });
}

int listTranslate(void* ob, const double* V) {
    return listForEach(asList(ob), false, [&](void* o) { return ag_translate(o, V); });
}

// The parent, name and size set here are the values listChecks hands to recordMatches, so both
// places must change together. Next, prev and owner are answered by noObject.
AG_CLASS_RECORD gListRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_GOB_ID;
    r.name = "AG_LIST";
    r.reserved = 0;
    r.size = static_cast<int>(sizeof(AG_LIST));
    r.messages = kListMessages;
    r.check = listCheck;
    r.check_report = listCheckReport;
    r.compare = listCompare;
    r.copy = listCopy;
    r.create = listCreate;
    r.free = listFree;
    r.print = listPrint;
    r.read = listRead;
    r.write = listWrite;
    r.next = agobj::noObject;
    r.prev = agobj::noObject;
    r.owner = agobj::noObject;
    r.child = listChild;
    r.num_children = listNumChildren;
    r.size_of = listSize;
    r.draw = listDraw;
    r.box_of = listBox;
    r.box_reset = listBoxReset;
    r.box_get = listBoxGet;
    r.box_set = listBoxSet;
    r.dim = listDim;
    r.mirror = listMirror;
    r.scale = listScale;
    r.transform = listTransform;
    r.translate = listTranslate;
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_list_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_LIST_ID, AG_GOB_ID, &gListRecord);
}

namespace {

// The kept box no longer covers a list that took ob; one of a smaller
// dimension cannot even hold it.
void listTookObject(AG_LIST* list, void* ob) {
    const int d = ag_dim(ob);
    // The box is freed with the old dimension, the one it was allocated with, before dim is
    // raised; listBox allocates the larger one when asked. Removing objects does not lower dim
    // again.
    if (d > list->dim) {
        ag_box_free(&list->box, list->dim);
        list->dim = d;
    } else {
        agobj::markBoxStale(list->box);
    }
}

} // namespace

AG_LIST_LINK* ag_list_add(AG_LIST* list, void* ob, int own) {
    if (list == nullptr)
        return nullptr;
    auto* link = static_cast<AG_LIST_LINK*>(ag_alloc(sizeof(AG_LIST_LINK)));
    if (link == nullptr)
        return nullptr;
    link->ob = ob;
    link->owned = own & 1;
    if (list->link0 == nullptr) {
        link->next = link;
        link->prev = link;
        list->link0 = link;
    } else {
        // Without a cursor the new link goes after the last one. With ring A, B and the cursor on
        // A, adding C gives A, C, B. The head does not change, even when the link goes in just
        // before it.
        AG_LIST_LINK* after = list->link != nullptr ? list->link : list->link0->prev;
        link->prev = after;
        link->next = after->next;
        // after->next must still be the old neighbour here, so it is overwritten last.
        after->next->prev = link;
        after->next = link;
    }
    ++list->length;
    list->link = link;
    listTookObject(list, ob);
    return link;
}

// An empty list filled only through this function keeps a null cursor, and then ag_list_remove
// answers -1 and ag_list_next null until the cursor is set.
void ag_list_ring_append(AG_LIST* list, AG_LIST_LINK* link) {
    if (list == nullptr || link == nullptr)
        return;
    agring::append(&list->link0, link);
    ++list->length;
    listTookObject(list, link->ob);
}

int ag_list_remove(AG_LIST* list) {
    if (list == nullptr)
        return -1;
    if (list->link0 == nullptr)
        return list->link == nullptr ? 0 : -1;
    AG_LIST_LINK* link = list->link;
    if (link == nullptr)
        return -1;
    // The only link points to itself, so head and cursor both go null; otherwise the cursor would
    // point to the freed link.
    if (link->next == link) {
        list->link0 = nullptr;
        list->link = nullptr;
    } else {
        link->prev->next = link->next;
        link->next->prev = link->prev;
        // Removing the head makes its successor the head. In a ring A, B, C, removing A makes B
        // both head and cursor, while removing C leaves the cursor on A.
        if (list->link0 == link)
            list->link0 = link->next;
        list->link = link->next;
    }
    // The object is freed only after its link has left the ring, so the ring is whole again by
    // then.
    if ((link->owned & 1) != 0)
        ag_free(&link->ob);
    ag_dealloc(&link, sizeof(AG_LIST_LINK));
    --list->length;
    agobj::markBoxStale(list->box);
    return 0;
}

// The ring has no end, so a caller visiting each object once must count up to length. Null is no
// end mark either: a link holding a null object also gives null, with the cursor advanced.
void* ag_list_next(AG_LIST* list) {
    if (list == nullptr || list->link0 == nullptr || list->link == nullptr)
        return nullptr;
    void* ob = list->link->ob;
    list->link = list->link->next;
    return ob;
}
