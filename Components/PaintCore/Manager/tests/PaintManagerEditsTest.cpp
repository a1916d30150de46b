// The paint manager's selection edits, pixel operations, fills and layer
// edits with the undo records they leave.
#include "Components/PaintCore/Manager/PaintManager.h"

#include <string>
#include <vector>

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"
#include "Components/PaintCore/Manager/PaintCoreDiagnostics.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ColorAdjustParm.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "UndoTestSupport.h"

using namespace managertest;

namespace {

// Packed with red in the lowest byte and alpha in the highest, so opaque black still has its top
// byte set and differs from an empty pixel, which is 0.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFF0000FFu;

// A flat box: plane 0 and a depth of one, as the images here have a single plane.
ImageBox box(int32_t x, int32_t y, int32_t w, int32_t h) {
    return ImageBox(x, y, 0, w, h, 1);
}

/// Captures both diagnostic channels while it lives.
struct Printed {
    // Each setter returns the sink it replaces, which the destructor puts back. Both channels
    // append to the same text, so a test sees their messages in the order they were printed.
    Printed() {
        paintCore = setPaintCorePrintSink(&sink, &text);
        store = setOXRPrintSink(&sink, &text);
    }
    ~Printed() {
        setPaintCorePrintSink(paintCore, nullptr);
        setOXRPrintSink(store, nullptr);
    }
    // Static because the sink is called as a plain function; the context pointer leads back to the
    // string.
    static void sink(const char* t, void* context) { *static_cast<std::string*>(context) += t; }
    std::string text;
    PaintCorePrintSink paintCore = nullptr;
    OXRPrintSink store = nullptr;
};

// Runs each edit on one stack made in SetUp and judges it twice: by the pixels left behind and by
// the undo records. The newest record is handed.back(), and list answers how many there are and of
// what kind. Because a recorded edit can leave a copy of the stack in the slot, tests look layers
// up again after an edit instead of reading through older pointers.
class PaintManagerEdits : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        handle = newStack(); // a 32 x 24 canvas
    }

    /// The stack the slot holds now (a recorded edit leaves a copy there).
    LayerStack* stack() { return manager.getStack(handle); }
    // Positions count from 1 at the bottom, so the top layer is at getLayerCount().
    Layer* layerAt(int32_t position) { return stack()->findLayer(position); }
    /// A new top layer, current, with the box filled.
    Layer* addFilled(const ImageBox& b, uint32_t value, uint32_t flags = 0xA1,
                     bool mask = false) {
        // With an empty box the layer stays without pixels. Tests that need content in a mask fill
        // its single channel themselves.
        Layer* layer = addLayer(stack(), makeLayer(flags, mask));
        if (!b.isEmpty())
            fillBox(layer->colorImage.get(), b, value);
        return layer;
    }
    // The coordinates are those of the layer's image. Where an edit may have moved the layer, a
    // test has to subtract the layer's offset from the stack position first.
    uint32_t pixel(int32_t position, int32_t x, int32_t y) {
        return pixelAt(layerAt(position)->colorImage.get(), x, y);
    }
    uint32_t maskPixel(int32_t x, int32_t y) {
        return pixelAt(stack()->selectionLayer->colorImage.get(), x, y);
    }
    // Reverses the newest record only. The changed flag is required by the call but not looked at;
    // the result tells whether the undo ran.
    bool undoLast() {
        bool changed = false;
        return list->undo(handed.back(), &changed);
    }

    int32_t handle = -1;
};

} // namespace

// ---------------------------------------------------------------------------
// Selection

TEST_F(PaintManagerEdits, ClearingAnEmptySelectionRecordsNothing) {
    // With -2 the call acts on the fixture's stack. Nothing is selected yet, so it answers false
    // and must not leave a record that would undo nothing.
    EXPECT_FALSE(manager.clearSelection(-2));
    EXPECT_EQ(list->count(), 0);
    stack()->fillSelectionBox(box(2, 2, 4, 4), true);
    EXPECT_TRUE(manager.clearSelection(-2));
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->isKind(handed[0], "OxrStroke"));
    EXPECT_EQ(maskPixel(3, 3), 0u);
    EXPECT_TRUE(manager.clearSelection(7)); // no stack there
}

