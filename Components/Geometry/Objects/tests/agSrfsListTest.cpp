/*
 * Checks lists of surfaces and other objects: indexing, validity numbers, comparison, boxes and
 * the byte stream. The list counts its links in n, keeps the first in srfs0 and a cursor in srfs,
 * and these have to agree with each other. Freeing the list also releases its elements, so a test
 * that detaches or damages one puts it back first.
 */
#include "Components/Geometry/Objects/agSrfsList.h"

#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"
#include "Components/Geometry/Objects/tests/agSurfaceFakes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

AG_SURFACE* patchAt(double x) {
    agobjtest::FlatSurface f;
    f.uk = {0, 1};
    f.vk = {0, 1};
    // Four corners spanning one unit in x and y from the given x. Only the last is raised to z =
    // 1, which gives the boxes below their height.
    f.P = {x, 0, 0, x + 1, 0, 0, x, 1, 0, x + 1, 1, 1};
    return agobjtest::buildSurface(f);
}

AG_SRFS_LIST* threePatches() {
    AG_SRFS_LIST* l = ag_srfs_list_of(patchAt(0));
    ag_srfs_list_append(l, patchAt(10));
    ag_srfs_list_append(l, patchAt(20));
    return l;
}

double xOf(void* srf) {
    // Tells the patches apart by the x of their first node: 0, 10 or 20.
    return static_cast<AG_SURFACE*>(srf)->node0->Pw[0];
}

TEST(AgSrfsList, ChildIndexWrapsBothWays) {
    AG_SRFS_LIST* l = threePatches();
    EXPECT_EQ(l->n, 3);
    EXPECT_EQ(l->srfs, l->srfs0);
    // With three elements, -1 wraps to index 2, 4 wraps to 1 and -3 wraps to 0.
    EXPECT_EQ(xOf(ag_child(l, -1)), 20.0);
    EXPECT_EQ(xOf(ag_child(l, 4)), 10.0);
    EXPECT_EQ(xOf(ag_child(l, -3)), 0.0);
    // A null element gives an empty list, and appending null to it leaves it empty.
    AG_SRFS_LIST* empty = ag_srfs_list_of(nullptr);
    EXPECT_EQ(empty->n, 0);
    EXPECT_EQ(ag_child(empty, 0), nullptr);
    ag_srfs_list_append(empty, nullptr);
    EXPECT_EQ(empty->n, 0);
    ag_free(&l);
    ag_free(&empty);
}

