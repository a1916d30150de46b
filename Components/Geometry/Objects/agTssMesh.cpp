/*
 * Implements a polygon mesh held as rings of polygons, edges and vertices, together with the class
 * record through which generic code checks, compares, prints, stores and bounds it. Elements are
 * taken from per-kind pools of blocks, come out linked only to themselves, and count as part of
 * the mesh once an add function appends them to its ring. Removal only unlinks an element, and its
 * slot is not handed out again. Indexes are ring positions that go out of date when the rings
 * change, so checking, printing and writing renumber first. The bounding box is computed on demand
 * and marked stale when vertices are added or removed.
 */
#include "Components/Geometry/Objects/agTssMesh.h"

#include "Components/Geometry/Kernel/agChecks.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

#include <cstdio>
#include <vector>

namespace {

using agobj::CheckSink;

// Counts of a mesh read from a stream: far beyond any tessellation made
// here, small enough that element blocks stay well within memory and int.
constexpr int kTssMaxCount = 1 << 22;
// Block sizes read from a stream.
constexpr int kTssMaxBlock = 1 << 20;

// The position in this table is the number passed to CheckSink::fail, and entry 0 carries the
// count. A new check needs its text at the matching position and a new count in entry 0.
const char* const kTssCheck[] = {
    "0: 25 (number of valid AG_TSS_MESH ag_check() messages)",
    "1: The AG_TSS_MESH object class record is corrupt",
    "2: Polygon list is not a loop",
    "3: Polygon loop is corrupted",
    "4: Polygon has no edges",
    "5: Polygon edge list is not a loop",
    "6: Polygon edge loop is corrupted",
    "7: Edge has incorrect owner",
    "8: Polygon edge loop has wrong size",
    "9: Polygon loop has wrong size",
    "10: Edge list is not a loop",
    "11: Edge loop is corrupted",
    "12: Edge has no owner",
    "13: Edge twin relationship is corrupted",
    "14: Edge twin has different vertices",
    "15: Polygon edges don't meet (polygon may have multiple components)",
    "16: Cannot get domain of pedge",
    "17: Edge s is outside pedge curve domain",
    "18: Cannot get domain of edge",
    "19: Edge t is outside edge curve domain",
    "20: Cannot get domain of surface",
    "21: Edge uv is outside surface domain",
    "22: Vertex list is not a loop",
    "23: Vertex loop is corrupted",
    "24: Vertex has no incident edge",
    "25: Vertex is not present in incident edge",
};
// Position n holds the text for a return value of n from tssCompare, so the two must be changed
// together.
const char* const kTssCompare[] = {
    "0: 4 (number of valid AG_TSS_MESH ag_compare() messages)",
    "1: Meshes have different numbers of polygons",
    "2: Meshes have different numbers of edges",
    "3: Meshes have different numbers of vertices",
    "4: Meshes have different maximum subdivision levels",
};
const char* const* const kTssMessages[] = {kTssCheck, kTssCompare};

AG_TSS_MESH* asTssMesh(void* ob) {
    return static_cast<AG_TSS_MESH*>(ob);
}

// Takes the next element of a pool: from the last block while it has
// free elements, else from a new block of blockSize elements appended to
// the ring.
template <class T> T* tssTake(AG_TSS_BLOCK** ring, int blockSize) {
    // A ring's head points to its first block, so the head's prev is the last one. Looking only
    // there is enough, because a block is appended only once the last one is used up.
    AG_TSS_BLOCK* last = *ring != nullptr ? (*ring)->prev : nullptr;
    if (last == nullptr || last->free_count <= 0) {
        // A block size below 1 would give a block with no room for the element taken below, so it
        // counts as 1.
        const int capacity = blockSize > 0 ? blockSize : 1;
        auto* block = static_cast<AG_TSS_BLOCK*>(ag_alloc(sizeof(AG_TSS_BLOCK)));
        if (block == nullptr)
            return nullptr;
        block->elements = ag_alloc(sizeof(T) * static_cast<size_t>(capacity));
        if (block->elements == nullptr) {
            // The block header is not yet in the ring here, so nothing else could release it if
            // this path kept it.
            ag_dealloc(&block, sizeof(AG_TSS_BLOCK));
            return nullptr;
        }
        block->capacity = capacity;
        block->free_count = capacity;
        block->next_free = block->elements;
        agring::append(ring, block);
        last = block;
    }
    // With a block size of 20, the first take leaves free_count at 19 and next_free at element 1.
    // The twentieth take leaves 0 and null, and the next call makes a new block. The slot is
    // handed out without being set up, so each ag_tss_new_ function assigns a default value to it
    // first.
    T* e = static_cast<T*>(last->next_free);
    last->free_count--;
    last->next_free = last->free_count > 0 ? static_cast<void*>(e + 1) : nullptr;
    return e;
}

// Unlinks e from the ring at head and lowers the count. Membership is not searched for: an e that
// is linked to other elements must belong to this very ring, or the wrong count is changed.
template <class T> void tssRingRemove(T** head, T* e, int* count) {
    if (*head == nullptr || e == nullptr)
        return;
    // A self-linked element is either the ring's sole member, which empties the ring, or a new
    // element that was never added, which leaves the ring and count untouched.
    if (e->next == e) {
        if (*head == e) {
            *head = nullptr;
            *count = 0;
        }
        return;
    }
    // The head has to move on before the unlink, while e->next still names the following element.
    if (*head == e)
        *head = e->next;
    (void)agring::unlink(e);
    --*count;
}

// (u, v) outside the rectangle dom (u min, v min, u max, v max) by more
// than a distance of 1e-20 (compared squared). A point 1e-11 outside must
// fail, so the bound is a distance, not a squared distance of 1e-20 (that
// would let points up to 1e-10 outside pass).
bool tssOutsideDomain(const double* dom, double u, double v) {
    // The distance to the nearest edge of the range, 0 inside it. For a range of 0 to 1, u = 1.25
    // gives 0.25 and u = -0.5 gives 0.5. Near a corner du and dv combine into the straight-line
    // distance.
    const double du = u < dom[0] ? dom[0] - u : u > dom[2] ? u - dom[2] : 0.0;
    const double dv = v < dom[1] ? dom[1] - v : v > dom[3] ? v - dom[3] : 0.0;
    return du * du + dv * dv > 1e-40;
}

// The end record's (u, v) checked against the domain of the surface or
// face it lies on; other objects are not checked.
bool tssCheckEnd(const AG_TSS_END& end, CheckSink& s) {
    // Answers true when the whole check should stop, which is the answer of s.fail; false means
    // the end passed, was not checked, or failed while the check goes on.
    void* ob = end.object;
    const int id = ob != nullptr ? ag_class_id(ob) : 0;
    if (id != AG_SURFACE_ID && id != AG_FACE_ID)
        return false;
    double dom[4];
    if (ag_domain(ob, dom) != 0)
        return s.fail(20);
    if (!tssOutsideDomain(dom, end.u, end.v))
        return false;
    // The offending point and domain go to stdout first, flushed so that they appear ahead of
    // whatever the sink or caller reports next.
    std::printf("Object: %s\n", ag_class_name(id));
    std::printf("Parameters: %d\n", ag_num_params(ob));
    std::printf("Domain: (%g, %g) to (%g, %g)\n", dom[0], dom[1], dom[2], dom[3]);
    std::printf("Point:  (%g, %g)\n", end.u, end.v);
    std::fflush(stdout);
    return s.fail(21);
}

int tssChecks(AG_TSS_MESH* m, CheckSink& s) {
    ag_tss_renumber(m);
    if (!agobj::recordMatches(AG_TSS_MESH_ID, AG_GOB_ID, "AG_TSS_MESH", sizeof(AG_TSS_MESH)) &&
        s.fail(1))
        return s.result();
    // Polygons and their loops.
    AG_TSS_POLYGON* p = m->polygons;
    // Stays true only if the polygon walk ran its full count. After a broken walk p is not where
    // the count would have led, so the size test below would report a second, meaningless failure.
    bool walked = true;
    for (int i = 0; i < m->polygon_count; ++i) {
        if (p == nullptr || p->next == nullptr || p->prev == nullptr) {
            walked = false;
            if (s.fail(2))
                return s.result();
            break;
        }
        if (p->next->prev != p && s.fail(3))
            return s.result();
        if (p->edge_count == 0 && s.fail(4))
            return s.result();
        AG_TSS_EDGE* e = p->first_edge;
        bool loopWalked = true;
        // After edge_count steps the walk must be back at first_edge. A loop of 4 edges with a
        // stored count of 3 ends on the fourth edge and gives message 8.
        for (int k = 0; k < p->edge_count; ++k) {
            if (e == nullptr || e->pnext == nullptr || e->pprev == nullptr) {
                loopWalked = false;
                if (s.fail(5))
                    return s.result();
                break;
            }
            if (e->pnext->pprev != e && s.fail(6))
                return s.result();
            if (e->owner != p && s.fail(7))
                return s.result();
            e = e->pnext;
        }
        if (loopWalked && e != p->first_edge && s.fail(8))
            return s.result();
        p = p->next;
    }
    if (walked && p != m->polygons && s.fail(9))
        return s.result();
    // Edges.
    AG_TSS_EDGE* e = m->edges;
    for (int i = 0; i < m->edge_count; ++i) {
        // Unlike a broken polygon ring, a broken edge ring ends the check whatever the sink
        // answers, since there is no next edge to go on to.
        if (e == nullptr || e->next == nullptr || e->prev == nullptr) {
            s.fail(10);
            return s.result();
        }
        // The meeting test further down follows both pnext and pprev, so an edge lacking either is
        // reported and skipped.
        if (e->pnext == nullptr || e->pprev == nullptr) {
            if (s.fail(5))
                return s.result();
            e = e->next;
            continue;
        }
        if (e->next->prev != e && s.fail(11))
            return s.result();
        if (e->owner == nullptr && s.fail(12))
            return s.result();
        if (e->twin != nullptr) {
            if (e->twin->twin != e && s.fail(13))
                return s.result();
            // Twins run in opposite directions along the same side: an edge from vertex 3 to
            // vertex 7 needs a twin from 7 to 3. Vertices are compared by pointer, not by
            // position.
            if ((e->twin->start != e->end || e->twin->end != e->start) && s.fail(14))
                return s.result();
        }
        // Neighbours in a polygon loop must share the same vertex object; two vertices at equal
        // positions do not count as meeting.
        if ((e->start != e->pprev->end || e->end != e->pnext->start) && s.fail(15))
            return s.result();
        for (const AG_TSS_END& end : e->ends)
            if (tssCheckEnd(end, s))
                return s.result();
        e = e->next;
    }
    // Vertices.
    AG_TSS_VERTEX* v = m->vertices;
    for (int i = 0; i < m->vertex_count; ++i) {
        if (v == nullptr || v->next == nullptr) {
            s.fail(22);
            return s.result();
        }
        if (v->next->prev != v && s.fail(23))
            return s.result();
        // A vertex names just one incident edge, and it may be at either end of it.
        if (v->edge == nullptr) {
            if (s.fail(24))
                return s.result();
        } else if (v->edge->start != v && v->edge->end != v && s.fail(25)) {
            return s.result();
        }
        v = v->next;
    }
    return s.result();
}

// Answers the number of the first difference as listed in kTssCompare, or 0. Only the counts and
// the subdivision level are compared, so two meshes with different positions or connections can
// still answer 0.
int tssCompare(void* a, void* b) {
    AG_TSS_MESH* A = asTssMesh(a);
    AG_TSS_MESH* B = asTssMesh(b);
    if (A->polygon_count != B->polygon_count)
        return 1;
    if (A->edge_count != B->edge_count)
        return 2;
    if (A->vertex_count != B->vertex_count)
        return 3;
    if (A->max_level != B->max_level)
        return 4;
    return 0;
}

// The index is only meaningful after ag_tss_renumber, or inside tssRead, which numbers the
// elements itself. The answer -1 marks a missing edge in both the printout and the stream.
int tssIndexOf(const AG_TSS_EDGE* e) {
    return e != nullptr ? e->index : -1;
}

void tssPrintRef(const char* label, int index, bool present) {
    ag_print_text(label);
    if (present)
        ag_printf("%d\n", index);
    else
        ag_print_text("NULL\n");
}

int tssPrint(void* ob, int level) {
    AG_TSS_MESH* m = asTssMesh(ob);
    ag_printf("Number of polygons:        %d\n", m->polygon_count);
    ag_printf("Number of edges:           %d\n", m->edge_count);
    ag_printf("Number of vertices:        %d\n", m->vertex_count);
    ag_printf("Maximum subdivision level: %d\n", m->max_level);
    // Level 1 and below print the summary only. The full listing renumbers the mesh, so that the
    // references it prints match the headings of the elements they name.
    if (level <= 1)
        return 0;
    ag_tss_renumber(m);
    AG_TSS_POLYGON* p = m->polygons;
    for (int i = 0; i < m->polygon_count && p != nullptr; ++i, p = p->next) {
        ag_printf("Polygon %d:\n", p->index);
        ag_printf("   Subdivision level:  %d\n", p->level);
        ag_printf("   Number of edges:    %d\n", p->edge_count);
        ag_print_text("   Edges:             ");
        AG_TSS_EDGE* e = p->first_edge;
        for (int k = 0; k < p->edge_count && e != nullptr; ++k, e = e->pnext)
            ag_printf(" %d", e->index);
        ag_print_text("\n");
    }
    AG_TSS_EDGE* e = m->edges;
    for (int i = 0; i < m->edge_count && e != nullptr; ++i, e = e->next) {
        ag_printf("Edge %d:\n", e->index);
        tssPrintRef("   Next in polygon:     ", tssIndexOf(e->pnext), e->pnext != nullptr);
        tssPrintRef("   Previous in polygon: ", tssIndexOf(e->pprev), e->pprev != nullptr);
        ag_printf("   Along boundary:      %s\n", e->boundary ? "yes" : "no");
        tssPrintRef("   Owner polygon:       ", e->owner != nullptr ? e->owner->index : -1,
                    e->owner != nullptr);
        tssPrintRef("   Twin edge:           ", tssIndexOf(e->twin), e->twin != nullptr);
        ag_printf("   Start vertex:        %d (%g, %g)\n",
                  e->start != nullptr ? e->start->index : -1, e->ends[0].u, e->ends[0].v);
        ag_printf("   End vertex:          %d (%g, %g)\n", e->end != nullptr ? e->end->index : -1,
                  e->ends[1].u, e->ends[1].v);
    }
    AG_TSS_VERTEX* v = m->vertices;
    for (int i = 0; i < m->vertex_count && v != nullptr; ++i, v = v->next) {
        ag_printf("Vertex %d:\n", v->index);
        tssPrintRef("   First incident edge: ", tssIndexOf(v->edge), v->edge != nullptr);
        ag_printf("   Position:            (%g, %g, %g)\n", v->P[0], v->P[1], v->P[2]);
    }
    return 0;
}

// One edge of the stream record: references as indexes (twin + 1, vertex
// -1 for none) and the two end records' parameters.
struct TssEdgeRecord {
    int next, boundary, twin, start, end;
    // Four values per end, in the order u, v, s, t: entries 0 to 3 belong to ends[0] and 4 to 7 to
    // ends[1].
    double ends[8];
};

struct TssVertexRecord {
    // Index of the incident edge, or -1 for none.
    int edge;
    double P[3];
};

struct TssPolygonRecord {
    // The stream holds first only when count is above 0; an empty polygon takes two integers
    // instead of three and keeps first at -1.
    int level, count, first;
};

// Every count and reference is checked, and every record read, before any
// element is made: a damaged or short stream makes nothing.
int tssRead(void* stream, void* ob) {
    // Expects a new, empty mesh with its pools in place: elements are appended to the rings, while
    // stream indexes are resolved only among the elements made here.
    AG_TSS_MESH* m = asTssMesh(ob);
    int head[4];
    if (ag_fread_ints(head, 4, stream) != 4)
        return -1;
    const int np = head[0], ne = head[1], nv = head[2];
    for (int c : {np, ne, nv})
        if (c < 0 || c > kTssMaxCount)
            return -1;
    if (head[3] < 0)
        return -1;
    auto inRange = [](int i, int n) { return i >= 0 && i < n; };
    // Records are appended as they arrive instead of reserving np places, so a large count on a
    // short stream fails at the first missing record without a large allocation.
    std::vector<TssPolygonRecord> polys;
    for (int i = 0; i < np; ++i) {
        TssPolygonRecord r{0, 0, -1};
        int two[2];
        if (ag_fread_ints(two, 2, stream) != 2)
            return -1;
        r.level = two[0];
        r.count = two[1];
        // A polygon cannot use more edges than the mesh has, which also bounds the owner walk at
        // the end.
        if (r.count < 0 || r.count > ne)
            return -1;
        if (r.count > 0 && (ag_fread_ints(&r.first, 1, stream) != 1 || !inRange(r.first, ne)))
            return -1;
        polys.push_back(r);
    }
    std::vector<TssEdgeRecord> edges;
    for (int i = 0; i < ne; ++i) {
        TssEdgeRecord r{};
        int five[5];
        if (ag_fread_ints(five, 5, stream) != 5 || ag_fread_doubles(r.ends, 8, stream) != 8)
            return -1;
        r.next = five[0];
        r.boundary = five[1];
        r.twin = five[2];
        r.start = five[3];
        r.end = five[4];
        // The next reference is required, while start and end may be -1. The twin is stored plus
        // one with 0 for none, so ne itself is valid: with 4 edges, a stored 4 means edge 3.
        if (!inRange(r.next, ne) || r.twin < 0 || r.twin > ne || r.start < -1 || r.start >= nv ||
            r.end < -1 || r.end >= nv)
            return -1;
        edges.push_back(r);
    }
    std::vector<TssVertexRecord> verts;
    for (int i = 0; i < nv; ++i) {
        TssVertexRecord r{};
        if (ag_fread_ints(&r.edge, 1, stream) != 1 || ag_fread_doubles(r.P, 3, stream) != 3)
            return -1;
        if (r.edge < -1 || r.edge >= ne)
            return -1;
        verts.push_back(r);
    }
    // The block sizes come last in the stream but are still checked before anything is made.
    int blocks[3];
    if (ag_fread_ints(blocks, 3, stream) != 3)
        return -1;
    for (int b : blocks)
        if (b < 1 || b > kTssMaxBlock)
            return -1;

    // Each kind from one block, so that index k is the k-th element made.
    m->pools->polygon_block = np > 0 ? np : 1;
    m->pools->edge_block = ne > 0 ? ne : 1;
    m->pools->vertex_block = nv > 0 ? nv : 1;
    std::vector<AG_TSS_POLYGON*> P;
    std::vector<AG_TSS_EDGE*> E;
    std::vector<AG_TSS_VERTEX*> V;
    // The polygons, edges and vertices are all made before any reference is set, because a record
    // may name an element that comes later. If storage runs out here, the elements made so far
    // stay in the mesh.
    for (int i = 0; i < np; ++i) {
        AG_TSS_POLYGON* p = ag_tss_new_polygon(m);
        if (p == nullptr)
            return -1;
        p->index = i;
        ag_tss_add_polygon(m, p);
        P.push_back(p);
    }
    for (int i = 0; i < ne; ++i) {
        AG_TSS_EDGE* e = ag_tss_new_edge(m);
        if (e == nullptr)
            return -1;
        e->index = i;
        ag_tss_add_edge(m, e);
        E.push_back(e);
    }
    for (int i = 0; i < nv; ++i) {
        AG_TSS_VERTEX* v = ag_tss_new_vertex(m);
        if (v == nullptr)
            return -1;
        v->index = i;
        ag_tss_add_vertex(m, v);
        V.push_back(v);
    }
    for (int i = 0; i < ne; ++i) {
        const TssEdgeRecord& r = edges[static_cast<size_t>(i)];
        AG_TSS_EDGE* e = E[static_cast<size_t>(i)];
        // Only the forward link is stored, and the backward one is derived from it. Edges 0, 1, 2
        // with next 1, 2, 0 get pprev 2, 0, 1. This relies on each edge being the next of exactly
        // one edge.
        e->pnext = E[static_cast<size_t>(r.next)];
        e->pnext->pprev = e;
        e->boundary = r.boundary;
        e->twin = r.twin > 0 ? E[static_cast<size_t>(r.twin - 1)] : nullptr;
        e->start = r.start >= 0 ? V[static_cast<size_t>(r.start)] : nullptr;
        e->end = r.end >= 0 ? V[static_cast<size_t>(r.end)] : nullptr;
        // Only the four parameters of each end are restored; the object they refer to is not part
        // of the stream.
        for (int k = 0; k < 2; ++k) {
            e->ends[k].u = r.ends[4 * k];
            e->ends[k].v = r.ends[4 * k + 1];
            e->ends[k].s = r.ends[4 * k + 2];
            e->ends[k].t = r.ends[4 * k + 3];
        }
    }
    for (int i = 0; i < np; ++i) {
        const TssPolygonRecord& r = polys[static_cast<size_t>(i)];
        AG_TSS_POLYGON* p = P[static_cast<size_t>(i)];
        p->level = r.level;
        p->edge_count = r.count;
        p->first_edge = r.count > 0 ? E[static_cast<size_t>(r.first)] : nullptr;
        // Owners are not stored either; they are recovered by walking each polygon's loop, which
        // needs the pnext links set in the pass above.
        AG_TSS_EDGE* e = p->first_edge;
        for (int k = 0; k < r.count && e != nullptr; ++k, e = e->pnext)
            e->owner = p;
    }
    for (int i = 0; i < nv; ++i) {
        const TssVertexRecord& r = verts[static_cast<size_t>(i)];
        AG_TSS_VERTEX* v = V[static_cast<size_t>(i)];
        v->edge = r.edge >= 0 ? E[static_cast<size_t>(r.edge)] : nullptr;
        ag_v_copy(r.P, v->P, 3);
    }
    m->max_level = head[3];
    // Puts back the saved block sizes, which replace the exact-fit sizes used for loading, so that
    // later growth uses the original ones.
    m->pools->polygon_block = blocks[0];
    m->pools->edge_block = blocks[1];
    m->pools->vertex_block = blocks[2];
    return 0;
}

int tssWrite(void* ob, void* stream) {
    AG_TSS_MESH* m = asTssMesh(ob);
    // The block sizes at the end of the record come from the pools, so a mesh without them is
    // refused before anything is written.
    if (m->pools == nullptr)
        return -1;
    // References are written as indexes and tssRead numbers elements in the order they arrive, so
    // every index must equal its element's place in the ring.
    ag_tss_renumber(m);
    const int head[4] = {m->polygon_count, m->edge_count, m->vertex_count, m->max_level};
    if (ag_fwrite_ints(head, 4, stream) != 4)
        return -1;
    AG_TSS_POLYGON* p = m->polygons;
    for (int i = 0; i < m->polygon_count; ++i, p = p->next) {
        if (p == nullptr)
            return -1;
        const int rec[3] = {p->level, p->edge_count,
                            p->first_edge != nullptr ? p->first_edge->index : -1};
        // An empty polygon has no first edge to store, and tssRead expects just two integers for
        // it.
        const int n = p->edge_count > 0 ? 3 : 2;
        if (ag_fwrite_ints(rec, n, stream) != n)
            return -1;
    }
    AG_TSS_EDGE* e = m->edges;
    for (int i = 0; i < m->edge_count; ++i, e = e->next) {
        if (e == nullptr)
            return -1;
        // The order is next, boundary, twin, start, end, as tssRead takes them apart. The twin is
        // shifted by one, so edge 0 is written as 1 and 0 is left to mean none.
        const int rec[5] = {
            tssIndexOf(e->pnext), e->boundary, e->twin != nullptr ? e->twin->index + 1 : 0,
            e->start != nullptr ? e->start->index : -1, e->end != nullptr ? e->end->index : -1};
        const double ends[8] = {e->ends[0].u, e->ends[0].v, e->ends[0].s, e->ends[0].t,
                                e->ends[1].u, e->ends[1].v, e->ends[1].s, e->ends[1].t};
        if (ag_fwrite_ints(rec, 5, stream) != 5 || ag_fwrite_doubles(ends, 8, stream) != 8)
            return -1;
    }
    AG_TSS_VERTEX* v = m->vertices;
    for (int i = 0; i < m->vertex_count; ++i, v = v->next) {
        if (v == nullptr)
            return -1;
        const int edge = tssIndexOf(v->edge);
        if (ag_fwrite_ints(&edge, 1, stream) != 1 || ag_fwrite_doubles(v->P, 3, stream) != 3)
            return -1;
    }
    const int blocks[3] = {m->pools->polygon_block, m->pools->edge_block, m->pools->vertex_block};
    return ag_fwrite_ints(blocks, 3, stream) == 3 ? 0 : -1;
}

// The box of the vertex positions, computed when missing or stale; null
// for a mesh without vertices (its box stays not computed).
AG_BOX* tssBox(AG_TSS_MESH* m) {
    if (m->box == nullptr) {
        m->box = ag_box_new(3);
        if (m->box == nullptr)
            return nullptr;
        agobj::markBoxStale(m->box);
    }
    // A minimum above the maximum is the mark of a stale box. Code that writes to a vertex's P
    // directly must reset the box itself, or the old corners are returned.
    if (m->box->min[0] > m->box->max[0]) {
        AG_TSS_VERTEX* v = m->vertices;
        if (v == nullptr)
            return nullptr;
        for (int i = 0; i < m->vertex_count && v != nullptr; ++i, v = v->next)
            for (int k = 0; k < 3; ++k) {
                // The first vertex overwrites both corners, because a stale box holds no usable
                // values to compare with.
                if (i == 0 || v->P[k] < m->box->min[k])
                    m->box->min[k] = v->P[k];
                if (i == 0 || v->P[k] > m->box->max[k])
                    m->box->max[k] = v->P[k];
            }
    }
    return m->box;
}

AG_CLASS_RECORD gTssMeshRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_GOB_ID;
    r.name = "AG_TSS_MESH";
    r.size = static_cast<int>(sizeof(AG_TSS_MESH));
    r.messages = kTssMessages;
    // Both check entries run the same tests; only the sink differs, built here without reporting
    // and below with it at the caller's level.
    r.check = [](void* ob) {
        CheckSink s(ob, false, 0);
        return tssChecks(asTssMesh(ob), s);
    };
    r.check_report = [](void* ob, int level) {
        CheckSink s(ob, true, level);
        return tssChecks(asTssMesh(ob), s);
    };
    r.compare = tssCompare;
    // The content is not copied: a copy is an empty mesh with the same
    // block sizes, which is what the tessellators that copy meshes expect.
    r.copy = [](void* ob) -> void* {
        const AG_TSS_POOLS* pools = asTssMesh(ob)->pools;
        return pools != nullptr
                   ? ag_tss_mesh_new(pools->polygon_block, pools->edge_block, pools->vertex_block)
                   : ag_tss_mesh_new(20, 40, 20);
    };
    r.create = []() -> void* { return ag_tss_mesh_new(20, 40, 20); };
    // The mesh is freed through a typed local pointer, so the caller's own pointer has to be
    // cleared separately.
    r.free = [](void** obp) {
        auto* m = asTssMesh(*obp);
        ag_tss_mesh_free(&m);
        *obp = nullptr;
        return 0;
    };
    r.print = tssPrint;
    r.read = tssRead;
    r.write = tssWrite;
    r.next = agobj::noObject;
    r.prev = agobj::noObject;
    r.owner = agobj::noObject;
    r.child = agobj::noChild;
    r.num_children = agobj::noChildren;
    r.size_of = [](void*) { return size_t{0}; };
    r.draw = agobj::zeroOp;
    r.box_of = [](void* ob) { return tssBox(asTssMesh(ob)); };
    r.box_reset = [](void* ob) {
        agobj::markBoxStale(asTssMesh(ob)->box);
        return 0;
    };
    // Without vertices there is no box: the answer is -1 and min and max are left as they were.
    r.box_get = [](void* ob, double* min, double* max) {
        AG_BOX* box = tssBox(asTssMesh(ob));
        if (box == nullptr)
            return -1;
        agobj::copyCorners(box, min, max, 3);
        return 0;
    };
    // Creates the box when there is none, even for a mesh without vertices. The given corners are
    // kept until the box is next marked stale.
    r.box_set = [](void* ob, const double* min, const double* max) {
        AG_TSS_MESH* m = asTssMesh(ob);
        if (m->box == nullptr && (m->box = ag_box_new(3)) == nullptr)
            return -1;
        agobj::storeCorners(m->box, min, max, 3);
        return 0;
    };
    r.dim = [](void*) { return 3; };
    // Moving or reshaping the mesh is not supported: these four answer -1 and leave it unchanged.
    r.mirror = [](void*, const double*, const double*) { return -1; };
    r.scale = [](void*, const double*, double) { return -1; };
    r.transform = [](void*, double* const*) { return -1; };
    r.translate = [](void*, const double*) { return -1; };
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_tss_mesh_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_TSS_MESH_ID, AG_GOB_ID, &gTssMeshRecord);
}

