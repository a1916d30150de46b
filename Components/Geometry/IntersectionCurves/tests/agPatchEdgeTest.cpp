/*
 * Checks that a side curve cut from a one-patch spline surface is the surface itself along that
 * side. A surface is built from a seeded random Flat or from four known corners, its sides are
 * extracted, and the curves are evaluated and compared with direct surface evaluation or with the
 * corners. Further cases cover writing into a given spline, refusal of a null surface or one of
 * several patches, and a second pair of functions that has to yield the same sides. Curves and
 * surfaces belong to the test, which frees both.
 */
#include "Components/Geometry/IntersectionCurves/agPatchEdge.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace agalgtest;

namespace {

// Side k of the parameter rectangle: 0 u = u0, 1 u = u1 (running in v),
// 2 v = v0, 3 v = v1 (running in u).
AG_SPLINE* edgeOf(int k, AG_SURFACE* srf, AG_SPLINE* out = nullptr) {
    // Sides 2 and 3 become 0 and 1 for the v function, so k = 3 asks for v = v1.
    return k < 2 ? ag_patch_edge_at_u(k, srf, out) : ag_patch_edge_at_v(k - 2, srf, out);
}

void expectEdgeFollowsSurface(int k, AG_SPLINE* bs, AG_SURFACE* srf, const Flat& f) {
    const double u0 = f.U.front(), u1 = f.U.back(), v0 = f.V.front(), v1 = f.V.back();
    const bool runsInV = k < 2;
    const double lo = runsInV ? v0 : u0, hi = runsInV ? v1 : u1;
    // The curve keeps the parameter range of the surface instead of a normalised 0 to 1. A failing
    // ASSERT in this void helper returns from the helper alone, so the calling test still reaches
    // its frees.
    ASSERT_DOUBLE_EQ(*bs->node0->t, lo);
    ASSERT_DOUBLE_EQ(*bs->noden->t, hi);
    for (int s = 0; s <= 8; ++s) {
        // Nine parameters, both ends included. The product with s is a double before it is divided
        // by 8, so no integer division takes place.
        const double t = lo + (hi - lo) * s / 8;
        const double u = runsInV ? (k == 0 ? u0 : u1) : t;
        const double v = runsInV ? t : (k == 2 ? v0 : v1);
        double P[3];
        ASSERT_EQ(ag_spline_eval_point(t, bs, P), 0);
        const std::vector<double> S = evalAny(srf, u, v, 0)[0];
        for (int g = 0; g < 3; ++g)
            EXPECT_NEAR(P[g], S[static_cast<size_t>(g)], 1e-12) << "t " << t;
    }
}

} // namespace

TEST(agPatchEdge, SidesEqualTheSurfaceAlongTheSide) {
    struct Case {
        int mu, mv;
        bool rational;
    };
    const Case cases[] = {{1, 1, false}, {2, 3, true}, {3, 2, false}, {2, 2, true}};
    std::mt19937 rng(130);
    for (const Case& c : cases) {
        const Flat f = randomFlat(rng, 3, c.mu, c.mv, 1, 1, c.rational);
        AG_SURFACE* srf = build(f);
        ASSERT_NE(srf, nullptr);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE("degrees " + std::to_string(c.mu) + "x" + std::to_string(c.mv) +
                         (c.rational ? " rational" : "") + " side " + std::to_string(k));
            AG_SPLINE* bs = edgeOf(k, srf);
            ASSERT_NE(bs, nullptr);
            // A side at constant u runs in v and takes the v degree: in the 2x3 case sides 0 and 1
            // have degree 3, sides 2 and 3 have degree 2.
            EXPECT_EQ(bs->m, k < 2 ? c.mv : c.mu);
            EXPECT_EQ(bs->rat != 0, c.rational);
            expectEdgeFollowsSurface(k, bs, srf, f);
            ag_spline_free(&bs);
        }
        freeSrf(srf);
    }
}

