#include "Components/Geometry/IntersectionCurves/agEndData.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Point and derivatives 1..k of a 3-D spline at t from one side.
std::vector<std::vector<double>> derivs(AG_SPLINE* bs, double t, int k, int side) {
    std::vector<std::vector<double>> out(static_cast<size_t>(k + 1), std::vector<double>(3));
    std::vector<double*> ptrs;
    for (auto& v : out)
        ptrs.push_back(v.data());
    EXPECT_EQ(ag_eval(t, bs, side, k, ptrs.data()), 0);
    return out;
}

std::vector<double*> controlPoints(AG_SPLINE* bs) {
    std::vector<double*> out;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
        if (nd->Pw != nullptr)
            out.push_back(nd->Pw);
    return out;
}

} // namespace

// Hermite splines: through the values for n = 0 (piecewise linear), and
// with every given derivative at every knot, from both sides, for n = 1
// and n = 2 on unevenly spaced knots.
TEST(agEndData, HermiteSplineTakesTheGivenDerivatives) {
    std::mt19937 rng(117);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    for (int n : {0, 1, 2}) {
        for (int m : {2, 4}) {
            std::vector<double> t = {0.0, 0.7, 1.1, 2.5};
            t.resize(static_cast<size_t>(m));
            std::vector<std::vector<std::vector<double>>> data(
                static_cast<size_t>(m),
                std::vector<std::vector<double>>(static_cast<size_t>(n + 1), std::vector<double>(3)));
            std::vector<std::vector<const double*>> rows(static_cast<size_t>(m));
            std::vector<const double* const*> D;
            for (int i = 0; i < m; ++i) {
                for (auto& v : data[static_cast<size_t>(i)])
                    for (double& x : v)
                        x = u(rng);
                for (auto& v : data[static_cast<size_t>(i)])
                    rows[static_cast<size_t>(i)].push_back(v.data());
            }
            for (auto& r : rows)
                D.push_back(r.data());
            AG_SPLINE* bs = ag_spline_hermite(m, n, 3, t.data(), D.data());
            ASSERT_NE(bs, nullptr) << n << " " << m;
            EXPECT_EQ(bs->m, 2 * n + 1);
            for (int i = 0; i < m; ++i)
                for (int side : {-1, 1}) {
                    if ((i == 0 && side < 0) || (i == m - 1 && side > 0))
                        continue;
                    auto got = derivs(bs, t[static_cast<size_t>(i)], n, side);
                    for (int k = 0; k <= n; ++k)
                        for (int x = 0; x < 3; ++x)
                            EXPECT_NEAR(got[static_cast<size_t>(k)][static_cast<size_t>(x)],
                                        data[static_cast<size_t>(i)][static_cast<size_t>(k)]
                                            [static_cast<size_t>(x)],
                                        1e-9)
                                << "n " << n << " knot " << i << " order " << k;
                }
            if (n == 0 && m == 4) {
                // Halfway between two knots: halfway between the values.
                auto mid = derivs(bs, 0.35, 0, 1);
                for (int x = 0; x < 3; ++x)
                    EXPECT_NEAR(mid[0][static_cast<size_t>(x)],
                                0.5 * (data[0][0][static_cast<size_t>(x)] +
                                       data[1][0][static_cast<size_t>(x)]),
                                1e-12);
            }
            ag_spline_free(&bs);
        }
    }
    const double t2[2] = {1.0, 1.0};
    const double v[3] = {0, 0, 0};
    const double* one[1] = {v};
    const double* const* D2[2] = {one, one};
    EXPECT_EQ(ag_spline_hermite(2, 0, 3, t2, D2), nullptr); // knots not increasing
    EXPECT_EQ(ag_spline_hermite(1, 0, 3, t2, D2), nullptr);
}

// End derivatives into control points: a cubic's own derivatives at its
// start and at its end give back its control points; the given vectors get
// the replaced ones.
TEST(agEndData, EndDerivativesBecomeControlPoints) {
    const double knots[] = {0, 0, 0, 0.4, 1, 1, 1};
    const double pts[] = {0, 0, 0, 1, 2, 0, 2, -1, 1, 3, 1, 0, 4, 0, 2};
    for (int atEnd : {0, 1}) {
        int st = 0;
        AG_SPLINE* ref = ag_spline_from_data(3, 2, knots, 3, pts, 3, 0, &st);
        AG_SPLINE* bs = ag_spline_from_data(3, 2, knots, 3, pts, 3, 0, &st);
        ASSERT_NE(bs, nullptr);
        const int k = 3;
        auto d = derivs(ref, atEnd != 0 ? 1.0 : 0.0, k - 1, atEnd != 0 ? -1 : 1);
        std::vector<double*> V;
        for (auto& v : d)
            V.push_back(v.data());
        auto cps = controlPoints(bs);
        // Spoil the end control points first.
        for (int i = 0; i < k; ++i) {
            double* cp = atEnd != 0 ? cps[cps.size() - 1 - static_cast<size_t>(i)]
                                    : cps[static_cast<size_t>(i)];
            cp[0] += 10.0;
        }
        EXPECT_EQ(ag_spline_end_derivs_to_cvs(bs, k, V.data(), atEnd), 0);
        auto want = controlPoints(ref);
        for (size_t i = 0; i < cps.size(); ++i)
            for (int x = 0; x < 3; ++x)
                EXPECT_NEAR(cps[i][x], want[i][x], 1e-12) << atEnd << " cp " << i;
        // The spoilt points came back in V.
        EXPECT_NEAR(V[0][0], (atEnd != 0 ? want.back() : want.front())[0] + 10.0, 1e-12);
        EXPECT_EQ(ag_spline_end_derivs_to_cvs(bs, 5, nullptr, atEnd), 1);
        ag_spline_free(&bs);
        ag_spline_free(&ref);
    }
}

