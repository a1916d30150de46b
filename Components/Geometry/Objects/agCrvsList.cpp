#include "Components/Geometry/Objects/agCrvsList.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

#include <vector>

namespace {

using agobj::CheckSink;

const char* const kCrvsListCheck[] = {
    "0: 9 (number of valid AG_CRVS_LIST ag_check() messages)",
    "1: The AG_CRVS_LIST object class record is corrupt.",
    "2: ->n < 0",
    "3: ->n == 0 but ->crvs0 != NULL",
    "4: ->n == 0 but ->crvs != NULL",
    "5: fewer than ->n AG_CRVS in list",
    "6: there is a bad AG_CURVE in the list",
    "7: crvs0->prev != NULL",
    "8: the ->n - th AG_CRVS has ->next != NULL",
    "9: ->crvs is not in the list",
};
const char* const kCrvsListCompare[] = {
    "0: 4 (number of valid AG_CRVS_LIST ag_compare() messages)",
    "1: Different values of ->n",
    "2: Different AG_CURVEs in lists/loops",
    "3: The first list has fewer than ->n AG_CRVS",
    "4: The second list has fewer than ->n AG_CRVS",
};
const char* const* const kCrvsListMessages[] = {kCrvsListCheck, kCrvsListCompare};

AG_CRVS_LIST* asCrvsList(void* ob) {
    return static_cast<AG_CRVS_LIST*>(ob);
}

int crvsListChecks(AG_CRVS_LIST* list, CheckSink& s) {
    if (!agobj::recordMatches(AG_CRVS_LIST_ID, AG_GOB_ID, "AG_CRVS_LIST", sizeof(AG_CRVS_LIST)) &&
        s.fail(1))
        return s.result();
    if (list->n < 0) {
        s.fail(2);
        return s.result();
    }
    if (list->n == 0) {
        if (list->crvs0 != nullptr && s.fail(3))
            return s.result();
        if (list->crvs != nullptr)
            s.fail(4);
        return s.result();
    }
    if (list->crvs0 == nullptr) {
        s.fail(5);
        return s.result();
    }
    if (list->crvs0->prev != nullptr && s.fail(7))
        return s.result();
    bool cursorSeen = false;
    AG_LINK* link = list->crvs0;
    for (int i = 1; i <= list->n; ++i) {
        if (link == nullptr) {
            s.fail(5);
            return s.result();
        }
        if (link == list->crvs)
            cursorSeen = true;
        if (ag_check(link->ob) != 0 && s.fail(6))
            return s.result();
        if (i == list->n) {
            if (link->next != nullptr && s.fail(8))
                return s.result();
            if (list->crvs != nullptr && !cursorSeen)
                s.fail(9);
        }
        link = link->next;
    }
    return s.result();
}

int crvsListCheck(void* ob) {
    CheckSink s(ob, false, 0);
    return crvsListChecks(asCrvsList(ob), s);
}

int crvsListCheckReport(void* ob, int level) {
    CheckSink s(ob, true, level);
    return crvsListChecks(asCrvsList(ob), s);
}

int crvsListCompare(void* a, void* b) {
    AG_CRVS_LIST* A = asCrvsList(a);
    AG_CRVS_LIST* B = asCrvsList(b);
    if (A->n != B->n)
        return 1;
    AG_LINK* la = A->crvs0;
    AG_LINK* lb = B->crvs0;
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

void* crvsListCreate() {
    auto* list = static_cast<AG_CRVS_LIST*>(ag_alloc(sizeof(AG_CRVS_LIST)));
    if (list == nullptr)
        return nullptr;
    *list = AG_CRVS_LIST{};
    list->id = AG_CRVS_LIST_ID;
    return list;
}

int crvsListFree(void** obp) {
    AG_CRVS_LIST* list = asCrvsList(*obp);
    AG_LINK* link = list->crvs0;
    // A chain closed into a loop is opened at its first link.
    if (link != nullptr && link->prev != nullptr)
        link->prev->next = nullptr;
    while (link != nullptr) {
        AG_LINK* next = link->next;
        ag_free(&link->ob);
        ag_dealloc(&link, sizeof(AG_LINK));
        link = next;
    }
    ag_dealloc(obp, sizeof(AG_CRVS_LIST));
    return 0;
}

// Appends after a known last link: the chain is walked once, not once per
// curve.
AG_LINK* crvsListAppendAfter(AG_CRVS_LIST* list, AG_LINK* last, void* ob) {
    AG_LINK* link = ag_link_new(nullptr, last, ob);
    if (link == nullptr)
        return nullptr;
    if (list->crvs0 == nullptr)
        list->crvs0 = link;
    ++list->n;
    return link;
}

void* crvsListCopy(void* ob) {
    AG_CRVS_LIST* src = asCrvsList(ob);
    auto* copy = static_cast<AG_CRVS_LIST*>(ag_create(AG_CRVS_LIST_ID));
    if (copy == nullptr)
        return nullptr;
    AG_LINK* last = nullptr;
    AG_LINK* link = src->crvs0;
    for (int i = 0; i < src->n && link != nullptr; ++i, link = link->next) {
        void* dup = ag_copy(link->ob);
        AG_LINK* added = dup != nullptr ? crvsListAppendAfter(copy, last, dup) : nullptr;
        if (added == nullptr) {
            ag_free(&dup);
            ag_free(&copy);
            return nullptr;
        }
        last = added;
    }
    return copy;
}

int crvsListPrint(void* ob, int kind) {
    AG_CRVS_LIST* list = asCrvsList(ob);
    if (kind == 0)
        return 0;
    ag_printf("curve list pointer: %s\n", agobj::PtrText(list).c_str());
    ag_printf("->n                 %d\n", list->n);
    ag_printf("->crvs0             %s\n", agobj::PtrText(list->crvs0).c_str());
    ag_printf("->crvs              %s\n", agobj::PtrText(list->crvs).c_str());
    if (kind == 1)
        return 0;
    int result = 0;
    AG_LINK* link = list->crvs0;
    for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next)
        if (ag_print(link->ob, kind - 2) != 0)
            result = -1;
    return result;
}

int crvsListRead(void* stream, void* ob) {
    AG_CRVS_LIST* list = asCrvsList(ob);
    AG_LINK* last = nullptr;
    for (;;) {
        int marker = 0;
        if (ag_fread_ints(&marker, 1, stream) != 1)
            return -1;
        if (marker == 0)
            return 0;
        if (marker != 1)
            return -1;
        void* curve = ag_read(stream);
        if (curve == nullptr)
            return -1;
        AG_LINK* added = crvsListAppendAfter(list, last, curve);
        if (added == nullptr) {
            ag_free(&curve);
            return -1;
        }
        last = added;
    }
}

int crvsListWrite(void* ob, void* stream) {
    AG_CRVS_LIST* list = asCrvsList(ob);
    const int one = 1;
    const int zero = 0;
    AG_LINK* link = list->crvs0;
    for (int i = 0; i < list->n; ++i, link = link->next) {
        if (link == nullptr)
            return -1;
        if (ag_fwrite_ints(&one, 1, stream) != 1 || ag_write(link->ob, stream) != 0)
            return -1;
    }
    return ag_fwrite_ints(&zero, 1, stream) == 1 ? 0 : -1;
}

void* crvsListChild(void* ob, int index) {
    AG_CRVS_LIST* list = asCrvsList(ob);
    int k = agobj::wrapIndex(index, list->n);
    AG_LINK* link = list->crvs0;
    for (int i = 0; i < k && link != nullptr; ++i)
        link = link->next;
    return k >= 0 && link != nullptr ? link->ob : nullptr;
}

int crvsListNumChildren(void* ob) {
    return asCrvsList(ob)->n;
}

size_t crvsListSize(void* ob) {
    AG_CRVS_LIST* list = asCrvsList(ob);
    size_t size = sizeof(AG_CRVS_LIST);
    AG_LINK* link = list->crvs0;
    for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next)
        size += ag_size(link->ob) + sizeof(void*);
    return size;
}

