/*
 * Checks the (u, v) curve that a bilinear surface over a plane quad maps onto a straight 3-D
 * segment, and the rational reparametrisation of a spline. The quads are sketched in (x, y) and
 * tilted into space; pqCheck evaluates the surface at two parameter pairs, asks for the curve
 * between them and follows its image along the segment. Twisted, strongly twisted and
 * parallelogram quads go through it, while unusable input and a quad without area have to give
 * null.
 */
#include "Components/Geometry/IntersectionCurves/agArcBuild.h"
#include "Components/Geometry/IntersectionCurves/agPlnquadPcurve.h"
#include "Components/Geometry/IntersectionCurves/agSrfConstruct.h"
#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSplineRatReparam.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using agffxtest::V3;

// The plane x' = x, y' = 0.6 y, z = 0.8 y + 0.3 x: a tilted copy of the
// (x, y) plane.
V3 pqTilt(double x, double y) {
    // The map is linear, so midpoints, straight lines and parallel sides of the sketch survive the
    // tilt.
    return {x, 0.6 * y, 0.8 * y + 0.3 * x};
}

// Owns a bilinear surface over four corners given in order round the quad, with u from 0 to du and
// v from 0 to dv. It cannot be copied, since two owners would free the same surface.
struct PqQuad {
    AG_SURFACE* srf = nullptr;
    PqQuad(V3 P00, V3 P10, V3 P11, V3 P01, double du, double dv) {
        srf = ag_srf_bilinear_4pt(P00.data(), P10.data(), P11.data(), P01.data(), du, dv);
    }
    PqQuad(const PqQuad&) = delete;
    PqQuad& operator=(const PqQuad&) = delete;
    ~PqQuad() { ag_free(&srf); }
};

V3 pqEval(AG_SURFACE* srf, double u, double v) {
    V3 P{};
    ag_srf_eval_point(u, v, srf, P.data());
    return P;
}

double pqDist(const V3& a, const V3& b) {
    return std::hypot(a[0] - b[0], std::hypot(a[1] - b[1], a[2] - b[2]));
}

// Checks the curve of the segment between the surface points at uv0 and
// uv1: a rational quadratic whose image runs along the segment from end to
// end, meeting the midpoint at the middle parameter. Returns whether its
// middle control point lies outside the parameter rectangle.
bool pqCheck(AG_SURFACE* srf, double du, double dv, std::array<double, 2> uv0,
             std::array<double, 2> uv1) {
    // Both ends come from the surface itself, so the segment lies on the quad and its (u, v) ends
    // match to rounding. The two parameter pairs must differ, because the direction below is
    // divided by the length L.
    const V3 p0 = pqEval(srf, uv0[0], uv0[1]);
    const V3 p1 = pqEval(srf, uv1[0], uv1[1]);
    const double L = pqDist(p0, p1);
    AG_CURVE* c =
        ag_plnquad_segment_pcurve(srf, p0.data(), p1.data(), 0.0, L, uv0.data(), uv1.data());
    EXPECT_NE(c, nullptr);
    // ASSERT cannot be used in a function that returns a value, so the null case is left by hand
    // after the EXPECT.
    if (c == nullptr)
        return false;
    const V3 d{(p1[0] - p0[0]) / L, (p1[1] - p0[1]) / L, (p1[2] - p0[2]) / L};
    // n has to be even: sample n / 2 is then exactly the middle parameter, which is compared with
    // the midpoint further down.
    const int n = 1000;
    const std::vector<V3> img = agffxtest::imageSamples(srf, c, n);
    // Lies below any position accepted for the first sample, so the forward check also passes
    // there.
    double prev = -1;
    for (int i = 0; i <= n; ++i) {
        const V3& X = img[static_cast<size_t>(i)];
        EXPECT_LT(agffxtest::lineDist(X, p0, d), 1e-12) << "sample " << i;
        // The signed distance from p0 along the unit direction d. It has to grow at each sample,
        // so a curve that stops or turns back is caught even if it never leaves the line.
        const double t = (X[0] - p0[0]) * d[0] + (X[1] - p0[1]) * d[1] + (X[2] - p0[2]) * d[2];
        EXPECT_GT(t, prev) << "runs forward along the segment, sample " << i;
        EXPECT_GE(t, -1e-12);
        EXPECT_LE(t, L + 1e-12);
        prev = t;
    }
    EXPECT_LT(pqDist(img.front(), p0), 1e-12);
    EXPECT_LT(pqDist(img.back(), p1), 1e-12);
    const V3 mid{(p0[0] + p1[0]) / 2, (p0[1] + p1[1]) / 2, (p0[2] + p1[2]) / 2};
    EXPECT_LT(pqDist(img[n / 2], mid), 1e-12) << "the middle parameter maps to the midpoint";
    AG_SPLINE* bs = c->bs0;
    // One piece of degree 2 with one span has three control points, so the node after node0 holds
    // the middle one. Its first two values are used as plain u and v.
    EXPECT_EQ(c->nbs, 1);
    EXPECT_EQ(bs->m, 2);
    EXPECT_EQ(bs->n, 1);
    EXPECT_NE(bs->rat, 0);
    const double* M = bs->node0->next->Pw;
    const bool outside = M[0] < 0 || M[0] > du || M[1] < 0 || M[1] > dv;
    ag_free(&c);
    return outside;
}

