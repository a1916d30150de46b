#include "Components/Geometry/Surfaces/agSsxPoints.h"

#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agPoleBranches.h"
#include "Components/Geometry/Projection/agSrfGridNav.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Surfaces/agSrfStructure.h"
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
        ag_ssx_boundary_point(A, B, A->node0, B->node0, -1, 3, nullptr, uvA, uvB, &err, 17, &err);
    ASSERT_NE(pt, nullptr);
    EXPECT_EQ(err, 0);
    // The caller's two words are kept; the flag and the mark start at 0.
    EXPECT_EQ(static_cast<void*>(pt->pair), static_cast<void*>(&err));
    EXPECT_EQ(pt->V_id, 17);
    EXPECT_EQ(pt->ss_tan, 0);
    EXPECT_EQ(pt->m_seg, 0);
    EXPECT_EQ(pt->s_e_i, 4);
    EXPECT_NEAR(std::fabs(pt->dV[1]), 1, 1e-12);
    EXPECT_NEAR(pt->V[0], 0, 1e-12);
    EXPECT_NEAR(pt->sideA.dpV[0], 0, 1e-12);
    EXPECT_NEAR(std::fabs(pt->sideA.dpV[1]), 1, 1e-12);
    EXPECT_EQ(pt->sideA.patch, A->node0);
    ag_ssx_point_ring_free(&pt);
    EXPECT_EQ(pt, nullptr);

    agalgtest::Flat flat = b;
    flat.P = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    AG_SURFACE* F = agalgtest::build(flat);
    const double uvF[2] = {0.2, 0.5};
    EXPECT_EQ(
        ag_ssx_boundary_point(A, F, A->node0, F->node0, -1, 3, nullptr, uvA, uvF, nullptr, 0, &err),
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

// The patch across a side is the one found just beyond the side's middle:
// on grids open and closed in either direction, of degree 1 and of higher
// degree with a double knot (a zero-width interval to step over).
TEST(agSsxPoints, PatchAcrossSideIsThePatchBeyondIt) {
    struct Case {
        const char* name;
        AG_SURFACE* srf;
        int formu, formv;
    };
    std::mt19937 rng(11);
    Case cases[] = {
        {"open grid", ssxTestGrid(3, 3), 0, 0},
        {"closed in u", ssxTestGrid(3, 2), 1, 0},
        {"closed in v", ssxTestGrid(2, 4), 0, 1},
        {"double knot", agalgtest::build(agalgtest::randomFlat(rng, 3, 3, 3, 5, 4, false, true)), 1,
         1},
        {"cubic", agalgtest::build(agalgtest::randomFlat(rng, 3, 3, 3, 4, 3, false, false)), 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SURFACE* S = c.srf;
        ASSERT_NE(S, nullptr);
        S->formu = c.formu;
        S->formv = c.formv;
        const double u0 = *S->node0->u, uN = *S->noden->u;
        const double v0 = *S->node0->v, vN = *S->noden->v;
        const double hu = (uN - u0) * 1e-7, hv = (vN - v0) * 1e-7;
        int patches = 0;
        for (int col = 0; col < S->nu; ++col)
            for (int row = 0; row < S->nv; ++row) {
                AG_SNODE* n = ag_srf_node_at(S, col, row);
                if (n->u == n->unext->u || n->v == n->vnext->v)
                    continue; // not the corner of a patch
                ++patches;
                const double a = *n->u, b = *n->unext->u, c0 = *n->v, d = *n->vnext->v;
                const double um = (a + b) / 2, vm = (c0 + d) / 2;
                // A point just beyond each side, wrapped over a closed seam.
                const double beyond[4][2] = {
                    {um, c0 - hv}, {b + hu, vm}, {um, d + hv}, {a - hu, vm}};
                for (int side = 0; side < 4; ++side) {
                    SCOPED_TRACE(testing::Message() << col << "," << row << " side " << side);
                    double p[2] = {beyond[side][0], beyond[side][1]};
                    const bool uSide = side == 1 || side == 3;
                    bool outside = false;
                    if (p[0] > uN || p[0] < u0) {
                        outside = c.formu == 0;
                        p[0] = p[0] > uN ? u0 + hu : uN - hu;
                    }
                    if (p[1] > vN || p[1] < v0) {
                        outside = c.formv == 0;
                        p[1] = p[1] > vN ? v0 + hv : vN - hv;
                    }
                    AG_SNODE* got = nullptr;
                    int side2 = 7;
                    const int r = ag_patch_across_side(S, n, side, &got, &side2);
                    if (outside) {
                        EXPECT_EQ(r, 0);
                        EXPECT_EQ(side2, -1);
                        EXPECT_EQ(ag_patch_side_on_boundary(n, side, S), 1);
                        continue;
                    }
                    ASSERT_EQ(r, 1);
                    EXPECT_EQ(side2, (side + 2) % 4);
                    ASSERT_GE(ag_srf_find_patch(p[0], p[1], S), 0);
                    EXPECT_EQ(got, S->node) << (uSide ? "u" : "v");
                    EXPECT_EQ(got, ag_bispan_neighbour(n, side, S));
                }
            }
        EXPECT_GT(patches, 1);
        agalgtest::freeSrf(c.srf);
    }
}

// The data word of a record is the engine's vertex id: found in a ring and
// moved by it, the first only or all of them in ring order.
TEST(agSsxPoints, RingDataWord) {
    AG_SSX_POINT pts[5] = {};
    const int ids[5] = {3, 5, 3, 7, 3};
    AG_SSX_POINT* from = nullptr;
    for (int i = 0; i < 5; ++i) {
        pts[i].V_id = ids[i];
        pts[i].next = pts[i].prev = &pts[i];
        ag_ssx_ring_append(&pts[i], &from);
    }
    EXPECT_EQ(ag_ssx_ring_has_data(from, 7), 1);
    EXPECT_EQ(ag_ssx_ring_has_data(from, 4), 0);
    EXPECT_EQ(ag_ssx_ring_has_data(nullptr, 3), 0);

    AG_SSX_POINT* to = nullptr;
    EXPECT_EQ(ag_ssx_ring_move_data(3, 0, &from, &to), 1);
    EXPECT_EQ(to, &pts[0]);
    EXPECT_EQ(to->next, to);
    EXPECT_EQ(from, &pts[1]);
    EXPECT_EQ(ag_ssx_ring_move_data(3, 1, &from, &to), 2);
    const AG_SSX_POINT* wantTo[3] = {&pts[0], &pts[2], &pts[4]};
    const AG_SSX_POINT* p = to;
    for (int i = 0; i < 3; ++i, p = p->next)
        EXPECT_EQ(p, wantTo[i]);
    EXPECT_EQ(p, to);
    EXPECT_EQ(ag_ssx_ring_has_data(from, 3), 0);
    EXPECT_EQ(from->next->next, from); // 5 and 7 stay, as a ring of two
    EXPECT_EQ(ag_ssx_ring_move_data(9, 1, &from, &to), 0);
    EXPECT_EQ(ag_ssx_ring_move_data(3, 1, nullptr, &to), 0);
}

namespace {

// Two planar triangles with their v = 0 side collapsed into the origin:
// A(u, v) = v (1, 2u - 1, 1) in two u spans, B(u, v) = v (2u, u, 1). They
// meet along the direction (2, 1, 2) / 3, at u = 0.75 on A, 0.5 on B.
struct SsxPoleTestPair {
    AG_SURFACE* A = nullptr;
    AG_SURFACE* B = nullptr;
    SsxPoleTestPair() {
        agalgtest::Flat a;
        a.mu = a.mv = 1;
        a.nu = 2;
        a.U = {0, 0.5, 1};
        a.V = {0, 1};
        a.P = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, -1, 1, 1, 0, 1, 1, 1, 1};
        agalgtest::Flat b;
        b.mu = b.mv = 1;
        b.U = {0, 1};
        b.V = {0, 1};
        b.P = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 1, 1};
        A = agalgtest::build(a);
        B = agalgtest::build(b);
    }
    ~SsxPoleTestPair() {
        agalgtest::freeSrf(A);
        agalgtest::freeSrf(B);
    }
    static AG_SSX_BRANCH branch(int orient) {
        AG_SSX_BRANCH br{};
        br.orient = orient;
        br.state = 1;
        br.sides1[0] = 1;
        br.sides1[1] = -1;
        br.sides2[0] = -1;
        br.sides2[1] = 1;
        br.uvA[0] = 0.75;
        br.uvB[0] = 0.5;
        br.duvA[1] = 1;
        br.duvB[1] = 1;
        br.dir[0] = 2.0 / 3;
        br.dir[1] = 1.0 / 3;
        br.dir[2] = 2.0 / 3;
        return br;
    }
};

void ssxTestLink(AG_SSX_BRANCH* b, int n) {
    for (int i = 0; i < n; ++i) {
        b[i].next = &b[(i + 1) % n];
        b[i].prev = &b[(i + n - 1) % n];
    }
}

} // namespace

