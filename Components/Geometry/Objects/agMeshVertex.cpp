/*
 * Implements the mesh vertex and the class record through which the library's general operations
 * check, copy, free, store and move it. A vertex record comes in two sizes: the short form has
 * type 0 and no object fields, the long form has type 1 or 2 and also holds an object with
 * parameters on it. The type therefore decides which fields may be touched and how many bytes are
 * given back. Each vertex owns its array of edge pointers, whose room follows from edgecnt alone,
 * so array and count must change together. The moving operations end in ag_meshvertex_set_coords,
 * which marks a vertex on an object as set apart from it. Freeing through the class record also
 * frees the edges, while vertexRelease gives back only the vertex's own storage.
 */
#include "Components/Geometry/Objects/agMesh.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agMatrix.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agMeshGeometry.h"
#include "Components/Geometry/Objects/agMeshPrivate.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

#include <cstring>

namespace {

using agobj::CheckSink;

// The number that opens each text is both its index here and the number meshVertexChecks passes to
// fail, and entry 0 states how many follow. A new message therefore goes at the end, together with
// a new count in entry 0.
const char* const kMeshVertexCheck[] = {
    "0: 23 (number of valid AG_MESHVERTEX ag_check() messages)",
    "1: class record is corrupt",
    "2: ->edgecnt is negative",
    "3: ->edgecnt is positive and ->edge array is NULL",
    "4: ->edgecnt is zero and ->edge is not NULL",
    "5: ->edgecnt is positive and ->edge[] is not an array of mesh edges",
    "6: neither ->edge[]->v[0] nor ->edge[]->v[1] equals vertex",
    "7: ->edge[] has multiply listed edges that are not loops",
    "8: ->edge[] is a loop that is not listed twice.",
    "9: ->prev is NULL",
    "10: ->next is NULL",
    "11: ->prev->next is not equal to vertex",
    "12: ->next->prev is not equal to vertex",
    "13: ->type == 1 and ->object is not a 1 parameter object",
    "14: ->type == 2 and ->object is not a 2 parameter object",
    "15: ->type > 2 is illegal",
    "16: ->type == 1 and ag_domain() failed",
    "17: ->type == 2 and ag_domain() failed",
    "18: ->on_seam = 1 or 2 but vertex is not on a seam",
    "19: ->singular = 1 but vertex not at a bottom singular point",
    "20: ->singular = 2 but vertex not at a right singular point",
    "21: ->singular = 3 but vertex not at a top singular point",
    "22: ->singular = 4 but vertex not at a left singular point",
    "23: illegal ->singular value",
};
// meshVertexCompare returns these indices, so the order of the texts must match the order of its
// tests.
const char* const kMeshVertexCompare[] = {
    "0: 7 (number of valid AG_MESHVERTEX ag_compare() messages)",
    "1: coordinates differ",
    "2: ->edgecnt values differ",
    "3: ->label values differ",
    "4: ->type values differ",
    "5: ->flag values differ",
    "6: ->on_seam values differ",
    "7: ->singular values differ",
};
const char* const* const kMeshVertexMessages[] = {kMeshVertexCheck, kMeshVertexCompare};

AG_MESHVERTEX* asMeshVertex(void* ob) {
    return static_cast<AG_MESHVERTEX*>(ob);
}

// Allocates a vertex of either form with all fields zero, linked to itself as a ring of one. The
// type stays 0 even in the long form, so the caller must set it to 1 or 2 at once; otherwise
// vertexBytes would give the record back with the short size.
AG_MESHVERTEX* meshVertexAlloc(bool longForm) {
    const size_t bytes = longForm ? sizeof(AG_MESHVERTEX) : AG_MESHVERTEX_SHORT_SIZE;
    auto* v = static_cast<AG_MESHVERTEX*>(ag_alloc(bytes));
    if (v == nullptr)
        return nullptr;
    // Only the bytes of the form are ours; the short form must not touch
    // the long fields.
    AG_MESHVERTEX blank{};
    blank.id = AG_MESHVERTEX_ID;
    blank.next = blank.prev = v;
    // The short form is a leading part of the full record, so copying the first bytes of a full
    // blank sets up either form.
    std::memcpy(static_cast<void*>(v), &blank, bytes);
    return v;
}

// A singular mark is sound only where the object really has a pole on that
// side (on a surface), or where a trimming edge has collapsed to a point of
// its face (no 3-D edge and no twin).
bool meshVertexSingularHolds(const AG_MESHVERTEX* v) {
    // The marks 1 to 4 stand for sides 0 to 3, so a top mark of 3 asks about side 2. The caller
    // has already ruled out 0 and values above 4.
    const int side = static_cast<int>(v->singular) - 1;
    // Without the surface service installed no pole can be confirmed, and the mark counts as not
    // holding.
    if (ag_class_id(v->object) == AG_SURFACE_ID)
        return ag_services.srf_side_is_pole != nullptr &&
               ag_services.srf_side_is_pole(static_cast<AG_SURFACE*>(v->object), side) != 0;
    if (ag_class_id(v->object) == AG_TEDGE_ID) {
        auto* te = static_cast<AG_TEDGE*>(v->object);
        return te->edge == nullptr && te->twin == nullptr;
    }
    return false;
}

// Hands each failed test to the sink. When fail answers true the checks stop there; when it
// answers false they go on, so one run can collect several failures. Later tests must therefore
// guard themselves against what earlier ones found broken, which is why null pointers and entries
// of the wrong class are tested for again.
int meshVertexChecks(AG_MESHVERTEX* v, CheckSink& s) {
    if (!agobj::recordMatches(AG_MESHVERTEX_ID, AG_GOB_ID, "AG_MESHVERTEX",
                              AG_MESHVERTEX_SHORT_SIZE) &&
        s.fail(1))
        return s.result();
    const unsigned n = v->edgecnt;
    if (n > 0 && v->edge == nullptr && s.fail(3))
        return s.result();
    if (n == 0 && v->edge != nullptr && s.fail(4))
        return s.result();
    if (v->edge != nullptr) {
        for (unsigned i = n; i-- > 0;) {
            AG_MESHEDGE* e = v->edge[i];
            if (ag_ob_is_a(e, AG_MESHEDGE_ID) == 0) {
                if (s.fail(5))
                    return s.result();
                continue;
            }
            if (e->vertex[0] != v && e->vertex[1] != v && s.fail(6))
                return s.result();
        }
        // A second pass counts how often each edge is listed. A loop starts and ends here and must
        // appear exactly twice, any other edge once. With the entries a, b, b, where b is a loop,
        // both counts are right; a single b would give message 8. The work grows with the square
        // of the edge count.
        for (unsigned i = n; i-- > 0;) {
            AG_MESHEDGE* e = v->edge[i];
            // The first pass may have reported this entry and gone on, and the ends of something
            // that is not a mesh edge cannot be read.
            if (ag_ob_is_a(e, AG_MESHEDGE_ID) == 0)
                continue;
            const bool loop = e->vertex[0] == v && e->vertex[1] == v;
            int listed = 0;
            for (unsigned k = 0; k < n; ++k)
                listed += v->edge[k] == e ? 1 : 0;
            if (!loop && listed > 1 && s.fail(7))
                return s.result();
            if (loop && listed != 2 && s.fail(8))
                return s.result();
        }
    }
    // Each row pairs a failed condition with its message number. The null tests inside the last
    // two rows keep a missing link from being followed. A lone vertex linked to itself passes all
    // four.
    const int links[][2] = {{v->prev == nullptr, 9},
                            {v->next == nullptr, 10},
                            {v->prev != nullptr && v->prev->next != v, 11},
                            {v->next != nullptr && v->next->prev != v, 12}};
    for (const auto& t : links)
        if (t[0] != 0 && s.fail(t[1]))
            return s.result();
    // A free vertex may be in the short form, which has no object or parameters, so nothing below
    // may run for it.
    if (v->type == 0)
        return s.result();
    // This ends the checks whatever the sink answers, since an unknown type does not tell which
    // kind of object to test for.
    if (v->type > 2)
        return s.fail(15), s.result();
    double domain[4];
    if (v->type == 1) {
        if (ag_ob_is_a(v->object, AG_POB1_ID) == 0) {
            if (s.fail(13))
                return s.result();
        } else if (ag_domain(v->object, domain) != 0 && s.fail(16)) {
            return s.result();
        }
    } else {
        if (ag_ob_is_a(v->object, AG_POB2_ID) == 0) {
            if (s.fail(14))
                return s.result();
        } else if (ag_domain(v->object, domain) != 0 && s.fail(17)) {
            return s.result();
        }
    }
    // Marks 1 to 4 lead to messages 19 to 22 by adding 18, so a mark of 3 that does not hold
    // reports 21. Larger values have no side to test and report 23.
    if (v->singular != 0) {
        if (v->singular > 4) {
            if (s.fail(23))
                return s.result();
        } else if (!meshVertexSingularHolds(v) && s.fail(18 + static_cast<int>(v->singular))) {
            return s.result();
        }
    }
    const int oid = ag_class_id(v->object);
    if (v->on_seam != 0 && oid != AG_SURFACE_ID && oid != AG_TEDGE_ID)
        s.fail(18);
    return s.result();
}

// Returns 0 for equal vertices, else the message number of the first difference: 1 for
// coordinates, then the index in tests plus 2, so differing labels give 3. The object, its
// parameters, the edges and the ring links are not compared.
int meshVertexCompare(void* a, void* b) {
    AG_MESHVERTEX* A = asMeshVertex(a);
    AG_MESHVERTEX* B = asMeshVertex(b);
    if (ag_v_eq_rel(A->coords, B->coords, 3) == 0)
        return 1;
    const bool tests[] = {A->edgecnt != B->edgecnt, A->label != B->label,
                          A->type != B->type,       A->flag != B->flag,
                          A->on_seam != B->on_seam, A->singular != B->singular};
    for (int i = 0; i < 6; ++i)
        if (tests[i])
            return i + 2;
    return 0;
}

// Frees the vertex together with every edge in its array, then its array, its place in the ring
// and its record. The object it lies on is left alone. The result is -1 when the array held a null
// entry, but the freeing is carried through even then.
int meshVertexFree(void** obp) {
    AG_MESHVERTEX* v = asMeshVertex(*obp);
    int result = 0;
    void* done = agmesh::doneMarker();
    // The walk runs from the back, so the entries below i are the ones still to come, and only
    // those need marking when an edge is listed again.
    for (unsigned i = v->edgecnt; v->edge != nullptr && i-- > 0;) {
        AG_MESHEDGE* e = v->edge[i];
        if (static_cast<void*>(e) == done)
            continue;
        if (e == nullptr) {
            result = -1;
            continue;
        }
        // A loop is listed twice but freed once.
        for (unsigned k = 0; k < i; ++k)
            if (v->edge[k] == e)
                v->edge[k] = static_cast<AG_MESHEDGE*>(done);
        // Both ends are cleared before the edge is freed, so that it no longer points at the
        // vertex whose array is being walked here.
        for (AG_MESHVERTEX*& end : e->vertex)
            if (end == v)
                end = nullptr;
        ag_free(&e);
    }
    if (v->edge != nullptr)
        ag_dealloc(&v->edge, agmesh::blockBytes<AG_MESHEDGE>(v->edgecnt, agmesh::kVertexBlock));
    // The ring neighbours must be joined to each other while the record still exists, or they
    // would keep pointing at freed storage.
    agmesh::unlink(v);
    ag_dealloc(obp, agmesh::vertexBytes(v));
    return result;
}

// Prints nothing for a detail of 0. Object and parameters are printed only for a nonzero type,
// because the short form does not have them.
int meshVertexPrint(void* ob, int detail) {
    if (detail == 0)
        return 0;
    AG_MESHVERTEX* v = asMeshVertex(ob);
    ag_printf("vertex label: %6u  pointer: %s%s", static_cast<unsigned>(v->label),
              agobj::PtrText(v).c_str(), v->flag ? " FLAG=1\n" : "\n");
    ag_printf("  coordinates:    [ %g %g %g ]\n", v->coords[0], v->coords[1], v->coords[2]);
    if (v->type != 0) {
        const int oid = ag_class_id(v->object);
        ag_printf("  object: %s ( %s )  parameter: ( %g", agobj::PtrText(v->object).c_str(),
                  oid > 0 ? ag_class_name(oid) : "?", v->param[0]);
        if (v->type == 2)
            ag_printf(", %g", v->param[1]);
        else if (oid == AG_TEDGE_ID)
            ag_printf(" ) ( pedge parameter: %g", v->param[1]);
        ag_printf(" )\n");
    }
    static const char* const kSingular[] = {
        "",
        "  singular = 1: bottom singular point\n",
        "  singular = 2: right singular point\n",
        "  singular = 3: top singular point\n",
        "  singular = 4: left singular point\n",
    };
    if (v->singular != 0)
        ag_printf("%s", v->singular <= 4 ? kSingular[v->singular] : "  singular = ILLEGAL VALUE\n");
    if (v->on_seam == 1)
        ag_printf("  on_seam = 1: possible double point\n");
    else if (v->on_seam == 2)
        ag_printf("  on_seam = 2: resolved double point\n");
    else if (v->on_seam == 3)
        ag_printf("  on_seam = ILLEGAL VALUE\n");
    ag_printf("  %d edges in vertex's ->edge[] array\n", static_cast<int>(v->edgecnt));
    if (v->edgecnt == 0)
        return 0;
    ag_printf("    {");
    if (v->edge == nullptr) {
        ag_printf(" NULL ->edge[] array!");
    } else {
        for (unsigned i = 0; i < v->edgecnt; ++i) {
            AG_MESHEDGE* e = v->edge[i];
            if (e == nullptr) {
                ag_printf(" ?NULL!");
                continue;
            }
            // A minus marks an edge that starts at this vertex, a plus one that ends here, and a
            // question mark one that does neither. A loop shows a minus both times, since its
            // start is tested first.
            const char c = e->vertex[0] == v ? '-' : e->vertex[1] == v ? '+' : '?';
            if (e->label != 0)
                ag_printf(" %ce%d", c, e->label);
            else
                ag_printf(" %ce(%s)", c, agobj::PtrText(e).c_str());
        }
    }
    ag_printf(" }\n");
    return 0;
}

// Stores the label, the coordinates and the number of edges, in the order meshVertexRead expects.
// Neither the edges themselves nor the object and parameters are written.
int meshVertexWrite(void* ob, void* stream) {
    AG_MESHVERTEX* v = asMeshVertex(ob);
    const int count = static_cast<int>(v->edgecnt);
    if (ag_fwrite_ints(&v->label, 1, stream) != 1 || ag_fwrite_doubles(v->coords, 3, stream) != 3 ||
        ag_fwrite_ints(&count, 1, stream) != 1)
        return -1;
    return 0;
}

// The count comes from outside: it must fit the packed word before it
// sizes a block.
int meshVertexRead(void* stream, void* ob) {
    // All reading, checking and allocating is done on locals first, so a failure returns -1 with
    // the vertex unchanged. On success it is a free vertex whose array has the right count but
    // null entries, which must be filled in afterwards. A count of 9 gives room for 16 pointers,
    // and a count of 0 leaves the array null.
    AG_MESHVERTEX* v = asMeshVertex(ob);
    int label = 0, count = 0;
    double P[3];
    if (ag_fread_ints(&label, 1, stream) != 1 || ag_fread_doubles(P, 3, stream) != 3 ||
        ag_fread_ints(&count, 1, stream) != 1)
        return -1;
    if (count < 0 || static_cast<unsigned>(count) > AG_MESH_MAX_COUNT)
        return -1;
    AG_MESHEDGE** arr = nullptr;
    if (!agmesh::nullBlock(&arr, static_cast<unsigned>(count), agmesh::kVertexBlock))
        return -1;
    v->label = label;
    // The coordinates go in before the flags are cleared, since this call sets flag on a vertex
    // whose type is not 0.
    ag_meshvertex_set_coords(P, v);
    v->type = v->singular = v->on_seam = v->flag = v->spare = 0;
    v->edgecnt = static_cast<unsigned>(count);
    v->edge = arr;
    return 0;
}

// The common end of mirror, scale, transform and translate. Going through ag_meshvertex_set_coords
// means that a vertex on an object gets its flag set even when the move leaves it where it was.
int meshVertexMoveTo(AG_MESHVERTEX* v, const double* X) {
    return ag_meshvertex_set_coords(X, v);
}

AG_CLASS_RECORD gMeshVertexRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_GOB_ID;
    r.name = "AG_MESHVERTEX";
    // This is the size of what create makes. A vertex in the long form is larger, and size_of
    // gives the size that goes with its type, including the room of the edge array.
    r.size = static_cast<int>(AG_MESHVERTEX_SHORT_SIZE);
    r.messages = kMeshVertexMessages;
    r.check = [](void* ob) {
        CheckSink s(ob, false, 0);
        return meshVertexChecks(asMeshVertex(ob), s);
    };
    // Runs the same checks as the check entry; the two differ only in how the sink is set up.
    r.check_report = [](void* ob, int level) {
        CheckSink s(ob, true, level);
        return meshVertexChecks(asMeshVertex(ob), s);
    };
    r.compare = meshVertexCompare;
    r.copy = [](void* ob) -> void* { return agmesh::vertexCopy(asMeshVertex(ob)); };
    r.create = []() -> void* { return meshVertexAlloc(false); };
    r.free = meshVertexFree;
    r.print = meshVertexPrint;
    r.read = meshVertexRead;
    r.write = meshVertexWrite;
    r.next = [](void* ob) -> void* { return asMeshVertex(ob)->next; };
    r.prev = [](void* ob) -> void* { return asMeshVertex(ob)->prev; };
    r.owner = agobj::noObject;
    r.child = [](void* ob, int i) -> void* {
        AG_MESHVERTEX* v = asMeshVertex(ob);
        const int k = agobj::wrapIndex(i, static_cast<int>(v->edgecnt));
        return k < 0 || v->edge == nullptr ? nullptr : v->edge[k];
    };
    r.num_children = [](void* ob) { return static_cast<int>(asMeshVertex(ob)->edgecnt); };
    r.size_of = [](void* ob) {
        AG_MESHVERTEX* v = asMeshVertex(ob);
        return agmesh::vertexBytes(v) +
               agmesh::blockBytes<AG_MESHEDGE>(v->edgecnt, agmesh::kVertexBlock);
    };
    // Only a vertex without edges draws itself as a point; one with edges draws nothing and
    // returns 0.
    r.draw = [](void* ob) {
        AG_MESHVERTEX* v = asMeshVertex(ob);
        return v->edgecnt == 0 ? agobj::drawPointAt(v->coords, 3) : 0;
    };
    r.box_of = agobj::noBox;
    r.box_reset = agobj::zeroOp;
    // The box of a point has equal corners, and either output may be null.
    r.box_get = [](void* ob, double* min, double* max) {
        AG_MESHVERTEX* v = asMeshVertex(ob);
        for (int i = 0; i < 3; ++i) {
            if (min != nullptr)
                min[i] = v->coords[i];
            if (max != nullptr)
                max[i] = v->coords[i];
        }
        return 0;
    };
    r.box_set = agobj::boxSetFails;
    r.dim = [](void*) { return 3; };
    // Reflects in the plane through P with normal N, which must have length 1 for the result to be
    // a mirror image. With P at the origin, N = (0, 0, 1) and the vertex at (1, 2, 5), d is -5 and
    // the vertex moves to (1, 2, -5).
    r.mirror = [](void* ob, const double* P, const double* N) {
        AG_MESHVERTEX* v = asMeshVertex(ob);
        double d = 0.0;
        for (int i = 0; i < 3; ++i)
            d += (P[i] - v->coords[i]) * N[i];
        double X[3];
        for (int i = 0; i < 3; ++i)
            X[i] = v->coords[i] + 2.0 * d * N[i];
        return meshVertexMoveTo(v, X);
    };
    // Scales the distance from the fixed point P. With P = (1, 0, 0) and s = 3, a vertex at (2, 0,
    // 0) moves to (4, 0, 0).
    r.scale = [](void* ob, const double* P, double s) {
        AG_MESHVERTEX* v = asMeshVertex(ob);
        double X[3];
        for (int i = 0; i < 3; ++i)
            X[i] = P[i] + s * (v->coords[i] - P[i]);
        return meshVertexMoveTo(v, X);
    };
    // The projected point is built in a local, so a failed projection returns -1 and leaves the
    // vertex where it was.
    r.transform = [](void* ob, double* const* rows) {
        AG_MESHVERTEX* v = asMeshVertex(ob);
        double X[3];
        if (ag_mat_project_point(rows, v->coords, X, 3, 3) != 0)
            return -1;
        return meshVertexMoveTo(v, X);
    };
    r.translate = [](void* ob, const double* V) {
        AG_MESHVERTEX* v = asMeshVertex(ob);
        double X[3];
        for (int i = 0; i < 3; ++i)
            X[i] = v->coords[i] + V[i];
        return meshVertexMoveTo(v, X);
    };
    return r;
}();

} // namespace

