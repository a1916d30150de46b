#include "Components/Geometry/Surfaces/agSsxPoints.h"

#include "Components/Geometry/Projection/agSrfGridNav.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// A degree-1 grid surface over [0, nu] x [0, nv] with unit knot steps.
AG_SURFACE* ssxTestGrid(int nu, int nv) {
    agalgtest::Flat f;
    f.mu = f.mv = 1;
    f.nu = nu;
    f.nv = nv;
    for (int i = 0; i <= nu; ++i)
        f.U.push_back(i);
    for (int j = 0; j <= nv; ++j)
        f.V.push_back(j);
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i)
            f.P.insert(f.P.end(), {double(i), double(j), 0.0});
    return agalgtest::build(f);
}

} // namespace

// The same pair inserted twice is found, not made again; keys come out
// ordered by u knot, then v knot.
TEST(agSsxPoints, PatchPairIndex) {
    AG_SURFACE* A = ssxTestGrid(3, 6);
    AG_SURFACE* B = ssxTestGrid(2, 2);
    AG_SNODE* b = ag_srf_node_at(B, 1, 1);
    AG_BISPAN_INDEX index{nullptr};
    AG_BISPAN_PAIR* p[3] = {};
    const int keys[3][2] = {{2, 0}, {1, 5}, {1, 3}};
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(
            ag_bispan_point_insert(&index, ag_srf_node_at(A, keys[k][0], keys[k][1]), b, &p[k]), 0);
    const double want[3][2] = {{1, 3}, {1, 5}, {2, 0}};
    AG_BISPAN_ENTRY* e = index.ring;
    for (int k = 0; k < 3; ++k, e = e->next) {
        EXPECT_EQ(*e->keyA->u, want[k][0]);
        EXPECT_EQ(*e->keyA->v, want[k][1]);
        EXPECT_EQ(e->holder, &index);
    }
    EXPECT_EQ(e, index.ring);
    {
        agalgtest::AllocCounter counter;
        AG_BISPAN_PAIR* again = nullptr;
        ASSERT_EQ(ag_bispan_point_insert(&index, ag_srf_node_at(A, 1, 5), b, &again), 0);
        EXPECT_EQ(again, p[1]);
        EXPECT_EQ(counter.calls(), 0);
        // A second B patch under the same entry sorts before the first.
        AG_BISPAN_PAIR* other = nullptr;
        ASSERT_EQ(ag_bispan_point_insert(&index, ag_srf_node_at(A, 1, 5), B->node0, &other), 0);
        EXPECT_EQ(other->entry, p[1]->entry);
        EXPECT_EQ(p[1]->entry->pairs, other);
        EXPECT_EQ(other->next, p[1]);
        EXPECT_EQ(counter.calls(), 1);
    }
    ag_bispan_index_free(&index);
    EXPECT_EQ(index.ring, nullptr);
    EXPECT_EQ(ag_bispan_point_insert(&index, nullptr, b, &p[0]), -1);
    agalgtest::freeSrf(A);
    agalgtest::freeSrf(B);
}

