/*
 * Checks how a stack merges layers into one and how it duplicates its current layer. Merging first
 * bakes the offset, opacity and stencil into pixels, composites them onto the target layer and
 * then removes the merged layers, so the tests look at single pixels, the layers left and which
 * one is current. Duplicating is checked for names, copied attributes and separate ownership of
 * images and text. The last test ties merging to the cache of composites, which must not give back
 * pixels from before the merge.
 */
#include "Components/PaintCore/Layers/LayerStack.h"

#include <cstring>
#include <string>
#include <vector>

#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"

using namespace layertest;

namespace {

// Coverage 0x80 with the colour already multiplied by it, which is why the expected blend adds
// this value unscaled to the dimmed pixel below.
constexpr uint32_t kHalfBlue = 0x80800000u;

class LayerMergeTest : public OneStackTest {};

} // namespace

// ---------------------------------------------------------------------------
// Merge down

TEST_F(LayerMergeTest, MergeDownBakesTheLowerLayerFirst) {
    // The vector runs from bottom to top: l[0] and l[2] are the paint layers, l[1] is the mask and
    // l[3] the stencil.
    std::vector<Layer*> l = build("PMPS");
    Layer* lower = l[0];
    Layer* upper = l[2];
    fillBox(lower->colorImage.get(), ImageBox(0, 0, 0, 16, 16, 1), kRed);
    // Hides columns 0 to 3 of the lower layer, so that column 1 must be empty after the merge
    // while column 6 survives.
    fillBox(lower->stencilImage.get(), ImageBox(0, 0, 0, 4, 16, 1), 0);
    lower->setOpacity(0.5f);
    fillBox(upper->colorImage.get(), ImageBox(8, 0, 0, 8, 8, 1), kHalfBlue);
    // Moves the content from columns 8 to 15 to columns 10 to 17, making 10 the first blended
    // column and 9 the last one of plain red.
    upper->setOffset(2, 0);
    const int32_t repaints = core.repaints;

    stack->mergeLayerDown(upper->handle, lower->handle, 0);
    ASSERT_EQ(stack->getLayerCount(), 1) << "both lose their attached layers";
    EXPECT_EQ(stack->bottomLayer, lower);
    EXPECT_EQ(stack->currentLayer, lower);
    EXPECT_EQ(lower->opacity, 1.0f);
    ilImage* merged = lower->colorImage.get();
    EXPECT_EQ(pixelAt(merged, 1, 12), 0u) << "the stencil was baked";
    EXPECT_EQ(pixelAt(merged, 6, 12), scaledPixel(kRed, 127)) << "the opacity was baked";
    // The upper layer's pixel 8 lands at 10, over the baked red.
    const uint32_t under = scaledPixel(kRed, 127);
    // The half covering pixel lets 256 - 0x80 = 128 parts of 256 of the red below through. That
    // red was itself scaled by 127 for the opacity of 0.5, so baking has to come before blending.
    const uint32_t over = kHalfBlue + scaledPixel(under, 256 - 0x80);
    EXPECT_EQ(pixelAt(merged, 10, 3), over);
    EXPECT_EQ(pixelAt(merged, 9, 3), under);
    EXPECT_EQ(core.repaints, repaints) << "both visible: the composites suffice";
    EXPECT_TRUE(lower->visible);
}

TEST_F(LayerMergeTest, MergeDownOfAHiddenLayerRepaints) {
    std::vector<Layer*> l = build("PP");
    fillBox(l[1]->colorImage.get(), ImageBox(0, 0, 0, 4, 4, 1), kGreen);
    l[1]->visible = false;
    const int32_t repaints = core.repaints;
    stack->mergeLayerDown(l[1]->handle, l[0]->handle, 0);
    // The merge makes pixels visible that were hidden before, so the picture changes and the whole
    // canvas has to be drawn again.
    EXPECT_EQ(core.repaints, repaints + 1);
    EXPECT_EQ(stack->dirtyBox, stack->canvasBounds);
    EXPECT_EQ(pixelAt(l[0]->colorImage.get(), 1, 1), kGreen) << "merged by its effective image";
}

