#include "Components/Geometry/Projection/agDerivAlgebra.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// A derivative list of n + 1 vectors of up to 3 values, linked as a chain.
struct DerivList {
    std::vector<std::array<double, 3>> v;
    std::vector<AG_OUT_NODE> nodes;
    explicit DerivList(int n) : v(static_cast<size_t>(n + 1)), nodes(static_cast<size_t>(n + 1)) {
        for (size_t k = 0; k < nodes.size(); ++k) {
            nodes[k].value = v[k].data();
            nodes[k].next = k + 1 < nodes.size() ? &nodes[k + 1] : nullptr;
            nodes[k].prev = k > 0 ? &nodes[k - 1] : nullptr;
        }
    }
    AG_OUT_NODE* head() { return nodes.data(); }
};

constexpr int kN = 4;
const double kPhi = std::atan(0.5);

// d^k/dt^k e^(2t) (cos t, sin t) = 5^(k/2) e^(2t) (cos(t + k phi), sin(t + k phi)).
std::array<double, 2> expTurnDeriv(double t, int k) {
    const double s = std::pow(5.0, k / 2.0) * std::exp(2 * t);
    return {s * std::cos(t + k * kPhi), s * std::sin(t + k * kPhi)};
}

} // namespace

TEST(DerivativeAlgebra, SquareRootsAndInverses) {
    const double f[3] = {1, 0, 2}; // t^2 + 1 at 0
    double g[3] = {9, 9, 9};
    ASSERT_EQ(ag_deriv_sqrt(f, g, 2), 0);
    EXPECT_DOUBLE_EQ(g[0], 1.0);
    EXPECT_DOUBLE_EQ(g[1], 0.0);
    EXPECT_DOUBLE_EQ(g[2], 1.0);
    const double x[5] = {0, 2, 0, 0, 0}; // x = 2t
    double inv[5] = {9, 9, 9, 9, 9};
    ASSERT_EQ(ag_deriv_inverse(x, inv, 4), 0);
    const double want[5] = {0, 0.5, 0, 0, 0};
    for (int k = 0; k < 5; ++k)
        EXPECT_DOUBLE_EQ(inv[k], want[k]) << k;
    // x = e^t at t = 0 has the inverse ln x at x = 1: 1, -1, 2, -6.
    const double e[5] = {1, 1, 1, 1, 1};
    ASSERT_EQ(ag_deriv_inverse(e, inv, 4), 0);
    const double ln[4] = {1, -1, 2, -6};
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(inv[k], ln[k - 1], 1e-14) << k;
    // Failure results: no root of a non-positive value, no inverse of a
    // stationary map, nothing written.
    const double neg[3] = {-1, 0, 0};
    double keep[3] = {7, 7, 7};
    EXPECT_EQ(ag_deriv_sqrt(neg, keep, 2), -1);
    EXPECT_EQ(keep[0], 7.0);
    const double flat[3] = {0, 0, 1};
    EXPECT_EQ(ag_deriv_inverse(flat, keep, 2), -1);
    EXPECT_EQ(keep[1], 7.0);
    EXPECT_EQ(ag_deriv_sqrt(f, g, -1), -1);
}

TEST(DerivativeAlgebra, ProductQuotientAndCompositionMatchClosedForms) {
    const double t = 0.35;
    // Product: e^(2t) times (cos t, sin t).
    double f[kN + 1];
    DerivList V(kN), out(kN);
    for (int k = 0; k <= kN; ++k) {
        f[k] = std::pow(2.0, k) * std::exp(2 * t);
        V.v[k] = {std::cos(t + k * M_PI / 2), std::sin(t + k * M_PI / 2), 0};
    }
    ag_deriv_product(f, V.head(), 2, out.head(), kN);
    for (int k = 0; k <= kN; ++k) {
        SCOPED_TRACE(k);
        const auto want = expTurnDeriv(t, k);
        EXPECT_NEAR(out.v[k][0], want[0], 1e-12 * std::fabs(want[0]) + 1e-12);
        EXPECT_NEAR(out.v[k][1], want[1], 1e-12 * std::fabs(want[1]) + 1e-12);
    }
    // Quotient: the product divided by e^(2t) gives (cos t, sin t) back.
    DerivList A(kN), q(kN);
    for (int k = 0; k <= kN; ++k) {
        const auto d = expTurnDeriv(t, k);
        A.v[k] = {d[0], d[1], 0};
    }
    ASSERT_EQ(ag_deriv_quotient(A.head(), 2, f, q.head(), kN), 0);
    for (int k = 0; k <= kN; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(q.v[k][0], std::cos(t + k * M_PI / 2), 1e-12);
        EXPECT_NEAR(q.v[k][1], std::sin(t + k * M_PI / 2), 1e-12);
    }
    const double zeroW[kN + 1] = {};
    EXPECT_EQ(ag_deriv_quotient(A.head(), 2, zeroW, q.head(), kN), -1);
    // Composition: e^s with s = x^2, i.e. e^(x^2).
    const double x = 0.7;
    const double ex = std::exp(x * x);
    double y[9], s[9] = {};
    for (double& d : y)
        d = ex;
    s[0] = x * x;
    s[1] = 2 * x;
    s[2] = 2;
    const double want[5] = {ex, 2 * x * ex, (2 + 4 * x * x) * ex, (12 * x + 8 * x * x * x) * ex,
                            (12 + 48 * x * x + 16 * x * x * x * x) * ex};
    for (int k = 0; k <= kN; ++k)
        EXPECT_NEAR(ag_deriv_compose(y, s, k), want[k], 1e-12 * want[k]) << k;
}

