/*
 * Checks surface points and partial derivatives against independent references: a plain de Boor
 * evaluation, central differences, the general kernel and hand-worked values. Apart from the
 * bilinear and grid-link tests, each test draws a Flat from a fixed-seed generator, turns it into
 * an AG_SURFACE, evaluates it and frees it. Derivatives are compared as a list sorted by total
 * order, then by the number of v derivatives: S, Su, Sv, Suu, Suv, Svv, Suuu and so on. A surface
 * remembers its last patch, and at a knot that patch decides which side's limit comes out, so the
 * order of calls matters.
 */
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace agalgtest;

namespace {

// The knots of one direction, each distinct value stored once and shared.
void setKnots(AG_SURFACE* S, const std::vector<double>& K, bool alongU) {
    // Knots start at the far corner of the node net, which can lie before node0, so step back in
    // both directions first. K needs one entry for each node met on the way forward.
    AG_SNODE* c = S->node0;
    while (c->uprev != nullptr)
        c = c->uprev;
    while (c->vprev != nullptr)
        c = c->vprev;
    AG_SNODE* prev = nullptr;
    size_t i = 0;
    for (AG_SNODE* nd = c; nd != nullptr; prev = nd, nd = alongU ? nd->unext : nd->vnext, ++i) {
        // A repeated knot shares the previous node's pointer instead of getting its own value. K =
        // {0, 0, 1} creates two values: the first two nodes point at the same 0 and the third at
        // 1.
        if (prev != nullptr && K[i] == K[i - 1])
            (alongU ? nd->u : nd->v) = alongU ? prev->u : prev->v;
        else if (alongU)
            ag_snode_new_u(nd, K[i]);
        else
            ag_snode_new_v(nd, K[i]);
        // Hand the same pointer to the whole cross line, so that all nodes at this parameter refer
        // to one stored knot.
        for (AG_SNODE* x = alongU ? nd->vnext : nd->unext; x != nullptr;
             x = alongU ? x->vnext : x->unext)
            (alongU ? x->u : x->v) = alongU ? nd->u : nd->v;
    }
}

// The same surface built by each constructor convention.
AG_SURFACE* buildBy(const std::string& how, const Flat& f) {
    // P holds plain coordinates, W the weights, H the homogeneous form. A point (1, 2, 3) of
    // weight 2 gives P 1, 2, 3, W 2 and H 2, 4, 6, 2. Without weights, H has no trailing entry and
    // equals P.
    std::vector<double> P, W, H;
    for (int j = 0; j < f.cv(); ++j)
        for (int i = 0; i < f.cu(); ++i) {
            const double* p = f.at(i, j);
            const double w = f.rational ? p[f.dim] : 1.0;
            P.insert(P.end(), p, p + f.dim);
            W.push_back(w);
            for (int g = 0; g < f.dim; ++g)
                H.push_back(p[g] * w);
            if (f.rational)
                H.push_back(w);
        }
    const int rat = f.rational ? 1 : 0;
    if (how == "full")
        return build(f);
    if (how == "rows") {
        // This constructor takes only the nu + 1 knots that bound the spans, not the extra ones at
        // either end. With mu = 3 and nu = 4 the range is U[2] to U[6], five knots.
        const std::vector<double> U(f.U.begin() + f.mu - 1, f.U.begin() + f.mu + f.nu);
        const std::vector<double> V(f.V.begin() + f.mv - 1, f.V.begin() + f.mv + f.nv);
        return ag_srf_from_rows(f.dim, 0, f.mu, f.mv, f.nu, f.nv, 1, 1, rat, rat, P.data(),
                                W.data(), 0, 0, U.data(), V.data());
    }
    if (how == "cvs") {
        // Start from a value other than 0, so that a constructor which never writes err fails the
        // check below.
        int err = 99;
        AG_SURFACE* S = ag_srf_from_cvs(f.mu, f.nu, f.U.data(), f.mv, f.nv, f.V.data(), 0, 0,
                                        H.data(), f.dim, f.rational ? 1 : 0, &err);
        EXPECT_EQ(err, 0);
        return S;
    }
    // A caller of the plain constructor fills knots and points itself.
    AG_SURFACE* S = ag_srf_new(f.dim, 0, f.mu, f.mv, f.nu, f.nv, rat, rat, 0, 0);
    setKnots(S, f.U, true);
    setKnots(S, f.V, false);
    // Nodes are visited with u running fastest, so the running count gives both indices. With five
    // points in u, node 7 is i = 2, j = 1. The copied entry keeps Flat's layout: coordinates not
    // multiplied by the weight, then the weight if there is one.
    size_t at = 0;
    for (AG_SNODE* r = S->node0; r != nullptr; r = r->vnext)
        for (AG_SNODE* nd = r; nd != nullptr; nd = nd->unext, ++at)
            std::memcpy(nd->Pw, f.at(static_cast<int>(at % f.cu()), static_cast<int>(at / f.cu())),
                        sizeof(double) * static_cast<size_t>(f.width()));
    return S;
}

// Parameters: random ones, with some on knots and at the domain ends.
std::vector<std::pair<double, double>> samples(std::mt19937& rng, const Flat& f, int count) {
    std::uniform_real_distribution<double> pu(f.U.front(), f.U.back()), pv(f.V.front(), f.V.back());
    // About one draw in ten replaces u by a knot, and independently v. The uniform range excludes
    // its upper bound, so the domain end is reached through these picks.
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<size_t> ku(0, f.U.size() - 1), kv(0, f.V.size() - 1);
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < count; ++i) {
        double u = pu(rng), v = pv(rng);
        if (pick(rng) == 0)
            u = f.U[ku(rng)];
        if (pick(rng) == 0)
            v = f.V[kv(rng)];
        out.emplace_back(u, v);
    }
    return out;
}

} // namespace

