/*
 * Checks degree elevation of splines and the operations that bring curves into a common form:
 * equal degree, domain and knots, or a single spline in place of several. Most tests keep the
 * original or a copy, run the operation, then compare structure (degree, spans, knots) exactly and
 * shape by sampling both curves. The last two tests are stricter and demand bit-identical control
 * points, first between curves raised together and alone, then against a slow reference written
 * out here. Operations that work in place need their copy taken beforehand.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct CompatFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

// Takes splines and whole curves alike, as ag_dim and ag_eval_point accept either. A negative
// return counts as failure; it is reported with EXPECT because the ASSERT macros cannot be used in
// a function that returns a value.
std::vector<double> compatPointAt(void* ob, double t) {
    std::vector<double> P(static_cast<size_t>(ag_dim(ob)));
    EXPECT_GE(ag_eval_point(t, ob, P.data()), 0) << t;
    return P;
}

// Both are sampled at the same parameter, so the parametrization has to agree and not just the
// shape. The tolerance applies to each coordinate separately, and b needs at least the dimension
// of a.
void expectSameCurve(void* a, void* b, double t0, double t1, double tol) {
    for (double t : agtest::params(t0, t1, 1000)) {
        auto P = compatPointAt(a, t), Q = compatPointAt(b, t);
        for (size_t i = 0; i < P.size(); ++i)
            EXPECT_NEAR(P[i], Q[i], tol) << "t " << t;
    }
}

// Knot value of every node from node0 to noden.
std::vector<double> knotRun(const AG_SPLINE* bs) {
    std::vector<double> out;
    // The walk starts ahead of node0. A quartic with n = 3 yields 10 knots here, while a walk from
    // node0 meets only n + m = 7 nodes, one for each control point.
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
        out.push_back(*nd->t);
    return out;
}

} // namespace

TEST_F(CompatFixture, QuarticOfACubicBezier) {
    const std::vector<double> pts = {0, 0, 1, 3, 3, -1, 4, 2};
    AG_SPLINE* bs = agtest::spline(3, 1, {0, 0, 0, 1, 1, 1}, pts, 2);
    AG_SPLINE* up = ag_spline_elevate(bs);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->m, 4);
    EXPECT_EQ(up->n, 1);
    EXPECT_EQ(up->ctype, 0);
    EXPECT_EQ(ag_check(up), 0);
    // P'_i = (i / 4) P_(i-1) + (1 - i / 4) P_i.
    int i = 0;
    // For i = 1 the formula gives 1/4 of (0, 0) plus 3/4 of (1, 3), which is (0.75, 2.25).
    for (AG_CNODE* nd = up->node0; nd != nullptr; nd = nd->next, ++i) {
        for (int c = 0; c < 2; ++c) {
            // At i = 0 and i = 4 one neighbour does not exist. Its factor is zero there, so the
            // 0.0 only keeps the index inside pts.
            double prev = i > 0 ? pts[static_cast<size_t>(2 * (i - 1) + c)] : 0.0;
            double cur = i < 4 ? pts[static_cast<size_t>(2 * i + c)] : 0.0;
            EXPECT_NEAR(nd->Pw[c], i / 4.0 * prev + (1 - i / 4.0) * cur, 1e-14);
        }
    }
    EXPECT_EQ(i, 5);
    expectSameCurve(bs, up, 0, 1, 1e-13);

    // The same in place on the piecewise Bezier form.
    AG_SPLINE* inPlace = ag_spline_copy(bs, nullptr, nullptr);
    // Unlike ag_spline_elevate, which returns a new spline and leaves its argument alone, this one
    // changes the spline itself and reports success with a nonzero value.
    EXPECT_NE(ag_bezier_spline_elevate(inPlace), 0);
    EXPECT_EQ(inPlace->m, 4);
    expectSameCurve(bs, inPlace, 0, 1, 1e-13);
    ag_free(&inPlace);
    ag_free(&up);
    ag_free(&bs);
}

TEST_F(CompatFixture, SimpleInteriorKnotReachesMultiplicityTwo) {
    AG_SPLINE* bs = agtest::spline(3, 2, {0, 0, 0, 1, 2, 2, 2}, {0, 0, 1, 2, 2, -1, 3, 1, 4, 0}, 2);
    AG_SPLINE* up = ag_spline_elevate(bs);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->m, 4);
    // Raising the degree by one while keeping the cubic's second derivative continuous at 1 takes
    // a second knot there. The empty interval between the two knots counts as a span, so n goes
    // from 2 to 3.
    EXPECT_EQ(up->n, 3);
    EXPECT_EQ(knotRun(up), (std::vector<double>{0, 0, 0, 0, 1, 1, 2, 2, 2, 2}));
    EXPECT_EQ(ag_check(up), 0);
    expectSameCurve(bs, up, 0, 2, 1e-13);
    ag_free(&up);

    // The return codes: 0 when the degree is reached or already there, -1 for a lower degree, 2
    // for a null spline, and 1 for a degree that cannot be reached, as the next test shows. The
    // first three calls leave bs as it was.
    EXPECT_EQ(ag_spline_raise_degree(bs, 3), 0);
    EXPECT_EQ(ag_spline_raise_degree(bs, 2), -1);
    EXPECT_EQ(ag_spline_raise_degree(nullptr, 5), 2);
    // The raise below works in place, so the copy has to be taken first.
    AG_SPLINE* ref = ag_spline_copy(bs, nullptr, nullptr);
    EXPECT_EQ(ag_spline_raise_degree(bs, 6), 0);
    EXPECT_EQ(bs->m, 6);
    expectSameCurve(bs, ref, 0, 2, 1e-12);
    ag_free(&ref);
    ag_free(&bs);
}

TEST_F(CompatFixture, ElevationRefusesWhatItsTablesCannotHold) {
    // Degree 33 cannot be elevated; degree 40 cannot be reached.
    const int m = 33;
    // A Bezier segment of degree m has 2m knots, here 33 zeros followed by 33 ones.
    std::vector<double> knots(static_cast<size_t>(2 * m), 0.0);
    for (int i = m; i < 2 * m; ++i)
        knots[static_cast<size_t>(i)] = 1.0;
    AG_SPLINE* high = agtest::spline(m, 1, knots, {}, 2);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(ag_spline_elevate(high), nullptr);
    EXPECT_EQ(ag_spline_raise_degree(high, 40), 1);
    EXPECT_EQ(high->m, 33);
    ag_free(&high);

    // A refusal changes nothing, however far the raise got.
    for (const int d : {40, 200}) {
        SCOPED_TRACE(d);
        AG_SPLINE* low = agtest::spline(3, 2, {}, {0, 0, 1, 2, 2, 0, 3, 1, 4, 3}, 2);
        // The duplicate is what shows that a refused raise left knots and points as they were,
        // since checking the degree alone would miss a partial change.
        AG_SPLINE* before = ag_spline_dup(low);
        EXPECT_EQ(ag_spline_raise_degree(low, d), 1);
        EXPECT_EQ(low->m, 3);
        EXPECT_EQ(ag_compare(low, before), 0);
        EXPECT_EQ(ag_check(low), 0);
        ag_free(&low);
        ag_free(&before);
    }

    // 24 coordinates plus a weight do not fit a table row.
    AG_SPLINE* wide = agtest::spline(2, 1, {0, 0, 1, 1}, std::vector<double>(75, 1.0), 24, true);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(ag_spline_elevate(wide), nullptr);
    ag_free(&wide);
    // The other side of the limit: the same 24 coordinates without a weight make rows of 24 values
    // rather than 25, and these still fit.
    AG_SPLINE* fits = agtest::spline(2, 1, {0, 0, 1, 1}, std::vector<double>(72, 1.0), 24);
    AG_SPLINE* up = ag_spline_elevate(fits);
    EXPECT_NE(up, nullptr);
    ag_free(&up);
    ag_free(&fits);
}

TEST_F(CompatFixture, SplinesOnDifferentDomainsBecomeCompatible) {
    AG_SPLINE* a = agtest::spline(3, 2, {0, 0, 0, 0.5, 1, 1, 1}, {0, 0, 1, 1, 2, 0, 3, 1, 4, 0}, 2);
    AG_SPLINE* b = agtest::spline(2, 2, {0, 0, 0.8, 2, 2}, {0, 1, 1, 2, 2, 1, 3, 2}, 2);
    AG_SPLINE* ra = ag_spline_copy(a, nullptr, nullptr);
    AG_SPLINE* rb = ag_spline_copy(b, nullptr, nullptr);
    // Both splines are changed in place. The quadratic is raised to degree 3, and the domains [0,
    // 1] and [0, 2] both become [0, 1.5], whose length is the mean of the two. That moves the knot
    // 0.5 of a to 0.75 and the knot 0.8 of b to 0.6.
    EXPECT_EQ(ag_splines_make_compatible_tol(a, b), 0);
    EXPECT_EQ(a->m, 3);
    EXPECT_EQ(b->m, 3);
    EXPECT_EQ(*a->node0->t, 0.0);
    EXPECT_DOUBLE_EQ(*a->noden->t, 1.5);
    EXPECT_EQ(*b->node0->t, 0.0);
    EXPECT_DOUBLE_EQ(*b->noden->t, 1.5);
    // Exact equality is wanted here: knots that differ only by rounding would not count as shared.
    EXPECT_EQ(knotRun(a), knotRun(b));
    EXPECT_TRUE(ag_splines_same_knots(a, b));
    for (double s : agtest::params(0, 1.5, 500)) {
        // The change of domain is linear, so the old parameter follows by scaling: s = 0.75 is 0.5
        // on the old a and 1 on the old b.
        auto P = compatPointAt(a, s), Q = compatPointAt(ra, s / 1.5);
        EXPECT_NEAR(P[0], Q[0], 1e-12);
        EXPECT_NEAR(P[1], Q[1], 1e-12);
        auto R = compatPointAt(b, s), S = compatPointAt(rb, s * 2 / 1.5);
        EXPECT_NEAR(R[0], S[0], 1e-12);
        EXPECT_NEAR(R[1], S[1], 1e-12);
    }
    ag_free(&a);
    ag_free(&b);
    ag_free(&ra);
    ag_free(&rb);
}

TEST_F(CompatFixture, MergeSmoothLeavesCorners) {
    // A unit line along x followed by a quadratic that is itself straight, of length 2 and turned
    // by the given angle. At 0 degrees the directions agree at the joint, but the speed jumps from
    // 1 to 2, so merging has to cope with a smooth shape whose derivative is not continuous.
    auto curveOf = [](double degrees) {
        const double a = degrees * M_PI / 180.0;
        AG_SPLINE* s = agtest::spline(1, 1, {0, 1}, {0, 0, 1, 0}, 2);
        AG_SPLINE* r = agtest::spline(
            2, 1, {1, 1, 2, 2},
            {1, 0, 1 + std::cos(a), std::sin(a), 1 + 2 * std::cos(a), 2 * std::sin(a)}, 2);
        AG_CURVE* c = ag_curve_from_spline(s);
        ag_curve_append_spline(c, r);
        return c;
    };
    // A turn of one degree already counts as a corner and keeps the two splines apart.
    AG_CURVE* corner = curveOf(1.0);
    ag_curve_merge_smooth(corner);
    EXPECT_EQ(corner->nbs, 2);
    ag_free(&corner);
    AG_CURVE* smooth = curveOf(0.0);
    AG_CURVE* ref = ag_curve_copy(smooth, nullptr);
    ag_curve_merge_smooth(smooth);
    EXPECT_EQ(smooth->nbs, 1);
    // The line has to be raised to degree 2 before it can share one spline with the quadratic.
    EXPECT_EQ(smooth->bs0->m, 2);
    expectSameCurve(smooth, ref, 0, 2, 1e-12);
    ag_free(&smooth);
    ag_free(&ref);
}

TEST_F(CompatFixture, CurvesRaisedSideBySideKeepTheBitsOfTheirOwnRaise) {
    struct Case {
        const char* name;
        int m, n;
        std::vector<double> knots;
    };
    const Case cases[] = {
        {"cubic Bezier", 3, 1, {0, 0, 0, 1, 1, 1}},
        {"cubic, simple interior knot", 3, 2, {0, 0, 0, 1, 2, 2, 2}},
        {"quadratic, double knot", 2, 4, {0, 0, 1, 1, 2.5, 3, 3}},
        {"quintic, uneven spans", 5, 3, {0, 0, 0, 0, 0, 0.4, 1.5, 2, 2, 2, 2, 2}},
    };
    constexpr int kCurves = 5, kDim = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int points = c.n + c.m;
        // Curve k's points, and all curves' points side by side.
        std::vector<std::vector<double>> own(kCurves);
        std::vector<double> side(static_cast<size_t>(points * kCurves * kDim));
        unsigned seed = 181;
        for (int i = 0; i < points; ++i)
            for (int k = 0; k < kCurves; ++k)
                for (int g = 0; g < kDim; ++g) {
                    // Unsigned arithmetic wraps by definition, so the sequence is the same on
                    // every run. The upper 24 bits give values from -0.5 up to but not including
                    // 0.5, all exact in a double.
                    seed = seed * 1103515245u + 12345u;
                    const double v = static_cast<double>(seed >> 8) / double(1u << 24) - 0.5;
                    own[static_cast<size_t>(k)].push_back(v);
                    // Point by point, then curve by curve, then coordinate: point 1 of curve 2
                    // begins at (1 * 5 + 2) * 3 = 21.
                    side[static_cast<size_t>((i * kCurves + k) * kDim + g)] = v;
                }
        std::vector<AG_SPLINE*> raised;
        for (const auto& pts : own) {
            AG_SPLINE* bs = agtest::spline(c.m, c.n, c.knots, pts, kDim);
            ASSERT_NE(bs, nullptr);
            raised.push_back(ag_spline_elevate(bs));
            ASSERT_NE(raised.back(), nullptr);
            ag_free(&bs);
        }
        AG_SPLINE* first = agtest::spline(c.m, c.n, c.knots, own[0], kDim);
        std::vector<double> knots, out;
        // The five curves go through as one of width 15. The spline supplies the degree and knots,
        // while the points come from side.
        const int n2 = ag_spline_elevate_points(first, kCurves * kDim, side.data(), &knots, &out);
        ag_free(&first);
        ASSERT_EQ(n2, raised[0]->n);
        EXPECT_EQ(knots, knotRun(raised[0]));
        // The raised degree is m + 1, so there are n2 + m + 1 points: for the cubic Bezier 5
        // points of 15 values, 75 in all.
        ASSERT_EQ(out.size(), static_cast<size_t>((n2 + c.m + 1) * kCurves * kDim));
        for (int k = 0; k < kCurves; ++k) {
            int i = 0;
            // No tolerance, because raising curves together must not alter even the last bit of
            // any of them.
            for (AG_CNODE* nd = raised[static_cast<size_t>(k)]->node0; nd != nullptr;
                 nd = nd->next, ++i)
                for (int g = 0; g < kDim; ++g)
                    EXPECT_EQ(out[static_cast<size_t>((i * kCurves + k) * kDim + g)], nd->Pw[g])
                        << "curve " << k << " point " << i;
            EXPECT_EQ(i, n2 + c.m + 1);
        }
        for (AG_SPLINE*& up : raised)
            ag_free(&up);
    }
}

namespace {

// The raise worked out the plain way: each new point the mean of the old
// polynomial's m + 1 blossoms at its window of the new knots K2 less one
// knot, each blossom a de Boor scheme of its own on the span holding the
// window, its rows blended in place (a row over a knot interval of no
// length kept).
std::vector<double> plainRaise(const std::vector<double>& K, const std::vector<double>& K2, int m,
                               int n, int width, const std::vector<double>& cp) {
    // The domain runs from K[first] to K[first + n], and lastSpan is the index where its last
    // interval starts.
    const int first = m - 1, lastSpan = first + n - 1;
    const size_t W = static_cast<size_t>(width);
    // The new degree is m + 1 and K2 holds its full knot run, so the point count is the size less
    // m: 8 knots for a raised cubic Bezier give 5 points.
    const int count = static_cast<int>(K2.size()) - m;
    std::vector<double> out(static_cast<size_t>(count) * W, 0.0);
    std::vector<double> Q(static_cast<size_t>(m + 1) * W);
    for (int j = 0; j < count; ++j) {
        const double* w = &K2[static_cast<size_t>(j)];
        // x decides which span's polynomial is used: the middle of the first interval of nonzero
        // length in the window, or the common knot if all of them are equal.
        double x = w[0];
        bool found = false;
        for (int k = 0; k < m && !found; ++k)
            if (w[k] < w[k + 1]) {
                x = (w[k] + w[k + 1]) / 2;
                found = true;
            }
        const bool atEnd = !found && x >= K[static_cast<size_t>(first + n)];
        int s = -1;
        // Ends on the last nonempty span that starts at or before x. With knots 0 0 1 1 2.5 3 3
        // and a window of 1 1 1, x is 1 and the span from 1 to 2.5 is taken. A window lying wholly
        // at the domain's end gets the last nonempty span.
        for (int i = first; i <= lastSpan; ++i)
            if (K[static_cast<size_t>(i)] < K[static_cast<size_t>(i) + 1] &&
                (s < 0 || atEnd || K[static_cast<size_t>(i)] <= x))
                s = i;
        s = s < 0 ? first : s;
        // The 2m knots around the span, so that u[m - 1] and u[m] are its two ends. The matching m
        // + 1 points start at s - first.
        const double* u = &K[static_cast<size_t>(s - (m - 1))];
        double* sum = &out[static_cast<size_t>(j) * W];
        // For a cubic Bezier the window 0 0 0 1 gives the first point once, when the 1 is left
        // out, and the second point three times, so the mean is (P0 + 3 P1) / 4.
        for (int leave = 0; leave <= m; ++leave) {
            std::vector<double> args;
            for (int k = 0; k <= m; ++k)
                if (k != leave)
                    args.push_back(w[k]);
            // The scheme overwrites Q, so the points are loaded afresh for each blossom.
            for (size_t v = 0; v < static_cast<size_t>(m + 1) * W; ++v)
                Q[v] = cp[static_cast<size_t>(s - first) * W + v];
            for (int r = 1; r <= m; ++r)
                for (int i = 0; i <= m - r; ++i) {
                    const double a = u[i + r - 1], b = u[m + i];
                    if (!(std::fabs(b - a) > AG_EPS))
                        continue;
                    const double t = (args[static_cast<size_t>(r - 1)] - a) / (b - a);
                    // The results are compared bit for bit, so the form of this blend, the order
                    // of the sums and the closing division all matter. An algebraically equal
                    // rewrite could change the last bit.
                    for (size_t c = 0; c < W; ++c)
                        Q[static_cast<size_t>(i) * W + c] =
                            (1 - t) * Q[static_cast<size_t>(i) * W + c] +
                            t * Q[static_cast<size_t>(i + 1) * W + c];
                }
            for (size_t c = 0; c < W; ++c)
                sum[c] += Q[c];
        }
        for (size_t c = 0; c < W; ++c)
            sum[c] = sum[c] / (m + 1);
    }
    return out;
}

} // namespace

// The raise shares the first levels of a window's blossoms among them; every
// value must still come out with the bits of the plain scheme.
TEST_F(CompatFixture, TheRaiseHasTheBitsOfItsBlossomsWorkedOutOneByOne) {
    struct Case {
        const char* name;
        int m, n;
        std::vector<double> knots;
    };
    const Case cases[] = {
        {"line, three spans", 1, 3, {0, 1, 1.5, 3}},
        {"cubic Bezier", 3, 1, {0, 0, 0, 1, 1, 1}},
        {"cubic, simple interior knots", 3, 3, {0, 0, 0, 0.7, 2, 3, 3, 3}},
        {"quadratic, double knot", 2, 4, {0, 0, 1, 1, 2.5, 3, 3}},
        {"cubic, triple knot", 3, 4, {0, 0, 0, 1, 1, 1, 2, 2, 2}},
        {"quintic, uneven spans", 5, 3, {0, 0, 0, 0, 0, 0.4, 1.5, 2, 2, 2, 2, 2}},
    };
    constexpr int kDim = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int points = c.n + c.m;
        // Width 3 is a single curve, width 21 as many values as seven curves side by side.
        for (int width : {kDim, 7 * kDim}) {
            SCOPED_TRACE(width);
            std::vector<double> cp(static_cast<size_t>(points * width));
            unsigned seed = 1387;
            for (double& v : cp) {
                seed = seed * 1103515245u + 12345u;
                v = static_cast<double>(seed >> 8) / double(1u << 24) - 0.5;
            }
            // Only the degree and knots of this spline enter the reference. At width 21 its own
            // points do not even match the layout of cp, so the raise has to take its input from
            // cp.
            AG_SPLINE* bs =
                agtest::spline(c.m, c.n, c.knots,
                               std::vector<double>(cp.begin(), cp.begin() + points * kDim), kDim);
            ASSERT_NE(bs, nullptr);
            std::vector<double> knots, out;
            const int n2 = ag_spline_elevate_points(bs, width, cp.data(), &knots, &out);
            const std::vector<double> K = knotRun(bs);
            ag_free(&bs);
            ASSERT_GT(n2, 0);
            // Every distinct knot once more.
            std::vector<double> K2;
            // K is ascending, so equal knots are neighbours and the extra copy is added at the
            // last of each group: 0 0 0 0.7 2 3 3 3 becomes 0 0 0 0 0.7 0.7 2 2 3 3 3 3.
            for (size_t i = 0; i < K.size(); ++i) {
                K2.push_back(K[i]);
                if (i + 1 == K.size() || K[i + 1] != K[i])
                    K2.push_back(K[i]);
            }
            ASSERT_EQ(knots, K2);
            const std::vector<double> plain = plainRaise(K, K2, c.m, c.n, width, cp);
            ASSERT_EQ(out.size(), plain.size());
            for (size_t v = 0; v < out.size(); ++v)
                EXPECT_EQ(out[v], plain[v]) << "value " << v;
        }
    }
}