TEST_F(PaintManagerEdits, LassoSmoothingStartsWithNoPoints) {
    int32_t count = -1;
    // Before the first reset the answer is null, but the count is still written: it goes from -1
    // to 0.
    EXPECT_EQ(manager.smoothLassoPoint(1, 1, &count), nullptr);
    EXPECT_EQ(count, 0);
    manager.resetLassoSmoothing();
    // After a reset the first point only gives the smoothing its start, so the pointer is valid
    // while the count is still 0.
    EXPECT_NE(manager.smoothLassoPoint(1, 1, &count), nullptr);
    EXPECT_EQ(count, 0);
    const float* points = manager.smoothLassoPoint(11, 1, &count);
    EXPECT_EQ(count, 6);
    // The points are x, y pairs, so six of them take twelve floats and index 2 * 5 = 10 is the x
    // of the last one.
    EXPECT_GT(points[2 * 5], points[0]); // moving towards the new point
}

TEST_F(PaintManagerEdits, SelectAllIsUndoneToThePreviousMask) {
    addFilled(box(0, 0, 0, 0), 0);
    stack()->fillSelectionBox(box(0, 0, 5, 5), true);
    manager.selectAll(-2);
    EXPECT_EQ(maskPixel(10, 10), 255u);
    ASSERT_EQ(list->count(), 1);
    // Undo has to bring back the earlier mask and not just empty it: (10, 10) was outside the 5 x
    // 5 box and returns to 0, while (2, 2) was inside and stays at 255.
    ASSERT_TRUE(undoLast());
    EXPECT_EQ(maskPixel(10, 10), 0u);
    EXPECT_EQ(maskPixel(2, 2), 255u);
}

TEST_F(PaintManagerEdits, ALassoAfterSelectAllLeavesThePolygonPaintable) {
    addFilled(box(0, 0, 0, 0), 0);
    manager.selectAll(-2);
    // Corners (4, 4) to (14, 14), four points as x, y pairs. The points (8, 8) and (5, 12) lie
    // inside and drop from 255 to 0, while (2, 2), (17, 8) and (8, 20) lie before, beside and
    // beyond the square and keep the 255 of selectAll.
    const float square[] = {4, 4, 14, 4, 14, 14, 4, 14};
    manager.setSelectionPolygon(square, 4, -2);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(maskPixel(8, 8), 0u);
    EXPECT_EQ(maskPixel(5, 12), 0u);
    EXPECT_EQ(maskPixel(2, 2), 255u);
    EXPECT_EQ(maskPixel(17, 8), 255u);
    EXPECT_EQ(maskPixel(8, 20), 255u);
}

TEST_F(PaintManagerEdits, AColourImageCannotBecomeTheSelectionMask) {
    stack()->fillSelectionBox(box(2, 2, 4, 4), true);
    ilImageRef colour(new ilSmartImage(zeroPixelRGBA));
    Printed printed;
    // A refused image doesn't leave things as they were: the box selected above is gone
    // afterwards, so (3, 3) reads 0.
    manager.setSelectionMaskImage(colour.get(), 0, 0, -2);
    EXPECT_EQ(printed.text, "Can't copy a 1 channel image to the selection mask\n");
    EXPECT_EQ(maskPixel(3, 3), 0u);
    // A one-channel image becomes the mask where it is placed.
    ilImageRef grey(new ilSmartImage(zeroPixelGrey));
    const uint8_t v = 255;
    grey->fillRegion(0, 0, 0, 2, 2, 1, &v, nullptr, nullptr);
    // Kept as a number, since the handle must survive the change of image even if the layer object
    // is replaced by a copy.
    const int32_t selectionHandle = stack()->selectionLayer->handle;
    manager.setSelectionMaskImage(grey.get(), 5, 6, -2);
    EXPECT_EQ(stack()->selectionLayer->handle, selectionHandle);
    int32_t x = 0, y = 0;
    manager.getSelectionOffset(&x, &y, -2);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    // Read in image coordinates: with the offset (5, 6) this is stack position (6, 7), the last
    // pixel of the 2 x 2 block.
    EXPECT_EQ(maskPixel(1, 1), 255u);
}

