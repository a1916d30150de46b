/*
 * Checks the operations that change a surface's knots or domain without changing its shape:
 * insertion, clamping, trimming in place, cutting out a rectangle, conversion between Bezier and
 * power form, and locating a node. The usual pattern is to build from a Flat, apply the operation,
 * and compare random points with the deBoor evaluation of that untouched Flat at the same
 * parameters. Knot counts, multiplicities and closure fields are checked beside the points. Some
 * tests also compare allocation counts before and after, so surfaces must be freed before the
 * final check.
 */
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agSplineBlockPrivate.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfCut.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Surfaces/agSrfKnots.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace agalgtest;

namespace {

std::vector<double> knotPointAt(AG_SURFACE* S, double u, double v) {
    std::vector<double> P(static_cast<size_t>(S->dim));
    ag_srf_point(u, v, S, P.data());
    return P;
}

// The surface still evaluates as the original's plain de Boor over the
// rectangle [u0, u1] x [v0, v1].
void expectSameSurface(AG_SURFACE* S, const Flat& original, double u0, double u1, double v0,
                       double v1, std::mt19937& rng) {
    // The caller's generator is passed on, so consecutive calls sample different points. A piece
    // cut from a surface keeps the parameters of the whole, which is why the original can be
    // evaluated at the same u and v.
    std::uniform_real_distribution<double> pu(u0, u1), pv(v0, v1);
    for (int t = 0; t < 300; ++t) {
        // The assertion ends this helper at the first bad point, but not the test that called it.
        const double u = pu(rng), v = pv(rng);
        ASSERT_TRUE(near(knotPointAt(S, u, v), deBoor(original, u, v, 0)[0], 1e-12))
            << u << ", " << v;
    }
}

// Counts exact matches, so a knot that is off by rounding is not included.
int knotCount(const std::vector<double>& K, double t) {
    return static_cast<int>(std::count(K.begin(), K.end(), t));
}

// A bicubic over [0, 3] x [0, 1] with knots 1 and 2 in u, one span in v.
Flat threeSpans(bool rational) {
    // Keeps the random control points and replaces only the knots. Their number has to fit the
    // net: 3 + 2 * 3 - 1 = 8 in u and 1 + 2 * 3 - 1 = 6 in v.
    std::mt19937 rng(rational ? 1221 : 1220);
    Flat f = randomFlat(rng, 3, 3, 3, 3, 1, rational);
    f.U = {0, 0, 0, 1, 2, 3, 3, 3};
    f.V = {0, 0, 0, 1, 1, 1};
    return f;
}

} // namespace

// Each inserted knot adds one to the span count of its direction, and the return value is the
// number actually inserted. In v two copies go in at once, which is still below the degree 3.
TEST(SurfaceKnots, InsertionKeepsTheSurface) {
    for (bool rational : {false, true}) {
        SCOPED_TRACE(rational);
        std::mt19937 rng(1212);
        const Flat f = randomFlat(rng, 3, 3, 2, 3, 2, rational);
        AG_SURFACE* S = build(f);
        ASSERT_NE(S, nullptr);
        const double tu = 0.3 * f.U.front() + 0.7 * f.U.back();
        const double tv = 0.5 * (f.V.front() + f.V.back()) + 0.01;
        EXPECT_EQ(ag_srf_insert_knot_u(tu, 1, S, 1e-10), 1);
        EXPECT_EQ(ag_srf_insert_knot_v(tv, 2, S, 1e-10), 2);
        EXPECT_EQ(S->nu, f.nu + 1);
        EXPECT_EQ(S->nv, f.nv + 2);
        EXPECT_EQ(ag_check(S), 0);
        expectSameSurface(S, f, f.U.front(), f.U.back(), f.V.front(), f.V.back(), rng);
        // Domain ends and non-finite parameters insert nothing.
        EXPECT_EQ(ag_srf_insert_knot_u(f.U.front(), 1, S, 1e-10), 0);
        EXPECT_EQ(ag_srf_insert_knot_u(std::nan(""), 1, S, 1e-10), 0);
        freeSrf(S);
    }
}