// Makes an empty mesh; no element block is allocated until the first element is asked for. Sizes
// below 1 become 1. Answers null when either the mesh or its pools cannot be had, and keeps
// nothing in that case.
AG_TSS_MESH* ag_tss_mesh_new(int polygonBlock, int edgeBlock, int vertexBlock) {
    auto* m = static_cast<AG_TSS_MESH*>(ag_alloc(sizeof(AG_TSS_MESH)));
    if (m == nullptr)
        return nullptr;
    *m = AG_TSS_MESH{};
    m->id = AG_TSS_MESH_ID;
    m->pools = static_cast<AG_TSS_POOLS*>(ag_alloc(sizeof(AG_TSS_POOLS)));
    if (m->pools == nullptr) {
        ag_dealloc(&m, sizeof(AG_TSS_MESH));
        return nullptr;
    }
    *m->pools = AG_TSS_POOLS{};
    m->pools->polygon_block = polygonBlock > 0 ? polygonBlock : 1;
    m->pools->edge_block = edgeBlock > 0 ? edgeBlock : 1;
    m->pools->vertex_block = vertexBlock > 0 ? vertexBlock : 1;
    return m;
}

// The new polygon is not yet part of the mesh; ag_tss_add_polygon does that. Its storage is a slot
// within a pool block, so it must not be freed on its own.
AG_TSS_POLYGON* ag_tss_new_polygon(AG_TSS_MESH* mesh) {
    if (mesh == nullptr || mesh->pools == nullptr)
        return nullptr;
    auto* p = tssTake<AG_TSS_POLYGON>(&mesh->pools->polygons, mesh->pools->polygon_block);
    if (p == nullptr)
        return nullptr;
    *p = AG_TSS_POLYGON{};
    p->next = p->prev = p;
    return p;
}

