#include "Components/Geometry/SurfaceIntersection/agSsxCrossing.h"

#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/agSrfGridNav.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A degree-1 grid surface over [0, nu] x [0, nv] with unit knot steps.
AG_SURFACE* ssxCrossingGrid(int nu, int nv) {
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

// Links records of one type into a ring in array order.
template <class T> T* ssxCrossingRing(std::vector<T>& recs) {
    const size_t n = recs.size();
    for (size_t i = 0; i < n; ++i) {
        recs[i].next = &recs[(i + 1) % n];
        recs[i].prev = &recs[(i + n - 1) % n];
    }
    return n > 0 ? &recs[0] : nullptr;
}

} // namespace

// A crossing on each side of an interior patch of A has two candidates:
// the patch itself and the one across the side (seen from its opposite
// side), both with B's patch; the side (u, v) at the segment's parameter
// and the segment's (u, v) on B. On a boundary side of B only B's own
// patch is a candidate, and the points come the other way round.
TEST(agSsxCrossing, CandidatePatchesOfACrossing) {
    AG_SURFACE* A = ssxCrossingGrid(3, 3);
    AG_SURFACE* B = ssxCrossingGrid(2, 2);
    AG_SSX_WORK work{};
    work.srfA = A;
    work.srfB = B;
    AG_BISPAN_NODE leafA{};
    leafA.corner = ag_srf_node_at(A, 1, 1);
    AG_BISPAN_NODE leafB{};
    leafB.corner = ag_srf_node_at(B, 0, 1);
    AG_LEAF_PAIR toB{};
    toB.tnode = &leafB;
    AG_LEAF_PAIR toA{};
    toA.tnode = &leafA;
    AG_XCSD rec{};
    rec.t = 1.25;
    rec.uv[0] = 0.3;
    rec.uv[1] = 1.7;
    const double C[3] = {1, 2, 3}, S[3] = {4, 5, 6};
    for (int k = 0; k < 3; ++k) {
        rec.C[k] = C[k];
        rec.S[k] = S[k];
    }
    const int across[4][2] = {{1, 0}, {2, 1}, {1, 2}, {0, 1}};
    const double onSide[4][2] = {{1.25, 1}, {2, 1.25}, {1.25, 2}, {1, 1.25}};
    for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        AG_SSX_CROSSING x{};
        ag_ssx_crossing_init(&x, 1, &leafA, &toB, side, &rec, 7);
        EXPECT_EQ(x.treeA, 1);
        EXPECT_EQ(x.leaf, &leafA);
        EXPECT_EQ(x.pair, &toB);
        EXPECT_EQ(x.side, side);
        EXPECT_EQ(x.rec, &rec);
        EXPECT_EQ(x.cls, 7);
        AG_SNODE* na[2] = {};
        AG_SNODE* nb[2] = {};
        double uvs[4], uvo[4], PA[3], PB[3];
        int sides[2] = {};
        ASSERT_EQ(ag_ssx_crossing_patches(&work, &x, na, nb, uvs, uvo, PA, PB, sides), 2);
        EXPECT_EQ(na[0], leafA.corner);
        EXPECT_EQ(na[1], ag_srf_node_at(A, across[side][0], across[side][1]));
        EXPECT_EQ(sides[0], side);
        EXPECT_EQ(sides[1], (side + 2) % 4);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(nb[i], leafB.corner);
            EXPECT_EQ(uvs[2 * i], onSide[side][0]);
            EXPECT_EQ(uvs[2 * i + 1], onSide[side][1]);
            EXPECT_EQ(uvo[2 * i], 0.3);
            EXPECT_EQ(uvo[2 * i + 1], 1.7);
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(PA[k], C[k]);
            EXPECT_EQ(PB[k], S[k]);
        }
        EXPECT_EQ(ag_ssx_crossing_on_boundary(&work, &x), 0);
    }
    // B's u-minimum side lies on its domain boundary: one candidate.
    AG_SSX_CROSSING x{};
    ag_ssx_crossing_init(&x, 0, &leafB, &toA, 3, &rec, 0);
    AG_SNODE* na[2] = {};
    AG_SNODE* nb[2] = {};
    double uvs[4], uvo[4], PA[3], PB[3];
    int sides[2] = {-5, -5};
    ASSERT_EQ(ag_ssx_crossing_patches(&work, &x, na, nb, uvs, uvo, PA, PB, sides), 1);
    EXPECT_EQ(na[0], leafA.corner);
    EXPECT_EQ(nb[0], leafB.corner);
    EXPECT_EQ(uvs[0], 0.0);
    EXPECT_EQ(uvs[1], 1.25);
    EXPECT_EQ(uvo[0], 0.3);
    EXPECT_EQ(uvo[1], 1.7);
    EXPECT_EQ(sides[0], 3);
    EXPECT_EQ(sides[1], -5);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(PA[k], S[k]);
        EXPECT_EQ(PB[k], C[k]);
    }
    EXPECT_EQ(ag_ssx_crossing_on_boundary(&work, &x), 1);
    // An incomplete crossing gives nothing.
    AG_SSX_CROSSING empty{};
    EXPECT_EQ(ag_ssx_crossing_patches(&work, &empty, na, nb, uvs, uvo, PA, PB, sides), 0);
    agalgtest::freeSrf(A);
    agalgtest::freeSrf(B);
}