TEST(SurfaceKnots, NearASimpleKnotFillsItsMultiplicity) {
    const Flat f = threeSpans(false);
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    // The parameter is within the tolerance 1e-10 of the knot 1, so it is taken as that knot.
    // Three copies are asked for, but one is already there and a cubic holds at most three, so two
    // are added, and they carry the exact value 1.
    EXPECT_EQ(ag_srf_insert_knot_u(1.0 + 1e-12, 3, S, 1e-10), 2);
    const Flat g = flatten(S);
    EXPECT_EQ(knotCount(g.U, 1.0), 3);
    EXPECT_EQ(ag_check(S), 0);
    std::mt19937 rng(1213);
    expectSameSurface(S, f, 0, 3, 0, 1, rng);
    // Clamping with an unknown side code is refused; an open surface has
    // no closed direction to subdivide.
    EXPECT_EQ(ag_srf_clamp_ends(S, 3, -2), 1);
    EXPECT_EQ(ag_srf_subdivide_closed(S), nullptr);
    freeSrf(S);
}

TEST(SurfaceCut, TrimmingKeepsTheMiddleSpan) {
    struct Case {
        const char* name;
        double lo[2], hi[2];
        // The number of spans and the ends of the u domain expected after the trim.
        int nu;
        double u0, u1;
    };
    // The u knots are 0, 1, 2, 3. Cutting to [0, 1.5] leaves [0, 1] and [1, 1.5], hence 2 spans. A
    // bound 5e-11 below knot 1 must end up on the knot; otherwise a sliver span would remain and
    // the count would be 2 instead of 1.
    const Case cases[] = {
        {"middle span", {1, 0}, {2, 1}, 1, 1, 2},
        {"lower bound within rounding of the knot", {1 - 5e-11, 0}, {2, 1}, 1, 1, 2},
        {"beyond the domain is clipped", {-5, -5}, {1.5, 7}, 2, 0, 1.5},
        {"too narrow changes nothing", {1.2, 0}, {1.2 + 1e-11, 1}, 3, 0, 3},
        {"inverted changes nothing", {2, 0}, {1, 1}, 3, 0, 3},
    };
    for (bool rational : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (rational ? " rational" : ""));
            const Flat f = threeSpans(rational);
            AG_SURFACE* S = build(f);
            ASSERT_NE(S, nullptr);
            ag_srf_trim_to_domain(c.lo, c.hi, S);
            EXPECT_EQ(S->nu, c.nu);
            EXPECT_EQ(S->nv, 1);
            EXPECT_EQ(ag_check(S), 0);
            const Flat g = flatten(S);
            EXPECT_EQ(g.U.front(), c.u0);
            EXPECT_EQ(g.U.back(), c.u1);
            // The new ends must carry three equal knots, as many as the degree, so that the
            // trimmed surface is clamped there and starts on its boundary points.
            EXPECT_EQ(knotCount(g.U, c.u0), 3);
            EXPECT_EQ(knotCount(g.U, c.u1), 3);
            std::mt19937 rng(1222);
            expectSameSurface(S, f, c.u0, c.u1, 0, 1, rng);
            freeSrf(S);
        }
}

// The piece is a surface of its own, and S must still match the original over its whole domain
// afterwards. A rectangle without extent gives null.
TEST(SurfaceCut, SubRectangleIsANewSurface) {
    std::mt19937 rng(1223);
    const Flat f = randomFlat(rng, 3, 3, 2, 4, 3, true);
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    const double lo[2] = {f.U.front() + 0.4, f.V.front() + 0.3};
    const double hi[2] = {f.U.back() - 0.7, f.V.back() - 0.2};
    AG_SURFACE* R = ag_srf_sub_rect(lo, hi, S);
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(ag_check(R), 0);
    expectSameSurface(R, f, lo[0], hi[0], lo[1], hi[1], rng);
    expectSameSurface(S, f, f.U.front(), f.U.back(), f.V.front(), f.V.back(), rng);
    const double empty[2] = {hi[0], hi[1]};
    EXPECT_EQ(ag_srf_sub_rect(empty, empty, S), nullptr);
    freeSrf(R);
    freeSrf(S);
}

