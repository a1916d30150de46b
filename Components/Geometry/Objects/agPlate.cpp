/*
 * Implements a flat plate as a class of the kernel, with functions for its frame and boundary
 * loops. The frame gives two axes, whose cross product is the normal; loops are stored in two
 * dimensions and reach space when ag_plate_boundary_curve maps them. Loop storage rests on one
 * rule, that a segment's type is also the number of points it stores, so ag_plate_boundary_points
 * serves copying, reading, writing, comparing and freeing alike. The geometric transforms go
 * through plateForEach, which changes the frame first and then the optional exact representation.
 * Copies and streams carry the frame and loops but not that representation.
 */
#include "Components/Geometry/Objects/agPlate.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agMatrix.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

#include <initializer_list>

#include <cstring>
#include <vector>

namespace {

using agobj::CheckSink;

// Limits of a plate read from a stream: far beyond any drawn plate, small
// enough that counts and byte sizes stay within int.
constexpr int kPlateMaxBoundaries = 1 << 20;
// The segment limit also keeps the point sum in range before the types are examined: a type byte
// is at most 255, so 2^20 segments give at most 267386880 points, or 534773760 values, which fit
// in an int.
constexpr int kPlateMaxSegments = 1 << 20;

const char* const kPlateCheck[] = {
    "0: 7 (number of valid AG_PLATE ag_check() messages)",
    "1: The AG_PLATE object class record is corrupt.",
    "2: (->P10 - ->P00) and (->P01 - ->P00) are not orthoganal",
    "3: ->thickness <= 0.0",
    "4: ->boundary_count <= 0",
    "5: ->boundary[] array has a NULL boundary",
    "6: ->boundary[] array has a bad boundary component",
    "7: ->nurbs_representation is bad",
};
const char* const kPlateCompare[] = {
    "0: 8 (number of valid AG_PLATE ag_compare() messages)",
    "1: Different P00",
    "2: Different P01",
    "3: Different P10",
    "4: Different thickness",
    "5: Different boundary_count",
    "6: Unable to compare boundaries",
    "7: Different boundary components",
    "8: Different shift",
};
const char* const* const kPlateMessages[] = {kPlateCheck, kPlateCompare};

AG_PLATE* asPlate(void* ob) {
    return static_cast<AG_PLATE*>(ob);
}

void plateAxes(const AG_PLATE* p, double* X, double* Y) {
    ag_v_sub(p->P10, p->P00, X, 3);
    ag_v_sub(p->P01, p->P00, Y, 3);
}

int plateChecks(AG_PLATE* p, CheckSink& s) {
    if (!agobj::recordMatches(AG_PLATE_ID, AG_GOB_ID, "AG_PLATE", sizeof(AG_PLATE)) && s.fail(1))
        return s.result();
    double X[3], Y[3], C[3];
    plateAxes(p, X, Y);
    const double xy = ag_v_dot(X, Y, 3);
    const double xx = ag_v_len2(X, 3);
    const double yy = ag_v_len2(Y, 3);
    // xy * xy / (xx * yy) is the squared cosine of the angle between the axes, 0 when they are
    // orthogonal; X = (1, 0, 0) and Y = (1, 1, 0) give 1 / (1 * 2) = 0.5. The cross-product test
    // stands first so that axes it rejects never reach the division.
    if ((ag_v_cross_test(X, Y, C) != 0 || xy * xy / (xx * yy) > AG_SIN_ANG2) && s.fail(2))
        return s.result();
    if (p->thickness <= 0.0 && s.fail(3))
        return s.result();
    if (p->boundary_count <= 0 && s.fail(4))
        return s.result();
    for (int i = 0; i < p->boundary_count; ++i) {
        AG_PLATE_BOUNDARY* b = p->boundary != nullptr ? p->boundary[i] : nullptr;
        if (b == nullptr) {
            if (s.fail(5))
                return s.result();
            // Reached in the report form only; the tests below would read through the null
            // pointer.
            continue;
        }
        // A loop needs at least two segments, since a single closed one would end where it starts.
        // Only types 1 and 2 pass, so the final 0 of an open loop counts as a failure here.
        bool bad = b->n < 2 || b->types == nullptr || b->points == nullptr;
        for (int k = 0; !bad && k < b->n; ++k)
            bad = b->types[k] != 1 && b->types[k] != 2;
        if (bad && s.fail(6))
            return s.result();
    }
    if (p->nurbs_representation != nullptr && ag_check(p->nurbs_representation) != 0)
        s.fail(7);
    return s.result();
}

int plateCheck(void* ob) {
    CheckSink s(ob, false, 0);
    return plateChecks(asPlate(ob), s);
}

int plateCheckReport(void* ob, int level) {
    CheckSink s(ob, true, level);
    return plateChecks(asPlate(ob), s);
}

int plateCompareBoundary(const AG_PLATE_BOUNDARY* a, const AG_PLATE_BOUNDARY* b) {
    if (a == nullptr || b == nullptr)
        return 6;
    if (a->n != b->n)
        return 7;
    if (a->n < 2 || a->types == nullptr || b->types == nullptr)
        return 6;
    if (std::memcmp(a->types, b->types, static_cast<size_t>(a->n)) != 0)
        return 7;
    // The types are equal by now, so the point count taken from a holds for b too. Fewer than 3
    // points cannot bound an area: two lines have 2, while a line and an arc have 1 + 2 = 3.
    const int points = ag_plate_boundary_points(a);
    if (a->points == nullptr || b->points == nullptr || points < 3)
        return 6;
    for (int k = 0; k < points; ++k)
        if (!ag_v_eq_rel(a->points + 2 * k, b->points + 2 * k, 2))
            return 7;
    return 0;
}

// The answer is the first difference met in this order, not the lowest number that applies: when
// P10 and P01 both differ it is 3. Two plates without boundaries answer 6 rather than 0, and
// nurbs_representation is not looked at.
int plateCompare(void* a, void* b) {
    AG_PLATE* A = asPlate(a);
    AG_PLATE* B = asPlate(b);
    if (!ag_v_eq_rel(A->P00, B->P00, 3))
        return 1;
    if (!ag_v_eq_rel(A->P10, B->P10, 3))
        return 3;
    if (!ag_v_eq_rel(A->P01, B->P01, 3))
        return 2;
    if (!ag_v_eq_rel(&A->thickness, &B->thickness, 1))
        return 4;
    if (A->boundary_count != B->boundary_count)
        return 5;
    if (A->boundary_count <= 0 || A->boundary == nullptr || B->boundary == nullptr)
        return 6;
    // Runs from the last inner loop to the outer one, so the answer comes from the highest index
    // that does not match.
    for (int i = A->boundary_count - 1; i >= 0; --i)
        if (int r = plateCompareBoundary(A->boundary[i], B->boundary[i]); r != 0)
            return r;
    if (!ag_v_eq_rel(&A->shift, &B->shift, 1))
        return 8;
    return 0;
}

void* plateCreate() {
    auto* p = static_cast<AG_PLATE*>(ag_alloc(sizeof(AG_PLATE)));
    if (p == nullptr)
        return nullptr;
    *p = AG_PLATE{};
    // Everything but the id starts at zero. The null pointers let plateFree take a plate that was
    // only partly filled; the thickness of 0 fails plateChecks until it is set.
    p->id = AG_PLATE_ID;
    return p;
}

void plateFreeBoundaries(AG_PLATE* p) {
    if (p->boundary != nullptr) {
        for (int i = 0; i < p->boundary_count; ++i)
            ag_plate_boundary_free(&p->boundary[i]);
        // boundary_count gives the size of the array, so it is cleared only after the release.
        ag_dealloc(&p->boundary,
                   sizeof(AG_PLATE_BOUNDARY*) *
                       static_cast<size_t>(p->boundary_count > 0 ? p->boundary_count : 0));
    }
    p->boundary_count = 0;
}

int plateFree(void** obp) {
    AG_PLATE* p = asPlate(*obp);
    ag_free(&p->nurbs_representation);
    plateFreeBoundaries(p);
    ag_dealloc(obp, sizeof(AG_PLATE));
    return 0;
}

// Takes over the boundaries of the list as the plate's array; false (the
// list freed) when the array cannot be had.
bool plateAdoptBoundaries(AG_PLATE* p, std::vector<AG_PLATE_BOUNDARY*>& list) {
    const size_t count = list.size();
    auto** array =
        count > 0 ? static_cast<AG_PLATE_BOUNDARY**>(ag_alloc(sizeof(AG_PLATE_BOUNDARY*) * count))
                  : nullptr;
    if (count > 0 && array == nullptr) {
        for (AG_PLATE_BOUNDARY*& b : list)
            ag_plate_boundary_free(&b);
        return false;
    }
    for (size_t i = 0; i < count; ++i)
        array[i] = list[i];
    // From here the plate owns the boundaries; the pointers left in list are mere copies that the
    // caller must not free.
    p->boundary = array;
    p->boundary_count = static_cast<int>(count);
    return true;
}

// Gathers the duplicated loops in a list and hands them over at the end. The copy has no exact
// representation, so plateDraw draws it from its loops. A null loop in the source makes the whole
// copy fail.
void* plateCopy(void* ob) {
    AG_PLATE* src = asPlate(ob);
    auto* copy = static_cast<AG_PLATE*>(ag_create(AG_PLATE_ID));
    if (copy == nullptr)
        return nullptr;
    ag_v_copy(src->P00, copy->P00, 3);
    ag_v_copy(src->P10, copy->P10, 3);
    ag_v_copy(src->P01, copy->P01, 3);
    copy->shift = src->shift;
    copy->thickness = src->thickness;
    std::vector<AG_PLATE_BOUNDARY*> list;
    for (int i = 0; i < src->boundary_count && src->boundary != nullptr; ++i) {
        const AG_PLATE_BOUNDARY* b = src->boundary[i];
        AG_PLATE_BOUNDARY* dup =
            b != nullptr ? ag_plate_boundary_new(b->n, b->types, b->points) : nullptr;
        if (dup == nullptr) {
            // The copy does not hold the gathered loops yet, so freeing it alone would miss them.
            for (AG_PLATE_BOUNDARY*& d : list)
                ag_plate_boundary_free(&d);
            ag_free(&copy);
            return nullptr;
        }
        list.push_back(dup);
    }
    if (!plateAdoptBoundaries(copy, list)) {
        ag_free(&copy);
        return nullptr;
    }
    return copy;
}

int platePrint(void* ob, int kind) {
    AG_PLATE* p = asPlate(ob);
    if (kind == 0)
        return 0;
    ag_printf("  P00            %g %g %g\n", p->P00[0], p->P00[1], p->P00[2]);
    ag_printf("  P10            %g %g %g\n", p->P10[0], p->P10[1], p->P10[2]);
    ag_printf("  P01            %g %g %g\n", p->P01[0], p->P01[1], p->P01[2]);
    ag_printf("  thickness      %g\n", p->thickness);
    ag_printf("  shift          %g\n", p->shift);
    ag_printf("  boundary_count %d\n", p->boundary_count);
    const char* rep = p->nurbs_representation != nullptr
                          ? ag_class_name(ag_class_id(p->nurbs_representation))
                          : nullptr;
    ag_printf("  nurbs_representation: %s\n", rep != nullptr ? rep : "NULL");
    if (kind == 1)
        return 0;
    for (int i = 0; i < p->boundary_count && p->boundary != nullptr; ++i) {
        const AG_PLATE_BOUNDARY* b = p->boundary[i];
        if (i == 0)
            ag_print_text("  OUTER PLATE BOUNDARY\n");
        else
            ag_printf("  INNER PLATE BOUNDARY %d\n", i);
        if (b == nullptr || b->types == nullptr || b->points == nullptr)
            continue;
        const int points = ag_plate_boundary_points(b);
        int k = 0;
        // k counts points while seg counts segments. For types 1, 2, 1 the segments start at
        // points 0, 1 and 3, as point 2 is the centre of the arc.
        for (int seg = 0; seg < b->n && k < points; ++seg) {
            ag_printf("    point %d:  %g %g\n", k, b->points[2 * k], b->points[2 * k + 1]);
            const int type = b->types[seg];
            if (type == 1) {
                ag_print_text("      line segment\n");
                k += 1;
            } else if (type == 2) {
                if (k + 1 < points)
                    ag_printf("      arc segment through %g %g\n", b->points[2 * k + 2],
                              b->points[2 * k + 3]);
                k += 2;
            } else {
                ag_printf("      unknown segment ( %d )\n", type);
                // Advancing by the type keeps k in step with the sum in ag_plate_boundary_points.
                k += type;
            }
        }
        if (points > 0)
            ag_printf("    point 0:  %g %g\n", b->points[0], b->points[1]);
    }
    return 0;
}

// Reads one boundary: the segment count, the types and the point values,
// whose number must be exactly what the types need.
AG_PLATE_BOUNDARY* plateReadBoundary(void* stream) {
    int n = 0;
    if (ag_fread_ints(&n, 1, stream) != 1 || n < 2 || n > kPlateMaxSegments)
        return nullptr;
    auto* b = static_cast<AG_PLATE_BOUNDARY*>(ag_alloc(sizeof(AG_PLATE_BOUNDARY)));
    if (b == nullptr)
        return nullptr;
    *b = AG_PLATE_BOUNDARY{};
    // The types come before the points, because they decide how many points must follow.
    b->types = agobj::readBytesNew(static_cast<size_t>(n), stream);
    if (b->types == nullptr) {
        ag_plate_boundary_free(&b);
        return nullptr;
    }
    // Set only once types exists, so that n states the true size of that block when
    // ag_plate_boundary_free returns it.
    b->n = n;
    int m = 0;
    const int points = ag_plate_boundary_points(b);
    // The stored count must agree with the types: types 1, 1, 2 need 4 points, so m must be 8.
    // Other routines take the size of points from the types alone and would run past a shorter
    // block.
    if (ag_fread_ints(&m, 1, stream) != 1 || points < 1 || m != 2 * points) {
        ag_plate_boundary_free(&b);
        return nullptr;
    }
    b->points = ag_fread_doubles_new(static_cast<size_t>(m), stream);
    if (b->points == nullptr) {
        ag_plate_boundary_free(&b);
        return nullptr;
    }
    return b;
}

int plateRead(void* stream, void* ob) {
    AG_PLATE* p = asPlate(ob);
    double frame[11];
    int count = 0;
    // The order is that of plateWrite: P00, P10, P01, thickness, shift, then the number of loops.
    if (ag_fread_doubles(frame, 11, stream) != 11 || ag_fread_ints(&count, 1, stream) != 1)
        return -1;
    if (count < 1 || count > kPlateMaxBoundaries)
        return -1;
    ag_v_copy(frame, p->P00, 3);
    ag_v_copy(frame + 3, p->P10, 3);
    ag_v_copy(frame + 6, p->P01, 3);
    p->thickness = frame[9];
    p->shift = frame[10];
    // Boundaries are gathered first, so that the array is only as large as
    // what the stream really held.
    std::vector<AG_PLATE_BOUNDARY*> list;
    for (int i = 0; i < count; ++i) {
        AG_PLATE_BOUNDARY* b = plateReadBoundary(stream);
        if (b == nullptr) {
            for (AG_PLATE_BOUNDARY*& d : list)
                ag_plate_boundary_free(&d);
            return -1;
        }
        list.push_back(b);
    }
    return plateAdoptBoundaries(p, list) ? 0 : -1;
}

int plateWrite(void* ob, void* stream) {
    AG_PLATE* p = asPlate(ob);
    if (p->boundary_count < 0 || (p->boundary_count > 0 && p->boundary == nullptr))
        return -1;
    const double frame[11] = {p->P00[0], p->P00[1], p->P00[2], p->P10[0],    p->P10[1], p->P10[2],
                              p->P01[0], p->P01[1], p->P01[2], p->thickness, p->shift};
    if (ag_fwrite_doubles(frame, 11, stream) != 11 ||
        ag_fwrite_ints(&p->boundary_count, 1, stream) != 1)
        return -1;
    // A bad loop is found only when its turn comes, so after -1 the stream may already hold the
    // frame and earlier loops.
    for (int i = 0; i < p->boundary_count; ++i) {
        const AG_PLATE_BOUNDARY* b = p->boundary[i];
        if (b == nullptr || b->n < 2 || b->types == nullptr || b->points == nullptr)
            return -1;
        const int m = 2 * ag_plate_boundary_points(b);
        if (ag_fwrite_ints(&b->n, 1, stream) != 1 ||
            ag_fwrite_raw(b->types, 1, static_cast<size_t>(b->n), stream) !=
                static_cast<size_t>(b->n) ||
            ag_fwrite_ints(&m, 1, stream) != 1 || ag_fwrite_doubles(b->points, m, stream) != m)
            return -1;
    }
    return 0;
}

size_t plateSize(void* ob) {
    AG_PLATE* p = asPlate(ob);
    size_t size = sizeof(AG_PLATE);
    for (int i = 0; i < p->boundary_count && p->boundary != nullptr; ++i) {
        size += sizeof(AG_PLATE_BOUNDARY*);
        const AG_PLATE_BOUNDARY* b = p->boundary[i];
        // A point takes 16 bytes, two doubles. A loop of four lines thus adds 4 type bytes and 64
        // bytes of points to its pointer and its record.
        if (b != nullptr)
            size += sizeof(AG_PLATE_BOUNDARY) + static_cast<size_t>(b->n > 0 ? b->n : 0) +
                    16 * static_cast<size_t>(ag_plate_boundary_points(b));
    }
    if (p->nurbs_representation != nullptr)
        size += ag_size(p->nurbs_representation);
    return size;
}

// An exact representation is drawn in place of the loops. Without one, each loop is drawn through
// a temporary curve, and a loop that fails does not stop the others.
int plateDraw(void* ob) {
    AG_PLATE* p = asPlate(ob);
    if (p->nurbs_representation != nullptr)
        return ag_draw(p->nurbs_representation);
    int result = 0;
    for (int i = 0; i < p->boundary_count; ++i) {
        AG_CURVE* curve = ag_plate_boundary_curve(p, i);
        if (curve == nullptr || ag_draw(curve) != 0)
            result = -1;
        ag_free(&curve);
    }
    return result;
}

// Works from the frame rectangle, shift and thickness; the loops are not consulted. With P00 = (0,
// 0, 0), P10 = (4, 0, 0), P01 = (0, 3, 0), shift 0 and thickness 0.5, the normal is (0, 0, 1) and
// the box runs from (0, 0, -0.5) to (4, 3, 0).
int plateBoxGet(void* ob, double* min, double* max) {
    AG_PLATE* p = asPlate(ob);
    double N[3];
    if (ag_plate_normal(p, N) != 0)
        return -1;
    double corners[8][3];
    ag_v_copy(p->P00, corners[0], 3);
    ag_v_copy(p->P10, corners[1], 3);
    ag_v_copy(p->P01, corners[2], 3);
    for (int k = 0; k < 3; ++k)
        corners[3][k] = p->P10[k] + p->P01[k] - p->P00[k];
    for (int c = 0; c < 4; ++c) {
        // The corner is moved first, as the opposite face is measured from the moved one.
        ag_v_add_scaled(corners[c], -p->shift, N, corners[c], 3);
        ag_v_add_scaled(corners[c], -p->thickness, N, corners[c + 4], 3);
    }
    for (int k = 0; k < 3; ++k) {
        double lo = corners[0][k], hi = corners[0][k];
        for (int c = 1; c < 8; ++c) {
            lo = corners[c][k] < lo ? corners[c][k] : lo;
            hi = corners[c][k] > hi ? corners[c][k] : hi;
        }
        if (min != nullptr)
            min[k] = lo;
        if (max != nullptr)
            max[k] = hi;
    }
    return 0;
}

int plateDim(void*) {
    return 3;
}

// Undoes the shift before a transform: afterwards shift is 0 and the frame
// is where the plate lies. -1 without a normal.
int plateUnshift(AG_PLATE* p) {
    double N[3];
    if (ag_plate_normal(p, N) != 0)
        return -1;
    if (p->shift != 0.0)
        ag_plate_shift(-p->shift, p);
    return 0;
}

// A plate without a normal is refused before anything changes. A failing frame step leaves the
// representation untouched, whereas a failure of the representation comes after the frame has
// changed.
template <class FrameOp, class RepOp> int plateForEach(AG_PLATE* p, FrameOp frameOp, RepOp repOp) {
    if (plateUnshift(p) != 0)
        return -1;
    if (frameOp() != 0)
        return -1;
    return p->nurbs_representation != nullptr ? repOp(p->nurbs_representation) : 0;
}

int plateMirror(void* ob, const double* P, const double* M) {
    AG_PLATE* p = asPlate(ob);
    auto frame = [&] {
        // Adds 2((P - Q) . M) M to each point, which is a reflection only for a unit M. With P =
        // (0, 0, 0) and M = (0, 0, 1), Q = (1, 2, 3) gets -6 M and becomes (1, 2, -3).
        for (double* Q : {p->P00, p->P10, p->P01})
            ag_v_add_scaled(Q, 2.0 * ag_v_diff_dot(P, Q, M, 3), M, Q, 3);
        return 0;
    };
    return plateForEach(p, frame, [&](void* rep) { return ag_mirror(rep, P, M); });
}

int plateScale(void* ob, const double* P, double s) {
    AG_PLATE* p = asPlate(ob);
    auto frame = [&] {
        // s Q + (1 - s) P keeps P fixed: with s = 2 and P at x = 1, a point at x = 3 goes to 6 - 1
        // = 5, twice as far from P.
        for (double* Q : {p->P00, p->P10, p->P01})
            ag_v_combine(s, Q, 1.0 - s, P, Q, 3);
        p->thickness *= s;
        return 0;
    };
    return plateForEach(p, frame, [&](void* rep) { return ag_scale(rep, P, s); });
}

int plateTransform(void* ob, double* const* rows) {
    AG_PLATE* p = asPlate(ob);
    auto frame = [&] {
        double out[3][3];
        double* Q[3] = {p->P00, p->P10, p->P01};
        // All three points are mapped before any is stored, so a divisor of
        // 0 leaves the frame as it was.
        for (int q = 0; q < 3; ++q)
            if (ag_mat_project_point(rows, Q[q], out[q], 3, 3) != 0)
                return -1;
        for (int q = 0; q < 3; ++q)
            ag_v_copy(out[q], Q[q], 3);
        return 0;
    };
    return plateForEach(p, frame, [&](void* rep) { return ag_transform(rep, rows); });
}

int plateTranslate(void* ob, const double* V) {
    AG_PLATE* p = asPlate(ob);
    auto frame = [&] {
        // The loops need no change, being measured from P00 along the axes, which a translation
        // keeps.
        for (double* Q : {p->P00, p->P10, p->P01})
            ag_v_add(Q, V, Q, 3);
        return 0;
    };
    return plateForEach(p, frame, [&](void* rep) { return ag_translate(rep, V); });
}

AG_CLASS_RECORD gPlateRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_GOB_ID;
    r.name = "AG_PLATE";
    r.reserved = 0;
    r.size = static_cast<int>(sizeof(AG_PLATE));
    r.messages = kPlateMessages;
    r.check = plateCheck;
    r.check_report = plateCheckReport;
    r.compare = plateCompare;
    r.copy = plateCopy;
    r.create = plateCreate;
    r.free = plateFree;
    r.print = platePrint;
    r.read = plateRead;
    r.write = plateWrite;
    // A plate stands in no ring and has neither owner nor children.
    r.next = agobj::noObject;
    r.prev = agobj::noObject;
    r.owner = agobj::noObject;
    r.child = agobj::noChild;
    r.num_children = agobj::noChildren;
    r.size_of = plateSize;
    r.draw = plateDraw;
    r.box_of = agobj::noBox;
    // No box is kept, so a reset has nothing to do and succeeds.
    r.box_reset = agobj::zeroOp;
    r.box_get = plateBoxGet;
    r.box_set = agobj::boxSetFails;
    r.dim = plateDim;
    r.mirror = plateMirror;
    r.scale = plateScale;
    r.transform = plateTransform;
    r.translate = plateTranslate;
    return r;
}();

