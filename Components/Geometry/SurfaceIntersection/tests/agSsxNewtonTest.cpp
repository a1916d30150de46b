/*
 * Checks the Newton search that carries a parameter pair on each of two surfaces to a common
 * point, along with its single step, its evaluation routine and the related search for a common
 * normal. Most surfaces are bicubic patches made by ssxNewtonPatch from a function of the control
 * point's place, so the expected crossing can be read off the formulas. The searches take their
 * start from uvA and uvB and write the result back there, which is why each search gets freshly
 * set pairs. The last test compares ag_cnorm_newton bit for bit with a reference loop built here
 * from ag_ssx_newton_step. Random input comes from fixed seeds, so a failing trial can be
 * repeated.
 */
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/SurfaceIntersection/agCnormPoints.h"
#include "Components/Geometry/SurfaceIntersection/agSsxNewton.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace snt = agalgtest;

namespace {

// A bicubic one-patch surface over [0, 1]^2 whose control point (i, j) is
// at(i / 3, j / 3).
AG_SURFACE* ssxNewtonPatch(const std::function<void(double, double, double*)>& at) {
    snt::Flat f;
    // Four control points of degree 3 take 4 + 3 - 1 = 6 knots here, with each end knot written
    // three times.
    f.U = {0, 0, 0, 1, 1, 1};
    f.V = {0, 0, 0, 1, 1, 1};
    // Sixteen control points of three coordinates, without weights. The storage must have its full
    // size before f.at hands out places to write to.
    f.P.resize(16 * 3);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            at(i / 3.0, j / 3.0, f.at(i, j));
    return snt::build(f);
}

// Evaluates both points afresh with ag_srf_point, so the distance does not depend on what the
// search itself reports.
double ssxNewtonGap(AG_SURFACE* A, const double* uvA, AG_SURFACE* B, const double* uvB) {
    double PA[3], PB[3];
    ag_srf_point(uvA[0], uvA[1], A, PA);
    ag_srf_point(uvB[0], uvB[1], B, PB);
    return ag_v_dist(PA, PB, 3);
}

} // namespace

TEST(agSsxNewton, TransversalRandomBicubicsMeetFromTheCentres) {
    std::mt19937 rng(139);
    // The small range guarantees a crossing well inside both patches. B's control points have x
    // within 0.5 +- (0.04 + 0.08), that is 0.38 to 0.62, and A's have z within +-0.08 while B runs
    // from z = -0.5 to 0.5.
    std::uniform_real_distribution<double> bump(-0.08, 0.08);
    const double lo[2] = {0, 0}, hi[2] = {1, 1};
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        double hA[16], hB[16];
        for (double& h : hA)
            h = bump(rng);
        for (double& h : hB)
            h = bump(rng);
        // A roughly the plane z = 0 over the unit square, B roughly the
        // plane x = 0.5 + small tilt standing across it.
        const double tilt = bump(rng);
        AG_SURFACE* A = ssxNewtonPatch([&](double s, double t, double* P) {
            P[0] = s;
            P[1] = t;
            // Turns the parameters back into control point indices; rounding is needed because i /
            // 3.0 is inexact. For s = 2/3 and t = 1/3 the index is 1 * 4 + 2 = 6.
            P[2] =
                hA[static_cast<int>(std::lround(t * 3)) * 4 + static_cast<int>(std::lround(s * 3))];
        });
        AG_SURFACE* B = ssxNewtonPatch([&](double s, double t, double* P) {
            P[0] =
                0.5 + tilt * (t - 0.5) +
                hB[static_cast<int>(std::lround(t * 3)) * 4 + static_cast<int>(std::lround(s * 3))];
            P[1] = s;
            P[2] = t - 0.5;
        });
        double uvA[2] = {0.5, 0.5}, uvB[2] = {0.5, 0.5};
        // The argument order is easy to get wrong: uvB comes before uvA at the end, although A
        // comes before B at the front.
        const int r = ag_ssx_newton_kinds(A, lo, hi, B, lo, hi, 1e-6, 20, uvB, uvA);
        // An answer of at least 1 alone does not prove a meeting, since 3 is also given for planes
        // that never meet; the gap below proves it.
        EXPECT_GE(r, 1);
        EXPECT_LT(ssxNewtonGap(A, uvA, B, uvB), 1e-6);
        snt::freeSrf(A);
        snt::freeSrf(B);
    }
}