int crvsListDraw(void* ob) {
    AG_CRVS_LIST* list = asCrvsList(ob);
    int result = 0;
    AG_LINK* link = list->crvs0;
    for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next)
        if (ag_draw(link->ob) != 0)
            result = -1;
    return result;
}

int crvsListDim(void* ob) {
    AG_CRVS_LIST* list = asCrvsList(ob);
    int dim = 0;
    AG_LINK* link = list->crvs0;
    for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next) {
        const int d = ag_dim(link->ob);
        if (d > dim)
            dim = d;
    }
    return dim;
}

// The union of the curves' boxes; a coordinate that an earlier curve lacks
// comes from the first curve that has it. The work arrays take the largest
// dimension of the list, whatever it is.
int crvsListBoxGet(void* ob, double* min, double* max) {
    AG_CRVS_LIST* list = asCrvsList(ob);
    const int D = crvsListDim(list);
    if (min != nullptr)
        min[0] = 1.0;
    if (max != nullptr)
        max[0] = -1.0;
    if (D < 1)
        return -1;
    std::vector<double> lo(static_cast<size_t>(D)), hi(static_cast<size_t>(D));
    std::vector<double> bmin(static_cast<size_t>(D)), bmax(static_cast<size_t>(D));
    int have = 0;
    AG_LINK* link = list->crvs0;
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
        if (d > have)
            have = d;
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

template <class Op> int crvsListForEach(AG_CRVS_LIST* list, Op op) {
    int result = 0;
    AG_LINK* link = list->crvs0;
    for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next)
        if (op(link->ob) != 0)
            result = -1;
    return result;
}

