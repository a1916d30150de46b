/*
 * Checks the library-wide state: constants, start-up, binomials, clean-up functions, replaceable
 * hooks, allocation helpers and tolerance setters. Much of it is shared by the whole process, so
 * tests that change a hook or a tolerance put it back before they end, and those that count
 * allocations do so inside a scope of their own. The order of steps within a test therefore
 * matters, above all for tolerances, where a limit depends on values set earlier.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Exposes the bit pattern, so that a comparison also tells 0.0 from -0.0, which == treats as
// equal.
uint64_t bits(double x) {
    return std::bit_cast<uint64_t>(x);
}

} // namespace

TEST(AgLibrary, ConstantsBitForBit) {
    agtest::init();
    struct Case {
        const char* name;
        double value;
        double expected;
    };
    // These are the values at default tolerances, so a test that leaves a tolerance changed would
    // break this one. AG_TOL_PT10 sits just below 1e-5, and the literal 1e-5 would not match it
    // bit for bit.
    const Case cases[] = {
        {"AG_EPS", AG_EPS, 2.220446049250313e-16},
        {"AG_EPS2", AG_EPS2, 4.930380657631324e-32},
        {"AG_EPS10", AG_EPS10, 2.220446049250313e-15},
        {"AG_SQRT_EPS", AG_SQRT_EPS, 1.4901161193847656e-8},
        {"AG_TOL_PT", AG_TOL_PT, 1e-6},
        {"AG_TOL_PT2", AG_TOL_PT2, 1e-12},
        {"AG_TOL_PT10", AG_TOL_PT10, 9.999999999999999e-6},
        {"AG_TOL_T", AG_TOL_T, 1e-10},
        {"AG_SIN_ANG", AG_SIN_ANG, 0.008726535498373935},
        {"AG_COS_ANG", AG_COS_ANG, 0.9999619230641713},
        {"AG_SIN_ANG2", AG_SIN_ANG2, 7.615242180438042e-5},
        {"AG_TINY", AG_TINY, 1.0000000000000001e-20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bits(c.value), bits(c.expected));
    }
    // The lower-case names are the same storage.
    EXPECT_EQ(&ag_tol_point, &AG_TOL_PT);
    EXPECT_EQ(&ag_eps, &AG_EPS);
    EXPECT_EQ(&ag_tol_param, &AG_TOL_T);
    EXPECT_EQ(&ag_tol_angle_cos, &AG_COS_ANG);
}

TEST(AgLibrary, StartUpIsIdempotent) {
    agtest::init();
    EXPECT_EQ(ag_library_started(), 1);
    AG_CLASS_RECORD extra{};
    extra.name = "TEST_EXTRA";
    // The extra record marks the class table: if a second start-up rebuilt it, slot 59 would no
    // longer hold this pointer.
    agtest::ClassOverride guard(59, AG_OB_ID, &extra);
    EXPECT_EQ(ag_library_init(), 0);
    EXPECT_EQ(ag_class_record_of(59), &extra);
    EXPECT_STREQ(ag_class_name(AG_OB_ID), "AG_OB");
    EXPECT_EQ(ag_class_record_of(AG_POB1_ID)->parent, AG_POB_ID);
}

TEST(AgLibrary, Binomials) {
    agtest::init();
    EXPECT_EQ(ag_binomial(5, 7), 0.0);
    EXPECT_EQ(ag_binomial(5, -1), 0.0);
    EXPECT_EQ(ag_binomial(10, 8), 45.0);
    EXPECT_EQ(ag_binomial(51, 25), ag_binomial_rows[51][25]);
    EXPECT_EQ(ag_binomial(51, 25), ag_binomial(51, 25)); // second call from the cache
    EXPECT_EQ(ag_binomial(0, 0), 1.0);
    for (int n = 0; n <= 65; ++n)
        for (int k = 0; k <= n; ++k) {
            SCOPED_TRACE(testing::Message() << n << " " << k);
            ASSERT_EQ(bits(ag_binomial(n, k)), bits(ag_binomial_rows[n][k]));
        }
    // Beyond the table: Pascal's rule continued, no exponential recursion.
    EXPECT_EQ(ag_binomial(66, 1), 66.0);
    EXPECT_EQ(ag_binomial(100, 3), 161700.0);
    // Row 67 lies past the table, which is compared up to row 65, so each value must be exactly
    // the rounded sum of its two neighbours in the row above.
    EXPECT_EQ(ag_binomial(67, 33), ag_binomial(66, 32) + ag_binomial(66, 33));
    EXPECT_EQ(ag_binomial(130, 65), ag_binomial(129, 64) + ag_binomial(129, 65));
    // The true value is near 1e329, beyond the range of a double, so the sum ends at infinity.
    EXPECT_EQ(ag_binomial(1100, 550), std::numeric_limits<double>::infinity());
    // Pascal rows up to n = 1000000 would hold about 5e11 entries, so this case shows that a small
    // k does not depend on filling them.
    EXPECT_EQ(ag_binomial(1000000, 3), 166666166667000000.0);
}

namespace {
// Clean-up functions take no arguments, so they record their order in a variable outside the test.
std::vector<int> gOrder;
void first() {
    gOrder.push_back(1);
}
void second() {
    gOrder.push_back(2);
}
} // namespace

TEST(AgLibrary, CleanUpRunsInRegistrationOrderAndEmpties) {
    agtest::init();
    ag_library_cleanup(); // whatever earlier tests registered
    agtest::CountingAlloc alloc;
    gOrder.clear();
    ag_add_cleanup(first);
    ag_add_cleanup(second);
    ag_add_cleanup(first);
    // Each registration holds one allocation, and registering the same function twice keeps both
    // entries, as the order 1, 2, 1 confirms.
    EXPECT_EQ(alloc.live(), 3);
    EXPECT_EQ(ag_library_cleanup(), 0);
    EXPECT_EQ(gOrder, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(alloc.live(), 0);
    gOrder.clear();
    ag_library_cleanup();
    EXPECT_TRUE(gOrder.empty());
}

TEST(AgLibrary, Hooks) {
    agtest::init();
    int status = 0;
    // A code of 0 is stored as 1, so the caller's status never reads as success after a report;
    // other codes pass through, as 4711 does.
    ag_status_default(0, 1, 2, 3, &status);
    EXPECT_EQ(status, 1);
    ag_status_default(4711, 1, 2, 3, &status);
    EXPECT_EQ(status, 4711);
    {
        agtest::StatusCapture capture;
        status = 0;
        ag_status(12, 3, 904, 2, &status);
        ASSERT_EQ(capture.reports().size(), 1u);
        EXPECT_EQ(capture.reports()[0].code, 904);
    }
    ag_set_status_hook(nullptr);
    EXPECT_EQ(ag_get_status_hook(), &ag_status_default);

    EXPECT_EQ(ag_bezier_out(1, nullptr), -1);
    AG_BEZIER_HOOK hook = [](int count, double*) { return count; };
    // The setter returns the hook it replaces, null at first, which lets a caller restore it
    // later.
    EXPECT_EQ(ag_set_bezier_hook(hook), nullptr);
    EXPECT_EQ(ag_bezier_out(4, nullptr), 4);
    EXPECT_EQ(ag_set_bezier_hook(nullptr), hook);

    EXPECT_EQ(ag_interrupt_check(), nullptr);
    EXPECT_EQ(ag_pools_enabled(), 1);
    // Without lock hooks the pools are switched off; supplying a pair, even one that does nothing,
    // switches them on again.
    ag_set_lock_hooks(nullptr, nullptr);
    EXPECT_EQ(ag_pools_enabled(), 0);
    ag_set_lock_hooks(ag_lock_noop, ag_lock_noop);
    EXPECT_EQ(ag_pools_enabled(), 1);

    // One null hook restores both defaults.
    {
        agtest::CountingAlloc alloc;
        // The counting hooks are active at this point. An allocation count of 0 afterwards proves
        // that the null argument replaced both hooks and not just one.
        ag_set_alloc_hooks(nullptr, ag_free_default);
        AG_ALLOC_HOOK a = nullptr;
        AG_FREE_HOOK f = nullptr;
        ag_get_alloc_hooks(&a, &f);
        EXPECT_EQ(f, &ag_free_default);
        double* d = ag_dbl_alloc(2);
        ag_dbl_free(&d, 2);
        EXPECT_EQ(alloc.allocations(), 0);
    }
}

TEST(AgLibrary, DoubleArraysAndRows) {
    agtest::init();
    agtest::CountingAlloc alloc;
    EXPECT_EQ(ag_dbl_alloc(0), nullptr);
    EXPECT_EQ(alloc.allocations(), 0);
    // Eight bytes times SIZE_MAX / 4 does not fit in size_t, so the request must be refused before
    // the product wraps round.
    EXPECT_EQ(ag_dbl_alloc(SIZE_MAX / 4), nullptr);
    double* d = ag_dbl_alloc(3);
    ASSERT_NE(d, nullptr);
    ag_dbl_free(&d, 3);
    EXPECT_EQ(d, nullptr);

    double** rows = ag_dbl_rows_alloc(3, 4);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows[1], rows[0] + 4);
    EXPECT_EQ(rows[2], rows[0] + 8);
    ag_dbl_rows_free(&rows, 3, 4);
    EXPECT_EQ(rows, nullptr);
    EXPECT_EQ(ag_dbl_rows_alloc(0, 4), nullptr);
    // The second allocation fails after the first has succeeded; live() at 0 shows that the first
    // was given back.
    alloc.failAfter(2);
    EXPECT_EQ(ag_dbl_rows_alloc(3, 4), nullptr);
    EXPECT_EQ(alloc.live(), 0);

    // A count below 1 only clears the pointer.
    double* fake[1] = {nullptr};
    double** p = fake;
    ag_dbl_rows_free(&p, 0, 4);
    EXPECT_EQ(p, nullptr);
}

TEST(AgLibrary, WorkBlocksChainAndReleaseTogether) {
    agtest::init();
    agtest::CountingAlloc alloc;
    AG_WORK_BLOCK* head = nullptr;
    auto* a = static_cast<double*>(ag_work_alloc(&head, 100000));
    auto* b = static_cast<double*>(ag_work_alloc(&head, 16));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // 100000 bytes hold 12500 doubles and 16 bytes hold 2, so these writes touch the last element
    // of each block.
    a[12499] = 1.0;
    b[1] = 2.0;
    EXPECT_EQ(alloc.live(), 2);
    ag_work_free_all(&head);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(alloc.live(), 0);
    alloc.failAfter(1);
    EXPECT_EQ(ag_work_alloc(&head, 64), nullptr);
    // Any bookkeeping added to this size would overflow it, so the request fails and the chain
    // stays empty.
    EXPECT_EQ(ag_work_alloc(&head, SIZE_MAX - 4), nullptr);
    EXPECT_EQ(head, nullptr);
}

TEST(AgTolerance, SettersRefuseAndDerive) {
    agtest::init();
    double fine = 0, coarse = 0, knot = 0;
    ag_tol_get_fine(&fine);
    ag_tol_get_coarse(&coarse);
    ag_tol_get_knot(&knot);
    EXPECT_EQ(fine, 0.001);
    EXPECT_EQ(coarse, 0.01);

    EXPECT_EQ(ag_tol_set_fine(100, 0), -1);
    // The three refusals differ: -1 and -2 for values outside the fixed limits, -3 for one above
    // the coarse tolerance of 0.01. The second argument of 1 lifts only the last, as the NaN and
    // the later 0.02 show.
    EXPECT_EQ(ag_tol_set_fine(1e-5, 0), -2);
    EXPECT_EQ(ag_tol_set_fine(0.02, 0), -3);
    EXPECT_EQ(ag_tol_set_fine(std::nan(""), 1), -1);
    EXPECT_EQ(AG_TOL_PT, 1e-6);
    EXPECT_EQ(ag_set_distance_tol(2e-5, 0), 0);
    // The point tolerance is a thousandth of the distance set: 2e-5 gives 2e-8, and its square
    // follows.
    EXPECT_EQ(AG_TOL_PT, 2e-8);
    EXPECT_EQ(AG_TOL_PT2, 2e-8 * 2e-8);
    EXPECT_EQ(ag_tol_set_fine(0.02, 1), 0);
    EXPECT_EQ(ag_tol_set_fine(0.001, 0), 0);

    EXPECT_EQ(ag_tol_set_coarse(0.0005, 0), -1);
    EXPECT_EQ(ag_tol_set_coarse(0.0005, 1), 0);
    EXPECT_EQ(ag_tol_set_coarse(0.01, 0), 0);
    EXPECT_EQ(ag_tol_set_knot(0.001), -1);
    EXPECT_EQ(ag_tol_set_knot(1e-9), 0);
    double p = 0;
    ag_get_param_tol(&p);
    EXPECT_EQ(p, 1e-9);
    EXPECT_EQ(ag_tol_set_knot(1e-10), 0);

    EXPECT_EQ(ag_tol2_set_angle(5.0), 0);
    EXPECT_EQ(ag_tol2_set_angle(5.1), -1);
    EXPECT_EQ(ag_tol2_set_angle(0.0005), -2);
    EXPECT_EQ(ag_tol2_set_angle(0.5), 0);
    EXPECT_EQ(bits(AG_COS_ANG), bits(std::cos(0.5 * 0.017453292519943295)));

    EXPECT_EQ(ag_tol2_set_coarse(0.0001), -1);
    // This setter moves AG_TOL_PT to 0.01 / 1000 but leaves the value read by ag_tol_get_fine at
    // 0.001, so the two settings are separate though they write the same constant.
    EXPECT_EQ(ag_tol2_set_fine(0.01), 0);
    EXPECT_EQ(AG_TOL_PT, 1e-5);
    ag_tol_get_fine(&fine);
    EXPECT_EQ(fine, 0.001);
    // Both fine settings go back to 0.001, and the bit comparison below confirms that the derived
    // constants return to their defaults for later tests.
    EXPECT_EQ(ag_tol2_set_fine(0.001), 0);
    EXPECT_EQ(ag_tol_set_fine(0.001, 0), 0);
    EXPECT_EQ(bits(AG_TOL_PT10), bits(9.999999999999999e-6));
    double v = 0;
    ag_tol_get_equal(&v);
    EXPECT_EQ(v, 1e-6);
    ag_tol_get_half(&v);
    EXPECT_EQ(v, 0.5);
}
