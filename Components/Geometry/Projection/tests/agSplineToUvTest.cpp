/*
 * Checks the mapping of 3-D splines lying on a surface to (u, v) splines, and the mapping of (u,
 * v) curves back to space. A typical test makes a surface and a curve on it, maps the curve to a
 * ring of 2-D pieces, measures the deviation, then moves the pieces into one curve and maps that
 * back for a second measurement. Measurements on the ring have to come before that move, because
 * it takes the ring apart. Other tests cover refused input, seams, a pole and exact iso-parametric
 * images.
 */
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agSplineClass.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Projection/agSplineToUv.h"
#include "Components/Geometry/Projection/agUvCurveImage.h"
#include "Components/Geometry/Projection/tests/agUvImageTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// The list holds three points packed one after another, so it needs 3 * dim values; the length is
// not checked. The status is dropped, and failure shows as a null result.
AG_SPLINE* s2uvtArc(std::initializer_list<double> pts, int dim) {
    const double* p = pts.begin();
    int st = 0;
    return ag_spline_arc_3pt(p, p + dim, p + 2 * dim, dim, &st);
}

// A 3-D curve on the surface: the fitted image of a 2-D arc through three
// (u, v) points, within 1e-9.
AG_SPLINE* s2uvtOnSurface(AG_SURFACE* srf, std::initializer_list<double> uvPts) {
    AG_SPLINE* uv = s2uvtArc(uvPts, 2);
    if (uv == nullptr)
        return nullptr;
    double d[2];
    AG_SPLINE* out = nullptr;
    // out stays null if the domain cannot be read, so callers test the result. The fit at 1e-9 is
    // a thousand times tighter than the 1e-6 used by the tests, which keeps its error out of their
    // measurements.
    if (ag_spline_domain(uv, d) == 0)
        ag_uv_curve_image(uv, srf, d[0], nullptr, nullptr, d[1], nullptr, nullptr, 1e-9, 14, &out);
    ag_free(&uv);
    return out;
}

// Frees the pieces one by one, unlinking each from its neighbours first. With two pieces a and b,
// removing a leaves b linked to itself, which the next pass reads as the last piece. A null ring
// is accepted.
void s2uvtFreeRing(AG_SPLINE* bs) {
    while (bs != nullptr) {
        // The successor has to be read before the links are cleared and the piece is freed.
        AG_SPLINE* next = bs->next != bs && bs->next != nullptr ? bs->next : nullptr;
        if (next != nullptr) {
            bs->prev->next = bs->next;
            bs->next->prev = bs->prev;
        }
        bs->next = bs->prev = nullptr;
        ag_free(&bs);
        bs = next;
    }
}

// The 2-D ring as one curve (the splines move into it).
AG_CURVE* s2uvtCurve(AG_SPLINE* ring) {
    // The pieces are appended in ring order, each detached from its neighbours first. The curve
    // owns them afterwards: callers free the curve and must not free the ring as well.
    AG_CURVE* c = ag_curve_new(2);
    while (ring != nullptr) {
        AG_SPLINE* next = ring->next != ring && ring->next != nullptr ? ring->next : nullptr;
        if (next != nullptr) {
            ring->prev->next = ring->next;
            ring->next->prev = ring->prev;
        }
        ring->next = ring->prev = nullptr;
        ag_curve_append_spline(c, ring);
        ring = next;
    }
    return c;
}

// Every sample of every spline of the ring: u (k 0) or v (k 1) range.
void s2uvtRange(AG_SPLINE* ring, int k, double* lo, double* hi) {
    *lo = 1e30;
    *hi = -1e30;
    // The walk ends on returning to its starting spline or on a null link, so a single unlinked
    // spline works too. A failed ASSERT leaves this helper only, not the calling test.
    AG_SPLINE* s = ring;
    do {
        double d[2];
        ASSERT_EQ(ag_spline_domain(s, d), 0);
        for (int i = 0; i <= 400; ++i) {
            double q[2];
            ASSERT_GE(ag_spline_point_at(d[0] + (d[1] - d[0]) * i / 400, s, q), 0);
            *lo = std::min(*lo, q[k]);
            *hi = std::max(*hi, q[k]);
        }
        s = s->next;
    } while (s != nullptr && s != ring);
}

} // namespace