// Maps plate coordinates to space: P00 + x X / |X| + y Y / |Y| - shift N.
struct PlateMap {
    double origin[3];
    // Unit vectors, so loop coordinates are lengths and not fractions of the frame's sides: with
    // P10 four units from P00, x = 2 lies halfway along that side.
    double ex[3];
    double ey[3];
    void at(const double* xy, double* out) const {
        for (int k = 0; k < 3; ++k)
            out[k] = origin[k] + xy[0] * ex[k] + xy[1] * ey[k];
    }
};

} // namespace

AG_CLASS_RECORD** ag_plate_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_PLATE_ID, AG_GOB_ID, &gPlateRecord);
}

// The result is the unit vector of the cross product of the axes. N is cleared before the plate is
// looked at, so a failure leaves a zero vector in it, not a stale one.
int ag_plate_normal(AG_PLATE* plate, double* N) {
    if (N == nullptr)
        return -1;
    ag_v_zero(N, 3);
    if (plate == nullptr)
        return -1;
    double X[3], Y[3], C[3];
    plateAxes(plate, X, Y);
    if (ag_v_cross_test(X, Y, C) != 0 || ag_v_normalize(C, 3) == 0) {
        ag_v_zero(N, 3);
        return -1;
    }
    ag_v_copy(C, N, 3);
    return 0;
}

