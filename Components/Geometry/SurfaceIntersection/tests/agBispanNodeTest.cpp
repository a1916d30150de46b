#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpanForms.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace agalgtest;

namespace {

// A bicubic (or bilinear) surface of nu x nv spans over [0, nu] x [0, nv]
// with its net on z = height(x, y) shifted by dz; extra knots may be
// repeated in u.
AG_SURFACE* bispanGrid(int nu, int nv, double dz, const std::function<double(double, double)>& h,
                       int degree = 3, double x0 = 0, std::vector<double> uInner = {}) {
    Flat f;
    f.mu = f.mv = degree;
    if (uInner.empty())
        for (int i = 1; i < nu; ++i)
            uInner.push_back(i);
    f.nu = static_cast<int>(uInner.size()) + 1;
    f.nv = nv;
    for (int i = 0; i < degree; ++i)
        f.U.push_back(0);
    f.U.insert(f.U.end(), uInner.begin(), uInner.end());
    for (int i = 0; i < degree; ++i)
        f.U.push_back(nu);
    for (int i = 0; i < degree; ++i)
        f.V.push_back(0);
    for (int i = 1; i < nv; ++i)
        f.V.push_back(i);
    for (int i = 0; i < degree; ++i)
        f.V.push_back(nv);
    for (int j = 0; j < f.cv(); ++j)
        for (int i = 0; i < f.cu(); ++i) {
            const double x = x0 + nu * i / double(f.cu() - 1), y = nv * j / double(f.cv() - 1);
            f.P.insert(f.P.end(), {x, y, dz + h(x, y)});
        }
    return build(f);
}

double bispanFlat(double, double) {
    return 0;
}

void bispanCollect(AG_BISPAN_NODE* n, std::vector<AG_BISPAN_NODE*>& out) {
    if (n == nullptr)
        return;
    out.push_back(n);
    bispanCollect(n->child0, out);
    bispanCollect(n->child1, out);
}

} // namespace

TEST(BispanTree, SplitsBySpanCountLargerHalfFirst) {
    AllocCounter counter;
    AG_SURFACE* one = bispanGrid(1, 1, 0, bispanFlat);
    AG_BISPAN_NODE* t1 = ag_bispan_tree_new(0, 0, one);
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1->serial, 1);
    EXPECT_EQ(t1->child0, nullptr);
    EXPECT_EQ(ag_bispan_leaf_count(t1), 1);
    ag_bispan_tree_free(&t1);
    EXPECT_EQ(t1, nullptr);

    AG_SURFACE* s = bispanGrid(5, 2, 0, bispanFlat);
    AG_BISPAN_NODE* t = ag_bispan_tree_new(0, 0, s);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->child0, nullptr);
    EXPECT_EQ(t->child0->nu, 3);
    EXPECT_EQ(t->child1->nu, 2);
    EXPECT_EQ(t->child1->uoff, 3);
    EXPECT_DOUBLE_EQ(*t->child1->corner->u, 3.0);
    AG_BISPAN_NODE* three = t->child0;
    EXPECT_EQ(three->child0->nu, 2);
    EXPECT_EQ(three->child1->nu, 1);
    AG_BISPAN_NODE* oneByTwo = three->child1; // 1 x 2: splits in v
    EXPECT_EQ(oneByTwo->child0->nv, 1);
    EXPECT_EQ(oneByTwo->child1->nv, 1);
    EXPECT_EQ(oneByTwo->child1->voff, 1);
    EXPECT_DOUBLE_EQ(*oneByTwo->child1->corner->v, 1.0);
    // Serials in pre-order; ten leaves, each a 1 x 1 bispan, left to right.
    std::vector<AG_BISPAN_NODE*> all;
    bispanCollect(t, all);
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i]->serial, static_cast<int>(i) + 1);
    EXPECT_EQ(ag_bispan_leaf_count(t), 10);
    for (AG_BISPAN_NODE* L = ag_bispan_first_leaf(t); L != nullptr; L = ag_bispan_next_leaf(L)) {
        EXPECT_EQ(L->nu * L->nv, 1);
        EXPECT_EQ(ag_bispan_tree_find(t, L->corner), L);
    }
    ag_bispan_tree_free(&t);

    // A repeated interior knot makes a zero-length span that never becomes
    // a leaf.
    AG_SURFACE* dbl = bispanGrid(3, 1, 0, bispanFlat, 3, 0, {1, 2, 2});
    int nu = 0, nv = 0;
    EXPECT_EQ(ag_bispan_span_counts(dbl, &nu, &nv), 1);
    EXPECT_EQ(nu, 3);
    EXPECT_EQ(nv, 1);
    AG_BISPAN_NODE* td = ag_bispan_tree_new(0, 0, dbl);
    ASSERT_NE(td, nullptr);
    std::vector<double> starts;
    for (AG_BISPAN_NODE* L = ag_bispan_first_leaf(td); L != nullptr; L = ag_bispan_next_leaf(L)) {
        starts.push_back(*L->corner->u);
        EXPECT_NE(L->corner->unext->u, L->corner->u);
    }
    EXPECT_EQ(starts, (std::vector<double>{0, 1, 2}));
    ag_bispan_tree_free(&td);
    for (AG_SURFACE* x : {one, s, dbl})
        freeSrf(x);
    EXPECT_EQ(counter.live(), 0);
}

