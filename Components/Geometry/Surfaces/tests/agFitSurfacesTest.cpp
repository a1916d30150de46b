/*
 * Tests fitting of surfaces and curves: distances of points to a surface, projection, error-driven
 * knot insertion, one-sided derivatives, constraints in a fit, drawn iso curves and parameter
 * matching. Surfaces are described as a Flat, turned into library objects by build and read back
 * by flatten; deBoor on a Flat serves as an independent reference. A fit follows a fixed order:
 * create the problem for its blocks, create the system, add point, fairness or constraint rows,
 * then solve, which writes the result into the blocks. The blocks belong to the test and outlive
 * the fit.
 */
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Surfaces/agFit.h"
#include "Components/Geometry/Surfaces/agFitSurfaces.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <cmath>
#include <random>
#include <vector>

using namespace agalgtest;

namespace {

Flat planeFlat() {
    Flat f;
    f.dim = 3;
    // Degree 1 with one span in both directions: the net is just the four corners of the unit
    // square, and x = u, y = v on the whole patch.
    f.mu = f.mv = 1;
    f.nu = f.nv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    f.P = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    return f;
}

// A bicubic with clamped uniform knots over [0, 1]^2 and a zero net.
Flat zeroBicubic(int nu, int nv) {
    Flat f;
    f.dim = 3;
    f.mu = f.mv = 3;
    f.nu = nu;
    f.nv = nv;
    auto knots = [](int n) {
        // An end knot appears as often as the degree, three times here, the third copy coming from
        // the loop. For n = 4 the knots are 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1.
        std::vector<double> k = {0, 0};
        for (int i = 0; i <= n; ++i)
            k.push_back(static_cast<double>(i) / n);
        k.push_back(1);
        k.push_back(1);
        return k;
    };
    f.U = knots(nu);
    f.V = knots(nv);
    // A cubic direction has three more control points than spans; with 4 by 1 spans the net has 7
    // * 4 points, or 84 numbers.
    f.P.assign(static_cast<size_t>((nu + 3) * (nv + 3) * 3), 0.0);
    return f;
}

double srfTestTarget(double u, double v) {
    return 0.3 * std::sin(5 * u) * std::cos(4 * v) + 0.2 * std::exp(-8 * (u - 0.7) * (u - 0.7));
}

// Fits the surface's control net to the points at their parameters by
// least squares with a little fairness; false when the solve fails.
bool srfTestFit(AG_SURFACE* srf, const std::vector<double>& pts, const std::vector<double>& uv) {
    int st = 0;
    AG_FIT* fit = ag_fit_create_one(srf, 1, &st);
    if (fit == nullptr)
        return false;
    ag_fit_sys_create(fit, &st);
    const int count = static_cast<int>(uv.size() / 2);
    // Stops adding points at the first failure, so the status returned is not buried under later
    // calls.
    for (int i = 0; i < count && st == 0; ++i)
        ag_fit_point_lsq1(fit, &pts[static_cast<size_t>(3 * i)], 0, &uv[static_cast<size_t>(2 * i)],
                          1, &st);
    ag_fit_fair(fit, 0, 1e-6, 2, 0, &st);
    ag_fit_solve(fit, &st);
    // The fitted net is already in srf at this point, so the problem can go before the status is
    // returned.
    ag_fit_free(&fit, nullptr);
    return st == 0;
}

} // namespace