AG_TSS_EDGE* ag_tss_new_edge(AG_TSS_MESH* mesh) {
    if (mesh == nullptr || mesh->pools == nullptr)
        return nullptr;
    auto* e = tssTake<AG_TSS_EDGE>(&mesh->pools->edges, mesh->pools->edge_block);
    if (e == nullptr)
        return nullptr;
    *e = AG_TSS_EDGE{};
    // An edge sits in two separate rings: next and prev link all edges of the mesh, pnext and
    // pprev the loop around one polygon. ag_tss_add_edge joins only the first, so the caller must
    // link the loop.
    e->next = e->prev = e->pnext = e->pprev = e;
    return e;
}

AG_TSS_VERTEX* ag_tss_new_vertex(AG_TSS_MESH* mesh) {
    if (mesh == nullptr || mesh->pools == nullptr)
        return nullptr;
    auto* v = tssTake<AG_TSS_VERTEX>(&mesh->pools->vertices, mesh->pools->vertex_block);
    if (v == nullptr)
        return nullptr;
    *v = AG_TSS_VERTEX{};
    v->next = v->prev = v;
    v->extra_far = -10000000.0;
    return v;
}

// The polygon must not be in a ring already: this is not tested, and adding it twice would raise
// the count for a single element.
void ag_tss_add_polygon(AG_TSS_MESH* mesh, AG_TSS_POLYGON* polygon) {
    if (mesh == nullptr || polygon == nullptr)
        return;
    agring::append(&mesh->polygons, polygon);
    mesh->polygon_count++;
}

