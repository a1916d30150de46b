/*
 * Exercises the tessellation mesh from its element pools through checking, streaming, splitting,
 * collapsing, planar queries and evaluation. Most cases start from build(), which turns (u, v)
 * points and index loops into a mesh, and then read or damage its elements through the handles it
 * returns. The cases about trimming edges use sharedSide() instead, which joins two faces and one
 * triangle in each along a common line. The handles point into the mesh's pools and die with it,
 * while a surface or face named in the end records is freed separately. Cases that replace an
 * entry of the global ag_services table put the old entry back before they finish.
 */
#include "Components/Geometry/Objects/agTssMesh.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSurface.h"

#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"
#include "Components/Geometry/Objects/tests/agSurfaceFakes.h"
#include "Components/Geometry/Objects/tests/agTopologyFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using UV = std::array<double, 2>;

// A mesh of polygons given as loops of point indexes; vertex k sits at
// (u, v, 0) of point k, every end record lies on `object`, and edges that
// run between the same points in opposite directions are twins.
struct Built {
    // There is no destructor: whoever receives a Built must pass this pointer to ag_free.
    AG_TSS_MESH* mesh = nullptr;
    // V, P and E follow the input order: E[i][k] is the edge of loop i that leaves its k-th point.
    // They are filled once, so edges and vertices made by a later split are missing here, and
    // after a collapse some entries name removed elements.
    std::vector<AG_TSS_VERTEX*> V;
    std::vector<AG_TSS_POLYGON*> P;
    std::vector<std::vector<AG_TSS_EDGE*>> E;
};

// Creates all vertices first, then one polygon per loop with one edge per index. Loop indexes must
// be valid positions in `uv`; they are used without a check.
Built build(const std::vector<UV>& uv, const std::vector<std::vector<int>>& loops,
            void* object = nullptr) {
    Built b;
    // The same block sizes that a mesh from ag_create starts with; the stream and copy cases
    // expect to find them again.
    b.mesh = ag_tss_mesh_new(20, 40, 20);
    for (const UV& p : uv) {
        AG_TSS_VERTEX* v = ag_tss_new_vertex(b.mesh);
        const double P[3] = {p[0], p[1], 0.0};
        ag_tss_vertex_set_position(v, P);
        ag_tss_add_vertex(b.mesh, v);
        b.V.push_back(v);
    }
    // ends[o] holds the start and end point index of all[o]. The two lists must grow in step,
    // because the twin search uses one index for both.
    std::vector<std::array<int, 2>> ends;
    std::vector<AG_TSS_EDGE*> all;
    for (const auto& loop : loops) {
        AG_TSS_POLYGON* p = ag_tss_new_polygon(b.mesh);
        ag_tss_add_polygon(b.mesh, p);
        b.P.push_back(p);
        b.E.emplace_back();
        for (size_t k = 0; k < loop.size(); ++k) {
            // The modulo closes the loop: {0, 1, 2} gives the edges 0-1, 1-2 and 2-0.
            const int i = loop[k], j = loop[(k + 1) % loop.size()];
            AG_TSS_EDGE* e = ag_tss_new_edge(b.mesh);
            ag_tss_add_edge(b.mesh, e);
            // Without a position the edge goes to the end of the loop, which keeps the loop order
            // equal to the index order.
            ag_tss_polygon_add_edge(p, e, nullptr);
            ag_tss_edge_set_vertex(e, 0, b.V[static_cast<size_t>(i)]);
            ag_tss_edge_set_vertex(e, 1, b.V[static_cast<size_t>(j)]);
            // The last two values, s and t, stay 0 because these edges follow no trimming edge.
            // Cases that need them set them afterwards.
            ag_tss_edge_set_end(e, 0, object, uv[static_cast<size_t>(i)][0],
                                uv[static_cast<size_t>(i)][1], 0.0, 0.0);
            ag_tss_edge_set_end(e, 1, object, uv[static_cast<size_t>(j)][0],
                                uv[static_cast<size_t>(j)][1], 0.0, 0.0);
            // Only earlier edges are searched, so a pair is linked once, when its second edge
            // arrives. One call sets both directions; a link on one side only is what the checker
            // reports as 13.
            for (size_t o = 0; o < all.size(); ++o)
                if (ends[o][0] == j && ends[o][1] == i)
                    ag_tss_edge_set_twins(e, all[o]);
            all.push_back(e);
            ends.push_back({i, j});
            b.E.back().push_back(e);
        }
    }
    return b;
}

// The corners run counter-clockwise, and point k of this list is vertex k in the meshes made from
// it.
const std::vector<UV> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Two triangles sharing the diagonal from (1, 1) to (0, 0).
Built tssTwoTriangles(void* object = nullptr) {
    // The edges are 0-1, 1-2, 2-0 and 0-2, 2-3, 3-0, which makes E[0][2] and E[1][0] the twin pair
    // on the diagonal.
    return build(kSquare, {{0, 1, 2}, {0, 2, 3}}, object);
}

// A bilinear plane over [0, 1] x [0, 1], closed in u when asked.
AG_SURFACE* plane(int formu = 0) {
    agobjtest::FlatSurface f;
    f.dim = 3;
    f.uk = {0, 1};
    f.vk = {0, 1};
    // The corners are listed with u running fastest, so the surface maps (u, v) to (u, v, 0) and
    // expected positions can be read straight from the parameters.
    f.P = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    // Only the form flag changes. The corners stay the same, so u = 0 and u = 1 still give
    // different points in space.
    f.formu = formu;
    return agobjtest::buildSurface(f);
}

TEST(AgTssMesh, NewMeshChecksPrintsAndCompares) {
    auto* m = static_cast<AG_TSS_MESH*>(ag_create(AG_TSS_MESH_ID));
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->pools, nullptr);
    // The generic ag_create takes no sizes, so these are the defaults.
    EXPECT_EQ(m->pools->polygon_block, 20);
    EXPECT_EQ(m->pools->edge_block, 40);
    EXPECT_EQ(m->pools->vertex_block, 20);
    EXPECT_EQ(ag_check(m), 0);
    {
        agobjtest::PrintCapture capture;
        EXPECT_EQ(ag_print(m, 1), 0);
        EXPECT_EQ(capture.text(), "CLASS: AG_TSS_MESH\n"
                                  "Number of polygons:        0\n"
                                  "Number of edges:           0\n"
                                  "Number of vertices:        0\n"
                                  "Maximum subdivision level: 0\n");
    }
    // Block sizes take no part in the comparison: an empty mesh with 20, 40, 20 equals an empty
    // one with 5, 5, 5.
    AG_TSS_MESH* other = ag_tss_mesh_new(5, 5, 5);
    EXPECT_EQ(ag_compare(m, other), 0);
    double box[2][3];
    // Without vertices there is no extent to report, so the box query answers -1 instead of 0.
    EXPECT_EQ(ag_box_get(m, box[0], box[1]), -1);
    EXPECT_EQ(ag_translate(m, box[0]), -1);
    ag_free(&other);
    ag_free(&m);
}