// The generator runs on through the loops, so each combination of constructor and weighting gets a
// different surface. Knot samples matter here: one-sided limits can differ there, which is why all
// four quadrants are compared.
TEST(SurfaceEvaluation, AgreesWithPlainDeBoorForEveryConvention) {
    std::mt19937 rng(84);
    for (const char* how : {"new", "rows", "full", "cvs"})
        for (bool rational : {false, true}) {
            SCOPED_TRACE(std::string(how) + (rational ? " rational" : " polynomial"));
            const Flat f = randomFlat(rng, 3, 3, 2, 4, 3, rational, true);
            AG_SURFACE* S = buildBy(how, f);
            ASSERT_NE(S, nullptr);
            ASSERT_EQ(ag_check(S), 0);
            int bad = 0;
            for (auto [u, v] : samples(rng, f, 1000)) {
                const auto wants = deBoorQuadrants(f, u, v, 3);
                for (int q = 1; q <= 4; ++q) {
                    const auto got = evalAny(S, u, v, 3, q);
                    const auto& want = wants[size_t(q - 1)];
                    ASSERT_EQ(got.size(), want.size());
                    // The count rises only on a mismatch, and only the first four are printed. The
                    // check after the loop still reports the full number.
                    for (size_t e = 0; e < got.size(); ++e)
                        if (!near(got[e], want[e], 1e-12) && ++bad < 5)
                            ADD_FAILURE()
                                << "(" << u << ", " << v << ") quadrant " << q << " entry " << e;
                }
            }
            EXPECT_EQ(bad, 0);
            freeSrf(S);
        }
}