TEST(FitSurfaces, PointsSampledOnASurfaceHaveNoDeviation) {
    // A height field over a square: random heights, no folds.
    std::mt19937 rng(61);
    Flat hf = randomFlat(rng, 3, 3, 2, 3, 2, false);
    for (int i = 0; i < hf.cu(); ++i)
        for (int j = 0; j < hf.cv(); ++j) {
            // Evenly spaced x and y keep the net from folding over, so that the foot of a nearby
            // point is unambiguous. Only the height is left random, and it is scaled down.
            hf.at(i, j)[0] = static_cast<double>(i) / (hf.cu() - 1);
            hf.at(i, j)[1] = static_cast<double>(j) / (hf.cv() - 1);
            hf.at(i, j)[2] *= 0.3;
        }
    AG_SURFACE* srf = build(hf);
    ASSERT_NE(srf, nullptr);
    const Flat f = flatten(srf);
    // With end knots repeated as often as the degree, the range runs from index degree - 1 to size
    // - degree: 2 and size - 3 for the cubic u, 1 and size - 2 for the quadratic v.
    std::uniform_real_distribution<double> ur(f.U[2], f.U[f.U.size() - 3]);
    std::uniform_real_distribution<double> vr(f.V[1], f.V[f.V.size() - 2]);
    std::vector<double> uv, pts, guesses;
    for (int i = 0; i < 40; ++i) {
        const double u = ur(rng), v = vr(rng);
        uv.insert(uv.end(), {u, v});
        // The points come from the reference evaluation, not from the library, so the distance
        // test also checks the surface evaluation.
        const auto d = deBoor(f, u, v, 0);
        pts.insert(pts.end(), d[0].begin(), d[0].end());
        guesses.insert(guesses.end(), {u + 0.01, v - 0.01});
    }
    std::vector<double> dist(40, -1);
    // Starts at a failing value, so a call that does not set the status is noticed.
    int st = 1;
    ag_srf_points_distance(srf, pts.data(), uv.data(), 40, 0, dist.data(), &st);
    EXPECT_EQ(st, 0);
    EXPECT_LT(*std::max_element(dist.begin(), dist.end()), 1e-12);
    // From guesses off the foot, Newton steps find the points again.
    ag_srf_points_distance(srf, pts.data(), guesses.data(), 40, 8, dist.data(), &st);
    EXPECT_LT(*std::max_element(dist.begin(), dist.end()), 1e-12);
    // k = 0 measures at the guesses as they are.
    ag_srf_points_distance(srf, pts.data(), guesses.data(), 40, 0, dist.data(), &st);
    EXPECT_GT(*std::max_element(dist.begin(), dist.end()), 1e-4);
    // A surface against itself.
    for (int i = 0; i < 10; ++i) {
        double d = -1, nd = -1;
        ag_srf_deviation(srf, &uv[static_cast<size_t>(2 * i)], srf, &d, &nd, &st);
        ASSERT_EQ(st, 0);
        EXPECT_LT(d, 1e-9);
        EXPECT_LT(nd, 1e-6);
    }
    freeSrf(srf);
}

