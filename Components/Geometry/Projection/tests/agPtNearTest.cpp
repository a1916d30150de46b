/*
 * Exercises the point-near-curve queries for a whole curve and for a single spline. Query points
 * are built from the curve itself, by evaluating it at a known parameter and, for the tolerance
 * cases, stepping off along the normal, so the foot parameter and distance to expect are known
 * beforehand. The fields of the result are checked only where the call is expected to report the
 * point as near.
 */
#include "Components/Geometry/Projection/agPtNear.h"
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace agccxtest;

TEST(PtNear, DistancesAgainstTheToleranceFloor) {
    std::vector<V3> ctl;
    for (int i = 0; i < 7; ++i)
        ctl.push_back({double(i), std::sin(i), 0});
    Curve c = cubicCurve(ctl, 2);
    const double tol = 1e-4;
    // Offsets along the normal at an interior parameter.
    double P[3] = {}, D[3] = {};
    ag_curve_deriv_at(1.3, c.get(), P, D);
    const double len = std::hypot(D[0], D[1]);
    // The tangent turned by a quarter and scaled to unit length, so an offset along it is also the
    // distance back to the foot at 1.3.
    const double n[2] = {-D[1] / len, D[0] / len};
    // With tolerance 0 the point tolerance still applies: half of ag_tol_point off the curve is
    // near, twice that is not.
    struct Case {
        const char* name;
        double offset, tol;
        int near;
    } cases[] = {
        {"on the curve", 0.0, tol, 1},
        {"half the tolerance off", 0.5 * tol, tol, 1},
        {"twice the tolerance off", 2.0 * tol, tol, 0},
        {"below the point tolerance, tolerance 0", 0.5 * ag_tol_point, 0.0, 1},
        {"twice the point tolerance off, tolerance 0", 2.0 * ag_tol_point, 0.0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const double Q[2] = {P[0] + k.offset * n[0], P[1] + k.offset * n[1]};
        AG_PT_NEAR r{};
        EXPECT_EQ(ag_curve_point_near(Q, c.get(), nullptr, k.tol, &r), k.near);
        if (k.near != 0) {
            EXPECT_EQ(r.has_foot, 1);
            EXPECT_NEAR(r.foot_t, 1.3, 1e-9);
            EXPECT_NEAR(r.foot_dist, k.offset, 1e-12);
        }
    }
    // A point at a span end is an end of both neighbouring spans; the
    // result holds the knot.
    const V3 K = pointAt(c.get(), 2.0);
    AG_PT_NEAR r{};
    EXPECT_EQ(ag_spline_point_near(K.data(), c->bs0, 0.0, &r), 1);
    EXPECT_EQ(r.near_end, 1);
    EXPECT_EQ(r.end_t, 2.0);
    EXPECT_NEAR(r.end_dist, 0.0, 1e-15);
}

TEST(PtNear, CurvesOfSeveralSplinesAndHints) {
    std::vector<V3> ctl;
    for (int i = 0; i < 8; ++i)
        ctl.push_back({double(i), std::cos(0.7 * i), 0});
    Curve c = cubicCurve(ctl, 2);
    const double cut = 2.0;
    ASSERT_EQ(ag_curve_split_at_params(c.get(), 1e-10, 1, &cut), 0);
    ASSERT_EQ(c->nbs, 2);
    // After the cut at 2.0 the parameter 3.5 lies in the second spline, so the foot cannot come
    // from the first one alone.
    const V3 Q = pointAt(c.get(), 3.5);
    AG_PT_NEAR r{};
    EXPECT_EQ(ag_curve_point_near(Q.data(), c.get(), nullptr, 1e-6, &r), 1);
    EXPECT_NEAR(r.foot_t, 3.5, 1e-9);
    // A hint outside every domain is ignored.
    const double hint = 99.0;
    EXPECT_EQ(ag_curve_point_near(Q.data(), c.get(), &hint, 1e-6, &r), 1);
    // Far from the curve's box: nothing.
    const double far[2] = {100, 100};
    EXPECT_EQ(ag_curve_point_near(far, c.get(), nullptr, 1e-6, &r), 0);
}