TEST(SurfaceForms, BezierPatchesAndPowerCoefficients) {
    // The bilinear patch's power coefficients are the corner differences.
    Flat b;
    b.mu = b.mv = 1;
    b.U = {0, 1};
    b.V = {0, 1};
    // Four corner points in the order (0,0), (1,0), (0,1), (1,1). For the first coordinate these
    // are 1, 4, 0 and 8, so the power coefficients are 1, 3, -1 and 8 - 4 - 0 + 1 = 5.
    b.P = {1, 2, 3, 4, 6, 5, 0, 7, 9, 8, 1, 2};
    AG_SURFACE* B = build(b);
    ASSERT_NE(B, nullptr);
    int err = -1;
    // With a null target the patch comes back as a new surface, to be freed separately. The two
    // conversions that follow rewrite this patch in place.
    AG_SURFACE* P = ag_srf_patch_bezier(B, nullptr, &err);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(err, 0);
    ASSERT_NE(ag_srf_bezier_to_power(P), nullptr);
    const Flat c = flatten(P);
    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE(g);
        const double p00 = b.P[static_cast<size_t>(g)], p10 = b.P[static_cast<size_t>(3 + g)],
                     p01 = b.P[static_cast<size_t>(6 + g)], p11 = b.P[static_cast<size_t>(9 + g)];
        EXPECT_DOUBLE_EQ(c.at(0, 0)[g], p00);
        EXPECT_DOUBLE_EQ(c.at(1, 0)[g], p10 - p00);
        EXPECT_DOUBLE_EQ(c.at(0, 1)[g], p01 - p00);
        EXPECT_DOUBLE_EQ(c.at(1, 1)[g], p11 - p10 - p01 + p00);
    }
    ag_srf_power_to_bezier(P);
    const Flat back = flatten(P);
    for (size_t k = 0; k < b.P.size(); ++k)
        EXPECT_DOUBLE_EQ(back.P[k], b.P[k]);
    freeSrf(P);
    freeSrf(B);
    // Each patch of a bicubic with simple interior knots matches the
    // surface at its corners and centre.
    std::mt19937 rng(1230);
    const Flat f = randomFlat(rng, 3, 3, 3, 3, 2, true);
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    // For degree 3 the first real span lies between U[2] and U[3], so i = 3 is its right end. That
    // gives three spans in u, and in v three nonempty candidates shrink to two, as nv is 2.
    for (size_t i = 3; i + 3 <= f.U.size(); ++i)
        for (size_t j = 3; j + 3 <= f.V.size(); ++j) {
            const double u0 = f.U[i - 1], u1 = f.U[i], v0 = f.V[j - 1], v1 = f.V[j];
            if (u1 <= u0 || v1 <= v0)
                continue;
            SCOPED_TRACE(testing::Message() << "patch " << i << ", " << j);
            const double um = 0.5 * (u0 + u1), vm = 0.5 * (v0 + v1);
            // Moves the surface's current position to the patch around the midpoint. The
            // extraction below receives no parameters and takes the patch found here.
            ASSERT_GE(ag_srf_find_patch(um, vm, S), 0);
            AG_SURFACE* Z = ag_srf_patch_bezier(S, nullptr, &err);
            ASSERT_NE(Z, nullptr);
            EXPECT_EQ(Z->nu, 1);
            EXPECT_EQ(Z->nv, 1);
            // The patch keeps the parameter range of its span, so it can be compared at the
            // original u and v, borders included.
            for (double u : {u0, um, u1})
                for (double v : {v0, vm, v1})
                    EXPECT_TRUE(near(knotPointAt(Z, u, v), deBoor(f, u, v, 0)[0], 1e-12));
            freeSrf(Z);
        }
    freeSrf(S);
}

TEST(SurfaceCut, CallersNamesOfTheSubSurfaceAndThePlaneRectangle) {
    std::mt19937 rng(1224);
    const Flat f = randomFlat(rng, 3, 2, 2, 3, 2, false);
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    const double lo[2] = {f.U.front() + 0.5, f.V.front() + 0.5};
    const double hi[2] = {f.U.back() - 0.5, f.V.back() - 0.5};
    AG_SURFACE* R = ag_srf_sub_surface(lo, hi, S);
    ASSERT_NE(R, nullptr);
    expectSameSurface(R, f, lo[0], hi[0], lo[1], hi[1], rng);
    freeSrf(R);
    freeSrf(S);
    // A bilinear plane described over a larger rectangle keeps its points.
    Flat b;
    b.mu = b.mv = 1;
    b.U = {0, 1};
    b.V = {0, 1};
    // The unit square, on which the point at (u, v) is (u, v, 0). After the domain grows to [-1,
    // 3] x [-2, 4] this must still hold, so the corner points have to move outwards together with
    // the knots.
    b.P = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    AG_SURFACE* B = build(b);
    ASSERT_NE(B, nullptr);
    B->stype = 1; // a plane
    const double plo[2] = {-1, -2}, phi[2] = {3, 4};
    ag_plane_fit_domain(B, plo, phi);
    EXPECT_EQ(*B->node0->u, -1.0);
    EXPECT_EQ(*B->noden->v, 4.0);
    for (double u : {-1.0, 0.25, 3.0})
        for (double v : {-2.0, 0.5, 4.0}) {
            const auto P = knotPointAt(B, u, v);
            EXPECT_NEAR(P[0], u, 1e-14);
            EXPECT_NEAR(P[1], v, 1e-14);
        }
    freeSrf(B);
}

