/*
 * Checks the curves taken out of a surface: iso-parametric curves, the four sides, the closed
 * boundary in space and in the parameter plane, and the row routines that blend control points.
 * Curves are compared with direct surface evaluation at matching parameters. The curves returned
 * are new objects that the tests free separately from the surface. A null result stands for a
 * parameter outside the domain or a side that has shrunk to a point.
 */
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace agalgtest;

namespace {

// Sizes the point by the curve's own dimension, and records a test failure, without stopping, if
// the evaluation reports an error.
std::vector<double> isoSplinePoint(AG_SPLINE* bs, double t) {
    std::vector<double> P(static_cast<size_t>(bs->dim));
    EXPECT_GE(ag_eval_point(t, bs, P.data()), 0);
    return P;
}

std::vector<double> srfPoint(AG_SURFACE* S, double u, double v) {
    std::vector<double> P(static_cast<size_t>(S->dim));
    ag_srf_point(u, v, S, P.data());
    return P;
}

} // namespace

TEST(SurfaceIso, IsoCurvesLieOnTheSurface) {
    std::mt19937 rng(131);
    for (bool rational : {false, true}) {
        SCOPED_TRACE(rational ? "rational" : "polynomial");
        const Flat f = randomFlat(rng, 3, 3, 3, 4, 3, rational, true);
        AG_SURFACE* S = build(f);
        // Domain ends and interior knots come first, because there the parameter falls on a span
        // border and not inside a span. Six random values in either direction follow.
        std::vector<double> us = {f.U.front(), f.U[3], f.U[4], f.U.back()};
        std::vector<double> vs = {f.V.front(), f.V[3], f.V.back()};
        std::uniform_real_distribution<double> pu(f.U.front(), f.U.back()),
            pv(f.V.front(), f.V.back());
        for (int i = 0; i < 6; ++i) {
            us.push_back(pu(rng));
            vs.push_back(pv(rng));
        }
        for (double u : us) {
            AG_SPLINE* iso = ag_srf_iso_u(u, S, nullptr);
            ASSERT_NE(iso, nullptr);
            // Fixing u leaves a curve in v, so it takes the degree of the v direction.
            EXPECT_EQ(iso->m, S->mv);
            for (int k = 0; k <= 20; ++k) {
                const double v = f.V.front() + (f.V.back() - f.V.front()) * k / 20.0;
                EXPECT_TRUE(near(isoSplinePoint(iso, v), srfPoint(S, u, v), 1e-12)) << u << " " << v;
            }
            ag_spline_free(&iso);
        }
        for (double v : vs) {
            AG_SPLINE* iso = ag_srf_iso_v(v, S, nullptr);
            ASSERT_NE(iso, nullptr);
            for (int k = 0; k <= 20; ++k) {
                const double u = f.U.front() + (f.U.back() - f.U.front()) * k / 20.0;
                EXPECT_TRUE(near(isoSplinePoint(iso, u), srfPoint(S, u, v), 1e-12)) << u << " " << v;
            }
            ag_spline_free(&iso);
        }
        freeSrf(S);
    }
}