TEST(FitSurfaces, CheckedProjectionOnAPlane) {
    AG_SURFACE* srf = build(planeFlat());
    ASSERT_NE(srf, nullptr);
    struct Case {
        const char* name;
        double P[3];
        int status;
    };
    // The foot of (0.3, 0.6, 2) is (0.3, 0.6, 0), inside the patch, so distance alone is no fault.
    // The last two points have their foot outside the unit square, which gives status 1.
    const Case cases[] = {{"on the plane", {0.3, 0.6, 0}, 0},
                          {"above the plane", {0.3, 0.6, 2}, 0},
                          {"beyond an edge", {1.5, 0.5, 0}, 1},
                          {"beyond a corner, above", {-1, -1, 1}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Q starts far from any expected result, so an output left unset cannot pass.
        double Q[3] = {9, 9, 9}, uv[2] = {0.5, 0.5};
        int st = -1;
        ag_fit_project_check(Q, srf, uv, c.P, &st);
        EXPECT_EQ(st, c.status);
        if (c.status == 0) {
            EXPECT_NEAR(Q[0], c.P[0], 1e-12);
            EXPECT_NEAR(Q[1], c.P[1], 1e-12);
            EXPECT_NEAR(Q[2], 0, 1e-12);
        }
    }
    freeSrf(srf);
}

TEST(FitSurfaces, RefinementFollowsTheErrors) {
    struct Case {
        const char* name;
        std::vector<double> errors;
        std::vector<double> uv;
        // A positive budget is a number of knots, a negative one a percentage of the present
        // spans: -50 on four spans allows two.
        int uBudget;
        int inserted;
        double knot; // the new u knot, when one
    };
    // The u spans are 0.25 wide. The new knot goes to the error-weighted mean of its span, so a
    // lone error at 0.375 puts it there. A mean at 0.26 is too near the span start and is moved in
    // by a fifth of the width, to 0.25 + 0.05 = 0.3. In the last case the errors at 0.1 and 0.6
    // lie in different spans, and each span gets a knot.
    const std::vector<Case> cases = {
        {"no error", {0, 0}, {0.3, 0.5, 0.6, 0.5}, 1, 0, 0},
        {"one error mid-span", {5, 0}, {0.375, 0.5, 0.6, 0.5}, 1, 1, 0.375},
        {"mean near the span start", {5}, {0.26, 0.5}, 1, 1, 0.25 + 0.2 * 0.25},
        {"budget as a percentage", {5, 5}, {0.1, 0.5, 0.6, 0.5}, -50, 2, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SURFACE* srf = build(zeroBicubic(4, 1));
        const int count = static_cast<int>(c.errors.size());
        int total = -1;
        EXPECT_EQ(
            ag_srf_refine_by_error(srf, c.errors.data(), c.uv.data(), count, c.uBudget, 0, &total),
            c.inserted);
        EXPECT_EQ(total, c.inserted);
        // An inserted knot splits one span, so the span count grows by exactly the number
        // inserted.
        EXPECT_EQ(srf->nu, 4 + c.inserted);
        if (c.inserted > 0) {
            const Flat f = flatten(srf);
            EXPECT_NE(std::find_if(f.U.begin(), f.U.end(),
                                   [&](double k) { return std::fabs(k - c.knot) < 1e-12; }),
                      f.U.end());
        }
        freeSrf(srf);
    }
}

TEST(FitSurfaces, ErrorDrivenKnotsBringAFitWithinTolerance) {
    // Samples of a smooth height field; a one-patch bicubic cannot follow
    // it, refining where the errors are and fitting again can.
    std::vector<double> pts, uv;
    const int g = 24;
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j) {
            // Cell centres, about 0.021 to 0.979 in both directions, so no sample lies on the
            // patch border.
            const double u = (i + 0.5) / g, v = (j + 0.5) / g;
            uv.insert(uv.end(), {u, v});
            pts.insert(pts.end(), {u, v, srfTestTarget(u, v)});
        }
    const int count = g * g;
    AG_SURFACE* srf = build(zeroBicubic(1, 1));
    const double tol = 2e-3;
    double first = 0, worst = 1;
    // worst starts above the tolerance to let the first round run. Eight rounds bound the loop if
    // the fit does not converge.
    for (int round = 0; round < 8 && worst > tol; ++round) {
        ASSERT_TRUE(srfTestFit(srf, pts, uv));
        std::vector<double> err(static_cast<size_t>(count));
        int st = 0;
        // No Newton steps: the error is taken at the sample's own parameters, the same ones the
        // fit used.
        ag_srf_points_distance(srf, pts.data(), uv.data(), count, 0, err.data(), &st);
        worst = *std::max_element(err.begin(), err.end());
        if (round == 0)
            first = worst;
        // Refining is skipped once the tolerance is met, so the loop ends with a surface that has
        // been fitted to its present knots.
        if (worst > tol) {
            int total = 0;
            // A round that inserts nothing would repeat the same fit, so at least one new knot is
            // demanded.
            ASSERT_GT(ag_srf_refine_by_error(srf, err.data(), uv.data(), count, -50, -50, &total),
                      0);
        }
    }
    // Shows that the single patch really was too coarse, by a factor of ten; otherwise the test
    // would say nothing about refinement.
    EXPECT_GT(first, 10 * tol);
    EXPECT_LE(worst, tol);
    freeSrf(srf);
}

TEST(FitSurfaces, DerivativeRequestsPickTheirSide) {
    std::mt19937 rng(71);
    AG_SURFACE* srf = build(randomFlat(rng, 3, 3, 3, 2, 2, false));
    const Flat f = flatten(srf);
    // With cubic directions the first three knots are the repeated start, so index 3 is the first
    // interior one. There the third derivative of a cubic may jump, and the side it is taken from
    // matters.
    const double u = f.U[3], v = f.V[3]; // interior knots of both directions
    const double h = 1e-7;
    struct Case {
        int du, dv;
        double su, sv; // where the one-sided limit is approached from
        // Reference derivatives are ordered by total order K, then by dv. For du = dv = 1, K = 2
        // gives 3 + 1 = 4; a pure third v derivative gives 6 + 3 = 9.
        int slot;      // K(K+1)/2 + dv
    };
    for (const Case& c : {Case{-1, -1, -h, -h, 4}, Case{1, 1, h, h, 4}, Case{-3, 0, -h, h, 6},
                          Case{0, 3, h, h, 9}}) {
        SCOPED_TRACE(testing::Message() << c.du << " " << c.dv);
        // The sign of a request picks the side: negative orders take the limit from below the
        // knot, positive ones from above. The derivative order is the absolute value.
        const int req[2] = {c.du, c.dv};
        const double at[2] = {u, v};
        double out[3];
        ASSERT_GE(ag_eval_request(at, srf, req, out), 0);
        const int K = std::abs(c.du) + std::abs(c.dv);
        // The reference is evaluated a step h to the requested side rather than at the knot, which
        // is why the comparison allows 1e-4 relative to the size of the value.
        const auto ref = deBoor(f, u + c.su, v + c.sv, K);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(
                out[k], ref[static_cast<size_t>(c.slot)][static_cast<size_t>(k)],
                1e-4 *
                    std::max(1.0,
                             std::fabs(ref[static_cast<size_t>(c.slot)][static_cast<size_t>(k)])));
    }
    // Total order 15 is refused with -1.
    const int tooHigh[2] = {8, 7};
    const double at[2] = {u, v};
    double out[3];
    EXPECT_EQ(ag_eval_request(at, srf, tooHigh, out), -1);
    freeSrf(srf);
}

TEST(FitBlocks, FreeStandingBlocksJoinACurve) {
    // A free-standing block reproduces its own parameters after Greville
    // placement, copies keep that, and in a mixed problem it can be joined
    // to a curve: the curve's end meets the block's start exactly.
    const int deg[2] = {2, 3}, spans[2] = {3, 2};
    int st = -1;
    AG_FIT_BLOCK* grid = ag_fit_block_new(2, deg, spans, 2, &st);
    ASSERT_EQ(st, 0);
    // Control points at the Greville abscissae make the block the identity map, so evaluating it
    // at p must return p.
    ag_fit_block_greville(grid);
    AG_FIT_BLOCK* copy = ag_fit_block_copy(grid, nullptr);
    ASSERT_NE(copy, nullptr);
    for (double u : {0.0, 0.7, 2.2, 3.0})
        for (double v : {0.0, 1.3, 2.0}) {
            const double p[2] = {u, v};
            double out[2];
            ag_fit_block_eval(copy, p, nullptr, out, &st);
            ASSERT_EQ(st, 0);
            EXPECT_NEAR(out[0], u, 1e-14);
            EXPECT_NEAR(out[1], v, 1e-14);
            // The derivative of the identity along a direction is that direction itself, wherever
            // it is taken.
            const double dir[2] = {2, -1};
            ag_fit_block_eval_dir(copy, p, dir, out);
            EXPECT_NEAR(out[0], 2, 1e-13);
            EXPECT_NEAR(out[1], -1, 1e-13);
        }
    // Degree 2 instead of 3 in the second direction gives a different number of control points, so
    // the copy cannot go into this block.
    const int otherDeg[2] = {2, 2};
    AG_FIT_BLOCK* other = ag_fit_block_new(2, otherDeg, spans, 2, &st);
    EXPECT_EQ(ag_fit_block_copy(grid, other), nullptr); // shapes differ
    ag_fit_block_free(&other, nullptr);
    ag_fit_block_free(&copy, nullptr);
    ag_fit_block_free(&grid, nullptr);

    const int d1[1] = {3}, s1[1] = {2};
    AG_FIT_BLOCK* tail = ag_fit_block_new(1, d1, s1, 2, &st);
    // A cubic with two spans has five control points, hence ten zeros in two dimensions. The curve
    // covers [0, 2], like the block it is joined to.
    std::vector<double> knots = {0, 0, 0, 1, 2, 2, 2}, zero(10, 0.0);
    int bst = 0;
    AG_SPLINE* curve = ag_spline_from_data(3, 2, knots.data(), 2, zero.data(), 2, 0, &bst);
    ASSERT_NE(curve, nullptr);
    void* items[2] = {curve, tail};
    // Tells the problem how to read the untyped pointers: 1 for the curve, 2 for the free-standing
    // block.
    const int kinds[2] = {1, 2};
    AG_FIT* fit = ag_fit_create_mixed(items, kinds, 2, 1, &st);
    ASSERT_EQ(st, 0);
    ag_fit_sys_create(fit, &st);
    ASSERT_EQ(st, 0);
    std::mt19937 rng(81);
    std::uniform_real_distribution<double> val(-1, 1);
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 12; ++i) {
            // Twelve samples over [0, 2] for each block. The second block's points are moved by 3
            // in x, so the two ends would not meet without the constraint.
            const double t = 2.0 * i / 11, P[2] = {val(rng) + 3 * b, val(rng)};
            ag_fit_point_lsq1(fit, P, b, &t, 1, &st);
        }
    // The constraint is 1 * curve(2) - 1 * tail(0) = 0, which makes the end of one the start of
    // the other.
    const double coefs[2] = {1, -1};
    const int blocks[2] = {0, 1};
    const double te = 2, ts = 0;
    const double* params[2] = {&te, &ts};
    const double zero2[2] = {0, 0};
    ag_fit_multi_hard(fit, 2, coefs, blocks, params, nullptr, zero2, &st);
    EXPECT_EQ(st, 0);
    ag_fit_solve(fit, &st);
    ASSERT_EQ(st, 0);
    double end[2], start[2];
    ag_eval_point(2, curve, end);
    ag_fit_block_eval(tail, &ts, nullptr, start, &st);
    EXPECT_NEAR(end[0], start[0], 1e-12);
    EXPECT_NEAR(end[1], start[1], 1e-12);
    ag_fit_free(&fit, nullptr);
    ag_fit_block_free(&tail, nullptr); // the caller's block outlives the problem
    ag_free(&curve);
}

