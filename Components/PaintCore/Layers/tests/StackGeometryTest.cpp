/*
 * Checks how a LayerStack maps between view, stack and layer coordinates, and the boxes that rest
 * on those mappings: canvas, layer and content bounds, trims, stamp clip and dirty regions. Stack
 * and view differ by the transform and the stack's origin; a layer adds its own offset, which most
 * of these paths cut to whole pixels first. Further tests cover redraw requests to the host, the
 * screen buffer that the stacks share through static members, and the rotated copy of an image
 * region. Tests set origin, transform and offsets directly on an initially empty stack, so
 * expected boxes can be worked out by hand.
 */
#include <cmath>

#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"

using namespace layertest;

namespace {

class StackGeometryTest : public LayersTest {
protected:
    void SetUp() override {
        LayersTest::SetUp();
        stack = core.createStack(0);
    }
    Layer* addPaint(uint32_t flags = 0xA1) {
        return addLayer(*stack, makeLayer(false, false, flags));
    }

    LayerStack* stack = nullptr;
};

// Uses one scale for both axes and takes the rotation before cx and cy, unlike makeTransform, so
// that those two can be left out.
CanvasTransform view(float tx, float ty, float s, float rotation, float cx = 0, float cy = 0) {
    return makeTransform(tx, ty, s, s, cx, cy, rotation);
}

} // namespace

TEST_F(StackGeometryTest, CoordinateRoundTrips) {
    Layer* layer = addPaint();
    // The fraction is cut toward zero, so -2.5 becomes -2 and not -3.
    layer->setOffset(7.8f, -2.5f); // integer offset (7, -2)
    stack->originX = 5;
    stack->originY = -3;
    const CanvasTransform transforms[] = {view(0, 0, 1, 0), view(12, -4, 2, 0),
                                          view(3, 9, 0.5f, 30, 40, 20)};
    for (const CanvasTransform& t : transforms) {
        SCOPED_TRACE(t.rotation);
        stack->transform = t;
        for (auto [px, py] : {std::pair{0.0f, 0.0f}, {13.5f, -8.25f}, {-100.0f, 250.0f}}) {
            float x = px, y = py;
            stack->viewToStack(&x, &y);
            stack->stackToView(&x, &y);
            // Only near equality can be asked for, since scaling and rotating forth and back
            // leaves rounding errors.
            EXPECT_NEAR(x, px, 1e-3f);
            EXPECT_NEAR(y, py, 1e-3f);
            x = px;
            y = py;
            stack->viewToLayer(&x, &y, 1);
            stack->layerToView(&x, &y, 1);
            EXPECT_NEAR(x, px, 1e-3f);
            EXPECT_NEAR(y, py, 1e-3f);
        }
    }
    // At the identity, layer coordinates are view minus origin minus the
    // integer offset.
    stack->transform.reset();
    float x = 20, y = 20;
    stack->viewToLayer(&x, &y, 1);
    EXPECT_EQ(x, 20.0f - 5 - 7);
    EXPECT_EQ(y, 20.0f + 3 + 2);
    x = y = 0;
    stack->viewToStack(&x, &y);
    EXPECT_EQ(x, -5.0f);
    EXPECT_EQ(y, 3.0f);
}

TEST_F(StackGeometryTest, CanvasBoundsAndTheStampClip) {
    stack->originX = 2;
    stack->originY = 1;
    // Without a paint chain only the bounds change.
    EXPECT_EQ(stack->getCanvasBounds(), ImageBox(-2, -1, 0, core.viewWidth, core.viewHeight, 1));

    Layer* layer = addPaint();
    layer->setOffset(10.5f, -20.7f);
    stack->paintOps = ResourceRef<PaintOps>(new PaintOps(layer->colorImage.get(), 1));
    stack->updateCanvasBounds();
    PaintOps* first = stack->paintOps->implementation;
    ASSERT_NE(first, nullptr);
    // (-2 - 256 - 10.5, -1 - 256 + 20.7) truncated.
    EXPECT_EQ(first->stampClip, ImageBox(-268, -236, 0, 24 + 512, 16 + 512, 1));
    // The clip goes to the implementation; the outer PaintOps keeps its wide one.
    EXPECT_EQ(stack->paintOps->stampClip, ImageBox(-2000, -2000, 0, 4000, 4000, 1));

    // The canvas box: mapped through the view and cut to the display.
    stack->originX = stack->originY = 0;
    stack->transform = view(-4, 0, 2, 0);
    ImageBox box;
    stack->getCanvasBox(&box);
    // (0, 0, 24, 16) doubled and moved by 4, cut to the 40 x 30 screen.
    EXPECT_EQ(box, ImageBox(4, 0, 0, 36, 30, 1));

    // The canvas in a layer's coordinates.
    stack->originX = 1;
    stack->originY = 2;
    stack->canvasBoxInLayer(&box, layer->handle);
    // Here the whole-pixel offset (10, -20) is used: -1 - 10 = -11 and -2 + 20 = 18.
    EXPECT_EQ(box, ImageBox(-11, 18, 0, core.viewWidth, core.viewHeight, 1));
    stack->canvasBoxInLayer(&box, 987654321);
    // For an unknown handle the old content of the box is overwritten with zeros, depth included.
    EXPECT_EQ(box, ImageBox(0, 0, 0, 0, 0, 0));
}