TEST_F(PaintManagerEdits, LayersGoIntoAndOutOfTheSelection) {
    Layer* mask = addFilled(box(0, 0, 0, 0), 0, 0xA1, true);
    const uint8_t v = 255;
    // Covers (3, 3) to (4, 4). The steps below read different pixels of this block, so select,
    // subtract, add and both copies are each seen to carry it at its own place.
    mask->colorImage->fillRegion(3, 3, 0, 2, 2, 1, &v, nullptr, nullptr);
    manager.selectLayerPixels(mask->handle);
    EXPECT_EQ(maskPixel(3, 3), 255u);
    manager.subtractLayerFromSelection(mask->handle);
    EXPECT_EQ(maskPixel(3, 3), 0u);
    manager.addLayerToSelection(mask->handle);
    EXPECT_EQ(maskPixel(4, 4), 255u);
    // Starts out empty, so the 255 read from it can only have come from the selection.
    Layer* target = addFilled(box(0, 0, 0, 0), 0, 0xA1, true);
    manager.selectionToLayer(target->handle);
    EXPECT_EQ(pixelAt(target->colorImage.get(), 4, 4), 255u);
    ilImageRef copy(new ilSmartImage(zeroPixelGrey));
    manager.copySelectionMask(copy.get(), -2);
    EXPECT_EQ(pixelAt(copy.get(), 3, 4), 255u);
}

TEST_F(PaintManagerEdits, HidingTheSelectionKeepsItsMask) {
    stack()->fillSelectionBox(box(2, 2, 4, 4), true);
    manager.setSelectionVisible(-2, true);
    EXPECT_NE(manager.getSelectionMaskImage(-2), nullptr);
    manager.setSelectionVisible(-2, false);
    // A hidden selection answers null, as if there were no mask, although the pixels are still
    // there in the selection layer.
    EXPECT_EQ(manager.getSelectionMaskImage(-2), nullptr);
    EXPECT_EQ(maskPixel(3, 3), 255u);
}

// ---------------------------------------------------------------------------
// Pixel operations

TEST_F(PaintManagerEdits, AdjustingAnEmptyLayerRecordsButChangesNothing) {
    Layer* layer = addFilled(box(0, 0, 0, 0), 0);
    ColorAdjustParm parm;
    manager.applyColorAdjustment(layer->handle, -2, &parm);
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->isKind(handed[0], "OxrStroke"));
    // The layer is looked up again because the recorded edit may have put a copy into the slot.
    // Its data bounds must stay empty: an adjustment may not create pixels where the layer had
    // none.
    EXPECT_TRUE(imageDataBounds(layerAt(1)->colorImage.get()).isEmpty());
}

TEST_F(PaintManagerEdits, PreviewOfAnEmptyImageChangesNothing) {
    // No columns but ten rows, so a check of the height alone would not notice that the image is
    // empty. The null image below must be passed over in the same way.
    ilImageRef image(new ilDKMemoryImg(ilSize(0, 10, 1, 4), DataType::UChar,
                                       DimensionOrder::Interleaved));
    ColorAdjustParm parm;
    manager.previewColorAdjustment(image.get(), &parm);
    manager.previewColorAdjustment(nullptr, &parm);
    EXPECT_EQ(image->getWidth(), 0);
}