TEST(FitBlocks, ThroughAReferenceAndAttachedCurves) {
    // A surface block pulled through a point of a reference plane, held
    // near its net otherwise; a curve attached to it keeps its offset when
    // the curve is moved.
    AG_SURFACE* ref = build(planeFlat());
    Flat lifted = planeFlat();
    // Indices 2, 5, 8 and 11 are the z values of the four corners, so the surface starts as the
    // plane z = 0.5.
    for (int k = 2; k < 12; k += 3)
        lifted.P[static_cast<size_t>(k)] = 0.5;
    AG_SURFACE* srf = build(lifted);
    std::vector<double> knots = {0, 1}, pts = {0, 0, 1, 1, 1, 1};
    int bst = 0;
    AG_SPLINE* curve = ag_spline_from_data(1, 1, knots.data(), 3, pts.data(), 3, 0, &bst);
    ASSERT_NE(curve, nullptr);
    void* objs[2] = {srf, curve};
    int st = -1;
    AG_FIT* fit = ag_fit_create(objs, 2, 1, &st);
    ASSERT_EQ(st, 0);
    ag_fit_sys_create(fit, &st);
    const double P[3] = {0.3, 0.6, 0};
    // The foot of P on the reference is at parameters (0.3, 0.6), and the block is made to pass
    // through P at those same parameters.
    ag_fit_through_hard(fit, 0, P, ref, &st);
    EXPECT_EQ(st, 0);
    // The foot would be outside the unit square, so this call reports 1. It has a status of its
    // own, so that the one for the remaining steps stays 0.
    const double far[3] = {3, 3, 0};
    int farSt = 0;
    ag_fit_through_hard(fit, 0, far, ref, &farSt);
    EXPECT_EQ(farSt, 1); // no genuine foot point
    const double t = 0.5, uv[2] = {0.8, 0.2};
    double C0[3], S0[3];
    // Both points are taken before the solve, to have the offset to be kept: (0.5, 0.5, 1) - (0.8,
    // 0.2, 0.5) = (-0.3, 0.3, 0.5).
    ag_eval_point(t, curve, C0);
    double* o[1] = {S0};
    ag_srf_eval(uv[0], uv[1], srf, 1, 0, o);
    ag_fit_attach(fit, 1, t, 0, uv, nullptr, &st);
    EXPECT_EQ(st, 0);
    // The curve point goes to (0.6, 0.3, 1.3), so the surface point at uv has to follow to (0.9,
    // 0, 0.8).
    const double moved[3] = {C0[0] + 0.1, C0[1] - 0.2, C0[2] + 0.3};
    ag_fit_point_hard1(fit, moved, 1, &t, &st);
    // The few constraints do not fix all control points. Damping holds the rest near their present
    // place and makes the solution unique.
    ag_fit_damp_block(fit, 0, 1, &st);
    ag_fit_damp_block(fit, 1, 1, &st);
    ag_fit_solve(fit, &st);
    ASSERT_EQ(st, 0);
    double Q[3], C1[3], S1[3];
    double* q[1] = {Q};
    ag_srf_eval(0.3, 0.6, srf, 1, 0, q);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(Q[k], P[k], 1e-12);
    ag_eval_point(t, curve, C1);
    double* s1[1] = {S1};
    ag_srf_eval(uv[0], uv[1], srf, 1, 0, s1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(C1[k], moved[k], 1e-12);
        EXPECT_NEAR(C1[k] - S1[k], C0[k] - S0[k], 1e-12);
    }
    ag_fit_free(&fit, nullptr);
    ag_free(&curve);
    freeSrf(srf);
    freeSrf(ref);
}