TEST(agPatchEdge, BilinearSidesWalkTheCornersInOrder) {
    Flat f;
    f.mu = f.mv = 1;
    f.U = {0.0, 1.0};
    f.V = {0.0, 1.0};
    f.P = {0, 0, 0, 2, 0, 1, 0, 3, 5, 2, 2, 3}; // rows of v: (0, 0), (1, 0), (0, 1), (1, 1)
    AG_SURFACE* srf = build(f);
    ASSERT_NE(srf, nullptr);
    // at_v(0), at_u(1), at_v(1) reversed, at_u(0) reversed go round the patch.
    AG_SPLINE* sides[4] = {ag_patch_edge_at_v(0, srf, nullptr), ag_patch_edge_at_u(1, srf, nullptr),
                           ag_patch_edge_at_v(1, srf, nullptr),
                           ag_patch_edge_at_u(0, srf, nullptr)};
    const double corners[4][3] = {{0, 0, 0}, {2, 0, 1}, {2, 2, 3}, {0, 3, 5}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE("side " + std::to_string(k));
        ASSERT_NE(sides[k], nullptr);
        // Each curve runs towards growing u or v, so the last two go against the tour: at_v(1)
        // itself runs from (0, 3, 5) to (2, 2, 3), while the tour passes from (2, 2, 3) to (0, 3,
        // 5).
        const bool reversed = k >= 2;
        const double* from = corners[k];
        const double* to = corners[(k + 1) % 4];
        double P0[3], P1[3];
        ASSERT_EQ(ag_spline_eval_point(0.0, sides[k], P0), 0);
        ASSERT_EQ(ag_spline_eval_point(1.0, sides[k], P1), 0);
        for (int g = 0; g < 3; ++g) {
            // The comparison is exact: at its two ends a curve has to return the corner values
            // without rounding.
            EXPECT_EQ(reversed ? P1[g] : P0[g], from[g]);
            EXPECT_EQ(reversed ? P0[g] : P1[g], to[g]);
        }
        ag_spline_free(&sides[k]);
    }
    freeSrf(srf);
}

TEST(agPatchEdge, GivenSplineIsOverwrittenInPlace) {
    std::mt19937 rng(7);
    const Flat f = randomFlat(rng, 3, 2, 3, 1, 1, true);
    AG_SURFACE* srf = build(f);
    ASSERT_NE(srf, nullptr);
    AG_SPLINE* target = ag_patch_edge_at_u(0, srf, nullptr);
    ASSERT_NE(target, nullptr);
    // The same shape: the far column lands in the same record.
    EXPECT_EQ(ag_patch_edge_at_u(1, srf, target), target);
    expectEdgeFollowsSurface(1, target, srf, f);
    // A spline of another degree does not fit a side and is left alone.
    AG_SPLINE* other = ag_spline_new_bezier(5, 0, 0, 3);
    ASSERT_NE(other, nullptr);
    // The surface has degrees 2x3, so its side at v0 has degree 2. After the refusal the spline
    // still belongs to the test, which frees it.
    EXPECT_EQ(ag_patch_edge_at_v(0, srf, other), nullptr);
    ag_spline_free(&other);
    ag_spline_free(&target);
    freeSrf(srf);
}

TEST(agPatchEdge, SurfaceOfSeveralPatchesIsRefused) {
    std::mt19937 rng(11);
    // A second span in either direction is enough for refusal. That holds for all four sides, even
    // those that run along the direction with a single span.
    const Flat twoInU = randomFlat(rng, 3, 2, 2, 2, 1, false);
    const Flat twoInV = randomFlat(rng, 3, 3, 2, 1, 2, true);
    for (const Flat* f : {&twoInU, &twoInV}) {
        AG_SURFACE* srf = build(*f);
        ASSERT_NE(srf, nullptr);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE("spans " + std::to_string(f->nu) + "x" + std::to_string(f->nv) + " side " +
                         std::to_string(k));
            EXPECT_EQ(edgeOf(k, srf), nullptr);
        }
        freeSrf(srf);
    }
    EXPECT_EQ(ag_patch_edge_at_u(0, nullptr, nullptr), nullptr);
}

TEST(agPatchEdge, EngineNamesGiveTheSameSides) {
    std::mt19937 rng(3);
    const Flat f = randomFlat(rng, 3, 2, 3, 1, 1, true);
    AG_SURFACE* srf = build(f);
    ASSERT_NE(srf, nullptr);
    AG_SPLINE* u1 = ag_srf_side_curve_u(1, srf, nullptr);
    AG_SPLINE* v0 = ag_srf_side_curve_v(0, srf, nullptr);
    ASSERT_NE(u1, nullptr);
    ASSERT_NE(v0, nullptr);
    // The helper takes the side numbers of edgeOf: the curve at u1 is side 1 and the one at v0 is
    // side 2.
    expectEdgeFollowsSurface(1, u1, srf, f);
    expectEdgeFollowsSurface(2, v0, srf, f);
    ag_spline_free(&u1);
    ag_spline_free(&v0);
    freeSrf(srf);
}
