/*
 * Implements the operation table and the public functions of a triangle mesh held as three rings
 * of vertices, edges and faces. The elements also refer to one another: edges to their two
 * vertices and their faces, vertices to their edges, faces to their three edges. Freeing and
 * copying therefore follow these links as well as the rings. The other operations mostly walk the
 * rings and call the generic operation on each element. The kept box is a cache over the vertex
 * coordinates, marked stale when the mesh moves and rebuilt by meshBox.
 */
#include "Components/Geometry/Objects/agMesh.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Objects/agMeshPrivate.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using agobj::CheckSink;

const char* const kMeshCheck[] = {
    "0: 4 (number of valid AG_MESH ag_check() messages)",
    "1: The AG_MESH object class record is corrupt.",
    "2: mesh contains a bad vertex",
    "3: mesh contains a bad edge",
    "4: mesh contains a bad face",
};
const char* const kMeshCompare[] = {
    "0: 6 (number of valid AG_MESH ag_compare() messages)",
    "1: vertices differ",
    "2: edges differ",
    "3: faces differ",
    "4: different number of vertices",
    "5: different number of edges",
    "6: different number of faces",
};
const char* const* const kMeshMessages[] = {kMeshCheck, kMeshCompare};

AG_MESH* asMesh(void* ob) {
    return static_cast<AG_MESH*>(ob);
}

/// The members of a ring from its head, stopping where it fails to close.
template <class T> std::vector<T*> members(T* head) {
    // The result is a snapshot, so meshFree can release elements without reading next from one
    // that is already gone.
    std::vector<T*> out;
    for (T* m = head; m != nullptr;) {
        out.push_back(m);
        m = m->next;
        // The size limit ends the walk when the ring loops back to a member other than the head.
        if (m == head || out.size() > (1u << 28))
            break;
    }
    return out;
}

// Relies on the ring coming back to its head or ending in null; an empty ring gives 0.
template <class T> int ringCount(T* head) {
    int n = 0;
    for (T* m = head; m != nullptr;) {
        ++n;
        m = m->next;
        if (m == head)
            break;
    }
    return n;
}

// True means that the sink wants the check to end, not merely that a fault was found; failure is
// the message number in kMeshCheck.
template <class T> bool ringCheck(T* head, int failure, CheckSink& s) {
    for (T* m = head; m != nullptr;) {
        if (ag_check(m) != 0 && s.fail(failure))
            return true;
        m = m->next;
        if (m == head)
            break;
    }
    return false;
}

int meshChecks(AG_MESH* mesh, CheckSink& s) {
    if (!agobj::recordMatches(AG_MESH_ID, AG_GOB_ID, "AG_MESH", sizeof(AG_MESH)) && s.fail(1))
        return s.result();
    if (ringCheck(mesh->vertex, 2, s) || ringCheck(mesh->edge, 3, s))
        return s.result();
    // Nothing follows the faces, so the answer is not needed here; the sink holds the result.
    ringCheck(mesh->face, 4, s);
    return s.result();
}

// Rings walked together from their heads: a pair that differs gives
// differ, the second ring ending sooner or later gives count.
template <class T> int ringCompare(T* a, T* b, int differ, int count) {
    if (a == nullptr)
        return 0;
    if (b == nullptr)
        return count;
    T *x = a, *y = b;
    for (;;) {
        if (ag_compare(x, y) != 0)
            return differ;
        x = x->next;
        y = y->next;
        // A ring ends where it returns to its own head or reaches null. With three vertices
        // against four that begin alike, three pairs match, then only the first ring has ended,
        // and count is returned. A differing pair met earlier hides a difference in number.
        const bool endA = x == a || x == nullptr, endB = y == b || y == nullptr;
        if (endA != endB)
            return count;
        if (endA)
            return 0;
    }
}

// Returns the index of the matching text in kMeshCompare. Vertices come first, then edges, then
// faces, so a difference in one kind hides those in the kinds after it.
int meshCompare(void* a, void* b) {
    AG_MESH* A = asMesh(a);
    AG_MESH* B = asMesh(b);
    if (int r = ringCompare(A->vertex, B->vertex, 1, 4); r != 0)
        return r;
    if (int r = ringCompare(A->edge, B->edge, 2, 5); r != 0)
        return r;
    return ringCompare(A->face, B->face, 3, 6);
}

