#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct SrfFromCurvesFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
    agtest::SurfaceClass surfaces;
};

AG_SPLINE* line(double x0, double y0, double z0, double x1, double y1, double z1) {
    const double P[3] = {x0, y0, z0}, Q[3] = {x1, y1, z1};
    return ag_spline_line(P, Q, 3);
}

// A straight segment on [0, 2].
AG_SPLINE* line2(double x0, double y0, double z0, double x1, double y1, double z1) {
    const double P[3] = {x0, y0, z0}, Q[3] = {x1, y1, z1};
    return ag_spline_line_on(0, 2, P, Q, 3);
}

std::vector<double> at(AG_SPLINE* bs, double t) {
    std::vector<double> P(3);
    ag_eval_point(t, bs, P.data());
    return P;
}

void expectNear(const std::vector<double>& a, const std::vector<double>& b, double tol) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], tol) << i;
}

double domainEnd(AG_SURFACE* s, int dir) {
    return dir == 0 ? *s->noden->u : *s->noden->v;
}

double domainStart(AG_SURFACE* s, int dir) {
    return dir == 0 ? *s->node0->u : *s->node0->v;
}

} // namespace

TEST_F(SrfFromCurvesFixture, RuledSurfaceParametrisesRulingsByLengthWhenVaEqualsVb) {
    // Rulings from 1 (at u = 0) to 3 (at u = 4) long: the mean at 1/5 .. 4/5
    // of the domain is 2.
    AG_SPLINE* A = line(0, 0, 0, 4, 0, 0);
    AG_SPLINE* B = line(0, 1, 0, 4, 3, 0);
    AG_SURFACE* s = ag_srf_ruled(A, B, 7, 7, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(domainStart(s, 1), 0.0);
    EXPECT_NEAR(domainEnd(s, 1), 2.0, 1e-12);
    expectNear(agtest::srfEvalAt(s, 2, domainEnd(s, 1), 0)[0], {2, 2, 0}, 1e-12);
    expectNear(agtest::srfEvalAt(s, 2, 0, 0)[0], {2, 0, 0}, 1e-12);
    ag_free(&s);
    // The other direction: u across, v along the curves.
    s = ag_srf_ruled(A, B, 7, 7, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(domainEnd(s, 0), 2.0, 1e-12);
    expectNear(agtest::srfEvalAt(s, domainEnd(s, 0), 4, 0)[0], {4, 3, 0}, 1e-12);
    ag_free(&s);
    // A given range.
    s = ag_srf_ruled(A, B, -1, 5, 1);
    EXPECT_EQ(domainStart(s, 1), -1.0);
    EXPECT_EQ(domainEnd(s, 1), 5.0);
    expectNear(agtest::srfEvalAt(s, 4, 2, 0)[0], {4, 1.5, 0}, 1e-12);
    ag_free(&s);
    // Refusals.
    const double P2[2] = {0, 0}, Q2[2] = {1, 1};
    AG_SPLINE* flat = ag_spline_line(P2, Q2, 2);
    EXPECT_EQ(ag_srf_ruled(A, B, 0, 1, 2), nullptr);
    EXPECT_EQ(ag_srf_ruled(A, flat, 0, 1, 1), nullptr);
    EXPECT_EQ(ag_srf_ruled(nullptr, B, 0, 1, 1), nullptr);
    EXPECT_EQ(ag_srf_ruled(A, B, 1, 0, 1), nullptr);
    EXPECT_EQ(ag_srf_ruled(A, B, std::nan(""), 1, 1), nullptr);
    ag_free(&flat);
    ag_free(&A);
    ag_free(&B);
}

TEST_F(SrfFromCurvesFixture, ExtrusionAndHermiteBlend) {
    AG_SPLINE* C = agtest::spline(2, 1, {0, 0, 1, 1}, {0, 0, 0, 1, 2, 0, 2, 0, 1}, 3);
    const double V[3] = {0, 0, 1};
    AG_SURFACE* s = ag_srf_extrude(C, V, 2, 3, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(domainStart(s, 1), 1.0);
    EXPECT_EQ(domainEnd(s, 1), 3.0);
    for (double u : {0.0, 0.3, 1.0}) {
        std::vector<double> top = at(C, u);
        top[2] += 2;
        expectNear(agtest::srfEvalAt(s, u, 3, 0)[0], top, 1e-12);
        expectNear(agtest::srfEvalAt(s, u, 1, 0)[0], at(C, u), 1e-12);
    }
    ag_free(&s);
    EXPECT_EQ(ag_srf_extrude(C, V, 2, 1, 1), nullptr);

    // Hermite: from A at va to B at vb with cross derivatives TA - A, TB - B.
    AG_SPLINE* A = line2(0, 0, 0, 2, 0, 0);
    AG_SPLINE* TA = line2(0, 0, 1, 2, 0, 2);
    AG_SPLINE* B = line2(0, 3, 0, 2, 3, 0);
    AG_SPLINE* TB = line2(0, 3, -1, 2, 3, 0);
    s = ag_srf_hermite4(A, TA, B, TB, 1, 4, 1);
    ASSERT_NE(s, nullptr);
    for (double u : {0.0, 0.75, 2.0}) {
        const auto lo = agtest::srfEvalAt(s, u, 1, 1), hi = agtest::srfEvalAt(s, u, 4, 1);
        expectNear(lo[0], at(A, u), 1e-12);
        expectNear(hi[0], at(B, u), 1e-12);
        std::vector<double> dA = at(TA, u), dB = at(TB, u);
        for (int c = 0; c < 3; ++c) {
            dA[static_cast<size_t>(c)] -= at(A, u)[static_cast<size_t>(c)];
            dB[static_cast<size_t>(c)] -= at(B, u)[static_cast<size_t>(c)];
        }
        expectNear(lo[2], dA, 1e-12);
        expectNear(hi[2], dB, 1e-12);
    }
    ASSERT_NE(s->box, nullptr);
    EXPECT_EQ(s->box->max[1], 3.0);
    ag_free(&s);
    // keep 0 exchanges u and v.
    s = ag_srf_hermite4(A, TA, B, TB, 1, 4, 0);
    expectNear(agtest::srfEvalAt(s, 4, 0.5, 0)[0], at(B, 0.5), 1e-12);
    ag_free(&s);
    // Rational input, unequal shapes and an empty range are refused.
    AG_SPLINE* R = agtest::spline(1, 1, {0, 2}, {0, 0, 0, 1, 2, 0, 0, 1}, 3, true);
    EXPECT_EQ(ag_srf_hermite4(R, TA, B, TB, 1, 4, 1), nullptr);
    EXPECT_EQ(ag_srf_hermite4(A, TA, C, TB, 1, 4, 1), nullptr);
    EXPECT_EQ(ag_srf_hermite4(A, TA, B, TB, 2, 2, 1), nullptr);
    for (AG_SPLINE* x : {A, TA, B, TB, R, C})
        ag_free(&x);
}

TEST_F(SrfFromCurvesFixture, OffsetStripOfALineIsATranslatedCopy) {
    AG_SPLINE* C =
        agtest::spline(3, 1, {0, 0, 0, 3, 3, 3}, {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}, 3);
    // Mode 0 on a line: the axis least aligned with the tangent (y).
    double D[3];
    EXPECT_EQ(ag_offset_start_dir(C, 0, 0, nullptr, D), 0);
    expectNear({D[0], D[1], D[2]}, {0, 1, 0}, 0);
    AG_SURFACE* s = ag_srf_offset_strip(C, 0.5, 0, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(domainEnd(s, 0), 1.0);
    for (double u : {0.0, 0.4, 1.0}) {
        std::vector<double> P = at(C, 3 * u);
        expectNear(agtest::srfEvalAt(s, u, 0, 0)[0], P, 1e-15);
        P[1] += 0.5;
        expectNear(agtest::srfEvalAt(s, u, 1, 0)[0], P, 1e-15);
    }
    ag_free(&s);
    // Mode 1 starts towards the point.
    const double P[3] = {1, 0, 2};
    EXPECT_EQ(ag_offset_start_dir(C, 0, 1, P, D), 0);
    expectNear({D[0], D[1], D[2]}, {0, 0, 1}, 0);
    s = ag_srf_offset_strip(C, -1, 1, P);
    expectNear(agtest::srfEvalAt(s, 1, 1, 0)[0], {3, 0, -1}, 1e-15);
    ag_free(&s);
    // A point on the curve gives no direction; nor does a NaN point.
    const double on[3] = {2, 0, 0}, nan[3] = {std::nan(""), 0, 0};
    EXPECT_EQ(ag_srf_offset_strip(C, 1, 1, on), nullptr);
    EXPECT_EQ(ag_srf_offset_strip(C, 1, 1, nan), nullptr);
    EXPECT_EQ(ag_srf_offset_strip(C, 1, 1, nullptr), nullptr);
    ag_free(&C);
}

TEST_F(SrfFromCurvesFixture, OffsetStripOfAnArcFollowsTheCarriedDirection) {
    // A quarter circle of radius 2 in the xy plane, offset outwards by 0.5:
    // the carried direction stays radial and the fitted curve is close to
    // the circle of radius 2.5.
    const double C0[3] = {0, 0, 0}, P0[3] = {2, 0, 0}, P1[3] = {0, 2, 0}, N[3] = {0, 0, -1};
    int st = 0;
    AG_SPLINE* arc = ag_spline_arc_normal(P0, P1, C0, N, 2, 3, &st);
    ASSERT_NE(arc, nullptr);
    const double out[3] = {5, 0, 0};
    AG_SURFACE* s = ag_srf_offset_strip(arc, 0.5, 1, out);
    ASSERT_NE(s, nullptr);
    for (double u : agtest::params(0, 1, 11)) {
        const auto inner = agtest::srfEvalAt(s, u, 0, 0)[0];
        const auto outer = agtest::srfEvalAt(s, u, 1, 0)[0];
        EXPECT_NEAR(std::hypot(inner[0], inner[1]), 2.0, 1e-12) << u;
        EXPECT_NEAR(std::hypot(outer[0], outer[1]), 2.5, 1e-3) << u;
        EXPECT_NEAR(outer[2], 0.0, 1e-12);
    }
    ag_free(&s);
    // Mode 0 on a plane curve: the plane normal, carried unchanged.
    s = ag_srf_offset_strip(arc, 1, 0, nullptr);
    ASSERT_NE(s, nullptr);
    const auto top = agtest::srfEvalAt(s, 0.5, 1, 0)[0];
    EXPECT_NEAR(std::fabs(top[2]), 1.0, 1e-12);
    ag_free(&s);
    ag_free(&arc);
}

namespace {

// A two-segment polyline whose break lies at fraction f of its length 10.
AG_SPLINE* broken(double f, double y) {
    return agtest::spline(1, 2, {0, 1, 2}, {0, y, 0, 10 * f, y, 0, 10, y, 0}, 3);
}

std::vector<double> uKnots(AG_SURFACE* s) {
    std::vector<double> out;
    for (AG_SNODE* n = s->node0;; n = n->unext) {
        if (out.empty() || *n->u > out.back())
            out.push_back(*n->u);
        if (n->u == s->noden->u)
            break;
    }
    return out;
}

} // namespace

TEST_F(SrfFromCurvesFixture, LoftSnapsNearbyBreakpointsWithinItsWindow) {
    struct Case {
        double f2;
        double x;
        std::vector<double> knots; // fractions of the mean length
    };
    // Window 0.01 for x above 0.1, else 0.1 x.
    for (const Case& c : {Case{0.309, 0.2, {0, 0.3, 1}}, Case{0.304, 0.05, {0, 0.3, 1}},
                          Case{0.309, 0.05, {0, 0.3, 0.309, 1}}}) {
        SCOPED_TRACE(testing::Message() << c.f2 << " " << c.x);
        AG_SPLINE* a = broken(0.3, 0);
        AG_SPLINE* b = broken(c.f2, 5);
        a->next = a->prev = b;
        b->next = b->prev = a;
        AG_SPLINE_LIST list{3, 2, a};
        int status = -1;
        AG_SURFACE* s = ag_srf_ruled_loft(&list, c.x, &status);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(s->stype, AG_SRF_RULED);
        const std::vector<double> k = uKnots(s);
        ASSERT_EQ(k.size(), c.knots.size());
        for (size_t i = 0; i < k.size(); ++i)
            EXPECT_NEAR(k[i], c.knots[i] * 10, 1e-9);
        // The sections are the two polylines; v runs over the mean distance
        // of their control points (the snapped break points lie apart).
        const double dv =
            c.knots.size() == 3 ? (5 + std::hypot(5, 10 * (c.f2 - 0.3)) + 5) / 3 : 5.0;
        EXPECT_NEAR(domainEnd(s, 1), dv, 1e-12);
        expectNear(agtest::srfEvalAt(s, 10, dv, 0)[0], {10, 5, 0}, 1e-12);
        expectNear(agtest::srfEvalAt(s, 0, 0, 0)[0], {0, 0, 0}, 1e-12);
        ag_free(&s);
        a->next = a->prev = a;
        b->next = b->prev = b;
        ag_free(&a);
        ag_free(&b);
    }
}

TEST_F(SrfFromCurvesFixture, CompatibleByLengthMatchesCurvedSplines) {
    // A cubic and a line of different parametrisations come out with common
    // breakpoints at matching arc-length fractions.
    AG_SPLINE* a = agtest::spline(3, 2, {0, 0, 0, 1, 2, 2, 2},
                                  {0, 0, 0, 1, 2, 0, 3, 2, 0, 5, 0, 0, 6, 1, 0}, 3);
    AG_SPLINE* b = line(0, 4, 1, 6, 4, 1);
    a->next = a->prev = b;
    b->next = b->prev = a;
    AG_SPLINE_LIST list{3, 2, a};
    int flag = -1;
    AG_SPLINE* ring = ag_splines_compatible_by_length(&list, 0.01, &flag);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(flag, 0);
    AG_SPLINE* c0 = ring;
    AG_SPLINE* c1 = ring->next;
    EXPECT_EQ(c1->next, c0);
    EXPECT_EQ(c0->m, 3);
    EXPECT_EQ(c1->m, 3);
    EXPECT_EQ(c0->n, c1->n);
    int count = 0;
    const double L0 = ag_spline_length(a, 0, &count), L1 = 6;
    const double mean = (L0 + L1) / 2;
    // Both lengths are measured to the point tolerance, each on its own
    // parametrisation.
    EXPECT_NEAR(*c0->noden->t, mean, AG_TOL_PT * mean);
    // At every common knot both have covered nearly the same fraction.
    for (AG_CNODE* n0 = c0->node0; n0 != c0->noden; n0 = n0->next) {
        int f = 0;
        const double t = *n0->t;
        const double s0 = ag_spline_length_to_param(c0, t, 0, &f) / L0;
        const double s1 = ag_spline_length_to_param(c1, t, 0, &f) / L1;
        EXPECT_NEAR(s0, s1, 0.01) << t;
    }
    // The shapes are unchanged.
    for (double u : agtest::params(0, 1, 7)) {
        double P[3], t = 0;
        int f = 0;
        ag_spline_param_at_length(c0, u * L0, 0, P, &t, &f);
        double Q[3], tq = 0;
        ag_spline_param_at_length(a, u * L0, 0, Q, &tq, &f);
        expectNear({P[0], P[1], P[2]}, {Q[0], Q[1], Q[2]}, 1e-6);
    }
    ag_free_chain(&ring);
    a->next = a->prev = a;
    b->next = b->prev = b;
    // One spline, or two of another dimension, are refused.
    AG_SPLINE_LIST one{3, 1, a};
    EXPECT_EQ(ag_splines_compatible_by_length(&one, 0.05, &flag), nullptr);
    AG_SPLINE_LIST flat{2, 2, a};
    EXPECT_EQ(ag_srf_ruled_loft(&flat, 0.05, &flag), nullptr);
    ag_free(&a);
    ag_free(&b);
}

TEST_F(SrfFromCurvesFixture, PolesFromTheNet) {
    // A cone: the v = 1 side collapses to the apex.
    AG_SPLINE* base = line(0, 0, 0, 2, 0, 0);
    AG_SPLINE* apex = agtest::spline(1, 1, {0, 2}, {1, 1, 1, 1, 1, 1}, 3);
    AG_SURFACE* s = ag_srf_ruled(base, apex, 0, 1, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->poleu, 0);
    EXPECT_EQ(s->polev, 2);
    ag_free(&s);
    s = ag_srf_ruled(base, apex, 0, 1, 0);
    EXPECT_EQ(s->poleu, 2);
    EXPECT_EQ(s->polev, 0);
    ag_free(&s);
    ag_free(&base);
    ag_free(&apex);
}
