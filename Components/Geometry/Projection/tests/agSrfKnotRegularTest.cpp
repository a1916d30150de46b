/*
 * Tests routines that repair or rescale the knots of a surface whose nodes point to shared knot
 * storage. Multiplicity there means the number of neighbouring nodes using one storage, not equal
 * values, so sharing and values are checked separately. Tests build a surface from a flat
 * description, in places alter its knots by hand, run a routine, and compare knots, points or
 * counts with the expected ones. Where an AllocCounter is used, the live count must return to its
 * start after freeSrf, so storage dropped or added by a routine has to balance.
 */
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCompactSurface.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Projection/agSrfGridNav.h"
#include "Components/Geometry/Projection/agSrfKnotRegular.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace agalgtest;

namespace {

// A polynomial surface of degree m in u (quadratic in v over [0, 1]) with
// the given full u knots.
Flat regularFlat(int m, std::vector<double> U) {
    std::mt19937 rng(3230);
    Flat f;
    f.mu = m;
    f.mv = 2;
    f.U = std::move(U);
    f.V = {0, 0, 1, 1};
    // A clamped vector of degree m has nu + 2m - 1 knots: for m = 3 and {0, 0, 0, 1, 1, 2, 2, 2},
    // nu = 8 - 6 + 1 = 3, with one empty span at the double knot.
    f.nu = static_cast<int>(f.U.size()) - 2 * m + 1;
    f.nv = 1;
    std::uniform_real_distribution<double> c(-1, 1);
    f.P.resize(static_cast<size_t>(f.cu() * f.cv() * 3));
    for (double& x : f.P)
        x = c(rng);
    return f;
}

// Knots the constructor refuses (empty spans, copies beyond the degree)
// are made by overwriting simple knots of a built surface.
void setKnots(AG_SURFACE* S, const std::vector<std::pair<int, double>>& columns) {
    // Writing through the pointer in row 0 changes the knot for every node that shares it, so the
    // listed columns must be simple knots, or the other copies would move as well.
    for (const auto& [column, value] : columns)
        *ag_srf_node_at(S, column, 0)->u = value;
}

// The u knots of node0's row, one per node.
std::vector<double> rowKnots(AG_SURFACE* S) {
    std::vector<double> out;
    for (AG_SNODE* n = ag_snode_row_first(S->node0); n != nullptr; n = n->unext)
        out.push_back(*n->u);
    return out;
}

} // namespace

