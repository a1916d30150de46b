/*
 * Checks navigation over the grid of linked nodes that holds a surface's knots and control points:
 * lookup by index, groups of equal knots, copying knots to an array, and counting the control
 * points behind a parameter box. Indices are relative to node0 at (0, 0), with negative columns
 * and rows for the leading end knots. The surfaces come from navSurface, where the knot vectors
 * decide the number of spans.
 */
#include "Components/Geometry/Projection/agSrfGridNav.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

using namespace agalgtest;

namespace {

// A polynomial bicubic with the given full knot vectors.
AG_SURFACE* navSurface(std::vector<double> U, std::vector<double> V) {
    std::mt19937 rng(3237);
    Flat f;
    f.U = std::move(U);
    f.V = std::move(V);
    // A clamped cubic vector with n spans holds n + 5 knots, repeated interior knots counting as
    // empty spans: {0, 0, 0, 1, 2, 3, 3, 3} gives 8 - 5 = 3.
    f.nu = static_cast<int>(f.U.size()) - 5;
    f.nv = static_cast<int>(f.V.size()) - 5;
    std::uniform_real_distribution<double> c(-1, 1);
    f.P.resize(static_cast<size_t>(f.cu() * f.cv() * 3));
    for (double& x : f.P)
        x = c(rng);
    return build(f);
}

} // namespace

TEST(SurfaceGridNavigation, IndicesAndPositions) {
    AG_SURFACE* S = navSurface({0, 0, 0, 1, 2, 3, 3, 3}, {0, 0, 0, 0.5, 1, 1, 1});
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(ag_srf_node_at(S, 0, 0), S->node0);
    EXPECT_EQ(ag_srf_node_at(S, S->nu, S->nv), S->noden);
    // Columns run from 1 - mu to nu + mu - 1, here -2 to 5; one step beyond gives null.
    EXPECT_EQ(ag_srf_node_at(S, -S->mu, 0), nullptr);
    EXPECT_EQ(ag_srf_node_at(S, 0, S->mv + S->nv), nullptr);
    for (int i = 1 - S->mu; i < S->nu + S->mu; ++i)
        for (int j = 1 - S->mv; j < S->nv + S->mv; ++j) {
            SCOPED_TRACE(testing::Message() << i << ", " << j);
            AG_SNODE* n = ag_srf_node_at(S, i, j);
            ASSERT_NE(n, nullptr);
            int c = 99, r = 99;
            ag_srf_node_index(S, n, &c, &r);
            EXPECT_EQ(c, i);
            EXPECT_EQ(r, j);
        }
    // Here the arguments name lines and are not indices: 0 is the first, 1 node0's, 2 noden's and
    // 3 the last.
    EXPECT_EQ(ag_srf_grid_node(S, 1, 1), S->node0);
    EXPECT_EQ(ag_srf_grid_node(S, 2, 2), S->noden);
    AG_SNODE* first = ag_srf_grid_node(S, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->uprev, nullptr);
    EXPECT_EQ(first->vprev, nullptr);
    AG_SNODE* last = ag_srf_grid_node(S, 3, 3);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->unext, nullptr);
    EXPECT_EQ(last->vnext, nullptr);
    EXPECT_EQ(ag_srf_last_cp_node(S), last);
    EXPECT_NE(last->Pw, nullptr);
    freeSrf(S);
}

TEST(SurfaceGridNavigation, KnotGroupsAndArrays) {
    AG_SURFACE* S = navSurface({0, 0, 0, 1, 2, 3, 3, 3}, {0, 0, 0, 1, 1, 1, 2, 2, 2});
    ASSERT_NE(S, nullptr);
    // Knots to an array: eight u values, node0's at index 0.
    std::vector<double> a(10, -7.0);
    // Two columns precede node0, so the pointer is moved by 2 and the writes land in a[0] to a[7];
    // the -7 in a[8] must survive.
    ag_srf_knots_to_array(S, a.data() + 2, 0);
    EXPECT_EQ(std::vector<double>(a.begin(), a.begin() + 8),
              (std::vector<double>{0, 0, 0, 1, 2, 3, 3, 3}));
    EXPECT_EQ(a[8], -7.0);
    // The interior triple v knot: three for each of its nodes.
    for (int j = 1; j <= 3; ++j)
        EXPECT_EQ(ag_snode_knot_mult(ag_srf_node_at(S, 0, j), 1), 3) << j;
    EXPECT_EQ(ag_snode_knot_mult(ag_srf_node_at(S, 1, 0), 0), 1);
    EXPECT_EQ(ag_snode_knot_mult(S->node0, 0), 3);
    EXPECT_EQ(ag_snode_knot_mult(nullptr, 0), 0);
    // Next group and advancing.
    EXPECT_EQ(ag_snode_next_knot(S, S->node0, 1), ag_srf_node_at(S, 1, 0));
    // The direction flag is 1 for u and 0 for v, the reverse of ag_snode_knot_mult. The v step
    // from node0 lands on row 3, the last of the triple knot in rows 1 to 3.
    EXPECT_EQ(ag_snode_next_knot(S, S->node0, 0), ag_srf_node_at(S, 0, 3));
    EXPECT_EQ(ag_snode_next_knot(S, ag_srf_node_at(S, S->nu - 1, 0), 1), nullptr);
    EXPECT_EQ(ag_snode_advance_u(S->node0, 1, 0), 1);
    // The result is the third argument plus the columns passed: from column -2 to the next
    // distinct knot at column 1 is 3, and 5 + 3 = 8.
    EXPECT_EQ(ag_snode_advance_u(ag_srf_grid_node(S, 0, 1), 1, 5), 8);
    EXPECT_EQ(ag_snode_advance_v(S->node0, 1, 0), 1);
    EXPECT_EQ(ag_snode_advance_v(ag_srf_node_at(S, 0, 1), 1, 0), 3);
    freeSrf(S);
}

TEST(SurfaceGridNavigation, PatchControlPointCounts) {
    AG_SURFACE* B = navSurface({0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1});
    ASSERT_NE(B, nullptr);
    const double a[2] = {0.1, 0.2}, b[2] = {0.9, 0.7};
    EXPECT_EQ(ag_srf_patch_cp_count(a, b, B), 16);
    freeSrf(B);
    AG_SURFACE* S = navSurface({0, 0, 0, 1, 2, 3, 3, 3}, {0, 0, 0, 1, 2, 3, 3, 3});
    ASSERT_NE(S, nullptr);
    struct Case {
        double uv0[2], uv1[2];
        int count;
    };
    // Counts are (3 + patches in u) times (3 + patches in v), as neighbouring bicubic patches
    // share control points: three by two patches need 6 * 5 = 30.
    const Case cases[] = {
        {{0.2, 0.2}, {0.8, 0.9}, 16}, // one patch
        {{0.2, 0.2}, {1.5, 0.9}, 20}, // two patches in u
        {{0.2, 1.2}, {2.5, 2.9}, 30}, // three in u, two in v
        {{0.1, 0.1}, {2.9, 2.9}, 36}, // all of them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(ag_srf_patch_cp_count(c.uv0, c.uv1, S), c.count);
    }
    EXPECT_EQ(ag_srf_patch_cp_count(nullptr, cases[0].uv1, S), 0);
    freeSrf(S);
}
