/*
 * Checks the interval, 2D box and 3D box types, plus the scalar helpers, against small inputs
 * whose answers can be worked out by hand. One convention runs through the cases: a default-built
 * range has its minimum above its maximum and counts as unset, meaning that it covers everything.
 * Growing such a range leaves it unset, uniting with it gives unset, and intersecting with it
 * returns the other operand. The box cases repeat the interval rules per axis and then add what is
 * special to boxes, such as corner distances and segment classification. Each test builds its own
 * values, so the tests can run in any order.
 */
#include "Components/Base/Utility/ktLinearBox.h"

#include <gtest/gtest.h>

using namespace ktLinear;

TEST(ScalarHelpers, MinMaxClampSwap) {
    EXPECT_EQ(min2(1.0, 2.0), 1.0);
    EXPECT_EQ(max2(1.0, 2.0), 2.0);
    EXPECT_EQ(max3(1.0, 5.0, 2.0), 5.0);
    EXPECT_EQ(min3(4.0, 5.0, -2.0), -2.0);
    EXPECT_EQ(max4(1.0, 5.0, 2.0, 7.0), 7.0);
    EXPECT_EQ(min4(1.0, 5.0, -2.0, 7.0), -2.0);
    EXPECT_EQ(clamp(-1.0, 0.0, 1.0), 0.0);
    EXPECT_EQ(clamp(2.0, 0.0, 1.0), 1.0);
    EXPECT_EQ(clamp(0.5, 0.0, 1.0), 0.5);
    // Crossed bounds: the lower one is tested first and wins.
    EXPECT_EQ(clamp(5.0, 10.0, 0.0), 10.0);
    double a = 1.0;
    double b = 2.0;
    swap(a, b);
    EXPECT_EQ(a, 2.0);
    EXPECT_EQ(b, 1.0);
    // The comparison is strict: a difference of 0.25 passes a tolerance of 0.5, while a difference
    // of exactly 0.5 fails below. The values are exact in binary, so rounding plays no part.
    EXPECT_TRUE(nearlyEqual(1.0, 1.25, 0.5));
    EXPECT_FALSE(nearlyEqual(1.0, 1.5, 0.5));
}

TEST(Interval, UnsetCoversEverything) {
    Interval unset;
    EXPECT_TRUE(unset.isUnset());
    EXPECT_EQ(unset, Interval(1.0, 0.0));
    // The size is max minus min, here 0 - 1 = -1, so a negative size goes with the unset state.
    EXPECT_EQ(unset.size(), -1.0);
    EXPECT_TRUE(unset.contains(1e300));
    EXPECT_TRUE(unset.contains(Interval(-5.0, 5.0)));
    EXPECT_TRUE(unset.overlaps(Interval(-5.0, 5.0)));
    EXPECT_EQ(unset.distanceTo(42.0), 0.0);
    // Extending does not start a range from nothing. Code that gathers points must begin with a
    // range built from the first one, as the next test does with Interval r(2.0).
    unset.extend(3.0);
    EXPECT_TRUE(unset.isUnset());

    Interval set(2.0);
    EXPECT_FALSE(set.isUnset());
    // Unset stands for the whole line, which no finite range can contain, and for the same reason
    // a union with it turns a set range into an unset one.
    EXPECT_FALSE(set.contains(Interval()));
    set.unionWith(Interval());
    EXPECT_TRUE(set.isUnset());
    Interval other(0.0, 1.0);
    Interval stillUnset;
    stillUnset.unionWith(other);
    EXPECT_TRUE(stillUnset.isUnset());
}

TEST(Interval, GrowthContainmentAndOverlap) {
    Interval r(2.0);
    r.extend(-1.0);
    r.extend(0.5);
    EXPECT_EQ(r, Interval(-1.0, 2.0));
    EXPECT_EQ(r.center(), 0.5);
    EXPECT_EQ(r.size(), 3.0);
    double lo = 0.0;
    double hi = 0.0;
    r.minMax(lo, hi);
    EXPECT_EQ(lo, -1.0);
    EXPECT_EQ(hi, 2.0);

    EXPECT_TRUE(r.contains(2.0)); // inclusive
    EXPECT_FALSE(r.contains(2.25));
    EXPECT_TRUE(r.contains(2.25, 0.25));          // inclusive with the tolerance too
    EXPECT_FALSE(r.overlaps(Interval(2.0, 3.0))); // touching is not overlapping
    // Any positive tolerance turns touching into overlapping, because the shared end at 2 is then
    // crossed by the widened range.
    EXPECT_TRUE(r.overlaps(Interval(2.0, 3.0), 1e-9));
    EXPECT_EQ(r.distanceTo(5.0), 3.0);
    EXPECT_EQ(r.distanceTo(-2.0), 1.0);
    EXPECT_EQ(r.distanceTo(0.0), 0.0);

    r.unionWith(Interval(1.0, 7.0));
    EXPECT_EQ(r, Interval(-1.0, 7.0));
    EXPECT_TRUE(equalsWithin(r, Interval(-1.1, 7.1), 0.2));
    // The lower ends differ by exactly 0.5, and a difference equal to the tolerance is refused, as
    // in nearlyEqual.
    EXPECT_FALSE(equalsWithin(r, Interval(-1.5, 7.0), 0.5));
}