// The preview writes the adjusted pixels back into the image it is given
// (a memory image, as a dialog's panel uses), not the input again.
TEST_F(PaintManagerEdits, PreviewAdjustsTheImageInPlace) {
    ilImageRef memory(
        new ilDKMemoryImg(ilSize(3, 2, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    ilImageRef paged(new ilSmartImage(zeroPixelRGBA));
    // The same steps run on a plain memory image and on a paged one, since the preview has to
    // write back into both kinds.
    for (ilImage* image : {memory.get(), paged.get()}) {
        const uint8_t pixel[4] = {25, 60, 229, 255};
        image->fillRegion(0, 0, 0, 3, 2, 1, pixel, nullptr, nullptr);
        ColorAdjustParm parm;
        parm.setKind(ColorAdjustKind::Invert);
        manager.previewColorAdjustment(image, &parm);
        uint8_t out[4] = {};
        image->readRegion(2, 1, 0, 1, 1, 1, out, 2, 1, 0, 1, 1, 1, nullptr);
        // Inverting takes each colour from 255: 255 - 25 = 230, 255 - 60 = 195 and 255 - 229 = 26.
        // Alpha stays at 255. The pixel read is (2, 1), the last of the 3 x 2 image, so the write
        // must have reached its far corner.
        EXPECT_EQ(out[0], 230);
        EXPECT_EQ(out[1], 195);
        EXPECT_EQ(out[2], 26);
        EXPECT_EQ(out[3], 255);
    }
}

TEST_F(PaintManagerEdits, RotatingTheCanvasTurnsAboutTheOldCentre) {
    // The 32 x 24 canvas: centre (16, 12), the turned one 24 x 32.
    const struct {
        bool clockwise;
        int32_t x, y;
    } cases[] = {{true, 3, 26}, {false, 20, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clockwise);
        addFilled(box(5, 3, 1, 1), kRed);
        ktUtil::TaskProgress progress;
        const size_t before = handed.size();
        manager.rotateCanvas(c.clockwise, -2, &progress);
        ASSERT_EQ(handed.size(), before + 1);
        EXPECT_TRUE(list->isKind(handed.back(), "OxrLayerStack"));
        EXPECT_FLOAT_EQ(progress.value(), 0.98f);
        Layer* turned = layerAt(stack()->getLayerCount());
        // The turn may move the layer as well as its pixels, so the stack position is converted
        // with the layer's new offset.
        const int32_t x = c.x - turned->getOffsetX(), y = c.y - turned->getOffsetY();
        EXPECT_EQ(pixelAt(turned->colorImage.get(), x, y), kRed);
        // Undo gives back the stack as it was before anything moved.
        ASSERT_TRUE(undoLast());
        Layer* back = layerAt(stack()->getLayerCount());
        EXPECT_EQ(pixelAt(back->colorImage.get(), 5 - back->getOffsetX(), 3 - back->getOffsetY()),
                  kRed);
        // The undo has restored the 32 x 24 canvas; without its layers the second direction starts
        // from the same state as the first.
        stack()->removeAllLayers();
    }
}

TEST_F(PaintManagerEdits, TheLayerBelowSkipsAttachedMasks) {
    Layer* a = addFilled(box(0, 0, 2, 2), kRed);
    // An attached mask between the two colour layers, which the search from b has to step over to
    // reach a.
    addFilled(box(0, 0, 0, 0), 0, 0xA1, true);
    Layer* b = addFilled(box(0, 0, 2, 2), kRed);
    int32_t out = 0;
    manager.findLayerBelow(b->handle, &out);
    EXPECT_EQ(out, a->handle);
    manager.findLayerBelow(a->handle, &out);
    EXPECT_EQ(out, -1);
    // The last answer was already -1, so the variable is changed first; otherwise a call that
    // wrote nothing would pass.
    out = 0;
    manager.findLayerBelow(-1, &out);
    EXPECT_EQ(out, -1);
}

// ---------------------------------------------------------------------------
// Flood fill

TEST_F(PaintManagerEdits, AFillIsUndoneThroughItsOneStrokeRecord) {
    addFilled(box(0, 0, 10, 10), kBlack);
    // The seed lies in the black square, so the fill runs up to the square's edge and (5, 5) turns
    // from black to red.
    manager.floodFill(2, 2, 0, ktColor(1, 0, 0, 1), false, -2, -2);
    EXPECT_EQ(pixel(1, 5, 5), kRed);
    EXPECT_EQ(pixel(1, 12, 12), 0u); // the fringe beyond the square
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->isKind(handed[0], "OxrStroke"));
    ASSERT_TRUE(undoLast());
    EXPECT_EQ(pixel(1, 5, 5), kBlack);
}

TEST_F(PaintManagerEdits, AFillWithoutAStackOnlyTellsTheHost) {
    // Static because the lambda captures nothing and could not reach a local. It keeps its content
    // between runs of the test, hence the clear.
    static std::vector<std::string> shown;
    shown.clear();
    manager.hostCallbacks().showErrorText = [](const char* text) { shown.push_back(text); };
    // Slot 9 holds no stack. The call must stop at the message, before it touches pixels or the
    // undo list.
    manager.floodFill(2, 2, 0, ktColor(1, 0, 0, 1), false, -2, 9);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0],
              "No image layer present. Please create a new Image Layer before using Floodfill.");
    EXPECT_EQ(list->count(), 0);
    manager.magicWand(2, 2, 0, ktColor(), false, true, -2, 9);
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(PaintManagerEdits, FillingFromAllVisibleLayersTakesTheBasicFill) {
    addFilled(box(0, 0, 10, 10), kBlack);
    Printed printed;
    // The true argument makes the fill look at all visible layers. That path prints a notice and
    // takes the simpler fill, so the sink has to be in place before the call, and the painted
    // result must be the same.
    manager.floodFill(2, 2, 0, ktColor(1, 0, 0, 1), true, -2, -2);
    EXPECT_NE(printed.text.find("Reverting to BasicFill!\n"), std::string::npos);
    EXPECT_EQ(pixel(1, 5, 5), kRed);
}

TEST_F(PaintManagerEdits, AMaskLayerTargetGetsTheAlphaByte) {
    Layer* mask = addFilled(box(0, 0, 0, 0), 0, 0xA1, true);
    const uint8_t v = 200;
    mask->colorImage->fillRegion(0, 0, 0, 10, 10, 1, &v, nullptr, nullptr);
    const ktColor colour(1, 1, 1, 0.5f);
    manager.floodFill(2, 2, 0, colour, false, -2, -2);
    // A one-channel layer has no room for a colour, so it takes the top byte of the packed value.
    // The expected number comes from the same conversion, which keeps the test independent of how
    // 0.5 is rounded.
    EXPECT_EQ(pixel(1, 3, 3), colour.toRGBA32() >> 24);
    EXPECT_EQ(pixel(1, 20, 20), 0u);
}

TEST_F(PaintManagerEdits, TheMagicWandSelectsTheRegion) {
    addFilled(box(0, 0, 10, 10), kBlack);
    // The seed (2, 2) is in the black square together with (5, 5), while (20, 20) is empty and so
    // belongs to another region.
    manager.magicWand(2, 2, 0, ktColor(), false, true, -2, -2);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(maskPixel(5, 5), 0u);    // selected: paintable
    EXPECT_EQ(maskPixel(20, 20), 255u); // everything else protected
}

TEST_F(PaintManagerEdits, TheExactFillPaintsMatchingPixels) {
    addFilled(box(0, 0, 10, 10), kBlack);
    // A column at x = 4 over the full height of the square, off from black by just 16 in red. It
    // cuts the square in two: the fill from (1, 1) neither takes this near match nor gets past it,
    // so (6, 2) stays black.
    fillBox(layerAt(1)->colorImage.get(), box(4, 0, 1, 10), 0xFF000010u);
    manager.floodFillExactLayer(1, 1, 0, ktColor(1, 0, 0, 1), -2, -2);
    EXPECT_EQ(pixel(1, 2, 2), kRed);
    EXPECT_EQ(pixel(1, 4, 2), 0xFF000010u);
    EXPECT_EQ(pixel(1, 6, 2), kBlack);
    EXPECT_EQ(pixel(1, 20, 20), 0u);
    // From the empty outside the fill goes all around the data.
    manager.floodFillExactLayer(20, 20, 0, ktColor(0, 0, 1, 1), -2, -2);
    EXPECT_EQ(pixel(1, 20, 20), 0xFFFF0000u);
    // Far off the 32 x 24 canvas and in a negative row, yet filled: the empty surroundings are
    // treated as one area without an edge.
    EXPECT_EQ(pixel(1, 500, -300), 0xFFFF0000u);
    EXPECT_EQ(pixel(1, 6, 2), kBlack);
}

// ---------------------------------------------------------------------------
// Layer edits

TEST_F(PaintManagerEdits, DeletingTheOnlyLayerClearsIt) {
    addFilled(box(0, 0, 10, 10), kBlack);
    // A stack must keep at least one layer, so the deletion turns into clearing the pixels. The
    // record is therefore a stroke and not a change of the stack.
    manager.deleteCurrentLayer(-2);
    EXPECT_EQ(stack()->getLayerCount(), 1);
    EXPECT_EQ(pixel(1, 2, 2), 0u);
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->isKind(handed[0], "OxrStroke"));
}