void* meshCreate() {
    auto* mesh = static_cast<AG_MESH*>(ag_alloc(sizeof(AG_MESH)));
    if (mesh == nullptr)
        return nullptr;
    *mesh = AG_MESH{};
    mesh->id = AG_MESH_ID;
    return mesh;
}

// Everything goes at once: the rings and whatever their elements still
// reach, so elements that lost their place in a ring are not leaked.
int meshFree(void** obp) {
    AG_MESH* mesh = asMesh(*obp);
    ag_box_free(&mesh->box, 3);
    std::vector<AG_MESHVERTEX*> vs = members(mesh->vertex);
    std::vector<AG_MESHEDGE*> es = members(mesh->edge);
    std::vector<AG_MESHFACE*> fs = members(mesh->face);
    // A vertex or edge table may hold this marker in place of an element; it must not be collected
    // or released.
    void* done = agmesh::doneMarker();
    for (AG_MESHVERTEX* v : vs)
        for (unsigned i = 0; v->edge != nullptr && i < v->edgecnt; ++i)
            if (v->edge[i] != nullptr && static_cast<void*>(v->edge[i]) != done)
                es.push_back(v->edge[i]);
    // The same edge is usually found several times and must be released once. A lone triangle
    // gives 3 edges from the ring and 6 from its vertices, which shrink to 3. This list has to be
    // complete before the next loop, which finds faces through the edges.
    std::sort(es.begin(), es.end());
    es.erase(std::unique(es.begin(), es.end()), es.end());
    for (AG_MESHEDGE* e : es)
        for (unsigned i = 0; e->face != nullptr && i < e->facecnt; ++i)
            if (e->face[i] != nullptr && static_cast<void*>(e->face[i]) != done)
                fs.push_back(e->face[i]);
    std::sort(fs.begin(), fs.end());
    fs.erase(std::unique(fs.begin(), fs.end()), fs.end());
    // The first release comes only after everything is collected, because the links followed above
    // lie in the elements being released.
    for (AG_MESHFACE* f : fs)
        agmesh::faceRelease(f);
    for (AG_MESHEDGE* e : es)
        agmesh::edgeRelease(e);
    for (AG_MESHVERTEX* v : vs)
        agmesh::vertexRelease(v);
    ag_dealloc(obp, sizeof(AG_MESH));
    return 0;
}

// The tallies meshPrint shows. The first group sorts vertices by their number of edges and the
// directions of these, the second sorts edges by their number of faces. meshStats puts each vertex
// and each edge into exactly one of them.
struct MeshStats {
    int isolated = 0, start = 0, end = 0, bad1 = 0, through = 0, outwards = 0, inwards = 0,
        bad2 = 0, three = 0, more = 0;
    int badFace = 0, wire = 0, boundary = 0, oriented = 0, unoriented = 0, edge3 = 0, edge4 = 0;
};

// The direction in which face f runs edge e: 1 forwards, -1 backwards, 0
// when it does not use it.
int runsAlong(const AG_MESHFACE* f, const AG_MESHEDGE* e) {
    for (int k = 0; f != nullptr && k < 3; ++k)
        if (f->edge[k] == e)
            return agmesh::reversed(f, k) ? -1 : 1;
    return 0;
}

