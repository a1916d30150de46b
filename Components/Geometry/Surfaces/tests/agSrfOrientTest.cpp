/*
 * Checks the operations that change how a surface is parametrised, without moving its points,
 * against a plain description kept by the test. A Flat of degrees, knots and poles is built into a
 * linked node grid, the operation changes that grid in place, and the result is evaluated or
 * flattened back for comparison with the untouched Flat. Where parameters are rescaled, points are
 * compared within 1e-12; where values are just negated, moved or refused, equality is exact. The
 * tests free the surfaces they build.
 */
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace agalgtest;

namespace {

// The buffer is sized from S->dim before the call, so S must not be null.
std::vector<double> orientPointAt(AG_SURFACE* S, double u, double v) {
    std::vector<double> P(static_cast<size_t>(S->dim));
    ag_srf_point(u, v, S, P.data());
    return P;
}

} // namespace

TEST(SurfaceOrientation, ChangedParametersGiveTheSamePoints) {
    // Each operation, and where the original's (u, v) lands afterwards.
    struct Case {
        const char* name;
        std::function<void(AG_SURFACE*)> op;
        // Takes (u, v) on the original and writes its new place to the last two arguments; it
        // reads the knots of the unchanged Flat, since S has new ones by then.
        std::function<void(const Flat&, double, double, double&, double&)> map;
    };
    const Case cases[] = {
        {"u onto [2, 5]", [](AG_SURFACE* S) { EXPECT_EQ(ag_srf_reparam_u(S, 2, 5), 1); },
         [](const Flat& f, double u, double v, double& s, double& t) {
             // The old domain ends go to 2 and 5, so the middle of the old range must land on 3.5.
             s = 2 + 3 * (u - f.U.front()) / (f.U.back() - f.U.front());
             t = v;
         }},
        {"v onto [-1, 0.5]", [](AG_SURFACE* S) { EXPECT_EQ(ag_srf_reparam(S, 1, -1, 0.5), 1); },
         [](const Flat& f, double u, double v, double& s, double& t) {
             s = u;
             t = -1 + 1.5 * (v - f.V.front()) / (f.V.back() - f.V.front());
         }},
        {"u shifted to 7", [](AG_SURFACE* S) { ag_srf_shift_u(7, S); },
         [](const Flat& f, double u, double v, double& s, double& t) {
             s = 7 + (u - f.U.front());
             t = v;
         }},
        {"u reversed", [](AG_SURFACE* S) { EXPECT_EQ(ag_srf_reverse_u(S), 0); },
         [](const Flat&, double u, double v, double& s, double& t) {
             // Reversal negates the parameter rather than mirroring it within the old range: a
             // domain [1, 4] becomes [-4, -1].
             s = -u;
             t = v;
         }},
        {"v reversed", [](AG_SURFACE* S) { EXPECT_EQ(ag_srf_reverse_v(S), 0); },
         [](const Flat&, double u, double v, double& s, double& t) {
             s = u;
             t = -v;
         }},
        {"u and v exchanged", [](AG_SURFACE* S) { ag_srf_swap_uv(S); },
         [](const Flat&, double u, double v, double& s, double& t) {
             s = v;
             t = u;
         }},
    };
    for (bool rational : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (rational ? " rational" : ""));
            // Reseeding per case gives the operations the same starting surface for a given
            // rational flag, and makes a failure repeatable.
            std::mt19937 rng(1111);
            const Flat f = randomFlat(rng, 3, 3, 2, 4, 3, rational, true);
            AG_SURFACE* S = build(f);
            ASSERT_NE(S, nullptr);
            c.op(S);
            EXPECT_EQ(ag_check(S), 0);
            std::uniform_real_distribution<double> pu(f.U.front(), f.U.back()),
                pv(f.V.front(), f.V.back());
            for (int k = 0; k < 1000; ++k) {
                const double u = pu(rng), v = pv(rng);
                double s = 0, t = 0;
                c.map(f, u, v, s, t);
                // The reference is computed from f alone, so an error in the changed grid cannot
                // cancel out here.
                ASSERT_TRUE(near(orientPointAt(S, s, t), deBoor(f, u, v, 0)[0], 1e-12))
                    << u << ", " << v;
            }
            freeSrf(S);
        }
}