TEST(Interval, Gap) {
    // The gap runs from the upper end of the lower range to the lower end of the other, 3 - 1 = 2,
    // and the order of the arguments does not change it.
    EXPECT_EQ(Interval::gap(Interval(0, 1), Interval(3, 4)), 2.0);
    EXPECT_EQ(Interval::gap(Interval(3, 4), Interval(0, 1)), 2.0);
    EXPECT_EQ(Interval::gap(Interval(0, 2), Interval(1, 4)), 0.0);
    // An unset range reaches everywhere, so nothing can lie apart from it.
    EXPECT_EQ(Interval::gap(Interval(), Interval(3, 4)), 0.0);
}

TEST(Interval, IntersectWithin) {
    struct Case {
        Interval a, b;
        double tol;
        Interval expected;
    };
    const Case cases[] = {
        {{0, 1}, {2, 3}, 0.5, {0, 0}}, // apart by the tolerance or more: zero
        {{0, 1}, {2, 3}, 1.5, {1, 2}}, // a small gap is returned itself
        {{0, 2}, {1, 3}, 0.0, {1, 2}}, // ordinary overlap
        {{0, 1}, {1, 3}, 0.0, {1, 1}}, // touching
        {{0, 1}, {2, 3}, 1.0, {0, 0}}, // a gap of exactly the tolerance is too wide
        {{}, {2, 3}, 0.0, {2, 3}},     // unset gives the other
        {{2, 3}, {}, 0.0, {2, 3}},
    };
    for (const Case& c : cases) {
        // Several rows share one assertion, so the trace prints the inputs of the row that failed.
        SCOPED_TRACE(testing::Message() << "[" << c.a.min << ", " << c.a.max << "] [" << c.b.min
                                        << ", " << c.b.max << "] tol " << c.tol);
        EXPECT_EQ(Interval::intersectWithin(c.a, c.b, c.tol), c.expected);
    }
}

TEST(Box2d, ResetAndGrowth) {
    Box2d reset;
    EXPECT_EQ(reset, Box2d(1, 1, 0, 0));
    reset.extend(5.0, 5.0);
    EXPECT_TRUE(reset.isUnset());

    Box2d box(Point2d(5.0, 5.0));
    box.extend(Point2d(7.0, 3.0));
    EXPECT_EQ(box, Box2d(5, 3, 7, 5));
    box.extend(Point2f(4.5f, 6.0f));
    EXPECT_EQ(box, Box2d(4.5, 3, 7, 6));
    // The two-point constructor sorts each axis, so (1, 4) and (3, 2) become x 1 to 3 and y 2 to
    // 4. fromMinMax keeps its arguments as given, even when that leaves the minimum above the
    // maximum.
    EXPECT_EQ(Box2d(Point2d(1, 4), Point2d(3, 2)), Box2d(1, 2, 3, 4));
    EXPECT_EQ(Box2d::fromMinMax(Point2d(3, 4), Point2d(1, 2)), Box2d(3, 4, 1, 2));
    EXPECT_EQ(box.center(), Point2d(5.75, 4.5));
    Point2d lo;
    Point2d hi;
    box.minMax(lo, hi);
    EXPECT_EQ(lo, Point2d(4.5, 3));
    EXPECT_EQ(hi, Point2d(7, 6));
    box.setToPoint(Point2d(1, 1));
    EXPECT_EQ(box.sizeProduct(), 0.0);
    EXPECT_EQ(unitBox2d, Box2d(0, 0, 1, 1));
}

TEST(Box2d, OnlyXDecidesTheUnsetState) {
    const Box2d inverted(0, 1, 2, 0); // ymax below ymin, xmax above xmin
    EXPECT_FALSE(inverted.isUnset());
    EXPECT_FALSE(inverted.contains(Point2d(1, 0.5)));
    EXPECT_FALSE(inverted.contains(Point2d(1, 1)));
    // The product keeps the sign of the inverted axis: 2 * -1 = -2.
    EXPECT_EQ(inverted.sizeProduct(), -2.0);
    EXPECT_EQ(inverted.size(), Point2d(2, -1));
    // Its y axis still measures distance like a set axis.
    EXPECT_EQ(inverted.distanceTo(Point2d(1, 0.5)), 0.5);

    const Box2d unset;
    EXPECT_EQ(unset.size(), Point2d(-1, -1));
    // Multiplying the two sizes would give -1 * -1 = 1, so this expects an unset box to answer -1
    // explicitly rather than a plausible positive area.
    EXPECT_EQ(unset.sizeProduct(), -1.0);
    EXPECT_EQ(unset.distanceTo(Point2d(100, -100)), 0.0);
}

