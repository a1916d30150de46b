/*
 * Drives a layer stack through its editing calls and checks what each one leaves behind. Tests
 * fill the stack from a string with one letter per layer, bottom first, so l[0] stands at position
 * 1. They then change the current layer, call one edit, and read stack and layer fields directly.
 * The current layer is the state most edits turn on: it decides where new layers go, what moves,
 * which image the paint chain targets and which layers fall into the composites below and above
 * it. Where one test needs several stacks, it drops the old ones and creates the next itself.
 */
#include "Components/PaintCore/Layers/LayerStack.h"

#include <vector>

#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"

using namespace layertest;

namespace {

// Box arguments are x, y, z, then width, height, depth. The box has to equal the canvas of the
// stacks under test: the thumbnail test stores it as thumbnailBox and expects the stack itself to
// count that layer as current.
const ImageBox kCanvas(0, 0, 0, 24, 16, 1);

// A layer that counts how often it is asked for what it shows: a composite
// that draws it asks once.
class CountingLayer : public Layer {
public:
    using Layer::Layer;
    // Only counts and does not call the base, so the total depends on the number of requests
    // alone. It never goes back to zero; tests compare it with a value taken just before the edit.
    void prepareImage(bool, bool) override { ++shown; }
    int32_t shown = 0;
};

// The local reference ends on return, so the layer has to keep its own hold on the image. The 4 x
// 4 red block gives the layer something to draw.
CountingLayer* countingLayer() {
    ilImageRef color(new ilSmartImage(zeroPixelRGBA));
    fillBox(color.get(), ImageBox(0, 0, 0, 4, 4, 1), kRed);
    return new CountingLayer(color.get(), nullptr, false, false, 0xA1, 0, 0);
}

class LayerEditsTest : public OneStackTest {};

} // namespace

// ---------------------------------------------------------------------------
// Removing layers and attributes

TEST_F(LayerEditsTest, RemovingTheOnlyLayerEmptiesIt) {
    Layer* only = build("P")[0];
    fillBox(only->colorImage.get(), ImageBox(0, 0, 0, 8, 8, 1), kRed);
    // In a layer's own stencil 0 hides and 255 is open, so this closes a block that the removal
    // must open again.
    fillBox(only->stencilImage.get(), ImageBox(0, 0, 0, 8, 8, 1), 0);
    const int32_t handle = only->handle;
    // The last layer is cleared in place and not taken out, which is why the pointer can still be
    // read below and the handle stays the same.
    stack->removeLayer(only);
    ASSERT_EQ(stack->getLayerCount(), 1);
    EXPECT_EQ(stack->bottomLayer, only);
    EXPECT_EQ(only->handle, handle);
    EXPECT_EQ(pixelAt(only->colorImage.get(), 3, 3), 0u);
    // The fill value covers everything outside the stored data, so it must be transparent too or
    // the emptied layer would still show colour there.
    EXPECT_EQ(only->colorImage->getFillValue().getChannel(3), 0.0);
    EXPECT_TRUE(dataBox(only->colorImage.get()).isEmpty());
    EXPECT_EQ(pixelAt(only->stencilImage.get(), 3, 3), 255u) << "the stencil is open again";
}

TEST_F(LayerEditsTest, RemovingTheCurrentLayerMovesTheCurrentOne) {
    std::vector<Layer*> l = build("PPP");
    stack->currentLayer = l[1];
    stack->removeLayer(l[1]);
    EXPECT_EQ(stack->currentLayer, l[0]) << "the one below";
    stack->currentLayer = l[0];
    // The list is now l[0], l[2]. With nothing below l[0], the choice falls to the layer above it.
    stack->removeLayer(l[0]);
    EXPECT_EQ(stack->currentLayer, l[2]) << "at the bottom: the one above";
    EXPECT_EQ(stack->getLayerCount(), 1);
    // The paint operations follow the current layer, so later strokes go to l[2] and not to the
    // image of a removed layer.
    EXPECT_EQ(stack->getPaintOps()->getTarget(), l[2]->colorImage.get());
}

