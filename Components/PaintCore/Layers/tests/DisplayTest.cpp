/*
 * Exercises how a LayerStack turns its layers into view pixels: redraw of dirty regions, the
 * composites kept below and above the current layer, display holds, stroke previews, snapshots and
 * rendering into a host buffer. Each test starts with a new stack from the fixture, fills boxes of
 * layer pixels with known colours, triggers a display path and then reads single pixels of the
 * view held by the test core. The usual order is to wipe the view, mark a region dirty, redraw and
 * probe. Counters in the core show how often the stack presented, asked for a repaint or sent a
 * notification.
 */
#include "Components/PaintCore/Layers/LayerStack.h"

#include <algorithm>
#include <vector>

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/XYStream.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"

using namespace layertest;

namespace {

// Written over the view or a buffer before a draw, so that a pixel still holding it proves nothing
// was drawn there. It must differ from every colour a test expects.
constexpr uint32_t kSentinel = 0x12345678u;

// One stamp position.
class OnePoint : public XYStream {
public:
    OnePoint(float x, float y) : x_(x), y_(y) {}
    // Hands out the position once and then reports the end. The flag is not reset, so a second
    // stamp run needs a new object.
    bool next(float* p) override {
        if (done_)
            return false;
        p[0] = x_;
        p[1] = y_;
        done_ = true;
        return true;
    }

private:
    float x_, y_;
    bool done_ = false;
};

class DisplayTest : public LayersTest {
protected:
    // The base fixture comes first because the core must exist before it can create a stack. The
    // paper colour is captured here as packed pixels and keeps this first value even when a test
    // changes the background later.
    void SetUp() override {
        LayersTest::SetUp();
        stack = core.createStack(6);
        paper = stack->getBackgroundColor().toRGBA32();
    }

    // Reads the row-major view buffer with no range check, so the coordinates must lie inside the
    // current view size.
    uint32_t view(int32_t x, int32_t y) const {
        return core.viewPixels[size_t(y) * size_t(core.viewWidth) + size_t(x)];
    }
    void clearView() { std::fill(core.viewPixels.begin(), core.viewPixels.end(), kSentinel); }
    const ImageBox& canvas() { return stack->getCanvasBounds(); }

    /// Marks the whole canvas dirty and redraws it.
    void redrawAll() {
        // The region has to be marked first, since a redraw with an empty dirty box leaves the
        // view as it was.
        stack->addDirtyRegion(canvas());
        stack->redraw();
    }

    /// Selects the left half of the canvas (columns 0..11).
    void selectLeftHalf() {
        selectOnly(*stack, ImageBox(0, 0, 0, 12, 16, 1));
        stack->updatePaintMask();
        ASSERT_TRUE(stack->selectionActive);
    }

    LayerStack* stack = nullptr;
    uint32_t paper = 0;
};

} // namespace

// The three layers fill separate bands, columns 0..3, 4..7 and 8..11, so each probed column
// belongs to exactly one layer and column 20 shows bare paper.
TEST_F(DisplayTest, RedrawShowsBelowCurrentAndAbove) {
    Layer* bottom = addLayer(*stack, makeLayer());
    fillBox(bottom->colorImage.get(), ImageBox(0, 0, 0, 4, 16, 1), kRed);
    Layer* current = addLayer(*stack, makeLayer());
    fillBox(current->colorImage.get(), ImageBox(4, 0, 0, 4, 16, 1), kGreen);
    Layer* top = addLayer(*stack, makeLayer());
    fillBox(top->colorImage.get(), ImageBox(8, 0, 0, 4, 16, 1), 0xffff0000u);
    // Adding a layer makes it the current one, so the middle layer has to be put back as current
    // to get one layer on either side.
    stack->currentLayer = current;
    clearView();
    const int32_t presented = core.presented;

    redrawAll();
    EXPECT_EQ(core.presented, presented + 1);
    EXPECT_EQ(view(1, 1), kRed);
    EXPECT_EQ(view(5, 1), kGreen);
    EXPECT_EQ(view(9, 1), 0xffff0000u);
    EXPECT_EQ(view(20, 1), paper);
    ASSERT_TRUE(stack->belowComposite);
    ASSERT_TRUE(stack->aboveComposite);

    // The current layer at the bottom: the paper under it.
    stack->currentLayer = bottom;
    // The composites hold what lies on either side of the current layer, so both are rebuilt after
    // that layer changes. With nothing under the bottom layer, the lower composite ends up null
    // and the paper has to come from the redraw itself.
    stack->rebuildBelowComposite();
    stack->rebuildAboveComposite();
    EXPECT_FALSE(stack->belowComposite);
    clearView();
    redrawAll();
    EXPECT_EQ(view(1, 1), kRed);
    EXPECT_EQ(view(5, 1), kGreen);
    EXPECT_EQ(view(20, 1), paper);

    // The current layer is drawn only above opacity 0.002 (drawn, its
    // translucent effective image is rendered).
    for (const float opacity : {0.002f, 0.0021f}) {
        SCOPED_TRACE(opacity);
        bottom->setOpacity(opacity);
        // The scratch image is shared by all layers, so it is dropped before each pass; finding it
        // afterwards then proves that this redraw rendered the effective image. The comparison is
        // strict: 0.002 leaves it null and 0.0021 creates it.
        Layer::effectiveScratch.reset();
        redrawAll();
        EXPECT_EQ(bool(Layer::effectiveScratch), opacity > 0.002f);
    }
}

