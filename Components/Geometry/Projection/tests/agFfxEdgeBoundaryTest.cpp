#include "Components/Geometry/Projection/agFfxEdgeBoundary.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Projection/agTedgeUv.h"
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

AG_EDGE_POINT* ebtPoint(AG_EDGE_POINT* ring, double t, double x, int before, int after,
                        AG_TEDGE* te) {
    auto* p = static_cast<AG_EDGE_POINT*>(
        ag_ring_alloc(ring, ring != nullptr ? ring->prev : nullptr, sizeof(AG_EDGE_POINT)));
    p->t = t;
    p->P[0] = x;
    p->kind = 1;
    auto* s = static_cast<AG_EDGE_PARTNER*>(ag_ring_alloc(nullptr, nullptr, sizeof(AG_EDGE_PARTNER)));
    s->uv[0] = x;
    s->code0 = before;
    s->code1 = after;
    s->te = te;
    s->t = 7.0;
    p->partners = s;
    return p;
}

std::vector<AG_EDGE_POINT*> ebtMembers(AG_EDGE_POINT* ring) {
    std::vector<AG_EDGE_POINT*> out;
    if (ring == nullptr)
        return out;
    AG_EDGE_POINT* p = ring;
    do {
        out.push_back(p);
        EXPECT_EQ(p->next->prev, p);
        p = p->next;
    } while (p != ring);
    return out;
}

void ebtFree(AG_EDGE_POINT* ring) {
    for (AG_EDGE_POINT* p : ebtMembers(ring)) {
        p->next = p->prev = p;
        ag_edge_point_free(&p);
    }
}

} // namespace

// More records along one edge than a fixed working array would hold: all
// sorted, duplicates merged, a region code 4 carried to the survivor.
TEST(agFfxEdgeBoundary, SortMergeTakesAnyNumberOfRecords) {
    std::mt19937 rng(223);
    std::vector<double> ts;
    for (int i = 0; i < 150; ++i)
        ts.push_back(i * 0.01);
    std::shuffle(ts.begin(), ts.end(), rng);
    AG_EDGE_POINT* ring = nullptr;
    for (double t : ts) {
        AG_EDGE_POINT* p = ebtPoint(ring, t, t, 100, 100, nullptr);
        if (ring == nullptr)
            ring = p;
    }
    // A duplicate of the point at 0.5 whose side before runs along B.
    AG_TEDGE* edgeB = reinterpret_cast<AG_TEDGE*>(&rng);
    ebtPoint(ring, 0.5, 0.5, 4, 100, edgeB);
    ag_efx_sort_merge(&ring);
    const auto got = ebtMembers(ring);
    ASSERT_EQ(got.size(), 150u);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i]->t, i * 0.01, 1e-15);
    const AG_EDGE_POINT* half = got[50];
    EXPECT_EQ(half->partners->code0, 4);
    EXPECT_EQ(half->partners->te, edgeB);
    ebtFree(ring);
}

// Two records at one t, the earlier running along B after it: they change
// places, and a pair running along B on both sides stays apart.
TEST(agFfxEdgeBoundary, TieOrderAndKeptPairs) {
    AG_EDGE_POINT* ring = ebtPoint(nullptr, 0.2, 1.0, 100, 4, nullptr);
    AG_EDGE_POINT* second = ebtPoint(ring, 0.2, 1.0, 4, 100, nullptr);
    second->partners->uv[1] = 0.5; // another place on B: not merged
    ag_efx_sort_merge(&ring);
    auto got = ebtMembers(ring);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], second);
    ebtFree(ring);
}

TEST(agFfxEdgeBoundary, DirectionOrderAndBetween) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, mx[3] = {-1, 0, 0}, my[3] = {0, -1, 0};
    const double z[3] = {0, 0, 1}, xy[3] = {1, 1, 0}, xmy[3] = {1, -1, 0};
    EXPECT_EQ(ag_dir_turn_order(z, 3, nullptr, x, y, nullptr), 1);
    EXPECT_EQ(ag_dir_turn_order(z, 3, nullptr, y, x, nullptr), -1);
    EXPECT_EQ(ag_dir_turn_order(nullptr, 3, nullptr, x, x, nullptr), 0);
    EXPECT_EQ(ag_dir_turn_order(z, 3, nullptr, x, mx, nullptr), 3);
    // Opposite directions bending the same way about the axis: a tie.
    EXPECT_EQ(ag_dir_turn_order(z, 3, y, x, mx, y), 2);
    // Both bending left of their own direction.
    EXPECT_EQ(ag_dir_turn_order(z, 3, y, x, mx, my), -1);
    EXPECT_EQ(ag_dir_turn_order(z, 3, my, x, mx, y), 1);
    EXPECT_EQ(ag_dir_turn_order(z, 2, nullptr, x, y, nullptr), 1);
    EXPECT_EQ(ag_v_dir_compare(x, mx, 3), -1);
    EXPECT_EQ(ag_v_dir_compare(x, xy, 3), 0);
    EXPECT_EQ(ag_dir_between(x, xy, z, y), 1);
    EXPECT_EQ(ag_dir_between(x, xmy, z, y), 0);
    EXPECT_EQ(ag_dir_between(x, x, z, y), 1);
}