TEST(BispanTree, PairsOnlyMeetingLeavesInVThenUOrder) {
    AllocCounter counter;
    // A: a 3 x 3 plane z = 0 over [0, 3]^2. B: a 2 x 2 plane tilted through
    // z = 0 along x = 1.5, so it meets the middle column of A.
    AG_SURFACE* A = bispanGrid(3, 3, 0, bispanFlat);
    AG_SURFACE* B = bispanGrid(
        2, 3, 0, [](double x, double) { return 4 * (x - 1.5); }, 3, 0.5);
    // B spans x in [0.5, 2.5]: its leaves reach z in [-4, 0] and [0, 4].
    AG_BISPAN_NODE *ta = nullptr, *tb = nullptr;
    int status = 0;
    ag_bispan_trees_build(A, B, 0, 1e-6, &ta, &tb, &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(ta, nullptr);
    ASSERT_NE(tb, nullptr);
    int paired = 0;
    for (AG_BISPAN_NODE* L = ag_bispan_first_leaf(ta); L != nullptr; L = ag_bispan_next_leaf(L)) {
        EXPECT_EQ(L->flag, 0);
        if (L->pairs == nullptr)
            continue;
        ++paired;
        EXPECT_NE(L->forms, nullptr);
        // Ascending (v, u) of the other leaf's corner; each names L back.
        double lastV = -1, lastU = -1;
        for (AG_LEAF_PAIR* p = L->pairs; p != nullptr; p = p->next) {
            const double u = *p->tnode->corner->u, v = *p->tnode->corner->v;
            EXPECT_TRUE(v > lastV || (v == lastV && u > lastU));
            lastV = v;
            lastU = u;
            bool back = false;
            for (AG_LEAF_PAIR* q = p->tnode->pairs; q != nullptr; q = q->next)
                back = back || q->tnode == L;
            EXPECT_TRUE(back);
            if (p->next != nullptr) {
                EXPECT_EQ(p->next->prev, p);
            }
        }
    }
    EXPECT_GT(paired, 0);
    // A leaf whose box meets no leaf of B is never prepared.
    for (AG_BISPAN_NODE* L = ag_bispan_first_leaf(ta); L != nullptr; L = ag_bispan_next_leaf(L))
        if (L->forms == nullptr) {
            EXPECT_EQ(L->pairs, nullptr);
        }

    // Two parallel ramps 2.5 apart in z: the roots' boxes overlap, no two
    // leaves' boxes do, so nothing is prepared or paired.
    ag_bispan_tree_free(&ta);
    ag_bispan_tree_free(&tb);
    AG_SURFACE* C = bispanGrid(
        3, 1, 0, [](double x, double) { return x; }, 1);
    AG_SURFACE* D = bispanGrid(
        3, 1, 2.5, [](double x, double) { return x; }, 1);
    ag_bispan_trees_build(C, D, 0, 1e-6, &ta, &tb, &status);
    EXPECT_EQ(status, 0);
    for (AG_BISPAN_NODE* L = ag_bispan_first_leaf(ta); L != nullptr; L = ag_bispan_next_leaf(L)) {
        EXPECT_EQ(L->pairs, nullptr);
        EXPECT_EQ(L->forms, nullptr);
    }
    ag_bispan_tree_free(&ta);
    ag_bispan_tree_free(&tb);
    for (AG_SURFACE* x : {A, B, C, D})
        freeSrf(x);
    EXPECT_EQ(counter.live(), 0);
}

TEST(BispanTree, EdgeFormsOneLineOneOwnerAcrossSeamsNoneOnPoles) {
    AllocCounter counter;
    AG_SURFACE* A = bispanGrid(3, 2, 0, bispanFlat);
    AG_SURFACE* B = bispanGrid(3, 2, 0, [](double x, double) { return 0.1 * (x - 1.5); });
    // Closed in u, with a pole at its first v knot: only the flags matter
    // to which side builds which edge.
    A->formu = 1;
    A->polev = 1;
    AG_BISPAN_NODE *ta = nullptr, *tb = nullptr;
    int status = 0;
    ag_bispan_trees_build(A, B, 0, 1e-6, &ta, &tb, &status);
    ASSERT_EQ(status, 0);
    std::vector<AG_BISPAN_NODE*> leaves;
    for (AG_BISPAN_NODE* L = ag_bispan_first_leaf(ta); L != nullptr; L = ag_bispan_next_leaf(L))
        leaves.push_back(L);
    ASSERT_EQ(leaves.size(), 6u);
    for (AG_BISPAN_NODE* L : leaves) {
        ASSERT_NE(L->forms, nullptr);
        const double u = *L->corner->u, v = *L->corner->v;
        SCOPED_TRACE(u * 10 + v);
        for (int k = 0; k < 4; ++k)
            if (L->edge_owned[k] != 0) {
                ASSERT_NE(L->edge[k], nullptr);
            }
        // The pole side has no edge; the seam's side 1 is never built by
        // the last leaf, which sees the first leaf's side 3 there.
        if (v == 0) {
            EXPECT_EQ(L->edge[0], nullptr);
        }
        if (u == 2) {
            EXPECT_EQ(L->edge_owned[1], 0);
            AG_BISPAN_NODE* first = ag_bispan_tree_find(ta, ag_bispan_neighbour(L->corner, 1, A));
            ASSERT_NE(first, nullptr);
            EXPECT_DOUBLE_EQ(*first->corner->u, 0.0);
            EXPECT_EQ(first->edge_owned[3], 1);
            EXPECT_EQ(L->edge[1], first->edge[3]);
        }
        // Inner lines: one owner (below or left), seen from both sides.
        if (u > 0) {
            AG_BISPAN_NODE* left = ag_bispan_tree_find(ta, ag_bispan_neighbour(L->corner, 3, A));
            ASSERT_NE(left, nullptr);
            EXPECT_EQ(L->edge_owned[3], 0);
            EXPECT_EQ(left->edge_owned[1], 1);
            EXPECT_EQ(L->edge[3], left->edge[1]);
        }
        if (v > 0) {
            AG_BISPAN_NODE* below = ag_bispan_tree_find(ta, ag_bispan_neighbour(L->corner, 0, A));
            ASSERT_NE(below, nullptr);
            EXPECT_EQ(below->edge_owned[2], 1);
            EXPECT_EQ(L->edge[0], below->edge[2]);
        }
        // Corners are the patch's corner control points: the surface's
        // points at the bispan's corners.
        for (int k = 0; k < 4; ++k) {
            double cu = 0, cv = 0;
            ag_bispan_corner_uv(L->corner, k, &cu, &cv);
            const std::vector<double> P = evalAny(A, cu, cv, 0)[0];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(L->corners[k][c], P[static_cast<size_t>(c)], 1e-12);
        }
    }
    ag_bispan_tree_free(&ta);
    ag_bispan_tree_free(&tb);
    freeSrf(A);
    freeSrf(B);
    EXPECT_EQ(counter.live(), 0);
}

TEST(BispanAddress, CornersSidesAndLocation) {
    AG_SURFACE* s = bispanGrid(2, 2, 0, bispanFlat);
    AG_SNODE* P = ag_bispan_step_v(ag_bispan_first_corner(s)); // [0, 1] x [1, 2]
    double u = -7, v = -7;
    ag_bispan_corner_uv(P, 2, &u, &v);
    EXPECT_EQ(u, 1);
    EXPECT_EQ(v, 2);
    ag_bispan_side_mid(P, 3, &u, &v);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, 1.5);
    ag_bispan_side_mid(P, 7, &u, &v); // out of range: untouched
    EXPECT_EQ(u, 0);
    struct Case {
        double u, v;
        int corner, side;
    } cases[] = {{0, 1, 0, -1},      {1, 1, 1, -1},    {1, 2, 2, -1},   {0, 2, 3, -1},
                 {0, 1.5, -1, 3},    {1, 1.5, -1, 1},  {0.5, 1, -1, 0}, {0.5, 2, -1, 2},
                 {0.5, 1.5, -1, -1}, {1e-16, 1, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u * 100 + c.v);
        int corner = 9, side = 9;
        ag_bispan_uv_locate(P, c.u, c.v, &corner, &side);
        EXPECT_EQ(corner, c.corner);
        EXPECT_EQ(side, c.side);
    }
    freeSrf(s);
}

