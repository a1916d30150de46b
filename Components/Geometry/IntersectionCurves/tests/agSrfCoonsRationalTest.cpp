#include "Components/Geometry/IntersectionCurves/agSrfCoons.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

using V3 = std::array<double, 3>;

// A boundary as the test holds it: degree, the full clamped knot vector,
// control points and weights (all weights 1 and rational false for a
// polynomial curve).
struct Crv {
    int m;
    std::vector<double> knots;
    std::vector<V3> P;
    std::vector<double> w;
    bool rational;
};

// The test's own evaluation: Cox-de Boor basis functions, the weighted sum
// divided by the weight sum.
V3 crvEval(const Crv& c, double t) {
    const int m = c.m;
    const std::vector<double>& U = c.knots;
    const int nCp = static_cast<int>(c.P.size());
    int span = m;
    while (span + 1 < nCp && t >= U[static_cast<size_t>(span + 1)])
        ++span;
    std::vector<double> N(static_cast<size_t>(m + 1), 0.0), left(static_cast<size_t>(m + 1)),
        right(static_cast<size_t>(m + 1));
    N[0] = 1;
    for (int j = 1; j <= m; ++j) {
        left[static_cast<size_t>(j)] = t - U[static_cast<size_t>(span + 1 - j)];
        right[static_cast<size_t>(j)] = U[static_cast<size_t>(span + j)] - t;
        double saved = 0;
        for (int r = 0; r < j; ++r) {
            const double tmp = N[static_cast<size_t>(r)] / (right[static_cast<size_t>(r + 1)] +
                                                            left[static_cast<size_t>(j - r)]);
            N[static_cast<size_t>(r)] = saved + right[static_cast<size_t>(r + 1)] * tmp;
            saved = left[static_cast<size_t>(j - r)] * tmp;
        }
        N[static_cast<size_t>(j)] = saved;
    }
    V3 X{};
    double W = 0;
    for (int r = 0; r <= m; ++r) {
        const size_t i = static_cast<size_t>(span - m + r);
        const double b = N[static_cast<size_t>(r)] * c.w[i];
        W += b;
        for (int g = 0; g < 3; ++g)
            X[static_cast<size_t>(g)] += b * c.P[i][static_cast<size_t>(g)];
    }
    for (double& x : X)
        x /= W;
    return X;
}

AG_SPLINE* crvMake(const Crv& c) {
    std::vector<double> pts;
    for (size_t i = 0; i < c.P.size(); ++i) {
        pts.insert(pts.end(), c.P[i].begin(), c.P[i].end());
        if (c.rational)
            pts.push_back(c.w[i]);
    }
    const int n = static_cast<int>(c.P.size()) - c.m;
    // The kernel's knot array leaves out the outer pair of the clamped vector.
    const std::vector<double> inner(c.knots.begin() + 1, c.knots.end() - 1);
    int st = 0;
    return ag_spline_from_data(c.m, n, inner.data(), c.rational ? 4 : 3, pts.data(), 3,
                               c.rational ? 1 : 0, &st);
}

Crv crvReversed(const Crv& c) {
    Crv r = c;
    std::reverse(r.P.begin(), r.P.end());
    std::reverse(r.w.begin(), r.w.end());
    const double a = c.knots.front(), b = c.knots.back();
    for (size_t i = 0; i < c.knots.size(); ++i)
        r.knots[i] = a + b - c.knots[c.knots.size() - 1 - i];
    return r;
}

double dist(const V3& a, const V3& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

V3 srfAt(AG_SURFACE* s, double u, double v) {
    V3 P{};
    ag_srf_point(u, v, s, P.data());
    return P;
}

// Largest distance between the surface along one side of its domain and
// the curve, with the side's parameter mapped onto the curve's domain
// forwards or backwards.
double sideMiss(AG_SURFACE* s, int side, bool backwards, const Crv& c) {
    double u[2], v[2];
    ag_srf_domain(s, u, v);
    double worst = 0;
    const int samples = 40;
    for (int k = 0; k <= samples; ++k) {
        const double f = static_cast<double>(k) / samples;
        const double g = backwards ? 1 - f : f;
        const double t = c.knots.front() + g * (c.knots.back() - c.knots.front());
        double a = 0, b = 0;
        switch (side) {
        case 0:
            a = u[0] + f * (u[1] - u[0]), b = v[0];
            break;
        case 1:
            a = u[1], b = v[0] + f * (v[1] - v[0]);
            break;
        case 2:
            a = u[0] + f * (u[1] - u[0]), b = v[1];
            break;
        default:
            a = u[0], b = v[0] + f * (v[1] - v[0]);
            break;
        }
        worst = std::max(worst, dist(srfAt(s, a, b), crvEval(c, t)));
    }
    return worst;
}

const V3 kP00{0, 0, 0}, kP10{2, 0, 0}, kP11{2, 2, 0.5}, kP01{0, 2, 0};

Crv quad(V3 A, V3 M, V3 B, std::array<double, 3> w, double a = 0, double b = 1) {
    return {2, {a, a, a, b, b, b}, {A, M, B}, {w[0], w[1], w[2]}, true};
}

} // namespace