namespace {
// First points of the drawn Bezier polygons (x, y of a surface whose x is u
// and y is v).
std::vector<std::pair<double, double>>* gIsoStarts = nullptr;
// The hook is a plain function and cannot carry a target with it, so it stores through gIsoStarts
// and ignores calls made while that is null.
int isoCollect(int count, double* points) {
    if (gIsoStarts != nullptr && count > 0) {
        // Points come in fours with the weight last; dividing by it gives the real x and y. A zero
        // weight is taken as 1.
        const double w = points[3] != 0 ? points[3] : 1;
        gIsoStarts->emplace_back(points[0] / w, points[1] / w);
    }
    return 0;
}
} // namespace

TEST(FitSurfaces, IsoCurvesInsideEverySpan) {
    // A flat 2 x 3-span bicubic with x = u and y = v over [0, 2] x [0, 3].
    Flat f = zeroBicubic(2, 3);
    // Stretches the knots from [0, 1] to [0, 2] here and to [0, 3] below, which makes each span
    // one unit wide.
    for (double& k : f.U)
        k *= 2;
    for (double& k : f.V)
        k *= 3;
    for (int i = 0; i < f.cu(); ++i)
        for (int j = 0; j < f.cv(); ++j) {
            // Greville abscissae reproduce the parameters.
            double gu = 0, gv = 0;
            // The mean of three consecutive knots. In u the knots are 0, 0, 0, 1, 2, 2, 2, so i =
            // 1 gives (0 + 0 + 1) / 3 = 1/3.
            for (int a = 0; a < 3; ++a) {
                gu += f.U[static_cast<size_t>(i + a)] / 3;
                gv += f.V[static_cast<size_t>(j + a)] / 3;
            }
            f.at(i, j)[0] = gu;
            f.at(i, j)[1] = gv;
        }
    AG_SURFACE* srf = build(f);
    ASSERT_NE(srf, nullptr);
    std::vector<std::pair<double, double>> starts;
    // Set just for the drawing and cleared after it, because it points at a local vector. The
    // previous hook is put back as well.
    gIsoStarts = &starts;
    AG_BEZIER_HOOK old = ag_set_bezier_hook(isoCollect);
    ag_set_iso_count(1);
    EXPECT_EQ(ag_srf_draw_isos(srf), 0);
    ag_set_iso_count(0);
    ag_set_bezier_hook(old);
    gIsoStarts = nullptr;
    // Curves of constant u start at v = 0; those of constant v at u = 0.
    std::vector<double> us, vs;
    // Pieces that begin at a later span have neither coordinate at zero and are passed over. A
    // start at (0, 0) would go to vs and spoil its count, so a drawn border curve would be
    // noticed.
    for (const auto& p : starts) {
        if (std::fabs(p.second) < 1e-12 && std::fabs(p.first) > 1e-12)
            us.push_back(p.first);
        else if (std::fabs(p.first) < 1e-12)
            vs.push_back(p.second);
    }
    std::sort(us.begin(), us.end());
    // The same line may be collected more than once; unique drops neighbours only, hence the sort
    // before it.
    us.erase(std::unique(us.begin(), us.end(),
                         [](double a, double b) { return std::fabs(a - b) < 1e-9; }),
             us.end());
    std::sort(vs.begin(), vs.end());
    vs.erase(std::unique(vs.begin(), vs.end(),
                         [](double a, double b) { return std::fabs(a - b) < 1e-9; }),
             vs.end());
    // One curve in the middle of a span plus the interior knots: 0.5 and 1.5 with the knot 1 in u;
    // 0.5, 1.5 and 2.5 with the knots 1 and 2 in v.
    const std::vector<double> wantU = {0.5, 1, 1.5}, wantV = {0.5, 1, 1.5, 2, 2.5};
    ASSERT_EQ(us.size(), wantU.size());
    ASSERT_EQ(vs.size(), wantV.size());
    for (size_t i = 0; i < us.size(); ++i)
        EXPECT_NEAR(us[i], wantU[i], 1e-9);
    for (size_t i = 0; i < vs.size(); ++i)
        EXPECT_NEAR(vs[i], wantV[i], 1e-9);
    freeSrf(srf);
}