MeshStats meshStats(AG_MESH* mesh) {
    MeshStats st;
    for (AG_MESHVERTEX* v : members(mesh->vertex)) {
        // A missing edge table counts as no edges, whatever edgecnt says.
        const unsigned n = v->edge == nullptr ? 0 : v->edgecnt;
        if (n == 0) {
            ++st.isolated;
        } else if (n == 1) {
            AG_MESHEDGE* e = v->edge[0];
            // An edge runs from vertex[0] to vertex[1], so v is a start or an end by the slot it
            // occupies. An edge that names v in neither slot is counted as bad.
            if (e != nullptr && e->vertex[0] == v)
                ++st.start;
            else if (e != nullptr && e->vertex[1] == v)
                ++st.end;
            else
                ++st.bad1;
        } else if (n == 2) {
            AG_MESHEDGE* a = v->edge[0];
            AG_MESHEDGE* b = v->edge[1];
            const bool aEnds = a != nullptr && a->vertex[1] == v;
            const bool aStarts = a != nullptr && a->vertex[0] == v;
            const bool bEnds = b != nullptr && b->vertex[1] == v;
            const bool bStarts = b != nullptr && b->vertex[0] == v;
            // One edge arriving and one leaving is tested first, so an edge with v at both ends
            // counts as passing through when the other edge touches v as well.
            if ((aEnds && bStarts) || (aStarts && bEnds))
                ++st.through;
            else if (aStarts && bStarts)
                ++st.outwards;
            else if (aEnds && bEnds)
                ++st.inwards;
            else
                ++st.bad2;
        } else if (n == 3) {
            ++st.three;
        } else {
            ++st.more;
        }
    }
    for (AG_MESHEDGE* e : members(mesh->edge)) {
        const unsigned n = e->face == nullptr ? 0 : e->facecnt;
        if (n == 0) {
            ++st.wire;
        } else if (n == 1) {
            ++st.boundary;
        } else if (n == 2) {
            // Two neighbouring faces with the same orientation run their shared edge in opposite
            // directions: 1 and -1 count as oriented, 1 and 1 as non-oriented. A 0 means that the
            // face does not list this edge.
            const int a = runsAlong(e->face[0], e), b = runsAlong(e->face[1], e);
            if (a == 0 || b == 0)
                ++st.badFace;
            else if (a != b)
                ++st.oriented;
            else
                ++st.unoriented;
        } else if (n == 3) {
            ++st.edge3;
        } else {
            ++st.edge4;
        }
    }
    return st;
}

// Detail 0 prints nothing, 1 the summary, and higher values also each element with detail - 2, so
// detail 2 hands the elements 0.
int meshPrint(void* ob, int detail) {
    if (detail == 0)
        return 0;
    AG_MESH* mesh = asMesh(ob);
    // The box is printed as it stands; it is neither computed nor refreshed for this.
    if (mesh->box != nullptr)
        ag_box_print(mesh->box, 3);
    const MeshStats st = meshStats(mesh);
    const int nv = ringCount(mesh->vertex), ne = ringCount(mesh->edge), nf = ringCount(mesh->face);
    // The text is passed as an argument to %s, so it is printed as it is and not read as a format.
    struct Line {
        int count;
        const char* format;
    };
    ag_printf("%u vertices\n", static_cast<unsigned>(nv));
    const Line vertexLines[] = {
        {st.isolated, " isolated   *\n"},
        {st.start, " start  *--->---\n"},
        {st.end, " end    --->---*\n"},
        {st.bad1, " bad vertices with edgecnt = 1\n"},
        {st.through, " middle --->---*--->---\n"},
        {st.outwards, " middle ---<---*--->---\n"},
        {st.inwards, " middle --->---*---<---\n"},
        {st.bad2, " bad vertices with edgecnt = 2\n"},
        {st.three, " vertices with three edges.\n"},
        {st.more, " vertices with four or more edges.\n"},
    };
    // Tallies of zero are left out, so a printed bad line points to a real finding.
    for (const Line& l : vertexLines)
        if (l.count != 0)
            ag_printf("  %3d%s", l.count, l.format);
    ag_printf("%u edges\n", static_cast<unsigned>(ne));
    const Line edgeLines[] = {
        {st.badFace, " edges with a bad face attached.\n"},
        {st.wire, " wire edges.\n"},
        {st.boundary, " manifold boundary edges (one face)\n"},
        {st.oriented, " oriented manifold interior edges (two faces)\n"},
        {st.unoriented, " non-oriented manifold interior edges (two faces)\n"},
        {st.edge3, " edges with three faces.\n"},
        {st.edge4, " edges with four or more faces.\n"},
    };
    for (const Line& l : edgeLines)
        if (l.count != 0)
            ag_printf("  %3d%s", l.count, l.format);
    // Vertices minus edges plus faces: a tetrahedron gives 4 - 6 + 4 = 2.
    ag_printf("%u faces\nEuler Number: %d\n", static_cast<unsigned>(nf), nv - ne + nf);
    if (detail == 1)
        return 0;
    int result = 0;
    int i = 0;
    for (AG_MESHVERTEX* v : members(mesh->vertex)) {
        ag_printf("Mesh Vertex #%3d ", ++i);
        // Results are gathered with |=, so one failing element does not keep the rest from being
        // printed; any failure becomes -1 at the end.
        result |= ag_print(v, detail - 2);
    }
    i = 0;
    for (AG_MESHEDGE* e : members(mesh->edge)) {
        ag_printf("Mesh Edge #%3d ", ++i);
        result |= ag_print(e, detail - 2);
    }
    i = 0;
    for (AG_MESHFACE* f : members(mesh->face)) {
        ag_printf("Mesh Face #%3d ", ++i);
        result |= ag_print(f, detail - 2);
    }
    return result != 0 ? -1 : 0;
}