TEST_F(PaintManagerEdits, MergingAllLeavesOneComboThatOneUndoReverses) {
    addFilled(box(0, 0, 4, 4), kBlack);
    addFilled(box(6, 6, 4, 4), kRed);
    addFilled(box(12, 0, 4, 4), kRed);
    manager.mergeAllLayers(-2);
    EXPECT_EQ(stack()->getLayerCount(), 1);
    EXPECT_EQ(pixel(1, 7, 7), kRed);
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->isKind(handed[0], "OxrCombo"));
    // The merge changes both pixels and the list of layers. The combo holds a record of each, so a
    // single undo takes back both and can't leave the stack half merged.
    const PntUndoOper* combo = list->find(handed[0]);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->hasType("OxrLayerStack"));
    EXPECT_TRUE(combo->hasType("OxrStroke"));
    ASSERT_TRUE(undoLast());
    EXPECT_EQ(stack()->getLayerCount(), 3);
    // Layer 1 is the bottom one again with only its own black square, so the red that the merge
    // had brought to (7, 7) must be gone.
    EXPECT_EQ(pixel(1, 7, 7), 0u);
    EXPECT_EQ(pixel(1, 2, 2), kBlack);
}

TEST_F(PaintManagerEdits, MergingWithUndoOffLeavesNoRecords) {
    addFilled(box(0, 0, 4, 4), kBlack);
    addFilled(box(6, 6, 4, 4), kRed);
    // Stays on for the whole merge, so neither the combo nor the records it would be made of may
    // reach the list.
    manager.setUndoSuspended(true);
    manager.mergeAllLayers(-2);
    manager.setUndoSuspended(false);
    EXPECT_EQ(stack()->getLayerCount(), 1);
    EXPECT_EQ(pixel(1, 7, 7), kRed);
    EXPECT_EQ(list->count(), 0);
}