TEST(SurfaceKnotRegularisation, MergesSeparatesAndCaps) {
    struct Case {
        const char* name;
        int m;
        std::vector<double> U;
        std::vector<std::pair<int, double>> overwrite;
        int column;       // node0-relative column of the knot to look at
        double value;     // its value afterwards
        double tolerance; // of that value
        int mult;         // and its multiplicity
    };
    const double third = 0.5 + 1e-10;
    // 0.5 + 1e-10 is rounded to a double, so its distance from 0.5 may come out below 1e-10; the
    // expected value is then one more 1e-10 away.
    const double thirdGap = third - 0.5 < 1e-10 ? 0.5 + 2e-10 : third;
    // Column c sits at index c + m - 1 of U. In the third case m is 2, so columns 1 and 3 are 0.3
    // and 0.7; both become 0.5, three copies exceed the degree, and the last is moved off. Near
    // 1e6 doubles are about 1.2e-10 apart, so that case needs a tolerance.
    const Case cases[] = {
        {"near-equal knots share", 3, {0, 0, 0, 0.5, 0.5 + 1e-12, 1, 1, 1}, {}, 1, 0.5, 0, 2},
        {"empty first span", 3, {0, 0, 0, 0.25, 0.5, 1, 1, 1}, {{1, 0.0}}, 1, 2e-10, 0, 1},
        {"copies beyond the degree",
         2,
         {0, 0, 0.3, 0.5, 0.7, 1, 1},
         {{1, 0.5}, {3, 0.5}},
         3,
         thirdGap,
         0,
         1},
        {"relative gap near 1e6",
         3,
         {1e6, 1e6, 1e6, 1e6 + 0.5, 1e6 + 1, 1e6 + 2, 1e6 + 2, 1e6 + 2},
         {{1, 1e6}},
         1,
         1e6 + 1e-9,
         2e-10,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllocCounter alloc;
        const long before = alloc.live();
        const Flat f = regularFlat(c.m, c.U);
        AG_SURFACE* S = build(f);
        ASSERT_NE(S, nullptr);
        setKnots(S, c.overwrite);
        ag_srf_regularise_u(S);
        AG_SNODE* n = ag_srf_node_at(S, c.column, 0);
        ASSERT_NE(n, nullptr);
        EXPECT_NEAR(*n->u, c.value, c.tolerance);
        EXPECT_EQ(ag_snode_knot_mult(n, 0), c.mult);
        // Every column shares its row's storage, and the domain start is
        // alone at node0's column group.
        for (AG_SNODE* r = n; r != nullptr; r = r->vnext)
            EXPECT_EQ(r->u, n->u);
        EXPECT_NE(S->node0->unext->u, S->node0->u);
        // Nothing is left beyond the degree for the excess removal.
        const int nu = S->nu;
        const std::vector<double> knots = rowKnots(S);
        ag_srf_remove_excess_u(S);
        EXPECT_EQ(S->nu, nu);
        EXPECT_EQ(rowKnots(S), knots);
        freeSrf(S);
        EXPECT_EQ(alloc.live(), before);
        EXPECT_EQ(alloc.sizeMismatches(), 0);
    }
}

TEST(SurfaceKnotRegularisation, ExcessCopiesAreRemovedWhereTheSurfaceAllows) {
    // A quadratic with a triple interior knot whose neighbouring points
    // coincide: the third copy goes and the surface stays.
    Flat f = regularFlat(2, {0, 0, 0.3, 0.5, 0.7, 1, 1});
    for (int j = 0; j < f.cv(); ++j)
        for (int g = 0; g < 3; ++g) {
            // With 0.5 three times in a quadratic, point columns 0 to 2 shape [0, 0.5] and 3 to 5
            // shape [0.5, 1]. Columns 2 and 3 must coincide for the halves to meet, and that makes
            // one copy redundant.
            f.at(3, j)[g] = f.at(2, j)[g];
            // The points beside the joint in line with it: no crease.
            f.at(4, j)[g] = f.at(3, j)[g] + 0.8 * (f.at(3, j)[g] - f.at(1, j)[g]);
        }
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    // The three middle columns share one storage of 0.5.
    double* half = ag_srf_node_at(S, 2, 0)->u;
    // Columns 1 and 3 keep their own storage, with 0.3 and 0.7, until every row points at column
    // 2's. Only then is the old storage freed, once per column, since the column's nodes shared
    // it.
    for (int column : {1, 3}) {
        AG_SNODE* n = ag_snode_col_first(ag_srf_node_at(S, column, 0));
        double* own = n->u;
        for (; n != nullptr; n = n->vnext)
            n->u = half;
        ag_dbl_free(&own, 1);
    }
    // The reference must describe the surface as altered by hand, so that deBoor evaluates the
    // triple knot and not the simple knots it was built from.
    f.U = {0, 0, 0.5, 0.5, 0.5, 1, 1};
    ag_srf_limit_u_multiplicity(S);
    EXPECT_EQ(S->nu, f.nu - 1);
    EXPECT_EQ(ag_snode_knot_mult(ag_srf_node_at(S, 1, 0), 0), 2);
    EXPECT_EQ(S->node, S->node0);
    EXPECT_EQ(ag_check(S), 0);
    for (double u : {0.1, 0.3, 0.6, 0.9})
        for (double v : {0.2, 0.7}) {
            std::vector<double> P(3);
            ag_srf_point(u, v, S, P.data());
            EXPECT_TRUE(near(P, deBoor(f, u, v, 0)[0], 1e-12)) << u << ", " << v;
        }
    freeSrf(S);
}

TEST(SurfaceKnotRegularisation, CornersAndScales) {
    const Flat f = regularFlat(3, {-4, -4, -4, 1, 2, 2, 2});
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    // The scale is the largest knot magnitude, |-4| = 4, not the domain width of 6.
    EXPECT_EQ(ag_srf_u_scale(S), 4.0);
    EXPECT_EQ(ag_srf_v_scale(S), 1.0);
    EXPECT_EQ(ag_srf_first_node(S), ag_srf_grid_node(S, 0, 0));
    EXPECT_EQ(ag_srf_last_node(S), ag_srf_grid_node(S, 3, 3));
    EXPECT_EQ(ag_snode_row_last(S->node0)->unext, nullptr);
    EXPECT_EQ(ag_snode_col_first(S->noden)->vprev, nullptr);
    EXPECT_EQ(ag_srf_u_scale(nullptr), 0.0);
    // Unsharing gives every column its own storage with the same values.
    const std::vector<double> knots = rowKnots(S);
    ag_srf_unshare_knots_u(S);
    EXPECT_EQ(rowKnots(S), knots);
    EXPECT_EQ(ag_snode_knot_mult(S->node0, 0), 1);
    freeSrf(S);
}

TEST(SurfaceKnotRegularisation, SpreadingPushesNearKnotsApart) {
    struct Case {
        const char* name;
        std::vector<double> U;
        std::vector<std::pair<int, double>> overwrite;
        int unshare;
        std::vector<double> expected;
    };
    const double d = 2e-10; // the knot tolerance times the range 2
    // A gap below d is widened by adding d to the later knot, and the knots after it shift by the
    // same amount. In the first case 1 + 5e-11 becomes 1 + 5e-11 + d and the end moves from 2 to 2
    // + d. Copies that share storage count as one knot, so the interior double knot splits only
    // with unshare set; the end runs stay together even then.
    const Case cases[] = {
        {"near-equal simple knots",
         {0, 0, 0, 1, 1.5, 2, 2, 2},
         {{2, 1 + 5e-11}},
         0,
         {0, 0, 0, 1, 1 + 5e-11 + d, 2 + d, 2 + d, 2 + d}},
        {"double knot kept without unsharing",
         {0, 0, 0, 1, 1, 2, 2, 2},
         {},
         0,
         {0, 0, 0, 1, 1, 2, 2, 2}},
        {"double knot split by unsharing",
         {0, 0, 0, 1, 1, 2, 2, 2},
         {},
         1,
         {0, 0, 0, 1, 1 + d, 2 + d, 2 + d, 2 + d}},
        {"knots far apart untouched",
         {0, 0, 0, 0.5, 1.5, 2, 2, 2},
         {},
         1,
         {0, 0, 0, 0.5, 1.5, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllocCounter alloc;
        const long before = alloc.live();
        AG_SURFACE* S = build(regularFlat(3, c.U));
        ASSERT_NE(S, nullptr);
        setKnots(S, c.overwrite);
        ag_srf_spread_knots(S, c.unshare);
        const std::vector<double> got = rowKnots(S);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], c.expected[k], 1e-15) << "column " << k;
        EXPECT_EQ(*S->node0->v, 0.0);
        EXPECT_EQ(*S->noden->v, 1.0);
        freeSrf(S);
        EXPECT_EQ(alloc.live(), before);
        EXPECT_EQ(alloc.sizeMismatches(), 0);
    }
}

TEST(SurfaceKnotRegularisation, NormalisingStretchesShortDomains) {
    struct Case {
        const char* name;
        std::vector<double> U;
        int force;
        std::vector<double> expected;
    };
    // A stretched domain starts at 0 and is as wide as its number of spans. The first case has 3
    // spans over 0.3, a factor of 10; the forced one maps [-4, 2] to [0, 2], so knot 1 goes to (1
    // + 4) * 2 / 6 = 5/3.
    const Case cases[] = {
        {"shorter than its spans", {0, 0, 0, 0.1, 0.2, 0.3, 0.3, 0.3}, 0, {0, 0, 0, 1, 2, 3, 3, 3}},
        {"long enough", {0, 0, 0, 5, 10, 10, 10}, 0, {0, 0, 0, 5, 10, 10, 10}},
        {"forced", {-4, -4, -4, 1, 2, 2, 2}, 1, {0, 0, 0, 5.0 / 3.0, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllocCounter alloc;
        const long before = alloc.live();
        const Flat f = regularFlat(3, c.U);
        AG_SURFACE* S = build(f);
        ASSERT_NE(S, nullptr);
        ag_srf_normalise_knots(S, c.force);
        const Flat g = flatten(S);
        ASSERT_EQ(g.U.size(), c.expected.size());
        for (size_t k = 0; k < g.U.size(); ++k)
            EXPECT_NEAR(g.U[k], c.expected[k], 1e-14) << "column " << k;
        // v over [0, 1] with one span is stretched only when forced.
        EXPECT_EQ(g.V.back(), 1.0);
        // The same point set at linearly mapped parameters.
        const double u0 = f.U.front(), u1 = f.U.back();
        const double w0 = g.U.front(), w1 = g.U.back();
        for (double s : {0.0, 0.3, 0.55, 1.0})
            for (double v : {0.0, 0.4, 1.0}) {
                // Both surfaces are evaluated at the same fraction s: in the forced case s = 0.55
                // is u = -0.7 in the old domain and 1.1 in the new one.
                const auto p = deBoor(f, u0 + s * (u1 - u0), v, 0)[0];
                const auto q = deBoor(g, w0 + s * (w1 - w0), v, 0)[0];
                EXPECT_TRUE(near(q, p, 1e-12)) << s << ", " << v;
            }
        EXPECT_EQ(ag_check(S), 0);
        freeSrf(S);
        EXPECT_EQ(alloc.live(), before);
    }
}

TEST(SurfaceKnotRegularisation, EndRunsAloneAreUnshared) {
    AllocCounter alloc;
    const long before = alloc.live();
    AG_SURFACE* S = build(regularFlat(3, {0, 0, 0, 1, 1, 2, 2, 2}));
    ASSERT_NE(S, nullptr);
    const std::vector<double> knots = rowKnots(S);
    ag_srf_unshare_end_knots_u(S);
    EXPECT_EQ(rowKnots(S), knots);
    // The end runs still read as three equal values, but their nodes no longer share, so the count
    // falls from 3 to 1.
    EXPECT_EQ(ag_snode_knot_mult(S->node0, 0), 1);
    EXPECT_EQ(ag_snode_knot_mult(S->noden, 0), 1);
    // The interior double knot keeps its shared storage.
    EXPECT_EQ(ag_snode_knot_mult(ag_srf_node_at(S, 2, 0), 0), 2);
    freeSrf(S);
    EXPECT_EQ(alloc.live(), before);
}

TEST(SurfaceKnotRegularisation, CompactSurfacesComeBackWithSharedKnots) {
    // Flat knot arrays carry no sharing; the surface made from them gets
    // its multiplicities back and passes the surface check.
    AllocCounter alloc;
    const long before = alloc.live();
    const Flat f = regularFlat(3, {0, 0, 0, 1, 1, 2, 2, 2});
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    AG_SURFACE* back = nullptr;
    {
        // compact is destroyed at the end of this block while back is used afterwards, so back
        // must not depend on its storage.
        ktAG::agCompactSurface compact(S);
        back = compact.makeSurface();
    }
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ag_check(back), 0);
    EXPECT_EQ(ag_snode_knot_mult(back->node0, 0), 3);
    EXPECT_EQ(ag_snode_knot_mult(ag_srf_node_at(back, 2, 0), 0), 2);
    EXPECT_EQ(ag_snode_knot_mult(back->noden, 1), 2);
    const Flat g = flatten(back);
    // The comparison is exact: the trip through the compact form must not round a knot or a
    // control point.
    EXPECT_EQ(g.U, f.U);
    EXPECT_EQ(g.P, f.P);
    freeSrf(back);
    freeSrf(S);
    EXPECT_EQ(alloc.live(), before);
}