// Two straight segments whose ring holds two points, only the second at a
// segment end: the first goes and the second heads the ring.
TEST(agFfxEdgeBoundary, CleanEndsOfTwoSegments) {
    auto A = agccxtest::segmentCurve({0, 0, 0}, {2, 0, 0}, 3);
    auto B = agccxtest::segmentCurve({1, -1, 0}, {1, 0, 0}, 3);
    AG_XCC_HEADER xcc{14, 1e-6, A.get(), B.get(), nullptr};
    auto* p1 = static_cast<AG_CCXD*>(ag_ring_alloc(nullptr, nullptr, sizeof(AG_CCXD)));
    *p1 = AG_CCXD{};
    p1->next = p1->prev = p1;
    p1->s = 0.3;
    p1->t = 0.4;
    auto* p2 = static_cast<AG_CCXD*>(ag_ring_alloc(p1, p1, sizeof(AG_CCXD)));
    AG_CCXD* n2 = p2->next;
    AG_CCXD* v2 = p2->prev;
    *p2 = AG_CCXD{};
    p2->next = n2;
    p2->prev = v2;
    p2->s = 0.5;
    p2->t = 1.0;
    p2->A[0] = p2->B[0] = 1.0;
    xcc.ccxd0 = p1;
    ag_xcc_clean_ends(&xcc);
    ASSERT_EQ(xcc.ccxd0, p2);
    EXPECT_EQ(p2->next, p2);
    ag_dealloc(&p2, sizeof(AG_CCXD));
}

namespace {

// Face B: the square [0, 2]^2 of the plane z = 0 with its four sides as
// trimming edges (counter-clockwise); face A: a plane face owning one edge
// (the segment given), coplanar with B.
struct EobScene {
    AG_SURFACE* srfB;
    AG_SURFACE* srfA;
    AG_FACE faceB{}, faceA{};
    AG_BOUNDARY loopB{}, loopA{};
    AG_TEDGE sides[4]{};
    AG_TEDGE edge{};
    std::vector<agccxtest::Curve> curves;

    static AG_SURFACE* quad(std::initializer_list<agccxtest::V3> c) {
        agalgtest::Flat f;
        f.mu = f.mv = 1;
        f.U = {0, 1};
        f.V = {0, 1};
        for (const auto& p : c)
            f.P.insert(f.P.end(), p.begin(), p.end());
        return agalgtest::build(f);
    }
    EobScene(const agccxtest::V3& from, const agccxtest::V3& to) {
        srfB = quad({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}});
        srfA = quad({{-3, -3, 0}, {3, -3, 0}, {-3, 3, 0}, {3, 3, 0}});
        faceB.srf = srfB;
        faceA.srf = srfA;
        faceB.ob = &loopB;
        loopB.next = loopB.prev = &loopB;
        loopB.owner = &faceB;
        loopA.owner = &faceA;
        const agccxtest::V3 corners[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
        for (int i = 0; i < 4; ++i) {
            curves.push_back(agccxtest::segmentCurve(corners[i], corners[(i + 1) % 4], 3));
            sides[i].edge = curves.back().get();
            sides[i].owner = &loopB;
            sides[i].next = &sides[(i + 1) % 4];
            sides[i].prev = &sides[(i + 3) % 4];
        }
        loopB.te0 = &sides[0];
        curves.push_back(agccxtest::segmentCurve(from, to, 3));
        edge.edge = curves.back().get();
        edge.owner = &loopA;
    }
    ~EobScene() {
        agalgtest::freeSrf(srfA);
        agalgtest::freeSrf(srfB);
    }
    std::vector<AG_EDGE_POINT*> run(int* result, int* status) {
        AG_EDGE_POINT* out = nullptr;
        ag_ffx_edge_on_face_bdry(&edge, &faceB, 1e-9, &out, result, status);
        return ebtMembers(out);
    }
};

} // namespace