TEST_F(DisplayTest, NothingIsDrawnWithoutDirtyBoxOrCurrentLayer) {
    clearView();
    redrawAll(); // no layer, no current layer
    EXPECT_EQ(view(0, 0), kSentinel);

    Layer* layer = addLayer(*stack, makeLayer());
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 24, 16, 1), kRed);
    // Adding the layer may have marked a region, so the box is emptied to make sure that the
    // redraw has a current layer but nothing dirty.
    stack->clearDirty();
    stack->redraw();
    EXPECT_EQ(view(0, 0), kSentinel) << "empty dirty box";
    EXPECT_EQ(core.presented, 0);
}

// The hold is a counter: while it is above 0, redraws leave the view untouched. Two holds and one
// release leave 1, so both the drawing and the lower composite are still withheld.
TEST_F(DisplayTest, HoldsNest) {
    Layer* below = addLayer(*stack, makeLayer());
    fillBox(below->colorImage.get(), ImageBox(0, 0, 0, 24, 16, 1), kRed);
    addLayer(*stack, makeLayer());
    ++stack->displayHold;
    ++stack->displayHold;
    stack->releaseDisplayHold();
    EXPECT_EQ(stack->displayHold, 1);
    EXPECT_FALSE(stack->belowComposite);
    clearView();
    redrawAll();
    EXPECT_EQ(view(0, 0), kSentinel) << "still held";

    // The redraw attempted under the hold marked the canvas dirty. Clearing that mark ensures that
    // the full box found after the release was set by the release.
    stack->clearDirty();
    stack->releaseDisplayHold();
    EXPECT_EQ(stack->displayHold, 0);
    EXPECT_TRUE(stack->belowComposite) << "rebuilt when the last hold goes";
    EXPECT_EQ(stack->dirtyBox, canvas()) << "the canvas is marked, not redrawn";
    EXPECT_EQ(view(0, 0), kSentinel);
    // Dropping the last hold only marks the canvas, so the pixels appear with this separate
    // redraw.
    stack->redraw();
    EXPECT_EQ(view(0, 0), kRed);

    // A release without a hold stays at 0.
    stack->releaseDisplayHold();
    EXPECT_EQ(stack->displayHold, 0);
}

// Covers the case where the layers above cannot be merged into one composite: the usable flag goes
// false, the upper composite stays null and the redraw blends those layers singly over the current
// one.
TEST_F(DisplayTest, LayersAboveDrawnOneByOneWithTheirModes) {
    Layer* current = addLayer(*stack, makeLayer());
    fillBox(current->colorImage.get(), ImageBox(0, 0, 0, 24, 16, 1), 0xff808080u);
    Layer* multiply = addLayer(*stack, makeLayer());
    fillBox(multiply->colorImage.get(), ImageBox(0, 0, 0, 8, 16, 1), 0xff808080u);
    multiply->setBlendMode(1);
    Layer* stencil = addLayer(*stack, makeLayer(false, true));
    fillBox(stencil->colorImage.get(), ImageBox(8, 0, 0, 8, 16, 1), 255);
    stack->currentLayer = current;
    clearView();
    redrawAll();
    ASSERT_FALSE(stack->aboveCompositeUsable);
    EXPECT_FALSE(stack->aboveComposite);
    // Multiplied: darker than either; the stencil layer is not drawn.
    EXPECT_LT(view(2, 2) & 0xffu, 0x80u);
    EXPECT_EQ(view(10, 2), 0xff808080u);
}