int ag_plate_frame(AG_PLATE* plate, double* P00, double* P10, double* P01) {
    if (plate == nullptr)
        return -1;
    if (P00 != nullptr)
        ag_v_copy(plate->P00, P00, 3);
    if (P10 != nullptr)
        ag_v_copy(plate->P10, P10, 3);
    if (P01 != nullptr)
        ag_v_copy(plate->P01, P01, 3);
    return 0;
}

int ag_plate_boundary_count(AG_PLATE* plate) {
    return plate != nullptr ? plate->boundary_count : 0;
}

AG_PLATE_BOUNDARY* ag_plate_boundary(AG_PLATE* plate, int i) {
    if (plate == nullptr || plate->boundary == nullptr || i < 0 || i >= plate->boundary_count)
        return nullptr;
    return plate->boundary[i];
}

int ag_plate_shift(double x, AG_PLATE* plate) {
    double N[3];
    if (ag_plate_normal(plate, N) != 0)
        return -1;
    for (double* Q : {plate->P00, plate->P10, plate->P01})
        ag_v_add_scaled(Q, -x, N, Q, 3);
    plate->shift += x;
    return 0;
}

// A type doubles as the number of points its segment stores. Closed types 1, 1, 2 give 4; open
// types 1, 2, 0 give 3 plus the final point, again 4. A boundary without types counts as 0, which
// lets a half-built one be freed.
int ag_plate_boundary_points(const AG_PLATE_BOUNDARY* b) {
    if (b == nullptr || b->types == nullptr || b->n < 1)
        return 0;
    int sum = 0;
    for (int k = 0; k < b->n; ++k)
        sum += b->types[k];
    return b->types[b->n - 1] == 0 ? sum + 1 : sum;
}