// Rational boundaries, alone or beside polynomial ones, in any order and
// orientation: the patch is rational and each of its four sides is one of
// the boundaries, point for point at 41 parameters (the side's parameter
// mapped linearly onto the curve's domain), measured against the curves
// evaluated here from their knots, points and weights. End weights other
// than 1, or unequal, and curves of several spans and of mixed degrees are
// met as exactly as arcs in standard form.
TEST(agSrfCoonsRational, BoundariesAreTheRationalCurves) {
    const Crv arc0 = quad(kP00, {1, -0.8, 0.3}, kP10, {1, std::sqrt(0.5), 1});
    const Crv arc1 = quad(kP10, {2.9, 1, 0.2}, kP11, {1, 0.6, 1});
    const Crv arc2 = quad(kP01, {1, 2.7, 0.4}, kP11, {1, 0.5, 1});
    const Crv arc3 = quad(kP00, {-0.6, 1, -0.2}, kP01, {1, 1.5, 1});
    const Crv line3{1, {0, 0, 1, 1}, {kP00, kP01}, {1, 1}, false};
    const Crv skew0 = quad(kP00, {1, -0.8, 0.3}, kP10, {2, 0.9, 0.5});
    const Crv skew1{3,
                    {0, 0, 0, 0, 2, 2, 2, 2},
                    {kP10, {2.5, 0.6, 0.1}, {2.6, 1.5, 0.3}, kP11},
                    {0.6, 1.3, 0.8, 1.7},
                    true};
    const Crv skew2 = quad(kP01, {1, 2.7, 0.4}, kP11, {0.4, 1, 3}, 0, 3);
    const Crv spans0{3,
                     {0, 0, 0, 0, 0.4, 1, 1, 1, 1},
                     {kP00, {0.4, -0.5, 0.2}, {1, -0.9, 0.4}, {1.6, -0.4, 0.1}, kP10},
                     {0.8, 1.4, 0.7, 1.9, 1.1},
                     true};
    const Crv spans2{2,
                     {0, 0, 0, 1, 2, 3, 3, 3},
                     {kP01, {0.3, 2.6, 0.1}, {1, 2.9, 0.6}, {1.7, 2.5, 0.4}, kP11},
                     {1.2, 0.7, 2.1, 0.9, 0.5},
                     true};
    struct Row {
        const char* what;
        std::vector<Crv> curves; // three for a three-sided patch
    };
    const Row rows[] = {
        {"arcs in standard form", {arc0, arc1, arc2, arc3}},
        {"arcs beside a line", {arc0, arc1, arc2, line3}},
        {"unequal end weights", {skew0, skew1, skew2, line3}},
        {"scrambled order and orientation",
         {crvReversed(skew2), skew0, crvReversed(arc3), crvReversed(skew1)}},
        {"several spans", {spans0, arc1, spans2, arc3}},
        {"three sides", {skew0, skew1, quad(kP00, {0.5, 1.5, 0.5}, kP11, {0.7, 1.8, 1.3})}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<AG_SPLINE*> in;
        for (const Crv& c : row.curves) {
            in.push_back(crvMake(c));
            ASSERT_NE(in.back(), nullptr);
            // The kernel reads the curve as this test does.
            for (double f : {0.0, 0.3, 0.77, 1.0}) {
                const double t = c.knots.front() + f * (c.knots.back() - c.knots.front());
                V3 X{};
                ag_eval_point(t, in.back(), X.data());
                ASSERT_LT(dist(X, crvEval(c, t)), 1e-14);
            }
        }
        const bool threeSided = in.size() == 3;
        AG_SPLINE* c4[4] = {in[0], in[1], in[2], threeSided ? nullptr : in[3]};
        AG_SURFACE* s = ag_srf_coons(c4);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->ratu != 0 || s->ratv != 0);
        std::array<bool, 4> used{};
        for (size_t k = 0; k < row.curves.size(); ++k) {
            SCOPED_TRACE(k);
            double best = HUGE_VAL;
            int bestSide = -1;
            for (int side = 0; side < 4; ++side)
                for (bool back : {false, true}) {
                    const double miss = sideMiss(s, side, back, row.curves[k]);
                    if (miss < best && !used[static_cast<size_t>(side)]) {
                        best = miss;
                        bestSide = side;
                    }
                }
            EXPECT_LT(best, 1e-12);
            ASSERT_GE(bestSide, 0);
            used[static_cast<size_t>(bestSide)] = true;
        }
        double u[2], v[2];
        ag_srf_domain(s, u, v);
        if (threeSided) {
            // The fourth side is one point, a pole.
            EXPECT_TRUE(s->poleu != 0 || s->polev != 0);
            const int side =
                static_cast<int>(std::find(used.begin(), used.end(), false) - used.begin());
            ASSERT_LT(side, 4);
            const V3 A = side == 0 || side == 3 ? srfAt(s, u[0], v[0]) : srfAt(s, u[1], v[1]);
            for (int k = 0; k <= 10; ++k) {
                const double f = k / 10.0;
                const V3 X = side == 0   ? srfAt(s, u[0] + f * (u[1] - u[0]), v[0])
                             : side == 1 ? srfAt(s, u[1], v[0] + f * (v[1] - v[0]))
                             : side == 2 ? srfAt(s, u[0] + f * (u[1] - u[0]), v[1])
                                         : srfAt(s, u[0], v[0] + f * (v[1] - v[0]));
                EXPECT_LT(dist(X, A), 1e-12);
            }
        }
        // Inside, the patch is finite and stays near the loop.
        for (int i = 1; i < 8; ++i)
            for (int j = 1; j < 8; ++j) {
                const V3 X = srfAt(s, u[0] + (u[1] - u[0]) * i / 8, v[0] + (v[1] - v[0]) * j / 8);
                for (double x : X)
                    EXPECT_TRUE(std::isfinite(x) && std::fabs(x) < 10);
            }
        // The inputs are unchanged.
        for (size_t k = 0; k < in.size(); ++k) {
            V3 X{};
            const Crv& c = row.curves[k];
            const double t = c.knots.front() + 0.3 * (c.knots.back() - c.knots.front());
            ag_eval_point(t, in[k], X.data());
            EXPECT_LT(dist(X, crvEval(c, t)), 1e-14);
            EXPECT_EQ(in[k]->rat, c.rational ? 1 : 0);
        }
        ag_srf_free(&s);
        for (AG_SPLINE*& x : in)
            ag_spline_free(&x);
    }
}

