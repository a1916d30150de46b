#include "Components/Geometry/IntersectionCurves/agFfxTangentPairs.h"
#include "Components/Geometry/IntersectionCurves/agSrfRevolve.h"
#include "Components/Geometry/IntersectionCurves/agTedl.h"
#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using agffxtest::Pair;
using agffxtest::V3;

struct TanRings {
    AG_TEDL* A = nullptr;
    AG_TEDL* B = nullptr;
    TanRings() = default;
    TanRings(const TanRings&) = delete;
    TanRings& operator=(const TanRings&) = delete;
    ~TanRings() {
        ag_tedl_ring_free(&A);
        ag_tedl_ring_free(&B);
    }
};

// A cone with its apex at A, opening along the unit direction d with
// half-angle alpha, between the distances h0 and h1 from the apex.
AG_SURFACE* tanCone(V3 A, V3 d, double alpha, double h0, double h1) {
    const V3 P{A[0] + h0 * d[0], A[1] + h0 * d[1], A[2] + h0 * d[2]};
    const V3 Q{A[0] + h1 * d[0], A[1] + h1 * d[1], A[2] + h1 * d[2]};
    int st = 0;
    return ag_srf_cone_cyl(P.data(), Q.data(), h0 * std::tan(alpha), h1 * std::tan(alpha), &st);
}

AG_SURFACE* tanCylinder() {
    int st = 0;
    const double P[3] = {0, 0, -2}, Q[3] = {0, 0, 4};
    return ag_srf_cylinder(P, Q, 1.0, &st);
}

TEST(agFfxTangentPairs, CylinderTouchingAConeAlongARulingGivesThatLine) {
    // Apex on the cylinder at (1, 0, 3); the cone's axis leans inwards by
    // its half-angle, so the vertical line x = 1, y = 0 is a ruling of both
    // and the tangent planes agree along it.
    const double a = 0.3;
    Pair p(agffxtest::face(tanCylinder(), 0, true),
           agffxtest::face(tanCone({1, 0, 3}, {-std::sin(a), 0, -std::cos(a)}, a, 1, 3), 0, true));
    p.add({1, 0, 1.5}, {0, 0, -1}, -1, 5);
    p.add({1, 0, 0.5}, {0, 0, -1}, 1, 6);
    TanRings r;
    int err = 0;
    ASSERT_EQ(ag_ffx_cylinder_cone(p.pair, &r.A, &r.B, &err), 1);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(agffxtest::ring(r.A).size(), 1u);
    ASSERT_EQ(agffxtest::ring(r.B).size(), 1u);
    const auto pts = agffxtest::samples(r.A->te->edge, 100, 3);
    for (const V3& P : pts) {
        EXPECT_NEAR(P[0], 1.0, 1e-12);
        EXPECT_NEAR(P[1], 0.0, 1e-12);
    }
    EXPECT_NEAR(std::fabs(pts.front()[2] - pts.back()[2]), 1.0, 1e-12);
    // The faces touch along the piece: contact, no side.
    EXPECT_EQ(r.A->te->gcon, 1);
    EXPECT_EQ(r.A->lhs, 0);
    EXPECT_EQ(r.A->rhs, 0);
    // Both parameter curves follow the line.
    for (int side = 0; side < 2; ++side) {
        AG_SURFACE* s = static_cast<AG_SURFACE*>(side == 0 ? p.A()->srf : p.B()->srf);
        for (const V3& P : agffxtest::imageSamples(s, (side == 0 ? r.A : r.B)->te->pedge, 50)) {
            EXPECT_NEAR(P[0], 1.0, 1e-9);
            EXPECT_NEAR(P[1], 0.0, 1e-9);
        }
    }
}

TEST(agFfxTangentPairs, CylinderAndConeWithoutACommonRulingAreDeclined) {
    Pair p(agffxtest::face(tanCylinder(), 0, true),
           agffxtest::face(tanCone({0.2, 0, 3}, {0, 0, -1}, 0.3, 1, 3), 0, true));
    p.add({1, 0, 1}, {0, 0, -1}, -1, 1);
    TanRings r;
    int err = 0;
    EXPECT_EQ(ag_ffx_cylinder_cone(p.pair, &r.A, &r.B, &err), 0);
    EXPECT_EQ(r.A, nullptr);
}

TEST(agFfxTangentPairs, ConesWithACommonRulingGiveIt) {
    // Both apexes at the origin; B's axis is A's turned by twice the
    // half-angle, so they share the ruling at angle a from A's axis.
    const double a = 0.25;
    const V3 dA{0, 0, 1}, dB{std::sin(2 * a), 0, std::cos(2 * a)};
    Pair p(agffxtest::face(tanCone({0, 0, 0}, dA, a, 0.5, 3), 0, true),
           agffxtest::face(tanCone({0, 0, 0}, dB, a, 0.5, 3), 0, true));
    const V3 ruling{std::sin(a), 0, std::cos(a)};
    auto at = [&](double L) { return V3{L * ruling[0], L * ruling[1], L * ruling[2]}; };
    p.add(at(1.0), ruling, -1, 1);
    p.add(at(2.5), ruling, 1, 2);
    TanRings r;
    int err = 0;
    ASSERT_EQ(ag_ffx_cone_cone(p.pair, &r.A, &r.B, &err), 1);
    ASSERT_EQ(agffxtest::ring(r.A).size(), 1u);
    for (const V3& P : agffxtest::samples(r.A->te->edge, 100, 3))
        EXPECT_LT(agffxtest::lineDist(P, {0, 0, 0}, ruling), 1e-12);
    EXPECT_EQ(r.A->te->gcon, 1);
}

