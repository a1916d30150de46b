/*
 * Checks how a shape's pixel bounds follow from its points, when a reshape must leave both alone,
 * and that a clone is independent of its source. Bounds come either from computeBounds() or from
 * setBounds(), and the tests use the second to plant a box the points could not give. Comparisons
 * are exact, without tolerance.
 */
#include "Application/Selection/TpSelectionShape.h"

#include "Application/Actions/TpAffineMatrix.h"

#include <gtest/gtest.h>

#include <vector>

using Point = TpSelectionShape::Point;

TEST(TpSelectionShape, BoundsTruncateTowardZeroAndSpanAtLeastOnePixel) {
    struct Case {
        const char* name;
        std::vector<Point> points;
        ImageBox bounds;
    };
    const Case cases[] = {
        {"one spot", {{3.0f, 4.0f}, {3.0f, 4.0f}}, {3, 4, 0, 1, 1, 1}},
        {"negative fractions", {{-2.5f, -0.5f}, {4.25f, 7.75f}}, {-2, 0, 0, 7, 9, 1}},
        {"a rectangle", {{10, 20}, {30, 20}, {30, 5}, {10, 5}}, {10, 5, 0, 21, 16, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TpSelectionShape shape;
        shape.setPoints(c.points.data(), int32_t(c.points.size()));
        shape.computeBounds();
        EXPECT_EQ(shape.getBounds(), c.bounds);
    }
}

TEST(TpSelectionShape, IdentityReshapesAndEmptyShapesLeaveEverything) {
    const Point square[] = {{1.5f, 2.5f}, {9.0f, 2.5f}, {9.0f, 8.0f}};
    TpSelectionShape shape;
    shape.setPoints(square, 3);
    // Unrelated to the points, so any recomputation of the bounds would show.
    const ImageBox kept(100, 100, 0, 5, 5, 1);
    shape.setBounds(kept);
    shape.scaleAbout(4.0f, 4.0f, 1.0f, 1.0f);
    shape.rotateAbout(4.0f, 4.0f, 0.0f);
    int32_t count = 0;
    const Point* points = shape.getPoints(count);
    ASSERT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(points[i].x, square[i].x);
        EXPECT_EQ(points[i].y, square[i].y);
    }
    EXPECT_EQ(shape.getBounds(), kept);

    TpSelectionShape empty;
    empty.setBounds(kept);
    empty.transform(TpAffineMatrix::translation(5.0f, 5.0f));
    EXPECT_EQ(empty.getBounds(), kept);
    EXPECT_EQ(empty.count(), 0);
}

TEST(TpSelectionShape, ClonesOwnTheirPointsAndTransformsMoveTheBounds) {
    const Point line[] = {{0, 0}, {10, 0}};
    TpSelectionShape shape;
    shape.setState(4);
    shape.setTransformMode(false);
    shape.setPoints(line, 2);
    shape.computeBounds();
    std::unique_ptr<TpSelectionShape> copy = shape.clone();
    shape.transform(TpAffineMatrix::translation(5.0f, 7.0f));
    // Only the origin moves; the clone, taken before the transform, keeps the old box.
    EXPECT_EQ(shape.getBounds(), ImageBox(5, 7, 0, 11, 1, 1));
    EXPECT_EQ(copy->getBounds(), ImageBox(0, 0, 0, 11, 1, 1));
    int32_t count = 0;
    EXPECT_EQ(copy->getPoints(count)[1].x, 10.0f);
    EXPECT_EQ(copy->getState(), 4);
    EXPECT_FALSE(copy->isTransformMode());
    // A null array with a negative count must leave no points.
    shape.setPoints(nullptr, -3);
    EXPECT_EQ(shape.getPoints(count), nullptr);
}