TEST(AgTssMesh, PoolsTakeElementsBlockByBlock) {
    // Must exist before the mesh does, so that the mesh's own allocations are in the count that
    // has to return to 0.
    agobjtest::CountingAlloc alloc;
    AG_TSS_MESH* m = ag_tss_mesh_new(20, 40, 20);
    std::vector<AG_TSS_POLYGON*> polys;
    // One more than the block size of 20, the smallest number that forces a second block.
    for (int i = 0; i < 21; ++i)
        polys.push_back(ag_tss_new_polygon(m));
    // The head stays on the first block when another is added. The blocks form a ring, so with two
    // of them next->next leads back to the start.
    AG_TSS_BLOCK* first = m->pools->polygons;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, first);
    EXPECT_EQ(first->next->next, first);
    EXPECT_EQ(first->capacity, 20);
    // All 20 places of the first block are taken; the 21st polygon leaves 20 - 1 = 19 free in the
    // second.
    EXPECT_EQ(first->free_count, 0);
    EXPECT_EQ(first->next->free_count, 19);
    // Consecutive elements of one block, the 21st at the start of the next.
    EXPECT_EQ(polys[19], polys[0] + 19);
    EXPECT_EQ(static_cast<void*>(polys[20]), first->next->elements);
    AG_TSS_EDGE* e = ag_tss_new_edge(m);
    // A new edge is a ring of one: it follows itself until a polygon takes it.
    EXPECT_EQ(e->pnext, e);
    EXPECT_EQ(m->pools->edges->capacity, 40);
    AG_TSS_VERTEX* v = ag_tss_new_vertex(m);
    EXPECT_EQ(v->extra_far, -10000000.0);
    EXPECT_EQ(m->pools->vertices->capacity, 20);
    // None of these elements was added to the mesh's own rings. They are released all the same,
    // because their memory belongs to the pool blocks and not to the rings.
    ag_tss_mesh_free(&m);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(alloc.live(), 0);
    EXPECT_EQ(alloc.sizeMismatches(), 0);
}

TEST(AgTssMesh, CheckNumbers) {
    // Used as the object of every end record, which gives the checker a domain to hold u and v
    // against. The row that expects 21 depends on it.
    AG_SURFACE* srf = plane();
    const struct {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers and the table
        // can stay a simple array.
        void (*damage)(Built&);
        // The answer expected from ag_check: 0 for a sound mesh and a different number for each
        // kind of damage, so a row also fails when the wrong rule catches its damage.
        int want;
    } cases[] = {
        {"sound", [](Built&) {}, 0},
        {"loop longer than its count", [](Built& b) { b.P[0]->edge_count = 2; }, 8},
        {"polygon without edges",
         [](Built& b) {
             // The count and the first edge are cleared together, so the polygon is consistently
             // empty rather than having a count at odds with its ring.
             b.P[1]->edge_count = 0;
             b.P[1]->first_edge = nullptr;
         },
         4},
        {"twins across different vertex pairs",
         [](Built& b) { ag_tss_edge_set_twins(b.E[0][0], b.E[1][1]); }, 14},
        {"one-sided twin", [](Built& b) { b.E[0][0]->twin = b.E[1][0]; }, 13},
        {"edge ends where the next does not start", [](Built& b) { b.E[0][0]->end = b.V[3]; }, 15},
        {"vertex without an edge", [](Built& b) { b.V[3]->edge = nullptr; }, 24},
        {"vertex not on its edge", [](Built& b) { b.V[3]->edge = b.E[0][0]; }, 25},
        {"u outside by 1e-11", [](Built& b) { b.E[1][2]->ends[0].u = -1e-11; }, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh mesh, so damage never carries over to the next one.
        Built b = tssTwoTriangles(srf);
        c.damage(b);
        agobjtest::StdoutCapture out;
        EXPECT_EQ(ag_check(b.mesh), c.want);
        const std::string text = out.text();
        // This failure also prints the object, its domain and the offending point. The deviation
        // is only 1e-11, so a looser tolerance in the checker would make the row fail.
        if (c.want == 21) {
            EXPECT_EQ(text, "Object: AG_SURFACE\nParameters: 2\nDomain: (0, 0) to (1, 1)\n"
                            "Point:  (-1e-11, 1)\n");
        }
        ag_free(&b.mesh);
    }
    // The report form lists every failure.
    Built b = tssTwoTriangles();
    // Two vertices are damaged so that there is more than one failure to go through.
    b.V[3]->edge = nullptr;
    b.V[2]->edge = nullptr;
    {
        agobjtest::StdoutCapture out;
        // The report form answers 100 here, not the 24 that ag_check gives for a vertex without an
        // edge.
        EXPECT_EQ(ag_check_report(b.mesh, 0), 100);
    }
    ag_free(&b.mesh);
    // The end records only point at the surface. Freeing the meshes leaves it alone, so it is
    // released once, after the last mesh that used it.
    ag_free(&srf);
}

TEST(AgTssMesh, StreamRoundTrip) {
    AG_SURFACE* srf = plane();
    Built b = tssTwoTriangles(srf);
    // From here to the t value, fields are moved off their initial values, so that one lost in
    // writing or reading shows up in the checks below. Setting a level directly does not touch
    // max_level, hence the separate assignment.
    b.P[1]->level = 2;
    b.mesh->max_level = 2;
    b.E[0][1]->boundary = 1;
    b.E[0][1]->ends[1].s = 0.25;
    b.E[0][1]->ends[1].t = 0.75;
    const agobjtest::Bytes bytes = agobjtest::bytesOf(b.mesh);
    ASSERT_FALSE(bytes.empty());
    auto* back = static_cast<AG_TSS_MESH*>(agobjtest::readBytes(bytes));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ag_check(back), 0);
    // The meshes count as equal even though the one read back has lost its end objects.
    EXPECT_EQ(ag_compare(b.mesh, back), 0);
    EXPECT_EQ(back->pools->polygon_block, 20);
    EXPECT_EQ(back->pools->edge_block, 40);
    // Element by element in ring order.
    AG_TSS_POLYGON* p = back->polygons;
    EXPECT_EQ(p->next->level, 2);
    AG_TSS_EDGE* e = back->edges;
    for (int i = 0; i < 6; ++i, e = e->next) {
        SCOPED_TRACE(i);
        // The ring keeps the order in which build() added the edges, three per triangle: i = 4
        // gives E[1][1], the edge from point 2 to point 3.
        const AG_TSS_EDGE* orig = b.E[static_cast<size_t>(i / 3)][static_cast<size_t>(i % 3)];
        // An end object is a pointer to something outside the mesh. It is not carried by the
        // stream and comes back as null.
        EXPECT_EQ(e->ends[0].object, nullptr);
        EXPECT_EQ(e->ends[1].u, orig->ends[1].u);
        EXPECT_EQ(e->ends[1].v, orig->ends[1].v);
        EXPECT_EQ(e->ends[1].s, orig->ends[1].s);
        EXPECT_EQ(e->ends[1].t, orig->ends[1].t);
        EXPECT_EQ(e->boundary, orig->boundary);
        // Twins are compared by presence only, since the pointers themselves differ between the
        // two meshes.
        EXPECT_EQ(e->twin != nullptr, orig->twin != nullptr);
        EXPECT_EQ(e->start->P[0], orig->start->P[0]);
        EXPECT_EQ(e->end->P[1], orig->end->P[1]);
    }
    // Writing the result again must give identical bytes, which also covers streamed fields the
    // loop does not look at.
    EXPECT_EQ(agobjtest::bytesOf(back), bytes);
    ag_free(&back);
    ag_free(&b.mesh);
    ag_free(&srf);
}