// The planes are 0.25 apart and have the same normal everywhere, so there is no crossing to move
// towards and the start values must come back unchanged.
TEST(agSsxNewton, ParallelPlanesKeepTheCentresWithAnswerThree) {
    AG_SURFACE* A = ssxNewtonPatch([](double s, double t, double* P) {
        P[0] = s;
        P[1] = t;
        P[2] = 0;
    });
    AG_SURFACE* B = ssxNewtonPatch([](double s, double t, double* P) {
        P[0] = s;
        P[1] = t;
        P[2] = 0.25;
    });
    const double lo[2] = {0, 0}, hi[2] = {1, 1};
    double uvA[2] = {0.5, 0.5}, uvB[2] = {0.5, 0.5};
    EXPECT_EQ(ag_ssx_newton_kinds(A, lo, hi, B, lo, hi, 1e-6, 20, uvB, uvA), 3);
    EXPECT_DOUBLE_EQ(uvA[0], 0.5);
    EXPECT_DOUBLE_EQ(uvA[1], 0.5);
    EXPECT_DOUBLE_EQ(uvB[0], 0.5);
    EXPECT_DOUBLE_EQ(uvB[1], 0.5);
    // A single step of kind 2 reports the degenerate normals.
    double d = -1;
    // d starts at -1, which no distance can be, so the check below also shows that the step wrote
    // it. The points at the two centres are (0.5, 0.5, 0) and (0.5, 0.5, 0.25), hence 0.25.
    EXPECT_EQ(ag_ssx_newton_step(uvA, A, lo, hi, 1, B, uvB, lo, hi, 1, &d, 2), 2);
    EXPECT_DOUBLE_EQ(d, 0.25);
    snt::freeSrf(A);
    snt::freeSrf(B);
}

TEST(agSsxNewton, MeetingOnlyOutsideTheRectanglesOrOnTheirSidesIsUnusable) {
    // B crosses A along x = 2, beyond A's unit square: every kind runs
    // into the side of A's rectangle.
    AG_SURFACE* A = ssxNewtonPatch([](double s, double t, double* P) {
        P[0] = s;
        P[1] = t;
        P[2] = 0;
    });
    AG_SURFACE* B = ssxNewtonPatch([](double s, double t, double* P) {
        P[0] = 2.0;
        P[1] = s;
        P[2] = t - 0.5;
    });
    const double lo[2] = {0, 0}, hi[2] = {1, 1};
    double uvA[2] = {0.5, 0.5}, uvB[2] = {0.5, 0.5};
    EXPECT_EQ(ag_ssx_newton_kinds(A, lo, hi, B, lo, hi, 1e-6, 20, uvB, uvA), 0);
    // Crossing 1e-6 inside A's side u = 1: found, but too close to use.
    AG_SURFACE* C = ssxNewtonPatch([](double s, double t, double* P) {
        P[0] = 1.0 - 1e-6;
        P[1] = s;
        P[2] = t - 0.5;
    });
    // New starts at the centres, because the call before may have moved uvA.
    double uvA2[2] = {0.5, 0.5}, uvC[2] = {0.5, 0.5};
    EXPECT_EQ(ag_ssx_newton_kinds(A, lo, hi, C, lo, hi, 1e-6, 20, uvC, uvA2), 0);
    // The same crossing well inside is used.
    AG_SURFACE* D = ssxNewtonPatch([](double s, double t, double* P) {
        P[0] = 0.7;
        P[1] = s;
        P[2] = t - 0.5;
    });
    double uvA3[2] = {0.5, 0.5}, uvD[2] = {0.5, 0.5};
    EXPECT_GE(ag_ssx_newton_kinds(A, lo, hi, D, lo, hi, 1e-6, 20, uvD, uvA3), 1);
    // Control points at x = i / 3 make x equal to u over the whole cubic patch, so the crossing x
    // = 0.7 must give u = 0.7.
    EXPECT_NEAR(uvA3[0], 0.7, 1e-9);
    snt::freeSrf(A);
    snt::freeSrf(B);
    snt::freeSrf(C);
    snt::freeSrf(D);
}