TEST(SurfaceOrientation, ReversalsAndExchangesUndoThemselves) {
    std::mt19937 rng(1112);
    // One span more is one knot more, so the two runs cover an odd and an even number of knots.
    for (int nu : {2, 3}) {
        SCOPED_TRACE(nu);
        const Flat f = randomFlat(rng, 3, 3, 2, nu, 3, true);
        AG_SURFACE* S = build(f);
        ASSERT_NE(S, nullptr);
        // Set by hand to see the flag follow the direction: one reversal turns 1 into 2, the
        // second restores 1.
        S->poleu = 1;
        ASSERT_EQ(ag_srf_reverse_u(S), 0);
        EXPECT_EQ(S->poleu, 2);
        const Flat r = flatten(S);
        // Every knot negated once, the middle one of an even count too.
        for (size_t i = 0; i < f.U.size(); ++i)
            EXPECT_EQ(r.U[i], -f.U[f.U.size() - 1 - i]);
        ASSERT_EQ(ag_srf_reverse_u(S), 0);
        EXPECT_EQ(S->poleu, 1);
        ag_srf_reverse_v(S);
        ag_srf_reverse_v(S);
        ag_srf_swap_uv(S);
        // The degrees differ (3 in u, 2 in v), so an exchange that left them in place would show.
        EXPECT_EQ(S->mu, f.mv);
        EXPECT_EQ(S->nv, f.nu);
        ag_srf_swap_uv(S);
        EXPECT_EQ(ag_check(S), 0);
        const Flat g = flatten(S);
        EXPECT_EQ(g.U, f.U);
        EXPECT_EQ(g.V, f.V);
        EXPECT_EQ(g.P, f.P);
        freeSrf(S);
    }
}

// With degree 3 and one span, several nodes stand at each end of the domain. They must go on
// sharing one knot record, because a change made through one node's pointer has to reach the
// others.
TEST(SurfaceOrientation, ReparametrisedEndsShareOnePointer) {
    std::mt19937 rng(1113);
    const Flat f = randomFlat(rng, 3, 3, 3, 1, 1, false);
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    ASSERT_EQ(ag_srf_reparam_u(S, 2, 5), 1);
    // Walks outwards from the domain start; comparing addresses as well as values catches separate
    // records that happen to hold 2.
    for (AG_SNODE* n = S->node0; n != nullptr; n = n->uprev) {
        EXPECT_EQ(n->u, S->node0->u);
        EXPECT_EQ(*n->u, 2.0);
    }
    for (AG_SNODE* n = S->noden; n != nullptr; n = n->unext) {
        EXPECT_EQ(n->u, S->noden->u);
        EXPECT_EQ(*n->u, 5.0);
    }
    double u[2], v[2];
    ASSERT_EQ(ag_srf_domain(S, u, v), 0);
    EXPECT_EQ(u[0], 2.0);
    EXPECT_EQ(u[1], 5.0);
    // Refused bounds change nothing.
    EXPECT_EQ(ag_srf_reparam_u(S, 5, 5), 0);
    EXPECT_EQ(ag_srf_reparam_u(S, 6, 1), 0);
    // NaN compares false with everything, so a plain test for reversed bounds would let it
    // through.
    EXPECT_EQ(ag_srf_reparam_v(S, std::nan(""), 1), 0);
    EXPECT_EQ(ag_srf_reparam_u(nullptr, 0, 1), 0);
    // The return conventions differ: reparametrisation gives 1 for done and 0 for refused,
    // reversal 0 for done and -1 for refused.
    EXPECT_EQ(ag_srf_reverse_u(nullptr), -1);
    ASSERT_EQ(ag_srf_domain(S, u, v), 0);
    EXPECT_EQ(u[0], 2.0);
    EXPECT_EQ(u[1], 5.0);
    EXPECT_EQ(v[0], f.V.front());
    freeSrf(S);
}

