/*
 * Checks how the paint manager turns stack state into what the view shows: it stores pan, zoom and
 * rotation, maps points both ways, gathers dirty boxes and spends them on a redraw, a host repaint
 * or, under a hold, nothing. SetUp gives each test one stack with one layer, and many calls pass
 * -2 where a handle would go, which reaches the current stack. Results are read from the stack's
 * own fields and from the host's counters and view pixels; image requests and presented frames are
 * compared with counts noted just before the redraw.
 */
#include "Components/PaintCore/Manager/PaintManager.h"

#include <random>

#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "ManagerTestSupport.h"

using namespace managertest;

namespace {

constexpr uint32_t kViewRed = 0xff0000ffu;

class PaintManagerView : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        handle = newStack();
        stack = manager.getStack(handle);
        layer = addLayer(stack, makeLayer(0x1));
    }

    // One scale serves both axes. update() has to come after the last field is set, so that
    // whatever it works out belongs to these values and not to the reset ones.
    CanvasTransform transform(float tx, float ty, float s, float cx, float cy, float rotation) {
        CanvasTransform t;
        t.reset();
        t.tx = tx;
        t.ty = ty;
        t.sx = t.sy = s;
        t.cx = cx;
        t.cy = cy;
        t.rotation = rotation;
        t.update();
        return t;
    }

    int32_t handle = -1;
    LayerStack* stack = nullptr;
    Layer* layer = nullptr;
};

} // namespace

TEST_F(PaintManagerView, SetStackTransformRoundsThePanHalfAwayFromZero) {
    // The cases tell rounding rules apart: for 2.5 half-to-even would give 2, and for -2.5 adding
    // a half and taking the floor would give -2. -0.4 may come back as negative zero, which still
    // compares equal to 0.
    const struct {
        float in, out;
    } cases[] = {{2.5f, 3}, {-2.5f, -3}, {2.4999f, 2}, {-0.4f, 0}, {7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        manager.setStackTransform(transform(c.in, c.in, 2, 5, 6, 30), -2);
        const CanvasTransform* t = manager.getStackTransform(-2);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->tx, c.out);
        EXPECT_EQ(t->ty, c.out);
        EXPECT_EQ(t->sx, 2);
        EXPECT_EQ(t->cx, 5);
        EXPECT_EQ(t->rotation, 30);
    }
    EXPECT_TRUE(stack->viewChanged);
}

TEST_F(PaintManagerView, ViewAndLayerPointsRoundTripUnderARotation) {
    layer->setOffset(11, -7);
    manager.setStackOrigin(4, 9, -2);
    std::mt19937 random(29);
    // The fixed seed makes a failure repeatable with the same build. Pans are cut to whole
    // numbers, which the rounding in setStackTransform leaves as they are, so the traced values
    // are the ones in use.
    std::uniform_real_distribution<float> coordinate(-500, 500);
    std::uniform_real_distribution<float> angle(-180, 180);
    for (int i = 0; i < 50; ++i) {
        const CanvasTransform t =
            transform(float(int(coordinate(random))), float(int(coordinate(random))), 1.5f,
                      coordinate(random), coordinate(random), angle(random));
        manager.setStackTransform(t, -2);
        const float x0 = coordinate(random), y0 = coordinate(random);
        float x = x0, y = y0;
        manager.viewToLayer(&x, &y, -2, -2);
        manager.layerToView(&x, &y, -2, -2);
        SCOPED_TRACE(testing::Message() << "rotation " << t.rotation << " centre " << t.cx << ", "
                                        << t.cy << " point " << x0 << ", " << y0);
        // The slack absorbs float error: with coordinates, centres and pans up to 500 each and a
        // scale of 1.5, the point passes through values where neighbouring floats lie about 0.0001
        // apart.
        EXPECT_NEAR(x, x0, 0.02f);
        EXPECT_NEAR(y, y0, 0.02f);
    }
    // Without a stack a point is left alone.
    float x = 1, y = 2;
    manager.viewToLayer(&x, &y, 1, 400);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
}