TEST(agPlnquadPcurve, SegmentsOnATwistedQuad) {
    const double du = 2, dv = 3;
    // The bottom side is (3, 0) and the top side (3, 0.5) in the sketch. They are not parallel, so
    // the map has a u v term and straight segments generally have curved preimages.
    PqQuad q(pqTilt(0, 0), pqTilt(3, 0), pqTilt(2.5, 2), pqTilt(-0.5, 1.5), du, dv);
    ASSERT_NE(q.srf, nullptr);
    ASSERT_EQ(q.srf->stype, 21);
    const std::vector<std::pair<std::array<double, 2>, std::array<double, 2>>> fixed = {
        {{0.2, 0.3}, {1.8, 2.7}}, {{1.8, 2.7}, {0.2, 0.3}},  // and reversed
        {{0.5, 0.1}, {0.5, 2.9}},                            // along an iso-u line
        {{0.1, 1.5}, {1.9, 1.5}},                            // along an iso-v line
        {{0.0, 0.0}, {2.0, 3.0}},                            // corner to corner
        {{2.0, 0.0}, {0.0, 3.0}}, {{0.0, 2.9}, {0.05, 0.0}}, // near the u = 0 side
    };
    for (const auto& c : fixed) {
        SCOPED_TRACE(testing::Message() << c.first[0] << "," << c.first[1] << " -> " << c.second[0]
                                        << "," << c.second[1]);
        pqCheck(q.srf, du, dv, c.first, c.second);
    }
    // The fixed seed repeats the same segments from run to run, and the trace number tells which
    // one failed.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> U(0, du), V(0, dv);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        pqCheck(q.srf, du, dv, {U(rng), V(rng)}, {U(rng), V(rng)});
    }
}

TEST(agPlnquadPcurve, StronglyTwistedQuad) {
    // The preimage is monotone in u and in v, so its middle control point
    // stays inside the parameter rectangle however strong the twist.
    const double du = 1, dv = 1;
    // The bottom side has length 4 and the top side 0.3, so in the sketch x = u (4 - 3.7 v) and y
    // = v. The line x = c thus has the preimage u = c / (4 - 3.7 v), a hyperbola, which a rational
    // quadratic can represent exactly.
    PqQuad q(pqTilt(0, 0), pqTilt(4, 0), pqTilt(0.3, 1), pqTilt(0, 1), du, dv);
    ASSERT_NE(q.srf, nullptr);
    int outside = 0;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> U(0, 1);
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        if (pqCheck(q.srf, du, dv, {U(rng), U(rng)}, {U(rng), U(rng)}))
            ++outside;
    }
    EXPECT_EQ(outside, 0);
}

TEST(agPlnquadPcurve, ParallelogramGivesAStraightPreimage) {
    // Opposite sides are equal here, so the u v term vanishes and x = 2u + v, y = v in the sketch:
    // straight lines have straight preimages.
    PqQuad q(pqTilt(0, 0), pqTilt(2, 0), pqTilt(3, 1), pqTilt(1, 1), 1, 1);
    ASSERT_NE(q.srf, nullptr);
    const std::array<double, 2> uv0{0.2, 0.4}, uv1{0.9, 0.4};
    const V3 p0 = pqEval(q.srf, uv0[0], uv0[1]), p1 = pqEval(q.srf, uv1[0], uv1[1]);
    AG_CURVE* c = ag_plnquad_segment_pcurve(q.srf, p0.data(), p1.data(), 0, pqDist(p0, p1),
                                            uv0.data(), uv1.data());
    ASSERT_NE(c, nullptr);
    const double* M = c->bs0->node0->next->Pw;
    // Twice the signed area of the triangle from the chord to M, zero when M is on the chord. With
    // both ends at v = 0.4 it reduces to -0.7 (M[1] - 0.4), so M has to have v = 0.4.
    const double cross = (M[0] - uv0[0]) * (uv1[1] - uv0[1]) - (M[1] - uv0[1]) * (uv1[0] - uv0[0]);
    EXPECT_NEAR(cross, 0, 1e-14) << "the middle control point lies on the chord";
    ag_free(&c);
    pqCheck(q.srf, 1, 1, {0.1, 0.1}, {0.8, 0.95});
}