// First partials are checked against differences of points, second partials against differences of
// first partials. This ties the derivatives to the evaluator's own points without using the
// reference evaluation.
TEST(SurfaceEvaluation, PartialsMatchCentralDifferences) {
    std::mt19937 rng(7);
    for (bool rational : {false, true}) {
        SCOPED_TRACE(rational ? "rational" : "polynomial");
        const Flat f = randomFlat(rng, 3, 3, 3, 3, 3, rational);
        AG_SURFACE* S = build(f);
        const double h = 1e-5;
        std::uniform_real_distribution<double> pu(-0.9, 1.9), pv(0.6, 2.9);
        for (int i = 0; i < 50; ++i) {
            const double u = pu(rng), v = pv(rng);
            double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
            ASSERT_EQ(ag_srf_point_deriv2(u, v, S, P, Su, Sv, Suu, Suv, Svv), 1);
            double a[3], b[3], c[3], d[3], e[3], g[3];
            // Shifting u by h both ways yields three quotients at once: points give Su, Su values
            // give Suu, and Sv values give Suv.
            ag_srf_point_deriv(u + h, v, S, a, c, e);
            ag_srf_point_deriv(u - h, v, S, b, d, g);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(Su[k], (a[k] - b[k]) / (2 * h), 1e-6 * (1 + std::fabs(Su[k])));
                EXPECT_NEAR(Suu[k], (c[k] - d[k]) / (2 * h), 1e-5 * (1 + std::fabs(Suu[k])));
                EXPECT_NEAR(Suv[k], (e[k] - g[k]) / (2 * h), 1e-5 * (1 + std::fabs(Suv[k])));
            }
            // The same with v shifted. Suv is already covered above, so the Su values in c and d
            // go unused here.
            ag_srf_point_deriv(u, v + h, S, a, c, e);
            ag_srf_point_deriv(u, v - h, S, b, d, g);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(Sv[k], (a[k] - b[k]) / (2 * h), 1e-6 * (1 + std::fabs(Sv[k])));
                EXPECT_NEAR(Svv[k], (e[k] - g[k]) / (2 * h), 1e-5 * (1 + std::fabs(Svv[k])));
            }
        }
        freeSrf(S);
    }
}

// Width 3 is a polynomial surface in space, width 4 a rational one. Results must agree bit for
// bit, so even a reordered sum that changes only the last digit fails.
TEST(SurfaceEvaluation, WrittenOutKernelsGiveTheGeneralKernelsBits) {
    std::mt19937 rng(3);
    for (int width : {3, 4}) {
        SCOPED_TRACE(width);
        const Flat f = randomFlat(rng, 3, 3, 3, 3, 2, width == 4);
        AG_SURFACE* S = build(f);
        for (int order = 0; order <= 3; ++order) {
            SCOPED_TRACE(order);
            for (auto [u, v] : samples(rng, f, 200)) {
                // Ten entries of three values hold all partials up to order 3. Lower orders leave
                // the tail at zero in both buffers, so a kernel that writes past its order on its
                // own shows up in the comparison.
                std::vector<double> fast(30, 0.0), general(30, 0.0);
                double* lf[10];
                double* lg[10];
                for (int i = 0; i < 10; ++i) {
                    lf[i] = &fast[static_cast<size_t>(3 * i)];
                    lg[i] = &general[static_cast<size_t>(3 * i)];
                }
                // The patch evaluation works on the patch already located, so this comes first. It
                // takes u and v by address, and both kernels then get the same values.
                ag_srf_locate_patch(S, &u, &v);
                ASSERT_EQ(ag_srf_patch_eval(u, v, order, order, S, lf), 0);
                // The switch is not tied to a surface, so it must be set back to 0 before the next
                // pass, or the fast side would run the general kernel too.
                ag_srf_eval_pin_general(1);
                ASSERT_EQ(ag_srf_patch_eval(u, v, order, order, S, lg), 0);
                ag_srf_eval_pin_general(0);
                EXPECT_EQ(std::memcmp(fast.data(), general.data(), sizeof(double) * 30), 0);
            }
        }
        // The plain point entry gives the general kernel's point.
        for (auto [u, v] : samples(rng, f, 50)) {
            double P[3] = {}, Q[3] = {};
            // Either 0 or 1 will do, since only -1 means the input was refused.
            ASSERT_GE(ag_srf_point(u, v, S, P), 0);
            double* lg[1] = {Q};
            ag_srf_locate_patch(S, &u, &v);
            ag_srf_eval_pin_general(1);
            ASSERT_EQ(ag_srf_patch_eval(u, v, 0, 0, S, lg), 0);
            ag_srf_eval_pin_general(0);
            EXPECT_EQ(std::memcmp(P, Q, sizeof P), 0);
        }
        freeSrf(S);
    }
}