TEST(Box2d, UnionAndIntersectionWithUnset) {
    Box2d set(0, 0, 2, 2);
    Box2d u = set;
    u.unionWith(Box2d());
    EXPECT_TRUE(u.isUnset());

    Box2d i = set;
    i.intersectWith(Box2d());
    EXPECT_EQ(i, set);
    Box2d fromUnset;
    fromUnset.intersectWith(set);
    EXPECT_EQ(fromUnset, set);
    Box2d unionFromUnset;
    unionFromUnset.unionWith(set);
    EXPECT_TRUE(unionFromUnset.isUnset());

    Box2d a(0, 0, 2, 2);
    a.unionWith(Box2d(1, -1, 3, 1));
    EXPECT_EQ(a, Box2d(0, -1, 3, 2));
    Box2d b(0, 0, 2, 2);
    b.intersectWith(Box2d(1, -1, 3, 1));
    EXPECT_EQ(b, Box2d(1, 0, 2, 1));
    // Intersecting takes the larger minimum and the smaller maximum, giving x from 2 to 1. That is
    // the unset state, so isUnset alone does not tell an empty intersection from a box that was
    // never set.
    Box2d disjoint(0, 0, 1, 1);
    disjoint.intersectWith(Box2d(2, 0, 3, 1));
    EXPECT_TRUE(disjoint.isUnset()); // x crossed over
}

TEST(Box2d, ContainsIsInclusiveOverlapsIsStrict) {
    const Box2d box(0, 0, 2, 2);
    EXPECT_TRUE(box.contains(Point2d(2, 2)));
    EXPECT_TRUE(box.contains(Point2d(0, 1)));
    EXPECT_FALSE(box.contains(Point2d(2.1, 1)));
    EXPECT_TRUE(box.contains(Point2d(2.1, 1), 0.1));
    EXPECT_TRUE(box.contains(Box2d(0, 0, 2, 2)));
    EXPECT_FALSE(box.contains(Box2d(0, 0, 2, 2.5)));
    EXPECT_TRUE(Box2d().contains(box));
    EXPECT_FALSE(box.contains(Box2d()));

    const Box2d touching(2, 0, 4, 2);
    EXPECT_FALSE(box.overlaps(touching));
    EXPECT_TRUE(box.overlaps(touching, 1e-12));
    EXPECT_TRUE(box.overlaps(Box2d()));
    EXPECT_TRUE(Box2d().overlaps(box));
    EXPECT_FALSE(box.overlaps(Box2d(0, 3, 2, 4)));
}

TEST(Box2d, Distances) {
    const Box2d box(0, 0, 2, 2);
    // The nearest corner is (2, 2), with offsets 3 and 4, hence 5. When only one axis lies
    // outside, as in the next check, the distance is that axis's offset alone.
    EXPECT_EQ(box.distanceTo(Point2d(5, 6)), 5.0);
    EXPECT_EQ(box.distanceTo(Point2d(1, -3)), 3.0);
    EXPECT_EQ(box.distanceTo(Point2d(1, 1)), 0.0);
    EXPECT_EQ(box.distanceTo(Box2d(5, 6, 7, 8)), 5.0);
    EXPECT_EQ(Box2d(5, 6, 7, 8).distanceTo(box), 5.0);
    EXPECT_EQ(box.distanceTo(Box2d(1, 1, 3, 3)), 0.0);
    EXPECT_EQ(box.distanceTo(Box2d()), 0.0);
}

TEST(Box2d, IntersectWithinPerAxis) {
    const Box2d a(0, 0, 1, 1);
    EXPECT_EQ(Box2d::intersectWithin(a, Box2d(2, 0.5, 3, 3), 1.5), Box2d(1, 0.5, 2, 1));
    // The x gap of 1 exceeds the tolerance of 0.5, so x becomes 0 to 0 while y keeps its overlap
    // of 0.5 to 1. With equal x ends the result is not unset.
    EXPECT_EQ(Box2d::intersectWithin(a, Box2d(2, 0.5, 3, 3), 0.5), Box2d(0, 0.5, 0, 1));
    EXPECT_EQ(Box2d::intersectWithin(Box2d(), a, 0.0), a);
    EXPECT_EQ(Box2d::intersectWithin(a, Box2d(), 0.0), a);
    EXPECT_TRUE(equalsWithin(a, Box2d(0.1, 0, 1, 1), 0.2));
    EXPECT_FALSE(equalsWithin(a, Box2d(0.2, 0, 1, 1), 0.2));
}