TEST(AgTssMesh, ReadRefusesDamagedStreamsWithoutLeaks) {
    Built b = tssTwoTriangles();
    const agobjtest::Bytes bytes = agobjtest::bytesOf(b.mesh);
    ag_free(&b.mesh);
    // Cuts near the start, a little later, at half length and one byte short, so that reading
    // breaks off with different amounts of the mesh already built.
    for (size_t cut : {size_t{12}, size_t{40}, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        // Created anew for each cut, after the bytes were made, so the count covers what the
        // reader takes: a refused read has to give all of it back.
        agobjtest::CountingAlloc alloc;
        EXPECT_EQ(agobjtest::readBytes(bytes, static_cast<long>(cut)), nullptr);
        EXPECT_EQ(alloc.live(), 0);
    }
    // One triangle written by hand, with one field replaced per case.
    struct Fields {
        // The initial values describe a sound triangle. np, ne and nv are the element counts;
        // count and first belong to the polygon, and first is counted from 0, so 3 is already out
        // of range.
        int np = 1, ne = 3, nv = 3, level = 0, count = 3, first = 0;
        // The names ending in 0 belong to the first edge or vertex record. next0, start0 and edge0
        // count from 0, but twin0 counts from 1 with 0 for no twin, so the first bad twin value
        // for three edges is 4.
        int next0 = 1, twin0 = 0, start0 = 0, edge0 = 0, block = 20;
    };
    const struct {
        const char* name;
        void (*change)(Fields&);
    } cases[] = {
        {"huge polygon count", [](Fields& f) { f.np = 0x7fffffff; }},
        {"huge edge count", [](Fields& f) { f.ne = 1 << 30; }},
        {"negative vertex count", [](Fields& f) { f.nv = -1; }},
        {"loop longer than the edges", [](Fields& f) { f.count = 4; }},
        {"first edge out of range", [](Fields& f) { f.first = 3; }},
        {"next edge out of range", [](Fields& f) { f.next0 = 3; }},
        {"twin out of range", [](Fields& f) { f.twin0 = 4; }},
        {"vertex out of range", [](Fields& f) { f.start0 = 3; }},
        {"incident edge out of range", [](Fields& f) { f.edge0 = 7; }},
        {"block size 0", [](Fields& f) { f.block = 0; }},
    };
    // Writes the records in stream order: class name, counts and maximum level, the polygon, three
    // edges, three vertices, and the pool block sizes last. The order must follow the reader's
    // exactly, since no record carries a tag of its own.
    auto image = [](const Fields& f) {
        agobjtest::ByteWriter w;
        w.name("AG_TSS_MESH").i32(f.np).i32(f.ne).i32(f.nv).i32(f.level);
        w.i32(0).i32(f.count).i32(f.first);
        for (int k = 0; k < 3; ++k) {
            // Only the first record takes the replaceable fields. The others use (k + 1) % 3, so
            // the edges 0, 1, 2 lead on to 1, 2, 0.
            w.i32(k == 0 ? f.next0 : (k + 1) % 3).i32(0).i32(k == 0 ? f.twin0 : 0);
            w.i32(k == 0 ? f.start0 : k).i32((k + 1) % 3);
            // Eight numbers per edge: u, v, s and t for each of its two ends.
            for (int i = 0; i < 8; ++i)
                w.f64(0.5);
        }
        for (int k = 0; k < 3; ++k)
            w.i32(k == 0 ? f.edge0 : k).f64(1).f64(2).f64(3);
        w.i32(f.block).i32(40).i32(20);
        return w.bytes;
    };
    {
        // The unchanged image has to be readable. Otherwise the refusals below could come from a
        // mistake in the image and not from the changed field.
        void* sound = agobjtest::readBytes(image(Fields{}));
        ASSERT_NE(sound, nullptr);
        ag_free(&sound);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fields f;
        c.change(f);
        agobjtest::CountingAlloc alloc;
        EXPECT_EQ(agobjtest::readBytes(image(f)), nullptr);
        EXPECT_EQ(alloc.live(), 0);
    }
}

// Copying gives an empty mesh with the source's block sizes: callers that
// copy a mesh expect a fresh one to fill.
TEST(AgTssMesh, CopyIsAnEmptyMeshWithTheSameBlockSizes) {
    Built b = tssTwoTriangles();
    // 7 differs from the default of 40, so a copy that fell back on the defaults would be noticed.
    b.mesh->pools->edge_block = 7;
    auto* copy = static_cast<AG_TSS_MESH*>(ag_copy(b.mesh));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->polygon_count, 0);
    EXPECT_EQ(copy->edges, nullptr);
    EXPECT_EQ(copy->pools->polygon_block, 20);
    EXPECT_EQ(copy->pools->edge_block, 7);
    // The copy differs from its source because it holds no elements, even though two empty meshes
    // compare equal.
    EXPECT_EQ(ag_compare(b.mesh, copy), 501);
    ag_free(&copy);
    ag_free(&b.mesh);
}

TEST(AgTssMesh, BoxOfTheVertexPositions) {
    Built b = build({{-1, 2}, {3, 0}, {0, 5}}, {{0, 1, 2}});
    double box[2][3];
    ASSERT_EQ(ag_box_get(b.mesh, box[0], box[1]), 0);
    EXPECT_EQ(box[0][0], -1);
    EXPECT_EQ(box[1][0], 3);
    EXPECT_EQ(box[1][1], 5);
    // The position is written directly, without telling the mesh. The reset has to come before the
    // next query so that the box follows: its lowest x goes from -1 to -4.
    b.V[0]->P[0] = -4;
    EXPECT_EQ(ag_box_reset(b.mesh), 0);
    ASSERT_EQ(ag_box_get(b.mesh, box[0], box[1]), 0);
    EXPECT_EQ(box[0][0], -4);
    ag_free(&b.mesh);
}

// Evaluation callback that marks its points with z = 0.5. The vertices from build() and the points
// of plane() have z = 0, so z shows which source was used.
int pointAtHalf(void*, double u, double v, double* P) {
    P[0] = u;
    P[1] = v;
    P[2] = 0.5;
    return 0;
}

TEST(AgTssMesh, SplitEdgeWithoutTwin) {
    Built b = build({{0, 0}, {1, 0}, {1, 1}}, {{0, 1, 2}});
    // Left zeroed, with no surface to evaluate: the new point has to come from the callback.
    AG_TSS_CONTEXT ctx{};
    const double uv[2] = {0.5, 0.0};
    EXPECT_EQ(ag_tss_split_edge_cb(&ctx, b.mesh, b.P[0], b.E[0][0], nullptr, uv, 0.0, 0.0,
                                   pointAtHalf, nullptr),
              0);
    EXPECT_EQ(b.mesh->vertex_count, 4);
    EXPECT_EQ(b.mesh->edge_count, 4);
    EXPECT_EQ(b.P[0]->edge_count, 4);
    // The split edge keeps its start and becomes the first half. The new edge follows it in the
    // loop and takes over the old end: 0-1 turns into 0-V and V-1.
    AG_TSS_EDGE* N = b.E[0][0]->pnext;
    EXPECT_EQ(N->start, b.E[0][0]->end);
    EXPECT_EQ(N->end, b.V[1]);
    EXPECT_EQ(N->start->P[2], 0.5);
    EXPECT_EQ(N->ends[0].u, 0.5);
    EXPECT_EQ(ag_check(b.mesh), 0);
    ag_free(&b.mesh);
}