TEST(AgSrfsList, CheckNumbers) {
    struct Case {
        const char* name;
        std::function<void(AG_SRFS_LIST*)> damage;
        int expected;
    };
    // The list has three links throughout. Claiming 4 runs out of links and gives 5, while
    // claiming 2 leaves one over and gives 8.
    const Case cases[] = {
        {"sound", [](AG_SRFS_LIST*) {}, 0},
        {"negative n", [](AG_SRFS_LIST* l) { l->n = -1; }, 2},
        {"empty with srfs0", [](AG_SRFS_LIST* l) { l->n = 0; }, 3},
        {"too few links", [](AG_SRFS_LIST* l) { l->n = 4; }, 5},
        {"bad element", [](AG_SRFS_LIST* l) { static_cast<AG_SURFACE*>(l->srfs0->ob)->dim = 0; },
         6},
        {"first has prev", [](AG_SRFS_LIST* l) { l->srfs0->prev = l->srfs0; }, 7},
        {"three links for two", [](AG_SRFS_LIST* l) { l->n = 2; }, 8},
        {"cursor outside",
         [](AG_SRFS_LIST* l) {
             // Static, so that the cursor still has something to point at when the check runs
             // after the lambda.
             static AG_SRFS stray{};
             l->srfs = &stray;
         },
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SRFS_LIST* l = threePatches();
        AG_SRFS_LIST saved = *l;
        c.damage(l);
        EXPECT_EQ(ag_check(l), c.expected);
        *l = saved;
        // The saved struct does not reach into the links or the surfaces, so these two fields are
        // mended by hand.
        l->srfs0->prev = nullptr;
        static_cast<AG_SURFACE*>(l->srfs0->ob)->dim = 3;
        ag_free(&l);
    }
}

TEST(AgSrfsList, CompareStreamAndBoxes) {
    AG_SRFS_LIST* l = threePatches();
    const agobjtest::Bytes bytes = agobjtest::bytesOf(l);
    auto* back = static_cast<AG_SRFS_LIST*>(agobjtest::readBytes(bytes));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->n, 3);
    EXPECT_EQ(ag_compare(l, back), 0);
    void* third = back->srfs0->next->next->ob;
    // An element missing on one side only counts as a difference, 502. It is put back afterwards
    // so that the list can release it.
    back->srfs0->next->next->ob = nullptr;
    EXPECT_EQ(ag_compare(l, back), 502);
    back->srfs0->next->next->ob = third;
    double lo[3], hi[3];
    ASSERT_EQ(ag_box_get(l, lo, hi), 0);
    EXPECT_EQ(lo[0], 0.0);
    // The last patch starts at x = 20 and is 1 wide.
    EXPECT_EQ(hi[0], 21.0);
    EXPECT_EQ(hi[2], 1.0);
    // A list has no box of its own to reset; its extent is put together from the elements' boxes.
    EXPECT_EQ(ag_box_reset(l), -1);
    const double V[3] = {1, 0, 0};
    EXPECT_EQ(ag_translate(l, V), 0);
    ASSERT_EQ(ag_box_get(l, lo, hi), 0);
    EXPECT_EQ(hi[0], 22.0);
    ag_free(&l);
    ag_free(&back);
    // Elements without boxes leave both corners unset and the list fails.
    AG_SRFS_LIST* points = ag_srfs_list_of(ag_create(AG_POINT_ID));
    lo[0] = hi[0] = 7.0;
    EXPECT_EQ(ag_box_get(points, lo, hi), -1);
    // The 7 is overwritten: a lower corner of 1 above an upper corner of -1 is the inverted range
    // that stands for unset.
    EXPECT_EQ(lo[0], 1.0);
    EXPECT_EQ(hi[0], -1.0);
    ag_free(&points);
}

TEST(AgSrfsList, BoxOfElementsBeyondSixteenDimensions) {
    AG_SRFS_LIST* l = ag_srfs_list_of(nullptr);
    std::vector<double> P(20), Q(20);
    // The line runs from -k to 2k in coordinate k, so the last one, k = 19, must span -19 to 38.
    for (int k = 0; k < 20; ++k) {
        P[k] = -k;
        Q[k] = 2.0 * k;
    }
    ag_srfs_list_append(l, ag_curve_line(P.data(), Q.data(), 20));
    std::vector<double> lo(20), hi(20);
    ASSERT_EQ(ag_box_get(l, lo.data(), hi.data()), 0);
    EXPECT_EQ(lo[19], -19.0);
    EXPECT_EQ(hi[19], 38.0);
    ag_free(&l);
}

TEST(AgSrfsList, ReadSkipsUnreadableElements) {
    agobjtest::ByteWriter w;
    // A 1 announces an element and a 0 ends the list. The unknown class name is passed over and
    // reading goes on with the point after it, so n is 1.
    w.name("AG_SRFS_LIST").i32(1).name("NO_SUCH_CLASS").i32(1);
    void* p = agobjtest::point({1, 2, 3});
    w.append(agobjtest::bytesOf(p)).i32(0);
    ag_free(&p);
    agobjtest::CountingAlloc alloc;
    void* l = agobjtest::readBytes(w.bytes);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(static_cast<AG_SRFS_LIST*>(l)->n, 1);
    ag_free(&l);
    agobjtest::ByteWriter bad;
    // Any announcement other than 0 or 1, such as this 2, makes the whole list unreadable.
    bad.name("AG_SRFS_LIST").i32(2);
    EXPECT_EQ(agobjtest::readBytes(bad.bytes), nullptr);
    EXPECT_EQ(alloc.live(), 0);
}

} // namespace