// One and two coordinates per point, with and without weights, up to second order. Quadrant 1 asks
// for the limit from above in both parameters, for the samples that fall on knots.
TEST(SurfaceEvaluation, OtherDimensionsUseTheGeneralKernel) {
    std::mt19937 rng(11);
    for (int dim : {1, 2}) {
        for (bool rational : {false, true}) {
            SCOPED_TRACE(std::to_string(dim) + (rational ? " rational" : ""));
            const Flat f = randomFlat(rng, dim, 2, 3, 2, 2, rational);
            AG_SURFACE* S = build(f);
            for (auto [u, v] : samples(rng, f, 100)) {
                const auto got = evalAny(S, u, v, 2, 1);
                const auto want = deBoor(f, u, v, 2, 1);
                for (size_t e = 0; e < got.size(); ++e)
                    EXPECT_TRUE(near(got[e], want[e], 1e-12));
            }
            freeSrf(S);
        }
    }
}

TEST(SurfaceEvaluation, PatchLocationCases) {
    std::mt19937 rng(5);
    // Bicubic in u with a double interior knot at U[3] (C1 there), so the
    // second u derivative jumps across it.
    Flat f = randomFlat(rng, 3, 3, 3, 4, 2, false, true);
    AG_SURFACE* S = build(f);
    const double knot = f.U[3], v = 1.3;
    double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
    struct Case {
        const char* name;
        double from;  // where the remembered patch is set first
        // Quadrants are numbered as in the plane: 1 is above the knot in u and v, 2 below in u
        // only, 3 below in both, 4 below in v only.
        int quadrant; // the side whose limit must come out
    } cases[] = {
        {"left patch remembered", knot - 0.01, 2},
        {"right patch remembered", knot + 0.01, 1},
        {"search from further left", f.U[0] + 0.01, 2},
        {"search from further right", f.U.back() - 0.01, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come directly before the evaluation, because the previous case left its own patch
        // remembered. The search stops at the first patch that contains the knot, so it keeps the
        // side it came from.
        ag_srf_find_patch(c.from, v, S);
        ASSERT_EQ(ag_srf_point_deriv2(knot, v, S, P, Su, Sv, Suu, Suv, Svv), 1);
        const auto want = deBoor(f, knot, v, 2, c.quadrant);
        EXPECT_TRUE(near({Suu[0], Suu[1], Suu[2]}, want[3], 1e-12));
    }
    // Domain end: found, last patch, full derivatives.
    const double ue = f.U.back(), ve = f.V.back();
    EXPECT_EQ(ag_srf_point_deriv2(ue, ve, S, P, Su, Sv, Suu, Suv, Svv), 1);
    // The remembered node is the lower corner of its patch, so its next node in u carries the
    // upper bound. Equality is exact because the knot is stored, not computed.
    EXPECT_EQ(*S->node->unext->u, ue);
    const auto end = deBoor(f, ue, ve, 2, 3);
    EXPECT_TRUE(near({Suu[0], Suu[1], Suu[2]}, end[3], 1e-12));
    EXPECT_TRUE(near({Svv[0], Svv[1], Svv[2]}, end[5], 1e-12));
    // Beyond the end of an open surface: not found, extrapolated.
    EXPECT_EQ(ag_srf_point_deriv(ue + 0.5, v, S, P, Su, Sv), 0);
    EXPECT_TRUE(near({P[0], P[1], P[2]}, deBoor(f, ue + 0.5, v, 0, 1)[0], 1e-12));
    // Closed: a full period on wraps to the end, not the start.
    S->formu = 1;
    double Q[3];
    // On a domain from 0 to 3 this parameter would be 6, which has to reduce to 3 and count as
    // found.
    EXPECT_EQ(ag_srf_point(ue + (ue - f.U[0]), v, S, Q), 1);
    EXPECT_TRUE(near({Q[0], Q[1], Q[2]}, deBoor(f, ue, v, 0, 3)[0], 1e-12));
    freeSrf(S);
}

TEST(SurfaceEvaluation, OrdersAboveTheDegreeAreZero) {
    std::mt19937 rng(9);
    const Flat f = randomFlat(rng, 3, 3, 1, 2, 2, false);
    AG_SURFACE* S = build(f);
    // Degree 3 in u and 1 in v: entries with two or more v derivatives (5, 8 and 9) must be
    // exactly zero, while Suuu, entry 6, must not. This holds for polynomials only; a rational
    // quotient has no such cutoff.
    const auto out = evalAny(S, 0.3, 1.2, 3, 1);
    // Order 3: Suuu, Suuv, Suvv, Svvv.
    for (size_t e : {5u, 8u, 9u})
        EXPECT_EQ(out[e], std::vector<double>(3, 0.0)) << e;
    EXPECT_NE(out[6], std::vector<double>(3, 0.0));
    freeSrf(S);
}

// A weight common to all points cancels in the quotient, so derivatives up to order 3 must match
// too, not just the points.
TEST(SurfaceEvaluation, EqualWeightsGiveThePolynomialSurface) {
    std::mt19937 rng(13);
    Flat f = randomFlat(rng, 3, 2, 3, 3, 2, false);
    Flat r = f;
    r.rational = true;
    r.P.clear();
    for (int j = 0; j < f.cv(); ++j)
        for (int i = 0; i < f.cu(); ++i) {
            // Flat keeps coordinates unweighted: a point (1, 2, 3) is stored as 1, 2, 3, 2.5, not
            // multiplied out.
            r.P.insert(r.P.end(), f.at(i, j), f.at(i, j) + 3);
            r.P.push_back(2.5);
        }
    AG_SURFACE* A = build(f);
    AG_SURFACE* B = build(r);
    for (auto [u, v] : samples(rng, f, 100)) {
        const auto a = evalAny(A, u, v, 3, 1), b = evalAny(B, u, v, 3, 1);
        for (size_t e = 0; e < a.size(); ++e)
            EXPECT_TRUE(near(b[e], a[e], 1e-12));
    }
    freeSrf(A);
    freeSrf(B);
}

TEST(SurfaceEvaluation, NullOutputsAreSkipped) {
    std::mt19937 rng(17);
    const Flat f = randomFlat(rng, 3, 2, 2, 2, 2, true);
    AG_SURFACE* S = build(f);
    double P[3] = {}, Su[3] = {7, 7, 7}, Sv[3] = {};
    // Leaving out Su must not disturb its neighbours: Sv still has to land in its own array with
    // the right value.
    EXPECT_EQ(ag_srf_point_deriv(0.2, 1.1, S, P, nullptr, Sv), 1);
    const auto want = deBoor(f, 0.2, 1.1, 1, 1);
    EXPECT_TRUE(near({P[0], P[1], P[2]}, want[0], 1e-12));
    EXPECT_TRUE(near({Sv[0], Sv[1], Sv[2]}, want[2], 1e-12));
    EXPECT_EQ(Su[0], 7.0);
    freeSrf(S);
}

TEST(SurfaceEvaluation, BilinearPlanePointInsideAndOutside) {
    // Corners (0,0), (2,0), (0,4), (2,4) over u in 0..1 and v in 0..2. At (0.5, 1.0) x is 2 * 0.5
    // = 1 and y is 4 * 0.5 = 2. These numbers are exact in binary, so plain equality works.
    const double P[] = {0, 0, 0, 2, 0, 0, 0, 4, 0, 2, 4, 0};
    const double U[] = {0, 1}, V[] = {0, 2};
    AG_SURFACE* S = ag_srf_from_full_knots(3, 1, 1, 1, 1, 1, 0, 0, P, nullptr, 0, 0, U, V);
    ASSERT_NE(S, nullptr);
    ASSERT_EQ(ag_srf_is_bilinear_plane(S), 1);
    double Q[3];
    EXPECT_EQ(ag_srf_point(0.5, 1.0, S, Q), 1);
    EXPECT_EQ(Q[0], 1.0);
    EXPECT_EQ(Q[1], 2.0);
    // s = 1.5: the extrapolated point, result 0.
    EXPECT_EQ(ag_srf_bilinear_point(1.5, 1.0, S, Q), 0);
    EXPECT_EQ(Q[0], 3.0);
    freeSrf(S);
}

TEST(SurfaceEvaluation, CarelessInputIsRefused) {
    std::mt19937 rng(19);
    const Flat f = randomFlat(rng, 3, 2, 2, 2, 2, false);
    AG_SURFACE* S = build(f);
    // Four coordinates plus a weight make five values per point, more than the point entry
    // accepts.
    const Flat wide = randomFlat(rng, 4, 2, 2, 1, 1, true);
    AG_SURFACE* W = build(wide);
    AG_SPLINE* bs = ag_spline_alloc(3, nullptr, nullptr, 0, 2, 1, 0, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    double P[8] = {}, Su[8] = {}, Sv[8] = {};
    double* list[3] = {P, Su, Sv};
    // A missing surface or an object of another type gives 0, the same result as a parameter
    // outside; bad numbers, orders or lists give -1. The calls run while this table is filled,
    // before the loop sets any trace.
    struct Case {
        const char* name;
        int got;
        int want;
    } cases[] = {
        {"null surface", ag_srf_point(0.1, 1.0, nullptr, P), 0},
        {"a spline", ag_srf_point(0.1, 1.0, reinterpret_cast<AG_SURFACE*>(bs), P), 0},
        {"NaN u", ag_srf_point(nan, 1.0, S, P), -1},
        {"infinite v", ag_srf_point_deriv(0.1, inf, S, P, Su, Sv), -1},
        {"five values per point", ag_srf_point(0.1, 1.0, W, P), -1},
        {"negative order", ag_srf_patch_eval(0.1, 1.0, -1, 1, S, list), -1},
        {"order above 32", ag_srf_patch_eval(0.1, 1.0, 33, 1, S, list), -1},
        {"null list", ag_srf_patch_eval(0.1, 1.0, 1, 1, S, nullptr), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
    ag_spline_free(&bs);
    freeSrf(S);
    freeSrf(W);
}

TEST(SurfaceEvaluation, SteadyStateEvaluationAllocatesNothing) {
    std::mt19937 rng(23);
    const Flat f = randomFlat(rng, 3, 3, 3, 8, 8, true);
    AG_SURFACE* S = build(f);
    // Drawn before the counter exists, because the growing vector allocates. The timed-out work
    // stays free of test macros for the same reason, and the count is read before the surface is
    // freed.
    const auto params = samples(rng, f, 1000);
    AllocCounter counter;
    double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
    for (auto [u, v] : params)
        ag_srf_point_deriv2(u, v, S, P, Su, Sv, Suu, Suv, Svv);
    EXPECT_EQ(counter.calls(), 0);
    freeSrf(S);
}

TEST(SurfaceEvaluation, HighDegreesUseScratchBlocksAndFreeThem) {
    std::mt19937 rng(29);
    // Degree 40 in u on a single patch, 41 by 3 control points. Rounding builds up over 40 levels
    // of interpolation, hence the looser 1e-9 below.
    const Flat f = randomFlat(rng, 3, 40, 2, 1, 1, false);
    AG_SURFACE* S = build(f);
    const auto got = evalAny(S, 0.1, 1.0, 2, 1);
    const auto want = deBoor(f, 0.1, 1.0, 2, 1);
    for (size_t e = 0; e < got.size(); ++e)
        EXPECT_TRUE(near(got[e], want[e], 1e-9));
    freeSrf(S);
}

TEST(SurfaceEvaluation, DerivativeGridsSelectTheirEntries) {
    std::mt19937 rng(31);
    const Flat f = randomFlat(rng, 3, 3, 3, 2, 2, false);
    AG_SURFACE* S = build(f);
    AG_DERIV_REC3 rec{};
    // The grid's nodes and values live in rec, so rec has to outlast g. Its ten entries follow the
    // same order as the reference list.
    AG_DERIV_NODE* g = ag_deriv_rec3_init(&rec);
    EXPECT_EQ(ag_srf_eval_derivs(0.4, 1.7, 3, 3, S, g), 1);
    const auto want = deBoor(f, 0.4, 1.7, 3, 1);
    for (int e = 0; e < 10; ++e)
        EXPECT_TRUE(
            near({rec.d[e][0], rec.d[e][1], rec.d[e][2]}, want[static_cast<size_t>(e)], 1e-12))
            << e;
    // A first-order grid has no mixed entry, so Suv is never computed.
    AG_DERIV_NODE n[3];
    double P[3], Su[3], Sv[3];
    AG_DERIV_NODE* g1 = ag_deriv_grid1_init(&n[0], &n[1], &n[2], P, Su, Sv);
    // Su's next node in v and Sv's next node in u would both be Suv; both links are null here.
    EXPECT_EQ(n[1].vnext, nullptr);
    EXPECT_EQ(n[2].unext, nullptr);
    EXPECT_EQ(ag_srf_eval_derivs(0.4, 1.7, 1, 1, S, g1), 1);
    EXPECT_TRUE(near({Sv[0], Sv[1], Sv[2]}, want[2], 1e-12));
    freeSrf(S);
}

TEST(DerivativeGrid, RecordLinks) {
    AG_DERIV_REC5 rec{};
    AG_DERIV_NODE* g = ag_deriv_rec5_init(&rec);
    AG_DERIV_NODE* n = g;
    // Each unext step adds one u derivative, so five steps reach d[5][0]. A sixth derivative in
    // either direction exceeds the record's total order of 5, so both links end there.
    for (int i = 0; i < 5; ++i)
        n = n->unext;
    EXPECT_EQ(n->value, rec.d[5][0]);
    EXPECT_EQ(n->unext, nullptr);
    EXPECT_EQ(n->vnext, nullptr);
    EXPECT_EQ(ag_deriv_grid_value(g, 2, 3), rec.d[2][3]);
    // Orders 2 and 3 add up to 5 and exist; 3 and 3 add up to 6 and have no entry.
    EXPECT_EQ(ag_deriv_grid_value(g, 3, 3), nullptr);
    AG_DERIV_NODE e[6];
    double v[6][3];
    AG_DERIV_NODE* g2 = ag_deriv_grid2_init(&e[0], &e[1], &e[2], &e[3], &e[4], &e[5], v[0], v[1],
                                            v[2], v[3], v[4], v[5]);
    // Suv can be reached by either path and must be one shared node. Going back, one u derivative
    // less is Sv, e[2], and one v derivative less is Su, e[1].
    EXPECT_EQ(g2->unext->vnext, g2->vnext->unext);
    EXPECT_EQ(e[4].uprev, &e[2]);
    EXPECT_EQ(e[4].vprev, &e[1]);
}
