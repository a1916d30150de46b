/*
 * Checks the cubic spline interpolation solvers against answers known by other means. The
 * coefficient rows are compared with exact fractions, the open solve with a spline whose control
 * points are known, and the cyclic solve with a dense LAPACK solution. The last test feeds systems
 * that cannot be solved and expects an error report. The helpers build the splines and the node
 * chains that the solvers overwrite with their solution.
 */
#include "Components/Geometry/Projection/agC2Cubic.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <lapacke.h>
#include <random>
#include <vector>

namespace {

// A clamped cubic over the given interior knots of [0, b] with the given
// control points (3-D), or with zero points when none are given.
AG_SPLINE* c2Cubic(const std::vector<double>& interior, double b, const std::vector<double>* pts) {
    // The end knots are stored three times each. Interior knots {1, 2, 3} with b = 4 give 9 knots,
    // 4 spans and 4 + 3 = 7 control points, so pts must hold 21 doubles.
    std::vector<double> knots = {0, 0, 0};
    knots.insert(knots.end(), interior.begin(), interior.end());
    knots.insert(knots.end(), {b, b, b});
    const int spans = static_cast<int>(interior.size()) + 1;
    std::vector<double> zero(static_cast<size_t>(3 * (spans + 3)), 0.0);
    int status = 0;
    AG_SPLINE* bs = ag_spline_from_data(3, spans, knots.data(), 3,
                                        pts != nullptr ? pts->data() : zero.data(), 3, 0, &status);
    // ASSERT cannot be used in a function that returns a value, so callers test the pointer
    // themselves. They also free the spline.
    EXPECT_EQ(status, 0);
    return bs;
}

// Points as a chain of control nodes.
struct PointChain {
    // The nodes point into p, so neither vector may be resized, and a copied chain would still
    // refer to the points of the original.
    std::vector<std::array<double, 3>> p;
    std::vector<AG_CNODE> nodes;
    explicit PointChain(size_t n) : p(n), nodes(n) {
        for (size_t k = 0; k < n; ++k) {
            nodes[k].next = k + 1 < n ? &nodes[k + 1] : nullptr;
            nodes[k].prev = k > 0 ? &nodes[k - 1] : nullptr;
            nodes[k].Pw = p[k].data();
            nodes[k].t = nullptr;
        }
    }
    AG_CNODE* head() { return nodes.data(); }
};

} // namespace

TEST(C2Cubic, CoefficientsAtAClampedStartAndInside) {
    AG_SPLINE* bs = c2Cubic({1, 2, 3}, 4, nullptr);
    ASSERT_NE(bs, nullptr);
    double a[3], b[3], g[3];
    int err = 0;
    // Each row holds the values at an interior knot of the three cubic basis functions that are
    // not zero there, so it sums to 1. At knot 1 the clamped start shifts them to 1/4 + 7/12 +
    // 1/6; at knot 2 they are the uniform 1/6 + 2/3 + 1/6.
    ag_c2_coeffs_clamped(3, bs->node0, a, b, g, &err);
    EXPECT_EQ(err, 0);
    EXPECT_DOUBLE_EQ(a[0], 1.0 / 4);
    EXPECT_DOUBLE_EQ(b[0], 7.0 / 12);
    EXPECT_DOUBLE_EQ(g[0], 1.0 / 6);
    EXPECT_DOUBLE_EQ(a[1], 1.0 / 6);
    EXPECT_DOUBLE_EQ(b[1], 2.0 / 3);
    EXPECT_DOUBLE_EQ(g[1], 1.0 / 6);
    ag_spline_free(&bs);
}