AG_BOX* meshBox(void* ob) {
    AG_MESH* mesh = asMesh(ob);
    // Without vertices there is no box, even if one was stored before.
    if (mesh->vertex == nullptr)
        return nullptr;
    if (ag_box_valid(mesh->box))
        return mesh->box;
    if (mesh->box == nullptr && (mesh->box = ag_box_new(3)) == nullptr)
        return nullptr;
    // The first vertex overwrites whatever the box held, stale values included, and the later ones
    // widen it. With x values 2, then -1, min goes from 2 to -1 and max stays 2.
    bool first = true;
    for (AG_MESHVERTEX* v : members(mesh->vertex)) {
        for (int i = 0; i < 3; ++i) {
            const double x = v->coords[i];
            if (first || x < mesh->box->min[i])
                mesh->box->min[i] = x;
            if (first || x > mesh->box->max[i])
                mesh->box->max[i] = x;
        }
        first = false;
    }
    return mesh->box;
}

// Every face, then every edge, then every vertex; only the vertices move.
template <class Op> int meshForEach(AG_MESH* mesh, Op op) {
    int result = 0;
    for (AG_MESHFACE* f : members(mesh->face))
        result |= op(f);
    for (AG_MESHEDGE* e : members(mesh->edge))
        result |= op(e);
    for (AG_MESHVERTEX* v : members(mesh->vertex))
        result |= op(v);
    // Done even when an element failed, because others may have moved already; there is no way
    // back to the earlier positions.
    agobj::markBoxStale(mesh->box);
    return result != 0 ? -1 : 0;
}