// Branch validity and the duplicate test, both readings of the orientation.
TEST(agSsxPoints, PoleBranchValidityAndDuplicates) {
    AG_SSX_BRANCH good = SsxPoleTestPair::branch(1);
    EXPECT_EQ(ag_ssx_branch_valid(&good, 1), 1);
    const struct {
        const char* what;
        void (*spoil)(AG_SSX_BRANCH&);
        int pair, single;
    } rows[] = {
        {"no orientation", [](AG_SSX_BRANCH& b) { b.orient = 0; }, 0, 0},
        {"state 0", [](AG_SSX_BRANCH& b) { b.state = 0; }, 0, 0},
        {"error", [](AG_SSX_BRANCH& b) { b.error = 2; }, 0, 0},
        {"first pair (1, 1)", [](AG_SSX_BRANCH& b) { b.sides1[1] = 1; }, 0, 0},
        {"second pair (0, 1)", [](AG_SSX_BRANCH& b) { b.sides2[0] = 0; }, 0, 1},
        {"orientation -1", [](AG_SSX_BRANCH& b) { b.orient = -1; }, 1, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        AG_SSX_BRANCH b = good;
        r.spoil(b);
        EXPECT_EQ(ag_ssx_branch_valid(&b, 1), r.pair);
        EXPECT_EQ(ag_ssx_branch_valid(&b, 0), r.single);
    }
    AG_SSX_POINT pt{};
    pt.s_e_i = -2;
    ag_v_copy(good.dir, pt.dV, 3);
    EXPECT_EQ(ag_ssx_dir_duplicate(&pt, &good, 1), 1);
    EXPECT_EQ(ag_ssx_dir_duplicate(&pt, &good, 0), 0); // read the other way: kind must be > 0
    AG_SSX_BRANCH back = good;
    back.orient = -1;
    EXPECT_EQ(ag_ssx_dir_duplicate(&pt, &back, 0), 1);
    pt.s_e_i = 2;
    ag_v_negate(good.dir, pt.dV, 3);
    EXPECT_EQ(ag_ssx_dir_duplicate(&pt, &back, 1), 1);
    // A direction a degree away is another branch.
    AG_SSX_BRANCH turned = back;
    const double c = std::cos(0.0175), s = std::sin(0.0175);
    turned.dir[0] = c * good.dir[0] - s * good.dir[1];
    turned.dir[1] = s * good.dir[0] + c * good.dir[1];
    EXPECT_EQ(ag_ssx_dir_duplicate(&pt, &turned, 1), 0);
    EXPECT_EQ(ag_ssx_dir_duplicate(nullptr, &good, 1), 0);
}

// The records of two poles meeting: one per valid branch that is not a
// duplicate, kind and directions by the orientation, the point midway,
// each side the patch holding the branch there.
TEST(agSsxPoints, PolePairRecords) {
    SsxPoleTestPair pair;
    AG_SSX_BRANCH br[5] = {SsxPoleTestPair::branch(1), SsxPoleTestPair::branch(-1),
                           SsxPoleTestPair::branch(1), SsxPoleTestPair::branch(1),
                           SsxPoleTestPair::branch(1)};
    br[2].dir[0] += 1e-6; // the first one again
    br[3].state = 0;      // not traced
    br[4].sides2[1] = 0;  // its second pair of side words is not a sign pair
    ssxTestLink(br, 5);
    AG_SNODE* currentA = pair.A->node;
    int owner = 0;
    AG_SSX_POINT* ring = ag_ssx_pole_pair_records(pair.A, pair.B, br, &owner, 41);
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->next->next, ring); // two records
    EXPECT_EQ(pair.A->node, currentA);
    const int kinds[2] = {-2, 2};
    AG_SSX_POINT* p = ring;
    for (int k = 0; k < 2; ++k, p = p->next) {
        SCOPED_TRACE(k);
        const double sign = k == 0 ? 1 : -1;
        EXPECT_EQ(p->s_e_i, kinds[k]);
        EXPECT_EQ(static_cast<void*>(p->pair), static_cast<void*>(&owner));
        EXPECT_EQ(p->V_id, 41);
        EXPECT_EQ(p->ss_tan, 0);
        EXPECT_EQ(ag_v_len(p->V, 3), 0.0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p->dV[i], sign * br[0].dir[i]);
        EXPECT_EQ(p->sideA.patch, ag_srf_node_at(pair.A, 1, 0));
        EXPECT_EQ(p->sideB.patch, pair.B->node0);
        EXPECT_EQ(p->sideA.pV[0], 0.75);
        EXPECT_EQ(p->sideB.pV[0], 0.5);
        EXPECT_EQ(p->sideA.dpV[1], sign);
        EXPECT_EQ(p->sideB.dpV[1], sign);
        EXPECT_EQ(p->sideA.sing, 1);
        EXPECT_EQ(p->sideB.sing, 0);
        // The record's direction is the surfaces' common direction.
        double PA[3];
        ag_srf_eval_point(0.75, 1, pair.A, PA);
        EXPECT_NEAR(ag_v_dot(PA, p->dV, 3) / ag_v_len(PA, 3), sign, 1e-12);
    }
    ag_ssx_point_ring_free(&ring);

    AG_SSX_BRANCH untraced = br[3];
    untraced.next = untraced.prev = &untraced;
    EXPECT_EQ(ag_ssx_pole_pair_records(pair.A, pair.B, &untraced, nullptr, 0), nullptr);
    EXPECT_EQ(ag_ssx_pole_pair_records(pair.A, pair.B, nullptr, nullptr, 0), nullptr);
    // A branch off the surface's parameters makes nothing and leaks nothing.
    AG_SSX_BRANCH bad[2] = {SsxPoleTestPair::branch(1), SsxPoleTestPair::branch(-1)};
    bad[1].uvB[0] = std::nan("");
    ssxTestLink(bad, 2);
    EXPECT_EQ(ag_ssx_pole_pair_records(pair.A, pair.B, bad, nullptr, 0), nullptr);
}

