/*
 * Feeds unusable arguments to the kernel's entry points and requires a definite failure result
 * from each instead of a crash or a made-up answer. The cases form a table of named functions;
 * each builds its own input, compares the returned values or status codes, and frees the splines
 * it made. One loop runs them all under a counting allocator, whose live count must be zero at the
 * end, so a refusal that leaves memory behind fails the test too.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

const double kNan = std::nan("");

// The function returns true when its calls gave the expected results. It is a std::function
// because some cases capture the shared output buffers, which a plain function pointer could not
// hold.
struct Case {
    const char* name;
    std::function<bool()> failsCleanly;
};

} // namespace

TEST(AgSplineBadInput, EveryEntryGivesItsFailureResult) {
    agtest::init();
    // Stands before the first case so that the allocations of all cases are counted.
    agtest::CountingAlloc alloc;
    double P[3], D[3];
    double* out2[2] = {P, D};
    const Case cases[] = {
        {"degenerate knot vector",
         [] {
             // The status starts at 0, so the expected code can only come from the call. Degree 2
             // with 2 spans takes 2 + 2 * 2 - 1 = 5 knots: the count is right here and only the
             // values are at fault.
             int st = 0;
             const double k[] = {1, 1, 1, 1, 1};
             return ag_spline_from_data(2, 2, k, 0, nullptr, 2, 0, &st) == nullptr && st == -3;
         }},
        {"infinite knot",
         [] {
             int st = 0;
             const double k[] = {0, 0, 1, INFINITY, INFINITY};
             return ag_spline_from_data(2, 2, k, 0, nullptr, 2, 0, &st) == nullptr && st == -3;
         }},
        {"NaN point",
         [] {
             int st = 0;
             const double p[] = {0, kNan, 1, 1, 2, 0};
             return ag_spline_from_data(2, 1, nullptr, 0, p, 2, 0, &st) == nullptr && st == -4;
         }},
        {"NaN weight",
         [] {
             int st = 0;
             const double p[] = {0, 0, 1, 1, 1, kNan, 2, 0, 1};
             return ag_spline_from_data(2, 1, nullptr, 0, p, 2, 1, &st) == nullptr && st == -4;
         }},
        {"zero weight fails the check",
         [] {
             // Unlike a NaN weight, a zero weight does not stop the spline from being built;
             // ag_check has to find it.
             AG_SPLINE* s = agtest::spline(2, 1, {}, {0, 0, 1, 1, 1, 0, 2, 0, 1}, 2, true);
             bool ok = ag_check(s) == 23;
             ag_free(&s);
             return ok;
         }},
        {"negative homogeneous weight fails the check",
         [] {
             AG_SPLINE* s =
                 agtest::spline(2, 3, {}, {0, 0, 1, 1, 1, 1, 2, 0, -1, 3, 1, 1, 4, 0, 1}, 2, true);
             ag_spline_to_homogeneous(s);
             bool ok = ag_check(s) != 0;
             ag_free(&s);
             return ok;
         }},
        {"degree 10^6",
         [] {
             int st = 0;
             return ag_spline_from_data(1000000, 2, nullptr, 0, nullptr, 2, 0, &st) == nullptr &&
                    st == -1;
         }},
        {"spans beyond int range",
         [] {
             int st = 0;
             // The span count is the largest 32-bit int, so adding the degree to it in int
             // arithmetic would overflow; it has to be refused before such a sum is formed.
             return ag_spline_from_data(3, 2147483647, nullptr, 0, nullptr, 2, 0, &st) == nullptr &&
                    st == -2;
         }},
        {"dimension 10^9",
         [] {
             int st = 0;
             return ag_spline_from_data(3, 2, nullptr, 0, nullptr, 1000000000, 0, &st) == nullptr &&
                    st == -4;
         }},
        {"control data beyond the limit",
         [] {
             int st = 0;
             // 2^23 spans of 3 coordinates: each count fits, their product
             // passes AG_MAX_CONTROL_VALUES.
             return ag_spline_from_data(3, 1 << 23, nullptr, 0, nullptr, 3, 0, &st) == nullptr &&
                    st == -2 &&
                    ag_spline_from_data(2, 1 << 14, nullptr, 0, nullptr, AG_MAX_DIM, 1, &st) ==
                        nullptr &&
                    st == -2;
         }},
        {"parameter far outside the domain",
         [&] {
             AG_SPLINE* s = agtest::spline(3, 2, {}, {0, 0, 1, 2, 2, 0, 3, 1, 4, 3}, 2);
             bool ok = ag_eval(1e300, s, 1, 1, out2) == -1 && ag_eval_point(-1e300, s, P) == -1 &&
                       ag_eval(INFINITY, s, 1, 0, out2) == -1;
             ag_free(&s);
             return ok;
         }},
        {"length and parameter at length of no number",
         [&] {
             AG_SPLINE* s = agtest::spline(3, 2, {}, {0, 0, 1, 2, 2, 0, 3, 1, 4, 3}, 2);
             int count = 0, flag = 0;
             double t = 7;
             // The count tells a failure from a true length of zero: it is positive beside the 0.0
             // results here, and 0 after the valid call below.
             bool ok = ag_spline_length(s, kNan, &count) == 0.0 && count > 0 &&
                       ag_spline_length(s, INFINITY, &count) == 0.0 && count > 0 &&
                       ag_spline_param_at_length(s, kNan, 0, P, &t, &flag) == 0 &&
                       ag_spline_param_at_length(s, 1.0, kNan, P, &t, &flag) == 0 &&
                       ag_spline_param_at_length(s, INFINITY, 0, P, &t, &flag) == 0;
             // A valid call afterwards still measures.
             ok = ok && ag_spline_length(s, 0, &count) > 0 && count == 0;
             ag_free(&s);
             return ok;
         }},
        {"NaN parameter",
         [&] {
             AG_SPLINE* s = agtest::spline(3, 2, {}, {}, 2);
             // Ordered comparisons with NaN are false, so a range test of the form t < a or t > b
             // lets it through; it needs a test of its own.
             bool ok = ag_eval(kNan, s, 1, 1, out2) == -1 && ag_spline_eval_point(kNan, s, P) == -1;
             ag_free(&s);
             return ok;
         }},
        {"nd 10^6",
         [&] {
             AG_SPLINE* s = agtest::spline(3, 2, {}, {}, 2);
             // One pointer for each order from 0 to 10^6, with only the first and last set. The
             // call has to refuse before it writes through the null ones between.
             std::vector<double*> outs(1000001, nullptr);
             outs[0] = P;
             outs[1000000] = D;
             bool ok = ag_spline_eval(0.5, 1000000, s, outs.data()) == -1;
             ag_free(&s);
             return ok;
         }},
        {"degree field beyond the node list",
         [&] {
             AG_SPLINE* s = agtest::spline(2, 2, {}, {}, 2);
             s->m = 1000000;
             bool ok = ag_spline_eval(0.5, 0, s, out2) == -1;
             // A degree of 50 is not too large in itself, as the degree 70 case below builds a
             // spline. Only the short node list of this one shows that the field is wrong.
             s->m = 50;
             ok = ok && ag_spline_eval(0.5, 0, s, out2) == -1;
             // The true degree goes back in before the free, so that ag_free sees the spline as it
             // was built.
             s->m = 2;
             ag_free(&s);
             return ok;
         }},
        {"evaluation of a null spline", [&] { return ag_spline_eval(0, 0, nullptr, out2) == -4; }},
        {"insertion into a null spline",
         [] { return ag_spline_insert_knot(0.5, 1, nullptr, 1e-10) == 0; }},
        {"removal of a wide spline",
         [] {
             // Four coordinates and a weight make five doubles for each control point. The cursor
             // is set on the only interior knot, so there is a knot to remove and the refusal is
             // not for want of one.
             AG_SPLINE* s = agtest::spline(2, 2, {}, {}, 4, true);
             s->node = s->node0->next;
             bool ok = ag_spline_remove_knot(s, 1, 2) == 0;
             ag_free(&s);
             return ok;
         }},
        {"Bezier to power of degree 70",
         [] {
             AG_SPLINE* s = agtest::spline(70, 1, {}, {}, 1);
             bool ok =
                 ag_spline_bezier_to_power(s) == nullptr && ag_spline_power_to_bezier(s) == nullptr;
             ag_free(&s);
             return ok;
         }},
        {"reparametrise onto NaN",
         [] {
             AG_SPLINE* s = agtest::spline(2, 2, {}, {}, 1);
             ag_spline_reparam(s, kNan, 1);
             // The result of the call is not looked at, so the start knot is: still 0, it shows
             // that NaN was not written into the knots.
             bool ok = *s->node0->t == 0;
             ag_free(&s);
             return ok;
         }},
        {"plane tests on a 2-D spline",
         [&] {
             AG_SPLINE* s = agtest::spline(2, 2, {}, {}, 2);
             AG_SPLINE* t = agtest::spline(2, 2, {}, {}, 2);
             bool ok = ag_spline_plane_normal(s, P) == 0 && ag_spline_in_plane(s, P, D) == 0 &&
                       ag_splines_common_plane(s, t, P) == 0;
             ag_free(&s);
             ag_free(&t);
             return ok;
         }},
        {"curve locate without splines",
         [] {
             // All other members are zero, so the curve carries the right id but holds no spline.
             AG_CURVE c{};
             c.id = AG_CURVE_ID;
             double t = 0;
             return ag_curve_locate_param(&c, &t) == -1 && ag_curve_locate_param(nullptr, &t) == -1;
         }},
        {"locate NaN",
         [] {
             AG_SPLINE* s = agtest::spline(2, 2, {}, {}, 1);
             bool ok = ag_spline_locate_span(kNan, s) == 0;
             ag_free(&s);
             return ok;
         }},
        {"transform by NaN",
         [] {
             AG_SPLINE* s = agtest::spline(2, 2, {}, {}, 1);
             double m[4] = {kNan, 0, 0, 1};
             double* rows[2] = {m, m + 2};
             bool ok = ag_transform(s, rows) == -1;
             ag_free(&s);
             return ok;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.failsCleanly());
    }
    // Checked once after the loop, so a leak shows here without the name of the case that caused
    // it.
    EXPECT_EQ(alloc.live(), 0);
}