namespace {

// A bicubic block over [0, 1]^2 with x = u, y = v and the tilted height
// z = 0.2 + 0.3 u.
AG_SURFACE* tiltedBicubic() {
    Flat f = zeroBicubic(1, 1);
    for (int j = 0; j < f.cv(); ++j)
        for (int i = 0; i < f.cu(); ++i) {
            // With a single cubic span, control points at i / 3 give x = u exactly, and 0.2 + 0.1
            // * i is the height 0.2 + 0.3 u at u = i / 3.
            f.at(i, j)[0] = i / 3.0;
            f.at(i, j)[1] = j / 3.0;
            f.at(i, j)[2] = 0.2 + 0.1 * i;
        }
    return build(f);
}

// S and its partials at (u, v).
void srfFrame(AG_SURFACE* srf, double u, double v, double* S, double* Su, double* Sv) {
    double* out[3] = {S, Su, Sv};
    ag_srf_eval(u, v, srf, 1, 1, out);
}

} // namespace

TEST(FitBlocks, OntoASurfaceWithTangentContact) {
    // The block is pulled onto the plane z = 0 at (0.5, 0.5) and made to
    // touch it there: the point lands on the plane's foot and both partials
    // lose their height.
    AG_SURFACE* plane = build(planeFlat());
    const double uv[2] = {0.5, 0.5};
    for (int hard = 1; hard >= 0; --hard) {
        SCOPED_TRACE(hard != 0 ? "hard" : "least squares");
        AG_SURFACE* srf = tiltedBicubic();
        int st = -1;
        AG_FIT* fit = ag_fit_create_one(srf, 0, &st);
        ASSERT_EQ(st, 0);
        ag_fit_sys_create(fit, &st);
        if (hard != 0)
            ag_fit_onto_surface_g1_hard(fit, 0, uv, plane, 1, &st);
        else
            ag_fit_onto_surface_g1_lsq(fit, 0, uv, plane, 1e9, 1e9, &st);
        EXPECT_EQ(st, 0);
        // The contact rows leave much of the net open; damping picks the solution close to the
        // present net.
        ag_fit_damp_block(fit, 0, 1, &st);
        ag_fit_solve(fit, &st);
        ASSERT_EQ(st, 0);
        ag_fit_free(&fit, nullptr);
        double S[3], Su[3], Sv[3];
        srfFrame(srf, uv[0], uv[1], S, Su, Sv);
        // Hard constraints hold to rounding, while least squares with weights of 1e9 still gives
        // way slightly to the damping.
        const double tol = hard != 0 ? 1e-12 : 1e-7;
        // The block point starts at (0.5, 0.5, 0.35), so its foot on the plane is (0.5, 0.5, 0).
        EXPECT_NEAR(S[0], 0.5, tol);
        EXPECT_NEAR(S[1], 0.5, tol);
        EXPECT_NEAR(S[2], 0, tol);
        EXPECT_NEAR(Su[2], 0, tol);
        EXPECT_NEAR(Sv[2], 0, tol);
        // The block still spans its square: the partials are not crushed.
        EXPECT_GT(Su[0], 0.5);
        EXPECT_GT(Sv[1], 0.5);
        freeSrf(srf);
    }
    // Without the point flag only the contact rows are added: the height
    // stays, the partials flatten.
    {
        AG_SURFACE* srf = tiltedBicubic();
        int st = -1;
        AG_FIT* fit = ag_fit_create_one(srf, 0, &st);
        ag_fit_sys_create(fit, &st);
        ag_fit_onto_surface_g1_hard(fit, 0, uv, plane, 0, &st);
        EXPECT_EQ(st, 0);
        ag_fit_damp_block(fit, 0, 1, &st);
        ag_fit_solve(fit, &st);
        ASSERT_EQ(st, 0);
        ag_fit_free(&fit, nullptr);
        double S[3], Su[3], Sv[3];
        srfFrame(srf, uv[0], uv[1], S, Su, Sv);
        // The height was 0.35 and no row pulls it down, but the slope of 0.3 in u must vanish all
        // the same.
        EXPECT_GT(S[2], 0.1);
        EXPECT_NEAR(Su[2], 0, 1e-12);
        freeSrf(srf);
    }
    // Refusals: vector mode (-1), a block point whose foot falls off a
    // smaller target (1), a block that is not a surface (1).
    Flat small = planeFlat();
    // The target shrinks to [0, 0.4] in x and y, so the foot of the block point at (0.5, 0.5) lies
    // outside it.
    for (double& x : small.P)
        x *= 0.4;
    AG_SURFACE* smallPlane = build(small);
    AG_SURFACE* srf = tiltedBicubic();
    int st = 0;
    // The third argument 1 selects vector mode, in which both contact calls refuse with -1.
    AG_FIT* vec = ag_fit_create_one(srf, 1, &st);
    ag_fit_sys_create(vec, &st);
    ag_fit_onto_surface_g1_lsq(vec, 0, uv, plane, 1, 1, &st);
    EXPECT_EQ(st, -1);
    ag_fit_onto_surface_g1_hard(vec, 0, uv, plane, 1, &st);
    EXPECT_EQ(st, -1);
    ag_fit_free(&vec, nullptr);
    AG_FIT* fit = ag_fit_create_one(srf, 0, &st);
    ag_fit_sys_create(fit, &st);
    ag_fit_onto_surface_g1_hard(fit, 0, uv, smallPlane, 1, &st);
    EXPECT_EQ(st, 1);
    ag_fit_onto_surface_g1_lsq(fit, 0, uv, smallPlane, 1, 1, &st);
    EXPECT_EQ(st, 1);
    ag_fit_free(&fit, nullptr);
    std::vector<double> knots = {0, 1}, pts = {0, 0, 0, 1, 1, 1};
    // A curve has no second parameter direction and so no tangent plane to align, which gives
    // status 1.
    AG_SPLINE* line = ag_spline_from_data(1, 1, knots.data(), 3, pts.data(), 3, 0, &st);
    fit = ag_fit_create_one(line, 0, &st);
    ag_fit_sys_create(fit, &st);
    ag_fit_onto_surface_g1_hard(fit, 0, uv, plane, 1, &st);
    EXPECT_EQ(st, 1);
    ag_fit_free(&fit, nullptr);
    ag_free(&line);
    freeSrf(srf);
    freeSrf(smallPlane);
    freeSrf(plane);
}