// The patch across each side of an interior patch; across the top of the
// last row of a surface closed in v lies the first row; at an open
// boundary there is nothing.
TEST(agSsxPoints, PatchAcrossSides) {
    AG_SURFACE* S = ssxTestGrid(3, 3);
    AG_SNODE* mid = ag_srf_node_at(S, 1, 1);
    const int want[4][3] = {{1, 0, 2}, {2, 1, 3}, {1, 2, 0}, {0, 1, 1}};
    for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        AG_SNODE* n2 = nullptr;
        int s2 = -5;
        ASSERT_EQ(ag_patch_across_side(S, mid, side, &n2, &s2), 1);
        EXPECT_EQ(n2, ag_srf_node_at(S, want[side][0], want[side][1]));
        EXPECT_EQ(s2, want[side][2]);
        EXPECT_EQ(ag_patch_side_on_boundary(mid, side, S), 0);
        double uv[2];
        ASSERT_EQ(ag_patch_side_uv(S, mid, side, 1.25, uv), 0);
        const double uvWant[4][2] = {{1.25, 1}, {2, 1.25}, {1.25, 2}, {1, 1.25}};
        EXPECT_EQ(uv[0], uvWant[side][0]);
        EXPECT_EQ(uv[1], uvWant[side][1]);
    }
    AG_SNODE* top = ag_srf_node_at(S, 1, 2);
    AG_SNODE* n2 = nullptr;
    int s2 = 0;
    EXPECT_EQ(ag_patch_side_on_boundary(top, 2, S), 1);
    EXPECT_EQ(ag_patch_across_side(S, top, 2, &n2, &s2), 0);
    EXPECT_EQ(s2, -1);
    EXPECT_EQ(n2, nullptr);
    S->formv = 1;
    ASSERT_EQ(ag_patch_across_side(S, top, 2, &n2, &s2), 1);
    EXPECT_EQ(n2, ag_srf_node_at(S, 1, 0));
    EXPECT_EQ(s2, 0);
    agalgtest::freeSrf(S);

    // Zero-width knot intervals are skipped: the neighbour's interval
    // starts where the patch ends.
    std::mt19937 rng(7);
    agalgtest::Flat f = agalgtest::randomFlat(rng, 3, 2, 2, 4, 3, false, true);
    AG_SURFACE* D = agalgtest::build(f);
    for (int c = 0; c < D->nu; ++c) {
        AG_SNODE* n = ag_srf_node_at(D, c, 0);
        if (n == nullptr || *n->unext->u == *n->u)
            continue; // not the lower-left node of a patch
        double uv[2];
        ASSERT_EQ(ag_patch_side_uv(D, n, 1, 0.0, uv), 0);
        AG_SNODE* right = nullptr;
        int side2 = 0;
        if (ag_patch_across_side(D, n, 1, &right, &side2) == 0)
            continue;
        EXPECT_EQ(*right->u, uv[0]);
        EXPECT_GT(*right->unext->u, *right->u);
        EXPECT_EQ(side2, 3);
    }
    agalgtest::freeSrf(D);
}

// Two planes meeting along x = 0, z = 0: refinement from nearby starts
// lands on the line; started on it, it stops at once with d = 0.
TEST(agSsxPoints, PointRefine) {
    agalgtest::Flat a;
    a.mu = a.mv = 1;
    a.U = {0, 1};
    a.V = {0, 1};
    a.P = {-1, 0, 0, 1, 0, 0, -1, 1, 0, 1, 1, 0}; // (2u - 1, v, 0)
    agalgtest::Flat b = a;
    b.P = {-0.5, 0, -0.5, 0.5, 0, 0.5, -0.5, 1, -0.5, 0.5, 1, 0.5}; // (u - .5, v, u - .5)
    AG_SURFACE* A = agalgtest::build(a);
    AG_SURFACE* B = agalgtest::build(b);
    const double uvA0[2] = {0.55, 0.4}, uvB0[2] = {0.45, 0.45};
    double PA0[3], PB0[3];
    ag_srf_eval_point(uvA0[0], uvA0[1], A, PA0);
    ag_srf_eval_point(uvB0[0], uvB0[1], B, PB0);
    double uvA[2], uvB[2], PA[3], PB[3], d = -1;
    const int n = ag_ssx_point_refine(A, B, uvA0, uvB0, PA0, PB0, uvA, uvB, PA, PB, &d);
    EXPECT_GT(n, 0);
    EXPECT_NEAR(PA[0], 0, 1e-8);
    EXPECT_NEAR(PA[2], 0, 1e-8);
    EXPECT_LT(ag_v_dist(PA, PB, 3), 1e-8);
    EXPECT_GT(d, 0);

    const double onA[2] = {0.5, 0.5}, onB[2] = {0.5, 0.5};
    double P[3];
    ag_srf_eval_point(0.5, 0.5, A, P);
    EXPECT_GT(ag_ssx_point_refine(A, B, onA, onB, P, P, uvA, uvB, PA, PB, &d), 0);
    EXPECT_EQ(d, 0.0);
    agalgtest::freeSrf(A);
    agalgtest::freeSrf(B);
}