// The parent, name and size must agree with what meshChecks hands to recordMatches. Most entries
// are small lambdas that cast the object and pass it on to the functions above.
AG_CLASS_RECORD gMeshRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_GOB_ID;
    r.name = "AG_MESH";
    r.size = static_cast<int>(sizeof(AG_MESH));
    r.messages = kMeshMessages;
    // Runs the same checks as check_report below; only the arguments of the sink differ.
    r.check = [](void* ob) {
        CheckSink s(ob, false, 0);
        return meshChecks(asMesh(ob), s);
    };
    r.check_report = [](void* ob, int level) {
        CheckSink s(ob, true, level);
        return meshChecks(asMesh(ob), s);
    };
    r.compare = meshCompare;
    r.copy = [](void* ob) -> void* { return ag_mesh_copy(asMesh(ob)); };
    r.create = meshCreate;
    r.free = meshFree;
    r.print = meshPrint;
    // A mesh is not streamed: its elements are, one by one.
    r.read = [](void*, void*) { return -1; };
    r.write = [](void*, void*) { return -1; };
    r.next = agobj::noObject;
    r.prev = agobj::noObject;
    r.owner = agobj::noObject;
    // The children are the heads of the three rings, not single elements: 0 vertices, 1 edges, 2
    // faces. The rest of a ring is reached through next. An empty ring gives null, although
    // num_children still answers 3.
    r.child = [](void* ob, int i) -> void* {
        AG_MESH* mesh = asMesh(ob);
        return i == 0   ? static_cast<void*>(mesh->vertex)
               : i == 1 ? static_cast<void*>(mesh->edge)
               : i == 2 ? static_cast<void*>(mesh->face)
                        : nullptr;
    };
    r.num_children = [](void*) { return 3; };
    // Adds up the mesh record and the elements in the rings; the kept box is not counted.
    r.size_of = [](void* ob) {
        AG_MESH* mesh = asMesh(ob);
        size_t size = sizeof(AG_MESH);
        for (AG_MESHVERTEX* v : members(mesh->vertex))
            size += ag_size(v);
        for (AG_MESHEDGE* e : members(mesh->edge))
            size += ag_size(e);
        for (AG_MESHFACE* f : members(mesh->face))
            size += ag_size(f);
        return size;
    };
    r.draw = [](void* ob) {
        AG_MESH* mesh = asMesh(ob);
        int result = 0;
        for (AG_MESHEDGE* e : members(mesh->edge))
            result |= ag_draw(e);
        // Vertices that have edges are left to the edge drawing, so only isolated ones are drawn
        // by themselves. Faces are not drawn separately.
        for (AG_MESHVERTEX* v : members(mesh->vertex))
            if (v->edgecnt == 0)
                result |= ag_draw(v);
        return result != 0 ? -1 : 0;
    };
    r.box_of = meshBox;
    r.box_reset = [](void* ob) {
        agobj::markBoxStale(asMesh(ob)->box);
        return 0;
    };
    r.box_get = [](void* ob, double* min, double* max) {
        AG_BOX* box = meshBox(ob);
        if (box == nullptr)
            return -1;
        agobj::copyCorners(box, min, max, 3);
        return 0;
    };
    // The corners are stored without looking at the vertices, and this works on an empty mesh too,
    // but meshBox still answers null until there is a vertex.
    r.box_set = [](void* ob, const double* min, const double* max) {
        AG_MESH* mesh = asMesh(ob);
        if (mesh->box == nullptr && (mesh->box = ag_box_new(3)) == nullptr)
            return -1;
        agobj::storeCorners(mesh->box, min, max, 3);
        return 0;
    };
    r.dim = [](void*) { return 3; };
    r.mirror = [](void* ob, const double* P, const double* N) {
        return meshForEach(asMesh(ob), [&](void* el) { return ag_mirror(el, P, N); });
    };
    r.scale = [](void* ob, const double* P, double s) {
        return meshForEach(asMesh(ob), [&](void* el) { return ag_scale(el, P, s); });
    };
    r.transform = [](void* ob, double* const* rows) {
        return meshForEach(asMesh(ob), [&](void* el) { return ag_transform(el, rows); });
    };
    r.translate = [](void* ob, const double* V) {
        return meshForEach(asMesh(ob), [&](void* el) { return ag_translate(el, V); });
    };
    return r;
}();

// A label of 0 leaves the element's own label as it is. Once in the ring the element belongs to
// the mesh, since meshFree releases every member.
template <class T> int addToRing(T* el, int label, AG_MESH* mesh, T** head) {
    if (el == nullptr || mesh == nullptr)
        return -1;
    if (label != 0)
        el->label = label;
    agmesh::append(head, el);
    return 0;
}

// Labels run from 1 in ring order, starting at the head.
template <class T> void renumber(T* head) {
    int n = 0;
    for (T* m = head; m != nullptr;) {
        m->label = ++n;
        m = m->next;
        if (m == head)
            break;
    }
}

