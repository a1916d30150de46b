/*
 * Tests painting that must not reach the layers for good, along with other work that meets a
 * running proxy. previewDab() puts the current layer into a proxy, paints on a working copy and
 * leaves an exit pending; endStackRedraw() for that same stack then restores the layer's own
 * images. Further tests cover the checkerboard, the fill object kept by a stack, view changes
 * during a proxy and boxes in the selection mask. Results are read from pixels, from the host's
 * repaint count and from a counter of proxy exits.
 */
#include "Components/PaintCore/Manager/PaintManager.h"

#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Layers/LayerFillOperation.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "UndoTestSupport.h"

using namespace managertest;

namespace {

// Pixels hold alpha in the top byte and red in the lowest. Black and white read the same whichever
// way the colour bytes are ordered.
constexpr uint32_t kOpaqueBlack = 0xff000000u;
constexpr uint32_t kOpaqueWhite = 0xffffffffu;

// Supplies a 64 x 48 view, one stack with one layer and an opaque red brush. Red makes it visible
// when a dab takes its colour from somewhere other than the brush.
class PaintManagerProxyView : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        host.resizeView(64, 48);
        handle = newStack();
        stack = manager.getStack(handle);
        layer = addLayer(stack, makeLayer(0x1));
        PaintParams params;
        params.color = ktColor(1, 0, 0, 1);
        // Equal minimum and maximum give the brush one radius and one opacity, so the pixel checks
        // do not depend on how a dab varies them.
        params.radiusMin = params.radiusMax = 3;
        params.opacityMin = params.opacityMax = 1;
        manager.setPaintParams(params, true);
    }

    /// A proxy of mode 0 over the layers at the positions, its end counted.
    void enterProxy(std::vector<int32_t> positions, int32_t mode = 0) {
        ProxyOptions options;
        options.mode = mode;
        // Connected before the proxy starts, so that no exit can go uncounted.
        ktRTB::connect(*options.exitSignal,
                       ktRTB::makeFunction(this, &PaintManagerProxyView::onExit), tracking);
        stack->enterProxy(&options, int32_t(positions.size()), positions.data());
    }
    void onExit(int32_t, int32_t*) { ++proxyExits; }

    static uint8_t alpha(uint32_t pixel) { return uint8_t(pixel >> 24); }
    // Compares x and y alone and ignores depth. Touching edges count as inside, so a box contains
    // itself.
    static bool contains(const ImageBox& outer, const ImageBox& inner) {
        return inner.x >= outer.x && inner.y >= outer.y &&
               inner.x + inner.nx <= outer.x + outer.nx && inner.y + inner.ny <= outer.y + outer.ny;
    }

    int32_t handle = -1;
    LayerStack* stack = nullptr;
    Layer* layer = nullptr;
    int32_t proxyExits = 0;
    ktRTB::Signal tracking;
};

} // namespace

// ---------------------------------------------------------------------------
// Hover preview dab

TEST_F(PaintManagerProxyView, APreviewDabShowsInAProxyUntilTheRedrawEnds) {
    // Taken before the dab, because during the proxy the layer's image pointer leads to the
    // working copy.
    ilImage* own = layer->colorImage.get();
    manager.previewDab(20, 20, 4, 1, 1, 0);

    ASSERT_TRUE(stack->isInProxy());
    EXPECT_TRUE(layer->proxyActive);
    EXPECT_EQ(stack->proxyOptions.mode, 1);
    EXPECT_GT(alpha(pixelAt(layer->colorImage.get(), 20, 20)), 200) << "the working copy";
    EXPECT_EQ(pixelAt(own, 20, 20), 0u) << "the layer's own image";
    // The previewing state has ended by the time previewDab() returns. What remains is the pending
    // exit, which keeps the dab visible until the redraw is over.
    EXPECT_FALSE(manager.isPreviewingDab());
    EXPECT_TRUE(manager.isProxyExitPending());
    EXPECT_TRUE(stack->hostDraws) << "the host draws the preview";
    EXPECT_EQ(host.repaints, 1);
    // A preview is no edit, so the undo list must stay empty.
    EXPECT_EQ(list->count(), 0) << "nothing recorded";
    EXPECT_TRUE(handed.empty());

    // The end of the host's redraw removes the dab.
    manager.endStackRedraw(-2);
    EXPECT_FALSE(stack->isInProxy());
    EXPECT_FALSE(manager.isProxyExitPending());
    EXPECT_EQ(layer->colorImage.get(), own);
    EXPECT_EQ(pixelAt(own, 20, 20), 0u);
    // Covers the whole image, where the pixel check above sees a single point.
    EXPECT_TRUE(imageDataBounds(own).isEmpty());
}