// A boundary record where A's u partial vanishes: the second partial takes
// its place, so the direction (along y) converts to A's parameters; with
// two coplanar tangent planes there is no record.
TEST(agSsxPoints, BoundaryPointAtVanishingPartial) {
    agalgtest::Flat a;
    a.mu = 2;
    a.mv = 1;
    a.U = {0, 0, 1, 1};
    a.V = {0, 1};
    a.P = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0}; // (u^2, v, 0)
    agalgtest::Flat b;
    b.mu = b.mv = 1;
    b.U = {0, 1};
    b.V = {0, 1};
    b.P = {-0.5, 0, -0.5, 0.5, 0, 0.5, -0.5, 1, -0.5, 0.5, 1, 0.5};
    AG_SURFACE* A = agalgtest::build(a);
    AG_SURFACE* B = agalgtest::build(b);
    const double uvA[2] = {0, 0.5}, uvB[2] = {0.5, 0.5};
    int err = -1;
    AG_SSX_POINT* pt =
        ag_ssx_boundary_point(A, B, A->node0, B->node0, -1, 3, nullptr, uvA, uvB, nullptr, &err);
    ASSERT_NE(pt, nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(pt->s_e_i, 4);
    EXPECT_NEAR(std::fabs(pt->dV[1]), 1, 1e-12);
    EXPECT_NEAR(pt->V[0], 0, 1e-12);
    EXPECT_NEAR(pt->sideA.dpV[0], 0, 1e-12);
    EXPECT_NEAR(std::fabs(pt->sideA.dpV[1]), 1, 1e-12);
    EXPECT_EQ(pt->sideA.patch, A->node0);
    ag_ssx_points_free(&pt);
    EXPECT_EQ(pt, nullptr);

    agalgtest::Flat flat = b;
    flat.P = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    AG_SURFACE* F = agalgtest::build(flat);
    const double uvF[2] = {0.2, 0.5};
    EXPECT_EQ(
        ag_ssx_boundary_point(A, F, A->node0, F->node0, -1, 3, nullptr, uvA, uvF, nullptr, &err),
        nullptr);
    agalgtest::freeSrf(A);
    agalgtest::freeSrf(B);
    agalgtest::freeSrf(F);
}

// Rings: append at the end, adopt a whole ring before the head, nearest
// record to a crossing's midpoint (the earlier one on a tie).
TEST(agSsxPoints, RingsAndNearest) {
    AG_SSX_POINT pts[4] = {};
    void* head = nullptr;
    for (int i = 0; i < 2; ++i) {
        pts[i].V[0] = i;
        ag_ring_append(&head, &pts[i]);
    }
    EXPECT_EQ(head, &pts[0]);
    EXPECT_EQ(pts[0].next, &pts[1]);
    EXPECT_EQ(pts[0].prev, &pts[1]);
    pts[2].V[0] = 2;
    pts[3].V[0] = 1;
    pts[2].next = &pts[3];
    pts[2].prev = &pts[3];
    pts[3].next = &pts[2];
    pts[3].prev = &pts[2];
    auto* holder = static_cast<AG_SSX_POINT*>(head);
    EXPECT_EQ(ag_ssx_ring_adopt(&pts[2], &holder), &pts[0]);
    AG_SSX_POINT* order[4] = {&pts[0], &pts[1], &pts[2], &pts[3]};
    AG_SSX_POINT* p = holder;
    for (int i = 0; i < 4; ++i, p = p->next)
        EXPECT_EQ(p, order[i]);
    EXPECT_EQ(p, holder);
    AG_SSX_BSEG seg{};
    seg.pa[0] = 0.8;
    seg.pb[0] = 1.2;
    double d = -1;
    EXPECT_EQ(ag_ssx_nearest_point(holder, &seg, &d), &pts[1]);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(ag_ssx_nearest_point(nullptr, &seg, &d), nullptr);
}

// Segment classes from the state flags.
TEST(agSsxPoints, SegmentClasses) {
    const struct {
        int f1, f2, f3, f4, want;
    } rows[] = {
        {1, 1, 1, 0, 1}, {1, 1, 0, 0, 2}, {1, 0, 0, 0, 3}, {0, 1, 1, 0, 2},
        {0, 0, 1, 0, 4}, {0, 0, 0, 1, 5}, {0, 0, 0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.f1 << r.f2 << r.f3 << r.f4);
        AG_SSX_BSEG seg{};
        seg.f1 = r.f1;
        seg.f2 = r.f2;
        seg.f3 = r.f3;
        seg.f4 = r.f4;
        EXPECT_EQ(ag_ssx_segment_class(&seg, nullptr, nullptr), r.want);
    }
}
