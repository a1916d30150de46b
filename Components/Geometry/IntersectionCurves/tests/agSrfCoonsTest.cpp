#include "Components/Geometry/IntersectionCurves/agSrfCoons.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using V3 = std::array<double, 3>;

AG_SPLINE* coonsLine(V3 P, V3 Q) {
    return ag_spline_line(P.data(), Q.data(), 3);
}

// A polynomial spline of degree m through the given control points on
// [a, b], one span (a Bezier).
AG_SPLINE* coonsBezier(const std::vector<V3>& cps, double a, double b) {
    const int m = static_cast<int>(cps.size()) - 1;
    std::vector<double> knots, pts;
    for (int k = 0; k < m; ++k)
        knots.push_back(a);
    for (int k = 0; k < m; ++k)
        knots.push_back(b);
    for (const V3& P : cps)
        pts.insert(pts.end(), P.begin(), P.end());
    int st = 0;
    return ag_spline_from_data(m, 1, knots.data(), 3, pts.data(), 3, 0, &st);
}

V3 coonsSrfAt(AG_SURFACE* s, double u, double v) {
    V3 P{};
    ag_srf_point(u, v, s, P.data());
    return P;
}

V3 coonsCrvAt(AG_SPLINE* c, double t) {
    V3 P{};
    ag_eval_point(t, c, P.data());
    return P;
}

double coonsDist(const V3& a, const V3& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

} // namespace

// Four edges of the unit square in scrambled order and orientation give
// the plane patch of the square.
TEST(agSrfCoons, ScrambledSquareGivesThePlane) {
    AG_SPLINE* e[4] = {coonsLine({1, 1, 0}, {1, 0, 0}), coonsLine({0, 0, 0}, {0, 1, 0}),
                       coonsLine({1, 1, 0}, {0, 1, 0}), coonsLine({0, 0, 0}, {1, 0, 0})};
    AG_SURFACE* s = ag_srf_coons(e);
    ASSERT_NE(s, nullptr);
    double u[2], v[2];
    ag_srf_domain(s, u, v);
    std::vector<V3> corners;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            const V3 P = coonsSrfAt(s, u[0] + (u[1] - u[0]) * i / 10, v[0] + (v[1] - v[0]) * j / 10);
            EXPECT_NEAR(P[2], 0.0, 1e-14);
            EXPECT_GE(P[0], -1e-14);
            EXPECT_LE(P[0], 1 + 1e-14);
            EXPECT_GE(P[1], -1e-14);
            EXPECT_LE(P[1], 1 + 1e-14);
        }
    // The four corners of the domain are the four corners of the square.
    for (double a : {u[0], u[1]})
        for (double b : {v[0], v[1]})
            corners.push_back(coonsSrfAt(s, a, b));
    for (const V3& want : {V3{0, 0, 0}, V3{1, 0, 0}, V3{0, 1, 0}, V3{1, 1, 0}}) {
        double best = 1e9;
        for (const V3& P : corners)
            best = std::min(best, coonsDist(P, want));
        EXPECT_LT(best, 1e-14);
    }
    // The inputs are unchanged.
    EXPECT_LT(coonsDist(coonsCrvAt(e[0], *e[0]->node0->t), {1, 1, 0}), 1e-15);
    ag_srf_free(&s);
    for (AG_SPLINE*& x : e)
        ag_spline_free(&x);
}