TEST(FitSurfaces, MatchedParametersFollowOneBranch) {
    int st = 0;
    // A: (0, 0) to (0.4, 0) over [0, 1].
    std::vector<double> ak = {0, 1}, ap = {0, 0, 0.4, 0};
    AG_SPLINE* A = ag_spline_from_data(1, 1, ak.data(), 2, ap.data(), 2, 0, &st);
    // B: a cubic along y = 0.3 with x = t / 2 over [0, 2].
    std::vector<double> bk = {0, 0, 0, 2, 2, 2}, bp = {0, 0.3, 1.0 / 3, 0.3, 2.0 / 3, 0.3, 1, 0.3};
    AG_SPLINE* B = ag_spline_from_data(3, 1, bk.data(), 2, bp.data(), 2, 0, &st);
    // H: a hairpin whose two long branches are equally far from every
    // point of A; parameters are arc length.
    std::vector<double> hk = {0, 2, 4, 6}, hp = {0, 1, 2, 1, 2, -1, 0, -1};
    AG_SPLINE* H = ag_spline_from_data(1, 3, hk.data(), 2, hp.data(), 2, 0, &st);
    ASSERT_TRUE(A != nullptr && B != nullptr && H != nullptr);

    double** rows = nullptr;
    int found = -1;
    // Each row pairs a parameter on the first curve with the matching one on the second. A is at x
    // = 0.4 t and B at x = t / 2, so the match is 0.8 t; the last row is 1 and 0.8.
    ASSERT_EQ(ag_curve_match_params(A, B, 5, &rows, &found), 0);
    ASSERT_EQ(found, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(rows[i][0], i / 4.0);
        EXPECT_NEAR(rows[i][1], 0.8 * i / 4.0, 1e-9);
    }
    ag_rows_free(&rows, found, 2);
    EXPECT_EQ(rows, nullptr);

    ASSERT_EQ(ag_curve_match_params(A, H, 9, &rows, &found), 0);
    ASSERT_EQ(found, 9);
    // Either branch is a valid start, so the first row decides; parameter 3 is the middle of the
    // hairpin. On the upper branch the parameter equals x, on the lower one it is 2 + 2 + (2 - x)
    // = 6 - x. A jump between them in a later row would fail.
    const bool upper = rows[0][1] < 3;
    for (int i = 0; i < 9; ++i) {
        const double x = 0.4 * i / 8.0;
        EXPECT_NEAR(rows[i][1], upper ? x : 6 - x, 1e-9) << i;
    }
    ag_rows_free(&rows, found, 2);

    // One sample is A's start; careless calls return nothing.
    ASSERT_EQ(ag_curve_match_params(A, B, 1, &rows, &found), 0);
    ASSERT_EQ(found, 1);
    EXPECT_NEAR(rows[0][1], 0, 1e-9);
    ag_rows_free(&rows, found, 2);
    std::vector<double> p3 = {0, 0, 0, 1, 1, 1};
    // A three-dimensional curve cannot be matched with the two-dimensional A. This, a count of
    // zero and a null curve all give 1, with no rows and found set to 0.
    AG_SPLINE* C3 = ag_spline_from_data(1, 1, ak.data(), 3, p3.data(), 3, 0, &st);
    EXPECT_EQ(ag_curve_match_params(A, C3, 5, &rows, &found), 1);
    EXPECT_EQ(ag_curve_match_params(A, B, 0, &rows, &found), 1);
    EXPECT_EQ(ag_curve_match_params(nullptr, B, 5, &rows, &found), 1);
    EXPECT_EQ(rows, nullptr);
    EXPECT_EQ(found, 0);
    ag_free(&C3);
    ag_free(&H);
    ag_free(&B);
    ag_free(&A);
}
