#include "Components/Geometry/Surfaces/agCommonTangent.h"

#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A unit circle about (cx, 0), quarter arcs over [0, 4] from angle 0.
AG_SPLINE* ctCircle(double cx) {
    const auto p = agshapes::arcs(cx, 0, 1, 0, 4);
    std::vector<double> pts;
    for (size_t i = 0; i < p.rho.size(); ++i)
        pts.insert(pts.end(), {p.rho[i], p.z[i], p.w[i]});
    int st = 0;
    return ag_spline_from_data(2, 7, p.knots.data(), 3, pts.data(), 2, 1, &st);
}

} // namespace

TEST(CommonTangent, UnitCirclesThreeApart) {
    AG_SPLINE* A = ctCircle(0);
    AG_SPLINE* B = ctCircle(3);
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    const double s5 = std::sqrt(5.0) / 3;
    struct Case {
        const char* name;
        double t1, t2;
        double PA[2], PB[2];
    };
    const Case cases[] = {
        // Outer tangents touch both circles at the same height.
        {"outer, above", 0.85, 1.2, {0, 1}, {3, 1}},
        {"outer, below", 3.1, 2.85, {0, -1}, {3, -1}},
        // Inner tangents cross the axis at x = 1.5: cos = 2/3 at both.
        {"inner, rising", 0.4, 2.7, {2.0 / 3, s5}, {3 - 2.0 / 3, -s5}},
        {"inner, falling", 3.6, 1.3, {2.0 / 3, -s5}, {3 - 2.0 / 3, s5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double t1 = c.t1, t2 = c.t2, PA[2], PB[2];
        EXPECT_EQ(ag_cc_common_tangent(A, &t1, B, &t2, nullptr, PA, PB), 0);
        EXPECT_NEAR(PA[0], c.PA[0], 1e-9);
        EXPECT_NEAR(PA[1], c.PA[1], 1e-9);
        EXPECT_NEAR(PB[0], c.PB[0], 1e-9);
        EXPECT_NEAR(PB[1], c.PB[1], 1e-9);
    }
    // Touching curves have no line between their points: the search stops.
    double t1 = 1.0, t2 = 1.0, PA[2], PB[2];
    EXPECT_EQ(ag_cc_common_tangent(A, &t1, A, &t2, nullptr, PA, PB), -1);
    // 3-D curves need a view direction.
    EXPECT_EQ(ag_cc_common_tangent(A, &t1, nullptr, &t2, nullptr, PA, PB), -1);
    ag_spline_free(&A);
    ag_spline_free(&B);
}