void ag_tss_add_edge(AG_TSS_MESH* mesh, AG_TSS_EDGE* edge) {
    if (mesh == nullptr || edge == nullptr)
        return;
    agring::append(&mesh->edges, edge);
    mesh->edge_count++;
}

void ag_tss_add_vertex(AG_TSS_MESH* mesh, AG_TSS_VERTEX* vertex) {
    if (mesh == nullptr || vertex == nullptr)
        return;
    agring::append(&mesh->vertices, vertex);
    mesh->vertex_count++;
    agobj::markBoxStale(mesh->box); // the kept box no longer holds every vertex
}

// The element comes first and the mesh second, the reverse of the add functions. The polygon's
// edges are left in the mesh and still name it as their owner.
void ag_tss_remove_polygon(AG_TSS_POLYGON* polygon, AG_TSS_MESH* mesh) {
    if (mesh != nullptr)
        tssRingRemove(&mesh->polygons, polygon, &mesh->polygon_count);
}

// Takes the edge out of the mesh ring only. Its polygon loop, its twin, and any first_edge or
// vertex that names it still point to it and must be updated by the caller.
void ag_tss_remove_edge(AG_TSS_EDGE* edge, AG_TSS_MESH* mesh) {
    if (mesh != nullptr)
        tssRingRemove(&mesh->edges, edge, &mesh->edge_count);
}

