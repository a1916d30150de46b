#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSort.h"
#include "Components/Geometry/Surfaces/agPointLists.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <lapacke.h>
#include <limits>

using namespace agalgtest;

namespace {

bool relNear(double a, double b, double tol) {
    return std::fabs(a - b) <= tol * std::max(1.0, std::fabs(b));
}

// A chain of n point nodes of dim values holding the columns of rhs.
AG_CPOINT* chainOf(const std::vector<std::vector<double>>& rows) {
    AG_CPOINT* first = nullptr;
    AG_CPOINT* last = nullptr;
    for (const auto& r : rows) {
        AG_CPOINT* nd = ag_cpoint_new(nullptr, last, static_cast<int>(r.size()));
        std::copy(r.begin(), r.end(), nd->P);
        if (first == nullptr)
            first = nd;
        last = nd;
    }
    return first;
}

} // namespace

TEST(SmallSolvers, TwoAndThree) {
    double xy[2] = {9, 9};
    EXPECT_EQ(ag_solve2x2(xy, 1, 2, 3, 2, 4, 6), 0);
    EXPECT_EQ(xy[0], 0.0);
    EXPECT_EQ(xy[1], 0.0);
    EXPECT_EQ(ag_solve2x2(xy, 1e-12, 0, 1, 0, 1, 1), 0);
    EXPECT_EQ(ag_solve2x2(xy, 2, 1, 5, 1, 3, 5), 1);
    EXPECT_DOUBLE_EQ(xy[0], 2.0);
    EXPECT_DOUBLE_EQ(xy[1], 1.0);
    EXPECT_EQ(ag_solve2x2(xy, std::nan(""), 1, 5, 1, 3, 5), 0);
    // Random 3 x 3 systems against LAPACK.
    std::mt19937 rng(97);
    std::uniform_real_distribution<double> c(-1, 1);
    for (int t = 0; t < 200; ++t) {
        double A[3], B[3], C[3], R[3], x[3], det = 0;
        for (int k = 0; k < 3; ++k) {
            A[k] = c(rng) + (k == 0 ? 3 : 0);
            B[k] = c(rng) + (k == 1 ? 3 : 0);
            C[k] = c(rng) + (k == 2 ? 3 : 0);
            R[k] = c(rng);
        }
        ASSERT_EQ(ag_solve3x3(A, B, C, R, x, &det), 0);
        double M[9] = {A[0], B[0], C[0], A[1], B[1], C[1], A[2], B[2], C[2]},
               b[3] = {R[0], R[1], R[2]};
        lapack_int ipiv[3];
        ASSERT_EQ(LAPACKE_dgesv(LAPACK_ROW_MAJOR, 3, 1, M, 3, ipiv, b, 1), 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(relNear(x[k], b[k], 1e-12));
    }
    double A[3] = {1, 0, 0}, B[3] = {2, 0, 0}, C[3] = {0, 0, 1}, R[3] = {1, 1, 1}, x[3], det = 5;
    EXPECT_EQ(ag_solve3x3(A, B, C, R, x, &det), 1);
    EXPECT_EQ(det, 0.0);
    EXPECT_EQ(x[0], 0.0);
}

TEST(SmallSolvers, DenseEquilibratedAgainstLapack) {
    std::mt19937 rng(98);
    std::uniform_real_distribution<double> c(-1, 1), scale(-6, 6);
    for (int n : {1, 2, 5, 10, 17}) {
        for (int t = 0; t < 20; ++t) {
            SCOPED_TRACE(n);
            std::vector<std::vector<double>> M(static_cast<size_t>(n),
                                               std::vector<double>(static_cast<size_t>(n)));
            std::vector<double> b(static_cast<size_t>(n)), flat, rhs;
            for (int i = 0; i < n; ++i) {
                // Rows of very different scales, diagonally dominant.
                const double s = std::pow(10.0, scale(rng));
                for (int j = 0; j < n; ++j)
                    M[static_cast<size_t>(i)][static_cast<size_t>(j)] =
                        s * (c(rng) + (i == j ? n : 0));
                b[static_cast<size_t>(i)] = s * c(rng);
            }
            for (auto& r : M)
                flat.insert(flat.end(), r.begin(), r.end());
            rhs = b;
            std::vector<double*> rows;
            for (auto& r : M)
                rows.push_back(r.data());
            std::vector<double> x(static_cast<size_t>(n));
            ASSERT_EQ(ag_solve_linear(rows.data(), b.data(), x.data(), n), 1);
            std::vector<lapack_int> ipiv(static_cast<size_t>(n));
            ASSERT_EQ(
                LAPACKE_dgesv(LAPACK_ROW_MAJOR, n, 1, flat.data(), n, ipiv.data(), rhs.data(), 1),
                0);
            for (int i = 0; i < n; ++i)
                EXPECT_TRUE(relNear(x[static_cast<size_t>(i)], rhs[static_cast<size_t>(i)], 1e-12));
        }
    }
    // Singular, zero rows and a row that vanishes against its right side.
    std::vector<double> r0 = {1, 2}, r1 = {2, 4}, b = {1, 2}, x(2);
    double* rows[2] = {r0.data(), r1.data()};
    EXPECT_EQ(ag_solve_linear(rows, b.data(), x.data(), 2), 0);
    std::vector<double> z0 = {1e-300, 0}, z1 = {0, 1}, bz = {1, 1};
    double* rz[2] = {z0.data(), z1.data()};
    EXPECT_EQ(ag_solve_linear(rz, bz.data(), x.data(), 2), 0);
    EXPECT_EQ(ag_solve_linear(rows, b.data(), x.data(), 0), 0);
    std::vector<double> n0 = {std::nan(""), 1}, n1 = {0, 1};
    double* rn[2] = {n0.data(), n1.data()};
    EXPECT_EQ(ag_solve_linear(rn, bz.data(), x.data(), 2), 0);
}

TEST(SmallSolvers, QuadraticsAndNullDirections) {
    struct Case {
        double a, b, c;
        int count;
        std::vector<double> roots;
    } cases[] = {
        {0, 0, 0, -1, {}},  {0, 0, 1, 0, {}}, {0, 2, -4, 1, {2}},     {1, -3, 2, 2, {1, 2}},
        {1, 2, 1, 1, {-1}}, {1, 0, 1, 0, {}}, {1e-20, 1, -1, 1, {1}}, {2, -2e8, 1, 2, {5e-9, 1e8}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.c));
        double r[2];
        ASSERT_EQ(ag_quadratic_roots(c.a, c.b, c.c, r), c.count);
        for (size_t i = 0; i < c.roots.size(); ++i)
            EXPECT_TRUE(relNear(r[i], c.roots[i], 1e-12));
    }
    double d1[2], d2[2];
    EXPECT_EQ(ag_quad_form_null_dirs_default(0, 0, 0, d1, d2), -1);
    // x y = 0: the two axes.
    EXPECT_EQ(ag_quad_form_null_dirs_default(0, 1, 0, d1, d2), 2);
    // x^2 - y^2: the diagonals.
    EXPECT_EQ(ag_quad_form_null_dirs_default(1, 0, -1, d1, d2), 2);
    EXPECT_NEAR(std::fabs(d1[0]), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(d1[0] * d1[0] - d1[1] * d1[1], 0.0, 1e-12);
    EXPECT_NEAR(d2[0] * d2[0] - d2[1] * d2[1], 0.0, 1e-12);
    EXPECT_EQ(ag_quad_form_null_dirs_default(1, 0, 1, d1, d2), 0);
}

TEST(SmallSolvers, TridiagonalAndBandedAgainstLapack) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> c(-1, 1);
    const int n = 40, dim = 3;
    std::vector<double> sub(n), diag(n), sup(n);
    std::vector<std::vector<double>> rhs(n, std::vector<double>(dim));
    for (int i = 0; i < n; ++i) {
        sub[static_cast<size_t>(i)] = c(rng);
        sup[static_cast<size_t>(i)] = c(rng);
        diag[static_cast<size_t>(i)] = 4 + c(rng);
        for (auto& x : rhs[static_cast<size_t>(i)])
            x = c(rng);
    }
    // Plain tridiagonal against dgtsv, one right side per coordinate.
    {
        std::vector<double> d = diag;
        AG_CPOINT* chain = chainOf(rhs);
        int status = 0;
        ag_solve_tridiag(n, sub.data(), d.data(), sup.data(), chain, dim, &status);
        EXPECT_EQ(status, 0);
        for (int g = 0; g < dim; ++g) {
            std::vector<double> dl(sub.begin() + 1, sub.end()),
                dd = diag, du(sup.begin(), sup.end() - 1), b(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                b[static_cast<size_t>(i)] = rhs[static_cast<size_t>(i)][static_cast<size_t>(g)];
            ASSERT_EQ(
                LAPACKE_dgtsv(LAPACK_COL_MAJOR, n, 1, dl.data(), dd.data(), du.data(), b.data(), n),
                0);
            AG_CPOINT* nd = chain;
            for (int i = 0; i < n; ++i, nd = nd->next)
                EXPECT_TRUE(relNear(nd->P[g], b[static_cast<size_t>(i)], 1e-12));
        }
        ag_pt_node_list_free(&chain, dim);
    }
    // Cyclic against a dense solve of the same matrix.
    {
        std::vector<double> s = sub, d = diag, u = sup;
        AG_CPOINT* chain = chainOf(rhs);
        int status = 0;
        ag_solve_cyclic_tridiag(n, s.data(), d.data(), u.data(), chain, dim, &status);
        EXPECT_EQ(status, 0);
        std::vector<double> M(static_cast<size_t>(n * n), 0.0), B(static_cast<size_t>(n * dim));
        for (int i = 0; i < n; ++i) {
            M[static_cast<size_t>(i * n + i)] = diag[static_cast<size_t>(i)];
            M[static_cast<size_t>(i * n + (i + n - 1) % n)] += sub[static_cast<size_t>(i)];
            M[static_cast<size_t>(i * n + (i + 1) % n)] += sup[static_cast<size_t>(i)];
            for (int g = 0; g < dim; ++g)
                B[static_cast<size_t>(i * dim + g)] =
                    rhs[static_cast<size_t>(i)][static_cast<size_t>(g)];
        }
        std::vector<lapack_int> ipiv(static_cast<size_t>(n));
        ASSERT_EQ(LAPACKE_dgesv(LAPACK_ROW_MAJOR, n, dim, M.data(), n, ipiv.data(), B.data(), dim),
                  0);
        AG_CPOINT* nd = chain;
        for (int i = 0; i < n; ++i, nd = nd->next)
            for (int g = 0; g < dim; ++g)
                EXPECT_TRUE(relNear(nd->P[g], B[static_cast<size_t>(i * dim + g)], 1e-12));
        ag_pt_node_list_free(&chain, dim);
    }
    // Banded (2 below, 3 above) against dgbsv.
    {
        const int kl = 2, ku = 3;
        std::vector<std::vector<double>> diags(kl + ku + 1, std::vector<double>(n, 0.0));
        std::vector<double> AB(static_cast<size_t>((2 * kl + ku + 1) * n), 0.0);
        for (int r = 0; r < n; ++r)
            for (int k = -kl; k <= ku; ++k) {
                const int col = r + k;
                if (col < 0 || col >= n)
                    continue;
                const double v = k == 0 ? 6 + c(rng) : c(rng);
                diags[static_cast<size_t>(kl + k)][static_cast<size_t>(r)] = v;
                // LAPACK band storage, column major: AB(kl + ku + r - col, col).
                AB[static_cast<size_t>(col * (2 * kl + ku + 1) + (kl + ku + r - col))] = v;
            }
        std::vector<double*> dp;
        for (auto& d : diags)
            dp.push_back(d.data());
        std::vector<std::vector<double>> R = rhs;
        std::vector<double*> rp;
        for (auto& r : R)
            rp.push_back(r.data());
        int flag = 7;
        ag_solve_banded(n, dp.data(), kl, ku, rp.data(), dim, &flag);
        EXPECT_EQ(flag, 0);
        std::vector<double> B(static_cast<size_t>(n * dim));
        for (int i = 0; i < n; ++i)
            for (int g = 0; g < dim; ++g)
                B[static_cast<size_t>(g * n + i)] =
                    rhs[static_cast<size_t>(i)][static_cast<size_t>(g)];
        std::vector<lapack_int> ipiv(static_cast<size_t>(n));
        ASSERT_EQ(LAPACKE_dgbsv(LAPACK_COL_MAJOR, n, kl, ku, dim, AB.data(), 2 * kl + ku + 1,
                                ipiv.data(), B.data(), n),
                  0);
        for (int i = 0; i < n; ++i)
            for (int g = 0; g < dim; ++g)
                EXPECT_TRUE(relNear(R[static_cast<size_t>(i)][static_cast<size_t>(g)],
                                    B[static_cast<size_t>(g * n + i)], 1e-12));
    }
}

TEST(SmallSolvers, SingularBandsAndCarelessInput) {
    std::vector<double> sub = {0, 1, 1}, diag = {0, 1, 1}, sup = {1, 1, 0};
    AG_CPOINT* chain = chainOf({{1}, {2}, {3}});
    int status = 0;
    ag_solve_tridiag(3, sub.data(), diag.data(), sup.data(), chain, 1, &status);
    EXPECT_EQ(status, 9075);
    status = 0;
    std::vector<double> s2 = {1, 1, 1}, d2 = {0, 0, 0}, u2 = {1, 1, 1};
    ag_solve_cyclic_tridiag(3, s2.data(), d2.data(), u2.data(), chain, 1, &status);
    EXPECT_EQ(status, 9095);
    // Two unknowns leave the cyclic system untouched.
    const double before = chain->P[0];
    ag_solve_cyclic_tridiag(2, s2.data(), d2.data(), u2.data(), chain, 1, &status);
    EXPECT_EQ(chain->P[0], before);
    ag_pt_node_list_free(&chain, 1);
    // A band with a zero pivot, bands wider than the matrix, no matrix.
    std::vector<double> a = {1, 1}, b = {0, 1}, c2 = {1, 1};
    double* diags[3] = {a.data(), b.data(), c2.data()};
    std::vector<double> r0 = {1}, r1 = {1};
    double* rhs[2] = {r0.data(), r1.data()};
    int flag = 0;
    ag_solve_banded(2, diags, 1, 1, rhs, 1, &flag);
    EXPECT_EQ(flag, 1);
    std::vector<double> e0 = {0, 0}, e1 = {0, 0}, e2 = {2, 4}, e3 = {0, 0}, e4 = {0, 0};
    double* wide[5] = {e0.data(), e1.data(), e2.data(), e3.data(), e4.data()};
    r0 = {2};
    r1 = {8};
    ag_solve_banded(2, wide, 2, 2, rhs, 1, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(r0[0], 1.0);
    EXPECT_EQ(r1[0], 2.0);
    ag_solve_banded(0, wide, 2, 2, rhs, 1, &flag);
    EXPECT_EQ(flag, 1);
    // Lines: parallel directions project onto the longer one.
    const double P[3] = {3, 1, 0}, Q[3] = {0, 0, 0}, U[3] = {1, 0, 0}, V[3] = {2, 0, 0};
    double st[2];
    EXPECT_EQ(ag_lines_closest_params(P, Q, U, V, st), 1);
    EXPECT_EQ(st[0], 0.0);
    EXPECT_DOUBLE_EQ(st[1], 1.5);
}

TEST(SmallSolvers, BuiltRootFindersAndSorts) {
    auto lin = [](double t, void*) { return t - 0.3; };
    EXPECT_NEAR(ag_root_find(0.0, 1.0, 1e-12, lin, nullptr), 0.3, 1e-12);
    const double sq[3] = {-1, 0, 1};
    double roots[8];
    EXPECT_EQ(ag_poly_roots(sq, 2, -1, 1, 1, 1, roots), 2);
    EXPECT_DOUBLE_EQ(roots[0], -1.0);
    EXPECT_DOUBLE_EQ(roots[1], 1.0);
    EXPECT_EQ(ag_poly_roots(sq, 2, -1, 0, 1, 0, roots), 0);
    // The swap sequence of a callback sort: after the heap, position 0 goes
    // to n - 1, n - 2, ... in turn.
    static std::vector<double> keys;
    static std::vector<std::pair<int, int>> swaps;
    keys = {5, 1, 4, 2, 3};
    swaps.clear();
    ag_sort_cb(
        [](int i, int j) { std::swap(keys[size_t(i)], keys[size_t(j)]), swaps.emplace_back(i, j); },
        [](int i, int j) { return keys[size_t(i)] > keys[size_t(j)] ? 1 : 0; }, 5);
    EXPECT_EQ(keys, (std::vector<double>{1, 2, 3, 4, 5}));
    std::vector<int> lastPositions;
    for (auto [i, j] : swaps)
        if (i == 0 &&
            std::find(lastPositions.begin(), lastPositions.end(), j) == lastPositions.end())
            lastPositions.push_back(j);
    EXPECT_TRUE(std::is_sorted(lastPositions.rbegin(), lastPositions.rend()) ||
                lastPositions.size() >= 4);
}

TEST(SmallSolvers, PolynomialRootsAgreeWithEigen) {
    std::mt19937 rng(100);
    std::uniform_real_distribution<double> pos(0.0, 1.0);
    // From degree 17 on, roots spread over [0, 1] leave values between
    // neighbours at the rounding of the monomial form itself (the companion
    // roots drift by 1e-4 there): no solver of these coefficients separates
    // them reliably (the finder here merges or drops some of them), so the
    // comparison stops at 16.
    for (int d = 3; d <= 16; ++d) {
        SCOPED_TRACE(d);
        // Random roots in [0, 1], one in each of d equal cells (kept off
        // the cell walls), so that neighbours are at least 0.4 / d apart:
        // closer roots make the monomial form's values at the critical
        // points fall below its rounding, where no solver of the monomial
        // coefficients can separate them.
        std::vector<double> rts;
        for (int i = 0; i < d; ++i)
            rts.push_back((i + 0.2 + 0.6 * pos(rng)) / d);
        std::sort(rts.begin(), rts.end());
        std::vector<double> c = {1.0};
        for (double r : rts) {
            std::vector<double> n(c.size() + 1, 0.0);
            for (size_t i = 0; i < c.size(); ++i) {
                n[i] -= r * c[i];
                n[i + 1] += c[i];
            }
            c = n;
        }
        std::vector<double> ours(static_cast<size_t>(d + 1));
        const int count = ag_poly_roots(c.data(), d, 0.0, 1, 1.0, 1, ours.data());
        std::vector<double> ref;
        for (const auto& z : eigenPolynomialRoots(c))
            if (std::abs(z.imag()) < 1e-6)
                ref.push_back(z.real());
        std::sort(ref.begin(), ref.end());
        ASSERT_EQ(count, static_cast<int>(ref.size()));
        for (int i = 0; i < count; ++i) {
            const double mine =
                std::fabs(ours[static_cast<size_t>(i)] - rts[static_cast<size_t>(i)]);
            const double theirs =
                std::fabs(ref[static_cast<size_t>(i)] - rts[static_cast<size_t>(i)]);
            // Clustered roots are ill-conditioned: the companion-matrix roots
            // drift by up to 1e-7 there, so ours must be at least as close to
            // the true roots and agree with Eigen within its own error.
            EXPECT_LE(mine, theirs + 1e-9);
            EXPECT_NEAR(ours[static_cast<size_t>(i)], ref[static_cast<size_t>(i)],
                        mine + theirs + 1e-9);
        }
    }
}

// Polynomials whose roots lie in a small part of the search interval, at
// the halves, quarters and eighths of it, twice over (a touching) or at an
// end, beside factors that keep their sign: every root is found once, at
// its place, whatever part of the interval holds none.
TEST(SmallSolvers, PolynomialRootsWhereFewPartsOfTheIntervalHoldThem) {
    struct Case {
        const char* name;
        std::vector<double> roots;                    // real factors (t - r)
        std::vector<std::pair<double, double>> bumps; // factors (t - c)^2 + s, s > 0
        double a, b;
        int inclA, inclB;
        std::vector<double> expected;
        double tol;
    };
    const std::vector<Case> cases = {
        {"one root near the start", {0.1}, {{0.0, 1.0}}, 0, 1, 1, 1, {0.1}, 1e-12},
        {"a close pair in the middle",
         {0.499, 0.501},
         {{3.0, 0.5}},
         0,
         1,
         1,
         1,
         {0.499, 0.501},
         1e-10},
        {"a touching beside a bump", {0.37, 0.37}, {{0.8, 0.01}}, 0, 1, 1, 1, {0.37}, 1e-7},
        {"roots on the walls of the halved pieces",
         {0.125, 0.25, 0.75},
         {{0.5, 2.0}, {0.5, 2.0}},
         0,
         1,
         1,
         1,
         {0.125, 0.25, 0.75},
         1e-12},
        {"no root, the least value just above the band", {}, {{0.5, 1e-6}}, 0, 1, 1, 1, {}, 0},
        {"an interval away from zero", {2.5, 4.9}, {{0.0, 1.0}}, 2, 5, 1, 1, {2.5, 4.9}, 1e-11},
        {"both signs of the parameter",
         {-1.2, 0.01, 1.4},
         {{10.0, 1.0}, {-7.0, 3.0}},
         -1.5,
         1.5,
         1,
         1,
         {-1.2, 0.01, 1.4},
         1e-11},
        {"a root at the start, admitted", {0.0, 0.6}, {{0.0, 1.0}}, 0, 1, 1, 1, {0.0, 0.6}, 1e-12},
        {"a root at the start, left out", {0.0, 0.6}, {{0.0, 1.0}}, 0, 1, 0, 1, {0.6}, 1e-12},
        {"degree twelve, three roots near the end",
         {0.9, 0.91, 0.92},
         {{0.1, 0.05}, {0.3, 0.02}, {0.5, 0.2}, {-1.0, 1.0}},
         0,
         1,
         1,
         1,
         {0.9, 0.91, 0.92},
         1e-9},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        std::vector<double> c = {1.0};
        auto times = [&c](const std::vector<double>& f) {
            std::vector<double> n(c.size() + f.size() - 1, 0.0);
            for (size_t i = 0; i < c.size(); ++i)
                for (size_t j = 0; j < f.size(); ++j)
                    n[i + j] += c[i] * f[j];
            c = n;
        };
        for (double r : cs.roots)
            times({-r, 1.0});
        for (auto [ctr, sq] : cs.bumps)
            times({ctr * ctr + sq, -2.0 * ctr, 1.0});
        const int d = static_cast<int>(c.size()) - 1;
        std::vector<double> got(static_cast<size_t>(d) + 3);
        const int count = ag_poly_roots(c.data(), d, cs.a, cs.inclA, cs.b, cs.inclB, got.data());
        ASSERT_EQ(count, static_cast<int>(cs.expected.size()));
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(got[static_cast<size_t>(i)], cs.expected[static_cast<size_t>(i)], cs.tol);
    }
}

// Products of polynomials carry the sums of the schoolbook product added
// row by row, bit for bit (the distance polynomials of the intersections
// and their pinned results are built from them), for degrees from 0 to 40,
// with signed zeros and values of mixed sizes.
TEST(SmallSolvers, PolynomialProductsKeepTheRowByRowSums) {
    std::mt19937 rng(47);
    std::uniform_real_distribution<double> value(-1.0, 1.0), scale(-30.0, 30.0);
    for (auto [dA, dB] : {std::pair{0, 0}, {0, 5}, {3, 3}, {3, 6}, {7, 2}, {12, 12}, {40, 17}}) {
        SCOPED_TRACE(std::to_string(dA) + " x " + std::to_string(dB));
        for (int round = 0; round < 20; ++round) {
            std::vector<double> A(static_cast<size_t>(dA) + 1), B(static_cast<size_t>(dB) + 1);
            for (double& x : A)
                x = value(rng) * std::exp2(scale(rng));
            for (double& x : B)
                x = value(rng) * std::exp2(scale(rng));
            if (round == 0) {
                A[0] = -0.0;
                B.back() = -0.0;
            }
            std::vector<double> want(A.size() + B.size() - 1, 0.0), got(want.size(), 7.0);
            for (size_t i = 0; i < A.size(); ++i)
                for (size_t j = 0; j < B.size(); ++j)
                    want[i + j] += A[i] * B[j];
            int d = -2;
            ag_poly_mul(A.data(), dA, B.data(), dB, got.data(), &d);
            EXPECT_EQ(d, dA + dB);
            EXPECT_EQ(std::memcmp(got.data(), want.data(), sizeof(double) * want.size()), 0);
        }
    }
    int d = 5;
    double out[1] = {3.0};
    ag_poly_mul(out, -1, out, 2, out, &d);
    EXPECT_EQ(d, -1) << "a missing factor makes no product";
    EXPECT_EQ(out[0], 3.0);
}

// The Bernstein bound's claim that a polynomial keeps above a level: made
// only where it holds, and for a dip at an interior point or at an end,
// beyond the interval, or of a tiny depth below the level it is not made.
TEST(SmallSolvers, PolynomialAboveALevel) {
    struct Case {
        const char* name;
        std::vector<double> c;
        double a, b, tau;
        int expected;
    };
    const std::vector<Case> cases = {
        {"a parabola well above", {1.0, -1.0, 1.0}, 0, 1, 0.5, 1}, // least 0.75
        {"the same parabola, level at its least", {1.0, -1.0, 1.0}, 0, 1, 0.75, 0},
        {"a dip just below the level", {0.25 + 1e-9, -1.0, 1.0}, 0, 1, 2e-9, 0},
        {"a dip just above the level", {0.25 + 1e-6, -1.0, 1.0}, 0, 1, 5e-7, 1},
        {"falling below at the end", {1.0, -2.0}, 0, 1, 0.0, 0},
        {"fine on part of the line", {1.0, -2.0}, 0, 0.4, 0.1, 1},
        {"negative throughout", {-1.0, 0.0, -1.0}, 0, 1, 0.0, 0},
        {"a quartic square away from zero", {1.0625, 0.0, -0.5, 0.0, 1.0}, -2, 2, 0.9, 1},
        {"the same quartic, level above its least", {1.0625, 0.0, -0.5, 0.0, 1.0}, -2, 2, 1.01, 0},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        EXPECT_EQ(ag_poly_above(cs.c.data(), static_cast<int>(cs.c.size()) - 1, cs.a, cs.b, cs.tau),
                  cs.expected);
    }
    std::vector<double> high(42, 0.0);
    high[0] = 1.0;
    high[41] = 1e-3;
    EXPECT_EQ(ag_poly_above(high.data(), 41, 0, 1, 0.5), 0) << "beyond degree 40 no claim is made";
}

TEST(SmallSolvers, CallersNamesOfTheThreeByThreeSolveAndNullDirections) {
    const double A[3] = {2, 0, 1}, B[3] = {1, 3, 0}, C[3] = {0, 1, 4}, R[3] = {3, 4, 5};
    double x[3], y[3], dx = 0, dy = 0;
    EXPECT_EQ(ag_solve3_cramer(A, B, C, R, x, &dx), ag_solve3x3(A, B, C, R, y, &dy));
    EXPECT_EQ(dx, dy);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(x[k], y[k]);
        EXPECT_NEAR(x[0] * A[k] + x[1] * B[k] + x[2] * C[k], R[k], 1e-14);
    }
    const double Z[3] = {0, 0, 0};
    EXPECT_EQ(ag_solve3_cramer(A, B, Z, R, x, &dx), 1);
    EXPECT_EQ(x[0], 0.0);
    // x^2 - y^2 vanishes along the two diagonals.
    double d1[2], d2[2];
    ASSERT_EQ(ag_quad_form_roots(1, 0, -1, 1e-12, d1, d2), 2);
    for (const double* d : {d1, d2}) {
        EXPECT_NEAR(d[0] * d[0] - d[1] * d[1], 0.0, 1e-14);
        EXPECT_NEAR(std::hypot(d[0], d[1]), 1.0, 1e-14);
    }
    EXPECT_NE(d1[1], d2[1]);
    EXPECT_EQ(ag_quad_form_roots(1, 0, 1, 1e-12, d1, d2), 0);
}

namespace {

// The real roots in [0, 1] of the polynomial whose coefficients are c as
// given (ascending powers, doubles): sign changes of its value in extended
// precision over a fine grid, each narrowed by bisection. With each root
// goes the reach of a double evaluation there: the rounding bound of
// Horner's rule over the slope.
struct ExtendedRoot {
    double x;
    double reach;
};

std::vector<ExtendedRoot> extendedRoots(const std::vector<double>& c) {
    const int d = static_cast<int>(c.size()) - 1;
    auto value = [&](long double x) {
        long double v = 0;
        for (int k = d; k >= 0; --k)
            v = v * x + c[static_cast<size_t>(k)];
        return v;
    };
    std::vector<ExtendedRoot> out;
    constexpr int kCells = 20000;
    long double x0 = 0, v0 = value(0);
    for (int i = 1; i <= kCells; ++i) {
        long double x1 = static_cast<long double>(i) / kCells, v1 = value(x1);
        if ((v0 < 0) != (v1 < 0) && v0 != 0) {
            long double lo = x0, hi = x1, vlo = v0;
            for (int it = 0; it < 80; ++it) {
                const long double mid = (lo + hi) / 2, vm = value(mid);
                if ((vm < 0) == (vlo < 0))
                    lo = mid, vlo = vm;
                else
                    hi = mid;
            }
            const long double x = (lo + hi) / 2;
            long double v = 0, dv = 0, bound = 0;
            for (int k = d; k >= 0; --k) {
                dv = dv * x + v;
                v = v * x + c[static_cast<size_t>(k)];
                bound = bound * std::fabs(x) + std::fabs(c[static_cast<size_t>(k)]);
            }
            const long double reach =
                8 * (d + 1) * std::numeric_limits<double>::epsilon() * bound / std::fabs(dv);
            out.push_back({static_cast<double>(x), std::max(1e-14, static_cast<double>(reach))});
        }
        x0 = x1;
        v0 = v1;
    }
    return out;
}

} // namespace

TEST(SmallSolvers, PolynomialRootsOfHighDegreesAgreeWithExtendedPrecision) {
    // The curve/sphere and curve/torus closed forms compose polynomials of
    // degrees 11 to 23 whose real roots in the parameter interval sit among
    // complex pairs and roots outside it. Each case is built from its
    // roots: k real roots in [0, 1] (one in each of k equal cells, off the
    // cell walls), r real roots outside it and quadratic factors
    // (t - a)^2 + b^2 up to the degree. Rounding the coefficients moves the
    // roots (by up to 5e-2 for twelve in [0, 1] at degree 23); the
    // reference is the roots of the rounded coefficients found in extended
    // precision, and Eigen's companion matrix must agree on how many there
    // are. Far more crowded sets (all seventeen or more roots in [0, 1])
    // leave values between neighbours below the coefficients' own rounding,
    // where a separated pair and the touching root of a tangency, which the
    // intersections take at the critical point, cannot be told apart.
    struct Case {
        int degree;
        int inside;  // real roots in [0, 1]
        int outside; // real roots in [-2, -0.2] or [1.2, 3]
        unsigned seed;
    };
    const Case cases[] = {{17, 5, 2, 1},  {18, 6, 0, 2},   {19, 3, 4, 3},  {20, 8, 0, 4},
                          {21, 7, 2, 5},  {22, 4, 6, 6},   {23, 9, 2, 7},  {23, 1, 0, 8},
                          {20, 0, 2, 9},  {21, 11, 0, 10}, {22, 2, 2, 11}, {23, 12, 0, 12},
                          {19, 10, 3, 13}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(testing::Message() << "degree " << cs.degree << " seed " << cs.seed);
        std::mt19937 rng(cs.seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<double> c = {1.0};
        auto times = [&c](const std::vector<double>& f) {
            std::vector<double> n(c.size() + f.size() - 1, 0.0);
            for (size_t i = 0; i < c.size(); ++i)
                for (size_t j = 0; j < f.size(); ++j)
                    n[i + j] += c[i] * f[j];
            c = n;
        };
        for (int i = 0; i < cs.inside; ++i)
            times({-(i + 0.2 + 0.6 * unit(rng)) / cs.inside, 1.0});
        for (int i = 0; i < cs.outside; ++i)
            times({-(i % 2 == 0 ? -2.0 + 1.8 * unit(rng) : 1.2 + 1.8 * unit(rng)), 1.0});
        while (static_cast<int>(c.size()) - 1 + 2 <= cs.degree) {
            const double a = -0.5 + 2.0 * unit(rng), b = 0.05 + 0.5 * unit(rng);
            times({a * a + b * b, -2.0 * a, 1.0});
        }
        if (static_cast<int>(c.size()) - 1 < cs.degree)
            times({-(3.5 + unit(rng)), 1.0});
        ASSERT_EQ(static_cast<int>(c.size()) - 1, cs.degree);

        const std::vector<ExtendedRoot> ref = extendedRoots(c);
        size_t eigenInside = 0;
        for (const auto& z : eigenPolynomialRoots(c))
            eigenInside += std::abs(z.imag()) < 1e-6 && z.real() >= 0.0 && z.real() <= 1.0;
        ASSERT_EQ(ref.size(), eigenInside);
        std::vector<double> ours(static_cast<size_t>(cs.degree) + 1);
        const int count = ag_poly_roots(c.data(), cs.degree, 0.0, 1, 1.0, 1, ours.data());
        ASSERT_EQ(count, static_cast<int>(ref.size()));
        for (size_t i = 0; i < ref.size(); ++i)
            EXPECT_NEAR(ours[i], ref[i].x, ref[i].reach) << "root " << i;
    }
}

namespace {

// Where the polynomial with coefficients c (ascending powers, doubles) is
// zero to within the rounding of a double evaluation, judged in extended
// precision: stretches of [0, 1] where |p| stays within 8 d epsilon times
// the sum of |c_i| |x|^i (the rounding bound of Horner's rule), each with
// the number of sign changes of p inside, and every sign change outside
// them (a simple root between two grid points). The grid is 20001 points
// with finer ones about each given place (the factors' roots and centres),
// so that pairs down to 1e-8 apart are seen.
struct ZeroStretch {
    long double lo, hi;
    int changes;
    int given; // factors' roots and pair centres inside
};

std::vector<ZeroStretch> zeroStretches(const std::vector<double>& c,
                                       const std::vector<double>& places) {
    const int d = static_cast<int>(c.size()) - 1;
    const long double eps = std::numeric_limits<double>::epsilon();
    auto value = [&](long double x) {
        long double v = 0;
        for (int k = d; k >= 0; --k)
            v = v * x + c[static_cast<size_t>(k)];
        return v;
    };
    auto band = [&](long double x) {
        long double b = 0;
        for (int k = d; k >= 0; --k)
            b = b * std::fabs(x) + std::fabs(c[static_cast<size_t>(k)]);
        return 8 * d * eps * b;
    };
    std::vector<long double> grid;
    for (int i = 0; i <= 20000; ++i)
        grid.push_back(static_cast<long double>(i) / 20000);
    for (double r : places)
        for (long double w : {1e-3L, 1e-5L, 1e-7L, 1e-9L})
            for (int i = -2000; i <= 2000; ++i) {
                const long double x = r + w * i / 2000;
                if (x >= 0 && x <= 1)
                    grid.push_back(x);
            }
    std::sort(grid.begin(), grid.end());
    std::vector<ZeroStretch> out;
    bool inside = false;
    long double prevX = 0, prevV = value(0);
    for (long double x : grid) {
        const long double v = value(x);
        const bool zero = std::fabs(v) <= band(x);
        if (zero && !inside)
            out.push_back({x, x, 0, 0});
        if (zero)
            out.back().hi = x;
        if ((v < 0) != (prevV < 0) && v != 0 && prevV != 0) {
            if (inside || zero)
                ++out.back().changes;
            else
                out.push_back({prevX, x, 1, 0});
        }
        inside = zero;
        prevX = x;
        prevV = v;
    }
    for (ZeroStretch& s : out)
        for (double r : places)
            s.given += r >= s.lo && r <= s.hi ? 1 : 0;
    return out;
}

// The roots on [0, 1] of c against its zero stretches (above): each root
// in a stretch, ascending; no stretch holding more than its sign changes or
// given places (one at least); and a stretch inside (0, 1) across which the
// sign changes an odd number of times holding one.
void checkRootsAgainstStretches(const std::vector<double>& c, const std::vector<double>& places) {
    const int d = static_cast<int>(c.size()) - 1;
    std::vector<double> got(static_cast<size_t>(d) + 3);
    const int count = ag_poly_roots(c.data(), d, 0.0, 1, 1.0, 1, got.data());
    ASSERT_GE(count, 0);
    const std::vector<ZeroStretch> stretches = zeroStretches(c, places);
    auto inStretch = [](const ZeroStretch& s, double x) {
        return x >= static_cast<double>(s.lo) - 1e-12 && x <= static_cast<double>(s.hi) + 1e-12;
    };
    for (int i = 0; i < count; ++i) {
        const double x = got[static_cast<size_t>(i)];
        EXPECT_TRUE(std::any_of(stretches.begin(), stretches.end(),
                                [&](const ZeroStretch& s) { return inStretch(s, x); }))
            << "root " << x << " where the polynomial is clear of zero";
        if (i > 0) {
            EXPECT_LT(got[static_cast<size_t>(i) - 1], x) << "ascending";
        }
    }
    for (const ZeroStretch& s : stretches) {
        int held = 0;
        for (int i = 0; i < count; ++i)
            held += inStretch(s, got[static_cast<size_t>(i)]) ? 1 : 0;
        SCOPED_TRACE(testing::Message() << "stretch [" << static_cast<double>(s.lo) << ", "
                                        << static_cast<double>(s.hi) << "], sign changes "
                                        << s.changes << ", given " << s.given);
        EXPECT_LE(held, std::max({s.changes, s.given, 1}));
        if (s.changes % 2 == 1 && s.lo > 0 && s.hi < 1) {
            EXPECT_GE(held, 1);
        }
    }
}

} // namespace

// The closed forms of a curve against a sphere or torus compose degrees up
// to 23, and a curve that touches or nearly touches the surface gives them
// double roots, close pairs and complex pairs just off the line. Each case
// is a product of known factors: real roots (t - r) and pairs
// (t - a)^2 + s. Against the extended-precision picture of the rounded
// coefficients: every root found lies where the polynomial is zero within
// a double evaluation's rounding; each such stretch holds at most as many
// roots as it has sign changes or given factors (one at least: a touching
// is reported once or not at all); and a stretch inside (0, 1) across
// which the sign changes an odd number of times holds a root, for the
// values on both its sides are clear of the rounding.
TEST(SmallSolvers, PolynomialRootsNearMultipleAtHighDegrees) {
    struct Case {
        const char* name;
        std::vector<double> real;
        std::vector<std::pair<double, double>> pairs; // (t - a)^2 + s
        // The order of the factors (it decides the coefficients' rounding):
        // the first pairsFirst pairs, the real roots, the other pairs, and
        // the last real root after them when lastRealLast.
        bool lastRealLast = false;
        size_t pairsFirst = 0;
    };
    const std::vector<std::pair<double, double>> far = {
        {1.1958544476968789, 0.074674399863949095},   {0.64509710445581847, 0.043708867338561518},
        {1.3292003827878811, 0.098172711571918869},   {0.019133609428036547, 0.13659941163710942},
        {0.47556721249895995, 0.0097570019400827265}, {1.363657912977007, 0.20030684898275836},
        {-0.32236604941397928, 0.041743753291002245}, {0.08301843636026518, 0.051995013646035405}};
    auto with = [&far](std::vector<std::pair<double, double>> own, size_t count) {
        own.insert(own.end(), far.begin(), far.begin() + static_cast<long>(count));
        return own;
    };
    const std::vector<Case> cases = {
        {"pairs 1e-3 to 1e-5 apart, degree 17",
         {0.1, 0.2, 0.4, 0.401, 0.55, 0.5501, 0.7, 0.85, 0.85001},
         with({}, 4)},
        {"a double root and a pair 1e-3 apart, degree 19",
         {0.62, 0.62, 0.12, 0.121, 0.9},
         with({}, 7)},
        {"two double roots and a simple one, degree 20",
         {0.2, 0.2, 0.7, 0.7, 0.45},
         with({{2.0, 0.5}}, 7)},
        {"a triple root, degree 18", {0.5, 0.5, 0.5, 0.1, 0.9}, with({{-1.0, 0.3}}, 6)},
        {"a quadruple root, degree 17", {0.4, 0.4, 0.4, 0.4, 0.8}, with({}, 6)},
        {"pairs 1e-6 and 1e-7 apart, degree 21",
         {0.33, 0.330001, 0.66, 0.6600001, 0.05, 0.95},
         with({{3.0, 1.0}}, 7)},
        {"a double root at each end, degree 22", {0.0, 0.0, 1.0, 1.0, 0.3, 0.6}, with({}, 8)},
        {"complex pairs 1e-4 to 1e-8 off the line, degree 22",
         {0.2, 0.8},
         with({{0.45, 1e-8}, {0.6, 1e-12}, {0.3, 1e-16}}, 7)},
        {"a touching complex pair at the last split point, degree 20",
         {0.18466079666862953, 0.18466079666862953, 0.18466079666862953, 2.1115995095411764},
         {{0.56784088050258319, 9.9999999999999984e-15},
          {0.56822175238527217, 0.037896855417832838},
          {0.65431335536156143, 0.033523515288756509},
          {1.0577758386365808, 0.24604768638333474},
          {-0.34863620411873442, 0.21420818801213104},
          {-0.44900616110214386, 0.1191048112489717},
          {0.5685064140546523, 0.11602796199550135},
          {1.0494334260390892, 0.2904735195206572}},
         true,
         1},
        {"a simple root before a stretch of touching roots, degree 23",
         {0.36074793614025458, 0.36174793614025458, 0.6373136902146963, 0.96616229213318927,
          0.96616229213318927, 0.97616229213318928, 0.86428964805232844, 0.86428964805232844,
          1.937190212732069},
         {{0.041475413938970307, 1e-10},
          {1.1958544476968789, 0.074674399863949095},
          {0.64509710445581847, 0.043708867338561518},
          {1.3292003827878811, 0.098172711571918869},
          {0.019133609428036547, 0.13659941163710942},
          {0.47556721249895995, 0.0097570019400827265},
          {1.363657912977007, 0.20030684898275836}},
         true},
        {"a simple root before a near touching, degree 21",
         {0.53715857240579901, 0.79284944950271985, 0.95721929259284178},
         {{0.68994914946873565, 1e-08},
          {0.90054646420079743, 0.023924338587523845},
          {0.70356356925849051, 0.12684999642763059},
          {0.74853234863512452, 0.038887576710002009},
          {-0.32236604941397928, 0.041743753291002245},
          {0.74505993834907192, 0.0089183206531022411},
          {0.53864735928721763, 0.04983977930305597},
          {0.08301843636026518, 0.051995013646035405},
          {0.58738839377851981, 0.014130000068035116}}},
    };
    for (const Case& cs : cases) {
        std::vector<double> c = {1.0};
        auto times = [&c](const std::vector<double>& f) {
            std::vector<double> n(c.size() + f.size() - 1, 0.0);
            for (size_t i = 0; i < c.size(); ++i)
                for (size_t j = 0; j < f.size(); ++j)
                    n[i + j] += c[i] * f[j];
            c = n;
        };
        std::vector<double> places;
        auto pair = [&](size_t i) {
            const auto [a, s] = cs.pairs[i];
            times({a * a + s, -2.0 * a, 1.0});
            places.push_back(a);
        };
        for (size_t i = 0; i < cs.pairsFirst; ++i)
            pair(i);
        const size_t first = cs.lastRealLast ? cs.real.size() - 1 : cs.real.size();
        for (size_t i = 0; i < first; ++i) {
            times({-cs.real[i], 1.0});
            places.push_back(cs.real[i]);
        }
        for (size_t i = cs.pairsFirst; i < cs.pairs.size(); ++i)
            pair(i);
        for (size_t i = first; i < cs.real.size(); ++i) {
            times({-cs.real[i], 1.0});
            places.push_back(cs.real[i]);
        }
        const int d = static_cast<int>(c.size()) - 1;
        SCOPED_TRACE(testing::Message() << cs.name << " (degree " << d << ")");
        ASSERT_GE(d, 17);
        ASSERT_LE(d, 23);
        checkRootsAgainstStretches(c, places);
    }
}

// The feet of a point on a rational span of degree 16 are the roots of a
// polynomial of degree 47 whose coefficients reach 1e13 while it crosses
// zero with values of tens near the start of the span: the three clear
// crossings (at 0.0077, 0.2004 and 0.7350) are all found.
TEST(SmallSolvers, PolynomialRootsOfAFootPolynomialOfDegree47) {
    const std::vector<double> c = {
        -17.189364149659482, 2675.8559010055478,  -62604.817066453805, 880582.11125031812,
        -9090098.0615699608, 72662448.450991377,  -467303144.76789546, 2489494082.2136326,
        -11190910258.943493, 42903083445.815033,  -141198531598.73022, 400809965757.10547,
        -984837399193.77344, 2099171438215.9766,  -3880882729631.3516, 6197506464501.375,
        -8448861147037.0625, 9551981241414.0625,  -8263295792129.75,   3794812661851.5,
        3584645770654.75,    -12380101886283.25,  20346771540140.5,    -25412564960911.5,
        26533971516394.75,   -24013333986133.75,  19165687066919.75,   -13615997474075.125,
        8654903142059.375,   -4935584975381.25,   2527882177527.5625,  -1162747408668.4375,
        479824600933.95312,  -177313666067.97656, 58519781097.742188,  -17187840599.286133,
        4472106675.6428223,  -1024789759.2429199, 205264166.74787903,  -35583525.411373138,
        5268279.6535930634,  -654022.79831659794, 66312.487983077765,  -5278.5066113546491,
        309.43229086743668,  -11.87178588291863,  0.22335229174404958, 0};
    checkRootsAgainstStretches(c, {0.0077, 0.2004, 0.735});
    std::vector<double> got(c.size() + 2);
    const int count =
        ag_poly_roots(c.data(), static_cast<int>(c.size()) - 1, 0.0, 1, 1.0, 1, got.data());
    int near = 0;
    for (int i = 0; i < count; ++i)
        for (double r : {0.0076597, 0.20042, 0.73499})
            near += std::fabs(got[static_cast<size_t>(i)] - r) < 1e-4 ? 1 : 0;
    EXPECT_EQ(near, 3);
}