TEST(C2Cubic, InterpolationReproducesAKnownCubic) {
    // n interior points (n = 1 is solved without the tridiagonal sweep).
    const std::vector<std::vector<double>> interiors = {
        {0.7}, {0.5, 1.75}, {0.4, 1.0, 1.3, 2.2, 3.1}};
    // The fixed seed repeats the same control points on each run.
    std::mt19937 rng(2303);
    std::uniform_real_distribution<double> coord(-2, 2);
    for (const auto& interior : interiors) {
        const int n = static_cast<int>(interior.size());
        SCOPED_TRACE(n);
        const double b = interior.back() + 0.8;
        std::vector<double> pts(static_cast<size_t>(3 * (n + 4)));
        for (double& x : pts)
            x = coord(rng);
        AG_SPLINE* known = c2Cubic(interior, b, &pts);
        AG_SPLINE* fit = c2Cubic(interior, b, nullptr);
        ASSERT_NE(known, nullptr);
        ASSERT_NE(fit, nullptr);
        double P[3], D0[3], Q[3], D1[3];
        ASSERT_GE(ag_eval_deriv(0.0, known, P, D0), 0);
        ASSERT_GE(ag_eval_deriv_left(b, known, Q, D1), 0);
        // Two end points, two end tangents and n interior points make n + 4 conditions for n + 4
        // control points. The fit is therefore unique and must return the known spline.
        ag_c2_set_both_end_tangents(fit, P, D0, Q, D1);
        PointChain data(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            ASSERT_GE(ag_eval_point(interior[static_cast<size_t>(i)], known,
                                    data.p[static_cast<size_t>(i)].data()),
                      0);
        fit->node = fit->node0;
        // Starting from -1 shows that the solver itself writes the 0.
        int err = -1;
        ag_c2_solve_open(fit, n, data.head(), 1, 1, &err);
        EXPECT_EQ(err, 0);
        AG_CNODE* a = known->node0;
        AG_CNODE* c = fit->node0;
        // The tolerance is relative for coordinates above 1 in size and absolute below, so values
        // near zero do not demand impossible accuracy.
        for (int i = 0; i < n + 4; ++i, a = a->next, c = c->next)
            for (int g = 0; g < 3; ++g)
                EXPECT_NEAR(c->Pw[g], a->Pw[g], 1e-12 * std::max(1.0, std::fabs(a->Pw[g])))
                    << "control point " << i;
        ag_spline_free(&known);
        ag_spline_free(&fit);
    }
}

TEST(C2Cubic, CyclicSystemsAgreeWithADenseSolve) {
    std::mt19937 rng(2304);
    // The diagonal is at least 0.8 and the two other entries of a row add up to less than 0.6, so
    // each matrix is diagonally dominant and has a unique solution.
    std::uniform_real_distribution<double> off(0.05, 0.3), diag(0.8, 1.2), rhs(-1, 1);
    for (int n : {3, 5, 8}) {
        SCOPED_TRACE(n);
        std::vector<double> al(n), be(n), ga(n);
        for (int i = 0; i < n; ++i) {
            al[i] = off(rng);
            be[i] = diag(rng);
            ga[i] = off(rng);
        }
        std::vector<double> M(static_cast<size_t>(n * n), 0.0), B(static_cast<size_t>(n * 3));
        PointChain X(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // The neighbours wrap round: for n = 5, row 0 has its al entry in column 4 and row 4
            // its ga entry in column 0.
            M[static_cast<size_t>(i * n + (i + n - 1) % n)] += al[i];
            M[static_cast<size_t>(i * n + i)] += be[i];
            M[static_cast<size_t>(i * n + (i + 1) % n)] += ga[i];
            for (int g = 0; g < 3; ++g)
                B[static_cast<size_t>(i * 3 + g)] = X.p[static_cast<size_t>(i)][g] = rhs(rng);
        }
        std::vector<lapack_int> ipiv(static_cast<size_t>(n));
        // The dense solve replaces B by its solution, and the cyclic solver does the same to the
        // points of X, so the two can be compared directly.
        ASSERT_EQ(LAPACKE_dgesv(LAPACK_ROW_MAJOR, n, 3, M.data(), n, ipiv.data(), B.data(), 3), 0);
        int err = 0;
        ag_tridiag_solve_cyclic(n, al.data(), be.data(), ga.data(), X.head(), 3, &err);
        EXPECT_EQ(err, 0);
        for (int i = 0; i < n; ++i)
            for (int g = 0; g < 3; ++g)
                EXPECT_NEAR(X.p[static_cast<size_t>(i)][g], B[static_cast<size_t>(i * 3 + g)],
                            1e-12);
    }
    // Two unknowns make no cyclic system: everything stays as it was.
    double al[2] = {0.2, 0.3}, be[2] = {1, 1}, ga[2] = {0.1, 0.4};
    // With two unknowns the previous and the next neighbour are the same one. The call must leave
    // the coefficients and points alone and report no error.
    PointChain X(2);
    X.p[0] = {1, 2, 3};
    X.p[1] = {4, 5, 6};
    int err = 0;
    ag_tridiag_solve_cyclic(2, al, be, ga, X.head(), 3, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(al[1], 0.3);
    EXPECT_EQ(be[0], 1.0);
    EXPECT_EQ(ga[1], 0.4);
    EXPECT_EQ(X.p[0][0], 1.0);
    EXPECT_EQ(X.p[1][2], 6.0);
}

TEST(C2Cubic, DegenerateSystemsReportInsteadOfDividingByZero) {
    // With all coefficients zero the first pivot is already zero. The solver must set err and
    // still leave finite numbers in the points.
    double al[3] = {0, 0, 0}, be[3] = {0, 0, 0}, ga[3] = {0, 0, 0};
    PointChain X(3);
    X.p[0] = {1, 1, 1};
    int err = 0;
    ag_tridiag_solve(3, al, be, ga, X.head(), 3, &err);
    EXPECT_NE(err, 0);
    for (const auto& p : X.p)
        for (double x : p)
            EXPECT_TRUE(std::isfinite(x));
    // A chain shorter than the system is refused.
    err = 0;
    // A diagonal of ones rules out a zero pivot as the cause. The chain starts at its last node,
    // so it offers one node for three unknowns.
    double be2[3] = {1, 1, 1};
    ag_tridiag_solve(3, al, be2, ga, X.nodes.data() + 2, 3, &err);
    EXPECT_NE(err, 0);
}