TEST_F(LayerMergeTest, MergeDownRefusals) {
    std::vector<Layer*> l = build("PP");
    fillBox(l[1]->colorImage.get(), ImageBox(0, 0, 0, 4, 4, 1), kGreen);
    // Three refusals: no upper layer, the selection layer as the target, and a handle that no
    // layer has. None of them may remove a layer or write a pixel.
    stack->mergeLayerDown(-1, l[0]->handle, 0);
    stack->mergeLayerDown(l[1]->handle, stack->selectionLayer->handle, 0);
    stack->mergeLayerDown(12345, l[0]->handle, 0);
    EXPECT_EQ(stack->getLayerCount(), 2);
    EXPECT_EQ(stack->currentLayer, l[0]) << "the lower layer became current";
    EXPECT_EQ(pixelAt(l[0]->colorImage.get(), 1, 1), 0u);
}

// ---------------------------------------------------------------------------
// Merge all, merge visible

TEST_F(LayerMergeTest, MergeAllTakesHiddenLayersKeeps3DAndDropsMasks) {
    std::vector<Layer*> l = build("PPMPP");
    fillBox(l[1]->colorImage.get(), ImageBox(0, 0, 0, 2, 2, 1), kGreen);
    l[1]->visible = false;
    // Gives the mask pixels of its own in columns 4 and 5, so that merging it by mistake would
    // show at (5, 1).
    fillBox(l[2]->colorImage.get(), ImageBox(4, 0, 0, 2, 2, 1), 255);
    // The flag is added to the existing ones, leaving the layer's other flags as they were.
    l[3]->setFlags(l[3]->getFlags() | LayerFlags::ThreeD);
    fillBox(l[4]->colorImage.get(), ImageBox(8, 0, 0, 2, 2, 1), kRed);
    stack->mergeLayers();
    // Of five layers, the green, the mask and the red one go. The bottom layer stays as the
    // target, and the 3D layer stays because it is not merged.
    ASSERT_EQ(stack->getLayerCount(), 2);
    EXPECT_EQ(stack->bottomLayer, l[0]);
    EXPECT_EQ(stack->topLayer, l[3]) << "the 3D layer stays";
    EXPECT_EQ(stack->currentLayer, l[0]);
    ilImage* merged = l[0]->colorImage.get();
    EXPECT_EQ(pixelAt(merged, 1, 1), kGreen) << "hidden, still merged";
    EXPECT_EQ(pixelAt(merged, 5, 1), 0u) << "the mask adds nothing";
    EXPECT_EQ(pixelAt(merged, 9, 1), kRed) << "above the 3D layer, still merged";
}

TEST_F(LayerMergeTest, MergeVisibleLeavesHiddenAndMaskLayers) {
    std::vector<Layer*> l = build("PPMPP");
    l[0]->visible = false;
    fillBox(l[1]->colorImage.get(), ImageBox(0, 0, 0, 2, 2, 1), kGreen);
    fillBox(l[3]->colorImage.get(), ImageBox(4, 0, 0, 2, 2, 1), kRed);
    l[3]->visible = false;
    fillBox(l[4]->colorImage.get(), ImageBox(8, 0, 0, 2, 2, 1), kRed);
    stack->mergeLayers(true);
    // The red layer at the top is the single one to go: it is merged into l[1], while the hidden
    // l[0] and l[3] and the mask l[2] keep their order.
    ASSERT_EQ(stack->getLayerCount(), 4);
    EXPECT_EQ(stack->currentLayer, l[1]) << "the lowest visible paint layer";
    EXPECT_EQ(stack->findLayer(1), l[0]);
    EXPECT_EQ(stack->findLayer(3), l[2]);
    EXPECT_EQ(stack->findLayer(4), l[3]);
    EXPECT_EQ(pixelAt(l[1]->colorImage.get(), 9, 1), kRed);
    EXPECT_EQ(pixelAt(l[1]->colorImage.get(), 5, 1), 0u);

    // Nothing visible: nothing happens.
    for (Layer* layer = stack->bottomLayer; layer; layer = layer->above)
        layer->visible = false;
    // Without a visible paint layer there is no target to merge into, so the call must leave the
    // stack as it is.
    stack->mergeLayers(true);
    EXPECT_EQ(stack->getLayerCount(), 4);
}

