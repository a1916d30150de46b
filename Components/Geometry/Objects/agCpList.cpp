/*
 * Implements the class operations of a list of points kept as a doubly linked chain from cp1 to
 * cpn, with n points of dim coordinates each. The bounding box is worked out on demand by
 * cpListBox and then kept, so operations that move points either move the box along or mark it
 * stale. Mirror, scale, transform and translate reuse the generic point operations through
 * cpListForEach. Reading and writing use the same layout: count and dimension, then the
 * coordinates, then the box.
 */
#include "Components/Geometry/Objects/agCpList.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

namespace {

using agobj::CheckSink;

// Numbers 10 and 11 report a non-empty list without its first or last
// point; they have texts of their own so that a report names the fault.
const char* const kCpListCheck[] = {
    "0: 11 (number of valid AG_CP_LIST ag_check() messages)",
    "1: The AG_CP_LIST object class record is corrupt.",
    "2: ->dim < 0",
    "3: ->n < 0",
    "4: ->n != number of cpoints in list",
    "5: ->cp1->prev is not NULL",
    "6: ->cpn->next is not NULL",
    "7: ->n is zero and ->cp1 is not NULL",
    "8: ->n is zero and ->cpn is not NULL",
    "9: ->box is incorrectly set",
    "10: ->n > 0 but ->cp1 is NULL",
    "11: ->n > 0 but ->cpn is NULL",
};
// Entry k is the text for the value k returned by cpListCompare, and entry 0 tells how many texts
// follow. Numbers and positions have to stay in step.
const char* const kCpListCompare[] = {
    "0: 5 (number of valid AG_CP_LIST ag_compare() messages)",
    "1: Different dimensions.",
    "2: Different number of points",
    "3: Points have different values",
    "4: NULL cpoint found",
    "5: Different bounding boxes",
};
// The check texts come first and the comparison texts second.
const char* const* const kCpListMessages[] = {kCpListCheck, kCpListCompare};

AG_CP_LIST* asCpList(void* ob) {
    return static_cast<AG_CP_LIST*>(ob);
}

AG_BOX* cpListBox(void* ob) {
    AG_CP_LIST* cpl = asCpList(ob);
    // A valid box is returned without looking at the points, so code that changes them has to
    // adjust the box or mark it stale, as the transforms below do.
    if (ag_box_valid(cpl->box))
        return cpl->box;
    if (cpl->n <= 0 || cpl->dim <= 0 || cpl->cp1 == nullptr || cpl->cp1->P == nullptr)
        return nullptr;
    // A stale box keeps its storage and is refilled; memory is allocated just when there is no box
    // at all.
    if (cpl->box == nullptr && (cpl->box = ag_box_new(cpl->dim)) == nullptr)
        return nullptr;
    // Both corners start at the first point, which drops whatever the box held before. For the
    // points (1,2) and (3,0) the box begins as (1,2) to (1,2) and grows to (1,0) to (3,2).
    ag_v_copy(cpl->cp1->P, cpl->box->min, cpl->dim);
    ag_v_copy(cpl->cp1->P, cpl->box->max, cpl->dim);
    AG_CPOINT* pt = cpl->cp1->next;
    for (int i = 1; i < cpl->n && pt != nullptr; ++i, pt = pt->next)
        if (pt->P != nullptr)
            ag_box_add_point(cpl->box, pt->P, cpl->box, cpl->dim);
    return cpl->box;
}

// The sink decides after most faults whether to go on. A negative count and a missing end point
// stop the check in either case, since the walk below needs both ends and a usable count.
int cpListChecks(AG_CP_LIST* cpl, CheckSink& s) {
    if (!agobj::recordMatches(AG_CP_LIST_ID, AG_GOB_ID, "AG_CP_LIST", sizeof(AG_CP_LIST)) &&
        s.fail(1))
        return s.result();
    if (cpl->dim < 0 && s.fail(2))
        return s.result();
    if (cpl->n < 0) {
        s.fail(3);
        return s.result();
    }
    if (cpl->n == 0) {
        if (cpl->cp1 != nullptr && s.fail(7))
            return s.result();
        if (cpl->cpn != nullptr && s.fail(8))
            return s.result();
    } else {
        // Remembers a missing end instead of returning at once, so that a sink that goes on can
        // report both 10 and 11.
        bool ends = true;
        if (cpl->cp1 == nullptr) {
            ends = false;
            if (s.fail(10))
                return s.result();
        }
        if (cpl->cpn == nullptr) {
            ends = false;
            if (s.fail(11))
                return s.result();
        }
        if (!ends)
            return s.result();
        // n - 1 steps from cp1 must end exactly on cpn.
        AG_CPOINT* pt = cpl->cp1;
        bool exact = true;
        // With n = 3 but just two points, the second pass starts on cpn and clears exact. With n =
        // 2 and three points, the walk ends on the middle one, which is not cpn. Both give fault
        // 4.
        for (int i = 1; i < cpl->n; ++i) {
            if (pt == cpl->cpn || pt->next == nullptr) {
                exact = false;
                break;
            }
            pt = pt->next;
        }
        if ((!exact || pt != cpl->cpn) && s.fail(4))
            return s.result();
        if (cpl->cp1->prev != nullptr && s.fail(5))
            return s.result();
        if (cpl->cpn->next != nullptr && s.fail(6))
            return s.result();
    }
    // Checking can change the object: cpListBox builds a missing or stale box before it is
    // examined, which may allocate memory.
    if (ag_box_check(cpListBox(cpl), cpl->dim) != 0)
        s.fail(9);
    return s.result();
}

int cpListCheck(void* ob) {
    CheckSink s(ob, false, 0);
    return cpListChecks(asCpList(ob), s);
}

int cpListCheckReport(void* ob, int level) {
    CheckSink s(ob, true, level);
    return cpListChecks(asCpList(ob), s);
}

// Compares position by position, so the same points in another order are different. A point
// missing in just one of the lists gives 4, and unequal coordinates give 3.
int cpListCompare(void* a, void* b) {
    AG_CP_LIST* A = asCpList(a);
    AG_CP_LIST* B = asCpList(b);
    if (A->dim != B->dim)
        return 1;
    if (A->n != B->n)
        return 2;
    AG_CPOINT* pa = A->cp1;
    AG_CPOINT* pb = B->cp1;
    for (int i = 0; i < A->n; ++i) {
        const bool hasA = pa != nullptr && pa->P != nullptr;
        const bool hasB = pb != nullptr && pb->P != nullptr;
        if (!hasA && !hasB)
            return 0;
        if (hasA != hasB)
            return 4;
        if (!ag_v_eq_rel(pa->P, pb->P, A->dim))
            return 3;
        pa = pa->next;
        pb = pb->next;
    }
    return 0;
}

void* cpListCreate() {
    auto* cpl = static_cast<AG_CP_LIST*>(ag_alloc(sizeof(AG_CP_LIST)));
    if (cpl == nullptr)
        return nullptr;
    *cpl = AG_CP_LIST{};
    cpl->id = AG_CP_LIST_ID;
    return cpl;
}

// Takes the list out of its own chain of neighbours as well: with A, B and C linked, freeing B
// leaves A and C pointing at each other. The points and the box are released while dim can still
// be read, before the record itself goes.
int cpListFree(void** obp) {
    AG_CP_LIST* cpl = asCpList(*obp);
    ag_pt_node_list_free(&cpl->cp1, cpl->dim);
    cpl->cpn = nullptr;
    if (cpl->prev != nullptr)
        cpl->prev->next = cpl->next;
    if (cpl->next != nullptr)
        cpl->next->prev = cpl->prev;
    ag_box_free(&cpl->box, cpl->dim);
    ag_dealloc(obp, sizeof(AG_CP_LIST));
    return 0;
}

// A list whose dimension is 0 cannot be copied, whereas one with no points and a positive
// dimension can. The box is not copied here, as cpListBox can build it from the new points.
void* cpListCopy(void* ob) {
    AG_CP_LIST* src = asCpList(ob);
    if (src->n < 0 || src->dim <= 0)
        return nullptr;
    AG_CP_LIST* copy = ag_cp_list_new(nullptr, nullptr, src->n, src->dim);
    if (copy == nullptr)
        return nullptr;
    AG_CPOINT* from = src->cp1;
    // The new chain sets the pace, so a source chain that is too short or lacks coordinates is
    // noticed at the first gap; the copy is then dropped and null returned.
    for (AG_CPOINT* to = copy->cp1; to != nullptr; to = to->next, from = from->next) {
        if (from == nullptr || from->P == nullptr) {
            ag_free(&copy);
            return nullptr;
        }
        ag_v_copy(from->P, to->P, src->dim);
    }
    return copy;
}

// Kind 0 prints nothing, 1 stops after the fields, and other kinds add the box and the points,
// numbered from 1.
int cpListPrint(void* ob, int kind) {
    AG_CP_LIST* cpl = asCpList(ob);
    if (kind == 0)
        return 0;
    ag_printf("cpl pointer: %s\n", agobj::PtrText(cpl).c_str());
    ag_printf("->next       %s\n", agobj::PtrText(cpl->next).c_str());
    ag_printf("->prev       %s\n", agobj::PtrText(cpl->prev).c_str());
    ag_printf("->dim        %d\n", cpl->dim);
    ag_printf("->n          %d\n", cpl->n);
    if (kind == 1)
        return 0;
    // Prints the box as it is kept, without bringing it up to date. A failure here is remembered
    // while the points are still printed.
    int result = ag_box_print(cpl->box, cpl->dim) != 0 ? -1 : 0;
    AG_CPOINT* pt = cpl->cp1;
    for (int i = 0; i < cpl->n && pt != nullptr; ++i, pt = pt->next) {
        ag_printf("%3d: (", i + 1);
        for (int k = 0; k < cpl->dim && pt->P != nullptr; ++k)
            ag_printf(" %g", pt->P[k]);
        ag_print_text(" )\n");
    }
    return result;
}

// Expects a newly created list, since points are appended behind cpn. The header is the count,
// which may be 0, and the dimension, which must be positive.
int cpListRead(void* stream, void* ob) {
    AG_CP_LIST* cpl = asCpList(ob);
    int head[2] = {0, 0};
    if (ag_fread_ints(head, 2, stream) != 2 || head[0] < 0 || head[1] <= 0)
        return -1;
    const int n = head[0];
    cpl->dim = head[1];
    // The points are read one at a time, so a count larger than the stream
    // fails at its end with nothing left allocated beyond what was read.
    for (int i = 0; i < n; ++i) {
        auto* pt = static_cast<AG_CPOINT*>(ag_alloc(sizeof(AG_CPOINT)));
        if (pt == nullptr)
            return -1;
        pt->next = nullptr;
        // The point joins the chain before its coordinates are read, so that after a failure it
        // can still be reached from cp1 and released with the list.
        pt->prev = cpl->cpn;
        pt->P = nullptr;
        if (cpl->cpn != nullptr)
            cpl->cpn->next = pt;
        else
            cpl->cp1 = pt;
        cpl->cpn = pt;
        pt->P = ag_fread_doubles_new(static_cast<size_t>(cpl->dim), stream);
        if (pt->P == nullptr)
            return -1;
        // Counts a point once its coordinates are in. After a failed read n is therefore the
        // number of complete points, while cpn may be one further on.
        cpl->n = i + 1;
    }
    return ag_box_read_owned(stream, cpl->dim, &cpl->box);
}

int cpListWrite(void* ob, void* stream) {
    AG_CP_LIST* cpl = asCpList(ob);
    if (cpl->n < 0 || cpl->dim <= 0)
        return -1;
    AG_CPOINT* pt = cpl->cp1;
    // Looks through the whole chain before the first write, so a list with a missing point or
    // missing coordinates fails without leaving half an object in the stream.
    for (int i = 0; i < cpl->n; ++i, pt = pt->next)
        if (pt == nullptr || pt->P == nullptr)
            return -1;
    const int head[2] = {cpl->n, cpl->dim};
    if (ag_fwrite_ints(head, 2, stream) != 2)
        return -1;
    pt = cpl->cp1;
    for (int i = 0; i < cpl->n; ++i, pt = pt->next)
        if (ag_fwrite_doubles(pt->P, cpl->dim, stream) != cpl->dim)
            return -1;
    // Goes out in its present state: a box that is absent or stale is not rebuilt for writing.
    return ag_box_write(cpl->box, cpl->dim, stream);
}

void* cpListNext(void* ob) {
    return asCpList(ob)->next;
}

void* cpListPrev(void* ob) {
    return asCpList(ob)->prev;
}

int cpListNumChildren(void* ob) {
    return asCpList(ob)->n;
}

// With 4 points of 3 coordinates the chain adds 4 * (sizeof(AG_CPOINT) + 24) bytes to the list and
// its box.
size_t cpListSize(void* ob) {
    AG_CP_LIST* cpl = asCpList(ob);
    size_t size = sizeof(AG_CP_LIST);
    if (cpl->n > 0 && cpl->dim > 0)
        size += static_cast<size_t>(cpl->n) *
                (sizeof(AG_CPOINT) + sizeof(double) * static_cast<size_t>(cpl->dim));
    return size + ag_box_mem_size(cpl->box, cpl->dim);
}

// Draws the remaining points after one fails; the result is then -1.
int cpListDraw(void* ob) {
    AG_CP_LIST* cpl = asCpList(ob);
    int result = 0;
    AG_CPOINT* pt = cpl->cp1;
    for (int i = 0; i < cpl->n && pt != nullptr; ++i, pt = pt->next)
        if (pt->P == nullptr || agobj::drawPointAt(pt->P, cpl->dim) != 0)
            result = -1;
    return result;
}

// Just marks the box; the new corners are worked out when cpListBox is next asked.
int cpListBoxReset(void* ob) {
    agobj::markBoxStale(asCpList(ob)->box);
    return 0;
}

int cpListBoxGet(void* ob, double* min, double* max) {
    AG_BOX* box = cpListBox(ob);
    if (box == nullptr)
        return -1;
    agobj::copyCorners(box, min, max, asCpList(ob)->dim);
    return 0;
}

// The corners are taken as given and not compared with the points. While ag_box_valid accepts the
// box, cpListBox returns these corners and does not compute its own.
int cpListBoxSet(void* ob, const double* min, const double* max) {
    AG_CP_LIST* cpl = asCpList(ob);
    if (cpl->dim <= 0)
        return -1;
    if (cpl->box == nullptr && (cpl->box = ag_box_new(cpl->dim)) == nullptr)
        return -1;
    agobj::storeCorners(cpl->box, min, max, cpl->dim);
    return 0;
}

int cpListDim(void* ob) {
    return asCpList(ob)->dim;
}

// Hands every point to a point operation through a point object on the
// stack that views the point's coordinates.
template <class Op> int cpListForEach(AG_CP_LIST* cpl, Op op) {
    // An empty list is a failure here, so moving a list without points returns -1.
    if (cpl->dim <= 0 || cpl->n <= 0 || cpl->cp1 == nullptr)
        return -1;
    // The view borrows each point's array in turn, so an operation on it changes the list's
    // coordinates in place. It lives on the stack and must not be freed or kept by op.
    AG_POINT view{AG_POINT_ID, cpl->dim, nullptr, nullptr};
    AG_CPOINT* pt = cpl->cp1;
    for (int i = 0; i < cpl->n; ++i, pt = pt->next) {
        if (pt == nullptr || pt->P == nullptr)
            return -1;
        view.array = pt->P;
        // Stops at the first failure with the earlier points already changed, which is why the
        // callers mark the box stale when the result is not 0.
        if (op(&view) != 0)
            return -1;
    }
    return 0;
}

int cpListMirror(void* ob, const double* P, const double* N) {
    AG_CP_LIST* cpl = asCpList(ob);
    const int r = cpListForEach(cpl, [&](AG_POINT* v) { return ag_mirror(v, P, N); });
    // Done on success and failure alike, as in both cases points may have moved away from the kept
    // box.
    agobj::markBoxStale(cpl->box);
    return r;
}

int cpListScale(void* ob, const double* P, double s) {
    AG_CP_LIST* cpl = asCpList(ob);
    const int r = cpListForEach(cpl, [&](AG_POINT* v) { return ag_scale(v, P, s); });
    // Scaling a valid box along with the points saves a walk through the chain later. A stale or
    // missing box is left for cpListBox to rebuild.
    if (r == 0 && ag_box_valid(cpl->box) && ag_box_scale(cpl->box, P, s, cpl->dim) != 0)
        return -1;
    if (r != 0)
        agobj::markBoxStale(cpl->box);
    return r;
}

int cpListTransform(void* ob, double* const* rows) {
    AG_CP_LIST* cpl = asCpList(ob);
    const int r = cpListForEach(cpl, [&](AG_POINT* v) { return ag_transform(v, rows); });
    // A general transform cannot simply be applied to the box corners. Points (0,0) and (1,1)
    // turned by 45 degrees lie on the y axis, while their old box turned the same way would reach
    // about 0.71 to either side of it.
    agobj::markBoxStale(cpl->box);
    return r;
}

int cpListTranslate(void* ob, const double* V) {
    AG_CP_LIST* cpl = asCpList(ob);
    const int r = cpListForEach(cpl, [&](AG_POINT* v) { return ag_translate(v, V); });
    // A shift moves the box by the same vector as the points, so a valid box stays exact apart
    // from rounding. After a partial move it no longer fits and is marked stale below.
    if (r == 0 && ag_box_valid(cpl->box) && ag_box_translate(cpl->box, V, cpl->dim) != 0)
        return -1;
    if (r != 0)
        agobj::markBoxStale(cpl->box);
    return r;
}

// Filled once by the lambda during static initialisation, so registration has to happen after
// that.
AG_CLASS_RECORD gCpListRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_GOB_ID;
    r.name = "AG_CP_LIST";
    r.reserved = 0;
    r.size = static_cast<int>(sizeof(AG_CP_LIST));
    r.messages = kCpListMessages;
    r.check = cpListCheck;
    r.check_report = cpListCheckReport;
    r.compare = cpListCompare;
    r.copy = cpListCopy;
    r.create = cpListCreate;
    r.free = cpListFree;
    r.print = cpListPrint;
    r.read = cpListRead;
    r.write = cpListWrite;
    r.next = cpListNext;
    r.prev = cpListPrev;
    r.owner = agobj::noObject;
    r.child = agobj::noChild;
    r.num_children = cpListNumChildren;
    r.size_of = cpListSize;
    r.draw = cpListDraw;
    r.box_of = cpListBox;
    r.box_reset = cpListBoxReset;
    r.box_get = cpListBoxGet;
    r.box_set = cpListBoxSet;
    r.dim = cpListDim;
    r.mirror = cpListMirror;
    r.scale = cpListScale;
    r.transform = cpListTransform;
    r.translate = cpListTranslate;
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_cp_list_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_CP_LIST_ID, AG_GOB_ID, &gCpListRecord);
}