TEST(SurfaceIso, FullKnotGivesAColumnAndEndsSnap) {
    // Degree 2 in u with the interior knot 1 doubled (full multiplicity).
    Flat f;
    f.mu = 2;
    f.mv = 1;
    f.nu = 3;
    f.nv = 1;
    // The column that belongs to the knot pair (1, 1) is number 2, counting from 0. With the full
    // multiplicity its basis function is 1 at u = 1 and the others are 0, so the iso curve has
    // exactly these control points and the comparison needs no tolerance.
    f.U = {0, 0, 1, 1, 2, 2};
    f.V = {0, 1};
    std::mt19937 rng(6);
    std::uniform_real_distribution<double> c(-1, 1);
    // Five columns, two rows, three coordinates.
    for (int i = 0; i < 5 * 2 * 3; ++i)
        f.P.push_back(c(rng));
    AG_SURFACE* S = build(f);
    AG_SPLINE* iso = ag_srf_iso_u(1.0, S, nullptr);
    ASSERT_NE(iso, nullptr);
    // The column through the knot: net column 2.
    for (int j = 0; j < 2; ++j) {
        AG_CNODE* cn = j == 0 ? iso->node0 : iso->node0->next;
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ(cn->Pw[g], f.at(2, j)[g]);
    }
    ag_spline_free(&iso);
    AG_SPLINE* end = ag_srf_iso_u(2.0, S, nullptr);
    // A parameter 5e-11 beyond the end is moved onto the end, so both curves agree with tolerance
    // 0. At 1e-8 beyond it the request is refused with null, which leaves nothing to free.
    AG_SPLINE* snapped = ag_srf_iso_u(2.0 + 5e-11, S, nullptr);
    ASSERT_NE(snapped, nullptr);
    EXPECT_TRUE(near(isoSplinePoint(snapped, 0.5), isoSplinePoint(end, 0.5), 0.0));
    EXPECT_EQ(ag_srf_iso_u(2.0 + 1e-8, S, nullptr), nullptr);
    EXPECT_EQ(ag_srf_iso_v(-1e-8, S, nullptr), nullptr);
    ag_spline_free(&end);
    ag_spline_free(&snapped);
    freeSrf(S);
}

// At fixed u the weight is the same for each row, for example 0.49 + 0.42 * 0.70711 + 0.09 =
// 0.87698 at u = 0.3. It divides out, so the curve along v is polynomial, while the curve along u
// keeps its varying weights.
TEST(SurfaceIso, RationalOnlyAcrossGivesAPolynomialCurve) {
    // Weights vary along u only.
    Flat f;
    f.mu = 2;
    f.mv = 2;
    f.nu = f.nv = 1;
    f.rational = true;
    f.U = {0, 0, 1, 1};
    f.V = {0, 0, 1, 1};
    const double w[3] = {1.0, std::sqrt(0.5), 1.0};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            f.P.insert(f.P.end(),
                       {i == 2 ? 0.0 : 1.0, i == 0 ? 0.0 : 1.0, static_cast<double>(j), w[i]});
    AG_SURFACE* S = build(f);
    // Marks v as not rational by hand. The curve along v takes its own rat value of 0 from this
    // state.
    S->ratv = 0;
    AG_SPLINE* isoU = ag_srf_iso_u(0.3, S, nullptr);
    AG_SPLINE* isoV = ag_srf_iso_v(0.3, S, nullptr);
    ASSERT_NE(isoU, nullptr);
    ASSERT_NE(isoV, nullptr);
    EXPECT_EQ(isoU->rat, 0);
    EXPECT_NE(isoV->rat, 0);
    EXPECT_TRUE(near(isoSplinePoint(isoU, 0.8), srfPoint(S, 0.3, 0.8), 1e-13));
    EXPECT_TRUE(near(isoSplinePoint(isoV, 0.8), srfPoint(S, 0.8, 0.3), 1e-13));
    ag_spline_free(&isoU);
    ag_spline_free(&isoV);
    freeSrf(S);
}