// During a masked stroke the layer really holds unmasked paint until the batch ends. The display
// must already show the result after the restore, which is checked by comparing the view in
// mid-stroke with the view after it.
TEST_F(DisplayTest, StrokePreviewThroughThePaintMask) {
    Layer* layer = addLayer(*stack, makeLayer());
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 24, 16, 1), kGreen);
    selectLeftHalf();
    redrawAll();
    // Taken from a real redraw instead of being compared with plain green, because the overlay
    // tints the pixels outside the selection.
    const uint32_t masked = view(20, 3); // green under the selection overlay
    PaintOps* chain = stack->getPaintOps();
    ASSERT_EQ(chain, stack->maskingOps.get());

    // A stroke's stamp run: the masking stage captures the region, the
    // stamps paint unmasked, and the restore waits for the end of the batch.
    core.strokeActive = true;
    chain->beginBatch();
    OnePoint point(12, 8);
    chain->stampAt(&point, 0);
    ASSERT_TRUE(stack->maskingOps->isRestorePending());
    // Stands for stamps that painted everywhere: the layer is now red even at column 20, which the
    // mask protects, while the captured green waits in the masking stage.
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 24, 16, 1), kRed);

    clearView();
    redrawAll();
    EXPECT_EQ(view(3, 3), kRed) << "selected: the stroke shows";
    EXPECT_EQ(view(20, 3), masked) << "masked: the layer as it will be";

    // A snapshot shows neither overlays nor the preview.
    ilImageRef snapshot;
    // The snapshot reads the layer as it is stored at this moment, so the protected pixel comes
    // out red although the view shows it as green.
    stack->snapshotDisplay(snapshot, false);
    EXPECT_EQ(pixelAt(snapshot.get(), 20, 3), kRed);

    // Ending the batch runs the pending restore: green returns outside the selection, and red
    // stays inside it.
    chain->endBatch();
    core.strokeActive = false;
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 20, 3), kGreen);
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 3, 3), kRed);
    clearView();
    redrawAll();
    EXPECT_EQ(view(20, 3), masked);
    EXPECT_EQ(view(3, 3), kRed);
}

// The same preview with the stroke aimed at the layer's stencil, where paint changes what is
// visible and leaves the colours alone.
TEST_F(DisplayTest, StrokePreviewIntoTheStencil) {
    Layer* layer = addLayer(*stack, makeLayer());
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 24, 16, 1), kGreen);
    selectLeftHalf();
    // Switching the target comes before the reference redraw, so the masked value already reflects
    // stencil painting. The chain still begins at the masking stage, but its target is now the
    // stencil image.
    stack->setPaintToStencil(true);
    redrawAll();
    const uint32_t masked = view(20, 3);
    PaintOps* chain = stack->getPaintOps();
    ASSERT_EQ(chain, stack->maskingOps.get());
    ASSERT_EQ(chain->getTarget(), layer->stencilImage.get());

    core.strokeActive = true;
    chain->beginBatch();
    OnePoint point(12, 8);
    chain->stampAt(&point, 0);
    ASSERT_TRUE(stack->maskingOps->isRestorePending());
    // The stroke hides the layer over the whole canvas, unmasked.
    fillBox(layer->stencilImage.get(), ImageBox(0, 0, 0, 24, 16, 1), 0);

    clearView();
    redrawAll();
    // A stencil value of 0 hides the green, so paper shows at column 3. Column 20 is 0 in the
    // stencil as well, yet it keeps its old look because the preview applies the coming restore.
    EXPECT_EQ(view(3, 3), paper) << "hidden where selected";
    EXPECT_EQ(view(20, 3), masked) << "shown where masked";
    chain->endBatch();
    core.strokeActive = false;
}