TEST(agFfxTangentPairs, CoaxialConesGiveCircularArcs) {
    // A opens downwards from (0, 0, 2), B upwards from (0, 0, -2), both
    // with half-angle 45 degrees: they meet in the circle z = 0, r = 2.
    const double a = M_PI / 4;
    Pair p(agffxtest::face(tanCone({0, 0, 2}, {0, 0, -1}, a, 0.5, 3), 0, true),
           agffxtest::face(tanCone({0, 0, -2}, {0, 0, 1}, a, 0.5, 3), 0, true));
    p.add({2, 0, 0}, {0, 1, 0}, -1, 1);
    p.add({-2, 0, 0}, {0, -1, 0}, 1, 2);
    TanRings r;
    int err = 0;
    ASSERT_EQ(ag_ffx_cone_cone(p.pair, &r.A, &r.B, &err), 1);
    EXPECT_EQ(err, 0);
    const auto ra = agffxtest::ring(r.A);
    ASSERT_GE(ra.size(), 1u);
    for (AG_TEDL* d : ra)
        for (const V3& P : agffxtest::samples(d->te->edge, 200, 3)) {
            EXPECT_NEAR(std::hypot(P[0], P[1]), 2.0, 1e-9);
            EXPECT_NEAR(P[2], 0.0, 1e-9);
        }
}

TEST(agFfxTangentPairs, ConesInGeneralPositionAreDeclined) {
    Pair p(agffxtest::face(tanCone({0, 0, 2}, {0, 0, -1}, 0.4, 0.5, 3), 0, true),
           agffxtest::face(tanCone({0.5, 0.2, -2}, {0.1, 0, 1}, 0.3, 0.5, 3), 0, true));
    TanRings r;
    int err = 0;
    EXPECT_EQ(ag_ffx_cone_cone(p.pair, &r.A, &r.B, &err), 0);
}

TEST(agFfxTangentPairs, SphereInscribedInAConeIsTracedAsATouchingCircle) {
    // Cone apex (0, 0, 3) opening downwards with half-angle a; a sphere on
    // the axis at depth D below the apex touches it when its radius is
    // D sin a, along the circle at depth D cos^2 a of radius D sin a cos a.
    const double a = 0.4, D = 2.0;
    const double R = D * std::sin(a);
    int st = 0;
    const double C[3] = {0, 0, 3 - D};
    Pair p(agffxtest::face(ag_srf_sphere(C, R, &st), 0, true),
           agffxtest::face(tanCone({0, 0, 3}, {0, 0, -1}, a, 0.5, 3.5), 0, true));
    TanRings r;
    int err = 0, counter = 100;
    ASSERT_EQ(ag_ffx_sphere_cone(&counter, p.pair, 1e-6, &r.A, &r.B, &err), 1);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(ag_ffx_sphere_cone_touching(), 1);
    const auto ra = agffxtest::ring(r.A);
    ASSERT_GE(ra.size(), 1u);
    const double zc = 3 - D * std::cos(a) * std::cos(a), rc = D * std::sin(a) * std::cos(a);
    double sweep = 0;
    for (AG_TEDL* d : ra) {
        EXPECT_EQ(d->te->gcon, 1);
        EXPECT_EQ(d->lhs, 0);
        const auto pts = agffxtest::samples(d->te->edge, 400, 3);
        for (const V3& P : pts) {
            EXPECT_NEAR(std::hypot(P[0], P[1]), rc, 1e-6);
            EXPECT_NEAR(P[2], zc, 1e-6);
        }
        double turn = 0;
        for (size_t i = 1; i < pts.size(); ++i)
            turn += std::remainder(std::atan2(pts[i][1], pts[i][0]) -
                                       std::atan2(pts[i - 1][1], pts[i - 1][0]),
                                   2 * M_PI);
        sweep += std::fabs(turn);
    }
    // The whole contact circle, once.
    EXPECT_NEAR(sweep, 2 * M_PI, 1e-6);
    // Off the axis the pair is left to the general method.
    const double C2[3] = {0.3, 0, 3 - D};
    Pair off(agffxtest::face(ag_srf_sphere(C2, R, &st), 0, true),
             agffxtest::face(tanCone({0, 0, 3}, {0, 0, -1}, a, 0.5, 3.5), 0, true));
    TanRings r2;
    EXPECT_EQ(ag_ffx_sphere_cone(&counter, off.pair, 1e-6, &r2.A, &r2.B, &err), 0);
    EXPECT_EQ(ag_ffx_sphere_cone_touching(), 0);
    EXPECT_EQ(r2.A, nullptr);
}

} // namespace