// A surface passing through the other's pole: records at the candidate's
// point, the pole side flagged; with the pole on B the orientation reads
// the other way; branches already recorded in the ring are skipped.
TEST(agSsxPoints, PoleRecordsOfACandidatePatch) {
    SsxPoleTestPair pair;
    AG_SSX_BRANCH br[2] = {SsxPoleTestPair::branch(1), SsxPoleTestPair::branch(-1)};
    br[1].sides2[1] = 0; // not asked for here
    ssxTestLink(br, 2);
    const double uvB[2] = {0.5, 0};
    AG_SSX_POINT* ring = nullptr;
    EXPECT_EQ(ag_ssx_pole_records(1, pair.A, pair.B, pair.B->node0, uvB, br, nullptr, 9, &ring), 2);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->s_e_i, -2);
    EXPECT_EQ(ring->next->s_e_i, 2);
    EXPECT_EQ(ring->sideA.sing, 1);
    EXPECT_EQ(ring->sideA.patch, ag_srf_node_at(pair.A, 1, 0));
    EXPECT_EQ(ring->sideB.patch, pair.B->node0);
    EXPECT_EQ(ring->sideB.sing, 0);
    EXPECT_EQ(ring->V_id, 9);
    // The same branches again from the neighbouring candidate: duplicates.
    EXPECT_EQ(ag_ssx_pole_records(1, pair.A, pair.B, pair.B->node0, uvB, br, nullptr, 9, &ring), 0);
    ag_ssx_point_ring_free(&ring);

    const double uvA[2] = {0.75, 0};
    AG_SNODE* nodeA = ag_srf_node_at(pair.A, 1, 0);
    ASSERT_EQ(ag_ssx_pole_records(0, pair.A, pair.B, nodeA, uvA, &br[0], nullptr, 0, &ring), 2);
    EXPECT_EQ(ring->s_e_i, 2);
    EXPECT_EQ(ring->dV[0], -br[0].dir[0]);
    EXPECT_EQ(ring->sideB.sing, 1);
    EXPECT_EQ(ring->sideB.patch, pair.B->node0);
    EXPECT_EQ(ring->sideA.patch, nodeA);
    EXPECT_EQ(ring->sideA.pV[0], 0.75);
    EXPECT_EQ(ring->sideA.sing, 0);
    ag_ssx_point_ring_free(&ring);
}

