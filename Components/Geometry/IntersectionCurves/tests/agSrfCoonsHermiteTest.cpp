#include "Components/Geometry/IntersectionCurves/agSrfCoons.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A bicubic net with its knots (stored form: the outer pair of each
// clamped end left out) and the eight curves of its Hermite Coons data:
// the four boundaries and, for each, the tips of its cross derivative.
struct CoonsHermiteData {
    agalgtest::Flat f;
    std::array<AG_SPLINE*, 4> c{};
    std::array<AG_SPLINE*, 4> d{};

    // Control point (i, j) of the net.
    const double* at(int i, int j) const { return f.at(i, j); }

    static AG_SPLINE* curve(const std::vector<double>& knots, const std::vector<double>& pts) {
        int st = 0;
        const int n = static_cast<int>(pts.size()) / 3 - 3;
        AG_SPLINE* s = ag_spline_from_data(3, n, knots.data(), 3, pts.data(), 3, 0, &st);
        EXPECT_EQ(st, 0);
        return s;
    }

    CoonsHermiteData(std::vector<double> U, std::vector<double> V, unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> coord(-1.0, 1.0);
        f.mu = f.mv = 3;
        f.nu = static_cast<int>(U.size()) - 5;
        f.nv = static_cast<int>(V.size()) - 5;
        f.U = U;
        f.V = V;
        const int cu = f.nu + 3, cv = f.nv + 3;
        for (int j = 0; j < cv; ++j)
            for (int i = 0; i < cu; ++i)
                f.P.insert(f.P.end(), {i + 0.3 * coord(rng), j + 0.3 * coord(rng), coord(rng)});
        // Derivative factors at the clamped ends.
        const double su0 = 3 / (U[3] - U[2]), su1 = 3 / (U[U.size() - 3] - U[U.size() - 4]);
        const double sv0 = 3 / (V[3] - V[2]), sv1 = 3 / (V[V.size() - 3] - V[V.size() - 4]);
        auto row = [&](int j, int j2, double s) {
            std::vector<double> pts, tips;
            for (int i = 0; i < cu; ++i)
                for (int g = 0; g < 3; ++g) {
                    pts.push_back(at(i, j)[g]);
                    tips.push_back(at(i, j)[g] + s * (at(i, j2)[g] - at(i, j)[g]));
                }
            return std::make_pair(curve(U, pts), curve(U, tips));
        };
        auto col = [&](int i, int i2, double s) {
            std::vector<double> pts, tips;
            for (int j = 0; j < cv; ++j)
                for (int g = 0; g < 3; ++g) {
                    pts.push_back(at(i, j)[g]);
                    tips.push_back(at(i, j)[g] + s * (at(i2, j)[g] - at(i, j)[g]));
                }
            return std::make_pair(curve(V, pts), curve(V, tips));
        };
        std::tie(c[0], d[0]) = row(0, 1, sv0);
        std::tie(c[2], d[2]) = row(cv - 1, cv - 2, -sv1);
        std::tie(c[3], d[3]) = col(0, 1, su0);
        std::tie(c[1], d[1]) = col(cu - 1, cu - 2, -su1);
    }
    ~CoonsHermiteData() {
        for (AG_SPLINE*& s : c)
            ag_spline_free(&s);
        for (AG_SPLINE*& s : d)
            ag_spline_free(&s);
    }
};

double coonsHermiteWorst(AG_SURFACE* s, AG_SURFACE* F) {
    double U[2], V[2];
    ag_srf_domain(F, U, V);
    double worst = 0;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) {
            const double u = U[0] + (U[1] - U[0]) * i / 20, v = V[0] + (V[1] - V[0]) * j / 20;
            double A[3], B[3];
            EXPECT_EQ(ag_srf_point(u, v, s, A), 1);
            EXPECT_EQ(ag_srf_point(u, v, F, B), 1);
            worst = std::max(worst, ag_v_dist(A, B, 3));
        }
    return worst;
}

} // namespace

// A surface cubic across one direction (the other in two or three spans)
// is rebuilt exactly from its boundaries and cross derivatives, and the
// twist estimates agree.
TEST(agSrfCoonsHermite, ReproducesABicubicFromItsBoundaryData) {
    const struct {
        const char* what;
        std::vector<double> U, V;
    } rows[] = {
        {"two spans in u", {0, 0, 0, 0.4, 1, 1, 1}, {0, 0, 0, 2, 2, 2}},
        {"three spans in v", {1, 1, 1, 3, 3, 3}, {0, 0, 0, 0.5, 0.7, 2, 2, 2}},
        {"one patch", {0, 0, 0, 1, 1, 1}, {-1, -1, -1, 1, 1, 1}},
    };
    unsigned seed = 3;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        CoonsHermiteData data(r.U, r.V, seed++);
        AG_SURFACE* F = agalgtest::build(data.f);
        ASSERT_NE(F, nullptr);
        double mismatch = -1;
        AG_SURFACE* S = ag_srf_coons_hermite(data.c.data(), data.d.data(), &mismatch);
        ASSERT_NE(S, nullptr);
        EXPECT_LT(mismatch, 1e-9);
        EXPECT_EQ(S->mu, 3);
        EXPECT_EQ(S->mv, 3);
        EXPECT_EQ(S->nu, data.f.nu);
        EXPECT_EQ(S->nv, data.f.nv);
        EXPECT_LT(coonsHermiteWorst(S, F), 1e-12);
        ag_srf_free(&S);
        agalgtest::freeSrf(F);
    }
}

