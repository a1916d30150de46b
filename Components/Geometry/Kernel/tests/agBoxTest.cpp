/*
 * Pins down the arithmetic, return codes, printed text and stream format of AG_BOX, an
 * axis-aligned box with separately stored min and max arrays. Boxes do not carry their dimension,
 * so the same n has to be passed to the calls that work on a box and to the one that frees it. A
 * box whose min exceeds its max means "not computed", and several tests depend on that state. Some
 * tests also modify a box in place, so later expectations rest on earlier calls.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Overwrites the not-computed bounds of a new box. The caller owns the result and must free it
// with dimension 2.
AG_BOX* box2(double x0, double y0, double x1, double y1) {
    AG_BOX* b = ag_box_new(2);
    b->min[0] = x0;
    b->min[1] = y0;
    b->max[0] = x1;
    b->max[1] = y1;
    return b;
}

} // namespace

TEST(AgBox, NotComputedState) {
    agtest::init();
    agtest::CountingAlloc alloc;
    AG_BOX* b = ag_box_new(3);
    ASSERT_NE(b, nullptr);
    // Min 1 above max -1 is the not-computed mark. It makes ag_box_valid return 0 and ag_box_check
    // return 6, although both arrays are present.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b->min[i], 1);
        EXPECT_EQ(b->max[i], -1);
    }
    EXPECT_EQ(ag_box_valid(b), 0);
    EXPECT_EQ(ag_box_check(b, 3), 6);
    // The 48 bytes are two arrays of three doubles: 2 * 3 * 8.
    EXPECT_EQ(ag_box_mem_size(b, 3), sizeof(AG_BOX) + 48);
    EXPECT_EQ(ag_box_free(&b, 3), nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(ag_box_new(0), nullptr);
    // Makes allocation fail while the box is being built, so the zero live count requires
    // ag_box_new to give back whatever it had already obtained.
    alloc.failAfter(2);
    EXPECT_EQ(ag_box_new(2), nullptr);
    EXPECT_EQ(alloc.live(), 0);
    ag_box_free(nullptr, 2);
}

TEST(AgBox, UnionsAndPoints) {
    agtest::init();
    AG_BOX* a = box2(0, 0, 1, 1);
    AG_BOX* b = box2(2, -1, 3, 0.5);
    AG_BOX* out = ag_box_new(2);
    // With no input box the output is left not computed; with one, as in the next call, it takes
    // that box's bounds.
    ag_box_union(nullptr, nullptr, out, 2);
    EXPECT_EQ(ag_box_valid(out), 0);
    ag_box_union(nullptr, b, out, 2);
    EXPECT_EQ(out->min[0], 2);
    ag_box_union(a, b, out, 2);
    EXPECT_EQ(out->min[1], -1);
    EXPECT_EQ(out->max[0], 3);
    const double P[2] = {5, 5};
    // A null box plus a point gives a box of zero size at the point, which counts as valid because
    // min equals max.
    ag_box_add_point(nullptr, P, out, 2);
    EXPECT_EQ(ag_box_valid(out), 1);
    EXPECT_EQ(out->min[0], 5);
    EXPECT_EQ(out->max[1], 5);
    // Input and output are the same box, so the call has to cope with growing a box in place.
    ag_box_add_point(a, P, a, 2);
    EXPECT_EQ(a->max[0], 5);
    EXPECT_EQ(a->min[0], 0);
    ag_box_free(&a, 2);
    ag_box_free(&b, 2);
    ag_box_free(&out, 2);
}

TEST(AgBox, TouchingAndToleranceCases) {
    agtest::init();
    AG_BOX* a = box2(0, 0, 1, 1);
    AG_BOX* touch = box2(1, 0, 2, 1);
    AG_BOX* gap = box2(1.5, 0, 2, 1);
    AG_BOX* out = ag_box_new(2);
    // Sharing only the face x = 1 counts as intersecting. The result has zero width in x and is
    // used again below as a box that lies within a.
    EXPECT_EQ(ag_box_intersect(a, touch, out, 2), 1);
    EXPECT_EQ(out->min[0], 1);
    EXPECT_EQ(out->max[0], 1);
    EXPECT_EQ(ag_box_dist2(a, touch, 2), 0);
    EXPECT_EQ(ag_box_overlap(a, touch, 0, 2), 1);
    EXPECT_EQ(ag_box_intersect(a, gap, nullptr, 2), 0);
    EXPECT_EQ(ag_box_dist2(a, gap, 2), 0.25);
    // The gap in x is 1.5 - 1 = 0.5. The tolerance is compared with that distance and not with its
    // square 0.25, and a tolerance equal to the gap counts as overlap.
    EXPECT_EQ(ag_box_overlap(a, gap, 0.4, 2), 0);
    EXPECT_EQ(ag_box_overlap(a, gap, 0.5, 2), 1);
    // The farthest points differ by 2 in x and 1 in y, hence 4 + 1.
    EXPECT_EQ(ag_box_max_dist2(a, gap, 2), 4 + 1);
    const double onFace[2] = {1, 0.5}, outside[2] = {1 + 1e-12, 0.5};
    EXPECT_EQ(ag_box_near_point(a, onFace, 0, 2), 1);
    EXPECT_EQ(ag_box_near_point(a, outside, 0, 2), 0);
    EXPECT_EQ(ag_box_contains_point(onFace, a, 2), 1);
    EXPECT_EQ(ag_box_contains_point(outside, a, 2), 0);
    const double twoTwo[2] = {2, 2};
    // The nearest point of a is its corner (1, 1), one away on each axis, so the squared distance
    // is 1 + 1.
    EXPECT_EQ(ag_box_point_dist2(a, twoTwo, 2), 2);
    EXPECT_EQ(ag_box_in_box(out, a, 2), 1);
    EXPECT_EQ(ag_box_in_box(gap, a, 2), 0);
    EXPECT_EQ(ag_box_eq_tol(a, a, 0, 2), 1);
    EXPECT_EQ(ag_box_compare(a, a, 2), 0);
    EXPECT_EQ(ag_box_compare(a, gap, 2), 4);
    EXPECT_EQ(ag_box_compare(a, touch, -1), 3);
    double far[2];
    const double c[2] = {0.75, 0.75};
    // From (0.75, 0.75) the lower bound is 0.75 away on each axis and the upper only 0.25, so the
    // far corner is (0, 0).
    ag_box_far_corner(a, c, far, 2);
    EXPECT_EQ(far[0], 0);
    EXPECT_EQ(far[1], 0);
    const double mid[2] = {0.5, 0.5};
    ag_box_far_corner(a, mid, far, 2); // all equal: the first visited, the upper corner
    EXPECT_EQ(far[0], 1);
    EXPECT_EQ(far[1], 1);

    // Exchanges the first two coordinates, so min (1.5, 0) becomes (0, 1.5).
    ag_box_swap_uv(gap);
    EXPECT_EQ(gap->min[0], 0);
    EXPECT_EQ(gap->min[1], 1.5);
    const double V[2] = {1, 1};
    EXPECT_EQ(ag_box_translate(a, V, 2), 0);
    EXPECT_EQ(a->max[1], 2);
    // Scales by 2 about V and starts from the translated box: its upper bound is now 2, and 1 + 2
    // * (2 - 1) gives 3. Without the translation above the result would differ.
    EXPECT_EQ(ag_box_scale(a, V, 2, 2), 0);
    EXPECT_EQ(a->max[1], 3);
    EXPECT_EQ(ag_box_translate(nullptr, V, 2), -1);
    EXPECT_EQ(ag_box_scale(a, nullptr, 2, 2), -1);
    ag_box_free(&a, 2);
    ag_box_free(&touch, 2);
    ag_box_free(&gap, 2);
    ag_box_free(&out, 2);
}

TEST(AgBox, SegmentAndPlaneTests) {
    agtest::init();
    AG_BOX* b = ag_box_new(3);
    for (int i = 0; i < 3; ++i) {
        b->min[i] = 0;
        b->max[i] = 1;
    }
    struct Case {
        const char* name;
        double p0[3], p1[3];
        int expected;
    };
    const Case cases[] = {
        {"through", {-1, 0.5, 0.5}, {2, 0.5, 0.5}, 1},
        {"wholly below in x", {-3, 0.5, 0.5}, {-2, 0.5, 0.5}, 0},
        {"parallel inside the slab", {0.5, -1, 0.5}, {0.5, 2, 0.5}, 1},
        {"diagonal miss", {1.5, -1, 0.5}, {3, 0.5, 0.5}, 0},
        {"just within tolerance", {-1, 1.05, 0.5}, {2, 1.05, 0.5}, 1},
    };
    // The tolerance is 0.1 for these cases. The last segment passes at y = 1.05, within 1 + 0.1,
    // while the diagonal one starts at x = 1.5 and moves away. The one ending at x = -2 would hit
    // if it were treated as an endless line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ag_box_segment_test(b, c.p0, c.p1, 3, 0.1), c.expected);
    }
    const double N[3] = {0, 0, 1};
    // The x and y of 5 lie outside the box but do not matter, since the plane extends without
    // limit and its normal is z. The second plane is 0.2 above the top, so it misses with
    // tolerance 0.1 and hits with 0.2.
    const double in[3] = {5, 5, 0.5}, above[3] = {5, 5, 1.2};
    EXPECT_EQ(ag_box_plane_test(in, N, b, 0), 1);
    EXPECT_EQ(ag_box_plane_test(above, N, b, 0.1), 0);
    EXPECT_EQ(ag_box_plane_test(above, N, b, 0.2), 1);
    ag_box_free(&b, 3);
}

TEST(AgBox, CheckCodes) {
    agtest::init();
    double lo[1] = {0}, hi[1] = {1};
    // These boxes point at local arrays and must never go to ag_box_free. With n 0 a present array
    // is the error (2 for min, 3 for max); with n 1 a missing one is (4 for min, 5 for max).
    AG_BOX none{nullptr, nullptr}, lower{lo, nullptr}, upper{nullptr, hi}, ok{lo, hi};
    EXPECT_EQ(ag_box_check(nullptr, 1), 0);
    EXPECT_EQ(ag_box_check(&ok, -1), 1);
    EXPECT_EQ(ag_box_check(&lower, 0), 2);
    EXPECT_EQ(ag_box_check(&upper, 0), 3);
    EXPECT_EQ(ag_box_check(&none, 0), 0);
    EXPECT_EQ(ag_box_check(&upper, 1), 4);
    EXPECT_EQ(ag_box_check(&lower, 1), 5);
    EXPECT_EQ(ag_box_check(&ok, 1), 0);
    // Only the array that exists is counted, so one double adds 8.
    EXPECT_EQ(ag_box_mem_size(&lower, 1), sizeof(AG_BOX) + 8);
    EXPECT_EQ(ag_box_mem_size(nullptr, 1), 0u);
}

TEST(AgBox, PrintTextAndStreams) {
    agtest::init();
    AG_BOX* b = box2(0, 0, 1, 2);
    {
        agtest::PrintCapture capture;
        ag_box_print(b, 2);
        EXPECT_EQ(capture.text(), "bounding box min          0          0\n"
                                  "             max          1          2\n");
    }
    {
        agtest::PrintCapture capture;
        ag_box_print(nullptr, 2);
        double lo[2] = {0, 0};
        // A missing array gets its own "is NULL" text, and the half that exists is still printed.
        AG_BOX half{lo, nullptr};
        ag_box_print(&half, 2);
        EXPECT_EQ(capture.text(), "bounding box is NULL\n"
                                  "bounding box min          0          0\n"
                                  "             max is NULL\n");
    }
    agtest::StreamHooks hooks;
    agtest::ByteStream s;
    EXPECT_EQ(ag_box_write(b, 2, &s), 0);
    // Four leading bytes, then two arrays of two doubles, 32 bytes. A null box is written as the
    // four bytes alone and reads back as null.
    EXPECT_EQ(s.bytes.size(), 4u + 32);
    // The reader is not told the dimension, so it has to recover it from the bytes.
    AG_BOX* back = ag_box_read(&s);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->max[1], 2);
    ag_box_free(&back, 2);

    agtest::ByteStream empty;
    EXPECT_EQ(ag_box_write(nullptr, 2, &empty), 0);
    EXPECT_EQ(empty.bytes.size(), 4u);
    EXPECT_EQ(ag_box_read(&empty), nullptr);
    EXPECT_EQ(ag_box_write(b, 2, nullptr), -1);

    // Starts after b was made, and b is freed only after the check, so the count covers just the
    // truncated reads.
    agtest::CountingAlloc alloc;
    agtest::ByteStream full;
    ag_box_write(b, 2, &full);
    // Tries each length from 0 to 35 of the 36 bytes. A cut inside the max values comes after part
    // of the box has been read, and that partial box must be freed before null is returned.
    for (size_t cut = 0; cut < full.bytes.size(); ++cut) {
        agtest::ByteStream t;
        t.bytes.assign(full.bytes.begin(), full.bytes.begin() + static_cast<long>(cut));
        EXPECT_EQ(ag_box_read(&t), nullptr);
    }
    EXPECT_EQ(alloc.live(), 0);
    ag_box_free(&b, 2);

    testing::internal::CaptureStdout();
    ag_set_box_init();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Should NOT be calling ag_set_box_init\n");
}
