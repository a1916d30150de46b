/*
 * Implements the operations of the AG_SP_ARRAY class and gathers them in one record, which
 * ag_sp_array_register enters in the class table. Nodes are chained by unext along a row and by
 * vnext up a column, with uprev and vprev as the way back; sp1 is the lower left node and spn the
 * upper right one. Much of the code visits the grid through spArrayWalk, so stream order, box
 * building, drawing and the transforms share one node order. The box is a cached value: spArrayBox
 * rebuilds it when it is not valid, and code that moves points must either move the box too or
 * mark it stale.
 */
#include "Components/Geometry/Objects/agSpArray.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

#include <cmath>
#include <cstdint>

namespace {

using agobj::CheckSink;

// The index of a text is the code that spArrayChecks passes to fail, so a check and its entry must
// be renumbered together; entry 0 carries the count.
const char* const kSpArrayCheck[] = {
    "0: 23 (number of valid AG_SP_ARRAY ag_check() messages)",
    "1: The AG_SP_ARRAY object class record is corrupt.",
    "2: ->dim < 0",
    "3: ->nu < 0",
    "4: ->nv < 0",
    "5: ->nu > 0 but ->nv == 0",
    "6: ->nv > 0 but ->nu == 0",
    "7: ->nu = ->nv = 0 but ->sp1 or ->spn != NULL",
    "8: ->uprev != NULL on left side",
    "9: ->vprev != NULL on bottom",
    "10: ->vprev == NULL when it shouldn't",
    "11: ->vprev->vnext = itself",
    "12: ->vnext != NULL on top",
    "13: ->vnext == NULL when it shouldn't",
    "14: ->vnext->vprev != itselt",
    "15: ->uprev != NULL on left side",
    "16: ->uprev == NULL when it shouldn't",
    "17: ->uprev->unext != itself",
    "18: ->unext != NULL on right side",
    "19: ->unext == NULL when it shouldn't",
    "20: ->unext->uprev != itself",
    "21: ->nu > actual number of columns",
    "22: ->nv > actual number of rows",
    "23: ->box is bad",
};
// Indexed by the codes that spArrayCompare returns.
const char* const kSpArrayCompare[] = {
    "0: 5 (number of valid AG_SP_ARRAY ag_compare() messages)",
    "1: different dimensions",
    "2: different ->nu values",
    "3: different ->nv values",
    "4: different points",
    "5: different ->box values",
};
const char* const* const kSpArrayMessages[] = {kSpArrayCheck, kSpArrayCompare};

AG_SP_ARRAY* asSpArray(void* ob) {
    return static_cast<AG_SP_ARRAY*>(ob);
}

// Calls f(node) for every node, rows from sp1 upwards, left to right; false
// when the grid is shorter than nu x nv or f answers false.
template <class F> bool spArrayWalk(AG_SP_ARRAY* sp, F f) {
    AG_SPNODE* row = sp->sp1;
    // Only the first node of a row is used to climb to the next row. With nu = 3 and nv = 2 the
    // calls go to columns 0, 1, 2 of row 0, then of row 1.
    for (int r = 0; r < sp->nv; ++r, row = row->vnext) {
        if (row == nullptr)
            return false;
        AG_SPNODE* nd = row;
        // The step after the last column may leave nd null; the count is tested first, so that
        // null is neither visited nor taken for a short row.
        for (int c = 0; c < sp->nu; ++c, nd = nd->unext)
            if (nd == nullptr || !f(nd))
                return false;
    }
    return true;
}

// Returns the kept box while it is valid and otherwise measures the grid again; null means there
// is nothing to measure or no memory. The array keeps ownership of the result.
AG_BOX* spArrayBox(void* ob) {
    AG_SP_ARRAY* sp = asSpArray(ob);
    if (ag_box_valid(sp->box))
        return sp->box;
    if (sp->sp1 == nullptr || sp->dim <= 0 || sp->nu <= 0 || sp->nv <= 0)
        return nullptr;
    // Allocates only when there is no box at all; a stale one is reused and its corners
    // overwritten below.
    if (sp->box == nullptr && (sp->box = ag_box_new(sp->dim)) == nullptr)
        return nullptr;
    bool first = true;
    spArrayWalk(sp, [&](AG_SPNODE* nd) {
        // A node without coordinates is passed over and the walk goes on.
        if (nd->P == nullptr)
            return true;
        // The first point found seeds both corners, so stale values cannot widen the result.
        // Points (1,5) and (3,2) start as min = max = (1,5) and end as min (1,2), max (3,5).
        if (first) {
            ag_v_copy(nd->P, sp->box->min, sp->dim);
            ag_v_copy(nd->P, sp->box->max, sp->dim);
            first = false;
        } else {
            ag_box_add_point(sp->box, nd->P, sp->box, sp->dim);
        }
        return true;
    });
    return first ? nullptr : sp->box;
}

// Shared by the silent and the reporting check. When fail answers true the check ends at once;
// otherwise it goes on to collect further faults as far as the grid can still be followed.
int spArrayChecks(AG_SP_ARRAY* sp, CheckSink& s) {
    if (!agobj::recordMatches(AG_SP_ARRAY_ID, AG_GOB_ID, "AG_SP_ARRAY", sizeof(AG_SP_ARRAY)) &&
        s.fail(1))
        return s.result();
    bool counts = true;
    // Each slot holds a message number, or 0 for a passed test. nu = 2 with nv = 0 gives only 5;
    // nu = -1 with nv = 0 gives only 3.
    const int early[] = {sp->dim < 0 ? 2 : 0, sp->nu < 0 ? 3 : 0, sp->nv < 0 ? 4 : 0,
                         sp->nu > 0 && sp->nv == 0 ? 5 : 0, sp->nv > 0 && sp->nu == 0 ? 6 : 0};
    for (int n : early)
        if (n != 0) {
            counts = false;
            if (s.fail(n))
                return s.result();
        }
    // Bad counts cannot bound the loops below, so the grid is left unvisited even if the sink
    // wanted to go on.
    if (!counts)
        return s.result();
    // An empty array is legal as long as neither end pointer is set; there are no links to test.
    if (sp->nu == 0 && sp->nv == 0) {
        if (sp->sp1 != nullptr || sp->spn != nullptr)
            s.fail(7);
        return s.result();
    }
    AG_SPNODE* row = sp->sp1;
    for (int r = 0; r < sp->nv; ++r) {
        // Without a row start there is no way to reach higher rows, so the check ends here
        // whatever fail answers.
        if (row == nullptr) {
            s.fail(22);
            return s.result();
        }
        if (row->uprev != nullptr && s.fail(8))
            return s.result();
        AG_SPNODE* nd = row;
        for (int c = 0; c < sp->nu; ++c) {
            if (nd == nullptr) {
                if (s.fail(21))
                    return s.result();
                // A short row ends only its own loop; the next row is still reached through the
                // row's first node.
                break;
            }
            // Slots 0 to 3 take the findings for the links down, up, left and right. Border nodes
            // must have null outward links and inner links must be answered by the neighbour: with
            // nv = 2, row 0 needs a null vprev and row 1 a null vnext.
            int fails[6] = {};
            if (r == 0)
                fails[0] = nd->vprev != nullptr ? 9 : 0;
            else
                fails[0] = nd->vprev == nullptr ? 10 : nd->vprev->vnext != nd ? 11 : 0;
            if (r == sp->nv - 1)
                fails[1] = nd->vnext != nullptr ? 12 : 0;
            else
                fails[1] = nd->vnext == nullptr ? 13 : nd->vnext->vprev != nd ? 14 : 0;
            if (c == 0)
                fails[2] = nd->uprev != nullptr ? 15 : 0;
            else
                fails[2] = nd->uprev == nullptr ? 16 : nd->uprev->unext != nd ? 17 : 0;
            if (c == sp->nu - 1)
                fails[3] = nd->unext != nullptr ? 18 : 0;
            else
                fails[3] = nd->unext == nullptr ? 19 : nd->unext->uprev != nd ? 20 : 0;
            for (int n : fails)
                if (n != 0 && s.fail(n))
                    return s.result();
            nd = nd->unext;
        }
        row = row->vnext;
    }
    if (ag_box_check(sp->box, sp->dim) != 0)
        s.fail(23);
    return s.result();
}

int spArrayCheck(void* ob) {
    CheckSink s(ob, false, 0);
    return spArrayChecks(asSpArray(ob), s);
}

int spArrayCheckReport(void* ob, int level) {
    CheckSink s(ob, true, level);
    return spArrayChecks(asSpArray(ob), s);
}

// Dimension and counts are compared before the points, so one pair of loops with the bounds and
// dim of A serves both grids.
int spArrayCompare(void* a, void* b) {
    AG_SP_ARRAY* A = asSpArray(a);
    AG_SP_ARRAY* B = asSpArray(b);
    if (A->dim != B->dim)
        return 1;
    if (A->nu != B->nu)
        return 2;
    if (A->nv != B->nv)
        return 3;
    AG_SPNODE* ra = A->sp1;
    AG_SPNODE* rb = B->sp1;
    for (int r = 0; r < A->nv && ra != nullptr && rb != nullptr; ++r) {
        AG_SPNODE* na = ra;
        AG_SPNODE* nb = rb;
        for (int c = 0; c < A->nu && na != nullptr && nb != nullptr; ++c) {
            // Two nodes that both lack coordinates count as equal; if only one lacks them the
            // points differ.
            if (na->P == nullptr || nb->P == nullptr) {
                if (na->P != nb->P)
                    return 4;
            } else if (!ag_v_eq_rel(na->P, nb->P, A->dim)) {
                return 4;
            }
            na = na->unext;
            nb = nb->unext;
        }
        ra = ra->vnext;
        rb = rb->vnext;
    }
    return 0;
}

void* spArrayCreate() {
    auto* sp = static_cast<AG_SP_ARRAY*>(ag_alloc(sizeof(AG_SP_ARRAY)));
    if (sp == nullptr)
        return nullptr;
    *sp = AG_SP_ARRAY{};
    // Must follow the clearing assignment, which would wipe it.
    sp->id = AG_SP_ARRAY_ID;
    return sp;
}

// Frees a grid node by node: the layout the grid entry makes, used when no
// grid entry is installed so that nothing leaks.
void spGridFreeHere(AG_SPNODE** sp1, int dim) {
    // A negative dim would turn into a huge size in the conversion, so it counts as no
    // coordinates.
    const size_t n = dim > 0 ? static_cast<size_t>(dim) : 0;
    AG_SPNODE* row = *sp1;
    while (row != nullptr) {
        // Both onward links are read before the node holding them is released: the upward one
        // here, the right one inside the row loop.
        AG_SPNODE* above = row->vnext;
        AG_SPNODE* nd = row;
        while (nd != nullptr) {
            AG_SPNODE* right = nd->unext;
            ag_dbl_free(&nd->P, n);
            ag_dealloc(&nd, sizeof(AG_SPNODE));
            nd = right;
        }
        row = above;
    }
    *sp1 = nullptr;
}

// The grid and box are released first because both need sp->dim, which is gone once the record
// itself is deallocated.
int spArrayFree(void** obp) {
    AG_SP_ARRAY* sp = asSpArray(*obp);
    if (sp->sp1 != nullptr) {
        if (ag_services.sp_grid_free != nullptr)
            ag_services.sp_grid_free(&sp->sp1, sp->dim);
        else
            spGridFreeHere(&sp->sp1, sp->dim);
    }
    ag_box_free(&sp->box, sp->dim);
    ag_dealloc(obp, sizeof(AG_SP_ARRAY));
    return 0;
}

// Copies the coordinates of every node of src into the same node of dst.
bool spArrayCopyPoints(AG_SP_ARRAY* src, AG_SP_ARRAY* dst) {
    AG_SPNODE* rs = src->sp1;
    AG_SPNODE* rd = dst->sp1;
    for (int r = 0; r < src->nv; ++r, rs = rs->vnext, rd = rd->vnext) {
        if (rs == nullptr || rd == nullptr)
            return false;
        AG_SPNODE* ns = rs;
        AG_SPNODE* nd = rd;
        for (int c = 0; c < src->nu; ++c, ns = ns->unext, nd = nd->unext) {
            if (ns == nullptr || nd == nullptr || ns->P == nullptr || nd->P == nullptr)
                return false;
            ag_v_copy(ns->P, nd->P, src->dim);
        }
    }
    return true;
}

void* spArrayCopy(void* ob) {
    AG_SP_ARRAY* src = asSpArray(ob);
    // The new grid comes from the service entry, so without it, or for an empty array, the copy is
    // null.
    if (ag_services.sp_array_new == nullptr || src->nu <= 0 || src->nv <= 0 || src->dim <= 0)
        return nullptr;
    AG_SP_ARRAY* copy = ag_services.sp_array_new(src->nu, src->nv, src->dim);
    if (copy == nullptr)
        return nullptr;
    // A partly filled copy is not handed out; it is freed as a whole object together with its
    // grid.
    if (!spArrayCopyPoints(src, copy)) {
        ag_free(&copy);
        return nullptr;
    }
    if (src->box != nullptr) {
        if ((copy->box = ag_box_new(src->dim)) == nullptr) {
            ag_free(&copy);
            return nullptr;
        }
        ag_box_copy(src->box, copy->box, src->dim);
    }
    return copy;
}

// Kind 0 prints nothing, kind 1 only the header and box, and other kinds the points as well. A
// grid with fewer than nv rows gives -1.
int spArrayPrint(void* ob, int kind) {
    AG_SP_ARRAY* sp = asSpArray(ob);
    if (kind == 0)
        return 0;
    ag_printf("spary pointer: %s\n", agobj::PtrText(sp).c_str());
    ag_printf("->dim          %d\n", sp->dim);
    ag_printf("->nu           %d\n", sp->nu);
    ag_printf("->nv           %d\n", sp->nv);
    if (sp->box != nullptr)
        ag_box_print(sp->box, sp->dim);
    if (kind == 1)
        return 0;
    AG_SPNODE* top = sp->sp1;
    // Climbs nv - 1 links to the top row: for nv = 3, two steps from sp1.
    for (int r = 1; r < sp->nv; ++r) {
        if (top == nullptr)
            return -1;
        top = top->vnext;
    }
    if (top == nullptr)
        return -1;
    // Rows are printed from the top down so that sp1 ends up at the lower left of the text, as the
    // closing label shows.
    for (AG_SPNODE* row = top; row != nullptr; row = row->vprev) {
        // One text line per coordinate: with dim = 3 and nu = 4 a row becomes three lines of four
        // numbers, all x values first.
        for (int k = 0; k < sp->dim; ++k) {
            AG_SPNODE* nd = row;
            for (int c = 0; c < sp->nu && nd != nullptr; ++c, nd = nd->unext)
                ag_printf("%10g ", nd->P != nullptr ? nd->P[k] : 0.0);
            ag_print_text("\n");
        }
        if (row == sp->sp1)
            break;
        ag_print_text("\n");
    }
    ag_print_text("     (->sp1)\n");
    return 0;
}

// Reads dim, nu and nv, then the coordinates node by node, then the box, the order in which
// spArrayWrite puts them out. Returns -1 for a refused stream.
int spArrayRead(void* stream, void* ob) {
    AG_SP_ARRAY* sp = asSpArray(ob);
    int head[3] = {0, 0, 0};
    if (ag_fread_ints(head, 3, stream) != 3 || head[0] <= 0 || head[1] <= 0 || head[2] <= 0)
        return -1;
    const size_t dim = static_cast<size_t>(head[0]);
    const size_t nodes = static_cast<size_t>(head[1]) * static_cast<size_t>(head[2]);
    // Dividing the limit avoids the overflow that testing nodes * dim * sizeof(double) directly
    // could cause.
    if (nodes > SIZE_MAX / sizeof(double) / dim)
        return -1;
    // The coordinates are read before any node is made, so that counts
    // larger than the stream fail without building a grid of that size.
    double* values = ag_fread_doubles_new(nodes * dim, stream);
    if (values == nullptr)
        return -1;
    // A grid with a coordinate that is not a finite number cannot be
    // measured nor compared: such a stream is refused.
    for (size_t k = 0; k < nodes * dim; ++k)
        if (!std::isfinite(values[k])) {
            ag_dbl_free(&values, nodes * dim);
            return -1;
        }
    AG_SPNODE* grid = ag_services.sp_grid_new != nullptr
                          ? ag_services.sp_grid_new(head[1], head[2], head[0])
                          : nullptr;
    if (grid == nullptr) {
        ag_dbl_free(&values, nodes * dim);
        return -1;
    }
    // The walk below takes its bounds and start from sp, so these fields must be set before it.
    // From here on the grid belongs to the array, even if a later step fails.
    sp->dim = head[0];
    sp->nu = head[1];
    sp->nv = head[2];
    sp->sp1 = grid;
    const double* v = values;
    AG_SPNODE* last = nullptr;
    // Deals the flat values out in walk order. With dim = 3 and nu = 4 the first row takes values
    // 0 to 11, and the second row starts at value 12.
    const bool whole = spArrayWalk(sp, [&](AG_SPNODE* nd) {
        if (nd->P == nullptr)
            return false;
        ag_v_copy(v, nd->P, sp->dim);
        v += dim;
        last = nd;
        return true;
    });
    ag_dbl_free(&values, nodes * dim);
    if (!whole)
        return -1;
    // Rows run upwards and left to right, so the last node visited is the upper right corner.
    sp->spn = last;
    return ag_box_read_owned(stream, sp->dim, &sp->box);
}

int spArrayWrite(void* ob, void* stream) {
    AG_SP_ARRAY* sp = asSpArray(ob);
    if (sp->dim <= 0 || sp->nu <= 0 || sp->nv <= 0)
        return -1;
    // All nodes are tested before the first write, so an incomplete grid fails without leaving a
    // partial record in the stream.
    if (!spArrayWalk(sp, [](AG_SPNODE* nd) { return nd->P != nullptr; }))
        return -1;
    const int head[3] = {sp->dim, sp->nu, sp->nv};
    if (ag_fwrite_ints(head, 3, stream) != 3)
        return -1;
    if (!spArrayWalk(sp, [&](AG_SPNODE* nd) {
            return ag_fwrite_doubles(nd->P, sp->dim, stream) == sp->dim;
        }))
        return -1;
    return ag_box_write(sp->box, sp->dim, stream);
}

// Counts the record, the nodes with their coordinates and the box. A grid of 4 by 3 with dim = 3
// adds 12 nodes, each with 24 bytes of coordinates where a double takes 8.
size_t spArraySize(void* ob) {
    AG_SP_ARRAY* sp = asSpArray(ob);
    size_t size = sizeof(AG_SP_ARRAY);
    if (sp->nu > 0 && sp->nv > 0 && sp->dim > 0)
        size += static_cast<size_t>(sp->nu) * static_cast<size_t>(sp->nv) *
                (sizeof(AG_SPNODE) + sizeof(double) * static_cast<size_t>(sp->dim));
    return size + ag_box_mem_size(sp->box, sp->dim);
}

int spArrayDraw(void* ob) {
    AG_SP_ARRAY* sp = asSpArray(ob);
    int result = 0;
    // Drawing goes on past a node that fails; the failure shows only in the result.
    spArrayWalk(sp, [&](AG_SPNODE* nd) {
        if (nd->P == nullptr || agobj::drawPointAt(nd->P, sp->dim) != 0)
            result = -1;
        return true;
    });
    return result;
}

int spArrayBoxReset(void* ob) {
    agobj::markBoxStale(asSpArray(ob)->box);
    return 0;
}

// Goes through spArrayBox, so a stale box is measured again before its corners are copied out.
int spArrayBoxGet(void* ob, double* min, double* max) {
    AG_BOX* box = spArrayBox(ob);
    if (box == nullptr)
        return -1;
    agobj::copyCorners(box, min, max, asSpArray(ob)->dim);
    return 0;
}

// Stores the caller's corners without comparing them with the points; a box is made first if there
// is none.
int spArrayBoxSet(void* ob, const double* min, const double* max) {
    AG_SP_ARRAY* sp = asSpArray(ob);
    if (sp->dim <= 0)
        return -1;
    if (sp->box == nullptr && (sp->box = ag_box_new(sp->dim)) == nullptr)
        return -1;
    agobj::storeCorners(sp->box, min, max, sp->dim);
    return 0;
}

int spArrayDim(void* ob) {
    return asSpArray(ob)->dim;
}

// Hands every node's point to a point operation through a point object on
// the stack that views its coordinates.
template <class Op> int spArrayForEach(AG_SP_ARRAY* sp, Op op) {
    if (sp->dim <= 0 || sp->sp1 == nullptr)
        return -1;
    // A single view serves all nodes: only its array pointer changes, so the operation works
    // directly on the coordinates the node owns.
    AG_POINT view{AG_POINT_ID, sp->dim, nullptr, nullptr};
    int result = 0;
    if (!spArrayWalk(sp, [&](AG_SPNODE* nd) {
            view.array = nd->P;
            if (nd->P == nullptr || op(&view) != 0)
                result = -1;
            // A failure is remembered but does not stop the walk, so the remaining nodes are still
            // handed to the operation.
            return true;
        }))
        result = -1;
    return result;
}

int spArrayMirror(void* ob, const double* P, const double* N) {
    AG_SP_ARRAY* sp = asSpArray(ob);
    const int r = spArrayForEach(sp, [&](AG_POINT* v) { return ag_mirror(v, P, N); });
    // Done even after a failure, since some nodes may already have moved.
    agobj::markBoxStale(sp->box);
    return r;
}

int spArrayScale(void* ob, const double* P, double s) {
    AG_SP_ARRAY* sp = asSpArray(ob);
    const int r = spArrayForEach(sp, [&](AG_POINT* v) { return ag_scale(v, P, s); });
    // When every point was scaled, a valid box can be scaled the same way, which saves measuring
    // the grid again. With P at the origin and s = 2, an extent of 1 to 3 becomes 2 to 6.
    // Otherwise the box is marked stale.
    if (r == 0 && ag_box_valid(sp->box))
        return ag_box_scale(sp->box, P, s, sp->dim) == 0 ? 0 : -1;
    agobj::markBoxStale(sp->box);
    return r;
}

int spArrayTransform(void* ob, double* const* rows) {
    AG_SP_ARRAY* sp = asSpArray(ob);
    const int r = spArrayForEach(sp, [&](AG_POINT* v) { return ag_transform(v, rows); });
    // A general transform may turn the points, and the corners of a turned box need not bound them
    // tightly, so the box is left to be measured again.
    agobj::markBoxStale(sp->box);
    return r;
}

int spArrayTranslate(void* ob, const double* V) {
    AG_SP_ARRAY* sp = asSpArray(ob);
    const int r = spArrayForEach(sp, [&](AG_POINT* v) { return ag_translate(v, V); });
    // A shift moves the extremes by the same vector, so a valid box is moved along; after a
    // partial failure it no longer fits and is marked stale.
    if (r == 0 && ag_box_valid(sp->box))
        return ag_box_translate(sp->box, V, sp->dim) == 0 ? 0 : -1;
    agobj::markBoxStale(sp->box);
    return r;
}

// Has static storage because registration passes its address. Entries not assigned here stay zero
// from the value initialisation.
AG_CLASS_RECORD gSpArrayRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_GOB_ID;
    r.name = "AG_SP_ARRAY";
    r.reserved = 0;
    r.size = static_cast<int>(sizeof(AG_SP_ARRAY));
    r.messages = kSpArrayMessages;
    r.check = spArrayCheck;
    r.check_report = spArrayCheckReport;
    r.compare = spArrayCompare;
    r.copy = spArrayCopy;
    r.create = spArrayCreate;
    r.free = spArrayFree;
    r.print = spArrayPrint;
    r.read = spArrayRead;
    r.write = spArrayWrite;
    r.next = agobj::noObject;
    r.prev = agobj::noObject;
    r.owner = agobj::noObject;
    r.child = agobj::noChild;
    r.num_children = agobj::noChildren;
    r.size_of = spArraySize;
    r.draw = spArrayDraw;
    r.box_of = spArrayBox;
    r.box_reset = spArrayBoxReset;
    r.box_get = spArrayBoxGet;
    r.box_set = spArrayBoxSet;
    r.dim = spArrayDim;
    r.mirror = spArrayMirror;
    r.scale = spArrayScale;
    r.transform = spArrayTransform;
    r.translate = spArrayTranslate;
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_sp_array_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_SP_ARRAY_ID, AG_GOB_ID, &gSpArrayRecord);
}
