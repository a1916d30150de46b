/*
 * Checks the numerical helpers: sampled ranges and roots, Romberg integration, polynomial roots,
 * sorting, the cached forms of a span and the capsules that enclose pieces of a curve. Callbacks
 * with known ranges, roots and integrals take the place of real geometry, so results are compared
 * with exact values. Two tests also follow ownership, one of them by counting live allocations.
 * Random input comes from a fixed seed, which keeps a failure repeatable.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct SampleFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

int constantRange(void*, double, void*, double* out) {
    out[0] = 2.0;
    out[1] = -1.0;
    return 0;
}

// Reaches cubicFn through the untyped data pointer, so the integration test can tell how many
// evaluations Romberg needed.
struct Counted {
    int calls = 0;
};

double cubicFn(double t, void* data) {
    ++static_cast<Counted*>(data)->calls;
    return 4 * t * t * t - 3 * t * t + 2 * t - 1;
}

double sinFn(double t, void*) {
    return std::sin(t);
}

double linearRoot(void*, double t, void*) {
    return t - 0.4;
}

AG_SPLINE* cubicBezier() {
    return agtest::spline(3, 1, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 2, 2, -1, 3, 1}, 2);
}

} // namespace

TEST_F(SampleFixture, ConstantRangeIsPaddedByATenthOfTheTolerance) {
    AG_BOX* box = ag_box_new(2);
    const double tol = 1e-3;
    EXPECT_EQ(ag_sample_range(nullptr, 0, 1, 2, constantRange, nullptr, tol, box, 0, nullptr,
                              nullptr, nullptr, nullptr),
              0);
    EXPECT_DOUBLE_EQ(box->min[0], 2.0 - tol / 10);
    EXPECT_DOUBLE_EQ(box->max[0], 2.0 + tol / 10);
    EXPECT_DOUBLE_EQ(box->min[1], -1.0 - tol / 10);
    EXPECT_DOUBLE_EQ(box->max[1], -1.0 + tol / 10);
    // A flagged lower limit crossed ends the computation.
    const int flags[2] = {1, 0};
    const double lower[2] = {2.5, 0};
    // Only the first coordinate is flagged: its value 2.0 lies below the limit 2.5 and yields 1.
    // The second, -1.0, is below its limit of 0 as well but is not looked at.
    EXPECT_EQ(ag_sample_range(nullptr, 0, 1, 2, constantRange, nullptr, tol, box, 1, flags, nullptr,
                              lower, nullptr),
              1);
    ag_box_free(&box, 2);
}

TEST_F(SampleFixture, SampledRootsAtGridPointsAndAtTheStart) {
    double roots[10];
    // 0.4 is an interior point of the grid of five intervals on [0, 1].
    int k = ag_sampled_roots(nullptr, linearRoot, nullptr, 0, 1, 5, roots);
    // The root sits on the grid point 2/5, where two intervals meet, and is reported by both.
    // Callers have to expect such duplicates.
    ASSERT_EQ(k, 2);
    EXPECT_NEAR(roots[0], 0.4, 1e-12);
    EXPECT_NEAR(roots[1], 0.4, 1e-12);
    // A root at a is reported once; m = 1 stops after the first root.
    k = ag_sampled_roots(nullptr, linearRoot, nullptr, 0.4, 2, 5, roots);
    EXPECT_EQ(k, 1);
    EXPECT_NEAR(roots[0], 0.4, 1e-12);
    k = ag_sampled_roots(nullptr, linearRoot, nullptr, 0.1, 1, 1, roots);
    EXPECT_EQ(k, 1);
}

TEST_F(SampleFixture, RombergExactOnACubicAndWithinToleranceOnSine) {
    Counted c;
    double r = 0;
    EXPECT_EQ(ag_romberg(cubicFn, &c, 0, 2, 1e-12, &r), 0);
    // 4 t^4 / 4 - t^3 + t^2 - t from 0 to 2.
    EXPECT_NEAR(r, 16 - 8 + 4 - 2, 1e-12);
    // Two ends, one midpoint and two quarter points make 5. Extrapolation is already exact for a
    // cubic at level 2, and level 3 confirms it.
    EXPECT_EQ(c.calls, 5); // levels 1, 2 and 3
    EXPECT_EQ(ag_romberg(sinFn, nullptr, 0, M_PI, 1e-10, &r), 0);
    EXPECT_NEAR(r, 2.0, 1e-10);
}

TEST_F(SampleFixture, PointSlightlyOffACubicSpanIsOnIt) {
    AG_SPLINE* bs = cubicBezier();
    double P[2], D[2];
    ag_eval_deriv(0.37, bs, P, D);
    const double len = std::hypot(D[0], D[1]);
    // Moves the point along the unit normal, so the nearest parameter stays 0.37 while the
    // distance is 1e-7, small enough to count as on the curve; 1e-4 below is not.
    const double Q[2] = {P[0] - 1e-7 * D[1] / len, P[1] + 1e-7 * D[0] / len};
    double t = -1;
    EXPECT_EQ(ag_span_point_on_spline(bs, Q, &t), 1);
    EXPECT_NEAR(t, 0.37, 1e-6);
    const double far[2] = {P[0] - 1e-4 * D[1] / len, P[1] + 1e-4 * D[0] / len};
    EXPECT_EQ(ag_span_point_on_spline(bs, far, &t), 0);
    ag_free(&bs);
}

TEST_F(SampleFixture, NonRationalSharedFormIsFreedOnce) {
    agtest::CountingAlloc alloc;
    // Counted before the first spline is made, so that the final comparison covers the source, the
    // forms and their holder.
    const long before = alloc.live();
    AG_SPLINE* src = cubicBezier();
    AG_SPAN_FORMS* h = ag_span_forms_new(2);
    h->bezier = ag_spline_copy_bezier(src, nullptr);
    // The holder keeps its own copy, so the source can go before the other forms are derived.
    ag_free(&src);
    AG_SPLINE* rational = ag_span_forms_rational(h);
    // Without weights the rational form is the Bezier form itself, one object behind two names;
    // freeing the holder must release it once.
    EXPECT_EQ(rational, h->bezier);
    EXPECT_EQ(ag_span_forms_bezier(h), rational);
    AG_SPLINE* power = ag_span_forms_power(h);
    ASSERT_NE(power, nullptr);
    // Converting to power form overwrites a spline in place, so it needs separate storage or the
    // Bezier form would be lost.
    EXPECT_NE(power, rational);
    ag_span_forms_free(&h);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(alloc.live(), before);
}

TEST_F(SampleFixture, HeapSortsOrderKeys) {
    agtest::Random r(7);
    std::vector<double> v(200);
    for (double& x : v)
        x = r.next(-5, 5);
    // The sort gets a copy, since v is needed unchanged to check both the order and the keys.
    std::vector<double> keys = v;
    std::vector<int> index(v.size());
    for (size_t i = 0; i < index.size(); ++i)
        index[i] = static_cast<int>(i);
    ag_sort_index(keys.data(), index.data(), static_cast<int>(index.size()));
    for (size_t i = 1; i < index.size(); ++i)
        EXPECT_LE(v[static_cast<size_t>(index[i - 1])], v[static_cast<size_t>(index[i])]);
    EXPECT_EQ(keys, v); // keys are not moved
    ag_sort_dbl(v.data(), static_cast<int>(v.size()));
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    std::vector<int> w = {5, -2, 9, 0, 5, 3};
    // The value 5 occurs twice and must come out twice.
    ag_sort_int(w.data(), static_cast<int>(w.size()));
    EXPECT_EQ(w, (std::vector<int>{-2, 0, 3, 5, 5, 9}));
}

TEST_F(SampleFixture, RootsOfPolynomialsAndFunctions) {
    // (t - 0.2)(t - 0.5)(t - 0.9) = t^3 - 1.6 t^2 + 0.73 t - 0.09
    const double c[4] = {-0.09, 0.73, -1.6, 1.0};
    double roots[8];
    int k = ag_poly_roots(c, 3, 0, 1, 1, 1, roots);
    ASSERT_EQ(k, 3);
    EXPECT_NEAR(roots[0], 0.2, 1e-12);
    EXPECT_NEAR(roots[1], 0.5, 1e-12);
    EXPECT_NEAR(roots[2], 0.9, 1e-12);
    // Narrowing the interval to [0.3, 0.8] drops 0.2 and 0.9 and leaves only 0.5.
    EXPECT_EQ(ag_poly_roots(c, 3, 0.3, 1, 0.8, 1, roots), 1);
    // The sine is positive at 3 and negative at 4, the change of sign that a bracket needs.
    EXPECT_NEAR(ag_root_bracketed(
                    3, 4, 1e-14, [](double t, void*) { return std::sin(t); }, nullptr),
                M_PI, 1e-13);
    // Feet of a point on a power-form span: the apex of a parabola.
    AG_SPLINE* bs = agtest::spline(2, 1, {0, 0, 1, 1}, {0, 0, 0.5, 1, 1, 0}, 2);
    // The copy is converted in place; bs stays a separate spline, and both are freed at the end.
    AG_SPLINE* span = ag_spline_bezier_to_power(ag_spline_copy_bezier(bs, nullptr));
    ASSERT_NE(span, nullptr);
    span->ctype = AG_CTYPE_POWER01;
    // Straight above the apex (0.5, 0.5), so by symmetry the foot lies at t = 0.5.
    const double Q[2] = {0.5, 2};
    double feet[16];
    k = ag_spline_perp_roots(Q, span, 0, 1, feet);
    ASSERT_GE(k, 1);
    EXPECT_NEAR(feet[0], 0.5, 1e-12);
    ag_free(&span);
    ag_free(&bs);
}

TEST_F(SampleFixture, CapsulesHoldTheirPieces) {
    AG_SPLINE* bs = cubicBezier();
    AG_PTREE_NODE* root = ag_ptree_node_new(0, 1, 0, nullptr, nullptr, 2);
    ASSERT_NE(root, nullptr);
    int err = 0;
    ag_ptree_split(root, bs, &err);
    EXPECT_EQ(err, 0);
    ASSERT_NE(root->child0, nullptr);
    for (AG_PTREE_NODE* child : {root->child0, root->child1}) {
        for (double t : agtest::params(child->t0, child->t1, 50)) {
            // The capsules must enclose the curve between their parameters, not just its ends; the
            // 1e-12 only allows for rounding.
            double P[2];
            ag_eval_point(t, bs, P);
            EXPECT_EQ(ag_capsule_contains(child->capsule, P, 1e-12, 2), 1) << t;
        }
    }
    const double far[2] = {10, 10};
    EXPECT_EQ(ag_capsule_contains(root->child0->capsule, far, 0, 2), 0);
    ag_ptree_free(&root);
    ag_free(&bs);

    // Four coordinates do not fit a capsule.
    AG_SPLINE* wide = agtest::spline(2, 1, {0, 0, 1, 1}, std::vector<double>(12, 1.0), 4);
    AG_PTREE_CAPSULE* cap = ag_capsule_new();
    AG_PTREE_CAPSULE* caps[1] = {cap};
    // One piece takes one capsule but two parameters, its start and its end.
    const double t[2] = {0, 1};
    agtest::StatusCapture status;
    ag_spline_capsules(wide, 1, t, caps, &err);
    EXPECT_EQ(err, 1);
    // The failed call leaves the capsule with the caller, who still has to free it.
    ag_capsule_free(&cap);
    ag_free(&wide);
}