// A table from source elements to their copies, hashed by source address
// (open addressing, at most half full): the source keeps its labels while
// the copy is relinked. Tables of up to 1024 elements live on the stack.
template <class T> class CopyTable {
public:
    struct Entry {
        const T* from;
        T* to;
    };
    // The capacity doubles from 16 until it is at least 2 * n, so it stays a power of two and cap_
    // - 1 works as an index mask. For n = 20 it becomes 64; n = 1024 gives 2048, which still fits
    // stack_, and n = 1025 gives 4096 from the heap.
    explicit CopyTable(size_t n) {
        while (cap_ < 2 * n)
            cap_ *= 2;
        if (cap_ > kStack) {
            heap_ = static_cast<Entry*>(ag_alloc(cap_ * sizeof(Entry)));
            // A failed allocation leaves entries_ null, so ok() must be asked before set or find
            // is used.
            entries_ = heap_;
        }
        if (entries_ != nullptr)
            std::fill(entries_, entries_ + cap_, Entry{nullptr, nullptr});
    }
    ~CopyTable() {
        if (heap_ != nullptr)
            ag_dealloc(&heap_, cap_ * sizeof(Entry));
    }
    // entries_ can point into the object's own stack_, so a member-wise copy would refer to the
    // other table's storage, or free the same heap block twice.
    CopyTable(const CopyTable&) = delete;
    CopyTable& operator=(const CopyTable&) = delete;
    bool ok() const { return entries_ != nullptr; }
    // Steps on from the hashed slot to a free one or to the same source, whose entry is then
    // replaced. A null source must not be passed, as null marks a free slot.
    void set(const T* from, T* to) {
        size_t i = slot(from);
        while (entries_[i].from != nullptr && entries_[i].from != from)
            i = (i + 1) & (cap_ - 1);
        entries_[i] = Entry{from, to};
    }
    // Gives null for a null source and for one that was never set, so a link to something outside
    // the source's rings becomes null in the copy. The search ends because at least half of the
    // slots are free.
    T* find(const T* from) const {
        if (from == nullptr)
            return nullptr;
        for (size_t i = slot(from);; i = (i + 1) & (cap_ - 1)) {
            if (entries_[i].from == from)
                return entries_[i].to;
            if (entries_[i].from == nullptr)
                return nullptr;
        }
    }

private:
    // The shift by 3 drops address bits that are the same for 8-byte aligned elements. Multiplying
    // by a large odd number spreads neighbouring addresses, and the second shift brings better
    // mixed bits down to where the mask picks them.
    size_t slot(const T* p) const {
        const auto x = reinterpret_cast<uintptr_t>(p) >> 3;
        return static_cast<size_t>((x * 0x9E3779B97F4A7C15ull) >> 20) & (cap_ - 1);
    }
    // With 8-byte pointers this is 32 KiB per table, and ag_mesh_copy has three of them, so it
    // needs about 96 KiB of stack whatever the size of the mesh.
    static constexpr size_t kStack = 2048;
    Entry stack_[kStack];
    Entry* heap_ = nullptr;
    Entry* entries_ = stack_;
    size_t cap_ = 16;
};

} // namespace

AG_CLASS_RECORD** ag_mesh_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_MESH_ID, AG_GOB_ID, &gMeshRecord);
}

int ag_mesh_add_vertex(AG_MESHVERTEX* v, int label, AG_MESH* mesh) {
    // A null mesh has no head to point to; addToRing tests mesh before it touches head and returns
    // -1.
    return addToRing(v, label, mesh, mesh == nullptr ? nullptr : &mesh->vertex);
}

int ag_mesh_add_edge(AG_MESHEDGE* e, int label, AG_MESH* mesh) {
    return addToRing(e, label, mesh, mesh == nullptr ? nullptr : &mesh->edge);
}

int ag_mesh_add_face(AG_MESHFACE* f, int label, AG_MESH* mesh) {
    return addToRing(f, label, mesh, mesh == nullptr ? nullptr : &mesh->face);
}

// Kind 0 counts vertices, 1 edges and 2 faces by walking the ring, so the cost grows with the
// mesh. Kind 3 is accepted and always gives 0; other kinds and a null mesh give -1.
int ag_mesh_count(AG_MESH* mesh, int kind) {
    if (mesh == nullptr)
        return -1;
    switch (kind) {
    case 0:
        return ringCount(mesh->vertex);
    case 1:
        return ringCount(mesh->edge);
    case 2:
        return ringCount(mesh->face);
    case 3:
        return 0;
    default:
        return -1;
    }
}