TEST_F(PaintManagerView, InvalidatingOnePixelAtIdentityGivesThatPixel) {
    stack->clearDirty();
    // The flag picks the box that grows: true reaches dirtyBox, while the later call with false
    // reaches viewDirtyBox and leaves dirtyBox at its single pixel.
    manager.invalidateViewRegion(ImageBox(5, 6, 0, 1, 1, 1), true, -2);
    EXPECT_EQ(stack->dirtyBox, ImageBox(5, 6, 0, 1, 1, 1));
    manager.invalidateViewRegion(ImageBox(9, 9, 0, 2, 3, 1), false, -2);
    EXPECT_EQ(stack->viewDirtyBox, ImageBox(9, 9, 0, 2, 3, 1));
    EXPECT_EQ(stack->dirtyBox, ImageBox(5, 6, 0, 1, 1, 1));
}

TEST_F(PaintManagerView, InvalidatingUnderARotationCoversTheTurnedBox) {
    stack->clearDirty();
    manager.setStackTransform(transform(0, 0, 1, 0, 0, 90), -2);
    manager.invalidateViewRegion(ImageBox(0, 0, 0, 4, 2, 1), true, -2);
    // Position is not checked, since it depends on the sense of rotation. The exact size matters:
    // the cosine of a right angle is not quite zero in floating point, and rounding the turned
    // corners outwards could add a pixel.
    const ImageBox d = stack->dirtyBox;
    // The turned 4 x 2 box lies 2 wide and 4 high in the stack.
    EXPECT_EQ(d.nx, 2);
    EXPECT_EQ(d.ny, 4);
}

TEST_F(PaintManagerView, ReleasingWithoutAHoldMarksTheCanvasDirty) {
    stack->clearDirty();
    // A release at count 0 keeps the count at 0 and marks the whole canvas. Holds nest, so two of
    // them need two releases, and the third release below again stops at 0.
    manager.releaseStackUpdates(-2);
    EXPECT_EQ(stack->displayHold, 0);
    EXPECT_EQ(stack->dirtyBox, stack->getCanvasBounds());

    manager.holdStackUpdates(-2);
    manager.holdStackUpdates(-2);
    EXPECT_EQ(stack->displayHold, 2);
    manager.releaseStackUpdates(-2);
    EXPECT_EQ(stack->displayHold, 1);
    manager.releaseStackUpdates(-2);
    manager.releaseStackUpdates(-2);
    EXPECT_EQ(stack->displayHold, 0);
}

TEST_F(PaintManagerView, RedrawCompositesTheDirtyBoxAndPresentsIt) {
    fillBox(layer->colorImage.get(), ImageBox(2, 3, 0, 4, 4, 1), kViewRed);
    stack->clearDirty();
    // The paint covers x 2 to 5 and y 3 to 6, the dirty box 0 to 7 both ways. So (3, 4) is
    // painted, (7, 7) is redrawn without paint, and (20, 20) is never written.
    manager.addDirtyRegion(ImageBox(0, 0, 0, 8, 8, 1), -2);
    const int32_t asks = host.viewImageAsks, presented = host.presented;
    manager.redrawCurrentStack();
    EXPECT_EQ(host.viewPixel(3, 4), kViewRed);
    EXPECT_EQ(host.viewPixel(7, 7), 0xffffffffu) << "the paper";
    EXPECT_EQ(host.viewPixel(20, 20), 0u) << "outside the dirty box";
    EXPECT_GT(host.viewImageAsks, asks);
    EXPECT_EQ(host.presented, presented + 1);
    EXPECT_TRUE(stack->dirtyBox.isEmpty()) << "cleared after display";
    EXPECT_EQ(host.repaints, 0);
}

TEST_F(PaintManagerView, WhileHeldNothingIsComposited) {
    fillBox(layer->colorImage.get(), ImageBox(2, 3, 0, 4, 4, 1), kViewRed);
    manager.holdStackUpdates(-2);
    manager.addDirtyRegion(ImageBox(0, 0, 0, 8, 8, 1), -2);
    const int32_t presented = host.presented;
    manager.redrawCurrentStack();
    EXPECT_EQ(host.viewPixel(3, 4), 0u);
    EXPECT_EQ(host.presented, presented);
}