int crvsListMirror(void* ob, const double* P, const double* N) {
    return crvsListForEach(asCrvsList(ob), [&](void* c) { return ag_mirror(c, P, N); });
}

int crvsListScale(void* ob, const double* P, double s) {
    return crvsListForEach(asCrvsList(ob), [&](void* c) { return ag_scale(c, P, s); });
}

int crvsListTransform(void* ob, double* const* rows) {
    return crvsListForEach(asCrvsList(ob), [&](void* c) { return ag_transform(c, rows); });
}

int crvsListTranslate(void* ob, const double* V) {
    return crvsListForEach(asCrvsList(ob), [&](void* c) { return ag_translate(c, V); });
}

AG_CLASS_RECORD gCrvsListRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_GOB_ID;
    r.name = "AG_CRVS_LIST";
    r.reserved = 0;
    r.size = static_cast<int>(sizeof(AG_CRVS_LIST));
    r.messages = kCrvsListMessages;
    r.check = crvsListCheck;
    r.check_report = crvsListCheckReport;
    r.compare = crvsListCompare;
    r.copy = crvsListCopy;
    r.create = crvsListCreate;
    r.free = crvsListFree;
    r.print = crvsListPrint;
    r.read = crvsListRead;
    r.write = crvsListWrite;
    r.next = agobj::noObject;
    r.prev = agobj::noObject;
    r.owner = agobj::noObject;
    r.child = crvsListChild;
    r.num_children = crvsListNumChildren;
    r.size_of = crvsListSize;
    r.draw = crvsListDraw;
    r.box_of = agobj::noBox;
    r.box_reset = agobj::failOp;
    r.box_get = crvsListBoxGet;
    r.box_set = agobj::boxSetFails;
    r.dim = crvsListDim;
    r.mirror = crvsListMirror;
    r.scale = crvsListScale;
    r.transform = crvsListTransform;
    r.translate = crvsListTranslate;
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_crvs_list_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_CRVS_LIST_ID, AG_GOB_ID, &gCrvsListRecord);
}