TEST(AgTssMesh, SplitEdgeWithTwin) {
    AG_SURFACE* srf = plane();
    Built b = tssTwoTriangles(srf);
    AG_TSS_CONTEXT ctx{};
    ASSERT_EQ(ag_tss_context_init(srf, &ctx), 0);
    AG_TSS_EDGE* diagonal = b.E[0][2]; // (1, 1) to (0, 0)
    const double uv[2] = {0.5, 0.5};
    EXPECT_EQ(ag_tss_split_edge(&ctx, b.mesh, b.P[0], diagonal, nullptr, uv, 0.0, 0.0), 0);
    // One point is added but two edges, since the twin is cut as well: 4 + 1 = 5 vertices and 6 +
    // 2 = 8 edges.
    EXPECT_EQ(b.mesh->vertex_count, 5);
    EXPECT_EQ(b.mesh->edge_count, 8);
    EXPECT_EQ(b.P[0]->edge_count, 4);
    EXPECT_EQ(b.P[1]->edge_count, 4);
    AG_TSS_VERTEX* V = diagonal->end;
    EXPECT_NEAR(V->P[0], 0.5, 1e-15);
    EXPECT_NEAR(V->P[1], 0.5, 1e-15);
    // The halves pair up crosswise. The first half now runs from point 2 to V and faces V-2, which
    // starts at V; the second half, V-0, faces 0-V, which ends there.
    EXPECT_EQ(diagonal->twin->start, V);
    EXPECT_EQ(diagonal->pnext->twin->end, V);
    EXPECT_EQ(ag_check(b.mesh), 0);
    ag_free(&b.mesh);
    ag_free(&srf);
}

// Two unit squares side by side, a over x in [0, 1] and b over [1, 2],
// sharing the line x = 1 as twin trimming edges: a's right edge owns the
// 3-D line (1, t, 0) on t in [0, 1], with its parameter curve (1, t) in a's
// (u, v); b's left edge runs the other way, its parameter curve from (0, 1)
// at -scale to (0, 0) at 0 in b's (u, v), so the point t of the 3-D line
// is (0, t) at s = -scale t. One triangle of the mesh lies in each face,
// with the edges along x = 1 twins.
struct SharedSide {
    agobjtest::SquareFace a, b;
    // Freed together with both faces by freeSharedSide().
    AG_TSS_MESH* mesh = nullptr;
    AG_TSS_POLYGON *PA = nullptr, *PB = nullptr;
    // EA runs up the line from V0 to V1 and EB back down from V1 to V0, the opposite directions
    // that twins need.
    AG_TSS_EDGE *EA = nullptr, *EB = nullptr;
    AG_TSS_VERTEX *V0 = nullptr, *V1 = nullptr;
};

// Builds the faces first and the mesh afterwards, because the mesh's end records take pointers to
// the faces and their trimming edges.
SharedSide sharedSide(double scale) {
    SharedSide m;
    m.a = agobjtest::squareFace(0.0);
    m.b = agobjtest::squareFace(1.0);
    agobjtest::shareEdge(m.a, m.b);
    AG_TEDGE* teB = m.b.edges[3];
    // The curve that came with the face is released before its pointer is overwritten.
    ag_free(&teB->pedge);
    const double from[2] = {0, 1}, to[2] = {0, 0};
    // On this line the height is -s / scale: with scale 2, s = -1.2 lies at height 0.6.
    teB->pedge = ag_curve_line_on(-scale, 0, from, to, 2);
    m.mesh = ag_tss_mesh_new(8, 16, 8);
    auto vertex = [&](double x, double y) {
        AG_TSS_VERTEX* v = ag_tss_new_vertex(m.mesh);
        const double P[3] = {x, y, 0};
        ag_tss_vertex_set_position(v, P);
        ag_tss_add_vertex(m.mesh, v);
        return v;
    };
    m.V0 = vertex(1, 0);
    m.V1 = vertex(1, 1);
    // The third corner of a's triangle; the next vertex plays the same part for b's.
    AG_TSS_VERTEX* left = vertex(0, 0);
    AG_TSS_VERTEX* right = vertex(2, 0);
    struct End {
        AG_TSS_VERTEX* v;
        void* object;
        double u, v2, s, t;
    };
    // Edges along x = 1 name a trimming edge in both ends and pass boundary 1. The others name the
    // face, with s and t at 0.
    auto edge = [&](AG_TSS_POLYGON* p, const End& e0, const End& e1, int boundary) {
        AG_TSS_EDGE* e = ag_tss_new_edge(m.mesh);
        ag_tss_add_edge(m.mesh, e);
        ag_tss_polygon_add_edge(p, e, nullptr);
        ag_tss_edge_set_vertex(e, 0, e0.v);
        ag_tss_edge_set_vertex(e, 1, e1.v);
        ag_tss_edge_set_end(e, 0, e0.object, e0.u, e0.v2, e0.s, e0.t);
        ag_tss_edge_set_end(e, 1, e1.object, e1.u, e1.v2, e1.s, e1.t);
        e->boundary = boundary;
        return e;
    };
    AG_TEDGE* teA = m.a.edges[1];
    void* fa = m.a.face;
    void* fb = m.b.face;
    m.PA = ag_tss_new_polygon(m.mesh);
    ag_tss_add_polygon(m.mesh, m.PA);
    // On a's side s, t and the height are the same number, so V1 has 1 for all three.
    m.EA = edge(m.PA, {m.V0, teA, 1, 0, 0, 0}, {m.V1, teA, 1, 1, 1, 1}, 1);
    edge(m.PA, {m.V1, fa, 1, 1, 0, 0}, {left, fa, 0, 0, 0, 0}, 0);
    edge(m.PA, {left, fa, 0, 0, 0, 0}, {m.V0, fa, 1, 0, 0, 0}, 0);
    m.PB = ag_tss_new_polygon(m.mesh);
    ag_tss_add_polygon(m.mesh, m.PB);
    // On b's side the line lies at u = 0, and s and t part ways: V1 has s = -scale on b's own
    // curve but t = 1 on the shared 3-D line.
    m.EB = edge(m.PB, {m.V1, teB, 0, 1, -scale, 1}, {m.V0, teB, 0, 0, 0, 0}, 1);
    edge(m.PB, {m.V0, fb, 0, 0, 0, 0}, {right, fb, 1, 0, 0, 0}, 0);
    edge(m.PB, {right, fb, 1, 0, 0, 0}, {m.V1, fb, 0, 1, 0, 0}, 0);
    ag_tss_edge_set_twins(m.EA, m.EB);
    ag_tss_edge_set_twins(m.EB, m.EA);
    return m;
}

// Finding a trimming edge's parameter for a point projects the point onto
// its face's surface. The stand-in services have no projection; for the
// flat squares above it is exact: the offset from the surface's first
// corner along its two (square) sides. The library's own projection, where
// installed, is kept.
int flatClosestUv(AG_SURFACE* srf, const double* P, double* uv, int* flag) {
    // d is read as lowest u, lowest v, highest u, highest v. O is the corner at both lowest
    // values; U and V are its neighbours along u and along v.
    double d[4], O[3], U[3], V[3];
    // (Corner evaluations answer a positive note: a point on the border.)
    if (ag_domain(srf, d) != 0 || ag_srf_eval_point(d[0], d[1], srf, O) < 0 ||
        ag_srf_eval_point(d[2], d[1], srf, U) < 0 || ag_srf_eval_point(d[0], d[3], srf, V) < 0)
        return 0;
    double du = 0, dv = 0, lu = 0, lv = 0;
    // du / lu is the offset's projection onto the side as a fraction of its length, a dot product
    // over a squared length. On b's square, whose corner is at x = 1, the point (1, 0.5, 0) gives
    // du = 0 and dv = 0.5, hence (0, 0.5). Both sides need a length above zero.
    for (int k = 0; k < 3; ++k) {
        du += (P[k] - O[k]) * (U[k] - O[k]);
        dv += (P[k] - O[k]) * (V[k] - O[k]);
        lu += (U[k] - O[k]) * (U[k] - O[k]);
        lv += (V[k] - O[k]) * (V[k] - O[k]);
    }
    uv[0] = d[0] + (d[2] - d[0]) * du / lu;
    uv[1] = d[1] + (d[3] - d[1]) * dv / lv;
    if (flag != nullptr)
        *flag = 0;
    // 1 means a point was found and 0 a failure, the reverse of the evaluators called above, where
    // a negative value is the failure.
    return 1;
}