namespace agmesh {

// The address of a static variable cannot equal that of a mesh element, so it can stand in an
// element array as a mark. It is only there to be compared and must not be followed as an element.
void* doneMarker() {
    static int marker;
    return &marker;
}

// Gives back the array and the record, but neither frees the edges nor mends the ring, so it suits
// only callers that drop the neighbours too. edgecnt must still be the count the array was sized
// for. The caller's own pointer keeps its old value, since v is passed by value.
void vertexRelease(AG_MESHVERTEX* v) {
    if (v->edge != nullptr)
        ag_dealloc(&v->edge, blockBytes<AG_MESHEDGE>(v->edgecnt, kVertexBlock));
    ag_dealloc(&v, vertexBytes(v));
}

// Builds the copy with the maker that fits the type, so it gets the same form and, for a vertex on
// an object, fails when the object cannot be evaluated. The object is shared, not copied. The copy
// is a ring of one, and its edge array has the same count and room but null entries for the caller
// to fill.
AG_MESHVERTEX* vertexCopy(const AG_MESHVERTEX* v) {
    AG_MESHVERTEX* c = nullptr;
    if (v->type == 1)
        c = ag_meshvertex_on_curve(v->object, v->param[0]);
    else if (v->type == 2)
        c = ag_meshvertex_on_surface(v->object, v->param[0], v->param[1]);
    else
        c = ag_meshvertex_new(v->coords);
    if (c == nullptr)
        return nullptr;
    AG_MESHEDGE** arr = nullptr;
    if (!nullBlock(&arr, v->edgecnt, kVertexBlock)) {
        // The new vertex has no edge array yet, so giving back its record is enough.
        ag_dealloc(&c, vertexBytes(c));
        return nullptr;
    }
    c->label = v->label;
    c->flag = v->flag;
    c->on_seam = v->on_seam;
    c->singular = v->singular;
    c->edgecnt = v->edgecnt;
    c->edge = arr;
    return c;
}

} // namespace agmesh

