#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct ProjectFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

AG_SPLINE* randomCubic(agtest::Random& r, int n, int dim = 2) {
    std::vector<double> knots = {0, 0};
    for (int i = 0; i <= n; ++i)
        knots.push_back(i);
    knots.push_back(n);
    knots.push_back(n);
    std::vector<double> pts;
    for (int i = 0; i < n + 3; ++i)
        for (int c = 0; c < dim; ++c)
            pts.push_back(r.next(-3, 3));
    return agtest::spline(3, n, knots, pts, dim);
}

double dist2At(AG_SPLINE* bs, const double* P, double t) {
    double Q[16];
    ag_eval_point(t, bs, Q);
    double d = 0;
    for (int i = 0; i < bs->dim; ++i)
        d += (Q[i] - P[i]) * (Q[i] - P[i]);
    return d;
}

// Dense samples refined by golden section around the best one.
double referenceDist2(AG_SPLINE* bs, const double* P, double t0, double t1) {
    const int N = 4000;
    int best = 0;
    double bestD = std::numeric_limits<double>::max();
    for (int i = 0; i <= N; ++i) {
        double d = dist2At(bs, P, t0 + (t1 - t0) * i / N);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    double a = t0 + (t1 - t0) * std::max(0, best - 1) / N;
    double b = t0 + (t1 - t0) * std::min(N, best + 1) / N;
    const double g = (std::sqrt(5.0) - 1) / 2;
    for (int k = 0; k < 100; ++k) {
        double x1 = b - g * (b - a), x2 = a + g * (b - a);
        if (dist2At(bs, P, x1) < dist2At(bs, P, x2))
            b = x2;
        else
            a = x1;
    }
    return std::min(bestD, dist2At(bs, P, (a + b) / 2));
}

} // namespace

