#include "Components/Geometry/IntersectionCurves/agBezier3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Bernstein form, independent of the de Casteljau code under test.
std::vector<double> b3Bernstein(const std::vector<std::vector<double>>& cp, double s, bool deriv) {
    const double r = 1 - s;
    const size_t n = cp[0].size();
    std::vector<double> out(n);
    for (size_t i = 0; i < n; ++i) {
        if (deriv)
            out[i] = 3 * (r * r * (cp[1][i] - cp[0][i]) + 2 * r * s * (cp[2][i] - cp[1][i]) +
                          s * s * (cp[3][i] - cp[2][i]));
        else
            out[i] = r * r * r * cp[0][i] + 3 * r * r * s * cp[1][i] + 3 * r * s * s * cp[2][i] +
                     s * s * s * cp[3][i];
    }
    return out;
}

} // namespace

TEST(agBezier3, EvaluationMatchesTheBernsteinForm) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> U(-3, 3);
    for (int n : {1, 2, 3, 7, 20}) {
        std::vector<std::vector<double>> cp(4, std::vector<double>(static_cast<size_t>(n)));
        for (auto& p : cp)
            for (double& x : p)
                x = U(rng);
        for (double s : {0.0, 0.1, 1.0 / 3, 0.5, 0.77, 1.0}) {
            SCOPED_TRACE(testing::Message() << "n " << n << " s " << s);
            std::vector<double> X(static_cast<size_t>(n)), D(static_cast<size_t>(n));
            ASSERT_EQ(ag_bez3_eval(n, cp[0].data(), cp[1].data(), cp[2].data(), cp[3].data(), s,
                                   X.data(), D.data()),
                      0);
            const auto Xr = b3Bernstein(cp, s, false), Dr = b3Bernstein(cp, s, true);
            for (size_t i = 0; i < X.size(); ++i) {
                EXPECT_NEAR(X[i], Xr[i], 1e-12);
                EXPECT_NEAR(D[i], Dr[i], 1e-12);
            }
        }
    }
    double P[1] = {0};
    EXPECT_EQ(ag_bez3_eval(0, P, P, P, P, 0.5, P, nullptr), -1);
}

TEST(agBezier3, StraightChordGetsHandlesAtThirds) {
    const double P0[3] = {1, 2, 3}, P1[3] = {4, 6, 3};
    const double T[3] = {0.6, 0.8, 0};
    double B1[3], B2[3];
    ASSERT_EQ(ag_bez3_handles(3, P0, T, P1, T, B1, B2), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(B1[i], P0[i] + (P1[i] - P0[i]) / 3, 1e-12);
        EXPECT_NEAR(B2[i], P0[i] + 2 * (P1[i] - P0[i]) / 3, 1e-12);
    }
    // A middle point on the chord keeps them.
    const double M[3] = {2.5, 4, 3};
    ASSERT_EQ(ag_bez3_handles_fit(3, P0, T, P1, T, M, B1, B2), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(B1[i], P0[i] + (P1[i] - P0[i]) / 3, 1e-12);
        EXPECT_NEAR(B2[i], P0[i] + 2 * (P1[i] - P0[i]) / 3, 1e-12);
    }
    // Perpendicular tangents give two thirds of the chord; a coincident
    // chord gives the end points and 1 (and the fit refuses it).
    const double up[3] = {0, 0, 1};
    ASSERT_EQ(ag_bez3_handles(3, P0, up, P1, up, B1, B2), 0);
    EXPECT_NEAR(B1[2] - P0[2], 2 * 5.0 / 3, 1e-12);
    EXPECT_EQ(ag_bez3_handles(3, P0, T, P0, T, B1, B2), 1);
    EXPECT_EQ(B1[0], P0[0]);
    EXPECT_EQ(ag_bez3_handles_fit(3, P0, T, P0, T, M, B1, B2), -1);
    EXPECT_EQ(ag_bez3_handles_fit(0, P0, T, P1, T, M, B1, B2), -2);
}