AG_CLASS_RECORD** ag_meshvertex_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_MESHVERTEX_ID, AG_GOB_ID, &gMeshVertexRecord);
}

// Makes a free vertex in the short form, at the origin when coords is null. It has no room for an
// object, so ag_meshvertex_set_object refuses it later.
AG_MESHVERTEX* ag_meshvertex_new(const double* coords) {
    AG_MESHVERTEX* v = meshVertexAlloc(false);
    if (v != nullptr && coords != nullptr)
        for (int i = 0; i < 3; ++i)
            v->coords[i] = coords[i];
    return v;
}

AG_MESHVERTEX* ag_meshvertex_on_curve(void* object, double t) {
    double P[3] = {0.0, 0.0, 0.0};
    // Evaluating before allocating means that a failure here leaves nothing to give back.
    if (object == nullptr || ag_eval_point(t, object, P) != 0)
        return nullptr;
    AG_MESHVERTEX* v = meshVertexAlloc(true);
    if (v == nullptr)
        return nullptr;
    v->type = 1;
    v->object = object;
    // Both parameters start as t, so param[1] has a defined value on a plain curve and also when
    // the lookup below fails on a trimming edge.
    v->param[0] = v->param[1] = t;
    for (int i = 0; i < 3; ++i)
        v->coords[i] = P[i];
    if (ag_class_id(object) == AG_TEDGE_ID) {
        auto* te = static_cast<AG_TEDGE*>(object);
        double s = 0.0, twin = 0.0;
        // A trimming edge with revedge set is looked up at the negated parameter, so t = -0.25 is
        // asked for as 0.25. Only the value for this edge is kept; the one for its twin is
        // dropped.
        if (ag_tedge_pedge_params(te, te->revedge ? -t : t, &s, &twin) == 0)
            v->param[1] = s;
    }
    return v;
}

