/*
 * Builds small meshes and checks what the mesh calls report about them: counts, labels, the
 * numbers of ag_check and ag_compare, array sizes, streams and geometry. Most tests start from
 * twoTriangles or chainMesh, which go through ag_mesh_from_arrays; others link vertices, edges and
 * faces by hand to reach loops, full vertices or broken links. Vertices, edges and faces sit in
 * rings joined by next and prev, so mesh->vertex->prev is the last vertex. Where storage is
 * counted, the CountingAlloc is made before the first object and read after the last ag_free. The
 * out-of-storage test also swaps the global allocation hooks and has to put them back.
 */
#include "Components/Geometry/Objects/agMesh.h"

#include "Components/Geometry/Objects/agMeshGeometry.h"
#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"
#include "Components/Geometry/Objects/tests/agSurfaceFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using agobjtest::CountingAlloc;

// Vertices 1..4 at the corners of the unit square; triangles (1, 2, 3)
// and (1, 3, 4), both counter-clockwise, share the diagonal 1-3.
AG_MESH* twoTriangles() {
    // The rows and the pointer table are locals that die on return, so a mesh that kept these
    // pointers instead of the coordinates would be left dangling.
    double P[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    double* coords[4] = {P[0], P[1], P[2], P[3]};
    // Triples name vertices by label, counted from 1. The edges come out as 1: 2-3, 2: 3-1, 3:
    // 1-2, 4: 3-4 and 5: 4-1. The last side of the second triple, 1-3, reuses edge 2 backwards.
    // Many expected numbers below rest on this order.
    const int triples[2][3] = {{1, 2, 3}, {1, 3, 4}};
    return ag_mesh_from_arrays(4, 0, 2, coords, nullptr, triples);
}

// Takes i steps along next, so i counts from 0 and the element labelled L in a fresh mesh is
// nth(head, L - 1). The rings close on themselves, so a too large i wraps round to the start
// instead of failing.
template <class T> T* nth(T* head, int i) {
    T* m = head;
    while (i-- > 0)
        m = m->next;
    return m;
}

// A mesh of n free vertices on a line, joined by a chain of edges, with a
// face on every third run of three.
AG_MESH* chainMesh(int n) {
    // Both tables get their full size here. coords holds pointers into P, which growing P later
    // would invalidate.
    std::vector<double> P(static_cast<size_t>(3 * n));
    std::vector<double*> coords(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        P[static_cast<size_t>(3 * i)] = i;
        // The y coordinate alternates between 0 and 1, so three vertices in a row are never
        // collinear and each triangle has an area.
        P[static_cast<size_t>(3 * i + 1)] = (i % 2);
        coords[static_cast<size_t>(i)] = &P[static_cast<size_t>(3 * i)];
    }
    std::vector<int> tri;
    // Each triangle takes three new vertices, so the triangles share none. For n = 40 the starts
    // are 1, 4, ..., 37, which gives 13 faces, and vertex 40 is left without an edge. In general
    // there are n / 3 faces, rounded down.
    for (int i = 1; i + 2 <= n; i += 3)
        tri.insert(tri.end(), {i, i + 1, i + 2});
    // No pairs are passed, so the edges are those made for the triangles, three to each. The cast
    // reads the flat list of labels as rows of three.
    return ag_mesh_from_arrays(n, 0, static_cast<int>(tri.size() / 3), coords.data(), nullptr,
                               reinterpret_cast<const int(*)[3]>(tri.data()));
}

TEST(AgMesh, TwoTrianglesSharingAnEdge) {
    CountingAlloc counter;
    AG_MESH* mesh = twoTriangles();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(ag_check(mesh), 0);
    EXPECT_EQ(ag_mesh_count(mesh, 0), 4);
    // Two triangles have six sides, and the shared diagonal is counted once.
    EXPECT_EQ(ag_mesh_count(mesh, 1), 5);
    EXPECT_EQ(ag_mesh_count(mesh, 2), 2);
    // The diagonal is run forwards by the first face, backwards by the
    // second.
    AG_MESHEDGE* diagonal = ag_meshedge_find(mesh->vertex, nth(mesh->vertex, 2));
    // The diagonal was made from 3 to 1 but is asked for from 1 to 3, so the search must accept an
    // edge in either direction.
    ASSERT_NE(diagonal, nullptr);
    ASSERT_EQ(diagonal->facecnt, 2u);
    AG_MESHVERTEX *C, *A, *B;
    // Edge 0 of a face runs from A to B and C is the corner opposite. For the triple (1, 2, 3)
    // edge 0 is 2-3, hence A = 2, B = 3, C = 1.
    ASSERT_EQ(ag_meshface_corners(mesh->face, &C, &A, &B), 0);
    EXPECT_EQ(A->label, 2);
    EXPECT_EQ(B->label, 3);
    EXPECT_EQ(C->label, 1);
    int lC, lA, lB;
    EXPECT_EQ(ag_meshface_corner_labels(mesh->face, &lC, &lA, &lB), 0);
    // The edge leaving B (edge 1, from 3 to 1) is shared.
    EXPECT_EQ(lC, 1);
    // The sides leaving C and A have one face each, so these labels keep their sign; the minus on
    // B's label marks the shared side.
    EXPECT_EQ(lA, 2);
    EXPECT_EQ(lB, -3);
    {
        agobjtest::PrintCapture print;
        EXPECT_EQ(ag_print(mesh, 1), 0);
        // Vertices 2 and 4 have two edges each, vertices 1 and 3 also touch the diagonal and have
        // three. The Euler number is 4 - 5 + 2 = 1.
        EXPECT_EQ(print.text(), "CLASS: AG_MESH\n"
                                "4 vertices\n"
                                "    2 middle --->---*--->---\n"
                                "    2 vertices with three edges.\n"
                                "5 edges\n"
                                "    4 manifold boundary edges (one face)\n"
                                "    1 oriented manifold interior edges (two faces)\n"
                                "2 faces\nEuler Number: 1\n");
    }
    double lo[3], hi[3];
    ASSERT_EQ(ag_box_get(mesh, lo, hi), 0);
    EXPECT_EQ(hi[1], 1.0);
    ag_free(&mesh);
    EXPECT_EQ(counter.live(), 0);
    EXPECT_EQ(counter.sizeMismatches(), 0);
}

TEST(AgMesh, CountsAndRelabelling) {
    AG_MESH* mesh = twoTriangles();
    // Pairs of dimension and expected count. Dimension 3 is accepted and holds nothing, while 4
    // and -1 are outside the range and give -1.
    const int counts[][2] = {{0, 4}, {1, 5}, {2, 2}, {3, 0}, {4, -1}, {-1, -1}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(ag_mesh_count(mesh, c[0]), c[1]);
    }
    EXPECT_EQ(ag_mesh_count(nullptr, 0), -1);
    nth(mesh->vertex, 1)->label = 40;
    nth(mesh->edge, 3)->label = 70;
    nth(mesh->face, 1)->label = 90;
    struct Case {
        const char* letters;
        int result;
        int vertexLabel, edgeLabel, faceLabel;
    };
    // Letters choose which rings are renumbered. A repeated letter gives 1 and an unknown one
    // gives 2, and the last such letter decides: "vvx" ends in 2, "xvv" in 1. The good letters
    // still take effect. Without a string all three rings are renumbered and the result is 2.
    const Case cases[] = {{"ve", 0, 2, 4, 90},   {"vv", 1, 2, 70, 90},  {"fx", 2, 40, 70, 2},
                          {nullptr, 2, 2, 4, 2}, {"vvx", 2, 2, 70, 90}, {"xvv", 1, 2, 70, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters == nullptr ? "default" : c.letters);
        // The labels are spoilt afresh for each case, because the case before may have put them
        // right. The ring positions are 2, 4 and 2, so 40, 70 and 90 show which rings were left
        // alone.
        nth(mesh->vertex, 1)->label = 40;
        nth(mesh->edge, 3)->label = 70;
        nth(mesh->face, 1)->label = 90;
        EXPECT_EQ(ag_mesh_relabel(mesh, c.letters), c.result);
        EXPECT_EQ(nth(mesh->vertex, 1)->label, c.vertexLabel);
        EXPECT_EQ(nth(mesh->edge, 3)->label, c.edgeLabel);
        EXPECT_EQ(nth(mesh->face, 1)->label, c.faceLabel);
    }
    EXPECT_EQ(ag_mesh_relabel(nullptr, "v"), -1);
    ag_free(&mesh);
}

TEST(AgMesh, LoopEdgesAndCheckNumbers) {
    CountingAlloc counter;
    AG_MESH* mesh = ag_mesh_from_arrays(0, 0, 0, nullptr, nullptr, nullptr);
    AG_MESHVERTEX* v = ag_meshvertex_new(nullptr);
    ag_mesh_add_vertex(v, 1, mesh);
    AG_MESHEDGE* loop = ag_meshedge_new(v, v);
    ASSERT_NE(loop, nullptr);
    ag_mesh_add_edge(loop, 1, mesh);
    // Both ends of the loop are the same vertex, so the vertex lists the edge twice, once for each
    // end.
    ASSERT_EQ(v->edgecnt, 2u);
    EXPECT_EQ(v->edge[0], loop);
    EXPECT_EQ(v->edge[1], loop);
    EXPECT_EQ(ag_check(v), 0);
    EXPECT_EQ(ag_check(mesh), 0);
    // Listed once, the loop is a fault of the vertex, and so of the mesh.
    v->edgecnt = 1;
    EXPECT_EQ(ag_check(v), 8);
    EXPECT_EQ(ag_check(mesh), 2);
    {
        agobjtest::StdoutCapture out;
        // The report goes to standard output, hence the capture around it; its return value
        // differs from the number ag_check gives for the same fault.
        EXPECT_EQ(ag_check_report(mesh, 0), 100);
        EXPECT_NE(out.text().find("mesh contains a bad vertex"), std::string::npos);
    }
    // The second entry comes back into view before the free, so that the mesh is taken apart with
    // the links it was built with.
    v->edgecnt = 2;
    ag_free(&mesh);
    EXPECT_EQ(counter.live(), 0);
    EXPECT_EQ(counter.sizeMismatches(), 0);
}

TEST(AgMesh, CheckNumbersOfBrokenElements) {
    struct Case {
        const char* name;
        // Damages the mesh and stores in the second argument the element that ag_check is to be
        // asked about. The lambdas below capture nothing, so they convert to this plain function
        // pointer.
        void (*breakIt)(AG_MESH*, void**);
        int expected;
    };
    // Each case breaks one element of the two-triangle mesh, names the
    // element to check, and is undone by building a fresh mesh.
    const Case cases[] = {
        {"face without edge 1",
         [](AG_MESH* m, void** ob) {
             m->face->edge[1] = nullptr;
             *ob = m->face;
         },
         6},
        {"edge 2 of a face is a vertex",
         [](AG_MESH* m, void** ob) {
             // The cast only satisfies the compiler. The object behind the pointer is still a
             // vertex, and the check has to notice that from the object itself.
             m->face->edge[2] = reinterpret_cast<AG_MESHEDGE*>(m->vertex);
             *ob = m->face;
         },
         11},
        {"face not closed",
         [](AG_MESH* m, void** ob) {
             // Edge 1 runs from 3 to 1. Read backwards it starts at 1, while edge 0 ends at 3, so
             // the sides no longer join up.
             m->face->reverse1 = 1;
             *ob = m->face;
         },
         14},
        {"end vertex does not list the edge",
         [](AG_MESH* m, void** ob) {
             AG_MESHEDGE* e = m->edge;
             AG_MESHVERTEX* end = e->vertex[1];
             // The edge's entry is overwritten with its neighbour's, which keeps edgecnt the same.
             // The count is therefore right and only the missing entry can give the fault away.
             for (unsigned i = 0; i < end->edgecnt; ++i)
                 if (end->edge[i] == e)
                     end->edge[i] = end->edge[(i + 1) % end->edgecnt];
             *ob = e;
         },
         11},
        {"edge lists a face that does not use it",
         [](AG_MESH* m, void** ob) {
             // The first edge, 2-3, belongs to the first face alone; the second face is made of
             // 3-4, 4-1 and the diagonal.
             m->edge->face[0] = m->face->next;
             *ob = m->edge;
         },
         16},
        {"illegal end flag",
         [](AG_MESH* m, void** ob) {
             m->edge->at_end1 = 3;
             *ob = m->edge;
         },
         18},
        {"vertex lists a stranger",
         [](AG_MESH* m, void** ob) {
             AG_MESHVERTEX* v = m->vertex->next;
             // The fifth edge joins vertices 4 and 1, so it has no business in the list of vertex
             // 2.
             v->edge[0] = nth(m->edge, 4);
             *ob = v;
         },
         6},
        {"illegal singular value",
         [](AG_MESH* m, void** ob) {
             AG_MESHVERTEX* v = m->vertex->next;
             v->type = 3;
             *ob = v;
         },
         15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_MESH* mesh = twoTriangles();
        void* ob = nullptr;
        // Keep what the break overwrites so the mesh can be freed.
        AG_MESH* pristine = ag_mesh_copy(mesh);
        c.breakIt(mesh, &ob);
        EXPECT_EQ(ag_check(ob), c.expected);
        // The fault of one element must also show when the whole mesh is checked, though with a
        // number of the mesh's own.
        EXPECT_NE(ag_check(mesh), 0);
        ag_free(&pristine);
        // The broken mesh still frees everything its rings hold.
        AG_MESHVERTEX* v = mesh->vertex->next;
        // Puts back the field that the last case changed. The breaks of the other cases stay in
        // place while the mesh is freed.
        v->type = 0;
        ag_free(&mesh);
    }
}

TEST(AgMesh, CompareNumbers) {
    AG_MESH* a = twoTriangles();
    AG_MESH* b = twoTriangles();
    EXPECT_EQ(ag_compare(a, b), 0);
    // The number names the kind of element that differs: 501 for vertices, 502 for edges, 503 for
    // faces and 504 for different vertex counts. Each difference is undone before the next, so
    // that every number comes from a single cause.
    a->vertex->prev->coords[2] = 5.0;
    EXPECT_EQ(ag_compare(a, b), 501);
    a->vertex->prev->coords[2] = 0.0;
    // Free vertices: one vertex fewer in the second mesh.
    double P[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    double* coords[4] = {P[0], P[1], P[2], P[3]};
    AG_MESH* c = ag_mesh_from_arrays(4, 0, 0, coords, nullptr, nullptr);
    AG_MESH* d = ag_mesh_from_arrays(3, 0, 0, coords, nullptr, nullptr);
    // Four free vertices against three, compared both ways round: the number must not depend on
    // which mesh is the larger.
    EXPECT_EQ(ag_compare(c, d), 504);
    EXPECT_EQ(ag_compare(d, c), 504);
    ag_free(&d);
    b->edge->prev->label = 9;
    EXPECT_EQ(ag_compare(a, b), 502);
    // The last edge of a fresh two-triangle mesh has label 5, so this makes the edges equal again
    // before the face is changed.
    b->edge->prev->label = 5;
    b->face->reverse0 = !b->face->reverse0;
    EXPECT_EQ(ag_compare(a, b), 503);
    ag_free(&a);
    ag_free(&b);
    ag_free(&c);
}

TEST(AgMesh, CopiesLeaveTheSourceLabelsAlone) {
    for (int n : {1024, 1025}) {
        SCOPED_TRACE(n);
        CountingAlloc counter;
        AG_MESH* src = chainMesh(n);
        ASSERT_NE(src, nullptr);
        ASSERT_EQ(ag_check(src), 0);
        // Labels that are not ring positions must survive the copy.
        for (AG_MESHVERTEX* v = src->vertex; v != nullptr;) {
            v->label *= 10;
            v = v->next == src->vertex ? nullptr : v->next;
        }
        AG_MESH* copy = ag_mesh_copy(src);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(ag_check(copy), 0);
        EXPECT_EQ(ag_mesh_count(copy, 0), n);
        EXPECT_EQ(ag_mesh_count(copy, 1), ag_mesh_count(src, 1));
        EXPECT_EQ(ag_mesh_count(copy, 2), ag_mesh_count(src, 2));
        // The source keeps its own last label, 10 * n, while the copy is numbered by ring position
        // and ends in n. A copy that used the source's labels as scratch space without restoring
        // them would fail here.
        EXPECT_EQ(src->vertex->prev->label, 10 * n);
        EXPECT_EQ(copy->vertex->prev->label, n);
        // Numbered like the copy, the source is the same mesh.
        ASSERT_EQ(ag_mesh_relabel(src, "vef"), 0);
        EXPECT_EQ(ag_compare(src, copy), 0);
        // The copy is linked to itself only.
        for (AG_MESHEDGE* e = copy->edge;;) {
            // Tests the edges labelled 1 to 8 and stops on reaching the ninth. Each one costs a
            // walk over up to n vertices, so testing every edge would be slow.
            ASSERT_EQ(ag_mesh_count(copy, 0), n);
            EXPECT_NE(e->vertex[0], nullptr);
            bool ours = false;
            for (AG_MESHVERTEX* v = copy->vertex;;) {
                // Compares addresses, not labels, because a start vertex still belonging to the
                // source would carry a plausible label.
                ours = ours || v == e->vertex[0];
                v = v->next;
                if (v == copy->vertex || ours)
                    break;
            }
            EXPECT_TRUE(ours);
            e = e->next;
            if (e == copy->edge || e->label > 8)
                break;
        }
        ag_free(&src);
        ag_free(&copy);
        EXPECT_EQ(counter.live(), 0);
        EXPECT_EQ(counter.sizeMismatches(), 0);
    }
}

TEST(AgMesh, FromArraysBuildsEdgesInOrder) {
    double P[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 0}};
    double* coords[5] = {P[0], P[1], P[2], P[3], P[4]};
    {
        const int tri[1][3] = {{1, 2, 3}};
        AG_MESH* m = ag_mesh_from_arrays(3, 0, 1, coords, nullptr, tri);
        // b-c, c-a, a-b, labelled 1, 2, 3.
        const int ends[3][2] = {{2, 3}, {3, 1}, {1, 2}};
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            AG_MESHEDGE* e = nth(m->edge, k);
            EXPECT_EQ(e->label, k + 1);
            EXPECT_EQ(e->vertex[0]->label, ends[k][0]);
            EXPECT_EQ(e->vertex[1]->label, ends[k][1]);
            // The face holds its edges in the order they were made, so edge[0] is the side
            // opposite the first corner of the triple.
            EXPECT_EQ(m->face->edge[k], e);
        }
        EXPECT_EQ(m->face->label, 1);
        EXPECT_FALSE(m->face->reverse0 || m->face->reverse1 || m->face->reverse2);
        ag_free(&m);
    }
    {
        // The second triple reuses edge 2-3 backwards; bad triples and a
        // bad pair keep their positions.
        const int pairs[3][2] = {{2, 2}, {4, 5}, {0, 1}};
        const int tri[5][3] = {{1, 2, 3}, {3, 3, 4}, {3, 2, 4}, {0, 1, 2}, {1, 4, 6}};
        AG_MESH* m = ag_mesh_from_arrays(5, 3, 5, coords, pairs, tri);
        EXPECT_EQ(ag_check(m), 0);
        EXPECT_EQ(ag_mesh_count(m, 2), 2);
        EXPECT_EQ(m->face->label, 1);
        EXPECT_EQ(m->face->next->label, 3);
        // A refused entry still uses up its label, so the edge of the second pair is labelled 2
        // although it is first in the ring. The faces likewise get 1 and 3.
        EXPECT_EQ(m->edge->label, 2);
        // Made edges continue after the three pairs: 4, 5, 6, then two for
        // the second face.
        EXPECT_EQ(ag_mesh_count(m, 1), 6);
        EXPECT_EQ(m->edge->prev->label, 8);
        AG_MESHFACE* second = m->face->next;
        // The triple (3, 2, 4) ends with the side 3-2, which is edge 2-3 of the first face run
        // backwards. Its first side, 2-4, is new and runs forwards.
        EXPECT_EQ(second->edge[2], m->face->edge[0]);
        EXPECT_TRUE(second->reverse2);
        EXPECT_FALSE(second->reverse0);
        ag_free(&m);
    }
}

TEST(AgMesh, StackAndHeapVertexTablesGiveTheSameMesh) {
    for (int n : {1023, 1024}) {
        SCOPED_TRACE(n);
        CountingAlloc counter;
        AG_MESH* a = chainMesh(n);
        AG_MESH* b = ag_mesh_copy(a);
        // No relabelling is needed first: chainMesh numbers its elements by position, as the copy
        // does.
        EXPECT_EQ(ag_compare(a, b), 0);
        // Both sizes give 341 faces. With 1024 vertices the last one is left over.
        EXPECT_EQ(ag_mesh_count(a, 2), n / 3);
        ag_free(&a);
        ag_free(&b);
        EXPECT_EQ(counter.live(), 0);
    }
}

TEST(AgMesh, PackedCountLimit) {
    CountingAlloc counter;
    AG_MESH* mesh = static_cast<AG_MESH*>(ag_create(AG_MESH_ID));
    AG_MESHVERTEX* hub = ag_meshvertex_new(nullptr);
    ag_mesh_add_vertex(hub, 1, mesh);
    // Fills the hub to the largest count it can hold. The edges are not put into the mesh's edge
    // ring, so the zero live count at the end also shows that freeing the mesh frees edges reached
    // only through its vertices.
    for (unsigned i = 0; i < AG_MESH_MAX_COUNT; ++i) {
        AG_MESHVERTEX* rim = ag_meshvertex_new(nullptr);
        ag_mesh_add_vertex(rim, 0, mesh);
        ASSERT_NE(ag_meshedge_new(hub, rim), nullptr) << i;
    }
    EXPECT_EQ(hub->edgecnt, 65535u);
    AG_MESHVERTEX* last = ag_meshvertex_new(nullptr);
    ag_mesh_add_vertex(last, 0, mesh);
    // The full vertex is tried at either end of the new edge. The refusal must come before the
    // other vertex is touched, which is why last must still have no entry and no array.
    EXPECT_EQ(ag_meshedge_new(hub, last), nullptr);
    EXPECT_EQ(ag_meshedge_new(last, hub), nullptr);
    EXPECT_EQ(hub->edgecnt, 65535u);
    EXPECT_EQ(last->edgecnt, 0u);
    EXPECT_EQ(last->edge, nullptr);
    ag_free(&mesh);
    EXPECT_EQ(counter.live(), 0);
    EXPECT_EQ(counter.sizeMismatches(), 0);
}

TEST(AgMesh, EdgeArraysDoubleTheirRoom) {
    // A vertex's edge array doubles its room as it fills, so a vertex that
    // gains a thousand edges one at a time moves its array a handful of
    // times, and gives the room back as the edges go.
    CountingAlloc counter;
    AG_MESH* mesh = static_cast<AG_MESH*>(ag_create(AG_MESH_ID));
    AG_MESHVERTEX* hub = ag_meshvertex_new(nullptr);
    ag_mesh_add_vertex(hub, 1, mesh);
    const struct {
        // The room is the count rounded up to a power of two, with 8 as the least: 9 edges take
        // room for 16, 33 take 64.
        unsigned edges, room;
    } grown[] = {{1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {33, 64}, {100, 128}, {1000, 1024}};
    std::vector<AG_MESHEDGE*> edges;
    int moves = 0;
    for (const auto& g : grown) {
        while (edges.size() < g.edges) {
            AG_MESHVERTEX* rim = ag_meshvertex_new(nullptr);
            ag_mesh_add_vertex(rim, static_cast<int>(edges.size()) + 2, mesh);
            // A changed address counts as a move. The first array counts too, since a vertex
            // without edges has a null pointer here.
            AG_MESHEDGE** before = hub->edge;
            edges.push_back(ag_meshedge_new(hub, rim));
            ASSERT_NE(edges.back(), nullptr);
            ag_mesh_add_edge(edges.back(), static_cast<int>(edges.size()), mesh);
            moves += hub->edge != before ? 1 : 0;
        }
        SCOPED_TRACE(g.edges);
        // The size of a vertex is its fixed part plus the whole room, not just the entries in use.
        EXPECT_EQ(ag_size(hub), AG_MESHVERTEX_SHORT_SIZE + g.room * sizeof(void*));
    }
    EXPECT_EQ(moves, 8); // rooms of 8, 16, ..., 1024
    const struct {
        unsigned edges, room;
    } shrunk[] = {{513, 1024}, {512, 512}, {100, 128}, {9, 16}, {8, 8}, {1, 8}};
    for (const auto& r : shrunk) {
        while (hub->edgecnt > r.edges) {
            // Freeing an edge also takes it out of the hub's array, which is what lowers edgecnt
            // and ends this loop. The rim vertex stays in the mesh.
            ag_free(&edges.back());
            edges.pop_back();
        }
        SCOPED_TRACE(r.edges);
        EXPECT_EQ(ag_size(hub), AG_MESHVERTEX_SHORT_SIZE + r.room * sizeof(void*));
        // The remaining entries keep their order, so the last entry is still the newest edge
        // alive.
        EXPECT_EQ(hub->edge[hub->edgecnt - 1], edges.back());
    }
    EXPECT_EQ(ag_check(mesh), 0);
    ag_free(&mesh);
    EXPECT_EQ(counter.live(), 0);
    EXPECT_EQ(counter.sizeMismatches(), 0);
}

// Allocation hooks that fail the n-th allocation from now.
long gFailIn = 0;
// Set by the test to the hook that was in force before, so that the allocations let through are
// still made by that one.
AG_ALLOC_HOOK gRealAlloc = nullptr;
void* failingAlloc(size_t bytes) {
    // With gFailIn at 3 two calls pass, the third returns nullptr and the counter is then 0, which
    // means off. One setting therefore causes a single failure and later calls succeed.
    if (gFailIn > 0 && --gFailIn == 0)
        return nullptr;
    return gRealAlloc(bytes);
}

TEST(AgMesh, RunningOutOfStorageLeavesNothingHalfLinked) {
    CountingAlloc counter;
    AG_FREE_HOOK free = nullptr;
    // Fetched after the counter is made, so that failingAlloc passes its calls on to whatever hook
    // is in force inside this test.
    ag_get_alloc_hooks(&gRealAlloc, &free);
    ag_set_alloc_hooks(failingAlloc, free);
    // Each building call fails at every one of its allocations in turn
    // and must leave the mesh it was given sound and unchanged.
    for (long n = 1; n < 200; ++n) {
        SCOPED_TRACE(n);
        gFailIn = 0;
        AG_MESH* base = twoTriangles();
        AG_MESH* before = ag_mesh_copy(base);
        ASSERT_NE(before, nullptr);
        // One countdown runs through the three building calls below. A small n fails in the copy,
        // a larger one in chainMesh or in the new edge, and an n beyond their allocations together
        // fails nowhere.
        gFailIn = n;
        AG_MESH* copy = ag_mesh_copy(base);
        AG_MESH* built = chainMesh(40);
        // Vertices 1 and 2 already have an edge between them; a second, parallel one is allowed.
        AG_MESHEDGE* e = ag_meshedge_new(base->vertex, nth(base->vertex, 1));
        const bool edgeMade = e != nullptr;
        if (edgeMade)
            ag_mesh_add_edge(e, 6, base);
        // Switches failures off again, so that a countdown not yet used up cannot strike in the
        // checks and frees below.
        gFailIn = 0;
        EXPECT_EQ(ag_check(base), 0);
        // Without the new edge the mesh must equal the copy taken before. With it the meshes
        // differ by design, so only soundness is asked for.
        if (!edgeMade) {
            EXPECT_EQ(ag_compare(base, before), 0);
        }
        // A null result is a fair answer to a failed allocation. What is returned at all has to be
        // complete.
        if (copy != nullptr) {
            EXPECT_EQ(ag_check(copy), 0);
        }
        if (built != nullptr) {
            EXPECT_EQ(ag_check(built), 0);
        }
        ag_free(&copy);
        ag_free(&built);
        ag_free(&before);
        ag_free(&base);
    }
    // The hooks are global, so failingAlloc must be taken out before the test ends and other tests
    // allocate.
    ag_set_alloc_hooks(gRealAlloc, free);
    EXPECT_EQ(counter.live(), 0);
    EXPECT_EQ(counter.sizeMismatches(), 0);
}

TEST(AgMesh, RemovingEntriesShrinksArrays) {
    CountingAlloc counter;
    AG_MESH* mesh = static_cast<AG_MESH*>(ag_create(AG_MESH_ID));
    AG_MESHVERTEX* hub = ag_meshvertex_new(nullptr);
    ag_mesh_add_vertex(hub, 1, mesh);
    std::vector<AG_MESHEDGE*> edges;
    for (int i = 0; i < 9; ++i) {
        AG_MESHVERTEX* rim = ag_meshvertex_new(nullptr);
        ag_mesh_add_vertex(rim, i + 2, mesh);
        edges.push_back(ag_meshedge_new(hub, rim));
        ag_mesh_add_edge(edges.back(), i + 1, mesh);
    }
    // Nine edges are one more than the smallest room holds, so removing a single one must halve
    // the array.
    EXPECT_EQ(ag_size(hub), AG_MESHVERTEX_SHORT_SIZE + 16 * sizeof(void*));
    // The ring head is the first edge; the ninth goes.
    ag_free(&edges[8]);
    EXPECT_EQ(hub->edgecnt, 8u);
    EXPECT_EQ(ag_size(hub), AG_MESHVERTEX_SHORT_SIZE + 8 * sizeof(void*));
    // These edges all start at the hub and do not close into a triangle. The constructor does not
    // ask for that, and the face is used here only to watch its edges gain and lose it.
    AG_MESHFACE* f = ag_meshface_new(edges[0], 0, edges[1], 1, edges[2], 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(edges[1]->facecnt, 1u);
    ag_free(&f);
    EXPECT_EQ(edges[1]->facecnt, 0u);
    EXPECT_EQ(edges[1]->face, nullptr);
    EXPECT_EQ(ag_check(mesh), 0);
    ag_free(&mesh);
    EXPECT_EQ(counter.live(), 0);
    EXPECT_EQ(counter.sizeMismatches(), 0);
}

TEST(AgMesh, FaceQueriesAndReversal) {
    AG_MESH* mesh = twoTriangles();
    AG_MESHFACE* f = mesh->face;
    AG_MESHEDGE* before[3] = {f->edge[0], f->edge[1], f->edge[2]};
    ASSERT_EQ(ag_meshface_reverse(f), 0);
    // Edge 0 keeps its place and the other two swap. Together with flipping every direction flag
    // this leaves the sides joined up, now running the other way.
    EXPECT_EQ(f->edge[1], before[2]);
    EXPECT_EQ(f->edge[2], before[1]);
    EXPECT_EQ(ag_check(f), 0);
    AG_MESHEDGE *e0, *e1, *e2;
    int r0, r1, r2;
    ASSERT_EQ(ag_meshface_edges(f, &e0, &r0, &e1, &r1, &e2, &r2), 0);
    // The fresh face used all its edges forwards, so after the reversal all three flags are 1.
    EXPECT_EQ(r0 + r1 + r2, 3);
    EXPECT_EQ(ag_meshface_reverse(nullptr), -1);
    EXPECT_EQ(ag_meshface_corners(nullptr, nullptr, nullptr, nullptr), -1);
    int l[3];
    EXPECT_EQ(ag_meshface_corner_labels(nullptr, &l[0], &l[1], &l[2]), -4);
    // The bitwise or is zero only if all three labels were set to zero.
    EXPECT_EQ(l[0] | l[1] | l[2], 0);
    // The second face runs 3 to 4, 4 to 1, 1 to 3: A = 3, B = 4, C = 1.
    const int zeroed[][2] = {{1, -1}, {3, -2}, {4, -3}};
    for (const auto& z : zeroed) {
        SCOPED_TRACE(z[0]);
        AG_MESHVERTEX* corner = nth(mesh->vertex, z[0] - 1);
        corner->label = 0;
        EXPECT_EQ(ag_meshface_corner_labels(mesh->face->next, &l[0], &l[1], &l[2]), z[1]);
        corner->label = z[0];
    }
    // Vertices 2 and 4 lie on the diagonal that the mesh does not have.
    EXPECT_EQ(ag_meshedge_find(mesh->vertex->next, mesh->vertex->prev), nullptr);
    EXPECT_EQ(ag_meshedge_vertices(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(ag_mesh_add_vertex(nullptr, 1, mesh), -1);
    EXPECT_EQ(ag_meshedge_new(nullptr, mesh->vertex), nullptr);
    EXPECT_EQ(ag_meshface_new(e0, 0, nullptr, 0, e2, 0), nullptr);
    EXPECT_EQ(ag_round_up(9, 8), 16);
    EXPECT_EQ(ag_round_up(16, 8), 16);
    ag_free(&mesh);
}

TEST(AgMesh, ElementStreamsRoundTrip) {
    AG_MESH* mesh = twoTriangles();
    // A whole mesh writes nothing; its vertices, edges and faces can be streamed one at a time.
    EXPECT_TRUE(agobjtest::bytesOf(mesh).empty());
    AG_MESHEDGE* e = mesh->edge;
    e->tangent1 = 1;
    // Gives the edge a tangent that is not all zero, so that the round trip has something to lose.
    e->tangent[1][0] = 0.5;
    for (void* ob : {static_cast<void*>(nth(mesh->vertex, 2)), static_cast<void*>(e),
                     static_cast<void*>(mesh->face)}) {
        SCOPED_TRACE(ag_class_name(ag_class_id(ob)));
        const agobjtest::Bytes bytes = agobjtest::bytesOf(ob);
        ASSERT_FALSE(bytes.empty());
        void* back = agobjtest::readBytes(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(ag_class_id(back), ag_class_id(ob));
        // The object read back is judged by streaming it again, because its links to other
        // elements are not part of the stream.
        EXPECT_EQ(agobjtest::bytesOf(back), bytes);
        // Cuts the stream after 1, 4, 7, ... bytes. No such beginning may be taken for a whole
        // element.
        for (long cut = 1; cut < static_cast<long>(bytes.size()); cut += 3)
            EXPECT_EQ(agobjtest::readBytes(bytes, cut), nullptr);
        ag_free(&back);
    }
    using agobjtest::ByteWriter;
    const std::pair<const char*, agobjtest::Bytes> bad[] = {
        {"count too large",
         ByteWriter().name("AG_MESHVERTEX").i32(1).f64(0).f64(0).f64(0).i32(65536).bytes},
        {"negative count",
         ByteWriter().name("AG_MESHVERTEX").i32(1).f64(0).f64(0).f64(0).i32(-1).bytes},
        {"tangent bit 2", ByteWriter().name("AG_MESHEDGE").i32(1).i32(2).bytes},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.first);
        CountingAlloc counter;
        EXPECT_EQ(agobjtest::readBytes(b.second), nullptr);
        EXPECT_EQ(counter.live(), 0);
    }
    ag_free(&mesh);
}

TEST(AgMesh, EdgeAndFaceGeometry) {
    double P[3][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    double* coords[3] = {P[0], P[1], P[2]};
    const int pairs[1][2] = {{1, 2}};
    AG_MESH* m = ag_mesh_from_arrays(3, 1, 0, coords, pairs, nullptr);
    AG_MESHEDGE* e = m->edge;
    struct Near {
        double P[3];
        double t;
    };
    // The edge runs from (0, 0, 0) to (2, 0, 0) and the parameter from 0 to 1. A point is dropped
    // onto the line, x = 1.5 giving 0.75, and a result beyond an end is held at that end.
    const Near near[] = {{{1.5, 5, 0}, 0.75}, {{-1, 0, 0}, 0.0}, {{3, 0, 0}, 1.0}};
    for (const Near& n : near) {
        SCOPED_TRACE(n.t);
        double t = -1.0;
        ASSERT_EQ(ag_param_of_point(e, n.P, &t), 0);
        EXPECT_DOUBLE_EQ(t, n.t);
    }
    const double Q[3] = {1, 0.5, 0};
    double t = 0.0;
    // Q lies 0.5 from the edge, so it is off it within 0.1 and on it within 1.0.
    EXPECT_EQ(ag_point_on(e, Q, 0.1, &t), 0);
    EXPECT_EQ(ag_point_on(e, Q, 1.0, &t), 1);
    // 1 means inside, 2 at an end or just inside it, 3 just outside but within the tolerance, and
    // 0 outside. A value 5e-11 from an end counts as near, 0.1 does not.
    const std::pair<double, int> classes[] = {{-5e-11, 3},    {5e-11, 2}, {0.5, 1}, {1.0, 2},
                                              {1 + 5e-11, 3}, {1.1, 0},   {-0.1, 0}};
    for (const auto& c : classes) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(ag_param_classify(e, c.first), c.second);
    }
    const AG_CLASS_RECORD* faceRecord = ag_class_record_of(AG_MESHFACE_ID);
    // Columns are u, v and the expected class, with the meanings used for the edge. The domain is
    // the triangle u >= 0, v >= 0, u + v <= 1, so (0.5, 0.5) is on its slanted side and (0.6, 0.6)
    // outside.
    const double uv[][3] = {
        {0.2, 0.2, 1}, {0.5, 0.5, 2}, {0.6, 0.6, 0}, {-5e-11, 0.3, 3}, {0, 0, 2}};
    for (const auto& c : uv) {
        SCOPED_TRACE(c[0] + 10 * c[1]);
        // The object may be null, since the answer depends on the two parameters alone.
        EXPECT_EQ(faceRecord->param_classify2(nullptr, c[0], c[1]), static_cast<int>(c[2]));
    }
    double lo[3], hi[3];
    ASSERT_EQ(ag_box_get(e, lo, hi), 0);
    EXPECT_EQ(hi[0], 2.0);
    // Transforms move the vertices only.
    AG_MESHVERTEX* v = ag_meshvertex_new(nullptr);
    const double X[3] = {1, 2, 3};
    ag_meshvertex_set_coords(X, v);
    const double origin[3] = {0, 0, 1}, up[3] = {0, 0, 1};
    // The mirror plane is z = 1, so z = 3 goes to 2 * 1 - 3 = -1 while x and y stay.
    ASSERT_EQ(ag_mirror(v, origin, up), 0);
    double out[3];
    ag_meshvertex_coords(v, out);
    EXPECT_DOUBLE_EQ(out[2], -1.0);
    EXPECT_DOUBLE_EQ(out[1], 2.0);
    const double shift[3] = {1, 1, 1};
    ASSERT_EQ(ag_translate(m, shift), 0);
    ASSERT_EQ(ag_box_get(m, lo, hi), 0);
    EXPECT_DOUBLE_EQ(lo[0], 1.0);
    EXPECT_DOUBLE_EQ(hi[1], 3.0);
    // Scaling by 2 about (1, 1, 1) takes x = 3 to 1 + 2 * (3 - 1) = 5. A box kept from before the
    // scaling would still say 3.
    ASSERT_EQ(ag_scale(m, shift, 2.0), 0);
    ASSERT_EQ(ag_box_get(m, lo, hi), 0);
    EXPECT_DOUBLE_EQ(hi[0], 5.0);
    EXPECT_EQ(v->flag, 0u);
    ag_free(&v);
    ag_free(&m);
}

} // namespace

namespace {

// The unit square of the (x, y) plane as a bilinear surface: the point at
// (u, v) is (u, v, 0).
AG_SURFACE* unitSquare() {
    agobjtest::FlatSurface f;
    f.uk = {0.0, 1.0};
    f.vk = {0.0, 1.0};
    // Four points of three coordinates, with u running fastest: (0, 0), (1, 0), (0, 1), (1, 1).
    f.P = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    return agobjtest::buildSurface(f);
}

TEST(AgMeshGeometry, MidpointsOnCurvesAndSurfaces) {
    AG_CURVE* curve = agobjtest::line({0, 0, 0}, {10, 0, 0});
    double domain[2];
    ASSERT_EQ(ag_domain(curve, domain), 0);
    // Parameters are given as shares of the domain, so the test does not depend on how the line is
    // parametrised.
    const double span = domain[1] - domain[0];
    AG_MESHVERTEX* a = ag_meshvertex_on_curve(curve, domain[0] + 0.2 * span);
    AG_MESHVERTEX* b = ag_meshvertex_on_curve(curve, domain[0] + 0.6 * span);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(b->coords[0], 6.0);
    AG_MESHEDGE* e = ag_meshedge_new(a, b);
    double P[3], param[2];
    void* object = nullptr;
    // The result tells what the midpoint was taken on: 1 for a curve, 2 for a surface, 0 for the
    // plain chord, and -1 when none could be found.
    EXPECT_EQ(ag_meshedge_midpoint(e, P, &object, param), 1);
    EXPECT_EQ(object, curve);
    // The ends are at 0.2 and 0.6 of the span, so the middle is at 0.4, which is x = 4 on a line
    // of length 10.
    EXPECT_DOUBLE_EQ(param[0], domain[0] + 0.4 * span);
    EXPECT_DOUBLE_EQ(P[0], 4.0);
    // Without an object asked for: the chord midpoint.
    EXPECT_EQ(ag_meshedge_midpoint(e, P, nullptr, param), 0);
    // The end of vertex 1 sits at the end of the curve although its
    // parameter says the start.
    ag_meshvertex_set_object(curve, &domain[0], b);
    const double t8 = domain[0] + 0.8 * span;
    ag_meshvertex_set_object(curve, &t8, a);
    e->at_end1 = 2;
    EXPECT_EQ(ag_meshedge_midpoint(e, P, &object, param), 1);
    // The flag makes vertex 1 count as 1.0 of the span instead of 0, so the middle is (0.8 + 1.0)
    // / 2 = 0.9. Without the flag it would be 0.4.
    EXPECT_DOUBLE_EQ(param[0], 0.5 * (t8 + domain[1]));
    e->at_end0 = 2;
    EXPECT_EQ(ag_meshedge_midpoint(e, P, &object, param), -1);
    ag_free(&a);
    ag_free(&b);

    // A bottom pole: the pole vertex's u is arbitrary and takes the
    // other's.
    AG_SURFACE* srf = unitSquare();
    AG_MESHVERTEX* pole = ag_meshvertex_on_surface(srf, 0.9, 0.0);
    AG_MESHVERTEX* inner = ag_meshvertex_on_surface(srf, 0.3, 0.5);
    ASSERT_NE(pole, nullptr);
    // Marks the vertex as lying on the pole. Without this the middle would take u = (0.9 + 0.3) /
    // 2 = 0.6 instead of 0.3.
    pole->singular = 1;
    e = ag_meshedge_new(pole, inner);
    EXPECT_EQ(ag_meshedge_midpoint(e, P, &object, param), 2);
    EXPECT_DOUBLE_EQ(param[0], 0.3);
    EXPECT_DOUBLE_EQ(param[1], 0.25);
    EXPECT_NEAR(P[0], 0.3, 1e-12);
    EXPECT_NEAR(P[1], 0.25, 1e-12);
    EXPECT_EQ(object, srf);
    // Ends on different objects share nothing.
    ag_meshvertex_set_object(curve, domain, inner);
    EXPECT_EQ(ag_meshedge_midpoint(e, P, &object, param), -1);
    // The vertices go first because they refer to the surface and the curve.
    ag_free(&pole);
    ag_free(&inner);
    ag_free(&srf);
    ag_free(&curve);
}

TEST(AgMeshGeometry, FaceParametersAndOrientation) {
    AG_SURFACE* srf = unitSquare();
    // C, A, B at (0, 0), (1, 0), (0, 1): A = start of edge 0, B its end.
    AG_MESHVERTEX* C = ag_meshvertex_on_surface(srf, 0.0, 0.0);
    AG_MESHVERTEX* A = ag_meshvertex_on_surface(srf, 1.0, 0.0);
    AG_MESHVERTEX* B = ag_meshvertex_on_surface(srf, 0.0, 1.0);
    AG_MESHEDGE* ab = ag_meshedge_new(A, B);
    AG_MESHEDGE* bc = ag_meshedge_new(B, C);
    AG_MESHEDGE* ca = ag_meshedge_new(C, A);
    AG_MESHFACE* f = ag_meshface_new(ab, 0, bc, 0, ca, 0);
    ASSERT_EQ(ag_check(f), 0);
    void* out = nullptr;
    int flip = -1;
    double uv[3][2];
    // The parameter pairs come in the order C, A, B, so uv[1] is A at (1, 0) and uv[2] is B at (0,
    // 1).
    ASSERT_EQ(ag_meshface_params(f, &out, &flip, uv[0], uv[1], uv[2]), 0);
    EXPECT_EQ(out, srf);
    EXPECT_EQ(flip, 0);
    EXPECT_EQ(uv[1][0], 1.0);
    EXPECT_EQ(uv[2][1], 1.0);
    EXPECT_EQ(ag_meshface_orientation(f), 0);
    // Reversed, the same corners run clockwise.
    ag_meshface_reverse(f);
    // 0 stands for counter-clockwise in the parameter plane, 1 for clockwise and 2 for no area;
    // negative numbers are failures.
    EXPECT_EQ(ag_meshface_orientation(f), 1);
    ag_meshface_reverse(f);
    // Collinear corners.
    const double mid[2] = {0.5, 0.5};
    // The point (0.5, 0.5) is halfway between A at (1, 0) and B at (0, 1).
    ag_meshvertex_set_object(srf, mid, C);
    EXPECT_EQ(ag_meshface_orientation(f), 2);
    // A corner off the surface.
    AG_CURVE* curve = agobjtest::line({0, 0, 0}, {1, 0, 0});
    ag_meshvertex_set_object(curve, mid, C);
    EXPECT_EQ(ag_meshface_orientation(f), -7);

    // The face's own parametrisation over its corners.
    double NC[3];
    ASSERT_EQ(ag_meshface_normals(f, NC, nullptr, nullptr), 0);
    const AG_CLASS_RECORD* rec = ag_class_record_of(AG_MESHFACE_ID);
    double S[3][3];
    double* rows[3] = {S[0], S[1], S[2]};
    ASSERT_EQ(rec->eval2(0.25, 0.5, f, 0, 1, rows), 0);
    // The point at (u, v) is u * A + v * B + (1 - u - v) * C. B has x = 0, so 0.25 of A and 0.25
    // of C remain. The derivative in u, in the next row, is A - C.
    EXPECT_DOUBLE_EQ(S[0][0], 0.25 * 1.0 + 0.25 * C->coords[0]);
    EXPECT_DOUBLE_EQ(S[1][0], 1.0 - C->coords[0]);
    // At u = 1 the triangle has shrunk to corner A and there is no curve left to return. At u = 0
    // the curve is the whole side from C to B.
    EXPECT_EQ(rec->iso_curve(f, 1.0, 1), nullptr);
    void* iso = rec->iso_curve(f, 0.0, 1);
    ASSERT_NE(iso, nullptr);
    double P0[3], P1[3], d[2];
    ASSERT_EQ(ag_domain(iso, d), 0);
    ag_eval_point(d[0], iso, P0);
    ag_eval_point(d[1], iso, P1);
    EXPECT_DOUBLE_EQ(P0[0], C->coords[0]);
    EXPECT_DOUBLE_EQ(P1[1], 1.0);
    ag_free(&iso);
    ag_free(&C);
    ag_free(&A);
    ag_free(&B);
    ag_free(&curve);
    ag_free(&srf);
}

TEST(AgMeshGeometry, DefaultCornerNormalsAndParameterPositions) {
    AG_MESH* mesh = twoTriangles();
    double N[3][3];
    ASSERT_EQ(ag_meshface_normals(mesh->face, N[0], N[1], N[2]), 0);
    // (A - C) x (B - C) / 9 at every corner of a flat counter-clockwise
    // triangle.
    for (auto& n : N) {
        // Here C = (0, 0, 0), A = (1, 0, 0) and B = (1, 1, 0), so the cross product is (0, 0, 1).
        // The normals are not of unit length.
        EXPECT_DOUBLE_EQ(n[2], 1.0 / 9.0);
        EXPECT_DOUBLE_EQ(n[0], 0.0);
    }
    AG_SURFACE* srf = unitSquare();
    AG_MESHVERTEX* v = ag_meshvertex_on_surface(srf, 0.25, 0.75);
    ag_mesh_add_vertex(v, 5, mesh);
    const double away[3] = {7, 7, 7};
    ag_meshvertex_set_coords(away, v);
    // The flag records that the coordinates no longer agree with the point on the surface.
    EXPECT_EQ(v->flag, 1u);
    ASSERT_EQ(ag_mesh_vertices_to_params(mesh), 0);
    EXPECT_EQ(v->coords[0], 0.25);
    EXPECT_EQ(v->coords[1], 0.75);
    EXPECT_EQ(v->coords[2], 0.0);
    // Vertex 2 lies on no object, so it has no parameters to return to and must stay where it was.
    EXPECT_EQ(mesh->vertex->next->coords[0], 1.0);
    ag_free(&mesh);
    ag_free(&srf);
}

} // namespace
