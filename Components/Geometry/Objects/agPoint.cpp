/*
 * Implements the operations of a point object and gathers them in one class record, which is
 * handed to the class table for generic calls to use. The point owns its coordinate array, while
 * its box record only holds two pointers into that array. Changing coordinates in place therefore
 * moves the box too, whereas replacing the array would leave the box pointing at the old one. The
 * functions that move or draw a point first test that it has coordinates and fail with -1
 * otherwise.
 */
#include "Components/Geometry/Objects/agPoint.h"

#include "Components/Geometry/Kernel/agMatrix.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

namespace {

using agobj::CheckSink;

AG_POINT_DRAW_HOOK gPointDrawHook = nullptr;

const char* const kPointCheck[] = {
    "0: 5 (number of valid AG_POINT ag_check() messages)",
    "1: The AG_POINT object class record is corrupt.",
    "2: ->dim < 0",
    "3: ->dim > 0 but ->array is NULL",
    "4: ->dim equals 0, but ->array is not NULL",
    "5: ->box is incorrectly set",
};
const char* const kPointCompare[] = {
    "0: 5 (number of valid AG_POINT ag_compare() messages)",
    "1: Different dimensions.",
    "2: First point has a NULL ->array pointer.",
    "3: Second point has a NULL ->array pointer.",
    "4: Points have different values.",
    "5: Bounding boxes have different values",
};
const char* const* const kPointMessages[] = {kPointCheck, kPointCompare};

AG_POINT* asPoint(void* ob) {
    return static_cast<AG_POINT*>(ob);
}

bool pointUsable(const AG_POINT* p) {
    return p->dim > 0 && p->array != nullptr;
}

// Shared by the quiet and the reporting check, which differ only in the sink. When fail returns
// true the checks stop with the sink's result; otherwise they go on, so one pass can meet several
// faults. Between them the tests demand that an array exists exactly when dim is above 0.
int pointChecks(AG_POINT* p, CheckSink& s) {
    if (!agobj::recordMatches(AG_POINT_ID, AG_GOB_ID, "AG_POINT", sizeof(AG_POINT)) && s.fail(1))
        return s.result();
    if (p->dim < 0 && s.fail(2))
        return s.result();
    if (p->dim > 0 && p->array == nullptr && s.fail(3))
        return s.result();
    if (p->dim == 0 && p->array != nullptr && s.fail(4))
        return s.result();
    if (ag_box_check(p->box, p->dim) != 0)
        s.fail(5);
    return s.result();
}

int pointCheck(void* ob) {
    CheckSink s(ob, false, 0);
    return pointChecks(asPoint(ob), s);
}

int pointCheckReport(void* ob, int level) {
    CheckSink s(ob, true, level);
    return pointChecks(asPoint(ob), s);
}

// The result is the number of a message in kPointCompare, or 0 for equal points. Two points of the
// same dimension 0 are equal without a look at their arrays.
int pointCompare(void* a, void* b) {
    AG_POINT* A = asPoint(a);
    AG_POINT* B = asPoint(b);
    if (A->dim != B->dim)
        return 1;
    if (A->dim <= 0)
        return 0;
    if (A->array == nullptr)
        return 2;
    if (B->array == nullptr)
        return 3;
    return ag_v_eq_rel(A->array, B->array, A->dim) ? 0 : 4;
}

void* pointCreate() {
    auto* p = static_cast<AG_POINT*>(ag_alloc(sizeof(AG_POINT)));
    if (p == nullptr)
        return nullptr;
    *p = AG_POINT{};
    p->id = AG_POINT_ID;
    return p;
}

// A point's box record only points at the point's own coordinates.
AG_BOX* pointBoxRecord(AG_POINT* p) {
    auto* box = static_cast<AG_BOX*>(ag_alloc(sizeof(AG_BOX)));
    if (box != nullptr) {
        box->min = p->array;
        box->max = p->array;
    }
    return box;
}

// The box is released as a bare record because its corners belong to the array, which is released
// once, on its own. The array's size comes from dim, so dim must still be right at this point.
int pointFree(void** obp) {
    AG_POINT* p = asPoint(*obp);
    ag_dealloc(&p->box, sizeof(AG_BOX));
    ag_dbl_free(&p->array, p->dim > 0 ? static_cast<size_t>(p->dim) : 0);
    ag_dealloc(obp, sizeof(AG_POINT));
    return 0;
}

void* pointCopy(void* ob) {
    AG_POINT* src = asPoint(ob);
    if (src->dim < 0 || (src->dim > 0 && src->array == nullptr))
        return nullptr;
    auto* p = static_cast<AG_POINT*>(ag_create(AG_POINT_ID));
    if (p == nullptr)
        return nullptr;
    // Set before the array is allocated, since freeing a half-made copy takes the array size from
    // dim.
    p->dim = src->dim;
    if (src->dim > 0) {
        p->array = ag_dbl_alloc(static_cast<size_t>(src->dim));
        if (p->array == nullptr) {
            ag_free(&p);
            return nullptr;
        }
        ag_v_copy(src->array, p->array, src->dim);
        // The copy gets a box only if the source has one, and that box points at the copy's own
        // array, never at the source's.
        if (src->box != nullptr && (p->box = pointBoxRecord(p)) == nullptr) {
            ag_free(&p);
            return nullptr;
        }
    }
    return p;
}

int pointPrint(void* ob, int kind) {
    AG_POINT* p = asPoint(ob);
    if (kind == 0)
        return 0;
    ag_printf("point pointer: %s\n", agobj::PtrText(p).c_str());
    ag_printf("->dim          %d\n", p->dim);
    ag_printf("->array        %s\n", agobj::PtrText(p->array).c_str());
    ag_printf("->box          %s\n", agobj::PtrText(p->box).c_str());
    if (kind == 1)
        return 0;
    int result = ag_box_print(p->box, p->dim) != 0 ? -1 : 0;
    if (pointUsable(p)) {
        ag_print_text("(");
        for (int i = 0; i < p->dim; ++i)
            ag_printf(" %g", p->array[i]);
        ag_print_text(" )\n");
    }
    return result;
}

// Reads dim, the coordinates and a 0 or 1 for the box, in the order pointWrite stores them; for
// dim 0 the stream holds nothing more. On failure, whatever was already read stays attached to the
// record.
int pointRead(void* stream, void* ob) {
    AG_POINT* p = asPoint(ob);
    int dim = 0;
    if (ag_fread_ints(&dim, 1, stream) != 1 || dim < 0)
        return -1;
    if (dim == 0)
        return 0;
    p->array = ag_fread_doubles_new(static_cast<size_t>(dim), stream);
    if (p->array == nullptr)
        return -1;
    // Set only once the array exists, so a failed read never leaves a dimension without
    // coordinates.
    p->dim = dim;
    int hasBox = 0;
    if (ag_fread_ints(&hasBox, 1, stream) != 1 || (hasBox != 0 && hasBox != 1))
        return -1;
    if (hasBox == 1 && (p->box = pointBoxRecord(p)) == nullptr)
        return -1;
    return 0;
}

int pointWrite(void* ob, void* stream) {
    AG_POINT* p = asPoint(ob);
    if (p->dim < 0 || (p->dim > 0 && p->array == nullptr))
        return -1;
    if (ag_fwrite_ints(&p->dim, 1, stream) != 1)
        return -1;
    if (p->dim == 0)
        return 0;
    // Only the presence of the box is stored, as its corners can be rebuilt from the coordinates.
    const int hasBox = p->box != nullptr ? 1 : 0;
    if (ag_fwrite_doubles(p->array, p->dim, stream) != p->dim ||
        ag_fwrite_ints(&hasBox, 1, stream) != 1)
        return -1;
    return 0;
}

int pointNumChildren(void* ob) {
    return asPoint(ob)->dim;
}

size_t pointSize(void* ob) {
    AG_POINT* p = asPoint(ob);
    size_t size = sizeof(AG_POINT);
    if (p->array != nullptr && p->dim > 0)
        size += sizeof(double) * static_cast<size_t>(p->dim);
    if (p->box != nullptr)
        size += sizeof(AG_BOX);
    return size;
}

int pointDraw(void* ob) {
    AG_POINT* p = asPoint(ob);
    if (gPointDrawHook == nullptr || !pointUsable(p))
        return -1;
    // A 2-D point (3, 4) is drawn as (3, 4, 0, 1). Coordinates past the third are dropped, so a
    // fourth one does not become w.
    double xyzw[4] = {0.0, 0.0, 0.0, 1.0};
    for (int i = 0; i < 3 && i < p->dim; ++i)
        xyzw[i] = p->array[i];
    return gPointDrawHook(xyzw);
}

AG_BOX* pointBox(void* ob) {
    AG_POINT* p = asPoint(ob);
    if (!pointUsable(p))
        return nullptr;
    // The record is made on first request and kept by the point, which frees it.
    if (p->box == nullptr)
        p->box = pointBoxRecord(p);
    return p->box;
}

int pointBoxGet(void* ob, double* min, double* max) {
    AG_POINT* p = asPoint(ob);
    if (!pointUsable(p))
        return -1;
    for (int i = 0; i < p->dim; ++i) {
        if (min != nullptr)
            min[i] = p->array[i];
        if (max != nullptr)
            max[i] = p->array[i];
    }
    return 0;
}

int pointDim(void* ob) {
    return asPoint(ob)->dim;
}

int pointMirror(void* ob, const double* P, const double* N) {
    AG_POINT* p = asPoint(ob);
    if (!pointUsable(p))
        return -1;
    // b is the signed distance from the point to the plane through P, measured along N, so N must
    // have unit length. With P = (0, 0, 0), N = (0, 0, 1) and the point (1, 2, 3), b is -3 and z
    // becomes 3 - 6 = -3.
    const double b = ag_v_diff_dot(P, p->array, N, p->dim);
    ag_v_add_scaled(p->array, 2.0 * b, N, p->array, p->dim);
    return 0;
}

int pointScale(void* ob, const double* P, double s) {
    AG_POINT* p = asPoint(ob);
    if (!pointUsable(p))
        return -1;
    // With P[i] = 1, s = 2 and a coordinate of 4 the result is 1 + 2 * 3 = 7.
    for (int i = 0; i < p->dim; ++i)
        p->array[i] = P[i] + s * (p->array[i] - P[i]);
    return 0;
}

int pointTransform(void* ob, double* const* rows) {
    AG_POINT* p = asPoint(ob);
    if (!pointUsable(p))
        return -1;
    constexpr int kOnStack = 10;
    double local[kOnStack];
    // The result goes to a separate buffer, so the projection never reads a coordinate it has
    // already overwritten and a failure leaves the point as it was. Up to 10 coordinates fit on
    // the stack; only a larger buffer is allocated, and freed below.
    double* out = p->dim <= kOnStack ? local : ag_dbl_alloc(static_cast<size_t>(p->dim));
    if (out == nullptr)
        return -1;
    const int r = ag_mat_project_point(rows, p->array, out, p->dim, p->dim);
    if (r == 0)
        ag_v_copy(out, p->array, p->dim);
    if (out != local)
        ag_dbl_free(&out, static_cast<size_t>(p->dim));
    return r == 0 ? 0 : -1;
}

int pointTranslate(void* ob, const double* V) {
    AG_POINT* p = asPoint(ob);
    if (!pointUsable(p))
        return -1;
    ag_v_add(p->array, V, p->array, p->dim);
    return 0;
}

AG_CLASS_RECORD gPointRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_GOB_ID;
    r.name = "AG_POINT";
    r.reserved = 0;
    r.size = static_cast<int>(sizeof(AG_POINT));
    r.messages = kPointMessages;
    r.check = pointCheck;
    r.check_report = pointCheckReport;
    r.compare = pointCompare;
    r.copy = pointCopy;
    r.create = pointCreate;
    r.free = pointFree;
    r.print = pointPrint;
    r.read = pointRead;
    r.write = pointWrite;
    r.next = agobj::noObject;
    r.prev = agobj::noObject;
    r.owner = agobj::noObject;
    r.child = agobj::noChild;
    r.num_children = pointNumChildren;
    r.size_of = pointSize;
    r.draw = pointDraw;
    r.box_of = pointBox;
    // There is nothing to recompute after a change, since the corners are the coordinates
    // themselves. For the same reason, storing corners through the box would move the point.
    r.box_reset = agobj::zeroOp;
    r.box_get = pointBoxGet;
    r.box_set = agobj::boxSetFails;
    r.dim = pointDim;
    r.mirror = pointMirror;
    r.scale = pointScale;
    r.transform = pointTransform;
    r.translate = pointTranslate;
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_point_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_POINT_ID, AG_GOB_ID, &gPointRecord);
}

AG_POINT_DRAW_HOOK ag_point_set_draw_hook(AG_POINT_DRAW_HOOK hook) {
    AG_POINT_DRAW_HOOK previous = gPointDrawHook;
    gPointDrawHook = hook;
    return previous;
}