AG_MESHVERTEX* ag_meshvertex_on_surface(void* object, double u, double v) {
    double P[3] = {0.0, 0.0, 0.0};
    // Positive answers of the surface evaluator are notes (a point on the
    // border), not failures.
    if (object == nullptr || ag_srf_eval_point(u, v, object, P) < 0)
        return nullptr;
    AG_MESHVERTEX* mv = meshVertexAlloc(true);
    if (mv == nullptr)
        return nullptr;
    mv->type = 2;
    mv->object = object;
    mv->param[0] = u;
    mv->param[1] = v;
    for (int i = 0; i < 3; ++i)
        mv->coords[i] = P[i];
    return mv;
}

// Writes two parameters whatever the type, so param needs room for two. On a one-parameter object
// the second is a repeat of the first or, on a trimming edge, its parameter-space parameter.
int ag_meshvertex_object(AG_MESHVERTEX* v, void** object, double* param) {
    if (v == nullptr || v->type == 0 || object == nullptr || param == nullptr)
        return -1;
    *object = v->object;
    param[0] = v->param[0];
    param[1] = v->param[1];
    return 0;
}

// Refuses a type of 0, since the short form has no room for the fields written here. The type may
// change between 1 and 2 but never becomes 0, so the record size stays right. Coordinates, flag
// and the seam and singular marks keep their old values, and updating them is up to the caller.
int ag_meshvertex_set_object(void* object, const double* param, AG_MESHVERTEX* v) {
    if (object == nullptr || param == nullptr || v == nullptr || v->type == 0)
        return -1;
    if (ag_ob_is_a(object, AG_POB1_ID) != 0) {
        v->type = 1;
        v->param[0] = v->param[1] = param[0];
        if (ag_class_id(object) == AG_TEDGE_ID) {
            auto* te = static_cast<AG_TEDGE*>(object);
            double s = 0.0, twin = 0.0;
            if (ag_tedge_pedge_params(te, te->revedge ? -param[0] : param[0], &s, &twin) == 0)
                v->param[1] = s;
        }
    } else if (ag_ob_is_a(object, AG_POB2_ID) != 0) {
        v->type = 2;
        v->param[0] = param[0];
        v->param[1] = param[1];
    } else {
        // An object of neither kind is turned away before any field has been changed.
        return -1;
    }
    v->object = object;
    return 0;
}

int ag_meshvertex_set_coords(const double* coords, AG_MESHVERTEX* v) {
    if (v == nullptr)
        return -1;
    for (int i = 0; i < 3; ++i)
        v->coords[i] = coords != nullptr ? coords[i] : 0.0;
    if (v->type != 0)
        v->flag = 1;
    return 0;
}

int ag_meshvertex_coords(const AG_MESHVERTEX* v, double* out) {
    if (v == nullptr || out == nullptr)
        return -1;
    for (int i = 0; i < 3; ++i)
        out[i] = v->coords[i];
    return 0;
}

// A null vertex gives 0, which is also the label a new vertex starts with, so 0 does not tell the
// two apart.
int ag_meshvertex_label(const AG_MESHVERTEX* v) {
    return v == nullptr ? 0 : v->label;
}

// Rounds a count of zero or more up to a multiple of block: with a block of 8, 9 gives 16 and 16
// stays 16. A block of zero or less returns n as it is, which also avoids dividing by zero. This
// is not the room of the mesh arrays, which doubles: 17 gives 24 here but 32 from
// agmesh::capacity.
int ag_round_up(int n, int block) {
    if (block <= 0)
        return n;
    return (n + block - 1) / block * block;
}