// A coplanar edge crossing B's square through two sides: one point on
// each, on the edge and on B's side, with B's edge and parameter, (u, v)
// on B and a coincident tangency with A (no twin: second code unset).
TEST(agFfxEdgeBoundary, EdgeOnFaceCrossesTwoSides) {
    EobScene s({1, -1, 0}, {1, 3, 0});
    int result = -1, status = 0;
    auto pts = s.run(&result, &status);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(pts.size(), 2u);
    const double ts[2] = {0.25, 0.75};
    AG_TEDGE* edges[2] = {&s.sides[0], &s.sides[2]};
    const double uvB[2][2] = {{0.5, 0.0}, {0.5, 1.0}};
    for (int i = 0; i < 2; ++i) {
        AG_EDGE_POINT* p = pts[static_cast<size_t>(i)];
        EXPECT_NEAR(p->t, ts[i], 1e-12);
        EXPECT_NEAR(p->P[0], 1.0, 1e-12);
        EXPECT_NEAR(p->P[1], 2.0 * i, 1e-12);
        AG_EDGE_PARTNER* F = p->partners;
        ASSERT_NE(F, nullptr);
        EXPECT_EQ(F->face, &s.faceB);
        EXPECT_EQ(F->te, edges[i]);
        EXPECT_NEAR(F->t, 0.5, 1e-12);
        EXPECT_NEAR(F->uv[0], uvB[i][0], 1e-9);
        EXPECT_NEAR(F->uv[1], uvB[i][1], 1e-9);
        EXPECT_EQ(F->tangency[0], 2);
        EXPECT_EQ(F->tangency[1], 11111);
        // A crossing: no side runs along B's edge.
        EXPECT_EQ(F->code0, 100);
        EXPECT_EQ(F->code1, 100);
        EXPECT_NEAR(p->uv0[0], 4.0 / 6.0, 1e-9); // (1 + 3) / 6 on A
        EXPECT_EQ(p->uv1[0], AG_EFX_UNSET);
    }
    ebtFree(pts.empty() ? nullptr : pts[0]);
}

// Through B's corner (0, 0), where two of its sides meet at their ends:
// the two records at the same t become one.
TEST(agFfxEdgeBoundary, EdgeOnFaceThroughACornerGivesOnePoint) {
    EobScene s({-1, -1, 0}, {1, 1, 0});
    int result = -1, status = 0;
    auto pts = s.run(&result, &status);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_NEAR(pts[0]->t, 0.5, 1e-12);
    EXPECT_NEAR(pts[0]->P[0], 0.0, 1e-12);
    EXPECT_NEAR(pts[0]->P[1], 0.0, 1e-12);
    ebtFree(pts[0]);
}

// Along B's bottom side from the corner (0, 0) to the edge's end (1, 0):
// the overlap's two ends, the side running along B's edge coded 4.
TEST(agFfxEdgeBoundary, EdgeOnFaceAlongASideCodesTheOverlap) {
    EobScene s({-1, 0, 0}, {1, 0, 0});
    int result = -1, status = 0;
    auto pts = s.run(&result, &status);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_NEAR(pts[0]->t, 0.5, 1e-12);
    EXPECT_NEAR(pts[1]->t, 1.0, 1e-12);
    EXPECT_EQ(pts[0]->partners->code1, 4);
    EXPECT_EQ(pts[1]->partners->code0, 4);
    EXPECT_NE(pts[0]->partners->code0, 4);
    EXPECT_NE(pts[1]->partners->code1, 4);
    ebtFree(pts[0]);
}

// An edge without a curve, or no face: nothing, result 0, out untouched.
TEST(agFfxEdgeBoundary, EdgeOnFaceWithoutCurveDoesNothing) {
    EobScene s({1, -1, 0}, {1, 3, 0});
    s.edge.edge = nullptr;
    AG_EDGE_POINT* out = reinterpret_cast<AG_EDGE_POINT*>(&s);
    int result = -1, status = 0;
    ag_ffx_edge_on_face_bdry(&s.edge, &s.faceB, 1e-9, &out, &result, &status);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, reinterpret_cast<AG_EDGE_POINT*>(&s));
}