// Copies both arrays; the caller keeps its own and must supply two doubles for each point the
// types call for.
AG_PLATE_BOUNDARY* ag_plate_boundary_new(int n, const unsigned char* types, const double* points) {
    if (n < 1 || types == nullptr || points == nullptr)
        return nullptr;
    auto* b = static_cast<AG_PLATE_BOUNDARY*>(ag_alloc(sizeof(AG_PLATE_BOUNDARY)));
    if (b == nullptr)
        return nullptr;
    *b = AG_PLATE_BOUNDARY{};
    b->types = static_cast<unsigned char*>(ag_alloc(static_cast<size_t>(n)));
    if (b->types == nullptr) {
        ag_plate_boundary_free(&b);
        return nullptr;
    }
    std::memcpy(b->types, types, static_cast<size_t>(n));
    // n and types must both be in place before the points are counted.
    b->n = n;
    const int values = 2 * ag_plate_boundary_points(b);
    if (values > 0) {
        b->points = ag_dbl_alloc(static_cast<size_t>(values));
        if (b->points == nullptr) {
            ag_plate_boundary_free(&b);
            return nullptr;
        }
        ag_v_copy(points, b->points, values);
    }
    return b;
}

void ag_plate_boundary_free(AG_PLATE_BOUNDARY** b) {
    if (b == nullptr || *b == nullptr)
        return;
    AG_PLATE_BOUNDARY* r = *b;
    // Counted while the types still exist: once they are released, the size of points can no
    // longer be worked out.
    const int values = 2 * ag_plate_boundary_points(r);
    ag_dbl_free(&r->points, static_cast<size_t>(values > 0 ? values : 0));
    ag_dealloc(&r->types, static_cast<size_t>(r->n > 0 ? r->n : 0));
    ag_dealloc(b, sizeof(AG_PLATE_BOUNDARY));
}

