#include "Components/Geometry/Objects/agSrfsList.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

#include <vector>

namespace {

using agobj::CheckSink;

const char* const kSrfsListCheck[] = {
    "0: 9 (number of valid AG_SRFS_LIST ag_check() messages)",
    "1: The AG_SRFS_LIST object class record is corrupt.",
    "2: ->n < 0",
    "3: ->n == 0 but ->srfs0 != NULL",
    "4: ->n == 0 but ->srfs != NULL",
    "5: fewer than ->n AG_SRFS in list",
    "6: there is a bad AG_SURFACE in the list",
    "7: srfs0->prev != NULL",
    "8: the last AG_SRFS structure has ->next != NULL",
    "9: ->srfs is not in the list",
};
const char* const kSrfsListCompare[] = {
    "0: 4 (number of valid AG_SRFS_LIST ag_compare() messages)",
    "1: Different values of ->n",
    "2: Different AG_SURFACEs in lists/loops",
    "3: The first list has fewer than ->n AG_SRFS",
    "4: The second list has fewer than ->n AG_SRFS",
};
const char* const* const kSrfsListMessages[] = {kSrfsListCheck, kSrfsListCompare};

AG_SRFS_LIST* asSrfsList(void* ob) {
    return static_cast<AG_SRFS_LIST*>(ob);
}

int srfsListChecks(AG_SRFS_LIST* list, CheckSink& s) {
    if (!agobj::recordMatches(AG_SRFS_LIST_ID, AG_GOB_ID, "AG_SRFS_LIST", sizeof(AG_SRFS_LIST)) &&
        s.fail(1))
        return s.result();
    if (list->n < 0) {
        s.fail(2);
        return s.result();
    }
    if (list->n == 0) {
        if (list->srfs0 != nullptr)
            s.fail(3);
        else if (list->srfs != nullptr)
            s.fail(4);
        return s.result();
    }
    if (list->srfs0 == nullptr) {
        s.fail(5);
        return s.result();
    }
    if (list->srfs0->prev != nullptr && s.fail(7))
        return s.result();
    bool cursorSeen = false;
    AG_SRFS* link = list->srfs0;
    for (int i = 1; i <= list->n; ++i) {
        if (link == nullptr) {
            s.fail(5);
            return s.result();
        }
        cursorSeen = cursorSeen || link == list->srfs;
        if (ag_check(link->ob) != 0 && s.fail(6))
            return s.result();
        if (i == list->n && link->next != nullptr && s.fail(8))
            return s.result();
        link = link->next;
    }
    if (list->srfs != nullptr && !cursorSeen)
        s.fail(9);
    return s.result();
}

int srfsListCheck(void* ob) {
    CheckSink s(ob, false, 0);
    return srfsListChecks(asSrfsList(ob), s);
}

int srfsListCheckReport(void* ob, int level) {
    CheckSink s(ob, true, level);
    return srfsListChecks(asSrfsList(ob), s);
}

int srfsListCompare(void* a, void* b) {
    AG_SRFS_LIST* A = asSrfsList(a);
    AG_SRFS_LIST* B = asSrfsList(b);
    if (A->n != B->n)
        return 1;
    AG_SRFS* la = A->srfs0;
    AG_SRFS* lb = B->srfs0;
    for (int i = 0; i < A->n; ++i) {
        if (la == nullptr)
            return 3;
        if (lb == nullptr)
            return 4;
        if (ag_compare(la->ob, lb->ob) != 0)
            return 2;
        la = la->next;
        lb = lb->next;
    }
    return 0;
}

void* srfsListCreate() {
    auto* list = static_cast<AG_SRFS_LIST*>(ag_alloc(sizeof(AG_SRFS_LIST)));
    if (list == nullptr)
        return nullptr;
    *list = AG_SRFS_LIST{};
    list->id = AG_SRFS_LIST_ID;
    return list;
}

int srfsListFree(void** obp) {
    AG_SRFS_LIST* list = asSrfsList(*obp);
    AG_SRFS* link = list->srfs0;
    // A list closed into a loop is opened at its first link.
    if (link != nullptr && link->prev != nullptr)
        link->prev->next = nullptr;
    while (link != nullptr) {
        AG_SRFS* next = link->next;
        ag_srfs_free(&link);
        link = next;
    }
    ag_dealloc(obp, sizeof(AG_SRFS_LIST));
    return 0;
}

// Appends after a known last link: the chain is walked once, not once per
// element.
AG_SRFS* srfsAppendAfter(AG_SRFS_LIST* list, AG_SRFS* last, void* ob) {
    AG_SRFS* link = ag_srfs_new(nullptr, last, ob);
    if (link == nullptr)
        return nullptr;
    if (list->srfs0 == nullptr) {
        list->srfs0 = link;
        list->srfs = link;
    }
    ++list->n;
    return link;
}

void* srfsListCopy(void* ob) {
    AG_SRFS_LIST* src = asSrfsList(ob);
    auto* copy = static_cast<AG_SRFS_LIST*>(ag_create(AG_SRFS_LIST_ID));
    if (copy == nullptr)
        return nullptr;
    AG_SRFS* last = nullptr;
    AG_SRFS* link = src->srfs0;
    for (int i = 0; i < src->n && link != nullptr; ++i, link = link->next) {
        void* dup = ag_copy(link->ob);
        AG_SRFS* added = dup != nullptr ? srfsAppendAfter(copy, last, dup) : nullptr;
        if (added == nullptr) {
            ag_free(&dup);
            ag_free(&copy);
            return nullptr;
        }
        last = added;
    }
    return copy;
}

int srfsListPrint(void* ob, int kind) {
    AG_SRFS_LIST* list = asSrfsList(ob);
    if (kind == 0)
        return 0;
    ag_printf("surface list pointer: %s\n", agobj::PtrText(list).c_str());
    ag_printf("->n                   %d\n", list->n);
    ag_printf("->srfs0               %s\n", agobj::PtrText(list->srfs0).c_str());
    ag_printf("->srfs                %s\n", agobj::PtrText(list->srfs).c_str());
    if (kind == 1)
        return 0;
    int result = 0;
    AG_SRFS* link = list->srfs0;
    for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next)
        if (ag_print(link->ob, kind - 2) != 0)
            result = -1;
    return result;
}