TEST(SurfaceOrientation, SnapsToTheNearestKnot) {
    Flat f;
    f.mu = f.mv = 1;
    f.nu = 2;
    f.U = {0, 1, 2};
    f.V = {0, 1};
    // Six points of three coordinates, u running fastest: three at v = 0, then three at v = 1. The
    // surface point at (u, v) is (u, v, 0).
    f.P = {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0};
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    struct Case {
        double u, rel, want;
    };
    const Case cases[] = {
        {1.5, 0.5, 1.0},     // half-way: the lower knot
        {1.2, 0.01, 1.2},    // not near enough
        {1.999, 0.01, 2.0},  // the domain end
        {-0.001, 0.01, 0.0}, // outside, near the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u);
        // Exact comparison is right here, as the result is either a stored knot or the parameter
        // passed in.
        EXPECT_EQ(ag_srf_snap_u(S, c.u, c.rel), c.want);
    }
    EXPECT_EQ(ag_srf_snap_v(S, 0.5, 0.6), 0.0);
    EXPECT_EQ(ag_srf_snap_u(nullptr, 0.7, 1), 0.7);
    freeSrf(S);
}

// On success P must lie at parameters (0, 0) and Q at the other end of the u edge, whatever
// reversals or exchange that takes. For P at (u1, v1) and Q at (u1, v0), Q is reached along v, so
// the directions must be exchanged as well as reversed.
TEST(SurfaceOrientation, CornersBroughtToTheStart) {
    std::mt19937 rng(1114);
    const Flat f = randomFlat(rng, 3, 3, 2, 2, 2, false);
    const double u0 = f.U.front(), u1 = f.U.back(), v0 = f.V.front(), v1 = f.V.back();
    struct Case {
        const char* name;
        double pu, pv, qu, qv; // where P and Q sit on the original
        int result;
    };
    const Case cases[] = {
        {"already there", u0, v0, u1, v0, 0},
        {"P at the u end", u1, v0, u0, v0, 0},
        {"P at the far corner", u1, v1, u1, v0, 0},
        {"Q along v: u and v exchanged", u0, v0, u0, v1, 0},
        {"Q opposite P", u0, v0, u1, v1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SURFACE* S = build(f);
        ASSERT_NE(S, nullptr);
        std::vector<double> P(3), Q(3);
        ag_srf_point(c.pu, c.pv, S, P.data());
        ag_srf_point(c.qu, c.qv, S, Q.data());
        // Taken before the call so that a refusal can be shown to leave knots and poles exactly as
        // they were.
        const Flat before = flatten(S);
        ASSERT_EQ(ag_srf_orient_corners(S, P.data(), Q.data()), c.result);
        double u[2], v[2];
        ASSERT_EQ(ag_srf_domain(S, u, v), 0);
        if (c.result == 0) {
            EXPECT_EQ(u[0], 0.0);
            EXPECT_EQ(v[0], 0.0);
            EXPECT_TRUE(near(orientPointAt(S, 0, 0), P, 1e-12));
            // u[1] is read after the change, since an exchange makes the old v length the new u
            // length.
            EXPECT_TRUE(near(orientPointAt(S, u[1], 0), Q, 1e-12));
            EXPECT_EQ(ag_check(S), 0);
        } else {
            const Flat after = flatten(S);
            EXPECT_EQ(after.U, before.U);
            EXPECT_EQ(after.V, before.V);
            EXPECT_EQ(after.P, before.P);
        }
        freeSrf(S);
    }
    // A point that matches no corner is refused, just like a Q diagonally opposite P.
    const double far[3] = {1e3, 1e3, 1e3};
    AG_SURFACE* S = build(f);
    EXPECT_EQ(ag_srf_orient_corners(S, far, far), -1);
    freeSrf(S);
}