TEST(DerivativeAlgebra, CrossAndSquaredLengthOfAHelix) {
    // H(t) = (cos t, sin t, t): H . H = 1 + t^2, H' x H'' = (sin t, -cos t, 1).
    const double t = 0.8;
    DerivList H(3), Hd(2), C(2);
    for (int k = 0; k <= 3; ++k)
        H.v[k] = {std::cos(t + k * M_PI / 2), std::sin(t + k * M_PI / 2),
                  k == 0 ? t : (k == 1 ? 1.0 : 0.0)};
    double s[4];
    ag_deriv_dot_self(H.head(), 3, s, 3);
    const double wantS[4] = {1 + t * t, 2 * t, 2, 0};
    for (int k = 0; k <= 3; ++k)
        EXPECT_NEAR(s[k], wantS[k], 1e-14) << k;
    // Cross of H' and H'' as lists; (H' x H'')' = H' x H'''.
    for (int k = 0; k <= 2; ++k)
        Hd.v[k] = H.v[k + 1];
    DerivList Hdd(2);
    for (int k = 0; k <= 1; ++k)
        Hdd.v[k] = H.v[k + 2];
    Hdd.v[2] = {std::cos(t + 2 * M_PI), std::sin(t + 2 * M_PI), 0};
    ag_deriv_cross(Hd.head(), Hdd.head(), C.head(), 2);
    EXPECT_NEAR(C.v[0][0], std::sin(t), 1e-14);
    EXPECT_NEAR(C.v[0][1], -std::cos(t), 1e-14);
    EXPECT_NEAR(C.v[0][2], 1.0, 1e-14);
    EXPECT_NEAR(C.v[1][0], std::cos(t), 1e-14);
    EXPECT_NEAR(C.v[1][1], std::sin(t), 1e-14);
    EXPECT_NEAR(C.v[1][2], 0.0, 1e-14);
    EXPECT_NEAR(C.v[2][0], -std::sin(t), 1e-14);
    EXPECT_NEAR(C.v[2][1], std::cos(t), 1e-14);
    EXPECT_NEAR(C.v[2][2], 0.0, 1e-14);
}

TEST(DerivativeAlgebra, GraphCurvatureOfACircleIsTheInverseRadius) {
    for (double r : {0.5, 1.0, 4.0}) {
        SCOPED_TRACE(r);
        const double t = 0.6;
        DerivList C(kN);
        for (int k = 0; k <= kN; ++k)
            C.v[k] = {r * std::cos(t + k * M_PI / 2), r * std::sin(t + k * M_PI / 2), 0};
        const double Q[3] = {C.v[0][0], C.v[0][1], 0};
        const double X[3] = {-std::sin(t), std::cos(t), 0};  // tangent
        const double Y[3] = {-std::cos(t), -std::sin(t), 0}; // towards the centre
        double y[kN + 1], tt[kN + 1];
        ASSERT_EQ(ag_deriv_graph(C.head(), kN, Q, X, Y, y, tt, 3), 0);
        EXPECT_NEAR(y[0], 0.0, 1e-14);
        EXPECT_NEAR(y[1], 0.0, 1e-14);
        EXPECT_NEAR(y[2], 1.0 / r, 1e-12);
        // The circle as the graph r - sqrt(r^2 - x^2): y''' = 0, y'''' = 3 / r^3.
        EXPECT_NEAR(y[3], 0.0, 1e-12);
        EXPECT_NEAR(y[4], 3.0 / (r * r * r), 1e-10);
        EXPECT_NEAR(tt[1], 1.0 / r, 1e-14);
        // Along the normal the curve is stationary in X: no graph.
        EXPECT_EQ(ag_deriv_graph(C.head(), kN, Q, Y, X, y, tt, 3), -1);
    }
}

TEST(DerivativeAlgebra, FootPointOfACircleOverALine) {
    // The circle of radius 2 about the origin followed over the x axis:
    // P(s(tau)) = (tau, sqrt(4 - tau^2)); at tau = 1 its derivatives are
    // (1, -1/sqrt 3) and (0, -4 / 3^1.5).
    const double s = M_PI / 3;
    DerivList P(2), Q(3), R(2);
    for (int k = 0; k <= 2; ++k)
        P.v[k] = {2 * std::cos(s + k * M_PI / 2), 2 * std::sin(s + k * M_PI / 2), 0};
    Q.v[0] = {1, 0, 0};
    Q.v[1] = {1, 0, 0};
    int status = 9;
    ag_deriv_list_reparam(P.head(), Q.head(), R.head(), 2, 3, 1, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(R.v[0][0], 1.0, 1e-14);
    EXPECT_NEAR(R.v[0][1], std::sqrt(3.0), 1e-14);
    EXPECT_NEAR(R.v[1][0], 1.0, 1e-14);
    EXPECT_NEAR(R.v[1][1], -1 / std::sqrt(3.0), 1e-14);
    EXPECT_NEAR(R.v[2][0], 0.0, 1e-14);
    EXPECT_NEAR(R.v[2][1], -4 / std::pow(3.0, 1.5), 1e-14);
    // A reference tangent across the curve's tangent gives no foot point,
    // and other modes are refused.
    DerivList Perp(3);
    Perp.v[1] = {0, 0, 1};
    ag_deriv_list_reparam(P.head(), Perp.head(), R.head(), 2, 3, 1, &status);
    EXPECT_EQ(status, 1);
    ag_deriv_list_reparam(P.head(), Q.head(), R.head(), 2, 3, 2, &status);
    EXPECT_EQ(status, 1);
}