namespace {

// The pole side of S whose point is P (-1 when none is).
int ssxPointsTestPoleAt(AG_SURFACE* S, const double* P) {
    for (int k = 0; k < 4; ++k) {
        if (ag_srf_side_is_pole(S, k) == 0)
            continue;
        const double u =
            k == 3 ? *S->node0->u : (k == 1 ? *S->noden->u : 0.5 * (*S->node0->u + *S->noden->u));
        const double v =
            k == 0 ? *S->node0->v : (k == 2 ? *S->noden->v : 0.5 * (*S->node0->v + *S->noden->v));
        double Q[3];
        ag_srf_point(u, v, S, Q);
        if (ag_v_dist(P, Q, 3) < 1e-12)
            return k;
    }
    return -1;
}

// The unit direction in which S leaves uv along duv.
void ssxPointsTestLeaving(AG_SURFACE* S, const double* uv, const double* duv, double* T) {
    double P0[3], P1[3];
    ag_srf_point(uv[0], uv[1], S, P0);
    ag_srf_point(uv[0] + 1e-6 * duv[0], uv[1] + 1e-6 * duv[1], S, P1);
    ag_v_sub(P1, P0, T, 3);
    ag_v_normalize(T, 3);
}

// Every record of the ring lies at P, runs along +-axis y, and both
// surfaces leave their (u, v) along its direction; returns the count and
// which kinds (-2, 2) were seen.
int ssxPointsTestPoleRing(AG_SSX_POINT* ring, AG_SURFACE* A, AG_SURFACE* B, const double* P,
                          int data, bool* seen) {
    int count = 0;
    AG_SSX_POINT* p = ring;
    if (p == nullptr)
        return 0;
    do {
        ++count;
        EXPECT_EQ(p->V_id, data);
        EXPECT_TRUE(p->s_e_i == 2 || p->s_e_i == -2);
        EXPECT_LT(ag_v_dist(p->V, P, 3), 1e-9);
        EXPECT_NEAR(std::fabs(p->dV[1]), 1.0, 1e-9);
        seen[p->s_e_i < 0 ? 0 : 1] = true;
        double TA[3], TB[3];
        ssxPointsTestLeaving(A, p->sideA.pV, p->sideA.dpV, TA);
        ssxPointsTestLeaving(B, p->sideB.pV, p->sideB.dpV, TB);
        EXPECT_GT(ag_v_dot(TA, p->dV, 3), 1 - 1e-5);
        EXPECT_GT(ag_v_dot(TB, p->dV, 3), 1 - 1e-5);
        EXPECT_NE(p->sideA.patch, nullptr);
        EXPECT_NE(p->sideB.patch, nullptr);
        p = p->next;
    } while (p != ring && count < 100);
    return count;
}

} // namespace