TEST(agPlnquadPcurve, CarelessInputGivesNull) {
    PqQuad q(pqTilt(0, 0), pqTilt(3, 0), pqTilt(2.5, 2), pqTilt(-0.5, 1.5), 1, 1);
    ASSERT_NE(q.srf, nullptr);
    // Comparisons with NaN are false, so it can slip through a range check that only looks for
    // values too small or too large. It is tried in a 3-D point and in a parameter pair.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::array<double, 2> uv0{0.2, 0.2}, uv1{0.7, 0.8}, uvNan{nan, 0.5};
    const V3 p0 = pqEval(q.srf, 0.2, 0.2), p1 = pqEval(q.srf, 0.7, 0.8), pNan{nan, 0, 0};
    const double L = pqDist(p0, p1);
    EXPECT_EQ(
        ag_plnquad_segment_pcurve(q.srf, pNan.data(), p1.data(), 0, L, uv0.data(), uv1.data()),
        nullptr);
    EXPECT_EQ(
        ag_plnquad_segment_pcurve(q.srf, p0.data(), p1.data(), 0, L, uvNan.data(), uv1.data()),
        nullptr);
    // Equal start and end parameters leave the curve no interval to run over.
    EXPECT_EQ(ag_plnquad_segment_pcurve(q.srf, p0.data(), p1.data(), L, L, uv0.data(), uv1.data()),
              nullptr);
    EXPECT_EQ(
        ag_plnquad_segment_pcurve(nullptr, p0.data(), p1.data(), 0, L, uv0.data(), uv1.data()),
        nullptr);
    // A midpoint off the quad (ends given off its plane) is refused.
    const V3 off0{p0[0], p0[1], p0[2] + 1}, off1{p1[0], p1[1], p1[2] + 1};
    EXPECT_EQ(
        ag_plnquad_segment_pcurve(q.srf, off0.data(), off1.data(), 0, L, uv0.data(), uv1.data()),
        nullptr);
}

TEST(agPlnquadPcurve, ZeroAreaQuadGivesNull) {
    agalgtest::Flat f;
    f.mu = f.mv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    // The map reduces to x = u + 2v, so a whole line of parameter pairs shares each point and the
    // preimage of a segment is not determined.
    f.P = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}; // all four corners on one line
    AG_SURFACE* srf = agalgtest::build(f);
    ASSERT_NE(srf, nullptr);
    // This is the type that SegmentsOnATwistedQuad finds on a surface from ag_srf_bilinear_4pt.
    // Setting it here presents the flattened surface as one of the same kind.
    srf->stype = 21;
    const double p0[3] = {0.5, 0, 0}, p1[3] = {1.5, 0, 0}, uv0[2] = {0.2, 0.2}, uv1[2] = {0.6, 0.4};
    EXPECT_EQ(ag_plnquad_segment_pcurve(srf, p0, p1, 0, 1, uv0, uv1), nullptr);
    agalgtest::freeSrf(srf);
}

TEST(agSplineRatReparam, MovesAParameterAndKeepsThePoints) {
    const double P0[2] = {0, 0}, A[2] = {1, 1}, P2[2] = {2, 0};
    // A conic arc over the domain 1 to 3 with weight 0.7 at its middle control point.
    AG_SPLINE* bs = ag_conic_bezier(P0, A, 0.7, P2, 1.0, 3.0, 2);
    ASSERT_NE(bs, nullptr);
    double before[2], after[2], e0[2], e1[2];
    ag_spline_point_at(1.6, bs, before);
    // Moves the point found at 1.6 to the middle parameter 2.0, while the ends stay at 1 and 3. On
    // a 0 to 1 scale that is 0.3 to 0.5; a projective change of parameter that fixes both ends
    // does it by taking the ratio 0.3 / 0.7 to 0.5 / 0.5, and the shape is unchanged.
    ASSERT_EQ(ag_spline_rat_reparam(bs, 1.6, 2.0), 0);
    ag_spline_point_at(2.0, bs, after);
    EXPECT_NEAR(after[0], before[0], 1e-14);
    EXPECT_NEAR(after[1], before[1], 1e-14);
    ag_spline_point_at(1.0, bs, e0);
    ag_spline_point_at(3.0, bs, e1);
    EXPECT_NEAR(e0[0], 0, 1e-15);
    EXPECT_NEAR(e1[0], 2, 1e-15);
    EXPECT_EQ(ag_spline_rat_reparam(bs, 0.5, 2.0), 1) << "outside the domain";
    // The target has to be inside the domain too: an interior point cannot be moved onto the end
    // at 3.0.
    EXPECT_EQ(ag_spline_rat_reparam(bs, 1.5, 3.0), 1);
    ag_free(&bs);
    AG_SPLINE* line = ag_spline_line_on(0, 1, P0, P2, 2);
    // A line without weights has nothing to rescale, so it is refused although both parameters are
    // inside its domain.
    EXPECT_EQ(ag_spline_rat_reparam(line, 0.3, 0.5), 1) << "not rational";
    ag_free(&line);
}

} // namespace