// Installs the flat projection for as long as the object lives. The destructor restores the entry,
// so this also happens when an ASSERT leaves the test early.
struct FlatProjection {
    FlatProjection() : saved(ag_services.srf_closest_uv) {
        if (saved == nullptr)
            ag_services.srf_closest_uv = flatClosestUv;
    }
    ~FlatProjection() { ag_services.srf_closest_uv = saved; }
    // A copy would restore the entry at the end of its own life, while the first object still
    // relied on it.
    FlatProjection(const FlatProjection&) = delete;
    FlatProjection& operator=(const FlatProjection&) = delete;
    // The entry found at construction, null if there was none.
    decltype(ag_services.srf_closest_uv) saved;
};

void freeSharedSide(SharedSide& m) {
    // The mesh goes first, since its end records point at the faces and their trimming edges.
    ag_free(&m.mesh);
    ag_free(&m.a.face);
    ag_free(&m.b.face);
}

// Splitting an edge along a trimming edge splits its twin at the same
// point of the 3-D edge: the twin's end records hold the twin trimming
// edge's own parameter and its parameter curve's point there, computed
// here from the lines' exact forms. Either side may be the one split (b's
// edge has no 3-D curve of its own and takes the shared one).
TEST(AgTssMesh, SplitAlongATrimmingEdgeSplitsTheTwin) {
    const struct {
        const char* name;
        bool fromB;  // split b's edge (else a's)
        // Length of the parameter interval of b's curve. With 1, s is just -t; 2 and 3 also bring
        // out a mix-up between the two in size.
        double scale;
        double t;
    } rows[] = {
        {"a's side at a quarter", false, 1.0, 0.25},
        {"a's side, twin curve on [-2, 0]", false, 2.0, 0.6},
        {"b's side at the middle", true, 1.0, 0.5},
        {"b's side, twin curve on [-3, 0]", true, 3.0, 0.8},
    };
    FlatProjection projection;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        SharedSide m = sharedSide(r.scale);
        AG_TEDGE* teA = m.a.edges[1];
        AG_TEDGE* teB = m.b.edges[3];
        AG_TSS_CONTEXT ctx{};
        // The context must belong to the face of the polygon being split, because the uv passed in
        // is in that face's terms.
        ASSERT_EQ(ag_tss_context_init(r.fromB ? m.b.face : m.a.face, &ctx), 0);
        // The point t of the shared line in each face's terms.
        const double uvA[2] = {1, r.t}, uvB[2] = {0, r.t};
        // a's parameter equals t. For b, t = 0.8 with scale 3 gives s = -2.4.
        const double sA = r.t, sB = -r.scale * r.t;
        AG_TSS_EDGE* E = r.fromB ? m.EB : m.EA;
        AG_TSS_EDGE* T = r.fromB ? m.EA : m.EB;
        // Saved before the split, which replaces the end of E.
        AG_TSS_VERTEX* start = E->start;
        AG_TSS_VERTEX* finish = E->end;
        const int got = r.fromB ? ag_tss_split_edge(&ctx, m.mesh, m.PB, E, teB, uvB, sB, r.t)
                                : ag_tss_split_edge(&ctx, m.mesh, m.PA, E, teA, uvA, sA, r.t);
        ASSERT_EQ(got, 0);
        EXPECT_EQ(m.mesh->vertex_count, 5);
        EXPECT_EQ(m.mesh->edge_count, 8);
        EXPECT_EQ(m.PA->edge_count, 4);
        EXPECT_EQ(m.PB->edge_count, 4);
        AG_TSS_VERTEX* V = E->end;
        EXPECT_NEAR(V->P[0], 1.0, 1e-12);
        EXPECT_NEAR(V->P[1], r.t, 1e-12);
        EXPECT_NEAR(V->P[2], 0.0, 1e-12);
        // E and T each keep their start and now end at V. N follows E to its old end and D follows
        // T to its old end, so E pairs with D and N with T.
        AG_TSS_EDGE* N = E->pnext;
        AG_TSS_EDGE* D = T->pnext;
        EXPECT_EQ(E->start, start);
        EXPECT_EQ(N->start, V);
        EXPECT_EQ(N->end, finish);
        EXPECT_EQ(T->start, finish);
        EXPECT_EQ(T->end, V);
        EXPECT_EQ(D->start, V);
        EXPECT_EQ(D->end, start);
        EXPECT_EQ(E->twin, D);
        EXPECT_EQ(D->twin, E);
        EXPECT_EQ(N->twin, T);
        EXPECT_EQ(T->twin, N);
        EXPECT_EQ(D->boundary, 1);
        // The twin's new ends: the twin trimming edge, its parameter and
        // its curve's point, the same t.
        const double* uvT = r.fromB ? uvA : uvB;
        const double sT = r.fromB ? sA : sB;
        void* objectT = r.fromB ? static_cast<void*>(teA) : static_cast<void*>(teB);
        // T ends and D starts at the new vertex, so both records must describe the same point.
        for (const AG_TSS_END* end : {&T->ends[1], &D->ends[0]}) {
            EXPECT_EQ(end->object, objectT);
            EXPECT_NEAR(end->s, sT, 1e-9);
            EXPECT_NEAR(end->u, uvT[0], 1e-9);
            EXPECT_NEAR(end->v, uvT[1], 1e-9);
            // t is handed on as given and has to match exactly. s, u and v are worked out for the
            // twin, hence their tolerance.
            EXPECT_EQ(end->t, r.t);
        }
        EXPECT_EQ(ag_check(m.mesh), 0);
        freeSharedSide(m);
    }
}

// Without the twin trimming edge's parameter curve the twin cannot be
// placed: the first half is done, the twin is left as it was, and the
// answer says so.
TEST(AgTssMesh, SplitAlongATrimmingEdgeWithoutTheTwinsCurveStopsHalfway) {
    FlatProjection projection;
    SharedSide m = sharedSide(1.0);
    AG_TEDGE* teA = m.a.edges[1];
    // b's trimming edge stays in place and EB still refers to it; only the curve needed to place
    // the twin's new point is gone.
    ag_free(&m.b.edges[3]->pedge);
    AG_TSS_CONTEXT ctx{};
    ASSERT_EQ(ag_tss_context_init(m.a.face, &ctx), 0);
    const double uv[2] = {1, 0.5};
    // The answer is 1, where a split that reaches both sides gives 0.
    EXPECT_EQ(ag_tss_split_edge(&ctx, m.mesh, m.PA, m.EA, teA, uv, 0.5, 0.5), 1);
    EXPECT_EQ(m.mesh->vertex_count, 5);
    // Only a's half took place: 6 + 1 = 7 edges, four of them in PA, while PB still has its three.
    EXPECT_EQ(m.mesh->edge_count, 7);
    EXPECT_EQ(m.PA->edge_count, 4);
    EXPECT_EQ(m.PB->edge_count, 3);
    EXPECT_EQ(m.EB->start, m.V1);
    EXPECT_EQ(m.EB->end, m.V0);
    freeSharedSide(m);
}