// Two spheres whose south poles meet at the origin with crossing tangent
// planes (z = 0 and x = 0): their intersection circle passes through the
// poles along +-y.
TEST(agSsxPoints, PolePairPointsOfTwoSpheres) {
    AG_SURFACE* A = agsweeptest::sphere(1.0, agsweeptest::placeAxis({0, 0, 1}, {0, 0, 1}));
    AG_SURFACE* B = agsweeptest::sphere(1.0, agsweeptest::placeAxis({1, 0, 0}, {1, 0, 0}));
    const double O[3] = {0, 0, 0};
    const int sa = ssxPointsTestPoleAt(A, O), sb = ssxPointsTestPoleAt(B, O);
    ASSERT_GE(sa, 0);
    ASSERT_GE(sb, 0);
    AG_SSX_POINT* ring = ag_ssx_pole_pair_points(A, B, sa, sb, nullptr, 7);
    bool seen[2] = {false, false};
    EXPECT_GE(ssxPointsTestPoleRing(ring, A, B, O, 7, seen), 2);
    // The curve comes in through the poles and goes on out of them.
    EXPECT_TRUE(seen[0] && seen[1]);
    for (AG_SSX_POINT* p = ring; p != nullptr;) {
        EXPECT_EQ(p->sideA.sing, 1);
        p = p->next == ring ? nullptr : p->next;
    }
    // The engine's form joins them to a ring it is given.
    AG_SSX_POINT* more = ag_ssx_points_pole_pole(A, B, sa, sb, ring, 7);
    EXPECT_EQ(more, ring);
    // A side that is no pole: nothing.
    EXPECT_EQ(ag_ssx_pole_pair_points(A, B, sa == 0 ? 1 : 0, sb, nullptr, 7), nullptr);
    ag_ssx_point_ring_free(&ring);
    agsweeptest::freeSrf(A);
    agsweeptest::freeSrf(B);
}