TEST_F(StackGeometryTest, LayerAndContentBounds) {
    Layer* a = addPaint();
    Layer* b = addPaint();
    fillBox(a->colorImage.get(), ImageBox(1, 2, 0, 3, 4, 1), 0xFFFFFFFFu);
    fillBox(b->colorImage.get(), ImageBox(10, 10, 0, 2, 2, 1), 0xFFFFFFFFu);
    b->setOffset(5, 5);
    int32_t x, y, w, h;
    stack->getLayerBounds(&x, &y, &w, &h, true, 2, true, false);
    // The layer's own pixels start at 10 and its offset adds 5. The next call, with its flags
    // false, leaves the offset out and gives 10.
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 15);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    stack->getLayerBounds(&x, &y, &w, &h, false, 2, false, false);
    EXPECT_EQ(x, 10);
    stack->getLayerBounds(&x, &y, &w, &h, false, 9, true, false);
    // The bitwise or is 0 only if all four values are 0. There is no layer at position 9.
    EXPECT_EQ(x | y | w | h, 0);

    ImageBox content;
    stack->getVisibleContentBounds(&content);
    // The union of x 1 to 3 with 15 to 16, and of y 2 to 5 with 15 to 16: 16 wide and 15 high.
    EXPECT_EQ(content, ImageBox(1, 2, 0, 16, 15, 1));
    // So low an opacity counts as invisible, and the layer drops out of the bounds.
    b->opacity = 0.002f;
    stack->getVisibleContentBounds(&content);
    EXPECT_EQ(content, ImageBox(1, 2, 0, 3, 4, 1));
    a->visible = false;
    stack->getVisibleContentBounds(&content);
    // With nothing visible the box is empty but keeps depth 1, unlike the all-zero box for an
    // unknown handle.
    EXPECT_EQ(content, ImageBox(0, 0, 0, 0, 0, 1));
}

TEST_F(StackGeometryTest, TrimsKeepTheCanvasAndItsMargin) {
    const int32_t w = core.viewWidth;
    Layer* layer = addPaint();
    ilImage* color = layer->colorImage.get();
    // Reaches 400 pixels past the canvas on both sides, beyond the 256 pixel margin, so that the
    // trim has something to cut at either end.
    fillBox(color, ImageBox(-400, -10, 0, 800 + w, 20, 1), 0xFF0000FFu);
    fillBox(layer->stencilImage.get(), ImageBox(-400, 0, 0, 800 + w, 1, 1), 17);
    stack->trimLayerToCanvas(layer->handle);
    EXPECT_EQ(pixelAt(color, -256, 0), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(color, -257, 0), 0u);
    EXPECT_EQ(pixelAt(color, w + 255, 0), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(color, w + 256, 0), 0u);
    // Trimmed stencil pixels read 255, not 0 as in the colour image.
    EXPECT_EQ(pixelAt(layer->stencilImage.get(), -257, 0), 255u);
    EXPECT_EQ(pixelAt(layer->stencilImage.get(), -256, 0), 17u);
    EXPECT_EQ(dataBox(color).x, -256);

    // The clip moves the pixels by the offset first and keeps the canvas
    // exactly.
    layer->setOffset(3, 0);
    stack->clipLayerToCanvas(layer->handle);
    EXPECT_EQ(layer->offsetX, 0.0f);
    EXPECT_EQ(pixelAt(color, 0, 0), 0xFF0000FFu);
    // Row 9 is the last one painted, since the fill covers y -10 to 9. Row -1 was painted too, so
    // its 0 below comes from the clip.
    EXPECT_EQ(pixelAt(color, w - 1, 9), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(color, -1, 0), 0u);
    EXPECT_EQ(pixelAt(color, w, 0), 0u);
    EXPECT_EQ(pixelAt(color, 0, -1), 0u);

    // Handles that name no layer change nothing.
    stack->trimLayerToCanvas(123456789);
    stack->clipLayerToCanvas(123456789);
}