// Turns loop i into a curve in space, built from one spline per segment, or two where an arc
// cannot be made. The caller frees the result, as plateDraw does; a loop with a bad type or index
// gives null.
AG_CURVE* ag_plate_boundary_curve(AG_PLATE* plate, int i) {
    AG_PLATE_BOUNDARY* b = ag_plate_boundary(plate, i);
    double N[3];
    if (b == nullptr || b->types == nullptr || b->points == nullptr || b->n < 1 ||
        ag_plate_normal(plate, N) != 0)
        return nullptr;
    PlateMap map{};
    double X[3], Y[3];
    plateAxes(plate, X, Y);
    ag_v_add_scaled(plate->P00, -plate->shift, N, map.origin, 3);
    ag_v_scale(1.0 / ag_v_len(X, 3), X, map.ex, 3);
    ag_v_scale(1.0 / ag_v_len(Y, 3), Y, map.ey, 3);

    const int points = ag_plate_boundary_points(b);
    const bool closed = b->types[b->n - 1] != 0;
    // The final 0 of an open loop is a marker, not a segment to build.
    const int segments = closed ? b->n : b->n - 1;
    AG_CURVE* curve = ag_curve_new(3);
    if (curve == nullptr)
        return nullptr;
    double h = 0.0;
    auto append = [&](AG_SPLINE* piece) {
        if (piece == nullptr)
            return false;
        // Each piece takes one unit of the parameter and starts where the piece before it ended: 0
        // to 1, then 1 to 2, and so on.
        ag_spline_reparam(piece, h, h + 1.0);
        h += 1.0;
        ag_curve_append_spline(curve, piece);
        return true;
    };
    int k = 0; // the current point
    bool ok = true;
    for (int seg = 0; ok && seg < segments; ++seg) {
        const bool last = closed && seg == segments - 1;
        const int type = b->types[seg];
        // The last segment of a closed loop returns to point 0. For types 1, 2, 1 the segments run
        // from 0 to 1, 1 to 3 and 3 to 0, with point 2 as the centre.
        const int endIndex = last ? 0 : k + type;
        // The last test matters for a closing arc, whose endIndex is 0 but whose centre at k + 1
        // must still exist.
        if (type < 1 || type > 2 || endIndex >= points || k + type - 1 >= points) {
            ok = false;
            break;
        }
        double S[3], E[3];
        map.at(b->points + 2 * k, S);
        map.at(b->points + 2 * endIndex, E);
        if (type == 1) {
            ok = append(ag_spline_line(S, E, 3));
        } else {
            // The midpoint of the arc lies on the circle about the stored
            // centre, on the side of the chord's midpoint.
            double mid2[2] = {b->points[2 * k + 2], b->points[2 * k + 3]};
            ag_arc_midpoint_2d(b->points + 2 * k, b->points + 2 * endIndex, mid2);
            double M[3];
            map.at(mid2, M);
            int status = 0;
            AG_SPLINE* arc = ag_spline_arc_3pt(S, M, E, 3, &status);
            // When no arc comes back for the three points, two chords through M stand in for it
            // and take two units of the parameter.
            if (arc != nullptr)
                ok = append(arc);
            else
                ok = append(ag_spline_line(S, M, 3)) && append(ag_spline_line(M, E, 3));
        }
        k += type;
    }
    if (!ok) {
        ag_free(&curve);
        return nullptr;
    }
    ag_curve_set_form(curve, closed ? 1 : 0);
    return curve;
}