int srfsListRead(void* stream, void* ob) {
    AG_SRFS_LIST* list = asSrfsList(ob);
    AG_SRFS* last = nullptr;
    for (;;) {
        int marker = 0;
        if (ag_fread_ints(&marker, 1, stream) != 1)
            return -1;
        if (marker == 0)
            return 0;
        if (marker != 1)
            return -1;
        // An element that cannot be read is skipped, as an append of
        // nothing.
        void* element = ag_read(stream);
        if (element == nullptr)
            continue;
        AG_SRFS* added = srfsAppendAfter(list, last, element);
        if (added == nullptr) {
            ag_free(&element);
            return -1;
        }
        last = added;
    }
}

int srfsListWrite(void* ob, void* stream) {
    AG_SRFS_LIST* list = asSrfsList(ob);
    const int one = 1;
    const int zero = 0;
    int result = 0;
    for (AG_SRFS* link = list->srfs0; link != nullptr; link = link->next)
        if (ag_fwrite_ints(&one, 1, stream) != 1 || ag_write(link->ob, stream) != 0)
            result = -1;
    if (ag_fwrite_ints(&zero, 1, stream) != 1)
        result = -1;
    return result;
}

void* srfsListChild(void* ob, int index) {
    AG_SRFS_LIST* list = asSrfsList(ob);
    const int k = agobj::wrapIndex(index, list->n);
    AG_SRFS* link = list->srfs0;
    for (int i = 0; i < k && link != nullptr; ++i)
        link = link->next;
    return k >= 0 && link != nullptr ? link->ob : nullptr;
}

int srfsListNumChildren(void* ob) {
    return asSrfsList(ob)->n;
}

size_t srfsListSize(void* ob) {
    AG_SRFS_LIST* list = asSrfsList(ob);
    size_t size = sizeof(AG_SRFS_LIST);
    AG_SRFS* link = list->srfs0;
    for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next)
        size += ag_size(link->ob) + 4;
    return size;
}

int srfsListDraw(void* ob) {
    AG_SRFS_LIST* list = asSrfsList(ob);
    int result = 0;
    AG_SRFS* link = list->srfs0;
    for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next)
        if (ag_draw(link->ob) != 0)
            result = -1;
    return result;
}

int srfsListDim(void* ob) {
    AG_SRFS_LIST* list = asSrfsList(ob);
    int dim = 0;
    AG_SRFS* link = list->srfs0;
    for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next) {
        const int d = ag_dim(link->ob);
        dim = d > dim ? d : dim;
    }
    return dim;
}