// Cross data whose twists disagree: each of the two corners on c0 reports
// the disagreement, and every boundary is still met.
TEST(agSrfCoonsHermite, TwistMismatchIsReportedAndTheBoundariesKept) {
    CoonsHermiteData data({0, 0, 0, 0.4, 1, 1, 1}, {0, 0, 0, 2, 2, 2}, 9);
    // d0 gains w (u - u0) / (u1 - u0) ... as a line in u: its tips move by
    // a linear function, so the twist from d0 changes by w at both ends.
    const double w[3] = {0.2, 0.0, -0.1};
    AG_CNODE* nd = data.d[0]->node0;
    for (int i = 0; nd != nullptr && nd->Pw != nullptr; ++i, nd = nd->next) {
        // Greville abscissa of control point i on [0, 1].
        const double knots[9] = {0, 0, 0, 0, 0.4, 1, 1, 1, 1};
        const double g = (knots[i + 1] + knots[i + 2] + knots[i + 3]) / 3;
        for (int k = 0; k < 3; ++k)
            nd->Pw[k] += w[k] * g;
    }
    double mismatch = -1;
    AG_SURFACE* S = ag_srf_coons_hermite(data.c.data(), data.d.data(), &mismatch);
    ASSERT_NE(S, nullptr);
    EXPECT_NEAR(mismatch, 2 * ag_v_len(w, 3), 1e-12);
    for (int i = 0; i <= 16; ++i) {
        const double t = i / 16.0;
        double P[3], C[3];
        ag_srf_point(t, 0, S, P);
        ag_eval_point(t, data.c[0], C);
        EXPECT_LT(ag_v_dist(P, C, 3), 1e-12);
        // Along c1 (u = 1) and c3 (u = 0), v running over [0, 2].
        ag_srf_point(1, 2 * t, S, P);
        ag_eval_point(2 * t, data.c[1], C);
        EXPECT_LT(ag_v_dist(P, C, 3), 1e-12);
        ag_srf_point(0, 2 * t, S, P);
        ag_eval_point(2 * t, data.c[3], C);
        EXPECT_LT(ag_v_dist(P, C, 3), 1e-12);
        ag_srf_point(t, 2, S, P);
        ag_eval_point(t, data.c[2], C);
        EXPECT_LT(ag_v_dist(P, C, 3), 1e-12);
    }
    ag_srf_free(&S);
}

// Refusals: a data curve on other knots than its boundary,
// corners that do not meet, a missing curve.
TEST(agSrfCoonsHermite, UnusableDataGivesNull) {
    CoonsHermiteData data({0, 0, 0, 0.4, 1, 1, 1}, {0, 0, 0, 2, 2, 2}, 5);
    double mismatch = -1;
    std::array<AG_SPLINE*, 4> c = data.c, d = data.d;
    c[3] = nullptr;
    EXPECT_EQ(ag_srf_coons_hermite(c.data(), d.data(), &mismatch), nullptr);
    EXPECT_EQ(mismatch, 0.0);
    EXPECT_EQ(ag_srf_coons_hermite(nullptr, d.data(), &mismatch), nullptr);

    // d0 on a single span: not compatible with c0.
    const double one[12] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
    const double kb[6] = {0, 0, 0, 1, 1, 1};
    int st = 0;
    AG_SPLINE* bez = ag_spline_from_data(3, 1, kb, 3, one, 3, 0, &st);
    ASSERT_NE(bez, nullptr);
    c = data.c;
    d = data.d;
    d[0] = bez;
    EXPECT_EQ(ag_srf_coons_hermite(c.data(), d.data(), &mismatch), nullptr);
    ag_spline_free(&bez);

    // A corner moved off: c2 no longer ends where c1 ends.
    AG_CNODE* last = data.c[2]->node0;
    while (last->next != nullptr && last->next->Pw != nullptr)
        last = last->next;
    last->Pw[2] += 1e-3;
    EXPECT_EQ(ag_srf_coons_hermite(data.c.data(), data.d.data(), &mismatch), nullptr);
    last->Pw[2] -= 1e-3;
    AG_SURFACE* S = ag_srf_coons_hermite(data.c.data(), data.d.data(), &mismatch);
    EXPECT_NE(S, nullptr);
    ag_srf_free(&S);
}