TEST(Box2d, ClassifySegment) {
    const Box2d box(0, 0, 10, 10);
    struct Case {
        Point2d p, q;
        // 0 means outside, 1 both ends inside, 2 one end inside, 3 passing through, and 4 that the
        // end positions alone do not settle it.
        int expected;
    };
    const Case cases[] = {
        {{-5, 5}, {15, 5}, 3},   // through, left to right, ends at an inside y
        {{5, -5}, {5, 15}, 3},   // through, bottom to top
        {{-5, -5}, {-1, 20}, 0}, // both left
        {{1, 1}, {9, 9}, 1},     // inside
        {{1, 1}, {20, 5}, 2},    // one end inside
        {{-5, 5}, {5, 15}, 4},   // corner-cutting: undecided
        {{-5, -5}, {15, 15}, 4}, // diagonal through the corners
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.p.x << ", " << c.p.y << ") - (" << c.q.x << ", " << c.q.y << ")");
        EXPECT_EQ(classifySegment(box, c.p, c.q), c.expected);
    }
    // The bits are 1 for left, 2 for right, 4 for below and 8 for above, and a corner region
    // combines two. Points on the border give 0.
    EXPECT_EQ(outcode(box, Point2d(-1, 11)), 1 | 8);
    EXPECT_EQ(outcode(box, Point2d(11, -1)), 2 | 4);
    EXPECT_EQ(outcode(box, Point2d(10, 0)), 0);
}

TEST(Box3d, UnsetSemanticsAndGrowth) {
    Box3d box;
    EXPECT_EQ(box, Box3d(1, 1, 1, 0, 0, 0));
    box.extend(Point3d(1, 2, 3));
    EXPECT_TRUE(box.isUnset());
    EXPECT_EQ(box.size(), Point3d(-1, -1, -1));
    // Here the plain product of three sizes of -1 is -1 as well, in line with the 2D answer.
    EXPECT_EQ(box.sizeProduct(), -1.0);

    box.setToPoint(Point3d(1, 2, 3));
    box.extend(Point3d(-1, 4, 3));
    box.extend(Point3f(0.0f, 0.0f, 5.0f));
    EXPECT_EQ(box, Box3d(-1, 0, 3, 1, 4, 5));
    EXPECT_EQ(box.sizeProduct(), 2.0 * 4.0 * 2.0);
    Point3d lo;
    Point3d hi;
    box.minMax(lo, hi);
    EXPECT_EQ(lo, Point3d(-1, 0, 3));
    EXPECT_EQ(hi, Point3d(1, 4, 5));
    EXPECT_EQ(box.center(), Point3d(0, 2, 4));
    EXPECT_EQ(Box3d(Point3d(3, 3, 3), Point3d(0, 0, 0)).isUnset(), true); // raw, not reordered

    Box3d u = box;
    u.unionWith(Box3d(Point3d(10, 10, 10)));
    EXPECT_EQ(u, Box3d(-1, 0, 3, 10, 10, 10));
    u.unionWith(Box3d());
    EXPECT_TRUE(u.isUnset());
}

TEST(Box3d, ContainsOverlapsDistances) {
    const Box3d box(0, 0, 0, 1, 1, 1);
    EXPECT_TRUE(box.contains(Point3d(1, 1, 1)));
    EXPECT_FALSE(box.contains(Point3d(1, 1, 1.5)));
    EXPECT_TRUE(box.contains(Point3d(1, 1, 1.5), 0.5));
    EXPECT_TRUE(box.contains(Box3d(0, 0, 0, 1, 1, 1)));
    EXPECT_FALSE(box.overlaps(Box3d(0, 0, 1, 1, 1, 2)));
    EXPECT_TRUE(box.overlaps(Box3d(0, 0, 1, 1, 1, 2), 0.01));
    EXPECT_TRUE(Box3d().contains(Point3d(7, 7, 7)));
    // The offsets past the corner (1, 1, 1) are 2, 2 and 1, so the distance is the root of 4 + 4 +
    // 1, which is 3.
    EXPECT_EQ(box.distanceTo(Point3d(3, 3, 2)), 3.0);
    EXPECT_EQ(box.distanceTo(Box3d(3, 3, 2, 4, 4, 4)), 3.0);
    EXPECT_EQ(Box3d().distanceTo(Point3d(3, 3, 2)), 0.0);
    // x and y overlap from 0.5 to 1. z has a gap of 2 between 1 and 3, below the tolerance of 3,
    // so the gap itself becomes the z range.
    EXPECT_EQ(Box3d::intersectWithin(box, Box3d(0.5, 0.5, 3, 2, 2, 4), 3.0),
              Box3d(0.5, 0.5, 1, 1, 1, 3));
}
