/*
 * Checks three ways of duplicating stack content. The LayerStack copy constructor makes new Layer
 * objects over the same images, copyStackContent replaces a stack's layers with duplicates that
 * own their images, and copyLayerFromStack brings in one layer by its handle. The fixture paints
 * four red squares side by side, adds an empty fifth layer on top and refreshes, so the cache
 * already has an entry when a test makes its copy. Tests compare image pointers to tell sharing
 * from duplication, and read pixels to see whom a later write reaches.
 */
#include "Components/PaintCore/Layers/LayerStack.h"

#include <vector>

#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/SmartImageCache.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"

using namespace layertest;

namespace {

uint64_t pageBytes() {
    return SmartImageCache::instance()->totalBytes;
}

class StackCopyTest : public LayersTest {
protected:
    void SetUp() override {
        LayersTest::SetUp();
        stack = core.createStack(2);
        for (int i = 0; i < 4; ++i) {
            Layer* l = addLayer(*stack, makeLayer());
            // Layer i covers columns 4i to 4i + 3, so x = 5 belongs to the 2nd layer and x = 9 to
            // the 3rd. Later tests pick their pixels by this.
            fillBox(l->colorImage.get(), ImageBox(i * 4, 0, 0, 4, 4, 1), kRed);
            layers.push_back(l);
        }
        current = addLayer(*stack, makeLayer());
        // Without this refresh the compositeCache would have no entry for the copies to take over.
        stack->refresh(true, true);
    }

    LayerStack* stack = nullptr;
    std::vector<Layer*> layers;
    Layer* current = nullptr;
};

} // namespace

TEST_F(StackCopyTest, CopyHasItsOwnLayersOnTheSameView) {
    ASSERT_EQ(stack->compositeCache.entryCount(), 1);
    const int32_t retained = core.retained;
    const uint64_t bytes = pageBytes();

    ResourceRef<LayerStack> copy(new LayerStack(*stack));
    EXPECT_EQ(pageBytes(), bytes) << "no pixel page copied";
    {
        // The count does follow pixel pages.
        ilImageRef probe(new ilSmartImage(zeroPixelRGBA));
        fillBox(probe.get(), ImageBox(0, 0, 0, 4, 4, 1), 0x01020304u);
        EXPECT_GT(pageBytes(), bytes);
    }
    // The copy takes its own hold on the shared view, paid back by the single release counted
    // after reset() below.
    EXPECT_EQ(core.retained, retained + 1);
    EXPECT_EQ(copy->viewId, stack->viewId);
    ASSERT_EQ(copy->getLayerCount(), 5);
    for (LayerPosition p = 1; p <= 5; ++p) {
        SCOPED_TRACE(p);
        Layer* mine = copy->findLayer(p);
        Layer* theirs = stack->findLayer(p);
        EXPECT_NE(mine, theirs);
        // Handles are equal in both stacks, so a handle alone does not say which stack's layer is
        // meant.
        EXPECT_EQ(mine->handle, theirs->handle);
        EXPECT_EQ(mine->colorImage.get(), theirs->colorImage.get()) << "images shared";
    }
    EXPECT_NE(copy->selectionLayer.get(), stack->selectionLayer.get());
    EXPECT_EQ(copy->getCurrentLayerIndex(), 5);
    EXPECT_EQ(copy->belowComposite.get(), stack->belowComposite.get());
    EXPECT_EQ(copy->layerOps.get(), stack->layerOps.get());
    ASSERT_TRUE(copy->displayImage);
    EXPECT_NE(copy->displayImage.get(), stack->displayImage.get());

    // The view goes when both stacks have let it go.
    const int32_t released = core.released;
    copy.reset();
    EXPECT_EQ(core.released, released + 1);
}

TEST_F(StackCopyTest, CopyKeepsTheCacheUnderNewKeys) {
    ResourceRef<LayerStack> copy(new LayerStack(*stack));
    ASSERT_EQ(copy->compositeCache.entryCount(), 1);
    const std::vector<int32_t>& ids = copy->compositeCache.entry(0).ids;
    // The entry covers the three lowest layers, although four lie below the current one. Its ids
    // have to be those of the copy's own layers, or a lookup from the copy would miss.
    ASSERT_EQ(ids.size(), 3u);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], copy->findLayer(LayerPosition(i + 1))->getResourceId());

    // A hit: pixels of the 2nd layer changed behind the cache's back do not
    // show in the copy's below composite.
    fillBox(layers[1]->colorImage.get(), ImageBox(5, 1, 0, 1, 1, 1), kGreen);
    ilImageRef below;
    copy->compositeBelow(below);
    ASSERT_TRUE(below);
    // The 2nd layer spans x 4 to 7, so this pixel was red when cached; a rebuilt composite would
    // give green.
    EXPECT_EQ(pixelAt(below.get(), 5, 1), kRed);
}

