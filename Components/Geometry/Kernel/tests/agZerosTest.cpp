/*
 * Checks the kernel's spline zero finder and its Bezier root helpers against hand-worked curves
 * and an independent bisection search. Most cases build a one-dimensional spline, ask
 * ag_spline_zeros for a linked list of records, and flatten it with records() so that entries can
 * be indexed. The flattened vector only borrows the list's nodes, so its entries must not be read
 * after ag_zero_list_free. The list and the spline are freed separately, and z and r are then
 * reused for the next case.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct ZerosFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

std::vector<AG_ZERO*> records(AG_ZERO* first) {
    std::vector<AG_ZERO*> out;
    for (AG_ZERO* z = first; z != nullptr; z = z->next)
        out.push_back(z);
    return out;
}

double value(AG_SPLINE* bs, double t) {
    double P[4];
    ag_eval_point(t, bs, P);
    return P[0];
}

} // namespace

TEST_F(ZerosFixture, BandCases) {
    // Wholly within the band.
    AG_SPLINE* flat = agtest::spline(2, 2, {0, 0, 1, 2, 2}, {1e-9, -1e-9, 0, 1e-10}, 1);
    // Every control value is at most 1e-9 in size and a spline stays within the range of its
    // control values, so the whole curve lies inside the 1e-8 band. A stretch like this is
    // reported as a pair of records, start and end, with isroot 0.
    AG_ZERO* z = ag_spline_zeros(flat, 1e-8);
    auto r = records(z);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]->endcode, -2);
    EXPECT_EQ(r[1]->endcode, 2);
    EXPECT_EQ(r[0]->isroot, 0);
    EXPECT_EQ(r[0]->ztype, 2);
    EXPECT_EQ(ag_zero_list_free(&z), 0);
    EXPECT_EQ(z, nullptr);
    // The first free set z to null, and freeing a null list is expected to return 1.
    EXPECT_EQ(ag_zero_list_free(&z), 1);
    ag_free(&flat);

    // Wholly above: nothing.
    AG_SPLINE* above = agtest::spline(1, 1, {0, 1}, {1, 2}, 1);
    EXPECT_EQ(ag_spline_zeros(above, 1e-8), nullptr);
    ag_free(&above);

    // Two adjacent intervals within the band join.
    AG_SPLINE* two = agtest::spline(1, 3, {0, 1, 2, 3}, {0, 0, 0, 1}, 1);
    // The curve is 0 on [0, 1] and [1, 2], then climbs to 1 at 3. The band must run from 0 to 2
    // without a break at knot 1, and must end on the knot itself, although the ramp stays below
    // 1e-8 a little longer.
    z = ag_spline_zeros(two, 1e-8);
    r = records(z);
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[0]->t, 0.0);
    EXPECT_EQ(r[0]->isroot, 0);
    EXPECT_EQ(r[1]->t, 2.0);
    EXPECT_EQ(r[1]->isroot, 0);
    EXPECT_EQ(r[1]->endcode, 1);
    ag_zero_list_free(&z);
    ag_free(&two);
}

TEST_F(ZerosFixture, SignsTangentsAndSnapping) {
    // A simple crossing from negative to positive.
    AG_SPLINE* cross = agtest::spline(3, 1, {0, 0, 0, 1, 1, 1}, {-1, -0.5, 0.5, 1}, 1);
    AG_ZERO* z = ag_spline_zeros(cross, 1e-10);
    auto r = records(z);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0]->t, 0.5, 1e-14);
    EXPECT_EQ(r[0]->sign0, -1);
    EXPECT_EQ(r[0]->sign1, 1);
    EXPECT_EQ(r[0]->ztype, 0);
    EXPECT_EQ(r[0]->isroot, 1);
    EXPECT_EQ(r[0]->endcode, 0);
    ag_zero_list_free(&z);
    ag_free(&cross);

    // (t - 1)^2 with a double knot at 1 touches 0 from above there.
    AG_SPLINE* touch = agtest::spline(2, 3, {0, 0, 1, 1, 2, 2}, {1, 0, 0, 0, 1}, 1);
    // The pieces on both sides have their double root at the shared knot, yet one record must come
    // out, with the same sign before and after.
    z = ag_spline_zeros(touch, 1e-10);
    r = records(z);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]->t, 1.0);
    EXPECT_EQ(r[0]->sign0, 1);
    EXPECT_EQ(r[0]->sign1, 1);
    EXPECT_EQ(r[0]->ztype, 1);
    ag_zero_list_free(&z);
    ag_free(&touch);

    // A root 1e-16 past an inner knot is reported at the knot.
    AG_SPLINE* snap = agtest::spline(1, 2, {0, 1, 2}, {-1, -1e-16, 1}, 1);
    // The 1e-20 band is narrower than the knot's value of -1e-16, so this is a crossing and not a
    // band. Doubles just above 1 are about 2.2e-16 apart, which is why the result can be compared
    // with 1.0 exactly.
    z = ag_spline_zeros(snap, 1e-20);
    r = records(z);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]->t, 1.0);
    EXPECT_EQ(r[0]->endcode, -1);
    ag_zero_list_free(&z);
    ag_free(&snap);
}

TEST_F(ZerosFixture, RandomSplinesAgreeWithBisection) {
    agtest::Random rnd(13);
    for (int k = 0; k < 10; ++k) {
        std::vector<double> knots = {0, 0};
        for (int i = 0; i <= 6; ++i)
            knots.push_back(i);
        knots.push_back(6);
        knots.push_back(6);
        std::vector<double> pts;
        for (int i = 0; i < 9; ++i)
            pts.push_back(rnd.next(-1, 1));
        AG_SPLINE* bs = agtest::spline(3, 6, knots, pts, 1);
        // Dense samples and bisection.
        std::vector<double> ref;
        const int N = 6000;
        double a = 0, fa = value(bs, 0);
        for (int i = 1; i <= N; ++i) {
            double b = 6.0 * i / N, fb = value(bs, b);
            // Samples are 6 / 6000 = 0.001 apart, and a change of sign between two of them
            // brackets a root.
            if (fa * fb < 0) {
                double lo = a, hi = b, flo = fa;
                for (int it = 0; it < 100; ++it) {
                    double mid = (lo + hi) / 2, fm = value(bs, mid);
                    // The half that still holds the sign change is kept, so flo has to follow lo
                    // whenever lo moves.
                    if (fm * flo <= 0) {
                        hi = mid;
                    } else {
                        lo = mid;
                        flo = fm;
                    }
                }
                ref.push_back((lo + hi) / 2);
            }
            a = b;
            fa = fb;
        }
        AG_ZERO* z = ag_spline_zeros(bs, 1e-12);
        auto r = records(z);
        ASSERT_EQ(r.size(), ref.size()) << k;
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_NEAR(r[i]->t, ref[i], 1e-9) << k;
            EXPECT_EQ(r[i]->sign0, -r[i]->sign1);
        }
        ag_zero_list_free(&z);
        ag_free(&bs);
    }
}

TEST_F(ZerosFixture, BezierRoots) {
    // A cubic whose cubic coefficient vanishes: the quadratic 3(3u - 1)(u - 1).
    double c[4] = {3, -1, -2, 0};
    int n = 3;
    double roots[4], work[4];
    // The third difference 0 - 3(-2) + 3(-1) - 3 is 0, so n is expected to drop from 3 to 2.
    const int k = ag_bezier_roots(c, &n, roots, work);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(k, 2);
    EXPECT_NEAR(roots[0], 1.0 / 3, 1e-15);
    EXPECT_EQ(roots[1], 1.0);
    double v = 0, d = 0;
    ag_bezier_eval(c, 0.5, 2, &v, &d, work);
    EXPECT_NEAR(v, 3 * 0.5 * -0.5, 1e-15);
    const double line[2] = {1, 3};
    EXPECT_EQ(ag_bezier_root_in(0, 1, 1, work, line), -1);
    double lin[2] = {2, -2};
    int one = 1;
    EXPECT_EQ(ag_bezier_roots(lin, &one, roots, work), 1);
    EXPECT_EQ(roots[0], 0.5);
    int a = 0, b = 0, band = 0;
    ag_sign_runs(0.5, 0.1, &a, &b, &band);
    ag_sign_runs(0.0, 0.1, &a, &b, &band);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(band, 1);
}