TEST_F(LayerEditsTest, RemoveAllLayersEmptiesListCacheAndChain) {
    for (Layer* l : build("PPPPP"))
        fillBox(l->colorImage.get(), ImageBox(0, 0, 0, 2, 2, 1), kRed);
    // Builds the composite and the paint chain first, and the asserts confirm the first of them.
    // Without this the checks after the removal would pass on a stack that never had anything to
    // drop.
    stack->rebuildBelowComposite();
    stack->getPaintOps();
    ASSERT_GT(stack->compositeCache.entryCount(), 0);
    ASSERT_TRUE(stack->belowComposite);
    stack->removeAllLayers();
    EXPECT_EQ(stack->getLayerCount(), 0);
    EXPECT_EQ(stack->bottomLayer, nullptr);
    EXPECT_EQ(stack->currentLayer, nullptr);
    EXPECT_EQ(stack->compositeCache.entryCount(), 0);
    EXPECT_FALSE(stack->belowComposite);
    EXPECT_FALSE(stack->layerOps);
    // With no current layer there is nothing to paint on, so callers must be ready for null.
    EXPECT_EQ(stack->getPaintOps(), nullptr);
    // A new layer gets a chain of its own.
    Layer* fresh = build("P")[0];
    // This call has to come before the next line, which reads the paintOps field directly.
    ASSERT_NE(stack->getPaintOps(), nullptr);
    EXPECT_EQ(stack->paintOps->getTarget(), fresh->colorImage.get());
}