TEST(AgTssMesh, SplitEdgeAtAGridPoint) {
    Built b = tssTwoTriangles();
    AG_TSS_EDGE* diagonal = b.E[0][2];
    // Both twins are marked, and s and t are set only on the diagonal's start, so the loop below
    // can tell what the new edges inherit and what they do not.
    diagonal->boundary = 1;
    diagonal->twin->boundary = 1;
    diagonal->ends[0].s = 0.25;
    diagonal->ends[0].t = 0.5;
    // A row holds three coordinates per grid point, so row 1, column 1 is (7, 8, 9). The
    // neighbours differ, which exposes a wrong index.
    const double row0[6] = {0, 0, 0, 1, 1, 1}, row1[6] = {2, 2, 2, 7, 8, 9};
    const double* grid[2] = {row0, row1};
    const double uv[2] = {0.5, 0.5};
    // No context is needed, because the position comes from the grid and nothing is evaluated. uv
    // only goes into the end records.
    EXPECT_EQ(ag_tss_split_edge_grid(nullptr, b.mesh, b.P[0], diagonal, uv, 1, 1, grid), 0);
    EXPECT_EQ(b.mesh->vertex_count, 5);
    EXPECT_EQ(b.mesh->edge_count, 8);
    AG_TSS_VERTEX* V = diagonal->end;
    EXPECT_EQ(V->P[0], 7);
    EXPECT_EQ(V->P[2], 9);
    AG_TSS_EDGE* N = diagonal->pnext;
    AG_TSS_EDGE* D = diagonal->twin;
    // The new half on either side starts without the boundary mark but with the s and t of the
    // diagonal's start, even on the twin's side, whose own records hold 0.
    for (AG_TSS_EDGE* e : {N, D}) {
        EXPECT_EQ(e->boundary, 0);
        EXPECT_EQ(e->ends[0].s, 0.25);
        EXPECT_EQ(e->ends[0].t, 0.5);
        EXPECT_EQ(e->ends[0].u, 0.5);
    }
    EXPECT_EQ(ag_check(b.mesh), 0);
    ag_free(&b.mesh);
}

TEST(AgTssMesh, CollapseOfTheSharedEdgeRemovesBothTriangles) {
    Built b = tssTwoTriangles();
    AG_TSS_EDGE* diagonal = b.E[0][2];
    // The edge is passed by address because it disappears, and the pointer comes back null. The
    // answer equals the number of edges removed: all 6 here, and 6 of 9 in the strip below.
    EXPECT_EQ(ag_tss_edge_collapse(&diagonal, 0, b.mesh), 6);
    EXPECT_EQ(diagonal, nullptr);
    EXPECT_EQ(b.mesh->vertex_count, 3);
    EXPECT_EQ(b.mesh->edge_count, 0);
    EXPECT_EQ(b.mesh->polygon_count, 0);
    // The outer edges that survive in a larger mesh become twins: a strip
    // of three triangles collapsing its middle triangle's shared edge.
    Built s = build({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}}, {{0, 1, 2}, {0, 2, 3}, {1, 4, 2}});
    AG_TSS_EDGE* e = s.E[0][2]; // (1, 1) to (0, 0), kept at (1, 1)
    // Point 0 merges into point 2, and both triangles on the diagonal vanish. Only 1-4-2 is left,
    // with 5 - 1 = 4 vertices.
    EXPECT_EQ(ag_tss_edge_collapse(&e, 0, s.mesh), 6);
    EXPECT_EQ(s.mesh->polygon_count, 1);
    EXPECT_EQ(s.mesh->vertex_count, 4);
    EXPECT_EQ(ag_check(s.mesh), 0);
    ag_free(&s.mesh);
    ag_free(&b.mesh);
}