// The sides form a loop: side 0 runs forward along the start of v, side 2 runs back along the end
// of v, and side 3 runs back along the start of u. A reversed side keeps the knot interval, so its
// parameter u belongs to the surface parameter front + back - u.
TEST(SurfaceIso, SidesAndBoundaries) {
    std::mt19937 rng(9);
    const Flat f = randomFlat(rng, 3, 3, 2, 2, 2, false);
    AG_SURFACE* S = build(f);
    AG_SPLINE* s0 = ag_srf_side_spline(S, 0);
    AG_SPLINE* s2 = ag_srf_side_spline(S, 2);
    AG_SPLINE* s3 = ag_srf_side_spline(S, 3);
    ASSERT_NE(s0, nullptr);
    ASSERT_NE(s2, nullptr);
    ASSERT_NE(s3, nullptr);
    // Side 2 runs backwards over the interval of side 0.
    EXPECT_EQ(*s2->node0->t, *s0->node0->t);
    EXPECT_EQ(*s2->noden->t, *s0->noden->t);
    EXPECT_EQ(s2->node0->Pw[0], f.at(f.cu() - 1, f.cv() - 1)[0]);
    for (int k = 0; k <= 10; ++k) {
        const double u = f.U.front() + (f.U.back() - f.U.front()) * k / 10.0;
        EXPECT_TRUE(
            near(isoSplinePoint(s2, u), srfPoint(S, f.U.front() + f.U.back() - u, f.V.back()), 1e-12));
        EXPECT_TRUE(near(isoSplinePoint(s0, u), srfPoint(S, u, f.V.front()), 1e-12));
        const double v = f.V.front() + (f.V.back() - f.V.front()) * k / 10.0;
        EXPECT_TRUE(near(isoSplinePoint(s3, v), srfPoint(S, f.U.front(), f.V.front() + f.V.back() - v),
                         1e-12));
    }
    ag_spline_free(&s0);
    ag_spline_free(&s2);
    ag_spline_free(&s3);
    // A pole side gives no spline; the boundary keeps the other three.
    AG_SNODE* top = S->node0;
    while (top->vnext != nullptr)
        top = top->vnext;
    for (AG_SNODE* nd = top; nd != nullptr; nd = nd->unext)
        for (int g = 0; g < 3; ++g)
            nd->Pw[g] = top->Pw[g];
    // With both pole fields at 0, the null result has to come from the points themselves.
    S->poleu = S->polev = 0;
    EXPECT_EQ(ag_srf_side_spline(S, 2), nullptr);
    AG_CURVE* b = ag_srf_boundary_curve(S);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->nbs, 3);
    void* ob = b;
    ag_free(&ob);
    // In the parameter plane the domain stays a full rectangle, so a collapsed side still counts
    // and there are four pieces. The third one starts at the corner where u and v both end.
    AG_CURVE* uv = ag_srf_uv_boundary_curve(S);
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(uv->nbs, 4);
    const double* P = uv->bs0->next->next->node0->Pw;
    EXPECT_EQ(P[0], f.U.back());
    EXPECT_EQ(P[1], f.V.back());
    ob = uv;
    ag_free(&ob);
    freeSrf(S);
}

TEST(SurfaceIso, RowBlocks) {
    std::mt19937 rng(10);
    const Flat f = randomFlat(rng, 3, 3, 1, 1, 1, true);
    AG_SURFACE* S = build(f);
    // Room for the four points of a cubic span with up to four values each.
    double work[16];
    ASSERT_EQ(ag_snode_row_gather(3, S->node0, 1, 1, 1, work, 3), 0);
    // One cubic span is governed by 2 * 3 = 6 knots, which here is the whole knot vector.
    const double knots[6] = {f.U[0], f.U[1], f.U[2], f.U[3], f.U[4], f.U[5]};
    double P[3];
    ASSERT_EQ(ag_row_deboor(0.4, 0, knots, work, 3, 1, P, 3), 0);
    // The first row of the net is the curve at the start of v, so blending it alone gives a
    // surface point.
    EXPECT_TRUE(near({P[0], P[1], P[2]}, srfPoint(S, 0.4, f.V.front()), 1e-13));
    const int counts[2] = {3, 0};
    double Q[3];
    // Gathers and blends in one call, and must agree with the two separate steps to the last bit.
    ASSERT_EQ(ag_srf_iso_row_blend(counts, S->node0, 1 | 2, knots, 0.4, Q, 3), 0);
    EXPECT_TRUE(near({Q[0], Q[1], Q[2]}, {P[0], P[1], P[2]}, 0.0));
    const double a = 1.0, b = 3.0;
    // (2.5 - 1) / (3 - 1) = 0.75. When both knots are equal the interval is empty, and the ratio
    // is defined as 1 instead of dividing by zero.
    EXPECT_EQ(ag_basis_ratio(2.5, &b, &a, 0), 0.75);
    EXPECT_EQ(ag_basis_ratio(2.5, &a, &a, 0), 1.0);
    freeSrf(S);
}