TEST_F(DisplayTest, SnapshotHasTheViewSizeAndLeavesTheCompositesAlone) {
    Layer* bottom = addLayer(*stack, makeLayer());
    fillBox(bottom->colorImage.get(), ImageBox(0, 0, 0, 6, 6, 1), kRed);
    Layer* current = addLayer(*stack, makeLayer());
    fillBox(current->colorImage.get(), ImageBox(6, 0, 0, 6, 6, 1), kGreen);
    addLayer(*stack, makeLayer());
    stack->currentLayer = current;
    redrawAll();
    // The addresses are kept so that a snapshot which replaced either composite would be noticed.
    ilImage* below = stack->belowComposite.get();
    ilImage* above = stack->aboveComposite.get();
    ASSERT_NE(below, nullptr);

    // The canvas moved partly out of the view by the origin.
    stack->originX = 5;
    ilImageRef snapshot;
    EXPECT_EQ(&stack->snapshotDisplay(snapshot, true), &snapshot);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->getWidth(), core.viewWidth);
    EXPECT_EQ(snapshot->getHeight(), core.viewHeight);
    EXPECT_EQ(stack->belowComposite.get(), below);
    EXPECT_EQ(stack->aboveComposite.get(), above);
    EXPECT_EQ(pixelAt(snapshot.get(), 5 + 1, 1), kRed);
    EXPECT_EQ(pixelAt(snapshot.get(), 5 + 7, 1), kGreen);
}

TEST_F(DisplayTest, PaperColourChangesClearTheCacheOnlyWhenTheyChange) {
    for (int i = 0; i < 4; ++i) {
        Layer* l = addLayer(*stack, makeLayer());
        fillBox(l->colorImage.get(), ImageBox(i, 0, 0, 1, 1, 1), kRed);
    }
    // A fifth layer becomes current, leaving the four painted ones below it to be merged and
    // cached as a single entry.
    addLayer(*stack, makeLayer());
    stack->rebuildBelowComposite();
    ASSERT_EQ(stack->compositeCache.entryCount(), 1);

    ktColor same;
    // Unpacks the paper with its lowest byte first and alpha last, giving a colour equal to the
    // present one; setting it must keep the cache entry.
    same.setBytes(int(paper & 0xff), int((paper >> 8) & 0xff), int((paper >> 16) & 0xff),
                  int(paper >> 24));
    stack->setBackgroundColor(same, true);
    EXPECT_EQ(stack->compositeCache.entryCount(), 1);

    clearView();
    // The count is 1 before and after, because the cache is refilled at once. The pixels are the
    // evidence: full blue packs to 0xffff0000, both in the view and in the lower composite, which
    // has the paper baked in.
    stack->setBackgroundColor(ktColor(0, 0, 1, 1), true);
    EXPECT_EQ(stack->compositeCache.entryCount(), 1) << "rebuilt with the new paper";
    EXPECT_EQ(view(20, 10), 0xffff0000u) << "refreshed";
    EXPECT_EQ(pixelAt(stack->belowComposite.get(), 20, 10), 0xffff0000u);
}

// When the host draws, an update only asks it for a repaint and leaves the view pixels alone. A
// view that repaints itself is not even asked, so the count stays at 1.
TEST_F(DisplayTest, HostDrawnViewsAreRepaintedByTheHost) {
    addLayer(*stack, makeLayer());
    stack->hostDraws = true;
    clearView();
    stack->addDirtyRegion(canvas());
    stack->updateDisplay();
    EXPECT_EQ(core.repaints, 1);
    EXPECT_EQ(view(0, 0), kSentinel);
    core.viewRepaintsItself = true;
    stack->updateDisplay();
    EXPECT_EQ(core.repaints, 1);

    // Drawn here: the dirty boxes are cleared after a display when so set.
    stack->hostDraws = false;
    // No region is added here, so this draw relies on what was marked before the host-drawn
    // updates.
    stack->updateDisplay();
    EXPECT_EQ(view(0, 0), paper);
    EXPECT_TRUE(stack->dirtyBox.isEmpty());
    stack->clearDirtyAfterDisplay = false;
    stack->addDirtyRegion(canvas());
    stack->updateDisplay();
    EXPECT_FALSE(stack->dirtyBox.isEmpty());
}