TEST_F(PaintManagerProxyView, ADabLeavesOnlyAtTheEndOfItsOwnStacksRedraw) {
    // Another view (a brush preview) with a stack of its own redraws while
    // the dab waits; then, with that stack current, once more.
    const struct {
        const char* name;
        bool otherCurrent;
    } cases[] = {{"the document current", false}, {"the preview current", true}};
    // Both rounds end three redraws: the other stack's, the current one's through -2, and the
    // document's. In the first round -2 is the document, so the dab goes at the second call. In
    // the second round -2 is the preview stack, so it stays until the third.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager.setCurrentStack(handle);
        manager.previewDab(20, 20, 4, 1, 1, 0);
        ASSERT_TRUE(stack->isInProxy());
        const int32_t other = newStack();
        ASSERT_GE(other, 0);
        // Creating a stack makes it current, so the intended current stack has to be chosen
        // explicitly here.
        manager.setCurrentStack(c.otherCurrent ? other : handle);
        manager.endStackRedraw(other);
        EXPECT_TRUE(stack->isInProxy()) << "the document's dab waits for its own redraw";
        EXPECT_TRUE(manager.isProxyExitPending());
        manager.endStackRedraw(-2);
        EXPECT_EQ(stack->isInProxy(), c.otherCurrent) << "the current stack's redraw";
        manager.endStackRedraw(handle);
        EXPECT_FALSE(stack->isInProxy());
        EXPECT_FALSE(manager.isProxyExitPending());
        EXPECT_EQ(pixelAt(layer->colorImage.get(), 20, 20), 0u) << "the dab is gone";
        // Makes the document current before the other stack is deleted, and so that the next
        // round's dab lands on it again.
        manager.setCurrentStack(handle);
        manager.deleteStack(other);
    }
}

TEST_F(PaintManagerProxyView, AnExitWhoseStackWentIsDropped) {
    const int32_t other = newStack();
    addLayer(manager.getStack(other), makeLayer(0x1));
    // The new stack is current, so the dab and its pending exit belong to it and not to the
    // fixture's stack.
    manager.previewDab(20, 20, 4, 1, 1, 0);
    ASSERT_TRUE(manager.isProxyExitPending());
    ASSERT_EQ(manager.proxyExitHandle, other);
    manager.setCurrentStack(handle);
    manager.deleteStack(other);
    // The handle waiting for its exit no longer has a stack. The next redraw to end, though it is
    // for a different stack, drops the request.
    manager.endStackRedraw(handle);
    EXPECT_FALSE(manager.isProxyExitPending());
}

TEST_F(PaintManagerProxyView, TheNextDabRedrawsWhereTheLastOneWas) {
    manager.previewDab(10, 10, 3, 1, 1, 0);
    const ImageBox first = stack->dirtyBox;
    ASSERT_FALSE(first.isEmpty());
    // The centre at 10 with two pixels on each side spans 8 to 12, hence a box of 5 x 5 from 8.
    EXPECT_TRUE(contains(first, ImageBox(8, 8, 0, 5, 5, 1)));
    manager.endStackRedraw(-2);
    // The redraw has emptied the dirty box. The first dab's area must therefore be remembered
    // elsewhere to appear in the second box, or the old dab would stay on screen.
    ASSERT_TRUE(stack->dirtyBox.isEmpty());

    manager.previewDab(40, 30, 3, 1, 1, 0);
    const ImageBox both = stack->dirtyBox;
    // One pixel more on every side: the corner moves by -1 and the extents grow by 2.
    const ImageBox firstGrown(first.x - 1, first.y - 1, 0, first.nx + 2, first.ny + 2, 1);
    EXPECT_TRUE(contains(both, firstGrown));
    EXPECT_TRUE(contains(both, ImageBox(38, 28, 0, 5, 5, 1)));
    manager.endStackRedraw(-2);
}