// The union of the elements' boxes; coordinates beyond the highest
// dimension met so far come from the element that has them. The work
// arrays take the list's dimension, whatever it is.
int srfsListBoxGet(void* ob, double* min, double* max) {
    AG_SRFS_LIST* list = asSrfsList(ob);
    if (min != nullptr)
        min[0] = 1.0;
    if (max != nullptr)
        max[0] = -1.0;
    const int D = srfsListDim(list);
    if (D < 1)
        return -1;
    std::vector<double> lo(static_cast<size_t>(D)), hi(static_cast<size_t>(D));
    std::vector<double> bmin(static_cast<size_t>(D)), bmax(static_cast<size_t>(D));
    int have = 0;
    AG_SRFS* link = list->srfs0;
    for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next) {
        const int d = ag_dim(link->ob);
        if (d < 1 || ag_box_get(link->ob, bmin.data(), bmax.data()) != 0)
            continue;
        for (int k = 0; k < d; ++k) {
            const auto u = static_cast<size_t>(k);
            if (k >= have || bmin[u] < lo[u])
                lo[u] = bmin[u];
            if (k >= have || bmax[u] > hi[u])
                hi[u] = bmax[u];
        }
        have = d > have ? d : have;
    }
    if (have == 0)
        return -1;
    for (int k = 0; k < have; ++k) {
        if (min != nullptr)
            min[k] = lo[static_cast<size_t>(k)];
        if (max != nullptr)
            max[k] = hi[static_cast<size_t>(k)];
    }
    return 0;
}

template <class Op> int srfsListForEach(AG_SRFS_LIST* list, Op op) {
    int result = 0;
    AG_SRFS* link = list->srfs0;
    for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next)
        if (op(link->ob) != 0)
            result = -1;
    return result;
}

AG_CLASS_RECORD gSrfsListRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_GOB_ID;
    r.name = "AG_SRFS_LIST";
    r.size = static_cast<int>(sizeof(AG_SRFS_LIST));
    r.messages = kSrfsListMessages;
    r.check = srfsListCheck;
    r.check_report = srfsListCheckReport;
    r.compare = srfsListCompare;
    r.copy = srfsListCopy;
    r.create = srfsListCreate;
    r.free = srfsListFree;
    r.print = srfsListPrint;
    r.read = srfsListRead;
    r.write = srfsListWrite;
    r.next = agobj::noObject;
    r.prev = agobj::noObject;
    r.owner = agobj::noObject;
    r.child = srfsListChild;
    r.num_children = srfsListNumChildren;
    r.size_of = srfsListSize;
    r.draw = srfsListDraw;
    r.box_of = agobj::noBox;
    r.box_reset = agobj::failOp;
    r.box_get = srfsListBoxGet;
    r.box_set = agobj::boxSetFails;
    r.dim = srfsListDim;
    r.mirror = [](void* ob, const double* P, const double* N) {
        return srfsListForEach(asSrfsList(ob), [&](void* e) { return ag_mirror(e, P, N); });
    };
    r.scale = [](void* ob, const double* P, double s) {
        return srfsListForEach(asSrfsList(ob), [&](void* e) { return ag_scale(e, P, s); });
    };
    r.transform = [](void* ob, double* const* rows) {
        return srfsListForEach(asSrfsList(ob), [&](void* e) { return ag_transform(e, rows); });
    };
    r.translate = [](void* ob, const double* V) {
        return srfsListForEach(asSrfsList(ob), [&](void* e) { return ag_translate(e, V); });
    };
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_srfs_list_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_SRFS_LIST_ID, AG_GOB_ID, &gSrfsListRecord);
}

AG_SRFS* ag_srfs_new(AG_SRFS* next, AG_SRFS* prev, void* ob) {
    auto* link = static_cast<AG_SRFS*>(ag_alloc(sizeof(AG_SRFS)));
    if (link == nullptr)
        return nullptr;
    link->next = next;
    link->prev = prev;
    link->ob = ob;
    if (next != nullptr)
        next->prev = link;
    if (prev != nullptr)
        prev->next = link;
    return link;
}

void ag_srfs_free(AG_SRFS** link) {
    if (link == nullptr || *link == nullptr)
        return;
    ag_srfs_element_free(&(*link)->ob);
    ag_dealloc(link, sizeof(AG_SRFS));
}

void ag_srfs_element_free(void** ob) {
    ag_free(ob);
}

void ag_srfs_list_append(AG_SRFS_LIST* list, void* ob) {
    if (list == nullptr || ob == nullptr)
        return;
    AG_SRFS* last = list->srfs0;
    while (last != nullptr && last->next != nullptr)
        last = last->next;
    srfsAppendAfter(list, last, ob);
}

AG_SRFS_LIST* ag_srfs_list_of(void* ob) {
    auto* list = static_cast<AG_SRFS_LIST*>(ag_create(AG_SRFS_LIST_ID));
    if (list != nullptr && ob != nullptr)
        ag_srfs_list_append(list, ob);
    return list;
}