// A sphere's north pole on a plane tilted about y: the branches run along
// +-y, whichever of the pair carries the pole.
TEST(agSsxPoints, PolePointsOfASpherePoleOnAPlane) {
    agsweeptest::Rigid id;
    AG_SURFACE* sph = agsweeptest::sphere(1.0, id);
    AG_SURFACE* plane = agsweeptest::quad({-2, -2, 1 - 0.6}, {2, -2, 1 + 0.6}, {-2, 2, 1 - 0.6},
                                          {2, 2, 1 + 0.6}, 1);
    const double N[3] = {0, 0, 1};
    const int side = ssxPointsTestPoleAt(sph, N);
    ASSERT_GE(side, 0);
    double uv[2] = {0.5, 0.5};
    int err = 0;
    ASSERT_EQ(ag_srf_closest_uv(plane, N, uv, &err), 1);
    ag_srf_find_patch(uv[0], uv[1], plane);
    for (int onX = 0; onX <= 1; ++onX) {
        AG_SURFACE* A = onX != 0 ? sph : plane;
        AG_SURFACE* B = onX != 0 ? plane : sph;
        AG_SSX_POINT* ring = ag_ssx_pole_points(onX, A, B, plane->node, side, uv, nullptr, 3);
        bool seen[2] = {false, false};
        EXPECT_GE(ssxPointsTestPoleRing(ring, A, B, N, 3, seen), 2) << onX;
        EXPECT_TRUE(seen[0] && seen[1]) << onX;
        AG_SSX_POINT* p = ring;
        do {
            EXPECT_EQ((onX != 0 ? p->sideA : p->sideB).sing, 1);
            EXPECT_EQ((onX != 0 ? p->sideB : p->sideA).pV[0], uv[0]);
            p = p->next;
        } while (p != ring);
        // The engine's form, with the regular surface named.
        AG_SSX_POINT* again = ag_ssx_points_pole(onX, A, B, plane->node, side, uv, nullptr, 3);
        bool seen2[2] = {false, false};
        EXPECT_EQ(ssxPointsTestPoleRing(again, A, B, N, 3, seen2),
                  ssxPointsTestPoleRing(ring, A, B, N, 3, seen));
        ag_ssx_point_ring_free(&again);
        ag_ssx_point_ring_free(&ring);
    }
    agsweeptest::freeSrf(sph);
    agsweeptest::freeSrf(plane);
}