TEST_F(PaintManagerProxyView, NoDabWhereAStrokeCouldNotPaint) {
    const struct {
        const char* name;
        bool locked, hidden, smear, stroking;
    } cases[] = {{"locked", true, false, false, false},
                 {"hidden", false, true, false, false},
                 {"smear", false, false, true, false},
                 {"during a stroke", false, false, false, true}};
    // Each row sets one obstacle and clears it again at the end, so no row is refused because of
    // an earlier one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layer->locked = c.locked;
        layer->visible = !c.hidden;
        manager.paintParams.useTargetSource = c.smear;
        if (c.stroking)
            manager.beginStroke();
        manager.previewDab(20, 20, 4, 1, 1, 0);
        EXPECT_FALSE(stack->isInProxy());
        EXPECT_FALSE(manager.isProxyExitPending());
        // The host's count runs on across the rows, so zero here also covers the rows before.
        EXPECT_EQ(host.repaints, 0);
        if (c.stroking)
            manager.endStroke();
        layer->locked = false;
        layer->visible = true;
        manager.paintParams.useTargetSource = false;
    }
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 20, 20), 0u);
}

TEST_F(PaintManagerProxyView, APreviewDabEndsTheProxyThatRuns) {
    Layer* other = addLayer(stack, makeLayer(0x1));
    // Adding a layer makes it current. Going back to the first one puts the running proxy on a
    // layer that is not the one the dab will use.
    stack->setCurrentLayer(stack->positionOf(layer), false, false);
    ASSERT_EQ(stack->currentLayer, layer);
    enterProxy({stack->positionOf(other)});
    ASSERT_TRUE(other->proxyActive);

    manager.previewDab(20, 20, 4, 1, 1, 0);
    // The old proxy must end before the new one begins, and its exit signal still fires. Otherwise
    // its owner would not learn that its layers were restored.
    EXPECT_EQ(proxyExits, 1) << "the running proxy ended first";
    EXPECT_FALSE(other->proxyActive);
    EXPECT_TRUE(layer->proxyActive) << "only the current layer is proxied";
    EXPECT_EQ(stack->proxyLayerCount, 1);
    manager.endStackRedraw(-2);
}

TEST_F(PaintManagerProxyView, OnlyTheCurrentStackTurnsToHostDrawing) {
    const int32_t other = newStack();
    // The second stack became current when it was made. It now serves as the bystander whose
    // drawing mode must not change.
    manager.setCurrentStack(handle);
    ASSERT_EQ(other, 1);
    manager.previewDab(20, 20, 4, 1, 1, 0);
    EXPECT_TRUE(stack->hostDraws);
    EXPECT_FALSE(manager.getStackHostDraws(other));
    manager.endStackRedraw(-2);
}

TEST_F(PaintManagerProxyView, ADabInBlurModePaintsFromARebuiltFilterSource) {
    // The green square covers 16 to 31 both ways, so the dab at 24, 24 lies well inside it.
    fillBox(layer->colorImage.get(), ImageBox(16, 16, 0, 16, 16, 1), 0xff00ff00u);
    manager.setBlurMode(true, true);
    ASSERT_TRUE(stack->paintSourceImage);
    // Kept for its address alone, to compare with the image after the rebuild.
    ilImage* built = stack->paintSourceImage.get();
    // Set by hand to ask for a fresh filter source. previewDab() must act on the flag and clear
    // it, as a real first stroke would.
    manager.firstStrokeSinceInit = true;

    manager.previewDab(24, 24, 4, 1, 1, 0);
    EXPECT_FALSE(manager.firstStrokeSinceInit);
    EXPECT_NE(stack->paintSourceImage.get(), built) << "rebuilt before the dab";
    Stamp* stamp = manager.getStamp();
    EXPECT_EQ(stamp->sourceMode(), 2);
    ASSERT_NE(stamp->paintSource(), nullptr);
    // Painted from the green source, not in the brush's red.
    const uint32_t dab = pixelAt(layer->colorImage.get(), 24, 24);
    // The lowest byte is red, so zero here rules out the brush colour, and the next byte shows the
    // green of the source.
    EXPECT_EQ(dab & 0xffu, 0u);
    EXPECT_GT((dab >> 8) & 0xffu, 200u);
    manager.endStackRedraw(-2);
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 24, 24), 0xff00ff00u);
}