TEST(agBezier3, HandlesFitPullsTheSegmentThroughTheMiddlePoint) {
    // A quarter circle: tangents (0, 1) and (-1, 0); the middle point on the
    // arc. The fitted segment passes much closer to it than the plain one.
    const double P0[2] = {1, 0}, P1[2] = {0, 1}, T0[2] = {0, 1}, T1[2] = {-1, 0};
    const double M[2] = {std::sqrt(0.5), std::sqrt(0.5)};
    double B1[2], B2[2], F1[2], F2[2];
    ASSERT_EQ(ag_bez3_handles(2, P0, T0, P1, T1, B1, B2), 0);
    ASSERT_EQ(ag_bez3_handles_fit(2, P0, T0, P1, T1, M, F1, F2), 0);
    auto gap = [&](const double* a, const double* b) {
        double X[2];
        ag_bez3_eval(2, P0, a, b, P1, 0.5, X, nullptr);
        return std::hypot(X[0] - M[0], X[1] - M[1]);
    };
    EXPECT_LT(gap(F1, F2), 1e-3);
    EXPECT_LT(gap(F1, F2), gap(B1, B2) / 10);
}

TEST(agBezier3, NearestParameter) {
    // y = x^3-like cubic in 2-D.
    const double P0[2] = {0, 0}, B1[2] = {1, 0}, B2[2] = {2, 1}, P1[2] = {3, 3};
    struct Case {
        double qx, qy, lo, hi, start;
        int code;
        double s;
    };
    const Case cases[] = {
        {5, 5, 0, 1, 0.5, 1, 1.0},      // beyond the end: the end (code 1 at the limit or 0)
        {-1, -1, 0, 1, 0.5, 0, 0.0},    // before the start
        {1, 1, 0, 1, 1.2, -1, 1.2},     // start outside [lo, hi]
        {1, 1, 0.6, 0.2, 0.5, -1, 0.5}, // inverted range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.qx << "," << c.qy);
        const double Q[2] = {c.qx, c.qy};
        double s = c.start;
        const int r = ag_bez3_closest_param(2, P0, B1, B2, P1, c.lo, c.hi, Q, -1, 1e-10, 8, &s);
        if (c.code == -1) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(s, c.start);
        } else {
            EXPECT_GE(r, 0);
            EXPECT_NEAR(s, c.s, 1e-9);
        }
    }
    // Points off the curve: the result agrees with a dense scan.
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> U(-0.5, 3.5);
    for (int k = 0; k < 50; ++k) {
        const double Q[2] = {U(rng), U(rng)};
        double best = 1e300, bs = 0;
        for (int i = 0; i <= 20000; ++i) {
            double X[2];
            ag_bez3_eval(2, P0, B1, B2, P1, i / 20000.0, X, nullptr);
            const double d = std::hypot(X[0] - Q[0], X[1] - Q[1]);
            if (d < best) {
                best = d;
                bs = i / 20000.0;
            }
        }
        double s = 0.5;
        ASSERT_GE(ag_bez3_closest_param(2, P0, B1, B2, P1, 0, 1, Q, -1, 1e-10, 30, &s), 0);
        double X[2];
        ag_bez3_eval(2, P0, B1, B2, P1, s, X, nullptr);
        // Local minima may differ from the global one; where both lie in one
        // basin the distances agree.
        if (std::fabs(s - bs) < 0.05) {
            EXPECT_LE(std::hypot(X[0] - Q[0], X[1] - Q[1]), best + 1e-9);
        }
    }
    // A point on the curve within the distance tolerance: code 1 there.
    double X[2];
    ag_bez3_eval(2, P0, B1, B2, P1, 0.3, X, nullptr);
    double s = 0.5;
    EXPECT_EQ(ag_bez3_closest_param(2, P0, B1, B2, P1, 0, 1, X, 1e-9, 1e-12, 30, &s), 1);
    EXPECT_NEAR(s, 0.3, 1e-6);
}