TEST_F(DisplayTest, ResetDisplayBufferFollowsTheView) {
    Layer* layer = addLayer(*stack, makeLayer());
    // Larger than the new view, so its last pixel (31, 19) is covered by red and must show it
    // after the reset.
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 40, 40, 1), kRed);
    core.resizeView(32, 20);
    const size_t notes = core.listChanged.size();
    stack->resetDisplayBuffer();
    ASSERT_TRUE(stack->displayImage);
    EXPECT_EQ(stack->displayImage->getWidth(), 32);
    EXPECT_EQ(stack->canvasBounds, ImageBox(0, 0, 0, 32, 20, 1));
    EXPECT_EQ(view(31, 19), kRed) << "refreshed at once";
    EXPECT_EQ(core.listChanged.size(), notes + 1);

    // New viewer parameters: a new display image, nothing drawn.
    core.resizeView(10, 10);
    auto* parms = reinterpret_cast<ViewerParms*>(&core);
    stack->setViewerParms(parms);
    EXPECT_EQ(core.lastViewerParms, parms);
    EXPECT_EQ(stack->displayImage->getWidth(), 10);
    // The resized view still reads 0 although the layer is red there, so setting the parameters
    // did not draw.
    EXPECT_EQ(view(0, 0), 0u);
}

// The target is rebuilt when the pointer or size changes and kept when the same binding is
// repeated. The stack stores the caller's pointer, so the memory must outlive its use as a target.
TEST_F(DisplayTest, HostBufferBindingRebuildsOnlyOnChange) {
    std::vector<uint32_t> buffer(48 * 32), other(48 * 32);
    stack->setHostBuffer(buffer.data(), 48, 32);
    ilImage* target = stack->scratchImage.get();
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(stack->hasHostBuffer);
    EXPECT_TRUE(stack->viewChanged);
    // Lowered by hand, so that a repeated binding which wrongly counted as a change would raise it
    // again.
    stack->viewChanged = false;
    stack->setHostBuffer(buffer.data(), 48, 32);
    EXPECT_EQ(stack->scratchImage.get(), target);
    EXPECT_FALSE(stack->viewChanged);
    stack->setHostBuffer(buffer.data(), 40, 32);
    EXPECT_NE(stack->scratchImage.get(), nullptr);
    EXPECT_EQ(stack->scratchImage->getWidth(), 40);
    stack->setHostBuffer(other.data(), 40, 32);
    EXPECT_EQ(stack->hostBuffer, other.data());

    // Unbound: the shared screen buffer at the host's screen size.
    stack->setHostBuffer(nullptr, 0, 0);
    EXPECT_FALSE(stack->hasHostBuffer);
    ASSERT_TRUE(stack->scratchImage);
    EXPECT_EQ(stack->scratchImage->getWidth(), core.screenWidth);
    EXPECT_EQ(LayerStack::screenWidth, core.screenWidth);
}