TEST_F(PaintManagerProxyView, ADabOnAStencilShapeModePaintsTheStencil) {
    // The stencil has to exist before its pointer is taken, since the test later checks that this
    // very image comes back.
    layer->ensureStencil();
    ilImage* own = layer->stencilImage.get();
    fillBox(own, ImageBox(0, 0, 0, 64, 48, 1), 0);
    // Read back after the fill, so the test does not rely on how the stencil's format stores the
    // value.
    const uint32_t closed = pixelAt(own, 20, 20);
    manager.setShapeMode(3);
    manager.previewDab(20, 20, 4, 1, 1, 0);
    // In this mode the proxy swaps the stencil as well, so the dab goes to a working stencil and
    // the layer's own one keeps its content.
    ASSERT_NE(layer->stencilImage.get(), own);
    EXPECT_NE(pixelAt(layer->stencilImage.get(), 20, 20), closed) << "the working stencil";
    EXPECT_EQ(pixelAt(own, 20, 20), closed);
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 20, 20), 0u);
    EXPECT_FALSE(stack->paintToStencil) << "the chain goes back to the colour image";
    manager.endStackRedraw(-2);
    manager.setShapeMode(0);
    EXPECT_EQ(layer->stencilImage.get(), own);
    EXPECT_EQ(pixelAt(own, 20, 20), closed);
}

// ---------------------------------------------------------------------------
// Checkerboard

TEST_F(PaintManagerProxyView, ACheckerboardEndsTheCurrentStacksProxyAndFillsTheGivenStack) {
    const int32_t second = newStack();
    LayerStack* other = manager.getStack(second);
    Layer* target = addLayer(other, makeLayer(0x1));
    manager.setCurrentStack(handle);
    // -2 in the list stands for the current layer, as it does in other lookups.
    enterProxy({-2});
    ASSERT_TRUE(stack->isInProxy());

    // The fill goes to the second stack, yet the proxy that ends is the current stack's. The two
    // need not be the same stack.
    manager.fillCheckerboard(10, second);
    EXPECT_FALSE(stack->isInProxy());
    EXPECT_EQ(proxyExits, 1);
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 5, 5), 0u) << "the current stack is not filled";
    // The colour follows whether x / 10 + y / 10, in whole numbers, is even. 10, 10 gives 1 + 1 =
    // 2 and is black, while 63, 35 gives 6 + 3 = 9 and is white.
    const struct {
        int32_t x, y;
        uint32_t want;
    } cases[] = {{0, 0, kOpaqueBlack},  {9, 9, kOpaqueBlack},   {10, 0, kOpaqueWhite},
                 {0, 10, kOpaqueWhite}, {10, 10, kOpaqueBlack}, {63, 35, kOpaqueWhite}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(pixelAt(target->colorImage.get(), c.x, c.y), c.want);
    }
}

TEST_F(PaintManagerProxyView, NoCheckerboardWithoutASizeOrAStack) {
    manager.fillCheckerboard(0, -2);
    manager.fillCheckerboard(8, 7);
    EXPECT_TRUE(imageDataBounds(layer->colorImage.get()).isEmpty());
    // A valid call on the same layer shows that the two calls before were refused for their
    // arguments.
    manager.fillCheckerboard(8, -2);
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 0, 0), kOpaqueBlack);
}

// ---------------------------------------------------------------------------
// The flood fill a stack keeps

namespace {

// A fill that does no work and counts its destructions. The counter is borrowed and must outlive
// the object, so the test has to drop the fill before its local counter goes away.
class CountedFill final : public LayerFillOperation {
public:
    explicit CountedFill(int32_t* destroyed) : destroyed_(destroyed) {}
    ~CountedFill() override { ++*destroyed_; }
    void fill(int32_t, int32_t, float, ilImage*) override {}
    void applyFill(const ktColor&, ilImage*) override {}
    void applyTo(ilImage*) override {}
    ImageBox getBounds() const override { return ImageBox(0, 0, 0, 0, 0, 1); }

private:
    int32_t* destroyed_;
};

} // namespace

TEST_F(PaintManagerProxyView, DroppingTheKeptFillDeletesItOnce) {
    int32_t destroyed = 0;
    // The stack takes ownership here, so the test must not delete the object itself.
    stack->fillOperation.reset(new CountedFill(&destroyed));
    manager.dropStackAuxObject(9); // no such stack
    EXPECT_EQ(destroyed, 0);
    manager.dropStackAuxObject(-2);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(stack->fillOperation, nullptr);
    // The pointer is already null, so a second drop finds nothing to delete and the count stays at
    // 1.
    manager.dropStackAuxObject(handle);
    EXPECT_EQ(destroyed, 1);
}

// ---------------------------------------------------------------------------
// The view transform and a running proxy