// A Bezier surface has one span in each direction. The new knot splits u in two, so the type mark
// must fall back to 0.
TEST(SurfaceKnots, InsertionIntoABezierSurfaceDropsItsType) {
    std::mt19937 rng(1214);
    const Flat f = randomFlat(rng, 3, 3, 3, 1, 1, false);
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    S->stype = AG_CTYPE_BEZIER;
    EXPECT_EQ(ag_srf_insert_knot_u(0.5 * (f.U.front() + f.U.back()), 1, S, 1e-10), 1);
    EXPECT_EQ(S->stype, 0);
    freeSrf(S);
}

TEST(SurfaceKnots, ClampingRefusesSpansBelowTheParameterTolerance) {
    struct Case {
        const char* name;
        // Which ends to clamp: -1 the start, 1 the end, 0 both, and -2 leaves the direction alone.
        int su, sv;
        int column; // the u knot moved next to a domain end
        double value;
        int expected;
    };
    // The result 2 reports a first span that is too short and 3 a last one. A short span matters
    // only at an end that is to be clamped: the fourth case has a short first span but asks for
    // the end alone, so it succeeds.
    const Case cases[] = {
        {"first span 5e-11 long", -1, -2, 1, 5e-11, 2},
        {"first span, both ends asked", 0, -2, 1, 5e-11, 2},
        {"last span 5e-11 long", 1, -2, 2, 3.0 - 5e-11, 3},
        {"short first span, end only asked", 1, -2, 1, 5e-11, 0},
        {"v left alone", -2, -2, 1, 5e-11, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllocCounter alloc;
        const long before = alloc.live();
        AG_SURFACE* S = build(threeSpans(false));
        ASSERT_NE(S, nullptr);
        // Steps along the u knots 0, 1, 2, 3. Column 1 is the knot 1, which moves next to the
        // start, and column 2 is the knot 2, which moves next to the end at 3.
        AG_SNODE* n = S->node0;
        for (int k = 0; k < c.column; ++k)
            n = n->unext;
        *n->u = c.value;
        const Flat f = flatten(S);
        EXPECT_EQ(ag_srf_clamp_ends(S, c.su, c.sv), c.expected);
        // A refusal must come before any change, so knots and points have to be exactly those from
        // before the call.
        if (c.expected != 0) {
            const Flat g = flatten(S);
            EXPECT_EQ(g.U, f.U);
            EXPECT_EQ(g.P, f.P);
        }
        freeSrf(S);
        EXPECT_EQ(alloc.live(), before);
    }
}

TEST(SurfaceCut, LocatingWrapsPeriodicDirections) {
    // A periodic quadratic ring over u in [0, 1] in four spans.
    const int mu = 2, nu = 4;
    std::vector<double> U, V = {0, 1}, P;
    // Seven knots from -0.25 to 1.25, equally spaced and not repeated at the ends. The domain is
    // [0, 1], and the outer knots continue the spacing beyond it.
    for (int i = 1 - mu; i <= nu + mu - 1; ++i)
        U.push_back(i / 4.0);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < nu + mu; ++i) {
            // The index wraps after four points, so the last two of the six columns repeat the
            // first two. Together with the even knots this makes the ring close smoothly.
            const double a = 2 * M_PI * (i % nu) / nu;
            P.insert(P.end(), {std::cos(a), std::sin(a), static_cast<double>(j)});
        }
    AG_SURFACE* S = ag_srf_from_full_knots(3, 0, mu, 1, nu, 1, 0, 0, P.data(), nullptr, 2, 0,
                                           U.data(), V.data());
    ASSERT_NE(S, nullptr);
    ASSERT_EQ(S->formu, 2);
    struct Case {
        double u, wrapped, corner;
    };
    // Whole periods are removed first: 2.9 becomes 0.9, in the span that starts at 0.75. The end
    // 1.0 becomes 0.0, since a span includes its left knot but not its right one.
    const Case cases[] = {
        {1.25, 0.25, 0.25}, {1.0, 0.0, 0.0}, {-0.25, 0.75, 0.75}, {0.6, 0.6, 0.5}, {2.9, 0.9, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u);
        double u = c.u, v = 0.5;
        // Both parameters are passed by address, and u comes back wrapped into the domain. The
        // node returned is the lower corner of the span that holds it.
        AG_SNODE* n = ag_srf_locate_node(S, &u, &v);
        ASSERT_NE(n, nullptr);
        EXPECT_NEAR(u, c.wrapped, 1e-15);
        EXPECT_EQ(v, 0.5);
        EXPECT_EQ(*n->u, c.corner);
        EXPECT_GT(*n->unext->u, u);
    }
    freeSrf(S);
}