TEST_F(PaintManagerEdits, MergingTheBottomLayerDownOnlyMakesItCurrent) {
    Layer* bottom = addFilled(box(0, 0, 4, 4), kBlack);
    addFilled(box(6, 6, 4, 4), kRed);
    manager.mergeLayerDown(bottom->handle);
    EXPECT_EQ(stack()->getLayerCount(), 2);
    // addFilled had left the upper layer current. With nothing below the bottom layer there is
    // nothing to blend, so the only effect is that the current index moves from 2 to 1.
    EXPECT_EQ(stack()->getCurrentLayerIndex(), 1);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(pixel(1, 7, 7), 0u);
}

TEST_F(PaintManagerEdits, MergingDownBlendsIntoTheLayerBelow) {
    addFilled(box(0, 0, 4, 4), kBlack);
    Layer* top = addFilled(box(6, 6, 4, 4), kRed);
    manager.mergeLayerDown(top->handle);
    EXPECT_EQ(stack()->getLayerCount(), 1);
    EXPECT_EQ(pixel(1, 7, 7), kRed);
    // Blending the pixels and removing the upper layer count as one step for the user, so they
    // share a single combo.
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->isKind(handed[0], "OxrCombo"));
    ASSERT_TRUE(undoLast());
    EXPECT_EQ(stack()->getLayerCount(), 2);
}