TEST_F(LayerEditsTest, SettersNotify) {
    build("PP");
    struct Case {
        const char* name;
        void (*set)(LayerStack*);
    };
    // Each setter takes its value and a 1-based position. The last case passes a label that is
    // refused, yet it is expected to notify like the others.
    const Case cases[] = {
        {"name", [](LayerStack* s) { s->setLayerName("Sky", 1); }},
        {"note", [](LayerStack* s) { s->setLayerNote("a note", 1); }},
        {"flags", [](LayerStack* s) { s->setLayerFlags(0x21, 1); }},
        {"blend mode", [](LayerStack* s) { s->setLayerBlendMode(2, 1); }},
        {"colour label 8", [](LayerStack* s) { s->setLayerColorLabel(8, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so the check below demands exactly one notification per call,
        // neither none nor two.
        const size_t notes = core.listChanged.size();
        c.set(stack);
        EXPECT_EQ(core.listChanged.size(), notes + 1);
    }
    Layer* l = stack->findLayer(1);
    EXPECT_STREQ(l->name, "Sky");
    EXPECT_STREQ(l->note, "a note");
    EXPECT_EQ(l->getFlags(), 0x21u);
    EXPECT_EQ(l->getBlendMode(), 2);
    EXPECT_EQ(l->getColorLabel(), 0) << "8 is out of range";
    stack->setLayerColorLabel(5, 1);
    EXPECT_EQ(l->getColorLabel(), 5);
    // A null note removes the stored one: the field becomes null, not an empty string.
    stack->setLayerNote(nullptr, 1);
    EXPECT_EQ(l->note, nullptr);

    // No layer at the position: nothing, no notification.
    const size_t notes = core.listChanged.size();
    stack->setLayerName("x", 9);
    EXPECT_EQ(core.listChanged.size(), notes);
}

TEST_F(LayerEditsTest, MirroringTwiceRestoresTheOffset) {
    Layer* l = build("P")[0];
    fillBox(l->colorImage.get(), ImageBox(3, 2, 0, 5, 4, 1), kRed);
    l->setOffset(7, -3);
    // The flags are horizontal, then vertical. Across: the left edge becomes 24 - 15 = 9, so the
    // offset goes from 7 to 6.
    stack->mirrorLayerPosition(l, true, false);
    // Content at [10, 15) of a 24-wide canvas mirrors to [9, 14).
    EXPECT_EQ(l->getOffsetX() + 3, 9);
    EXPECT_EQ(l->getOffsetY(), -3);
    // Across, the content returns from 9 to 24 - 14 = 10, offset 7. Down, rows [-1, 3) of the
    // 16-high canvas go to [13, 17), offset 11; the vertical call after this brings them back to
    // -1, offset -3.
    stack->mirrorLayerPosition(l, true, true);
    stack->mirrorLayerPosition(l, false, true);
    EXPECT_EQ(l->getOffsetX(), 7);
    EXPECT_EQ(l->getOffsetY(), -3);
}

// ---------------------------------------------------------------------------
// Adding, deleting, moving

TEST_F(LayerEditsTest, AddLayerChoosesTheKindByChannels) {
    struct Case {
        const char* name;
        int32_t channels; ///< 0: no source
        bool mask, stencil;
        bool isMask, isStencil;
    };
    // The source's channels outrank the request. One channel gives a mask unless a stencil is
    // asked for, and four channels give a paint layer whatever is asked. Only without a source do
    // the flags decide alone.
    const Case cases[] = {
        {"grey source, nothing asked", 1, false, false, true, false},
        {"grey source, stencil asked", 1, false, true, false, true},
        {"colour source, stencil asked", 4, false, true, false, false},
        {"colour source, mask asked", 4, true, false, false, false},
        {"no source, mask asked", 0, true, false, true, false},
        {"no source, stencil asked", 0, false, true, false, true},
    };
    build("P");
    // The cases share one stack, so each new layer is added with the one from the case before as
    // current.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ilImageRef source;
        if (c.channels)
            source = filledImage(c.channels, ImageBox(1, 1, 0, 3, 3, 1), 0x80808080u);
        const LayerPosition p = stack->addLayer(source.get(), nullptr, c.mask, c.stencil, 0, false,
                                                0, -2, false, 0, 0, false);
        Layer* l = stack->findLayer(p);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l, stack->currentLayer);
        EXPECT_EQ(l->isMask, c.isMask);
        EXPECT_EQ(l->isStencil, c.isStencil);
        EXPECT_EQ(l->getFlags() & 0xA0u, 0xA0u);
        if (c.channels) {
            EXPECT_NE(l->colorImage.get(), source.get()) << "a copy";
            // Pixel (2, 2) lies inside the filled box, which covers 1 to 3 both ways, so this
            // compares copied content and not two empty areas.
            EXPECT_EQ(pixelAt(l->colorImage.get(), 2, 2), pixelAt(source.get(), 2, 2));
        }
    }
}

TEST_F(LayerEditsTest, AddLayerGroupsAboveMasksAndColoursMasks) {
    std::vector<Layer*> l = build("PMS");
    // The current layer is at position 1, but inserting at 2 would cut it off from its mask and
    // stencil at 2 and 3. The new layer therefore lands on 4.
    stack->currentLayer = l[0];
    const LayerPosition p =
        stack->addLayer(nullptr, nullptr, false, false, 0, false, 0, -2, false, 5, 6, false);
    EXPECT_EQ(p, 4) << "above the paint layer's mask and stencil";
    EXPECT_EQ(stack->currentLayer->getOffsetX(), 5);

    // Set before the mask is added, because a new mask takes its overlay colour and opacity from
    // the stack at that moment.
    stack->maskColor = ktColor(0, 1, 0, 1);
    stack->maskOverlayOpacity = 0.25f;
    stack->currentLayer = stack->findLayer(4);
    stack->addLayer(nullptr, nullptr, true, false, 0, false, 0, -2, false, 0, 0, false);
    EXPECT_TRUE(stack->currentLayer->isMask);
    EXPECT_EQ(stack->currentLayer->overlayColor, ktColor(0, 1, 0, 1));
    EXPECT_EQ(stack->currentLayer->overlayOpacity, 0.25f);
    stack->addLayer(nullptr, nullptr, false, true, 0, false, 0, -2, false, 0, 0, false);
    EXPECT_EQ(stack->currentLayer->overlayOpacity, 0.25f);

    // While the selection layer is current the new layer goes on top.
    stack->currentLayer = stack->selectionLayer.get();
    const LayerPosition top =
        stack->addLayer(nullptr, nullptr, false, false, 0, false, 0, -2, false, 0, 0, false);
    // Three layers were built and four added, so both sides are 7.
    EXPECT_EQ(top, stack->getLayerCount());
}

TEST_F(LayerEditsTest, DeleteTakesAttachedLayersWithAPaintLayer) {
    std::vector<Layer*> l = build("PMSPM");
    // Positions 1 to 3 are one paint layer with its mask and stencil, 4 and 5 another with its
    // mask. Deleting the mask at 5 takes nothing else along. With true as second argument no
    // refresh is left pending.
    stack->deleteLayer(l[4]->handle, true);
    EXPECT_EQ(stack->getLayerCount(), 4) << "a mask alone";
    EXPECT_FALSE(stack->refreshPending);
    // Takes l[0], l[1] and l[2] together, 4 - 3 = 1, so only l[3] may be used from here on. With
    // false the refresh is left to the caller, and refreshPending stays set until refresh() runs.
    stack->deleteLayer(l[0]->handle, false);
    ASSERT_EQ(stack->getLayerCount(), 1) << "the paint layer with its mask and stencil";
    EXPECT_EQ(stack->bottomLayer, l[3]);
    EXPECT_TRUE(stack->refreshPending);
    stack->refresh(false, false);
    EXPECT_FALSE(stack->refreshPending);
    // The selection layer is never deleted.
    stack->deleteLayer(stack->selectionLayer->handle, true);
    EXPECT_TRUE(stack->selectionLayer);
}

TEST_F(LayerEditsTest, MoveCurrentLayer) {
    struct Case {
        LayerPosition from, to, lands;
    };
    // The target names the slot in front of the layer standing there before the move. Going up,
    // the layer's own old place closes behind it: 1 to 3 lands on 2, and 4, just past the top,
    // lands on 3. Going down it lands on the target itself, with 0 treated as 1.
    const Case cases[] = {{1, 2, 1}, {1, 3, 2}, {1, 4, 3}, {3, 1, 1}, {2, 0, 1}, {3, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        // Each case needs the order of a new stack. The stack member must be set again before
        // build() uses it.
        core.dropStacks();
        stack = core.createStack(2);
        build("PPP");
        Layer* moving = stack->findLayer(c.from);
        stack->currentLayer = moving;
        stack->moveCurrentLayer(c.to);
        EXPECT_EQ(stack->positionOf(moving), c.lands);
        EXPECT_EQ(stack->currentLayer, moving);
        EXPECT_EQ(stack->getLayerCount(), 3);
    }

    // The group moves together.
    core.dropStacks();
    stack = core.createStack(2);
    std::vector<Layer*> l = build("PMPP");
    stack->currentLayer = l[0];
    // Slot 5 is just past the top. The group of two leaves two places below it, so it lands on 3
    // and 4, and the other paint layers slide down to 1 and 2.
    stack->moveCurrentLayer(5);
    EXPECT_EQ(stack->positionOf(l[0]), 3);
    EXPECT_EQ(stack->positionOf(l[1]), 4);
    EXPECT_EQ(stack->findLayer(1), l[2]);

    // A mask never goes to the bottom.
    core.dropStacks();
    stack = core.createStack(2);
    l = build("PPM");
    stack->currentLayer = l[2];
    // Slot 1 would put the mask under every paint layer, so it stops at 2.
    stack->moveCurrentLayer(1);
    EXPECT_EQ(stack->positionOf(l[2]), 2);
}

// ---------------------------------------------------------------------------
// Current layer, visibility, opacity

TEST_F(LayerEditsTest, OpacityAndVisibilityRebuildOnlyTheirSide) {
    std::vector<CountingLayer*> l;
    for (int i = 0; i < 3; ++i)
        l.push_back(static_cast<CountingLayer*>(addLayer(*stack, countingLayer())));
    // With the middle layer current, l[0] alone feeds the composite below and l[2] alone the one
    // above. The refresh builds both now, so the counts that follow show only rebuilds caused by
    // the edits.
    stack->currentLayer = l[1];
    stack->refresh(true, true);
    auto counts = [&l] { return std::vector<int32_t>{l[0]->shown, l[2]->shown}; };

    std::vector<int32_t> before = counts();
    stack->setLayerOpacity(1, 0.5f);
    EXPECT_EQ(l[0]->shown, before[0] + 1) << "below rebuilt";
    EXPECT_EQ(l[2]->shown, before[1]) << "above kept";

    before = counts();
    stack->setLayerVisible(3, false, 1);
    EXPECT_EQ(l[0]->shown, before[0]);
    EXPECT_EQ(l[2]->visibilityChange, 1);
    // Hidden, the top layer is no longer drawn: the above composite was
    // rebuilt without it.
    EXPECT_FALSE(stack->aboveComposite);

    before = counts();
    stack->setLayerOpacity(3, 0.7f);
    EXPECT_EQ(l[0]->shown, before[0]);
    // The current layer belongs to neither composite, so changing its opacity leaves both valid.
    stack->setLayerOpacity(2, 0.7f); // the current layer: neither side
    EXPECT_EQ(l[0]->shown, before[0]);

    // Equal values change nothing.
    before = counts();
    // Repeats the values layer 1 already has: opacity 0.5 from the first step, and visible.
    stack->setLayerOpacity(1, 0.5f);
    stack->setLayerVisible(1, true, 1);
    EXPECT_EQ(counts(), before);
}

TEST_F(LayerEditsTest, SetCurrentLayerAndSolo) {
    std::vector<Layer*> l = build("PPP");
    // Plants a known cached position, so that the reset to -1 by setCurrentLayer() can be seen.
    stack->setCachedCurrentPosition(1);
    ASSERT_EQ(stack->getCachedCurrentPosition(), 1);
    const int32_t tools = core.stackEdits;
    stack->setCurrentLayer(1, true, false);
    EXPECT_EQ(stack->currentLayer, l[0]);
    EXPECT_EQ(stack->getCachedCurrentPosition(), -1);
    EXPECT_EQ(core.stackEdits, tools + 1) << "redrawn";
    EXPECT_TRUE(stack->dirtyBox.isEmpty());

    // Clamped; count + 1 is the selection layer.
    stack->setCurrentLayer(9, false, false);
    EXPECT_EQ(stack->currentLayer, stack->selectionLayer.get());
    stack->setCurrentLayer(-5, false, false);
    EXPECT_EQ(stack->currentLayer, l[0]);

    stack->setSoloMode(true);
    // In solo mode changing the current layer also sets visibility: only position 2 stays shown.
    stack->setCurrentLayer(2, false, false);
    EXPECT_FALSE(l[0]->visible);
    EXPECT_TRUE(l[1]->visible);
    EXPECT_FALSE(l[2]->visible);
}

TEST_F(LayerEditsTest, OtherLayersVisibility) {
    std::vector<Layer*> l = build("PPP");
    stack->currentLayer = l[1];
    // Hidden beforehand under kind 1. The kind records which hide a layer belongs to, so that
    // showing again under another kind leaves it hidden.
    l[2]->visible = false;
    l[2]->visibilityChange = 1;
    stack->setOtherLayersVisible(false, 2);
    EXPECT_FALSE(l[0]->visible);
    EXPECT_TRUE(l[1]->visible);
    EXPECT_FALSE(stack->selectionLayer->visible);
    EXPECT_EQ(l[0]->visibilityChange, 2);
    EXPECT_EQ(l[2]->visibilityChange, 1) << "already hidden: untouched";

    // Showing with kind 2 shows only what kind 2 hid.
    stack->setOtherLayersVisible(true, 2);
    EXPECT_TRUE(l[0]->visible);
    EXPECT_TRUE(stack->selectionLayer->visible);
    EXPECT_FALSE(l[2]->visible);
    stack->setOtherLayersVisible(true, 1);
    EXPECT_TRUE(l[2]->visible);
}

TEST_F(LayerEditsTest, RemoveMaskLayersKeepsBottomMasks) {
    std::vector<Layer*> l = build("MPMSM");
    // Removes l[2] and l[4], which have a paint layer somewhere below. Stencil l[3] is not a mask
    // and stays.
    stack->removeMaskLayers();
    ASSERT_EQ(stack->getLayerCount(), 3);
    EXPECT_EQ(stack->findLayer(1), l[0]) << "nothing but masks below it";
    EXPECT_EQ(stack->findLayer(2), l[1]);
    EXPECT_EQ(stack->findLayer(3), l[3]);
    EXPECT_EQ(stack->currentLayer, l[0]);
}

TEST_F(LayerEditsTest, SelectLayerAtPoint) {
    std::vector<Layer*> l = build("PPM");
    // Opacity per layer: l[0] is full over x 0 to 9, l[1] is 64 / 255, about 0.25, over x 5 to 9,
    // and the mask is 200 / 255, about 0.78, over x 8 to 9 in the top two rows. The search runs
    // from the top and returns the first position that reaches the threshold, or -1.
    fillBox(l[0]->colorImage.get(), ImageBox(0, 0, 0, 10, 10, 1), 0xff000000u);
    fillBox(l[1]->colorImage.get(), ImageBox(5, 0, 0, 5, 10, 1), 0x40000000u);
    fillBox(l[2]->colorImage.get(), ImageBox(8, 0, 0, 2, 2, 1), 200);
    EXPECT_EQ(stack->selectLayerAtPoint(8, 1, false, 0.5f), 3) << "the mask's coverage";
    EXPECT_EQ(stack->selectLayerAtPoint(6, 5, false, 0.5f), 1) << "0x40 is below half";
    EXPECT_EQ(stack->selectLayerAtPoint(6, 5, false, 0.2f), 2);
    EXPECT_EQ(stack->selectLayerAtPoint(20, 5, false, 0.1f), -1);
    // Through the view transform and the layer offset.
    l[1]->setOffset(10, 0);
    // The view is scaled by 2, so point (32, 10) is (16, 5) on the canvas. Less the offset of 10
    // that is (6, 5) in l[1], where 0.25 passes 0.2. Neither other layer reaches x 16.
    stack->setTransform(makeTransform(0, 0, 2, 2, 0, 0, 0));
    EXPECT_EQ(stack->selectLayerAtPoint(32, 10, false, 0.2f), 2);
}

TEST_F(LayerEditsTest, ThumbnailCurrencyAndSize) {
    std::vector<Layer*> l = build("PPP");
    // Bit 0x1 keeps a layer out of the thumbnail count, so two of three remain.
    l[2]->setFlags(0x1); // not tracked
    EXPECT_EQ(stack->countLayersNeedingThumbnail(), 2);

    // A thumbnail made for this canvas and origin is current until the
    // layer changes or another box or origin is asked for.
    Layer* tracked = l[0];
    tracked->thumbnail = ilImageRef(
        new ilDKMemoryImg(ilSize(110, 62, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    tracked->thumbnailBox = kCanvas;
    tracked->thumbnailOriginX = tracked->thumbnailOriginY = 0;
    tracked->thumbnailDirty = false;
    EXPECT_TRUE(tracked->isThumbnailCurrent(kCanvas, 0, 0));
    EXPECT_EQ(stack->countLayersNeedingThumbnail(), 1);
    EXPECT_FALSE(tracked->isThumbnailCurrent(ImageBox(0, 0, 0, 24, 17, 1), 0, 0));
    EXPECT_FALSE(tracked->isThumbnailCurrent(kCanvas, 1, 0));
    // The stack compares with its own origin, so moving it makes the tracked layer count again
    // beside l[1], which never had a thumbnail.
    stack->originX = 1;
    EXPECT_EQ(stack->countLayersNeedingThumbnail(), 2);
    stack->originX = 0;
    tracked->setOffset(1, 0);
    EXPECT_EQ(stack->countLayersNeedingThumbnail(), 2) << "moved: out of date";

    // The size is clamped to 16..256; a new size drops the old picture.
    tracked->thumbnailDirty = false;
    stack->setLayerThumbnailSize(8, 300, tracked->handle);
    EXPECT_EQ(tracked->thumbnailWidth, 16);
    EXPECT_EQ(tracked->thumbnailHeight, 256);
    EXPECT_FALSE(tracked->thumbnail);
    EXPECT_TRUE(tracked->thumbnailDirty);
}