// A Bezier from a cubic's own end derivatives reproduces the cubic; with
// all four at the start no end data is needed; a spline of the wrong
// degree is refused untouched.
TEST(agEndData, BezierFromEndDerivativesReproducesACubic) {
    AG_SPLINE* ref = ag_spline_new_bezier(3, 0, 0, 3);
    auto refCps = controlPoints(ref);
    const double P[4][3] = {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {4, 0, 2}};
    for (int i = 0; i < 4; ++i)
        for (int x = 0; x < 3; ++x)
            refCps[static_cast<size_t>(i)][x] = P[i][x];
    auto s = derivs(ref, 0.0, 3, 1);
    auto e = derivs(ref, 1.0, 3, -1);
    const double* S[4] = {s[0].data(), s[1].data(), s[2].data(), s[3].data()};
    const double* E[4] = {e[0].data(), e[1].data(), e[2].data(), e[3].data()};
    for (int k : {2, 4}) {
        AG_SPLINE* bs = ag_bezier_from_end_derivs(nullptr, S, k == 4 ? nullptr : E, k, 3, 3);
        ASSERT_NE(bs, nullptr);
        auto cps = controlPoints(bs);
        for (int i = 0; i < 4; ++i)
            for (int x = 0; x < 3; ++x)
                EXPECT_NEAR(cps[static_cast<size_t>(i)][x], P[i][x], 1e-12) << k;
        ag_spline_free(&bs);
    }
    AG_SPLINE* quadratic = ag_spline_new_bezier(2, 0, 0, 3);
    EXPECT_EQ(ag_bezier_from_end_derivs(quadratic, S, E, 2, 3, 3), nullptr);
    ag_spline_free(&quadratic);
    ag_spline_free(&ref);
}

// The quarter circle of radius 1: legs 2 - sqrt(2) (three equal legs, so
// the cubic bulges out to 1 + 0.0178 at its middle and never inside); end
// normals along the chord give no directions.
TEST(agEndData, EqualLegCubicOfAQuarterCircle) {
    const double P0[3] = {1, 0, 0}, T0[3] = {0, 1, 0}, P3[3] = {0, 1, 0}, T1[3] = {-1, 0, 0};
    AG_SPLINE* bs = ag_cubic_equal_legs(P0, T0, P3, T1, 3);
    ASSERT_NE(bs, nullptr);
    auto cps = controlPoints(bs);
    EXPECT_NEAR(cps[1][1], 2.0 - std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(cps[2][0], 2.0 - std::sqrt(2.0), 1e-12);
    double worst = 0.0;
    for (int i = 0; i <= 200; ++i) {
        auto p = derivs(bs, i / 200.0, 0, 1);
        const double r = std::hypot(p[0][0], p[0][1]);
        EXPECT_GE(r, 1.0 - 1e-12);
        worst = std::max(worst, r - 1.0);
    }
    const double L = 2.0 - std::sqrt(2.0);
    EXPECT_NEAR(worst, std::sqrt(2.0) * (4.0 + 3.0 * L) / 8.0 - 1.0, 1e-12); // at the middle
    ag_spline_free(&bs);
    // The same from the end normals (radial): the chord made tangent.
    int status = -1;
    bs = ag_cubic_normals_chord(P0, P3, P0, P3, &status);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(controlPoints(bs)[1][1], 2.0 - std::sqrt(2.0), 1e-12);
    ag_spline_free(&bs);
    const double along[3] = {-1, 1, 0};
    EXPECT_EQ(ag_cubic_normals_chord(P0, P3, along, P3, &status), nullptr);
    EXPECT_EQ(status, 1);
    // Directions pointing away from each other: no positive leg.
    const double away[3] = {0, -1, 0};
    EXPECT_EQ(ag_cubic_equal_legs(P0, away, P3, away, 3), nullptr);
}