// ---------------------------------------------------------------------------
// Duplicate

TEST_F(LayerMergeTest, DuplicateNamesAndCopiesAttributes) {
    Layer* sky = build("P")[0];
    sky->setName("Sky");
    fillBox(sky->colorImage.get(), ImageBox(0, 0, 0, 6, 6, 1), kRed);
    sky->setOffset(12, -7);
    sky->setOpacity(0.4f);
    sky->setBlendMode(3);
    sky->pivotX = 3;
    sky->pivotY = 4;
    sky->pivotFixed = true;

    stack->duplicateCurrentLayer();
    ASSERT_EQ(stack->getLayerCount(), 2);
    Layer* copy = stack->currentLayer;
    EXPECT_NE(copy, sky);
    EXPECT_EQ(stack->positionOf(copy), 2);
    EXPECT_STREQ(copy->name, "Sky-1");
    EXPECT_EQ(copy->getOffsetX(), 12);
    EXPECT_EQ(copy->getOffsetY(), -7);
    EXPECT_EQ(copy->opacity, 0.4f);
    EXPECT_EQ(copy->getBlendMode(), 3);
    EXPECT_EQ(copy->pivotX, 3.0f);
    EXPECT_TRUE(copy->pivotFixed);
    EXPECT_NE(copy->colorImage.get(), sky->colorImage.get());
    // Read at the same image coordinates as in the source: the offset is copied as an attribute
    // and not baked into the pixels.
    EXPECT_EQ(pixelAt(copy->colorImage.get(), 2, 2), kRed);

    stack->currentLayer = sky;
    stack->duplicateCurrentLayer();
    // Sky-1 is taken, so the number goes up. A copy of Sky-1 below gets a suffix of its own after
    // the whole name, and its number starts again at 1.
    EXPECT_STREQ(stack->currentLayer->name, "Sky-2");
    stack->currentLayer = copy;
    stack->duplicateCurrentLayer();
    EXPECT_STREQ(stack->currentLayer->name, "Sky-1-1");
}

TEST_F(LayerMergeTest, DuplicateOfALongNameStaysUnique) {
    Layer* source = build("P")[0];
    // 127 characters, the longest name these tests allow, so there is no room left for a suffix.
    const std::string longName(127, 'x');
    source->setName(longName.c_str());
    for (int i = 1; i <= 11; ++i) {
        // The new copy becomes current, so the source has to be selected again. Otherwise the loop
        // would make copies of copies.
        stack->currentLayer = source;
        stack->duplicateCurrentLayer();
    }
    std::vector<std::string> names;
    for (Layer* l = stack->bottomLayer; l; l = l->above) {
        EXPECT_LE(std::strlen(l->name), 127u);
        names.emplace_back(l->name);
    }
    ASSERT_EQ(names.size(), 12u);
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j)
            EXPECT_NE(names[i], names[j]);
    const std::string last = stack->currentLayer->name;
    // The suffix -11 takes three characters, which leaves 127 - 3 = 124 for the name. A cut of
    // fixed length for one digit numbers would overrun from the tenth copy on.
    EXPECT_EQ(last, longName.substr(0, 124) + "-11") << "cut so that the suffix fits";

    // Names with room for the suffix are used whole.
    Layer* shortOne = addLayer(*stack, makeLayer());
    shortOne->setName(std::string(120, 'y').c_str());
    stack->duplicateCurrentLayer();
    EXPECT_EQ(std::string(stack->currentLayer->name), std::string(120, 'y') + "-1");
}