TEST_F(DisplayTest, RenderToBufferZoomsIntoTheHostBuffer) {
    Layer* layer = addLayer(*stack, makeLayer());
    // Every column gets its own value, 0xff000000 plus x, so a pixel in the buffer tells which
    // display column it came from.
    for (int32_t x = 0; x < 24; ++x)
        fillBox(layer->colorImage.get(), ImageBox(x, 0, 0, 1, 16, 1), 0xff000000u | uint32_t(x));
    std::vector<uint32_t> buffer(48 * 32, kSentinel);
    stack->setHostBuffer(buffer.data(), 48, 32);
    stack->addDirtyRegion(canvas());

    // Without the host flag: the display image, the buffer untouched.
    EXPECT_EQ(stack->renderToBuffer(false), stack->displayImage.get());
    EXPECT_EQ(buffer[0], kSentinel);
    EXPECT_EQ(view(3, 0), 0xff000003u);

    // Doubled (nearest filter): every display pixel covers two buffer
    // pixels; the x offset of 4 moves the picture 4 pixels left.
    auto row = [&buffer](int32_t y) {
        return std::vector<uint32_t>(buffer.begin() + y * 48, buffer.begin() + (y + 1) * 48);
    };
    // A scale of 2 spreads the 24 canvas columns over the 48 of the buffer. Rows 4 and 5 both come
    // from display row 2, so they must be equal.
    stack->setTransform(makeTransform(0, 0, 2, 2, 0, 0, 0));
    stack->addDirtyRegion(canvas());
    EXPECT_EQ(stack->renderToBuffer(true), stack->scratchImage.get());
    const std::vector<uint32_t> unmoved = row(5);
    EXPECT_EQ(row(4), unmoved);
    // The outermost columns 0 and 23 are left out; each of the others must appear exactly twice.
    for (uint32_t v = 1; v < 23; ++v)
        EXPECT_EQ(std::count(unmoved.begin(), unmoved.end(), 0xff000000u | v), 2) << v;
    stack->setTransform(makeTransform(4, 0, 2, 2, 0, 0, 0));
    stack->addDirtyRegion(canvas());
    stack->renderToBuffer(true);
    // Buffer pixel b now shows what pixel b + 4 showed before, for example pixel 2 shows the old
    // pixel 6. Stopping at 40 keeps the index at 43 or less, inside the 48-pixel row.
    for (int32_t b = 0; b < 40; ++b)
        EXPECT_EQ(buffer[size_t(5 * 48 + b)], unmoved[size_t(b + 4)]) << b;
    auto* display = static_cast<ilDKMemoryImg*>(stack->displayImage.get());
    EXPECT_EQ(display->offsetX, 0.0f) << "the offset is set back";
    EXPECT_EQ(display->colorScale, 0xffffffffu);

    // While the view is navigated the display is not recomposited, but the
    // buffer is still resampled from it.
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 24, 16, 1), kRed);
    // Wiped so that a correct old pixel can only come from a new resample. While navigating, the
    // display still holds the column values, so buffer pixel 2 gets the old pixel 6 and not red.
    std::fill(buffer.begin(), buffer.end(), kSentinel);
    core.navigating = true;
    stack->addDirtyRegion(canvas());
    stack->renderToBuffer(true);
    EXPECT_EQ(view(3, 0), 0xff000003u);
    EXPECT_EQ(buffer[size_t(5 * 48 + 2)], unmoved[6]);
    core.navigating = false;
    stack->addDirtyRegion(canvas());
    stack->renderToBuffer(true);
    EXPECT_EQ(view(3, 0), kRed);
    EXPECT_EQ(buffer[size_t(5 * 48 + 2)], kRed);
}

TEST_F(DisplayTest, RenderTargetOverTheScreenBufferWhenNoneIsBound) {
    addLayer(*stack, makeLayer());
    EXPECT_FALSE(stack->scratchImage);
    // The first render creates the missing target even though the argument asks for the display
    // image.
    stack->renderToBuffer(false);
    ASSERT_TRUE(stack->scratchImage);
    EXPECT_EQ(stack->scratchImage->getWidth(), core.screenWidth);
    EXPECT_TRUE(stack->viewChanged);
}

TEST_F(DisplayTest, DisplayAndViewOptions) {
    // The option is copied when a stack is created, so the fixture's stack, made earlier, keeps 0.
    core.displayOption = 1;
    LayerStack* other = core.createStack(7);
    EXPECT_EQ(other->getDisplayOption(), 1) << "copied from the paint manager";
    EXPECT_EQ(stack->getDisplayOption(), 0);

    Layer* layer = addLayer(*stack, makeLayer());
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 24, 16, 1), kRed);
    std::vector<uint32_t> buffer(10 * 10);
    // Binds a target so that the option change has something to release.
    stack->setHostBuffer(buffer.data(), 10, 10);
    stack->setDisplayOption(1);
    EXPECT_FALSE(stack->scratchImage) << "the render target is released";
    EXPECT_FALSE(stack->hasHostBuffer);
    EXPECT_EQ(core.stackEdits, 1);

    clearView();
    // Switching back draws by itself: no region is marked and no redraw is called, yet the wiped
    // view turns red.
    stack->setDisplayOption(0);
    EXPECT_EQ(view(0, 0), kRed) << "cleared, then recomposited";
    EXPECT_EQ(core.stackEdits, 2);

    const size_t notes = core.listChanged.size();
    clearView();
    // A real change reaches the core once, with the display image, and also refreshes the view and
    // sends one list notification. Repeating the value does none of that as far as the call count
    // shows.
    stack->setViewOption(true);
    ASSERT_EQ(core.viewOptions.size(), 1u);
    EXPECT_TRUE(core.viewOptions[0]);
    EXPECT_EQ(core.lastViewOptionImage, stack->displayImage.get());
    EXPECT_EQ(view(0, 0), kRed);
    EXPECT_EQ(core.listChanged.size(), notes + 1);
    stack->setViewOption(true);
    EXPECT_EQ(core.viewOptions.size(), 1u) << "no change, no call";
}