TEST_F(PaintManagerEdits, FillingPremultipliesOnlyWhatIsNotPremultiplied) {
    // A premultiplied colour can't exceed its alpha. White at alpha 0.5 does, so it is multiplied:
    // 1 * 0.5 gives 0x80. Grey 0.4 doesn't, so it is taken as premultiplied already and stays at
    // 0.4 * 255 = 102 = 0x66; multiplying it again would give 51 = 0x33.
    const struct {
        ktColor colour;
        uint32_t expected;
    } cases[] = {{ktColor(1, 1, 1, 0.5f), 0x80808080u}, {ktColor(0.4f, 0.4f, 0.4f, 0.5f), 0x80666666u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        addFilled(box(0, 0, 0, 0), 0);
        manager.fillCurrentLayer(c.colour, 1.0f, 0, -2);
        // Each case adds its own layer on top, so the filled one is at the position equal to the
        // count.
        EXPECT_EQ(pixel(stack()->getLayerCount(), 3, 3), c.expected);
    }
}

TEST_F(PaintManagerEdits, SelectingAboveTheTopLayerMakesTheSelectionCurrent) {
    addFilled(box(0, 0, 2, 2), kRed);
    addFilled(box(0, 0, 2, 2), kRed);
    EXPECT_EQ(manager.selectLayerAbove(), stack()->selectionLayer->handle);
    // The selection layer counts as one position above the top layer: two layers, so index 3.
    EXPECT_EQ(stack()->getCurrentLayerIndex(), 3);
    manager.setCurrentLayer(1, -2, true, false);
    EXPECT_EQ(manager.selectLayerBelow(), layerAt(1)->handle);
}

TEST_F(PaintManagerEdits, FlippingTheCanvasMirrorsInXOnly) {
    addFilled(box(2, 3, 4, 4), kRed);
    // A black mark in the first column of the red square, without which a mirrored square would
    // look the same as a shifted one. Columns 2 to 5 go to 29 to 26, so the mark ends at 29 and
    // the last red column at 26.
    fillBox(layerAt(1)->colorImage.get(), box(2, 3, 1, 1), kBlack);
    manager.flipCanvas(true, false, -2);
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->isKind(handed[0], "OxrLayerStack"));
    Layer* layer = layerAt(1);
    // No flip in y was asked for, so the layer may not move in y and row 3 stays row 3.
    EXPECT_EQ(layer->getOffsetY(), 0);
    // Stack pixel (2, 3) is now at (32 - 1 - 2, 3).
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 29 - layer->getOffsetX(), 3), kBlack);
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 26 - layer->getOffsetX(), 3), kRed);
    // Undo gives the layer back unflipped.
    ASSERT_TRUE(undoLast());
    layer = layerAt(1);
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 2 - layer->getOffsetX(), 3), kBlack);
}

TEST_F(PaintManagerEdits, ClearingOutsideACoveringBoxKeepsWhatClearingInsideRemoves) {
    Layer* layer = addFilled(box(2, 2, 4, 4), kRed);
    // With true the pixels outside the box are cleared. The box covers the whole 4 x 4 square, so
    // nothing is lost, while clearLayerBox below empties the inside of the same box.
    manager.clearLayerRect(box(0, 0, 10, 10), layer->handle, true);
    EXPECT_EQ(pixel(1, 3, 3), kRed);
    manager.clearLayerBox(box(0, 0, 10, 10), layer->handle);
    EXPECT_EQ(pixel(1, 3, 3), 0u);
    // Both calls leave a record, even the first one, which removed no pixels.
    EXPECT_EQ(list->count(), 2);
}

TEST_F(PaintManagerEdits, VisibleMergesKeepHiddenMaskAnd3DLayers) {
    for (bool visibleOnly : {true, false}) {
        SCOPED_TRACE(visibleOnly);
        // The first round leaves its merged layers behind, so each round begins with an empty
        // stack.
        stack()->removeAllLayers();
        addFilled(box(0, 0, 4, 4), kBlack);
        Layer* hidden = addFilled(box(4, 4, 2, 2), kRed);
        hidden->visible = false;
        addFilled(box(0, 0, 0, 0), 0, 0xA1, true);
        // The flag word 0x2 marks the layer that found3D looks for below; it has to come through
        // both merges unblended.
        addFilled(box(8, 8, 2, 2), kRed, 0x2);
        addFilled(box(12, 8, 2, 2), kRed);
        if (visibleOnly)
            manager.mergeVisibleLayers(-2);
        else
            manager.mergeAllLayers(-2);
        // Five layers go in. The visible merge joins the black and the last red one and keeps the
        // hidden, the mask and the 3D layer: 1 + 3 = 4. Merging all keeps only the 3D layer beside
        // the result: 1 + 1 = 2.
        EXPECT_EQ(stack()->getLayerCount(), visibleOnly ? 4 : 2);
        EXPECT_EQ(pixel(1, 12, 8), kRed);
        // This pixel comes from the hidden layer alone, so it shows whether that layer was blended
        // in.
        EXPECT_EQ(pixel(1, 4, 4), visibleOnly ? 0u : kRed);
        bool found3D = false;
        for (int32_t i = 1; i <= stack()->getLayerCount(); ++i)
            found3D = found3D || (layerAt(i)->flags & 0x2) != 0;
        EXPECT_TRUE(found3D);
    }
}

