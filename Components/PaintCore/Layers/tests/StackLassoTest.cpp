/*
 * Tests how a lasso polygon becomes the selection mask of a stack, and how that mask is shown and
 * hidden. setSelectionPolygon takes x, y pairs in view coordinates with the number of points, maps
 * them into the stack and draws the polygon into the selection layer's image. In that mask 0 means
 * selected and 255 means masked. SetUp masks everything, so a test sees just what its own polygon
 * opened.
 */
#include <vector>

#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"

using namespace layertest;

namespace {

class StackLassoTest : public OneStackTest {
protected:
    void SetUp() override {
        OneStackTest::SetUp();
        stack->getCanvasBounds();
        build("P");
        stack->maskAll();
    }

    ilImage* mask() const { return stack->selectionLayer->colorImage.get(); }

    // Reads row by row in a fixed order, so two results for the same box can be compared pixel by
    // pixel.
    std::vector<uint32_t> readRows(const ImageBox& box) const {
        std::vector<uint32_t> values;
        for (int32_t y = box.y; y < box.y + box.ny; ++y)
            for (int32_t x = box.x; x < box.x + box.nx; ++x)
                values.push_back(pixelAt(mask(), x, y));
        return values;
    }
};

} // namespace

TEST_F(StackLassoTest, PolygonInsideBecomesSelected) {
    const float square[] = {2.3f, 2.3f, 12.3f, 2.3f, 12.3f, 10.3f, 2.3f, 10.3f};
    stack->setSelectionPolygon(square, 4);
    EXPECT_TRUE(stack->selectionLayer->maskShown);
    EXPECT_TRUE(stack->selectionLayer->visible);
    EXPECT_EQ(pixelAt(mask(), 7, 6), 0u) << "inside: selected";
    EXPECT_EQ(pixelAt(mask(), 15, 6), 255u) << "outside: still masked";
    EXPECT_EQ(pixelAt(mask(), 7, 12), 255u);
    // Along the edge a partly selected pixel.
    const uint32_t edge = pixelAt(mask(), 2, 6);
    // The square starts at 2.3, so it covers about 0.7 of column 2 and the mask value there lies
    // between the extremes.
    EXPECT_GT(edge, 0u);
    EXPECT_LT(edge, 255u);
}

TEST_F(StackLassoTest, VerticesGoThroughTheViewTransform) {
    stack->transform = makeTransform(0, 0, 2, 2, 0, 0, 0);
    // Halved by the view this is 2.3 to 10.3, so column 12 is outside. Without the transform it
    // would be inside.
    const float square[] = {4.6f, 4.6f, 20.6f, 4.6f, 20.6f, 20.6f, 4.6f, 20.6f};
    stack->setSelectionPolygon(square, 4);
    EXPECT_EQ(pixelAt(mask(), 6, 6), 0u);
    EXPECT_EQ(pixelAt(mask(), 12, 6), 255u);
}

TEST_F(StackLassoTest, VerticesOnHalvesAndQuartersAreNudged) {
    // A square with corners on exact quarter or half pixels selects what
    // the same square moved by 1/255 selects; a corner just below differs.
    auto lasso = [this](float a) {
        // Each run has to start fully masked, or the area opened by the previous square would
        // remain.
        stack->maskAll();
        const float b = a + 8;
        const float square[] = {a, a, b, a, b, b, a, b};
        stack->setSelectionPolygon(square, 4);
        return readRows(ImageBox(0, 0, 0, 16, 16, 1));
    };
    for (float corner : {2.5f, 2.25f, 2.75f, 3.0f}) {
        SCOPED_TRACE(corner);
        const std::vector<uint32_t> exact = lasso(corner);
        // The offset is 1/255. Whole pixels are multiples of a quarter too, so 3.0 is nudged like
        // the others.
        EXPECT_EQ(exact, lasso(corner + 0.003921569f));
        EXPECT_NE(exact, lasso(corner - 0.001f));
    }
}

TEST_F(StackLassoTest, NoPointsChangeNothing) {
    // The position one above the top layer addresses the selection layer.
    stack->setLayerMaskShown(false, stack->getLayerCount() + 1);
    stack->setSelectionPolygon(nullptr, 0);
    const float one[] = {1, 1};
    // A valid pointer with a count of 0 must also leave the mask hidden and unchanged.
    stack->setSelectionPolygon(one, 0);
    EXPECT_FALSE(stack->selectionLayer->maskShown);
    EXPECT_EQ(pixelAt(mask(), 1, 1), 255u);
}

TEST_F(StackLassoTest, ShowingAndHidingTheSelection) {
    stack->setSelectionVisible(false);
    EXPECT_FALSE(stack->selectionLayer->maskShown);
    EXPECT_FALSE(stack->selectionLayer->visible);
    EXPECT_EQ(stack->selectionLayer->visibilityChange, 1);
    stack->setSelectionVisible(true);
    EXPECT_TRUE(stack->selectionLayer->maskShown);
    EXPECT_TRUE(stack->selectionLayer->visible);
}