// Renumbers the rings named by v, e and f. A repeated letter is skipped and sets 1, an unknown one
// sets 2, and the last of these stays: "vvx" gives 2 and "xvv" gives 1, each renumbering the
// vertices once.
int ag_mesh_relabel(AG_MESH* mesh, const char* letters) {
    if (mesh == nullptr)
        return -1;
    if (letters == nullptr)
        letters = "vefr";
    bool used[3] = {false, false, false};
    int result = 0;
    for (const char* c = letters; *c != '\0'; ++c) {
        const int k = *c == 'v' ? 0 : *c == 'e' ? 1 : *c == 'f' ? 2 : -1;
        if (k < 0) {
            result = 2;
            continue;
        }
        if (used[k]) {
            result = 1;
            continue;
        }
        used[k] = true;
        if (k == 0)
            renumber(mesh->vertex);
        else if (k == 1)
            renumber(mesh->edge);
        else
            renumber(mesh->face);
    }
    return result;
}

// Copies the elements ring by ring and redirects their links through the tables. Links can be set
// only once their targets exist, which fixes the order: vertices, edges, the vertices' edge
// tables, faces, the edges' face tables. The copy is labelled from 1 in ring order and starts
// without a box.
AG_MESH* ag_mesh_copy(AG_MESH* src) {
    if (src == nullptr)
        return nullptr;
    const std::vector<AG_MESHVERTEX*> vs = members(src->vertex);
    const std::vector<AG_MESHEDGE*> es = members(src->edge);
    const std::vector<AG_MESHFACE*> fs = members(src->face);
    CopyTable<AG_MESHVERTEX> vt(vs.size());
    CopyTable<AG_MESHEDGE> et(es.size());
    CopyTable<AG_MESHFACE> ft(fs.size());
    auto* copy = static_cast<AG_MESH*>(meshCreate());
    if (copy == nullptr)
        return nullptr;
    // Frees the partly built copy with the elements already added to its rings; the source is only
    // read throughout.
    auto fail = [&copy]() -> AG_MESH* {
        ag_free(&copy);
        return nullptr;
    };
    if (!vt.ok() || !et.ok() || !ft.ok())
        return fail();
    for (size_t i = 0; i < vs.size(); ++i) {
        AG_MESHVERTEX* v = agmesh::vertexCopy(vs[i]);
        if (v == nullptr)
            return fail();
        // Added to the ring at once, so that a later failure releases it together with the copy.
        ag_mesh_add_vertex(v, static_cast<int>(i + 1), copy);
        vt.set(vs[i], v);
    }
    for (size_t i = 0; i < es.size(); ++i) {
        AG_MESHEDGE* e = agmesh::edgeCopy(es[i]);
        if (e == nullptr)
            return fail();
        ag_mesh_add_edge(e, static_cast<int>(i + 1), copy);
        // All vertices are in vt by now, so both ends can be set right away.
        e->vertex[0] = vt.find(es[i]->vertex[0]);
        e->vertex[1] = vt.find(es[i]->vertex[1]);
        et.set(es[i], e);
    }
    // An edge and its vertices refer to each other, so this direction has to wait until all edges
    // are copied. Only the slots are filled in here; the loop relies on vertexCopy having made a
    // table with room for edgecnt entries.
    for (size_t i = 0; i < vs.size(); ++i) {
        AG_MESHVERTEX* v = vt.find(vs[i]);
        for (unsigned k = 0; vs[i]->edge != nullptr && k < vs[i]->edgecnt; ++k)
            v->edge[k] = et.find(vs[i]->edge[k]);
    }
    for (size_t i = 0; i < fs.size(); ++i) {
        AG_MESHFACE* f = agmesh::faceCopy(fs[i]);
        if (f == nullptr)
            return fail();
        ag_mesh_add_face(f, static_cast<int>(i + 1), copy);
        // A null slot stays null, as does one whose edge is not in the source's ring.
        for (int k = 0; k < 3; ++k)
            f->edge[k] = et.find(fs[i]->edge[k]);
        ft.set(fs[i], f);
    }
    // The last links to close, from edges back to faces, need the finished ft. As with the
    // vertices, edgeCopy must have made room for facecnt entries.
    for (size_t i = 0; i < es.size(); ++i) {
        AG_MESHEDGE* e = et.find(es[i]);
        for (unsigned k = 0; es[i]->face != nullptr && k < es[i]->facecnt; ++k)
            e->face[k] = ft.find(es[i]->face[k]);
    }
    return copy;
}