TEST_F(LayerMergeTest, DuplicateUnderAPaintMaskCopiesTheOpenPart) {
    Layer* source = build("P")[0];
    fillBox(source->colorImage.get(), ImageBox(0, 0, 0, 16, 16, 1), kRed);
    // Selects pixels 2 to 5 in both directions: (3, 3) is open and (10, 10) is closed. The
    // selection takes effect on the copy through the paint mask made by the next call.
    selectOnly(*stack, ImageBox(2, 2, 0, 4, 4, 1));
    stack->updatePaintMask();
    ASSERT_TRUE(stack->paintMaskImage);

    stack->duplicateCurrentLayer();
    Layer* copy = stack->currentLayer;
    ASSERT_NE(copy, source);
    EXPECT_EQ(pixelAt(copy->colorImage.get(), 3, 3), kRed);
    EXPECT_EQ(pixelAt(copy->colorImage.get(), 10, 10), 0u);
    EXPECT_EQ(pixelAt(source->colorImage.get(), 10, 10), kRed) << "the source is unchanged";
}

TEST_F(LayerMergeTest, DuplicateOfATextLayerOwnsItsText) {
    Layer* source = build("P")[0];
    source->setFlag(LayerFlags::Text, true);
    source->setTextObject(new LayerTextObj());
    stack->duplicateCurrentLayer();
    Layer* copy = stack->currentLayer;
    ASSERT_NE(copy, source);
    ASSERT_TRUE(copy->textObject);
    // Two objects, so that editing the copy's text cannot change the source.
    EXPECT_NE(copy->textObject.get(), source->textObject.get());
    EXPECT_TRUE(copy->getFlags() & LayerFlags::Text);
}

TEST_F(LayerMergeTest, RefusedDuplicateLeavesTheSourceAlone) {
    // A mask attached to a shape layer cannot be copied into its group.
    ilImageRef color(new ilSmartImage(zeroPixelRGBA));
    auto* shape = new ShapeLikeLayer(color.get(), nullptr, false, false, 0xA1, 0, 0);
    addLayer(*stack, shape);
    Layer* mask = addLayer(*stack, makeLayer(true));
    // A name and an opacity unlike the defaults, so that a refused copy that had already renamed
    // or reset the source would be noticed.
    mask->setName("Mask");
    mask->setOpacity(0.3f);
    stack->duplicateCurrentLayer();
    EXPECT_EQ(stack->getLayerCount(), 2);
    EXPECT_EQ(stack->currentLayer, mask);
    EXPECT_STREQ(mask->name, "Mask");
    EXPECT_EQ(mask->opacity, 0.3f);
}

TEST_F(LayerMergeTest, MergedLayerLeavesNoStaleCachedComposite) {
    std::vector<Layer*> l = build("PPPPP");
    fillBox(l[2]->colorImage.get(), ImageBox(0, 0, 0, 2, 2, 1), kRed);
    fillBox(l[3]->colorImage.get(), ImageBox(4, 0, 0, 2, 2, 1), kGreen);
    stack->rebuildBelowComposite(); // caches the three lowest layers
    ASSERT_EQ(stack->compositeCache.entryCount(), 1);

    // The lower layer keeps its identity but gets new pixels, so the ids of the cached prefix
    // would still match. The merge itself has to drop that entry.
    stack->mergeLayerDown(l[3]->handle, l[2]->handle, 0);
    // Four layers are left. With the top one current, the composite below it covers the merged
    // layer at position 3.
    stack->setCurrentLayer(stack->getLayerCount(), false, false);
    ilImageRef below;
    stack->compositeBelow(below);
    ASSERT_TRUE(below);
    EXPECT_EQ(pixelAt(below.get(), 5, 1), kGreen) << "the merged pixels, not a stale snapshot";
}