// Compatible rational pairs keep their parameters: the patch's side v = v0
// is p at the same u, v = v1 is q, u = u0 is s and u = u1 is r, whatever
// the weights at the corners. Weights far below 1 on both pairs would
// blend to a weight that is not positive inside: no patch.
TEST(agSrfCoonsRational, CompatiblePairsAndWeightsThatCannotBlend) {
    const Crv p = quad(kP00, {1, -0.8, 0.3}, kP10, {2, 0.9, 0.5});
    const Crv q = quad(kP01, {1, 2.7, 0.4}, kP11, {0.4, 1, 3});
    const Crv s = quad(kP00, {-0.6, 1, -0.2}, kP01, {1, 1.5, 1}, 0, 2);
    const Crv r = quad(kP10, {2.9, 1, 0.2}, kP11, {0.7, 0.6, 1.2}, 0, 2);
    AG_SPLINE* cp = crvMake(p);
    AG_SPLINE* cq = crvMake(q);
    AG_SPLINE* cs = crvMake(s);
    AG_SPLINE* cr = crvMake(r);
    AG_SURFACE* S = ag_srf_coons_compat(cp, cq, cs, cr);
    ASSERT_NE(S, nullptr);
    double u[2], v[2];
    ag_srf_domain(S, u, v);
    EXPECT_DOUBLE_EQ(u[0], 0);
    EXPECT_DOUBLE_EQ(u[1], 1);
    EXPECT_DOUBLE_EQ(v[0], 0);
    EXPECT_DOUBLE_EQ(v[1], 2);
    for (int k = 0; k <= 40; ++k) {
        const double t = k / 40.0, w = 2 * k / 40.0;
        EXPECT_LT(dist(srfAt(S, t, 0), crvEval(p, t)), 1e-12);
        EXPECT_LT(dist(srfAt(S, t, 2), crvEval(q, t)), 1e-12);
        EXPECT_LT(dist(srfAt(S, 0, w), crvEval(s, w)), 1e-12);
        EXPECT_LT(dist(srfAt(S, 1, w), crvEval(r, w)), 1e-12);
    }
    ag_srf_free(&S);
    for (AG_SPLINE* x : {cp, cq, cs, cr})
        ag_spline_free(&x);

    const Crv low0 = quad(kP00, {1, -0.8, 0.3}, kP10, {1, 0.05, 1});
    const Crv low1 = quad(kP10, {2.9, 1, 0.2}, kP11, {1, 0.05, 1});
    const Crv low2 = quad(kP01, {1, 2.7, 0.4}, kP11, {1, 0.05, 1});
    const Crv low3 = quad(kP00, {-0.6, 1, -0.2}, kP01, {1, 0.05, 1});
    AG_SPLINE* low[4] = {crvMake(low0), crvMake(low1), crvMake(low2), crvMake(low3)};
    EXPECT_EQ(ag_srf_coons(low), nullptr);
    for (AG_SPLINE*& x : low)
        ag_spline_free(&x);
}