TEST_F(StackCopyTest, ReplacingASourceImageLeavesTheCopyAlone) {
    ResourceRef<LayerStack> copy(new LayerStack(*stack));
    // The paint undo gives a layer a fresh image before it writes.
    ilImageRef fresh(new ilSmartImage(layers[0]->colorImage.get()));
    // Only the source layer is pointed at the new image. The copy's layer still holds the old one,
    // so the write that follows cannot reach it.
    layers[0]->setColorImage(fresh.get());
    fillBox(fresh.get(), ImageBox(0, 0, 0, 2, 2, 1), kGreen);
    EXPECT_EQ(pixelAt(copy->findLayer(1)->colorImage.get(), 0, 0), kRed);
    EXPECT_EQ(pixelAt(stack->findLayer(1)->colorImage.get(), 0, 0), kGreen);
}

TEST_F(StackCopyTest, CopyOfAStackInProxyModeEndsIt) {
    stack->inProxy = true;
    stack->backgroundCache = ilImageRef(new ilSmartImage(zeroPixelRGBA));
    // Copying is not read-only for the source: the constructor ends its proxy mode and drops its
    // backgroundCache.
    ResourceRef<LayerStack> copy(new LayerStack(*stack));
    EXPECT_FALSE(stack->inProxy);
    EXPECT_FALSE(stack->backgroundCache);
    EXPECT_FALSE(copy->inProxy);
}

TEST_F(StackCopyTest, CopyStackContentDuplicatesLayersAndSettings) {
    LayerStack* target = core.createStack(3);
    // This layer has to disappear: a final count of 5 rather than 6 shows that the content is
    // replaced, not appended.
    addLayer(*target, makeLayer());
    stack->originX = 4;
    stack->setNote("note");
    stack->setBackgroundColor(ktColor(0, 0, 1, 1), false);
    stack->setMaskColor(ktColor(0, 1, 0, 1));
    stack->setSelectionOpacity(0.75f);

    LayerStack::copyStackContent(target, stack);
    ASSERT_EQ(target->getLayerCount(), 5);
    EXPECT_NE(target->findLayer(1)->colorImage.get(), stack->findLayer(1)->colorImage.get());
    EXPECT_EQ(pixelAt(target->findLayer(2)->colorImage.get(), 5, 1), kRed);
    EXPECT_EQ(target->getCurrentLayerIndex(), 5);
    EXPECT_EQ(target->originX, 4);
    EXPECT_STREQ(target->getNote(), "note");
    EXPECT_EQ(target->getBackgroundColor(), stack->getBackgroundColor());
    EXPECT_EQ(target->maskColor, ktColor(0, 1, 0, 1));
    EXPECT_EQ(target->selectionLayer->overlayOpacity, 0.75f);

    // A null on either side makes the call do nothing.
    LayerStack::copyStackContent(nullptr, stack);
    LayerStack::copyStackContent(target, nullptr);
    EXPECT_EQ(target->getLayerCount(), 5);
}

TEST_F(StackCopyTest, CopyLayerFromAnotherStack) {
    LayerStack* target = core.createStack(3);
    Layer* below = addLayer(*target, makeLayer());
    addLayer(*target, makeLayer());
    // With the lower of two layers current, the new one must land directly above it, at position
    // 2, and not on top.
    target->currentLayer = below;
    target->copyLayerFromStack(layers[2]->handle);
    ASSERT_EQ(target->getLayerCount(), 3);
    Layer* copy = target->findLayer(2);
    EXPECT_EQ(target->currentLayer, copy);
    EXPECT_NE(copy->colorImage.get(), layers[2]->colorImage.get());
    EXPECT_EQ(pixelAt(copy->colorImage.get(), 9, 1), kRed);
    // An unknown handle adds no layer.
    target->copyLayerFromStack(99999);
    EXPECT_EQ(target->getLayerCount(), 3);
}

TEST_F(StackCopyTest, CopySharesTheHostBuffer) {
    std::vector<uint32_t> buffer(8 * 8);
    stack->setHostBuffer(buffer.data(), 8, 8);
    ResourceRef<LayerStack> copy(new LayerStack(*stack));
    EXPECT_TRUE(copy->hasHostBuffer);
    EXPECT_EQ(copy->hostBuffer, buffer.data());
    EXPECT_EQ(copy->hostBufferWidth, 8);
    EXPECT_EQ(copy->scratchImage.get(), stack->scratchImage.get());
    EXPECT_TRUE(copy->viewChanged);
    // Bound again with the same buffer, the copy rebuilds nothing.
    ilImage* target = copy->scratchImage.get();
    copy->setHostBuffer(buffer.data(), 8, 8);
    EXPECT_EQ(copy->scratchImage.get(), target);
}
