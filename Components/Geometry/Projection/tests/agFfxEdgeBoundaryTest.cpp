#include "Components/Geometry/Projection/agFfxEdgeBoundary.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"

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
