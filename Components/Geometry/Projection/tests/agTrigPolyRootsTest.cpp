/*
 * Checks the solver that finds angles t where P(cos t) + sin t Q(cos t) vanishes, with
 * coefficients in ascending order. Squaring away the sine gives P^2 - (1 - c^2) Q^2 in c = cos t,
 * so the results also include zeros of P - sin t Q. Closed forms fix the exact lists, while random
 * pairs are compared with two independent references: eigenvalue roots of the squared polynomial
 * and sign changes of the original function.
 */
#include "Components/Geometry/Projection/agTrigPolyRoots.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Horner's scheme from the highest coefficient down: {-1, 0, 2} gives 2x^2 - 1. An empty vector
// gives 0.
double tpEval(const std::vector<double>& c, double x) {
    double v = 0.0;
    for (size_t i = c.size(); i-- > 0;)
        v = v * x + c[i];
    return v;
}

double tpTrig(const std::vector<double>& P, const std::vector<double>& Q, double t) {
    return tpEval(P, std::cos(t)) + std::sin(t) * tpEval(Q, std::cos(t));
}

// Degrees are passed as size - 1, so an empty vector means degree -1. A failed call becomes the
// single entry -1, which lets a case expect failure in the same list as angles. The spare element
// keeps the buffer non-empty even for a maximum of 0.
std::vector<double> tpRoots(const std::vector<double>& P, const std::vector<double>& Q) {
    std::vector<double> out(
        static_cast<size_t>(ag_trig_poly_roots_max(int(P.size()) - 1, int(Q.size()) - 1)) + 1);
    const int n =
        ag_trig_poly_roots(P.data(), int(P.size()) - 1, Q.data(), int(Q.size()) - 1, out.data());
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    if (n < 0)
        out.push_back(-1.0);
    return out;
}

} // namespace

TEST(agTrigPolyRoots, ClosedForms) {
    const double pi = M_PI;
    struct Case {
        const char* name;
        std::vector<double> P, Q, angles;
    };
    // For sin t = 1/2 the squared form is 0.25 - (1 - c^2) = 0, so c is plus or minus sqrt(3)/2.
    // Each cosine belongs to two angles, which gives four, including 7 pi/6 and 11 pi/6 where sin
    // t is -1/2. At c = 1 or c = -1 the two angles coincide and are listed once.
    const Case cases[] = {
        {"cos t = 0", {0, 1}, {}, {pi / 2, 3 * pi / 2}},
        // cos t - sin t: the squared form also holds cos t + sin t = 0.
        {"cos t = sin t", {0, 1}, {-1}, {pi / 4, 3 * pi / 4, 5 * pi / 4, 7 * pi / 4}},
        {"sin t = 1/2", {-0.5}, {1}, {pi / 6, 5 * pi / 6, 7 * pi / 6, 11 * pi / 6}},
        {"cos t = 1, once", {-1, 1}, {}, {0}},
        {"cos t = -1, once", {1, 1}, {}, {pi}},
        {"cos 2t = 0", {-1, 0, 2}, {}, {pi / 4, 3 * pi / 4, 5 * pi / 4, 7 * pi / 4}},
        {"no root: 2 + cos t", {2, 1}, {}, {}},
        {"zero polynomial", {0, 0}, {0}, {-1}},
        {"empty P, sin t = 0", {}, {1}, {0, pi}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> got = tpRoots(c.P, c.Q);
        ASSERT_EQ(got.size(), c.angles.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.angles[i], 1e-12) << i;
    }
    double out[4];
    const double nan = std::nan("");
    // A NaN coefficient is refused, and so is a null P with degree 2. A null Q is fine here, as
    // degree -1 marks it as empty.
    EXPECT_EQ(ag_trig_poly_roots(&nan, 0, nullptr, -1, out), -1);
    EXPECT_EQ(ag_trig_poly_roots(nullptr, 2, nullptr, -1, out), -1);
}

// Random quartic/cubic pairs, the shape the torus constructions hand in:
// every sign change of P(cos t) + sin t Q(cos t) on a fine grid is among
// the angles, and the cosines match the real roots in [-1, 1] of the
// companion matrix of P^2 - (1 - c^2) Q^2.
TEST(agTrigPolyRoots, RandomPairsAgainstCompanionMatrixAndSampling) {
    // The fixed seed makes every run test the same 60 pairs, so a failing round can be repeated.
    std::mt19937 rng(1307);
    std::uniform_real_distribution<double> coef(-1.0, 1.0);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::vector<double> P(5), Q(4);
        for (double& x : P)
            x = coef(rng);
        for (double& x : Q)
            x = coef(rng);
        const std::vector<double> got = tpRoots(P, Q);
        ASSERT_TRUE(std::is_sorted(got.begin(), got.end()));
        // Squared polynomial and its companion-matrix roots.
        std::vector<double> S(9, 0.0);
        // S collects P^2 - Q^2 + c^2 Q^2. Its highest index is 4 + 4 = 3 + 3 + 2 = 8, hence nine
        // coefficients.
        for (size_t i = 0; i < P.size(); ++i)
            for (size_t j = 0; j < P.size(); ++j)
                S[i + j] += P[i] * P[j];
        for (size_t i = 0; i < Q.size(); ++i)
            for (size_t j = 0; j < Q.size(); ++j) {
                S[i + j] -= Q[i] * Q[j];
                S[i + j + 2] += Q[i] * Q[j];
            }
        std::vector<double> ref;
        // Only real roots in [-1, 1] are cosines of real angles; the small imaginary bound allows
        // for rounding in the eigenvalues.
        for (const auto& z : agalgtest::eigenPolynomialRoots(S))
            if (std::fabs(z.imag()) < 1e-9 && std::fabs(z.real()) <= 1.0)
                ref.push_back(z.real());
        std::vector<double> cosines;
        for (double t : got)
            cosines.push_back(std::cos(t));
        // The check runs one way: each reference root needs a returned cosine within 1e-8.
        for (double c : ref) {
            double best = 1e9;
            for (double x : cosines)
                best = std::min(best, std::fabs(x - c));
            EXPECT_LT(best, 1e-8) << "cosine " << c;
        }
        // Sign changes of the trigonometric polynomial itself.
        const int steps = 20000;
        // The grid step is about 3.1e-4. Two zeros inside one step leave the sign unchanged and
        // are passed over, so this finds sign changes between grid points only.
        for (int i = 0; i < steps; ++i) {
            double a = 2 * M_PI * i / steps, b = 2 * M_PI * (i + 1) / steps;
            double fa = tpTrig(P, Q, a);
            if ((fa > 0) == (tpTrig(P, Q, b) > 0))
                continue;
            // Bisection keeps a on the side with the sign of fa, so fa need not be computed again.
            // Eighty halvings shrink the step to the resolution of a double.
            for (int k = 0; k < 80; ++k) {
                const double m = (a + b) / 2;
                if ((tpTrig(P, Q, m) > 0) == (fa > 0))
                    a = m;
                else
                    b = m;
            }
            double best = 1e9;
            // Compares angles rather than cosines, so a root with the right cosine but the wrong
            // sign of sin t does not pass.
            for (double t : got)
                best = std::min(best, std::fabs(t - a));
            EXPECT_LT(best, 1e-9) << "zero at " << a;
        }
    }
}