TEST(agSsxNewton, IterationKeepsItsBoundAndReportsNonFiniteStarts) {
    AG_SURFACE* A = ssxNewtonPatch([](double s, double t, double* P) {
        P[0] = s;
        P[1] = t;
        // Control values (i / 3) * (j / 3) reproduce z = u * v exactly, a twisted sheet whose
        // normal changes from point to point.
        P[2] = s * t;
    });
    AG_SURFACE* B = ssxNewtonPatch([](double s, double t, double* P) {
        P[0] = 0.4;
        P[1] = s;
        P[2] = t - 0.5;
    });
    const double lo[2] = {0, 0}, hi[2] = {1, 1};
    double uvA[2] = {0.5, 0.5}, uvB[2] = {0.5, 0.5}, bA[2], bB[2], bd = 0;
    // 7 is none of the values accepted below, so a status the call leaves unwritten fails the
    // test.
    int status = 7;
    const int n = ag_ssx_newton(A, lo, hi, bA, B, lo, hi, bB, 1e-6, 3, &bd, 2, &status, uvB, uvA);
    // The limit passed is 3, and the returned count may be one above it.
    EXPECT_LE(n, 4);
    EXPECT_TRUE(status == 0 || status == 2);
    // A NaN in one start parameter must end the iteration at count 1 with status -1 instead of
    // using up the limit of 20.
    double nanA[2] = {std::nan(""), 0.5}, nanB[2] = {0.5, 0.5};
    status = 7;
    EXPECT_EQ(ag_ssx_newton(A, lo, hi, bA, B, lo, hi, bB, 1e-6, 20, &bd, 2, &status, nanB, nanA),
              1);
    EXPECT_EQ(status, -1);
    snt::freeSrf(A);
    snt::freeSrf(B);
}

// The steps read their points from the second-derivative evaluation where
// the plain evaluation would give the same bits: checked on random
// surfaces of several degrees, one or several patches, plain and rational.
TEST(agSsxNewton, TheStepsEvaluationGivesThePlainPointToTheBit) {
    struct Case {
        // Degrees in u and v, then the number of spans in u and v.
        int mu, mv, nu, nv;
        bool rational;
    };
    const Case cases[] = {{3, 3, 1, 1, false}, {3, 3, 3, 2, false}, {2, 3, 2, 2, true},
                          {3, 1, 2, 1, false}, {1, 2, 1, 3, true},  {3, 3, 2, 2, true}};
    std::mt19937 rng(2718);
    std::uniform_real_distribution<double> at(0.0, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mu << "x" << c.mv << " rational " << c.rational);
        AG_SURFACE* S = snt::build(snt::randomFlat(rng, 3, c.mu, c.mv, c.nu, c.nv, c.rational));
        ASSERT_NE(S, nullptr);
        ASSERT_EQ(ag_srf_is_bilinear_plane(S), 0);
        for (int k = 0; k < 200; ++k) {
            // Knots and ends as well as points inside the spans.
            double uv[2] = {at(rng), at(rng)};
            // Every fifth sample is put on an end of the u range: k = 0 gives 0.0, k = 5 gives
            // 1.0, k = 10 gives 0.0 again. That makes 20 samples at each end, with v still random.
            if (k % 5 == 0)
                uv[0] = k % 2 == 0 ? 0.0 : 1.0;
            double P[3];
            ASSERT_GE(ag_srf_point(uv[0], uv[1], S, P), 0);
            for (int order : {1, 2}) {
                AG_SSX_NEWTON_EVAL e{};
                ASSERT_TRUE(ag_ssx_newton_eval(S, uv, order, &e));
                // memcmp rather than a tolerance, so a difference in the last bit, or between 0.0
                // and -0.0, counts as a failure.
                EXPECT_EQ(std::memcmp(e.P, P, sizeof P), 0) << uv[0] << ", " << uv[1];
            }
        }
        snt::freeSrf(S);
    }
}

namespace {

// The common-normal iteration as plain steps and plain points, step after
// step to the limit: the reference the search's shortcuts must match.
int cnormNewtonByPlainSteps(AG_SURFACE* A, double* uvA, AG_SURFACE* B, double* uvB, double tol,
                            double ptol, int limit) {
    const double lo[2] = {0, 0}, hi[2] = {1, 1};
    double PA[3], PB[3];
    // PA and PB hold no values until the first pass has ended; this flag keeps them from being
    // read before that.
    bool have = false;
    for (int it = 0; it < limit; ++it) {
        // The step overwrites uvA and uvB, so the old parameters are kept to measure how far it
        // moved.
        const double sA[2] = {uvA[0], uvA[1]}, sB[2] = {uvB[0], uvB[1]};
        double d = 0;
        if (ag_ssx_newton_step(uvA, A, lo, hi, 1.0, B, uvB, lo, hi, 1.0, &d, 1) == 2)
            return 0;
        // Sum of the absolute moves of all four parameters.
        const double change = ag_v_dist_l1(uvA, sA, 2) + ag_v_dist_l1(uvB, sB, 2);
        double QA[3], QB[3];
        if (ag_srf_point(uvA[0], uvA[1], A, QA) < 0 || ag_srf_point(uvB[0], uvB[1], B, QB) < 0)
            return 0;
        const bool still = have && ag_v_dist(QA, PA, 3) <= tol && ag_v_dist(QB, PB, 3) <= tol;
        ag_v_copy(QA, PA, 3);
        ag_v_copy(QB, PB, 3);
        have = true;
        // A NaN would fail both comparisons below, and the loop would carry on with useless
        // parameters.
        if (!std::isfinite(change))
            return 0;
        // Settles on a tiny parameter change, or on a small one while both points rest. With tol
        // 1e-8 and ptol 1e-10, a change of 5e-8 settles if neither point moved more than 1e-8, but
        // not on the first pass, which has no earlier points.
        if (change <= ptol || (still && change <= 1e-7))
            return 1;
    }
    return 0;
}

} // namespace