TEST_F(ProjectFixture, EndsAreExact) {
    agtest::Random r(3);
    AG_SPLINE* bs = randomCubic(r, 4);
    double t = -1;
    int flag = 1;
    EXPECT_EQ(ag_spline_closest_param(bs, bs->node0->Pw, &t, &flag), 1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(ag_spline_closest_param(bs, ag_spline_last_point(bs), &t, &flag), 1);
    EXPECT_EQ(t, 4.0);
    ag_free(&bs);
}

TEST_F(ProjectFixture, TiesGoToTheFirstCandidateAndTheFirstSpanVisited) {
    // Within a span: both ends at the same distance; 0 comes first.
    AG_SPLINE* arc = agtest::spline(2, 1, {0, 0, 1, 1}, {0, 0, 1, 1, 2, 0}, 2);
    const double P[2] = {1, -10};
    double t = -1;
    int flag = 0;
    EXPECT_EQ(ag_spline_closest_param(arc, P, &t, &flag), 1);
    EXPECT_EQ(t, 0.0);
    ag_free(&arc);

    // Across spans: equal box distances; the heap order decides.
    AG_SPLINE* poly = agtest::spline(1, 2, {0, 1, 2}, {0, 0, 1, 1, 2, 0}, 2);
    double keys[2] = {100, 100};
    int order[2] = {0, 1};
    ag_sort_index(keys, order, 2);
    EXPECT_EQ(ag_spline_closest_param(poly, P, &t, &flag), 1);
    EXPECT_EQ(t, order[0] == 0 ? 0.0 : 2.0);
    ag_free(&poly);
}

TEST_F(ProjectFixture, SeamRuleOnAClosedCurve) {
    // A closed curve of dimension 17: the local search refuses it, so the
    // global search answers and the seam rule picks the end near the start.
    const int dim = 17, n = 8;
    std::vector<double> pts;
    for (int i = 0; i <= n; ++i) {
        double a = 2 * M_PI * i / n;
        std::vector<double> p(dim, 0.0);
        p[0] = std::cos(a);
        p[1] = std::sin(a);
        pts.insert(pts.end(), p.begin(), p.end());
    }
    std::vector<double> knots;
    for (int i = 0; i <= n; ++i)
        knots.push_back(i);
    AG_SPLINE* bs = agtest::spline(1, n, knots, pts, dim);
    bs->form = -2;
    ASSERT_GT(ag_spline_form(bs), 0);
    std::vector<double> P(pts.begin(), pts.begin() + dim);
    double t = n - 0.01;
    EXPECT_EQ(ag_crv_newton_param(bs, P.data(), &t, 10), -1);
    EXPECT_EQ(ag_crv_project_point(bs, P.data(), 10, &t), 0);
    EXPECT_EQ(t, n);
    t = 0.01;
    EXPECT_EQ(ag_crv_project_point(bs, P.data(), 10, &t), 0);
    EXPECT_EQ(t, 0.0);
    ag_free(&bs);
}

TEST_F(ProjectFixture, LocalSearchRefusalsAndEnds) {
    AG_SPLINE* one = agtest::spline(1, 1, {0, 1}, {0, 1}, 1);
    const double x[1] = {0.5};
    double t = 0.2;
    EXPECT_EQ(ag_crv_newton_param(one, x, &t, 10), -1);
    ag_free(&one);

    AG_SPLINE* seg = agtest::spline(1, 1, {0, 1}, {0, 0, 1, 0}, 2);
    const double behind[2] = {-1, 0};
    t = 0.0;
    EXPECT_EQ(ag_crv_newton_param(seg, behind, &t, 10), 0);
    EXPECT_EQ(t, 0.0);
    const double above[2] = {0.3, 1};
    t = 0.9;
    EXPECT_EQ(ag_crv_project_point(seg, above, 10, &t), 0);
    EXPECT_NEAR(t, 0.3, 1e-9);

    // A reversed trimming edge answers the negated parameter of its edge.
    AG_TEDGE te{};
    te.id = AG_TEDGE_ID;
    te.edge = seg;
    te.revedge = 1;
    t = 0;
    EXPECT_EQ(ag_crv_project_point(&te, above, 0, &t), 0);
    EXPECT_NEAR(t, -0.3, 1e-12);
    te.edge = nullptr;
    EXPECT_EQ(ag_crv_project_point(&te, above, 0, &t), -1);
    ag_free(&seg);
}

TEST_F(ProjectFixture, GlobalSearchAgreesWithDenseSampling) {
    agtest::Random r(11);
    for (int k = 0; k < 20; ++k) {
        AG_SPLINE* bs = randomCubic(r, 6);
        AG_CURVE* c = ag_curve_from_spline(bs);
        for (int j = 0; j < 10; ++j) {
            const double P[2] = {r.next(-4, 4), r.next(-4, 4)};
            double t = -1;
            int flag = 0;
            ASSERT_EQ(ag_curve_closest_param(c, P, &t, &flag), 1);
            const double d = dist2At(bs, P, t);
            const double ref = referenceDist2(bs, P, 0, 6);
            EXPECT_LE(std::sqrt(d), std::sqrt(ref) + 1e-9) << k << " " << j;
        }
        ag_free(&c);
    }
}

TEST_F(ProjectFixture, NaNPointsAreRefused) {
    agtest::Random r(5);
    AG_SPLINE* bs = randomCubic(r, 3);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double P[2] = {nan, 0};
    double t = 0.5;
    int flag = 0;
    EXPECT_EQ(ag_spline_closest_param(bs, P, &t, &flag), 0);
    EXPECT_LT(ag_crv_project_point(bs, P, 0, &t), 0);
    t = 0.5;
    EXPECT_LT(ag_crv_project_point(bs, P, 5, &t), 0);
    ag_free(&bs);
}

namespace {

// A custom evaluator of the line y = 0 (x = t) whose feet are as many
// evenly spaced parameters as the caller has room for.
int projectTestLineEval(double t, int nd, AG_SPLINE*, double** out) {
    out[0][0] = t;
    out[0][1] = 0;
    for (int k = 1; k <= nd; ++k) {
        out[k][0] = k == 1 ? 1 : 0;
        out[k][1] = 0;
    }
    return 0;
}

int projectTestManyFeet(const double*, AG_SPLINE*, double t0, double t1, double* out, int max) {
    for (int i = 0; i < max; ++i)
        out[i] = t0 + (t1 - t0) * (i + 1) / (max + 1);
    return max;
}

} // namespace

// A span with a custom evaluator may report far more feet than a
// polynomial of its degree has; the closest point still comes from them
// without writing past the working storage.
TEST_F(ProjectFixture, CustomSpanWithManyFeet) {
    AG_SPLINE* bs = agtest::spline(1, 1, {}, {0, 0, 1, 0}, 2);
    ASSERT_NE(bs, nullptr);
    AG_CUSTOM_EVAL* rec =
        ag_custom_eval_new(bs, 0.0, 1, nullptr, nullptr, projectTestLineEval, nullptr);
    ASSERT_NE(rec, nullptr);
    rec->ops->perp_params = projectTestManyFeet;
    ASSERT_NE(ag_spline_attach_custom_eval(bs, rec), 0);
    const double P[2] = {0.5, 1};
    double u = -1;
    EXPECT_EQ(ag_power_span_closest(bs, P, &u), 1);
    EXPECT_DOUBLE_EQ(u, 0.5);
    ag_free(&bs);
}

namespace {

// Hashes the closest parameters of a seeded random curve of degree m with
// three spans, and on each of its spans in power form the points,
// derivatives, perpendicular feet and closest point.
void projectTestHashCurve(agtest::Random& r, agtest::Fnv1a& hash, int m, int dim, bool rational) {
    const int n = 3;
    std::vector<double> pts;
    for (int i = 0; i < n + m; ++i) {
        for (int c = 0; c < dim; ++c)
            pts.push_back(r.next(-3, 3));
        if (rational)
            pts.push_back(r.next(0.5, 2));
    }
    AG_SPLINE* bs = agtest::spline(m, n, {}, pts, dim, rational);
    ASSERT_NE(bs, nullptr);
    for (int k = 0; k < 12; ++k) {
        double P[3] = {r.next(-4, 4), r.next(-4, 4), r.next(-4, 4)};
        double t = 0;
        int flag = -1;
        hash.add(ag_spline_closest_param(bs, P, &t, &flag));
        hash.add(t);
        hash.add(flag);
    }
    // Every span in power form: its points, derivatives and feet.
    for (AG_CNODE* nd = bs->node0; nd != bs->noden; nd = nd->next) {
        bs->node = nd;
        AG_SPLINE* span = ag_spline_span_power(bs, nullptr, nullptr);
        ASSERT_NE(span, nullptr);
        double X[4][3] = {};
        AG_OUT_NODE e[4];
        ag_out_list4_init(&e[0], &e[1], &e[2], &e[3], X[0], X[1], X[2], X[3]);
        for (double s : {0.0, 0.3, 0.71, 1.0}) {
            hash.add(ag_spline_eval_power(s, 3, span, e));
            for (const auto& x : X)
                for (double v : x)
                    hash.add(v);
        }
        const double Q[3] = {r.next(-4, 4), r.next(-4, 4), r.next(-4, 4)};
        std::vector<double> feet(3 * static_cast<size_t>(m) + 4);
        const int k = ag_spline_perp_roots(Q, span, 0, 1, feet.data());
        hash.add(k);
        for (int i = 0; i < k; ++i)
            hash.add(feet[static_cast<size_t>(i)]);
        double u = -1;
        hash.add(ag_power_span_closest(span, Q, &u));
        hash.add(u);
        ag_free(&span);
    }
    ag_free(&bs);
}

} // namespace

// The closest parameters, the perpendicular feet, the power-form spans and
// the polynomial roots stay bit for bit what they were while their working
// storage changes: a hash of every result over seeded random curves of
// degrees 1 to 7 (polynomial and rational, in 2 and 3 dimensions) and
// random polynomials of degrees 1 to 9. Pinned again when the root finder
// began to leave out the parts of its interval that Bernstein bounds clear:
// the roots, reached from other brackets, moved in their last bits only.
TEST_F(ProjectFixture, ResultsStayBitForBit) {
    agtest::Random r(54);
    agtest::Fnv1a hash;
    for (int m = 1; m <= 7; ++m)
        for (int dim = 2; dim <= 3; ++dim)
            for (bool rational : {false, true}) {
                projectTestHashCurve(r, hash, m, dim, rational);
                ASSERT_FALSE(HasFatalFailure());
            }
    for (int d = 1; d <= 9; ++d)
        for (int k = 0; k < 20; ++k) {
            double c[10], roots[12];
            for (int i = 0; i <= d; ++i)
                c[i] = r.next(-1, 1);
            const int count = ag_poly_roots(c, d, -1.5, 1, 1.5, k % 2, roots);
            hash.add(count);
            for (int i = 0; i < count; ++i)
                hash.add(roots[i]);
        }
    EXPECT_EQ(hash.h, 5065465989577538354ULL);
}

// The same results on curves of degree 16 and 18, whose working storage
// lies on the heap. Pinned again when the root finder began to look for
// crossings beside stretches held within the rounding: on one rational
// span of degree 16 it found two feet it had lost (clear changes of sign
// of the polynomial of degree 47, seen in extended precision), and roots in
// such stretches moved within them.
TEST_F(ProjectFixture, HeapPathResultsStayBitForBit) {
    agtest::Random r(55);
    agtest::Fnv1a hash;
    for (int m : {16, 18})
        for (bool rational : {false, true}) {
            projectTestHashCurve(r, hash, m, 3, rational);
            ASSERT_FALSE(HasFatalFailure());
        }
    for (int d : {16, 20})
        for (int k = 0; k < 10; ++k) {
            std::vector<double> c(static_cast<size_t>(d) + 1), roots(static_cast<size_t>(d) + 3);
            for (double& ci : c)
                ci = r.next(-1, 1);
            const int count = ag_poly_roots(c.data(), d, -1.5, 1, 1.5, k % 2, roots.data());
            hash.add(count);
            for (int i = 0; i < count; ++i)
                hash.add(roots[static_cast<size_t>(i)]);
        }
    EXPECT_EQ(hash.h, 17690634644679899569ULL);
}
