/*
 * Checks points: validity and comparison numbers, the transforms, the draw hook, copying and the
 * byte stream. A point's box does not hold corners of its own but looks at the coordinate array,
 * and several tests depend on that. Fields damaged by a test are put back before the point is
 * freed, and the draw hook, which is global, is put back after use.
 */
#include "Components/Geometry/Objects/agPoint.h"

#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using agobjtest::point;

TEST(AgPoint, CheckNumbers) {
    AG_POINT* p = point({1.0, 2.0});
    EXPECT_EQ(ag_check(p), 0);
    ASSERT_NE(ag_box_of(p), nullptr);
    EXPECT_EQ(ag_check(p), 0); // the box views the coordinates
    p->dim = -1;
    EXPECT_EQ(ag_check(p), 2);
    // Dimension 0 with an array still attached is an error of its own, 4; a positive dimension
    // without an array is 3.
    p->dim = 0;
    EXPECT_EQ(ag_check(p), 4);
    // Kept aside because the point is about to lose its only pointer to the array.
    double* array = p->array;
    p->dim = 2;
    p->array = nullptr;
    EXPECT_EQ(ag_check(p), 3);
    p->array = array;
    p->box->min = nullptr;
    EXPECT_EQ(ag_check(p), 5);
    // Points the box at the coordinates again, as ag_box_of had set it up, before the point is
    // released.
    p->box->min = p->array;
    ag_free(&p);
}

TEST(AgPoint, CompareNumbers) {
    AG_POINT* a = point({1.0, 2.0});
    AG_POINT* b = point({1.0, 2.0});
    AG_POINT* c = point({1.0, 2.0, 3.0});
    EXPECT_EQ(ag_compare(a, b), 0);
    // Differing dimensions give 501, a differing coordinate 504, and an array missing on one side
    // 502.
    EXPECT_EQ(ag_compare(a, c), 501);
    b->array[1] = 2.5;
    EXPECT_EQ(ag_compare(a, b), 504);
    double* keep = a->array;
    a->array = nullptr;
    EXPECT_EQ(ag_compare(a, b), 502);
    a->array = keep;
    // Two points of dimension 0 have no arrays and still compare equal.
    AG_POINT* e1 = ag_point_new(0, nullptr);
    AG_POINT* e2 = ag_point_new(0, nullptr);
    EXPECT_EQ(ag_compare(e1, e2), 0);
    for (AG_POINT* p : {a, b, c, e1, e2})
        ag_free(&p);
}

TEST(AgPoint, TransformsMoveTheCoordinates) {
    struct Case {
        const char* name;
        int (*apply)(AG_POINT*);
        std::vector<double> expected;
    };
    // All start from (3, 3, 4). Mirror: 2 * 1 - 3 = -1. Scale: 1 + 2 * (3 - 1) = 5 and 1 + 2 * (4
    // - 1) = 7. Projective: (3 + 1) / 2 = 2, 3 / 2 = 1.5 and 4 / 2 = 2.
    const Case cases[] = {
        {"mirror in x = 1",
         [](AG_POINT* p) {
             const double P[3] = {1, 0, 0}, N[3] = {1, 0, 0};
             return ag_mirror(p, P, N);
         },
         {-1.0, 3.0, 4.0}},
        {"scale about (1, 1, 1) by 2",
         [](AG_POINT* p) {
             const double P[3] = {1, 1, 1};
             return ag_scale(p, P, 2.0);
         },
         {5.0, 5.0, 7.0}},
        {"translate",
         [](AG_POINT* p) {
             const double V[3] = {1, -1, 0.5};
             return ag_translate(p, V);
         },
         {4.0, 2.0, 4.5}},
        {"projective matrix",
         [](AG_POINT* p) {
             static double m[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 2}};
             double* rows[4] = {m[0], m[1], m[2], m[3]};
             return ag_transform(p, rows);
         },
         {2.0, 1.5, 2.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_POINT* p = point({3.0, 3.0, 4.0});
        EXPECT_EQ(c.apply(p), 0);
        // Exact comparison works because these results have exact binary values.
        EXPECT_EQ(std::vector<double>(p->array, p->array + 3), c.expected);
        ag_free(&p);
    }
    // A matrix whose last row maps the point to 0 leaves it alone.
    AG_POINT* p = point({1.0, 2.0});
    // A point of dimension 2 takes a 3 by 3 matrix. For (1, 2) the last row gives 1 * 1 + 0 * 2 -
    // 1 = 0, so there is nothing to divide by.
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {1, 0, -1}};
    double* rows[3] = {m[0], m[1], m[2]};
    EXPECT_EQ(ag_transform(p, rows), -1);
    EXPECT_EQ(p->array[0], 1.0);
    ag_free(&p);
}