void ag_tss_remove_vertex(AG_TSS_VERTEX* vertex, AG_TSS_MESH* mesh) {
    if (mesh == nullptr)
        return;
    tssRingRemove(&mesh->vertices, vertex, &mesh->vertex_count);
    // The removed vertex may have been the one that set a corner of the box, so the box has to be
    // computed again from those left.
    agobj::markBoxStale(mesh->box);
}

// Sets each index to the element's place in its ring, counted from 0 separately per kind. After
// the middle of three edges is removed, the last goes from 2 to 1, so an index must not be kept
// across changes to the mesh.
void ag_tss_renumber(AG_TSS_MESH* mesh) {
    if (mesh == nullptr)
        return;
    int i = 0;
    AG_TSS_POLYGON* p = mesh->polygons;
    for (i = 0; i < mesh->polygon_count && p != nullptr; ++i, p = p->next)
        p->index = i;
    AG_TSS_EDGE* e = mesh->edges;
    for (i = 0; i < mesh->edge_count && e != nullptr; ++i, e = e->next)
        e->index = i;
    AG_TSS_VERTEX* v = mesh->vertices;
    for (i = 0; i < mesh->vertex_count && v != nullptr; ++i, v = v->next)
        v->index = i;
}

// Makes a parameter record with its default values; null when storage cannot be had.
AG_TSS_PARAMS* ag_tss_params_new() {
    auto* p = static_cast<AG_TSS_PARAMS*>(ag_alloc(sizeof(AG_TSS_PARAMS)));
    if (p == nullptr)
        return nullptr;
    *p = AG_TSS_PARAMS{};
    p->setting0 = 1;
    p->setting1[0] = p->setting2[0] = 2;
    p->setting1[1] = p->setting2[1] = 5;
    p->setting3[0] = 0.001;
    p->setting3[1] = 0.1;
    p->setting4[0] = 100;
    p->setting4[1] = 5;
    p->setting5 = 0.99;
    return p;
}

// Unlinks the element at the head of a ring of any element type and stores what the unlink answers
// as the new head. An empty ring is left alone. The element is not freed and no count is lowered,
// so a mesh's own rings need the ag_tss_remove_ functions instead.
void ag_tss_ring_pop(void** ring) {
    // Every ring element starts with its next and prev links.
    struct Links {
        // The order and position of these two links must match the start of every element type
        // passed in, since the cast relies on that layout.
        Links* next;
        Links* prev;
    };
    if (ring == nullptr || *ring == nullptr)
        return;
    *ring = agring::unlink(static_cast<Links*>(*ring));
}