// Curved boundaries are met exactly and a surface of the boundaries'
// degrees results: 2 in u (c0, c2), 3 in v (c1, c3).
TEST(agSrfCoons, CompatibleBoundariesAreInterpolated) {
    AG_SPLINE* p = coonsBezier({{0, 0, 0}, {1, -0.5, 0.3}, {2, 0, 0}}, 0, 1);
    AG_SPLINE* q = coonsBezier({{0, 2, 0.5}, {1, 2.7, 0.1}, {2, 2, -0.2}}, 0, 1);
    AG_SPLINE* s = coonsBezier({{0, 0, 0}, {-0.3, 0.6, 0.4}, {0.2, 1.4, 0.4}, {0, 2, 0.5}}, 0, 2);
    AG_SPLINE* r = coonsBezier({{2, 0, 0}, {2.4, 0.7, 0.1}, {2.2, 1.3, 0}, {2, 2, -0.2}}, 0, 2);
    AG_SURFACE* S = ag_srf_coons_compat(p, q, s, r);
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->mu, 2);
    EXPECT_EQ(S->mv, 3);
    for (int k = 0; k <= 20; ++k) {
        const double t = k / 20.0, w = 2 * k / 20.0;
        EXPECT_LT(coonsDist(coonsSrfAt(S, t, 0), coonsCrvAt(p, t)), 1e-13);
        EXPECT_LT(coonsDist(coonsSrfAt(S, t, 2), coonsCrvAt(q, t)), 1e-13);
        EXPECT_LT(coonsDist(coonsSrfAt(S, 0, w), coonsCrvAt(s, w)), 1e-13);
        EXPECT_LT(coonsDist(coonsSrfAt(S, 1, w), coonsCrvAt(r, w)), 1e-13);
    }
    ag_srf_free(&S);
    // A corner 1e-5 away: nothing.
    ASSERT_LT(AG_TOL_PT * 3, 1e-5);
    AG_SPLINE* off = coonsBezier({{0, 2, 0.5 + 1e-5}, {1, 2.7, 0.1}, {2, 2, -0.2}}, 0, 1);
    EXPECT_EQ(ag_srf_coons_compat(p, off, s, r), nullptr);
    // Incompatible pairs: nothing.
    EXPECT_EQ(ag_srf_coons_compat(p, s, q, r), nullptr);
    for (AG_SPLINE* x : {p, q, s, r, off})
        ag_spline_free(&x);
}

// Three sides: the fourth collapses to a point flagged as a pole; the
// three boundaries are met.
TEST(agSrfCoons, TriangleGivesAPole) {
    AG_SPLINE* e[4] = {coonsLine({0, 0, 0}, {2, 0, 0}), nullptr, coonsLine({1, 2, 1}, {2, 0, 0}),
                       coonsLine({0, 0, 0}, {1, 2, 1})};
    AG_SURFACE* s = ag_srf_coons(e);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->poleu != 0 || s->polev != 0);
    double u[2], v[2];
    ag_srf_domain(s, u, v);
    // Every point lies in the triangle's plane, normal (2, 0, 0) x (1, 2, 1)
    // = (0, -2, 4) through the origin.
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            const V3 P = coonsSrfAt(s, u[0] + (u[1] - u[0]) * i / 8, v[0] + (v[1] - v[0]) * j / 8);
            EXPECT_NEAR(-2 * P[1] + 4 * P[2], 0.0, 1e-12);
        }
    // The collapsed side v = v1: both of its ends are one point.
    EXPECT_LT(coonsDist(coonsSrfAt(s, u[0], v[1]), coonsSrfAt(s, u[1], v[1])), 1e-14);
    ag_srf_free(&s);
    for (AG_SPLINE*& x : e)
        if (x != nullptr)
            ag_spline_free(&x);
}

TEST(agSrfCoons, OpenOrCarelessLoopsGiveNothing) {
    AG_SPLINE* open[4] = {coonsLine({0, 0, 0}, {1, 0, 0}), coonsLine({1, 0, 0}, {1, 1, 0}),
                          coonsLine({1, 1, 0}, {0, 1, 0}), coonsLine({0, 1, 0}, {0, 0.5, 0})};
    EXPECT_EQ(ag_srf_coons(open), nullptr);
    AG_SPLINE* two[4] = {open[0], nullptr, open[2], nullptr};
    EXPECT_EQ(ag_srf_coons(two), nullptr);
    for (AG_SPLINE*& x : open)
        ag_spline_free(&x);
    // Corners and normals of a flat square: the plane.
    const double P0[3] = {0, 0, 0}, P1[3] = {3, 0, 0}, P2[3] = {3, 3, 0}, P3[3] = {0, 3, 0},
                 N[3] = {0, 0, 1};
    const double* P[4] = {P0, P1, P2, P3};
    const double* Ns[4] = {N, N, N, N};
    int status = -1;
    AG_SURFACE* s = ag_srf_coons_normals(P, Ns, &status);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(status, 0);
    double u[2], v[2];
    ag_srf_domain(s, u, v);
    EXPECT_NEAR(coonsSrfAt(s, 0.5 * (u[0] + u[1]), 0.5 * (v[0] + v[1]))[2], 0.0, 1e-14);
    ag_srf_free(&s);
    // A normal along a chord makes no boundary.
    const double Nx[3] = {1, 0, 0};
    const double* Nbad[4] = {Nx, Nx, N, N};
    EXPECT_EQ(ag_srf_coons_normals(P, Nbad, &status), nullptr);
    EXPECT_NE(status, 0);
}