// The hook is a plain function pointer and cannot carry state, so what it receives is left in this
// global.
std::vector<double> gDrawn;
int recordPoint(const double* xyzw) {
    gDrawn.assign(xyzw, xyzw + 4);
    return 0;
}

TEST(AgPoint, DrawHandsFourCoordinatesToTheHook) {
    AG_POINT* p = point({7.0, 8.0});
    // Setting a hook returns the previous one, which is restored at the end. Without a hook,
    // drawing fails with -1.
    AG_POINT_DRAW_HOOK before = ag_point_set_draw_hook(nullptr);
    EXPECT_EQ(ag_draw(p), -1);
    EXPECT_EQ(ag_point_set_draw_hook(recordPoint), nullptr);
    EXPECT_EQ(ag_draw(p), 0);
    // A point of two coordinates is filled up with z = 0 and weight 1.
    EXPECT_EQ(gDrawn, (std::vector<double>{7.0, 8.0, 0.0, 1.0}));
    ag_point_set_draw_hook(before);
    ag_free(&p);
}

TEST(AgPoint, CopyKeepsItsOwnBox) {
    AG_POINT* p = point({1.0, 2.0, 3.0});
    ag_box_of(p);
    auto* q = static_cast<AG_POINT*>(ag_copy(p));
    ASSERT_NE(q, nullptr);
    ASSERT_NE(q->box, nullptr);
    // Both corners must look at q's own array. If they still looked at p's, freeing p would leave
    // them dangling.
    EXPECT_EQ(q->box->min, q->array);
    EXPECT_EQ(q->box->max, q->array);
    EXPECT_EQ(ag_compare(p, q), 0);
    double lo[3], hi[3];
    EXPECT_EQ(ag_box_get(q, lo, hi), 0);
    EXPECT_EQ(hi[2], 3.0);
    // Setting the box is refused, since its corners are the coordinates themselves.
    EXPECT_EQ(ag_box_set(q, lo, hi), -1);
    ag_free(&p);
    ag_free(&q);
}

TEST(AgPoint, StreamAgainstHandWrittenBytes) {
    AG_POINT* p = point({1.5, -2.0});
    ag_box_of(p);
    agobjtest::ByteWriter w;
    // The int after the coordinates is the box flag, 1 here because ag_box_of was called.
    w.name("AG_POINT").i32(2).f64(1.5).f64(-2.0).i32(1);
    EXPECT_EQ(agobjtest::bytesOf(p), w.bytes);
    // A point of dimension 0 is a single int 0.
    AG_POINT* empty = ag_point_new(0, nullptr);
    agobjtest::ByteWriter e;
    e.name("AG_POINT").i32(0);
    EXPECT_EQ(agobjtest::bytesOf(empty), e.bytes);
    // A box flag other than 0 or 1 is refused.
    agobjtest::ByteWriter bad;
    bad.name("AG_POINT").i32(1).f64(1.0).i32(2);
    EXPECT_EQ(agobjtest::readBytes(bad.bytes), nullptr);
    ag_free(&p);
    ag_free(&empty);
}

} // namespace