// A cut across a closed direction opens it, because the two new boundary curves no longer meet.
// The direction that is left whole must stay marked as closed, both in a new piece and in a
// surface trimmed in place.
TEST(SurfaceCut, ACutKeepsTheClosureOfTheDirectionItLeaves) {
    struct Case {
        const char* name;
        bool closedU; // else closed in v
        bool cutU, cutV;
        int formu, formv; // of the piece
    };
    const Case cases[] = {
        {"closed in v, cut in u", false, true, false, 0, 1},
        {"closed in u, cut in v", true, false, true, 1, 0},
        {"closed in v, cut in both", false, true, true, 0, 0},
    };
    // Read before the first surface exists. The loops below free what they create, so the count at
    // the end must be the same.
    const long blocksBefore = agPrivate::splineBlockCount();
    for (bool rational : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (rational ? ", rational" : ""));
            std::mt19937 rng(rational ? 1811 : 1810);
            Flat f = randomFlat(rng, 3, 3, 3, 4, 3, rational);
            // The last line of points repeats the first: the two boundary
            // curves of the direction coincide.
            const int w = f.width();
            // The copy takes the full width of a point, the weight included for a rational net.
            // With equal points but different weights the two boundary curves would not be the
            // same.
            if (c.closedU)
                for (int j = 0; j < f.cv(); ++j)
                    std::copy(f.at(0, j), f.at(0, j) + w, f.at(f.cu() - 1, j));
            else
                for (int i = 0; i < f.cu(); ++i)
                    std::copy(f.at(i, 0), f.at(i, 0) + w, f.at(i, f.cv() - 1));
            AG_SURFACE* S = build(f);
            ASSERT_NE(S, nullptr);
            // Sets the closure fields from the changed net. The assertion below confirms that the
            // copied line is recognised before the cuts rely on it.
            ag_srf_set_forms(S);
            ASSERT_EQ(c.closedU ? S->formu : S->formv, 1);
            // A direction that is not cut gets the exact domain ends as its bounds.
            const double lo[2] = {f.U.front() + (c.cutU ? 0.4 : 0.0),
                                  f.V.front() + (c.cutV ? 0.3 : 0.0)};
            const double hi[2] = {f.U.back() - (c.cutU ? 0.7 : 0.0),
                                  f.V.back() - (c.cutV ? 0.2 : 0.0)};
            AG_SURFACE* R = ag_srf_sub_rect(lo, hi, S);
            ASSERT_NE(R, nullptr);
            EXPECT_EQ(ag_check(R), 0);
            EXPECT_EQ(R->formu, c.formu);
            EXPECT_EQ(R->formv, c.formv);
            expectSameSurface(R, f, lo[0], hi[0], lo[1], hi[1], rng);
            // The same rectangle cut from the surface in place: its nodes,
            // points and knots beyond the rectangle go one by one.
            ag_srf_trim_to_domain(lo, hi, S);
            EXPECT_EQ(ag_check(S), 0);
            EXPECT_EQ(S->formu, c.formu);
            EXPECT_EQ(S->formv, c.formv);
            expectSameSurface(S, f, lo[0], hi[0], lo[1], hi[1], rng);
            // A knot inside adds records of its own beside the grid's.
            EXPECT_GT(ag_srf_insert_knot_u(0.5 * (lo[0] + hi[0]), 2, S, ag_tol_param), 0);
            expectSameSurface(S, f, lo[0], hi[0], lo[1], hi[1], rng);
            freeSrf(R);
            freeSrf(S);
        }
    // Every record went back, wherever it came from.
    EXPECT_EQ(agPrivate::splineBlockCount(), blocksBefore);
}