// Caps facing each other (a common normal to find), caps turned away,
// tilted sheets (no parallel normals) and random patches: the search
// settles, or gives up, exactly where the plain steps do, on the same
// parameters when it settles.
TEST(agSsxNewton, CommonNormalSearchMatchesThePlainSteps) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> bump(-0.15, 0.15), start(0.0, 1.0);
    struct Pair {
        // bowlA and bowlB set the strength and sign of the curvature, tilt the slope of B along
        // its first parameter, and gap the height of B above A.
        double bowlA, bowlB, tilt, gap;
    };
    const Pair pairs[] = {{0.4, -0.4, 0.0, 1.0}, {0.4, 0.3, 0.0, 1.0},  {-0.2, 0.6, 0.2, 0.5},
                          {0.0, 0.0, 1.5, 0.2},  {0.05, 0.0, 3.0, 0.0}, {0.3, -0.3, 0.7, 0.3}};
    // 6 pairs, 8 trials and 6 starts make 288 runs, each counted in one of the two.
    int settled = 0, gaveUp = 0;
    for (const Pair& p : pairs) {
        for (int trial = 0; trial < 8; ++trial) {
            SCOPED_TRACE(testing::Message() << p.bowlA << " " << p.tilt << " trial " << trial);
            double hA[16], hB[16];
            for (int k = 0; k < 16; ++k) {
                // Trial 0 keeps the pure shapes of the table; the later trials disturb each
                // control height by up to 0.15.
                hA[k] = trial == 0 ? 0.0 : bump(rng);
                hB[k] = trial == 0 ? 0.0 : bump(rng);
            }
            auto h = [](const double* t, double s, double r) {
                return t[static_cast<int>(std::lround(r * 3)) * 4 +
                         static_cast<int>(std::lround(s * 3))];
            };
            AG_SURFACE* A = ssxNewtonPatch([&](double s, double t, double* P) {
                P[0] = s;
                P[1] = t;
                P[2] = p.bowlA * ((s - 0.5) * (s - 0.5) + (t - 0.5) * (t - 0.5)) + h(hA, s, t);
            });
            AG_SURFACE* B = ssxNewtonPatch([&](double s, double t, double* P) {
                // The shift by 0.1 keeps equal parameters from facing each other: the point of B
                // over x = 0.5 has u = 0.4.
                P[0] = s + 0.1;
                P[1] = t;
                P[2] = p.gap + p.tilt * s +
                       p.bowlB * ((s - 0.5) * (s - 0.5) + (t - 0.5) * (t - 0.5)) + h(hB, s, t);
            });
            for (int k = 0; k < 6; ++k) {
                const double a[2] = {start(rng), start(rng)}, b[2] = {start(rng), start(rng)};
                // Both searches overwrite their parameters, so each gets its own copy of the same
                // start.
                double ua[2] = {a[0], a[1]}, ub[2] = {b[0], b[1]};
                double ra[2] = {a[0], a[1]}, rb[2] = {b[0], b[1]};
                const int got = ag_cnorm_newton(A, ua, B, ub, 1e-8, 1e-10, 100);
                const int want = cnormNewtonByPlainSteps(A, ra, B, rb, 1e-8, 1e-10, 100);
                ASSERT_EQ(got, want);
                // After giving up only the answers have to agree; the parameters left behind are
                // not compared.
                if (want != 0) {
                    EXPECT_EQ(std::memcmp(ua, ra, sizeof ua), 0);
                    EXPECT_EQ(std::memcmp(ub, rb, sizeof ub), 0);
                    ++settled;
                } else {
                    ++gaveUp;
                }
            }
            snt::freeSrf(A);
            snt::freeSrf(B);
        }
    }
    // The table reaches both outcomes.
    EXPECT_GT(settled, 10);
    // Without these two counts the comparison could pass while every run ended the same way.
    EXPECT_GT(gaveUp, 10);
}