TEST_F(PaintManagerEdits, ZeroWidthLayersSurviveBothMerges) {
    // No columns, two rows: a layer with no pixel to blend, which the merges must still remove
    // without disturbing the black square.
    ilImageRef thin(new ilDKMemoryImg(ilSize(0, 2, 1, 4), DataType::UChar,
                                      DimensionOrder::Interleaved));
    PaintManager::AddLayerRecord record;
    record.image = thin.get();
    addFilled(box(0, 0, 4, 4), kBlack);
    ASSERT_NE(manager.addLayer(record), -1);
    manager.mergeVisibleLayers(-2);
    EXPECT_EQ(stack()->getLayerCount(), 1);
    // The first layer made from this record was merged away, so the same record serves again for
    // the second merge.
    ASSERT_NE(manager.addLayer(record), -1);
    manager.mergeAllLayers(-2);
    EXPECT_EQ(stack()->getLayerCount(), 1);
    EXPECT_EQ(pixel(1, 2, 2), kBlack);
}

namespace {

// Listens to both signals of proxy mode. The query is answered through the pointer, here always
// with consent to finish, while each exit notice adds its count to exits.
struct ExitListener {
    void onExit(int32_t count, int32_t*) { exits.push_back(count); }
    void onQuery(bool* mayFinish, ProxyLayerList) {
        ++queries;
        *mayFinish = true;
    }
    std::vector<int32_t> exits;
    int32_t queries = 0;
    ktRTB::Signal tracking;
};

} // namespace

TEST_F(PaintManagerEdits, ProxyModeGivesBackImagesAndPosition) {
    Layer* layer = addFilled(box(2, 2, 4, 4), kRed);
    // An offset other than zero, so that a position lost or reset in proxy mode would show after
    // the exit.
    layer->setOffset(3, 5);
    // Kept to compare identity: afterwards the layer must hold this very image again, not an equal
    // copy.
    ilImage* image = layer->colorImage.get();
    ProxyOptions options;
    options.mode = 1; // full-size working copies, nothing trimmed
    ExitListener listener;
    ktRTB::connect(*options.exitSignal, ktRTB::makeFunction(&listener, &ExitListener::onExit),
                   listener.tracking);
    ktRTB::connect(*options.confirmSignal, ktRTB::makeFunction(&listener, &ExitListener::onQuery),
                   listener.tracking);
    const int32_t positions[] = {1};
    manager.enterProxy(&options, 1, positions, -2);
    EXPECT_TRUE(manager.isInProxy(-2));
    EXPECT_NE(layer->colorImage.get(), image);
    fillBox(layer->colorImage.get(), box(0, 0, 2, 2), kBlack); // into the working copy
    EXPECT_EQ(manager.exitProxy(-2), 0);
    EXPECT_FALSE(manager.isInProxy(-2));
    EXPECT_EQ(layer->colorImage.get(), image);
    EXPECT_EQ(layer->getOffsetX(), 3);
    EXPECT_EQ(layer->getOffsetY(), 5);
    // The black was painted at (0, 0) of the working copy. The original has data only from (2, 2)
    // on, so a 0 here shows that the copy was dropped and not written back.
    EXPECT_EQ(pixelAt(image, 0, 0), 0u);
    EXPECT_EQ(listener.queries, 1);
    // A vector with the single entry 1: one exit notice, for one layer.
    EXPECT_EQ(listener.exits, std::vector<int32_t>{1});
}

TEST_F(PaintManagerEdits, AddingLayersRecordsTheStack) {
    EXPECT_TRUE(manager.addEmptyLayer(-2, false));
    EXPECT_EQ(stack()->getLayerCount(), 1);
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->isKind(handed[0], "OxrLayerStack"));
    PaintManager::AddLayerRecord record;
    record.x = 4;
    record.y = 2;
    const int32_t added = manager.addLayer(record);
    ASSERT_NE(added, -1);
    // addLayer returns a handle and not a position, so the layer is searched for by handle.
    Layer* layer = stack()->findLayerByHandle(added);
    EXPECT_EQ(layer->getOffsetX(), 4);
    EXPECT_EQ(layer->getOffsetY(), 2);
    // No stack has the handle 11, so nothing can be added and the answer is false.
    EXPECT_FALSE(manager.addEmptyLayer(11, false));
}