TEST_F(PaintManagerProxyView, ANewViewRebuildsATrimmingProxy) {
    // The same steps run for both modes. A new transform puts the layer back into the proxy and
    // rebuilds the composite in mode 0, while mode 1 leaves both as they are.
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        enterProxy({-2}, mode);
        // A listed layer that left proxy mode, and the proxy images gone.
        layer->endProxy();
        // Together with ending the layer's proxy, this leaves a proxy that is still listed but has
        // no images, so anything present afterwards was rebuilt by the transform call.
        stack->releaseProxyImages();
        CanvasTransform t;
        t.reset();
        t.tx = 4.4f;
        t.sx = t.sy = 2;
        t.update();
        manager.setStackTransform(t, -2);
        // The stored shift is a whole pixel: 4.4 becomes 4.
        EXPECT_EQ(stack->transform.tx, 4);
        EXPECT_EQ(layer->proxyActive, mode == 0);
        EXPECT_EQ(stack->proxyComposite, mode == 0);
        // Each round must leave the proxy, or the next mode would start on top of this one.
        stack->exitProxy();
    }
}

// ---------------------------------------------------------------------------
// Selection boxes

TEST_F(PaintManagerProxyView, SelectionBoxesProtectAndFreeTheMask) {
    manager.fillSelectionBox(-2, ImageBox(4, 6, 0, 10, 8, 1));
    ASSERT_TRUE(stack->selectionLayer);
    ilImage* mask = stack->selectionLayer->colorImage.get();
    EXPECT_EQ(pixelAt(mask, 4, 6), 255u);
    // The last pixel inside the box is 4 + 10 - 1 = 13 across and 6 + 8 - 1 = 13 down. Column 14
    // is the first one outside.
    EXPECT_EQ(pixelAt(mask, 13, 13), 255u);
    EXPECT_EQ(pixelAt(mask, 14, 13), 0u);
    bool empty = true;
    ImageBox bounds;
    manager.getSelectionMaskState(-2, &empty, &bounds);
    EXPECT_FALSE(empty);
    EXPECT_EQ(bounds, ImageBox(4, 6, 0, 10, 8, 1));

    // Clearing five columns from 4 frees 4 to 8, so column 9 keeps its protection.
    manager.clearSelectionBox(-2, ImageBox(4, 6, 0, 5, 8, 1));
    EXPECT_EQ(pixelAt(mask, 4, 6), 0u);
    EXPECT_EQ(pixelAt(mask, 9, 6), 255u);
}

TEST_F(PaintManagerProxyView, AShownSelectionIsRedrawnAtOnce) {
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 64, 48, 1), kOpaqueWhite);
    stack->resetSelection();
    stack->setSelectionVisible(true);
    // Draws the view once with an empty but visible selection, which gives the plain colour to
    // compare with.
    manager.refreshCurrentStack(1, true);
    const uint32_t plain = host.viewPixel(8, 8);

    manager.fillSelectionBox(-2, ImageBox(4, 4, 0, 8, 8, 1));
    // No refresh is asked for after the fill, so the changed view pixel shows that the fill
    // redraws the overlay itself. The box ends at 11, and 20, 20 stays plain.
    EXPECT_NE(host.viewPixel(8, 8), plain) << "the overlay shows over protected pixels";
    EXPECT_EQ(host.viewPixel(20, 20), plain);
    manager.clearSelectionBox(-2, ImageBox(4, 4, 0, 8, 8, 1));
    EXPECT_EQ(host.viewPixel(8, 8), plain);
}

TEST_F(PaintManagerProxyView, WithoutAStackTheMaskCountsAsEmpty) {
    // Both outputs start with the opposite of what is expected, so the checks prove that a missing
    // stack still writes them.
    bool empty = false;
    ImageBox bounds(1, 2, 3, 4, 5, 6);
    manager.getSelectionMaskState(9, &empty, &bounds);
    EXPECT_TRUE(empty);
    EXPECT_TRUE(bounds.isEmpty());
    // Without a stack, both box calls must simply return.
    manager.fillSelectionBox(9, ImageBox(0, 0, 0, 4, 4, 1));
    manager.clearSelectionBox(9, ImageBox(0, 0, 0, 4, 4, 1));

    // A stack without a selection layer reports an empty mask too.
    stack->selectionLayer.reset();
    manager.getSelectionMaskState(-2, &empty, &bounds);
    EXPECT_TRUE(empty);
}
