/*
 * Feeds null pointers, NaN, empty sizes and unknown class ids to the kernel and checks that each
 * call reports failure through its return value. The cases sit in one table of lambdas that return
 * true when the failure result is the expected one, and a single loop runs them. Objects made
 * inside a case are freed before it returns, because one live-allocation count at the end covers
 * the whole table.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// NaN compares unequal to everything, itself included, so a case that tests an output against 0
// also proves that no NaN was left there.
const double kNan = std::nan("");

} // namespace

TEST(AgBadInput, EveryFamilyGivesItsFailureResult) {
    agtest::init();
    agtest::CountingAlloc alloc;
    const double p2[2] = {0, 0}, p2b[2] = {1, 1}, nan2[2] = {kNan, 0};
    // A single int is passed where an object is expected, with the class id as its whole content.
    // The calls must therefore give up on the id alone, as there is nothing behind it to read.
    int zeroId[1] = {0};
    int unknownId[1] = {60};
    double out[4];
    // Several lambdas capture the locals above by reference, so the table must run within this
    // function while they are alive.
    const agtest::BadInputCase cases[] = {
        {"registry", "is-a of a huge id", [] { return ag_class_is_a(1 << 20, 1) == 0; }},
        {"registry", "copy of null", [] { return ag_copy(nullptr) == nullptr; }},
        {"registry", "copy of unregistered", [&] { return ag_copy(unknownId) == nullptr; }},
        {"registry", "create of 0", [] { return ag_create(0) == nullptr; }},
        {"registry", "create of 64", [] { return ag_create(64) == nullptr; }},
        {"registry", "size of unregistered", [&] { return ag_size(unknownId) == 0; }},
        {"registry", "check of class 0", [&] { return ag_check(zeroId) == -2; }},
        {"registry", "report of null",
         [] {
             // The capture keeps the report out of the test output and has to be closed before the
             // lambda returns. The result is stored first for that reason.
             testing::internal::CaptureStdout();
             int r = ag_check_report(nullptr, 0);
             testing::internal::GetCapturedStdout();
             return r == 100;
         }},
        {"library", "negative double count",
         [] { return ag_dbl_alloc(static_cast<size_t>(-1)) == nullptr; }},
        {"library", "rows of negative step", [] { return ag_dbl_rows_alloc(2, -1) == nullptr; }},
        {"vectors", "wrap of an empty domain", [] { return ag_wrap(5, 2, 2) == 2; }},
        {"vectors", "normalise NaN",
         [&] {
             // The second component is a valid 1, so one NaN is enough to make the length
             // unusable. The vector must come back zeroed, not just unchanged.
             double v[2] = {kNan, 1};
             return ag_v_normalize(v, 2) == 0 && v[0] == 0;
         }},
        {"vectors", "unit of NaN", [&] { return ag_v_unit_tol(nan2, out, 2, 0) == 0; }},
        {"vectors", "lengths of n <= 0",
         [&] { return ag_v_len(p2b, 0) == 0 && ag_v_dist(p2, p2b, -3) == 0; }},
        {"vectors", "unit_or_axis of n 0",
         [&] {
             // Starts at 3 so that a final 0 can only come from the call writing it.
             int flag = 3;
             return ag_v_unit_or_axis(p2, out, 0, &flag) == 0 && flag == 0;
         }},
        {"vectors", "interval of no breaks",
         [&] {
             // With no breaks there is no interval to find, and the index coming in as 5 must not
             // change the -1.
             int i = 5;
             return ag_find_interval(&i, 0, p2, 0) == -1;
         }},
        {"vectors", "argmax of none", [&] { return ag_argmax(p2, -1) == -1; }},
        {"matrices", "identity of n 0", [] { return ag_mat_identity(nullptr, 0) == -1; }},
        {"matrices", "scaling of null point",
         [] {
             double b[9];
             // Gives the call three properly laid out rows inside b, leaving the null point as the
             // only thing wrong.
             double* r[3] = {b, b + 3, b + 6};
             return ag_mat_scaling(nullptr, 2, r, 2) == -1;
         }},
        {"matrices", "mirror of n 0",
         [&] {
             double b[1];
             double* r[1] = {b};
             return ag_mat_mirror(p2, p2, r, 0) == -1;
         }},
        {"matrices", "invert NaN",
         [] {
             // d starts nonzero, so d == 0 shows that the failed inversion wrote it. Note that
             // failure is 1 here, where the other matrix cases return -1.
             double a[4] = {kNan, 0, 0, 1}, i[4], d = 3;
             double* ra[2] = {a, a + 2};
             double* ri[2] = {i, i + 2};
             return ag_mat_invert(ra, 2, ri, &d) == 1 && d == 0;
         }},
        {"streams", "write to null stream",
         [] {
             // The object is real, which pins the failure on the null stream. The result is saved
             // so that the object can be freed before returning.
             void* ob = ag_create(AG_OB_ID);
             int r = ag_write(ob, nullptr);
             ag_free(&ob);
             return r == -1;
         }},
        {"streams", "print of null", [] { return ag_print(nullptr, 1) == -1; }},
        {"streams", "read of null", [] { return ag_read(nullptr) == nullptr; }},
        {"streams", "memory image of null", [] { return ag_write_to_memory(nullptr) == nullptr; }},
        {"boxes", "new of negative dimension", [] { return ag_box_new(-2) == nullptr; }},
        {"boxes", "translate of n 0",
         [&] {
             AG_BOX* b = ag_box_new(2);
             // The refused count is 0, but the box still has two dimensions and is freed with 2.
             int r = ag_box_translate(b, p2, 0);
             ag_box_free(&b, 2);
             return r == -1;
         }},
        {"boxes", "valid of null", [] { return ag_box_valid(nullptr) == 0; }},
        {"boxes", "compare with negative n",
         [] { return ag_box_compare(nullptr, nullptr, -1) == 3; }},
        {"attributes", "set on null list",
         [] { return ag_attr_set(nullptr, nullptr, 1, 0, 2) == 0; }},
        {"attributes", "find on null list", [] { return ag_attr_find(nullptr, 1) == nullptr; }},
        {"attributes", "custom eval of null spline",
         [&] {
             // The output row is valid, so the 2 comes from the missing spline. It is the same
             // code that a spline without an evaluator gives.
             double* o[1] = {out};
             return ag_spline_custom_eval(0, 0, nullptr, o) == 2;
         }},
        {"attributes", "points from eval without evaluator",
         [] {
             // Value initialisation leaves the attribute list null, so there is no evaluator to
             // take points from.
             AG_SPLINE s{};
             return ag_spline_points_from_eval(&s) == -1;
         }},
        {"dispatch", "box of a base object",
         [] {
             void* ob = ag_create(AG_OB_ID);
             bool ok = ag_box_of(ob) == nullptr && ag_dim(ob) == -1;
             ag_free(&ob);
             return ok;
         }},
        {"dispatch", "transform of null rows",
         [&] {
             return ag_transform(unknownId, nullptr) == -1 && ag_transform_4x4(nullptr, p2) == -1;
         }},
        {"dispatch", "split of a surface-level object",
         [] {
             // ag_num_params answering 2 shows that the object is recognised, so the null split
             // and the -1 span count are refusals for this kind of object and not for a bad id.
             void* ob = ag_create(AG_POB2_ID);
             bool ok =
                 ag_split(ob, 0.5) == nullptr && ag_num_spans(ob) == -1 && ag_num_params(ob) == 2;
             ag_free(&ob);
             return ok;
         }},
        {"dispatch", "domain with null output",
         [] {
             // The object is valid in these three calls and only the output pointers are null. The
             // results are combined into ok first because the object must be freed before
             // returning.
             void* ob = ag_create(AG_POB1_ID);
             bool ok = ag_domain(ob, nullptr) == -1 && ag_knots(ob, nullptr) == -1 &&
                       ag_param_of_point(ob, nullptr, nullptr) == -1;
             ag_free(&ob);
             return ok;
         }},
        {"dispatch", "limit tangent of a base object",
         [&] {
             void* ob = ag_create(AG_POB1_ID);
             bool ok = ag_limit_tangent(ob, 0, 1, out) == -1;
             ag_free(&ob);
             return ok;
         }},
    };
    // The trace names the family and case, since the lambdas return only a bool. EXPECT_TRUE lets
    // the remaining cases run after a failure.
    for (const agtest::BadInputCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << ": " << c.name);
        EXPECT_TRUE(c.failsCleanly());
    }
    // Also catches a case that gives the right failure result but keeps memory it had obtained. No
    // trace is active here, so the leaking case has to be found by narrowing the table.
    EXPECT_EQ(alloc.live(), 0);
}