// Nearest inactive point by level and nearest touching common normal: the
// midpoint of each record's two points against the midpoint (1, 0, 0) of
// the crossing segment's points.
TEST(agSsxCrossing, NearestRecordsToACrossing) {
    AG_XCSD rec{};
    rec.S[0] = 2;
    AG_SSX_CROSSING x{};
    ag_ssx_crossing_init(&x, 1, nullptr, nullptr, 0, &rec, 0);
    // Records: level, distance of the midpoint from (1, 0, 0).
    const struct {
        int type;
        double d;
    } inactive[] = {{0, 0.0}, {2, 0.5}, {-1, 0.3}, {2, 0.5}, {4, 0.1}};
    std::vector<AG_INACTIVE_PT> pts(std::size(inactive));
    for (size_t i = 0; i < pts.size(); ++i) {
        pts[i] = AG_INACTIVE_PT{};
        pts[i].type = inactive[i].type;
        pts[i].Va[0] = 1 + inactive[i].d;
        pts[i].Vb[0] = 1 + inactive[i].d;
        pts[i].Va[1] = 0.25; // the midpoint counts, not the points
        pts[i].Vb[1] = -0.25;
    }
    AG_INACTIVE_PT* ring = ssxCrossingRing(pts);
    const struct {
        int level;
        int want;
        double d;
    } levels[] = {{5, 4, 0.1}, {3, 2, 0.3}, {0, 2, 0.3}, {-2, -1, 0}};
    for (const auto& q : levels) {
        SCOPED_TRACE(q.level);
        double d = -1;
        AG_INACTIVE_PT* got = ag_ssx_nearest_by_level(ring, q.level, &x, &d);
        if (q.want < 0) {
            EXPECT_EQ(got, nullptr);
            EXPECT_TRUE(std::isinf(d));
            continue;
        }
        EXPECT_EQ(got, &pts[q.want]);
        EXPECT_NEAR(d, q.d, 1e-15);
    }
    // A tie keeps the earlier record.
    std::vector<AG_INACTIVE_PT> tie(pts.begin() + 1, pts.begin() + 2);
    tie.push_back(pts[3]);
    double d = -1;
    EXPECT_EQ(ag_ssx_nearest_by_level(ssxCrossingRing(tie), 3, &x, &d), &tie[0]);
    EXPECT_EQ(ag_ssx_nearest_by_level(nullptr, 3, &x, &d), nullptr);
    EXPECT_TRUE(std::isinf(d));

    // Only offsets below the point tolerance count.
    const double offsets[] = {1e-3, 0.0, -0.5 * ag_tol_point, 0.5 * ag_tol_point, 2 * ag_tol_point};
    const double dists[] = {0.0, 0.4, 0.2, 0.2, 0.05};
    std::vector<AG_CNORM> cn(std::size(offsets));
    for (size_t i = 0; i < cn.size(); ++i) {
        cn[i] = AG_CNORM{};
        cn[i].dist = offsets[i];
        cn[i].Va[0] = cn[i].Vb[0] = 1;
        cn[i].Va[2] = dists[i] + 1;
        cn[i].Vb[2] = dists[i] - 1;
    }
    d = -1;
    EXPECT_EQ(ag_ssx_nearest_open(ssxCrossingRing(cn), &rec, &d), &cn[2]);
    EXPECT_NEAR(d, 0.2, 1e-15);
    EXPECT_EQ(ag_ssx_nearest_open(nullptr, &rec, &d), nullptr);
    EXPECT_TRUE(std::isinf(d));
}