TEST_F(StackGeometryTest, OriginFoldsIntoTheLayerOffsets) {
    Layer* layer = addPaint(0x1);
    layer->setOffset(1.7f, 0.2f);
    stack->originX = 3;
    stack->originY = -2;
    stack->bakeOriginIntoLayers();
    // The offset 1.7 is cut to 1 before the origin 3 is added, and 0.2 to 0 before -2. The origin
    // then has to become 0, or it would count twice.
    EXPECT_EQ(layer->offsetX, 4.0f);
    EXPECT_EQ(layer->offsetY, -2.0f);
    EXPECT_EQ(stack->originX, 0);
    EXPECT_EQ(stack->originY, 0);
}

TEST_F(StackGeometryTest, DirtyAndPendingBoxes) {
    stack->addDirtyRegion(ImageBox(3, 4, 0, 5, 6, 1));
    EXPECT_EQ(stack->dirtyBox, ImageBox(3, 4, 0, 5, 6, 1));
    stack->addDirtyRegion(ImageBox(10, 0, 0, 2, 2, 1));
    // The union spans x 3 to 11 and y 0 to 9.
    EXPECT_EQ(stack->dirtyBox, ImageBox(3, 0, 0, 9, 10, 1));
    stack->addViewDirtyRegion(ImageBox(1, 1, 0, 1, 1, 1));
    EXPECT_EQ(stack->viewDirtyBox, ImageBox(1, 1, 0, 1, 1, 1));
    stack->clearDirty();
    EXPECT_EQ(stack->dirtyBox, ImageBox(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(stack->viewDirtyBox, ImageBox(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(*stack->setDirtyBox(1, 2, 3, 4, 5, 6), ImageBox(1, 2, 3, 4, 5, 6));

    struct Case {
        float scale;
        // The growth agrees with half of 1 / scale taken up to a whole pixel: 1.67 gives 2 and 2.5
        // gives 3. From scale 1 upward one pixel remains.
        int32_t grow;
    } cases[] = {{0.3f, 2}, {0.2f, 3}, {1.0f, 1}, {2.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // Flushing adds to the dirty box, so the previous case's box must go first. An all-zero
        // box counts as empty and does not pull the union to the origin.
        stack->setDirtyBox(0, 0, 0, 0, 0, 0);
        stack->transform = view(0, 0, c.scale, 0);
        stack->setPendingBox(ImageBox(10, 20, 0, 5, 5, 1));
        stack->flushPendingBox();
        EXPECT_EQ(stack->dirtyBox,
                  ImageBox(10 - c.grow, 20 - c.grow, 0, 5 + 2 * c.grow, 5 + 2 * c.grow, 1));
        // Flushing keeps the pending box; only clearPendingBox empties it.
        EXPECT_EQ(stack->getPendingBox(), ImageBox(10, 20, 0, 5, 5, 1));
    }
    // An empty pending box leaves the dirty box as it was.
    stack->setDirtyBox(1, 1, 0, 2, 2, 1);
    // A width of 0 is enough to make the box empty, whatever the height.
    stack->setPendingBox(ImageBox(50, 50, 0, 0, 5, 1));
    stack->flushPendingBox();
    EXPECT_EQ(stack->dirtyBox, ImageBox(1, 1, 0, 2, 2, 1));
    stack->clearPendingBox();
    EXPECT_EQ(stack->getPendingBox(), ImageBox(0, 0, 0, 0, 0, 0));
    // A zero scale grows by one pixel only.
    stack->transform = view(0, 0, 0, 0);
    stack->setDirtyBox(0, 0, 0, 0, 0, 0);
    stack->setPendingBox(ImageBox(0, 0, 0, 1, 1, 1));
    stack->flushPendingBox();
    EXPECT_EQ(stack->dirtyBox, ImageBox(-1, -1, 0, 3, 3, 1));
}

TEST_F(StackGeometryTest, ViewRedrawsGoToTheHost) {
    stack->scheduleViewRedraw(30);
    stack->cancelViewRedraw();
    EXPECT_EQ(core.redrawRequests, std::vector<int32_t>{30});
    EXPECT_EQ(core.redrawCancels, 1);
    EXPECT_TRUE(stack->viewAcceptsUpdates());
    // A host without this callback is taken as not accepting updates.
    core.table.viewCanRedraw = nullptr;
    EXPECT_FALSE(stack->viewAcceptsUpdates());
}

TEST_F(StackGeometryTest, ScreenBufferOutlivesTheStacksMove) {
    EXPECT_EQ(stack->getDisplayWidth(), core.screenWidth);
    ilImageRef old(stack->makeScreenBufferImage());
    ASSERT_TRUE(old);
    EXPECT_EQ(old->getWidth(), core.screenWidth);
    // Kept only to compare addresses and see whether the block was replaced.
    ScreenBuffer* first = LayerStack::screenBuffer.get();

    // Same size: the block stays.
    stack->updateScreenBuffer();
    EXPECT_EQ(LayerStack::screenBuffer.get(), first);

    // A new screen size moves the stacks to a new block; the image laid
    // over the old block still reads and writes it.
    core.screenWidth = 50;
    stack->updateScreenBuffer();
    EXPECT_NE(LayerStack::screenBuffer.get(), first);
    EXPECT_EQ(LayerStack::screenWidth, 50);
    fillBox(old.get(), ImageBox(0, 0, 0, 40, 30, 1), 0xFFABCDEFu);
    EXPECT_EQ(pixelAt(old.get(), 39, 29), 0xFFABCDEFu);
    ilImageRef fresh(stack->makeScreenBufferImage());
    EXPECT_EQ(fresh->getWidth(), 50);
    // The new block starts zeroed, and the write through the old image did not reach it.
    EXPECT_EQ(pixelAt(fresh.get(), 39, 29), 0u);

    // A host buffer larger than the screen gives an image cut to the block.
    stack->hasHostBuffer = true;
    stack->hostBufferWidth = 1000;
    stack->hostBufferHeight = 10;
    ilImageRef cut(stack->makeScreenBufferImage());
    // The width is the smaller of 1000 and 50, the height the smaller of 10 and the screen's 30.
    EXPECT_EQ(cut->getWidth(), 50);
    EXPECT_EQ(cut->getHeight(), 10);
    core.screenWidth = 60;
    stack->updateScreenBuffer(); // a host buffer is bound: nothing changes
    EXPECT_EQ(LayerStack::screenWidth, 50);
}

TEST_F(StackGeometryTest, RotatedRegionCopies) {
    // A source with a diagonal so that any turn shows.
    ilImageRef source(new ilSmartImage(zeroPixelRGBA));
    for (int32_t i = 0; i < 16; ++i)
        fillBox(source.get(), ImageBox(i + 4, i + 4, 0, 1, 1, 1), 0xFFFFFFFFu);
    auto copy = [&](float angle, float squash) {
        ilImageRef out;
        RotatedRegionCopy r;
        r.out = &out;
        r.source = source.get();
        r.sourceX = 4;
        r.sourceY = 4;
        r.width = 16;
        r.height = 16;
        r.angle = angle;
        r.squash = squash;
        EXPECT_EQ(LayerStack::copyRegionRotated(r), &out);
        return out;
    };
    // The copy's (0, 0) is the source's (4, 4), the corner of the requested region.
    auto sameAsSource = [&](const ilImageRef& image) {
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                if (pixelAt(image.get(), x, y) != pixelAt(source.get(), x + 4, y + 4))
                    return false;
        return true;
    };

    // 1.4 degrees snaps to 0: a plain copy.
    ilImageRef plain = copy(1.4f, 1.0f);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getWidth(), 16);
    EXPECT_EQ(plain->getChannels(), 4);
    EXPECT_TRUE(sameAsSource(plain));
    EXPECT_TRUE(sameAsSource(copy(-1.4f, 1.0f)));
    // 1.5 snaps to 3: the diagonal moves.
    ilImageRef turned = copy(45.0f, 1.0f);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->getWidth(), 16);
    EXPECT_FALSE(sameAsSource(turned));
    EXPECT_FALSE(sameAsSource(copy(1.5f, 1.0f)));
    // A squash stretches about the middle row.
    ilImageRef squashed = copy(0.0f, 0.5f);
    ASSERT_TRUE(squashed);
    EXPECT_FALSE(sameAsSource(squashed));
    // (8, 8) lies on the diagonal in the middle row, which the stretch leaves in place.
    EXPECT_NE(pixelAt(squashed.get(), 8, 8), 0u);

    // Nothing to make: null.
    ilImageRef none;
    RotatedRegionCopy empty;
    empty.out = &none;
    // A width of 0 is enough for out to stay null.
    empty.width = 0;
    LayerStack::copyRegionRotated(empty);
    EXPECT_FALSE(none);
}