TEST(AgTssMesh, PlanarQueries) {
    const struct {
        const char* name;
        std::vector<UV> points;
        // The centroid is that of the area, not the mean of the corners. The L is a 2 x 1 block
        // centred at u = 1 plus a unit square centred at 0.5: (2 * 1 + 1 * 0.5) / 3 = 5/6, whereas
        // its corners average 1.
        UV centroid;
        // Orientation counts: the clockwise square gets 0, just like the L with its inward corner.
        int convex;
    } cases[] = {
        {"square", kSquare, {0.5, 0.5}, 1},
        {"square clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {0.5, 0.5}, 0},
        {"triangle", {{0, 0}, {3, 0}, {0, 3}}, {1, 1}, 1},
        {"L hexagon", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {5.0 / 6, 5.0 / 6}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> loop;
        for (size_t k = 0; k < c.points.size(); ++k)
            loop.push_back(static_cast<int>(k));
        Built b = build(c.points, {loop});
        double uv[2];
        ag_tss_polygon_centroid(b.P[0], uv);
        EXPECT_NEAR(uv[0], c.centroid[0], 1e-15);
        EXPECT_NEAR(uv[1], c.centroid[1], 1e-15);
        EXPECT_EQ(ag_tss_polygon_is_convex(b.P[0]), c.convex);
        ag_free(&b.mesh);
    }
}

TEST(AgTssMesh, PointInPolygon) {
    Built square = build(kSquare, {{0, 1, 2, 3}});
    // A start at u = 0.5 sends the ray along u.
    Built split = build({{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, 2, 3, 4}});
    const struct {
        // A pointer, since several rows share the same two meshes.
        const Built* b;
        double a, c;
        int inside;
    } cases[] = {{&square, 0.5, 0.5, 1},
                 {&square, 1.5, 0.5, 0},
                 {&square, 0.5, -0.5, 0},
                 {&split, 0.5, 0.5, 1},
                 {&split, 0.5, 1.5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.c);
        EXPECT_EQ(ag_tss_point_in_polygon(c.b->P[0], c.a, c.c), c.inside);
    }
    double umin, umax, vmin, vmax;
    // The outputs come as lowest and highest u, then lowest and highest v, a different order from
    // the one ag_domain fills.
    ag_tss_polygon_uv_box(split.P[0], &umin, &umax, &vmin, &vmax);
    EXPECT_EQ(umax, 1);
    EXPECT_EQ(vmax, 1);
    // The 0 selects u, where the mesh has 0, 0.5 and 1, and 0.5 is nearest to 0.4. Along v there
    // are only 0 and 1, so the answer would be 0.
    EXPECT_EQ(ag_tss_nearest_coord(0, 0.4, split.mesh), 0.5);
    ag_free(&square.mesh);
    ag_free(&split.mesh);
}

// Classifies as inside (3) the points of [0.1, 0.9]^2, as outside (1)
// the others; an error for a point at u = 0.5 exactly.
void fakeFaceClassify(AG_FACE*, double u, double v, double, int* cls, int* error) {
    *error = u == 0.5 ? 1 : 0;
    *cls = u > 0.1 && u < 0.9 && v > 0.1 && v < 0.9 ? 3 : 1;
}

TEST(AgTssMesh, InteriorPointCandidates) {
    AG_SURFACE* srf = plane();
    Built b = build(kSquare, {{0, 1, 2, 3}}, srf);
    AG_TSS_CONTEXT ctx{};
    ASSERT_EQ(ag_tss_context_init(srf, &ctx), 0);
    const struct {
        const char* name;
        // From (0.5, 1e-5) the ends of the bottom edge lie about 0.001 degrees off the edge's own
        // direction. The point is inside the square, yet too close to that edge to be accepted.
        UV ab;
        int ok;
    } cases[] = {
        {"centre", {0.5, 0.5}, 1},       {"off centre", {0.3, 0.6}, 1},
        {"on an edge start", {0, 0}, 0}, {"edge seen under less than 0.05 degrees", {0.5, 1e-5}, 0},
        {"outside", {1.5, 0.5}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double P[3] = {-1, -1, -1};
        EXPECT_EQ(ag_tss_interior_point_ok(&ctx, b.P[0], c.ab.data(), P), c.ok);
        if (c.ok) {
            EXPECT_NEAR(P[0], c.ab[0], 1e-15);
            EXPECT_NEAR(P[1], c.ab[1], 1e-15);
        }
    }
    // On a face the trimming decides first.
    auto* face = static_cast<AG_FACE*>(ag_create(AG_FACE_ID));
    // The face borrows the surface, which the test goes on using and frees itself.
    face->srf = srf;
    auto saved = ag_services.face_classify_uv;
    ag_services.face_classify_uv = fakeFaceClassify;
    ASSERT_EQ(ag_tss_context_init(face, &ctx), 0);
    EXPECT_EQ(ctx.surface, srf);
    // The first point passes. The second is inside the polygon but outside the region the
    // classifier accepts. The third makes the classifier report an error, which refuses it too,
    // although the bare surface accepted the same point above.
    const UV onFace[3] = {{0.3, 0.6}, {0.05, 0.5}, {0.5, 0.5}};
    const int want[3] = {1, 0, 0};
    for (int i = 0; i < 3; ++i) {
        double P[3];
        EXPECT_EQ(ag_tss_interior_point_ok(&ctx, b.P[0], onFace[i].data(), P), want[i]) << i;
    }
    ag_services.face_classify_uv = saved;
    // Detached before the face is freed, so that the surface is released only once, by the last
    // call of this test.
    face->srf = nullptr;
    ag_free(&face);
    ag_free(&b.mesh);
    ag_free(&srf);
}

TEST(AgTssMesh, CurvesOfThePolygons) {
    Built b = tssTwoTriangles();
    // A degenerate edge: its end moved onto its start.
    b.E[1][1]->ends[1].u = b.E[1][1]->ends[0].u;
    b.E[1][1]->ends[1].v = b.E[1][1]->ends[0].v;
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        AG_CRVS_LIST* list = ag_tss_to_curves(mode, b.mesh);
        ASSERT_NE(list, nullptr);
        // One curve per polygon; the three spans checked on each of them match the triangle's
        // three edges.
        ASSERT_EQ(list->n, 2);
        auto* first = static_cast<AG_CURVE*>(list->crvs0->ob);
        auto* second = static_cast<AG_CURVE*>(list->crvs0->next->ob);
        EXPECT_EQ(first->dim, mode == 2 ? 2 : 3);
        EXPECT_EQ(first->nbs, 3);
        // In space the vertices still differ; in the plane the degenerate
        // edge is a small circle.
        EXPECT_EQ(second->nbs, 3);
        ag_free(&list);
    }
    ag_free(&b.mesh);
}

TEST(AgTssMesh, ParamsStartWithTheirDefaults) {
    agobjtest::CountingAlloc alloc;
    AG_TSS_PARAMS* p = ag_tss_params_new();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->setting0, 1);
    EXPECT_EQ(p->setting1[0], 2);
    EXPECT_EQ(p->setting2[1], 5);
    EXPECT_EQ(p->setting3[0], 0.001);
    EXPECT_EQ(p->setting4[0], 100);
    EXPECT_EQ(p->setting5, 0.99);
    // No u values to begin with: the count of 0 goes with a null array.
    EXPECT_EQ(p->nu, 0);
    EXPECT_EQ(p->u, nullptr);
    ag_tss_params_free(&p);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(alloc.live(), 0);
}

TEST(AgTssMesh, RingPopAndTrimmingEdgeParameters) {
    Built b = build({{0, 0}, {1, 0}, {1, 1}}, {{0, 1, 2}});
    // A copy of the head: the pops below move this pointer, not mesh->vertices.
    void* ring = b.mesh->vertices;
    // The head moves on to V[1], V[2] is linked back to it, and V[0] is left as a ring of one.
    ag_tss_ring_pop(&ring);
    EXPECT_EQ(ring, b.V[1]);
    EXPECT_EQ(b.V[0]->next, b.V[0]);
    EXPECT_EQ(b.V[2]->next, b.V[1]);
    // Popping the only element leaves an empty ring, shown by a null head.
    void* alone = b.V[0];
    ag_tss_ring_pop(&alone);
    EXPECT_EQ(alone, nullptr);

    auto* te = static_cast<AG_TEDGE*>(ag_create(AG_TEDGE_ID));
    AG_TSS_EDGE* e = b.E[0][0];
    e->boundary = 1;
    ag_tss_edge_set_end(e, 0, te, 0, 0, 0.1, 0.2);
    ag_tss_edge_set_end(e, 1, te, 1, 0, 0.3, 0.4);
    AG_TEDGE* got = nullptr;
    double s0, t0, s1, t1, uv0[2], uv1[2];
    // Answers 1 when both ends name the same trimming edge, and takes s, t and the (u, v) pairs
    // from the two end records.
    EXPECT_EQ(ag_tss_edge_tedge_params(e, &got, &s0, &t0, &s1, &t1, uv0, uv1), 1);
    EXPECT_EQ(got, te);
    EXPECT_EQ(s0, 0.1);
    EXPECT_EQ(t1, 0.4);
    EXPECT_EQ(uv1[0], 1);
    // Ends on different objects name no trimming edge.
    e->ends[1].object = nullptr;
    EXPECT_EQ(ag_tss_edge_tedge_params(e, &got, &s0, &t0, &s1, &t1, uv0, uv1), 0);
    EXPECT_EQ(got, nullptr);
    // With no trimming edge to report, s0 is reset to 0, while uv1 still holds the u of the edge's
    // end.
    EXPECT_EQ(s0, 0);
    EXPECT_EQ(uv1[0], 1);
    ag_free(&te);
    ag_free(&b.mesh);
}

// Its z = 1 and downward normal cannot come from plane(), which lies at z = 0 with its u and v
// directions along x and y.
int pointAndNormal(void*, double u, double v, int, double* P, double* N) {
    P[0] = u, P[1] = v, P[2] = 1;
    N[0] = N[1] = 0, N[2] = -1;
    return 0;
}

TEST(AgTssMesh, EvaluationThroughTheContextOrACallback) {
    AG_SURFACE* srf = plane();
    AG_TSS_CONTEXT ctx{};
    ASSERT_EQ(ag_tss_context_init(srf, &ctx), 0);
    double P[3], Su[3], Sv[3], N[3];
    // Without a callback the context's surface is evaluated. With one, as in the next call, the
    // callback's point is used although the context has a surface.
    ASSERT_EQ(ag_tss_eval_point_cb(&ctx, 0.25, 0.5, P, nullptr, nullptr), 0);
    EXPECT_NEAR(P[0], 0.25, 1e-15);
    ASSERT_EQ(ag_tss_eval_point_cb(&ctx, 0.25, 0.5, P, pointAtHalf, nullptr), 0);
    EXPECT_EQ(P[2], 0.5);
    ASSERT_EQ(ag_tss_eval_deriv(&ctx, 0.25, 0.5, P, Su, Sv), 0);
    // The surface is (u, v, 0), so its derivatives are the unit vectors along x and y.
    EXPECT_NEAR(Su[0], 1, 1e-15);
    EXPECT_NEAR(Sv[1], 1, 1e-15);
    ASSERT_EQ(ag_tss_eval_normal_cb(&ctx, 0.25, 0.5, 1, P, N, pointAndNormal, nullptr), 0);
    EXPECT_EQ(N[2], -1);
    EXPECT_EQ(ag_tss_context_done(&ctx), 0);
    AG_TSS_CONTEXT none{};
    // A null object is refused, and evaluating through the context left behind answers -1 as well.
    EXPECT_EQ(ag_tss_context_init(nullptr, &none), -1);
    EXPECT_EQ(ag_tss_eval_point(&none, 0, 0, P), -1);
    ag_free(&srf);
}

TEST(AgTssMesh, ExactBoxFollowsTheTrimmingCurve) {
    Built b = build({{0, 0}, {1, 0}, {0.5, 1}}, {{0, 1, 2}});
    // The bottom edge runs along a trimming curve that dips to v = -0.2.
    const double A[2] = {0, 0}, M[2] = {0.5, -0.2}, B[2] = {1, 0};
    // Two straight pieces: s in [0, 1] goes down to (0.5, -0.2), and s in [1, 2] comes back up to
    // (1, 0).
    AG_CURVE* pcurve = ag_curve_from_spline(ag_spline_line_on(0, 1, A, M, 2));
    ag_curve_append_spline(pcurve, ag_spline_line_on(1, 2, M, B, 2));
    auto* te = static_cast<AG_TEDGE*>(ag_create(AG_TEDGE_ID));
    // The trimming edge holds the curve from here on, so there is no separate free for it.
    te->pedge = pcurve;
    AG_TSS_EDGE* bottom = b.E[0][0];
    bottom->boundary = 1;
    bottom->ends[0].object = bottom->ends[1].object = te;
    // The start keeps s = 0, so the edge covers the whole curve, both pieces included.
    bottom->ends[1].s = 2;
    double box[4];
    ag_tss_polygon_uv_box(b.P[0], &box[0], &box[1], &box[2], &box[3]);
    // The plain box looks only at the end records, whose lowest v is 0, and misses the dip.
    EXPECT_EQ(box[2], 0);
    EXPECT_EQ(ag_tss_polygon_uv_box_exact(b.P[0], &box[0], &box[1], &box[2], &box[3]), 3);
    EXPECT_NEAR(box[2], -0.2, 1e-15);
    EXPECT_EQ(box[3], 1);
    // Pieces that start beyond the edge's end do not count.
    bottom->ends[1].s = 1;
    // The dip is the point where the second piece starts, at s = 1. With the edge ending at s = 2
    // it lay inside and counted; now it coincides with the end, and the lowest v is again the 0 of
    // the end records.
    ag_tss_polygon_uv_box_exact(b.P[0], &box[0], &box[1], &box[2], &box[3]);
    EXPECT_EQ(box[2], 0);
    ag_free(&te);
    ag_free(&b.mesh);
}

TEST(AgTssMesh, SeamFlip) {
    AG_SURFACE* closed = plane(1);
    AG_SURFACE* open = plane(0);
    const struct {
        AG_SURFACE* srf;
        UV in, out;
        // 1 when the point was moved. On the closed surface u = 0 and u = 1 change places, but the
        // corner (1, 0) stays where it is, as does a point off the seam.
        int moved;
    } cases[] = {{closed, {1, 0.5}, {0, 0.5}, 1},
                 {closed, {0, 0.5}, {1, 0.5}, 1},
                 {closed, {1, 0}, {1, 0}, 0},
                 {closed, {0.5, 0.5}, {0.5, 0.5}, 0},
                 {open, {1, 0.5}, {1, 0.5}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in[0] << ", " << c.in[1]);
        // The flip works in place, so each row's input is copied first.
        double uv[2] = {c.in[0], c.in[1]};
        EXPECT_EQ(ag_tss_seam_flip(c.srf, uv), c.moved);
        EXPECT_EQ(uv[0], c.out[0]);
        EXPECT_EQ(uv[1], c.out[1]);
    }
    ag_free(&closed);
    ag_free(&open);
}

TEST(AgTssMesh, OrderEdgesRestoresASwappedLoop) {
    Built b = build(kSquare, {{0, 1, 2, 3}});
    AG_TSS_EDGE* second = b.E[0][1];
    AG_TSS_EDGE* third = b.E[0][2];
    // Swap the second and third edges in the loop.
    ag_tss_polygon_remove_edge(b.P[0], third);
    // The last argument is the edge to insert in front of, which makes the loop run first, third,
    // second, fourth.
    ag_tss_polygon_add_edge(b.P[0], third, second);
    ASSERT_EQ(b.E[0][0]->pnext, third);
    AG_TSS_EDGE* out = nullptr;
    EXPECT_EQ(ag_tss_polygon_order_edges(b.P[0], &out), 1);
    EXPECT_EQ(b.E[0][0]->pnext, second);
    EXPECT_EQ(second->pnext, third);
    // The output is the last edge of the restored loop.
    EXPECT_EQ(out, b.E[0][3]);
    EXPECT_EQ(ag_check(b.mesh), 0);
    // An open chain does not close.
    Built open = build({{0, 0}, {1, 0}, {1, 1}}, {{0, 1, 2}});
    // Only the parameter record moves, to (0.5, 0); the vertex pointers still close the triangle.
    // The refusal therefore comes from u and v not meeting.
    open.E[0][2]->ends[1].u = 0.5;
    EXPECT_EQ(ag_tss_polygon_order_edges(open.P[0], &out), -1);
    ag_free(&open.mesh);
    ag_free(&b.mesh);
}

TEST(AgTssMesh, SplitPolygonRaisesTheLevels) {
    Built b = build(kSquare, {{0, 1, 2, 3}});
    // The edges from the first one named to the last one named move to the new polygon, here 2-3
    // and 3-0. No edge is added along the cut, so both parts are open chains of two edges.
    AG_TSS_POLYGON* q = ag_tss_split_polygon(b.mesh, b.P[0], b.E[0][2], b.E[0][3]);
    ASSERT_NE(q, nullptr);
    // Both parts go one level above the polygon they came from, and the mesh's maximum follows.
    EXPECT_EQ(b.P[0]->level, 1);
    EXPECT_EQ(q->level, 1);
    EXPECT_EQ(b.mesh->max_level, 1);
    EXPECT_EQ(b.P[0]->edge_count, 2);
    EXPECT_EQ(q->edge_count, 2);
    EXPECT_EQ(b.E[0][3]->owner, q);
    EXPECT_EQ(q->first_edge, b.E[0][2]);
    ag_free(&b.mesh);
}

TEST(AgTssMesh, PrintListsElements) {
    Built b = tssTwoTriangles();
    agobjtest::PrintCapture capture;
    EXPECT_EQ(ag_print(b.mesh, 2), 0);
    const std::string text = capture.text();
    // Elements are numbered from 0 in ring order, so the second triangle is polygon 1 with edges 3
    // to 5.
    EXPECT_NE(text.find("Polygon 1:\n   Subdivision level:  0\n   Number of edges:    3\n"
                        "   Edges:              3 4 5\n"),
              std::string::npos);
    // Edge 2 is the diagonal that closes the first triangle, so its successor is edge 0. Its twin,
    // edge 3, opens the second triangle.
    EXPECT_NE(text.find("Edge 2:\n   Next in polygon:     0\n   Previous in polygon: 1\n"
                        "   Along boundary:      no\n   Owner polygon:       0\n"
                        "   Twin edge:           3\n   Start vertex:        2 (1, 1)\n"
                        "   End vertex:          0 (0, 0)\n"),
              std::string::npos);
    // Vertex 3 belongs only to the second triangle, and its incident edge 5 is the one that starts
    // there, 3-0.
    EXPECT_NE(
        text.find("Vertex 3:\n   First incident edge: 5\n   Position:            (0, 1, 0)\n"),
        std::string::npos);
    ag_free(&b.mesh);
}

} // namespace