TEST_F(PaintManagerView, AHostThatDrawsIsAskedToRepaint) {
    // With the host drawing, a redraw only raises the repaint count: no view image is requested,
    // nothing is presented, and the view pixel stays 0 although the layer is painted.
    manager.setStackDisplayMode(-2, true, true);
    EXPECT_TRUE(manager.getStackHostDraws(-2));
    manager.addDirtyRegion(ImageBox(0, 0, 0, 8, 8, 1), -2);
    fillBox(layer->colorImage.get(), ImageBox(2, 3, 0, 4, 4, 1), kViewRed);
    const int32_t asks = host.viewImageAsks, presented = host.presented;
    manager.redrawCurrentStack();
    EXPECT_EQ(host.repaints, 1);
    EXPECT_EQ(host.viewImageAsks, asks);
    EXPECT_EQ(host.presented, presented);
    EXPECT_EQ(host.viewPixel(3, 4), 0u);

    host.updatesHeld = true;
    manager.redrawCurrentStack();
    EXPECT_EQ(host.repaints, 1) << "the views hold their updates";
    host.updatesHeld = false;
}

TEST_F(PaintManagerView, FlushTakesThePendingPaintBox) {
    stack->clearDirty();
    stack->setPendingBox(ImageBox(10, 10, 0, 2, 2, 1));
    manager.setStackDisplayMode(-2, false, false);
    manager.flushPendingPaint();
    // The pending box is taken with a margin of one pixel on each side: 10 - 1 = 9 for the corner
    // and 2 + 2 = 4 for the size. Clearing the dirty box first keeps other regions out of this
    // result.
    EXPECT_EQ(stack->dirtyBox, ImageBox(9, 9, 0, 4, 4, 1));
    EXPECT_TRUE(stack->getPendingBox().isEmpty());
}

TEST_F(PaintManagerView, EndingARedrawPerformsAScheduledProxyExit) {
    stack->addDirtyRegion(ImageBox(0, 0, 0, 4, 4, 1));
    manager.setStackRedrawAll(-2);
    manager.scheduleProxyExit(-2);
    manager.endStackRedraw(-2);
    EXPECT_TRUE(stack->dirtyBox.isEmpty());
    EXPECT_FALSE(stack->viewChanged);
    EXPECT_FALSE(manager.isProxyExitPending());
}

TEST_F(PaintManagerView, CanvasAndDisplayBoxesComeFromTheView) {
    int32_t x = 1, y = 1, w = 0, h = 0;
    manager.getCanvasBounds(&x, &y, &w, &h, -2);
    EXPECT_EQ(w, host.viewWidth);
    EXPECT_EQ(h, host.viewHeight);
    EXPECT_EQ(manager.getStackDisplayBox(-2),
              ImageBox(0, 0, 0, host.viewWidth, host.viewHeight, 1));
    layer->setOffset(3, 2);
    ImageBox inLayer;
    // The canvas is given in the layer's own coordinates, so an offset of (3, 2) puts the canvas
    // corner at (-3, -2).
    manager.getLayerPaintBounds(&inLayer, layer->handle);
    EXPECT_EQ(inLayer.x, -3);
    EXPECT_EQ(inLayer.y, -2);

    // No stack has handle 77. Width and height still hold the view's size from the first call, so
    // a zero sum shows they were overwritten.
    manager.getCanvasBounds(&x, &y, &w, &h, 77);
    EXPECT_EQ(w + h + x + y, 0);
}

TEST_F(PaintManagerView, RenderedImageHoldsTheWholeCanvas) {
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 2, 2, 1), kViewRed);
    ilImageRef image = manager.renderStackImage(-2, false);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), host.viewWidth);
    EXPECT_EQ(pixelAt(image.get(), 1, 1), kViewRed);
    EXPECT_FALSE(manager.renderStackImage(99, false));
}