// Each curve goes to (u, v) and back. The first mapping is measured against the surface, the round
// trip against the original curve in space.
TEST(SplineToUv, RoundTripsOnEveryShapeWithinTolerance) {
    const double s = std::sqrt(0.5);
    // The curve factory receives the surface because some curves are fitted images on it; the arcs
    // given directly in space ignore the argument.
    struct Case {
        const char* name;
        std::function<AG_SURFACE*()> srf;
        std::function<AG_SPLINE*(AG_SURFACE*)> crv;
        int seamDir;         // coordinate that jumps by one period, or -1
        double gapLo, gapHi; // no sample of that coordinate may fall inside
    };
    const Case cases[] = {
        {"plane, cubic walked", aguvimg::plane,
         [](AG_SURFACE* S) {
             return s2uvtOnSurface(S, {0.5, 0.3, 2.0, 1.7, 3.6, 0.4});
         },
         -1, 0, 0},
        {"cylinder across the seam", aguvimg::cylinder,
         [](AG_SURFACE*) {
             const double c = std::cos(M_PI / 3), n = std::sin(M_PI / 3);
             // The arc runs from -60 to +60 degrees at height 1, with its middle point (1, 0, 1)
             // at angle 0, where the seam is crossed.
             return s2uvtArc({c, -n, 1, 1, 0, 1, c, n, 1}, 3);
         },
         0, 0.8, 3.2},
        {"sphere, a parallel across the seam", aguvimg::sphere,
         [s](AG_SURFACE*) {
             // s * sqrt(2) is 1, so the radius is 0.8 at height 0.6, and 0.64 + 0.36 = 1 puts the
             // arc on the unit sphere.
             const double c = std::cos(M_PI / 3), n = std::sin(M_PI / 3),
                          r = s * std::sqrt(2.0) * 0.8;
             return s2uvtArc({r * c, -r * n, 0.6, r, 0, 0.6, r * c, r * n, 0.6}, 3);
         },
         0, 0.8, 3.2},
        {"torus across the tube's seam", aguvimg::torus,
         [](AG_SURFACE*) {
             const double c = std::cos(M_PI / 3), n = std::sin(M_PI / 3);
             // A section of the tube in the plane y = 0: radius 0.5 about (2, 0, 0), crossing the
             // outermost point (2.5, 0, 0) halfway.
             return s2uvtArc({2 + 0.5 * c, 0, -0.5 * n, 2.5, 0, 0, 2 + 0.5 * c, 0, 0.5 * n}, 3);
         },
         1, 0.8, 3.2},
        {"torus, a slanted curve", aguvimg::torus,
         [](AG_SURFACE* S) {
             return s2uvtOnSurface(S, {0.3, 0.2, 1.0, 1.5, 1.8, 3.7});
         },
         -1, 0, 0},
        {"random bicubic", [] { return aguvimg::bicubic(7); },
         [](AG_SURFACE* S) {
             return s2uvtOnSurface(S, {0.05, 0.1, 0.6, 0.35, 0.93, 0.9});
         },
         -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SURFACE* S = c.srf();
        ASSERT_NE(S, nullptr);
        AG_SPLINE* C = c.crv(S);
        ASSERT_NE(C, nullptr);
        int st = 0;
        AG_SPLINE* uv = ag_spline_to_uv(C, S, 1e-6, 1e-6, &st);
        EXPECT_EQ(st, 0);
        ASSERT_NE(uv, nullptr);
        EXPECT_LT(aguvimg::imageDeviation(C, uv, S, 1000), 1e-6);
        if (c.seamDir >= 0) {
            double lo = 0, hi = 0;
            int inGap = 0;
            AG_SPLINE* sp = uv;
            do {
                s2uvtRange(sp, c.seamDir, &lo, &hi);
                if ((lo > c.gapLo && lo < c.gapHi) || (hi > c.gapLo && hi < c.gapHi))
                    ++inGap;
                sp = sp->next;
            } while (sp != nullptr && sp != uv);
            EXPECT_EQ(inGap, 0);
            // A lone piece is its own successor, so this demands that the curve was split at the
            // seam.
            EXPECT_NE(uv->next, uv);
        }
        // From here pc owns the pieces, which is why uv is not freed separately below.
        AG_CURVE* pc = s2uvtCurve(uv);
        int back = -1;
        AG_CURVE* C3 = ag_uv_curve_to_srf(S, pc, 1e-6, &back);
        ASSERT_NE(C3, nullptr);
        // Only status 1 is rejected here; a result that comes back open, status 2, still has to
        // pass the distance check.
        EXPECT_NE(back, 1);
        // Twice the tolerance, since each of the two mappings may add up to 1e-6.
        EXPECT_LT(aguvimg::spaceDeviation(C, C3, 1000), 2e-6);
        ag_free(&C3);
        ag_free(&pc);
        ag_free(&C);
        aguvimg::freeSrf(S);
    }
}

TEST(SplineToUv, PlaneDegreeTwoIsMappedPointwiseDegreeThreeIsWalked) {
    AG_SURFACE* S = aguvimg::plane();
    AG_SPLINE* quad = s2uvtArc({0.5, 0.5, 0, 2, 1.5, 0, 3.5, 0.5, 0}, 3);
    ASSERT_NE(quad, nullptr);
    int st = 0;
    AG_SPLINE* uv = ag_spline_to_uv(quad, S, 1e-6, 1e-6, &st);
    ASSERT_NE(uv, nullptr);
    // Mapping point by point keeps the structure, so degree, span count and rationality must equal
    // those of the input.
    EXPECT_EQ(uv->m, quad->m);
    EXPECT_EQ(uv->n, quad->n);
    EXPECT_EQ(uv->rat, quad->rat);
    EXPECT_EQ(uv->dim, 2);
    // The plane's parameters are its x and y: control points and weights
    // carry over exactly.
    for (AG_CNODE *a = quad->node0, *b = uv->node0;
         a != nullptr && b != nullptr && a->Pw != nullptr; a = a->next, b = b->next) {
        EXPECT_NEAR(b->Pw[0], a->Pw[0], 1e-12);
        EXPECT_NEAR(b->Pw[1], a->Pw[1], 1e-12);
        // The weight follows the coordinates: index 3 after x, y, z in space, index 2 after u, v
        // in the plane.
        EXPECT_EQ(b->Pw[2], a->Pw[3]);
        if (a == quad->noden)
            break;
    }
    // The fitted image has degree 3, asserted below, which takes it out of the pointwise case.
    AG_SPLINE* cubic = s2uvtOnSurface(S, {0.5, 0.5, 2, 1.5, 3.5, 0.5});
    ASSERT_NE(cubic, nullptr);
    ASSERT_EQ(cubic->m, 3);
    // The walk is called directly here, so the test has to supply the cell grid and release it
    // afterwards.
    AG_SRF_CELL* grid = ag_srf_cell_grid_new(S);
    ASSERT_NE(grid, nullptr);
    // A starting value that differs from the 0 and 1 expected in these tests, so an unwritten
    // result shows up.
    int result = -7;
    AG_SPLINE* walked = ag_spline_to_uv_walk(cubic, S, grid, 1e-6, 1e-6, &result, &st);
    EXPECT_EQ(result, 1);
    ASSERT_NE(walked, nullptr);
    EXPECT_LT(aguvimg::imageDeviation(cubic, walked, S, 200), 1e-6);
    ag_srf_cell_grid_free(0, &grid);
    EXPECT_EQ(grid, nullptr);
    s2uvtFreeRing(walked);
    ag_free(&cubic);
    ag_free(&uv);
    ag_free(&quad);
    aguvimg::freeSrf(S);
}

// Each refused input must give a null curve. The same line serves twice, first lying off the
// surface and then with a spoiled control point.
TEST(SplineToUv, RefusalsLeaveNothingBehind) {
    AG_SURFACE* S = aguvimg::bicubic(3);
    ASSERT_NE(S, nullptr);
    int st = 0;
    // Off the surface from the start.
    const double A[3] = {0.2, 0.2, 5}, B[3] = {0.8, 0.8, 5};
    AG_SPLINE* off = ag_spline_line_on(0, 1, A, B, 3);
    EXPECT_EQ(ag_spline_to_uv(off, S, 1e-6, 1e-6, &st), nullptr);
    // A not-a-number point.
    double* P = off->node0->Pw;
    // Writes into the first control point in place, so the spline keeps its valid knots and
    // structure and only x is not a number.
    P[0] = std::nan("");
    EXPECT_EQ(ag_spline_to_uv(off, S, 1e-6, 1e-6, &st), nullptr);
    ag_free(&off);
    // An empty domain answers 0 and no curve.
    double Q0[3], Q1[3];
    ASSERT_GE(ag_srf_eval_point(0.3, 0.3, S, Q0), 0);
    ASSERT_GE(ag_srf_eval_point(0.6, 0.3, S, Q1), 0);
    // Both ends are evaluated on the surface, so the curve does not start off it. Setting the last
    // knot equal to the first then shrinks the domain from [0, 1] to the single value 0.
    AG_SPLINE* empty = ag_spline_line_on(0, 1, Q0, Q1, 3);
    *empty->noden->t = *empty->node0->t;
    AG_SRF_CELL* grid = ag_srf_cell_grid_new(S);
    int result = -7;
    st = 0;
    EXPECT_EQ(ag_spline_to_uv_walk(empty, S, grid, 1e-6, 1e-6, &result, &st), nullptr);
    // Result 0 together with a null curve is the answer for an empty domain, distinct from the 1
    // of a completed walk.
    EXPECT_EQ(result, 0);
    ag_srf_cell_grid_free(0, &grid);
    ag_free(&empty);
    aguvimg::freeSrf(S);
}

TEST(SplineToUv, ACurveLeavingTheSurfaceAtAPatchSideFails) {
    // A flat bicubic: the curve runs in it up to the patch side u = 0.4 and
    // then climbs steeply away (|N.T| far above 0.1 there).
    AG_SURFACE* S = aguvimg::bicubic(0);
    // Rows are chained by vnext and the nodes within a row by unext. Zeroing z in every node that
    // has a point flattens the surface into the plane z = 0.
    for (AG_SNODE* row = S->node0; row != nullptr; row = row->vnext)
        for (AG_SNODE* n = row; n != nullptr; n = n->unext)
            if (n->Pw != nullptr)
                n->Pw[2] = 0;
    // The second segment rises 0.5 while x grows by 0.05, so against the normal (0, 0, 1) its unit
    // tangent gives |N.T| = 0.5 / 0.5025, about 0.995.
    const double P0[3] = {0.1, 0.5, 0}, P1[3] = {0.4, 0.5, 0}, P2[3] = {0.45, 0.5, 0.5};
    AG_SPLINE* a = ag_spline_line_on(0, 1, P0, P1, 3);
    AG_SPLINE* b = ag_spline_line_on(1, 2, P1, P2, 3);
    // The domains [0, 1] and [1, 2] meet at 1, as do the end points. The join absorbs b and clears
    // the pointer, so only a is left to free.
    ag_spline_join(a, &b);
    ASSERT_EQ(b, nullptr);
    ASSERT_EQ(a->n, 2);
    int st = 0;
    EXPECT_EQ(ag_spline_to_uv(a, S, 1e-6, 1e-6, &st), nullptr);
    ag_free(&a);
    aguvimg::freeSrf(S);
}

TEST(UvCurveToSrf, RectangleGivesFourExactIsoCurvesClosed) {
    AG_SURFACE* S = aguvimg::torus();
    // The fifth corner repeats the first to close the loop. Along each side one coordinate is
    // constant, so each image is an iso-parametric curve of the torus.
    const double c[5][2] = {{0.5, 0.5}, {1.5, 0.5}, {1.5, 2.5}, {0.5, 2.5}, {0.5, 0.5}};
    AG_CURVE* pc = ag_curve_new(2);
    for (int i = 0; i < 4; ++i)
        ag_curve_append_spline(pc, ag_spline_line_on(i, i + 1, c[i], c[i + 1], 2));
    ASSERT_EQ(ag_curve_form(pc), 1);
    int st = -1;
    AG_CURVE* C3 = ag_uv_curve_to_srf(S, pc, 1e-6, &st);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(C3->nbs, 4);
    EXPECT_EQ(ag_curve_form(C3), 1);
    AG_SPLINE* bs = C3->bs0;
    for (int i = 0; i < 4; ++i, bs = bs->next) {
        SCOPED_TRACE(i);
        double d[2];
        ASSERT_EQ(ag_spline_domain(bs, d), 0);
        // Side i must keep its own interval [i, i + 1], so the parameter along the input also
        // serves on the image.
        EXPECT_NEAR(d[0], i, 1e-12);
        EXPECT_NEAR(d[1], i + 1, 1e-12);
        for (int k = 0; k <= 10; ++k) {
            const double f = k / 10.0;
            double P[3], Q[3];
            ASSERT_GE(ag_spline_point_at(d[0] + f * (d[1] - d[0]), bs, P), 0);
            // The same fraction f is taken along the side in (u, v), so the parametrisation is
            // tested as well as the shape. For i = 1 and f = 0.5 the surface is evaluated at (1.5,
            // 1.5).
            ASSERT_GE(ag_srf_eval_point(c[i][0] + f * (c[i + 1][0] - c[i][0]),
                                        c[i][1] + f * (c[i + 1][1] - c[i][1]), S, Q),
                      0);
            EXPECT_NEAR(P[0], Q[0], 1e-12);
            EXPECT_NEAR(P[1], Q[1], 1e-12);
            EXPECT_NEAR(P[2], Q[2], 1e-12);
        }
    }
    ag_free(&C3);
    // A closed input whose image ends far apart comes back open: status 2.
    double* last = ag_spline_last_point(pc->bs0->prev);
    // Moves the end of the fourth side in place from (0.5, 0.5) to (0.5, 0), while the first side
    // still starts at (0.5, 0.5).
    last[1] = 0.0;
    pc->form = -2;
    pc->bs0->prev->form = -2;
    AG_CURVE* open = ag_uv_curve_to_srf(S, pc, 1e-6, &st);
    EXPECT_EQ(st, 2);
    ag_free(&open);
    ag_free(&pc);
    aguvimg::freeSrf(S);
}

TEST(UvCurveImage, FlatImageIsOneSpanLineAndBadRangesAreRefused) {
    AG_SURFACE* S = aguvimg::plane();
    const double a[2] = {0.5, 0.5}, b[2] = {3, 1.5};
    AG_SPLINE* uv = ag_spline_line_on(0, 2, a, b, 2);
    AG_SPLINE* out = nullptr;
    ASSERT_EQ(ag_uv_curve_image(uv, S, 0, nullptr, nullptr, 2, nullptr, nullptr, 1e-6, 8, &out), 0);
    // On a plane whose parameters are x and y a straight (u, v) line stays straight, so degree 1
    // and one span are enough.
    EXPECT_EQ(out->m, 1);
    EXPECT_EQ(out->n, 1);
    ag_free(&out);
    // The line's domain is [0, 2]: a start at -1 lies outside it, and the next call's range from 1
    // to 1 is empty. Both must return -1 and leave out null.
    EXPECT_EQ(ag_uv_curve_image(uv, S, -1, nullptr, nullptr, 2, nullptr, nullptr, 1e-6, 8, &out),
              -1);
    EXPECT_EQ(ag_uv_curve_image(uv, S, 1, nullptr, nullptr, 1, nullptr, nullptr, 1e-6, 8, &out),
              -1);
    EXPECT_EQ(out, nullptr);
    ag_free(&uv);
    aguvimg::freeSrf(S);
}

TEST(SplineToUv, AnArcOnTheEightByEightBicubicIsWalked) {
    // Eight cubic patches a side over [0, 8]^2, a wavy height field; the
    // curve is the fitted image of a (u, v) arc crossing many patches.
    constexpr int kDeg = 3, kPatches = 8, kCount = kPatches + kDeg;
    // Three zeros, the inner knots 1 to 7 and three eights make 13 knots, which is n + 2m - 1 for
    // n = 8 and m = 3. Both directions share this vector.
    std::vector<double> knots;
    for (int i = 0; i < kDeg; ++i)
        knots.push_back(0.0);
    for (int i = 1; i < kPatches; ++i)
        knots.push_back(i);
    for (int i = 0; i < kDeg; ++i)
        knots.push_back(kPatches);
    std::vector<double> P;
    // The u index runs fastest. Each side has 11 control points, eight patches plus the degree.
    for (int j = 0; j < kCount; ++j)
        for (int i = 0; i < kCount; ++i)
            P.insert(P.end(), {i + 0.2 * std::sin(j), j + 0.2 * std::cos(i),
                               std::sin(0.7 * i) * std::cos(0.5 * j)});
    AG_SURFACE* S = ag_srf_from_full_knots(3, 0, kDeg, kDeg, kPatches, kPatches, 0, 0, P.data(),
                                           nullptr, 0, 0, knots.data(), knots.data());
    ASSERT_NE(S, nullptr);
    // This arc's circle bulges to u = -0.27, off the domain: the surface's
    // formula there is no point of the surface, so there is no image.
    AG_SPLINE* off = s2uvtArc({0.3, 0.4, 4, 6.5, 7.6, 1.2}, 2);
    double d[2];
    ASSERT_EQ(ag_spline_domain(off, d), 0);
    AG_SPLINE* C = nullptr;
    // Tolerance and limits match those of the accepted arc below, so the two calls differ only in
    // the arc.
    EXPECT_NE(ag_uv_curve_image(off, S, d[0], nullptr, nullptr, d[1], nullptr, nullptr, 1e-8, 14,
                                &C),
              0);
    EXPECT_EQ(C, nullptr);
    ag_free(&off);
    // Leftmost at u = 0.39, top at v = 5: inside, across many patches.
    AG_SPLINE* arc = s2uvtArc({0.5, 0.5, 4, 5, 7.5, 0.5}, 2);
    ASSERT_EQ(ag_spline_domain(arc, d), 0);
    ASSERT_EQ(ag_uv_curve_image(arc, S, d[0], nullptr, nullptr, d[1], nullptr, nullptr, 1e-8, 14,
                                &C),
              0);
    ASSERT_NE(C, nullptr);
    ag_free(&arc);
    int st = 0;
    // The curve was fitted at 1e-8, a hundred times tighter than this tolerance, so the deviation
    // measured below comes almost wholly from this mapping.
    AG_SPLINE* uv = ag_spline_to_uv(C, S, 1e-6, 1e-6, &st);
    EXPECT_EQ(st, 0);
    ASSERT_NE(uv, nullptr);
    EXPECT_LT(aguvimg::imageDeviation(C, uv, S, 1000), 1e-6);
    // No curve takes over the pieces in this test, so the ring is freed directly.
    s2uvtFreeRing(uv);
    ag_free(&C);
    aguvimg::freeSrf(S);
}

TEST(SplineToUv, AGreatCircleThroughAPoleSplitsThereAndMapsBack) {
    // Part of a meridian circle over the north pole (v = 2): from longitude
    // pi/4 up to the pole and down the far side at longitude 5 pi/4.
    AG_SURFACE* S = aguvimg::sphere();
    // x is used for both horizontal coordinates, so 2 * x * x = sin(a)^2, and adding cos(a)^2
    // gives 1: the end points lie on the unit sphere, at angle 0.6 on either side of the pole.
    const double a = 0.6, x = std::sin(a) * std::sqrt(0.5), z = std::cos(a);
    AG_SPLINE* C = s2uvtArc({x, x, z, 0, 0, 1, -x, -x, z}, 3);
    ASSERT_NE(C, nullptr);
    int st = 0;
    AG_SPLINE* uv = ag_spline_to_uv(C, S, 1e-6, 1e-6, &st);
    EXPECT_EQ(st, 0);
    ASSERT_NE(uv, nullptr);
    // Two pieces meeting at the pole: each has one end at v = 2, and u is
    // constant along each (a meridian), half a period apart.
    ASSERT_NE(uv->next, uv);
    // Together with the check above, this means the ring has exactly two pieces.
    ASSERT_EQ(uv->next->next, uv);
    double e0[2], e1[2], f0[2], f1[2];
    ASSERT_GE(ag_spline_end_point(uv, 0, e0), 0);
    ASSERT_GE(ag_spline_end_point(uv, 1, e1), 0);
    ASSERT_GE(ag_spline_end_point(uv->next, 0, f0), 0);
    ASSERT_GE(ag_spline_end_point(uv->next, 1, f1), 0);
    // The ring follows the curve's direction, so the first piece ends at the pole and the second
    // starts there.
    EXPECT_NEAR(e1[1], 2, 1e-9);
    EXPECT_NEAR(f0[1], 2, 1e-9);
    EXPECT_LT(aguvimg::largestStep(uv, 0, 200), 1e-6);
    EXPECT_LT(aguvimg::largestStep(uv->next, 0, 200), 1e-6);
    // The longitudes differ by pi, half a turn, which is 2 in a u period of 4. The absolute value
    // allows the jump to go either way.
    EXPECT_NEAR(std::fabs(f1[0] - e0[0]), 2, 1e-6);
    EXPECT_LT(aguvimg::imageDeviation(C, uv, S, 1000), 1e-6);
    // The end points and steps above had to be read first, because this call unlinks the two
    // pieces from each other.
    AG_CURVE* pc = s2uvtCurve(uv);
    int back = -1;
    AG_CURVE* C3 = ag_uv_curve_to_srf(S, pc, 1e-6, &back);
    ASSERT_NE(C3, nullptr);
    EXPECT_NE(back, 1);
    EXPECT_LT(aguvimg::spaceDeviation(C, C3, 1000), 2e-6);
    ag_free(&C3);
    ag_free(&pc);
    ag_free(&C);
    aguvimg::freeSrf(S);
}