TEST(BispanAddress, BispansHoldingAPoint) {
    AG_SURFACE* s = bispanGrid(2, 2, 0, bispanFlat);
    AG_SNODE* P00 = ag_bispan_first_corner(s);
    AG_SNODE* P10 = ag_bispan_step_u(P00);
    AG_SNODE* P01 = ag_bispan_step_v(P00);
    AG_SNODE* P11 = ag_bispan_step_v(P10);
    AG_SNODE* nodes[4] = {};
    double uv[8] = {};
    // The inner corner (1, 1): four bispans, each at its own corner.
    ASSERT_EQ(ag_bispans_at_uv(s, P00, 1, 1, nodes, uv), 4);
    EXPECT_EQ(nodes[0], P00);
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(nodes[i] == P10 || nodes[i] == P01 || nodes[i] == P11);
        EXPECT_EQ(uv[2 * i], 1.0);
        EXPECT_EQ(uv[2 * i + 1], 1.0);
    }
    EXPECT_NE(nodes[1], nodes[2]);
    EXPECT_NE(nodes[2], nodes[3]);
    // On side 1 (not a corner): the one to the right as well.
    ASSERT_EQ(ag_bispans_at_uv(s, P00, 1, 0.5, nodes, uv), 2);
    EXPECT_EQ(nodes[1], P10);
    EXPECT_EQ(uv[2], 1.0);
    EXPECT_EQ(uv[3], 0.5);
    // The surface's own corner: only itself, unless closed in u, where the
    // last bispan of the row holds it at its corner 1 (u at the last knot).
    EXPECT_EQ(ag_bispans_at_uv(s, P00, 0, 0, nodes, uv), 1);
    s->formu = 1;
    ASSERT_EQ(ag_bispans_at_uv(s, P00, 0, 0, nodes, uv), 2);
    EXPECT_EQ(nodes[1], P10);
    EXPECT_EQ(uv[2], 2.0);
    EXPECT_EQ(uv[3], 0.0);
    freeSrf(s);
}
