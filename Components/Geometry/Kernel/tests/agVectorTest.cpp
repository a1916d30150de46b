/*
 * Checks the scalar, vector and closest-point helpers against small inputs whose results can be
 * worked out by hand. Related cases sit in local tables walked by a loop, with a trace message
 * that names the failing row. Much of the value is at the borders: range ends, zero vectors, NaN,
 * empty input, parallel lines and outputs that overwrite their inputs. Exact comparison pins down
 * such border results, while tolerances are kept for results that carry rounding.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(AgVector, ScalarHelpers) {
    agtest::init();
    struct Case {
        const char* name;
        double got, expected;
    };
    // ag_wrap_param changes its argument in place, so it runs before the table is filled. On [0,
    // 2], -3 moves up by 4 to 1 and 7.5 moves down by 6 to 1.5.
    double t1 = 4, t2 = 1, t3 = -3, t4 = 7.5;
    ag_wrap_param(0, 2, &t1);
    ag_wrap_param(0, 2, &t2);
    ag_wrap_param(0, 2, &t3);
    ag_wrap_param(0, 2, &t4);
    // The two wraps differ at the upper end: ag_wrap sends 2 to 0, while ag_wrap_param turns 4
    // into 2. ag_fmod also depends on sign at exact multiples: 4 by 2 gives 2, but -4 by 2 gives
    // 0. The smallest int is written as a subtraction because 2147483648 does not fit an int.
    const Case cases[] = {
        {"wrap 7.5", ag_wrap(7.5, 0, 2), 1.5},
        {"wrap -0.5", ag_wrap(-0.5, 0, 2), 1.5},
        {"wrap inside", ag_wrap(0.25, 0, 2), 0.25},
        {"wrap at b", ag_wrap(2, 0, 2), 0},
        {"wrap empty domain", ag_wrap(5, 1, 1), 1},
        {"wrap_param 4 snaps to b", t1, 2},
        {"wrap_param inside", t2, 1},
        {"wrap_param -3", t3, 1},
        {"wrap_param 7.5", t4, 1.5},
        {"fmod 4 2", ag_fmod(4, 2), 2},
        {"fmod -4 2", ag_fmod(-4, 2), 0},
        {"fmod 5 2", ag_fmod(5, 2), 1},
        {"fmod -4 -2", ag_fmod(-4, -2), -2},
        {"clamp", ag_clamp(3, 0, 2), 2},
        {"pow 0", ag_pow_int(3, 0), 1},
        {"pow 5", ag_pow_int(2, 5), 32},
        {"pow 13", ag_pow_int(2, 13), 8192},
        {"pow -3", ag_pow_int(2, -3), 0.125},
        {"pow INT_MIN", ag_pow_int(1, -2147483647 - 1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.expected);
    }
    double s = 0.25;
    // 2 + 0.25 * (6 - 2) = 3, written back through the pointer.
    EXPECT_EQ(ag_lerp_param(2, 6, &s), 0);
    EXPECT_EQ(s, 3);
    // A parameter this far outside 0 to 1 is answered with 1, and so is a null pointer.
    s = 1e15;
    EXPECT_EQ(ag_lerp_param(2, 6, &s), 1);
    EXPECT_EQ(ag_lerp_param(2, 6, nullptr), 1);
    double x = -1;
    // The sign tells which end was hit. A value equal to the upper end already counts as hit, as x
    // = 1 shows.
    EXPECT_EQ(ag_clamp_flag(&x, 0, 1), -1);
    EXPECT_EQ(x, 0);
    x = 1;
    EXPECT_EQ(ag_clamp_flag(&x, 0, 1), 1);
    x = 0.5;
    EXPECT_EQ(ag_clamp_flag(&x, 0, 1), 0);
    // NaN must come back as NaN rather than as some value inside the range.
    EXPECT_TRUE(std::isnan(ag_wrap(std::nan(""), 0, 2)));
}

TEST(AgVector, IntervalsArgExtremaAndMerging) {
    agtest::init();
    // Four breaks bound three intervals; the 3 passed below counts intervals, not breaks.
    const double breaks[] = {0, 1, 2, 3};
    struct Case {
        double x;
        int i, r;
    };
    // Intervals are closed on the left, so 2 falls in interval 2. The last one also takes its
    // right end, so 3 is still inside. Values outside get the nearest interval and the side in the
    // result: 3.5 gives index 2 with 1, and -1 gives index 0 with -1.
    const Case cases[] = {{3, 2, 0}, {3.5, 2, 1}, {-1, 0, -1}, {0, 0, 0}, {1.5, 1, 0}, {2, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // -7 is no valid index, so an index that was never written shows up.
        int i = -7;
        EXPECT_EQ(ag_find_interval(&i, c.x, breaks, 3), c.r);
        EXPECT_EQ(i, c.i);
    }
    int i = -7;
    EXPECT_EQ(ag_find_interval(&i, 0.5, breaks, 0), -1);
    // No particular interval is expected for NaN, only an index that can be used without reading
    // outside the breaks.
    ag_find_interval(&i, std::nan(""), breaks, 3);
    EXPECT_TRUE(i >= 0 && i <= 2);

    // Equal values resolve to the first: 5 stands at 1 and 2, 0 at 3 and 4. An empty array has no
    // index and gives -1.
    const double v[] = {1, 5, 5, 0, 0};
    EXPECT_EQ(ag_argmax(v, 5), 1);
    EXPECT_EQ(ag_argmin(v, 5), 3);
    EXPECT_EQ(ag_argmax(v, 0), -1);
    EXPECT_EQ(ag_argmin(v, 1), 0);

    double out[8];
    const double a[] = {0, 1};
    const double b[] = {0.005, 2};
    // 0 and 0.005 are closer than 0.01 and merge into their mean 0.0025; 1 and 2 stay apart.
    ASSERT_EQ(ag_merge_sorted_tol(0.01, a, 2, b, 2, out), 3);
    EXPECT_EQ(out[0], 0.0025);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 2);
    const double c[] = {0, 0.5, 0.504, 3};
    const double d[] = {0.5};
    // 0.5 occurs in both lists and also absorbs 0.504, leaving 0, 0.5 and 3.
    ASSERT_EQ(ag_merge_sorted_tol(0.01, c, 4, d, 1, out), 3);
    EXPECT_EQ(out[1], 0.5);
    EXPECT_EQ(out[2], 3);
    // Against an empty second list 0.5 and 0.504 both survive, so closeness within one list is not
    // enough to merge.
    EXPECT_EQ(ag_merge_sorted_tol(0.01, c, 4, nullptr, 0, out), 4);
}

TEST(AgVector, NormalisationAndTolerances) {
    agtest::init();
    // A length of 1e-17 counts as zero: the call reports failure and clears the vector instead of
    // scaling noise up to length 1.
    double v[3] = {1e-17, 0, 0};
    EXPECT_EQ(ag_v_normalize(v, 3), 0);
    EXPECT_EQ(v[0], 0);
    double w[3] = {3, 0, 4};
    EXPECT_EQ(ag_v_normalize(w, 3), 1);
    EXPECT_DOUBLE_EQ(w[2], 0.8);
    double nan3[3] = {std::nan(""), 0, 0};
    EXPECT_EQ(ag_v_normalize(nan3, 3), 0);

    const double zero[3] = {0, 0, 0};
    const double tiny[3] = {1e-9, 0, 0};
    const double big[3] = {1e-7, 0, 0};
    // The built-in tolerance lies between the two: a difference of 1e-9 is equal, 1e-7 is not.
    EXPECT_EQ(ag_v_eq_rel(zero, tiny, 3), 1);
    EXPECT_EQ(ag_v_eq_rel(zero, big, 3), 0);
    // The tolerance is inclusive: a difference of exactly 1e-7 passes at 1e-7 and fails at
    // 0.99e-7.
    EXPECT_EQ(ag_v_eq_tol(zero, big, 1e-7, 3), 1);
    EXPECT_EQ(ag_v_eq_tol(zero, big, 0.99e-7, 3), 0);
    EXPECT_EQ(ag_v_eq_tol_l1(zero, big, 1e-7, 3), 1);
    EXPECT_EQ(ag_v_zero_tol(big, 1e-7, 3), 1);
    EXPECT_EQ(ag_v_zero_tol_l1(big, 0.5e-7, 3), 0);
    // The range is given with its ends swapped, yet 2.05 is accepted against 2 + 0.1 and 2.2 is
    // not.
    EXPECT_EQ(ag_in_range_tol(2.05, 2, 1, 0.1), 1);
    EXPECT_EQ(ag_in_range_tol(2.2, 2, 1, 0.1), 0);

    double out[3];
    int flag = 5;
    // A zero vector has no direction, so an axis with out[2] = 1 is returned, and the flag -1 says
    // so.
    EXPECT_EQ(ag_v_unit_or_axis(zero, out, 3, &flag), 1);
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(out[2], 1);
    // The length 1e-7 is below the tolerance 1e-6, so the vector is passed on unscaled and the
    // result is 0.
    EXPECT_EQ(ag_v_unit_tol(big, out, 3, 1e-6), 0);
    EXPECT_EQ(out[0], 1e-7);

    // Collects reported errors so they can be inspected. The status variable receives the routine
    // number 7122, while the code 902 appears only in the report.
    agtest::StatusCapture status;
    int st = 0;
    ag_v_normalize_l1(zero, out, 3, &st);
    ASSERT_EQ(status.reports().size(), 1u);
    EXPECT_EQ(status.reports()[0].routine, 7122);
    EXPECT_EQ(status.reports()[0].code, 902);
    EXPECT_EQ(st, 7122);

    const double a[3] = {1, 0, 0};
    const double b[3] = {-2, 0, 0};
    const double c[3] = {0, 1, 0};
    // The sign gives the relative direction and 0 means not parallel. The values 2 and 3 say which
    // input was zero: the second or the first.
    EXPECT_EQ(ag_v_parallel(a, b, 1e-6, 3), -1);
    EXPECT_EQ(ag_v_parallel(a, a, 1e-6, 3), 1);
    EXPECT_EQ(ag_v_parallel(a, c, 1e-6, 3), 0);
    EXPECT_EQ(ag_v_parallel(zero, a, 1e-6, 3), 3);
    EXPECT_EQ(ag_v_parallel(a, zero, 1e-6, 3), 2);
    EXPECT_EQ(ag_v_cross_test(a, b, out), 4);
    EXPECT_EQ(ag_v_cross_test(a, c, out), 0);
    EXPECT_EQ(ag_v_cross_test(zero, c, out), 1);
    EXPECT_DOUBLE_EQ(ag_v_angle(a, c, 3), M_PI / 2);
    // Opposite vectors must give exactly M_PI, and a zero vector gives 0 rather than NaN.
    EXPECT_EQ(ag_v_angle(a, b, 3), M_PI);
    EXPECT_EQ(ag_v_angle(a, zero, 3), 0);

    double T[3], N[3], B[3];
    const double d[3] = {0, 0, 2};
    ASSERT_NE(ag_v_frame3(d, T, N, B), nullptr);
    // T and N perpendicular and a triple product of 1 describe a right-handed frame, although d
    // itself has length 2. A zero direction yields no frame.
    EXPECT_NEAR(ag_v_dot(T, N, 3), 0, 1e-15);
    EXPECT_NEAR(ag_v_triple(T, N, B), 1, 1e-15);
    EXPECT_EQ(ag_v_frame3(zero, T, N, B), nullptr);
}

TEST(AgVector, RationalConversions) {
    agtest::init();
    const double plain[3] = {1, 2, 2}; // (1, 2) weight 2
    const double homog[3] = {2, 4, 2};
    double out[3];
    ag_v_to_homogeneous(plain, out, 2);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[2], 2);
    ag_v_from_homogeneous(homog, out, 2);
    EXPECT_EQ(out[1], 2);
    struct Case {
        const double* src;
        // 0 means no weight, 1 plain coordinates followed by a weight, and -1 coordinates already
        // multiplied by the weight.
        int srcRat, outRat;
        double x, w;
    };
    // Going from 1 to -1 multiplies, 1 * 2 = 2, and from -1 to 1 divides, 2 / 2 = 1. A source of
    // kind 0 has its third number ignored and gets weight 1.
    const Case cases[] = {{plain, 0, 1, 1, 1},  {plain, 0, -1, 1, 1}, {plain, 1, -1, 2, 2},
                          {plain, 1, 0, 1, -9}, {homog, -1, 1, 1, 2}, {homog, -1, 0, 1, -9},
                          {homog, -1, -1, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcRat << " to " << c.outRat);
        // A marker for the weight slot: conversion to kind 0 must leave it untouched.
        out[2] = -9;
        ag_v_convert_rat(c.src, c.srcRat, out, c.outRat, 2);
        EXPECT_EQ(out[0], c.x);
        EXPECT_EQ(out[2], c.w);
    }
}

TEST(AgVector, ClosestPoints) {
    agtest::init();
    const double P[3] = {0, 0, 0}, Q[3] = {2, 0, 0}, X[3] = {3, 1, 0};
    double out[3], s = 0;
    int flag = 0;
    // s is measured in units of Q - P, so the foot (3, 0, 0) lies at 3 / 2 = 1.5, beyond Q.
    EXPECT_DOUBLE_EQ(ag_closest_on_line(P, Q, X, out, &s, 3, &flag), 1);
    EXPECT_EQ(s, 1.5);
    EXPECT_EQ(flag, 0);
    // The segment ends at Q, so the distance runs from (3, 1) to (2, 0), and flag 2 marks that
    // end.
    EXPECT_DOUBLE_EQ(ag_closest_on_segment(P, Q, X, out, &s, 3, &flag), std::sqrt(2.0));
    EXPECT_EQ(flag, 2);
    EXPECT_EQ(out[0], 2);
    // Equal points define no line; the distance to the point itself is returned with flag 1.
    EXPECT_EQ(ag_closest_on_line(P, P, X, out, &s, 3, &flag), ag_v_dist(P, X, 3));
    EXPECT_EQ(flag, 1);

    const double U[3] = {1, 0, 0};
    double s1 = -1, t1 = -1, s2 = -1, t2 = -1;
    int par = -1, count = -1;
    // Crossing segments.
    const double Q1[3] = {1, -1, 1}, V1[3] = {0, 1, 0};
    EXPECT_DOUBLE_EQ(ag_segments_closest(P, U, 2, Q1, V1, 2, &s1, &t1, &s2, &t2, &par, &count, 3),
                     1);
    EXPECT_EQ(par, 0);
    EXPECT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(s1, 1);
    EXPECT_DOUBLE_EQ(t1, 1);
    // Parallel, beyond the end of the first.
    const double Q2[3] = {5, 1, 0};
    // The result is a squared distance: from (2,0,0) to (5,1,0) it is 9 + 1 = 10.
    EXPECT_DOUBLE_EQ(ag_segments_closest(P, U, 2, Q2, U, 1, &s1, &t1, &s2, &t2, &par, &count, 3),
                     10);
    EXPECT_EQ(par, 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(s1, 2);
    EXPECT_EQ(t1, 0);
    // Parallel and overlapping collinear: both end pairs, count 0.
    const double Q3[3] = {1, 0, 0};
    // The overlap covers x from 1 to 2. Its two ends come back as parameter pairs, (1, 0) and (2,
    // 1).
    EXPECT_EQ(ag_segments_closest(P, U, 2, Q3, U, 2, &s1, &t1, &s2, &t2, &par, &count, 3), 0);
    EXPECT_EQ(par, 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(s1, 1);
    EXPECT_EQ(t1, 0);
    EXPECT_EQ(s2, 2);
    EXPECT_EQ(t2, 1);

    double dist = 0, A[3], B[3];
    const double V2[3] = {0, 0, 1};
    const double Q4[3] = {1, 2, -1};
    EXPECT_EQ(ag_lines_closest(P, U, Q4, V2, &dist, A, B, 3), 0);
    EXPECT_DOUBLE_EQ(dist, 2);
    EXPECT_EQ(ag_lines_closest(P, U, Q4, U, &dist, A, B, 3), 1);

    // A unit square and points around it.
    const double O[3] = {0, 0, 0}, E2[3] = {0, 1, 0}, N[3] = {0, 0, 1};
    double uv[2];
    const double above[3] = {0.5, 0.5, 2};
    // Squared as well: 2 * 2 = 4 above the square, and 1 + 1 = 2 from the corner (1, 1) to (2, 2).
    EXPECT_DOUBLE_EQ(ag_point_rect_dist2(O, U, E2, N, 1, 1, above, uv), 4);
    EXPECT_EQ(uv[0], 0.5);
    const double corner[3] = {2, 2, 0};
    EXPECT_DOUBLE_EQ(ag_point_rect_dist2(O, U, E2, N, 1, 1, corner, uv), 2);
    EXPECT_EQ(uv[0], 1);
    EXPECT_EQ(uv[1], 1);
    const double S[3] = {0.5, 0.5, 3}, Vd[3] = {0, 0, -1};
    // Here the normal comes before the two sides, unlike in ag_point_rect_dist2, and the distance
    // is not squared. Going down from z = 3, a length of 10 pierces the square, while a length of
    // 2 stops at z = 1.
    EXPECT_EQ(ag_segment_rect_dist(O, N, U, E2, 1, 1, S, Vd, 10), 0);
    EXPECT_DOUBLE_EQ(ag_segment_rect_dist(O, N, U, E2, 1, 1, S, Vd, 2), 1);
    const double S2[3] = {3, 0.5, 0};
    EXPECT_DOUBLE_EQ(ag_segment_rect_dist(O, N, U, E2, 1, 1, S2, U, 1), 2);

    EXPECT_DOUBLE_EQ(ag_v_dist_to_line(X, P, U, 3), 1);
    EXPECT_DOUBLE_EQ(ag_dist_point_line3(P, X, U), 1);
    double proj[3];
    EXPECT_DOUBLE_EQ(ag_project_to_plane3(above, O, N, proj), 2);
    EXPECT_EQ(proj[2], 0);

    double R[3];
    // A quarter turn about z takes (1, 0) to (0, 1) and leaves the height 5 alone.
    const double Z[3] = {0, 0, 1}, Xp[3] = {1, 0, 5};
    ag_v3_rotate(Xp, M_PI / 2, Z, R);
    EXPECT_NEAR(R[0], 0, 1e-15);
    EXPECT_NEAR(R[1], 1, 1e-15);
    EXPECT_NEAR(R[2], 5, 1e-15);
}

TEST(AgVector, ArithmeticAliasesInputs) {
    double a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    // The output is also an input, so the result must not depend on components already
    // overwritten. The sum is (5, 7, 9), and 2a - b then gives (6, 9, 12).
    ag_v_add(a, b, a, 3);
    EXPECT_EQ(a[2], 9);
    ag_v_combine(2, a, -1, b, a, 3);
    EXPECT_EQ(a[0], 6);
    double c[3];
    ag_v_cross(a, b, a);
    // The perpendicular of (4, 5) is (5, -4), a clockwise quarter turn.
    ag_v_perp(nullptr, 1, b, c, 2);
    EXPECT_EQ(c[0], 5);
    EXPECT_EQ(c[1], -4);
    ag_v_flush_zero(a, a, 3);
    double small[2] = {1e-17, 3};
    ag_v_flush_zero(small, small, 2);
    EXPECT_EQ(small[0], 0);
    // A dimension of zero or less means an empty sum, not an error.
    EXPECT_EQ(ag_v_len(a, 0), 0);
    EXPECT_EQ(ag_v_dot(a, b, -1), 0);
    EXPECT_EQ(ag_v_det(nullptr, b, a, 2), ag_v2_cross(b, a));
}
