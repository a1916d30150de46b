/*
 * Drives a layer stack through its list, lookup and accessor operations against a substitute host.
 * SetUp has the core create the stack, build adds layers from a string of letters, and the tests
 * address them by position or by handle. Position 1 is the bottom layer, count + 1 the selection
 * layer, which stays outside the linked list, and -2 the current layer. Positions shift as layers
 * come and go, so tests hold pointers where the list changes. What the stack reports to the host
 * and the paint manager is collected in the core. The last test covers how ProxyOptions hands its
 * signals over.
 */
#include "Components/PaintCore/Layers/LayerStack.h"

#include <cstdlib>
#include <cstring>

#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"

using namespace layertest;

namespace {

class LayerStackTest : public LayersTest {
protected:
    void SetUp() override {
        LayersTest::SetUp();
        stack = core.createStack(3);
    }

    /// Layers from the bottom, each a paint layer unless the letter says:
    /// 'M' mask, 'S' stencil.
    void build(const char* kinds) { addLayers(*stack, kinds); }

    Layer* at(LayerPosition p) { return stack->findLayer(p); }

    // The core keeps the stack alive; this plain pointer is good until dropStacks.
    LayerStack* stack = nullptr;
};

} // namespace

TEST_F(LayerStackTest, ViewConstructorBindsTheHostView) {
    EXPECT_EQ(core.viewsCreated, 1);
    EXPECT_EQ(core.lastCreateHandle, 3);
    EXPECT_EQ(core.retained, 1);
    EXPECT_NE(stack->viewId, nullptr);

    // The host's paper colour, byte by byte.
    EXPECT_EQ(stack->getBackgroundColor().toRGBA32(), core.paper);

    // The display image lies over the view image's pixels.
    ASSERT_TRUE(stack->displayImage);
    // The cast relies on the constructor making an ilDKMemoryImg. Equal buffer pointers mean that
    // drawing into it writes the view's pixels directly, without a copy.
    auto* display = static_cast<ilDKMemoryImg*>(stack->displayImage.get());
    EXPECT_EQ(display->getBuffer(), core.viewPixels.data());
    EXPECT_EQ(display->getWidth(), core.viewWidth);
    EXPECT_EQ(display->getHeight(), core.viewHeight);
    EXPECT_EQ(display->getChannels(), 4);
    ASSERT_TRUE(stack->displayOps);
    EXPECT_EQ(stack->displayOps->getTarget(), display);
    EXPECT_EQ(stack->canvasBounds, ImageBox(0, 0, 0, core.viewWidth, core.viewHeight, 1));

    // The work image is an empty 4-channel smart image.
    ASSERT_TRUE(stack->workImage);
    EXPECT_TRUE(isSmartImage(stack->workImage.get()));
    EXPECT_EQ(stack->workImage->getChannels(), 4);
    ASSERT_TRUE(stack->workOps);

    // The change was announced to the host and the paint manager.
    ASSERT_EQ(core.listChanged.size(), 1u);
    EXPECT_TRUE(core.listChanged[0]);
    ASSERT_EQ(core.signalled.size(), 1u);
    EXPECT_TRUE(core.signalled[0]);

    // An empty selection layer at position count + 1.
    Layer* selection = stack->findLayer(1);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection, stack->selectionLayer.get());
    EXPECT_STREQ(selection->name, "Selection");
    EXPECT_TRUE(selection->isMask);
    EXPECT_FALSE(selection->isStencil);
    EXPECT_EQ(selection->getFlags(), 0xA1u);
    EXPECT_EQ(selection->colorImage->getChannels(), 1);
    // The fill value answers for pixels without stored data, so zero here and an empty data box
    // mean that nothing is selected anywhere.
    EXPECT_EQ(selection->colorImage->getFillValue().samples[0], 0);
    EXPECT_TRUE(dataBox(selection->colorImage.get()).isEmpty());
    EXPECT_EQ(selection->overlayColor, stack->selectionColor);
    EXPECT_EQ(selection->overlayOpacity, 0.5f);
    EXPECT_EQ(selection->getOffsetX(), 0);

    // The defaults of the data model; the selection reset recomputed
    // whether the (empty) selection restricts painting.
    EXPECT_FALSE(stack->selectionActive);
    EXPECT_TRUE(stack->clearDirtyAfterDisplay);
    EXPECT_FALSE(stack->hostDraws);
    EXPECT_EQ(stack->maskColor, ktColor(1, 0, 0, 1));
    EXPECT_EQ(stack->selectionColor, ktColor(0.7245f, 0.4274f, 0.396f, 1));
    EXPECT_EQ(stack->transform.sx, 1.0f);
    EXPECT_EQ(stack->getCachedCurrentPosition(), -1);

    // The shared screen buffer exists at the host's screen size.
    ASSERT_TRUE(LayerStack::screenBuffer);
    // Static members, so the buffer is shared between stacks rather than made for one.
    EXPECT_EQ(LayerStack::screenWidth, core.screenWidth);
    EXPECT_EQ(LayerStack::screenBuffer->width(), core.screenWidth);

    // The last release lets the view go.
    core.dropStacks();
    EXPECT_EQ(core.released, 1);
}

TEST_F(LayerStackTest, ResetSelectionClearsAndKeepsColours) {
    Layer* selection = stack->selectionLayer.get();
    ilImage* mask = selection->colorImage.get();
    fillBox(mask, ImageBox(0, 0, 0, 8, 8, 1), 255);
    // With the fill value at 255 as well, clearing the stored pixels alone would leave everything
    // outside the box selected.
    PixelValue full = mask->getFillValue();
    full.samples[0] = 255;
    mask->setFillValue(full);
    stack->setSelectionColor(ktColor(0, 1, 0, 1));
    stack->resetSelection();
    // The same layer is cleared in place, so pointers to it stay good.
    EXPECT_EQ(stack->selectionLayer.get(), selection);
    EXPECT_EQ(pixelAt(mask, 3, 3), 0u);
    EXPECT_EQ(pixelAt(mask, 1000, -1000), 0u);
    EXPECT_EQ(selection->overlayColor, ktColor(0, 1, 0, 1));
}

TEST_F(LayerStackTest, EmptyStackLookups) {
    const LayerHandle selection = stack->selectionLayer->handle;
    EXPECT_EQ(stack->getLayerHandle(1), selection);
    EXPECT_EQ(stack->getBottomLayerHandle(), -1);
    EXPECT_EQ(stack->getLayerCount(), 0);
    EXPECT_EQ(stack->getCurrentLayerIndex(), -1);
    EXPECT_EQ(stack->findLayer(0), nullptr);
    EXPECT_EQ(stack->findLayer(-1), nullptr);
    EXPECT_EQ(stack->findLayer(2), nullptr);
    // -2 asks for the current layer, and there is none yet.
    EXPECT_EQ(stack->findLayer(-2), nullptr);
    EXPECT_TRUE(stack->isLayerNameUnused("PaintLayer-0"));
    EXPECT_EQ(stack->findFirstVisibleImageLayer(), nullptr);
    EXPECT_EQ(stack->indexOfHandle(selection), 1);
    // -1 is the answer for no layer and matches nothing when passed back in.
    EXPECT_EQ(stack->indexOfHandle(-1), -1);
}

TEST_F(LayerStackTest, PositionsAndHandles) {
    build("PPP");
    Layer* a = at(1);
    Layer* c = at(3);
    Layer* selection = stack->selectionLayer.get();
    EXPECT_EQ(stack->getLayerCount(), 3);
    EXPECT_EQ(stack->bottomLayer, a);
    EXPECT_EQ(stack->topLayer, c);
    EXPECT_EQ(stack->findLayer(4), selection);
    EXPECT_EQ(stack->findLayer(5), nullptr);
    EXPECT_EQ(stack->positionOf(c), 3);
    EXPECT_EQ(stack->positionOf(selection), 4);
    EXPECT_EQ(stack->positionOf(nullptr), -1);
    EXPECT_EQ(stack->findLayerByHandle(a->handle), a);
    EXPECT_EQ(stack->findLayerByHandle(selection->handle), selection);
    EXPECT_EQ(stack->findLayerByHandle(-1), nullptr);
    EXPECT_EQ(stack->indexOfHandle(c->handle), 3);
    EXPECT_EQ(stack->getBottomLayerHandle(), a->handle);

    // The selection layer as the current layer.
    stack->currentLayer = selection;
    EXPECT_EQ(stack->findLayer(-2), selection);
    EXPECT_EQ(stack->getCurrentLayerIndex(), 4);
    // indexOfHandle does not resolve -2 while the selection layer is current, although
    // findLayerByHandle does. With the paint layer a current, the same call gives its position, 1.
    EXPECT_EQ(stack->indexOfHandle(-2), -1);
    EXPECT_EQ(stack->findLayerByHandle(-2), selection);
    stack->currentLayer = a;
    EXPECT_EQ(stack->indexOfHandle(-2), 1);

    // A layer of another stack is not found here.
    ResourceRef<Layer> stranger(makeLayer());
    // The lookups compare against this stack's own layers, so a valid layer from elsewhere gets
    // -1.
    EXPECT_EQ(stack->positionOf(stranger.get()), -1);
    EXPECT_EQ(stack->indexOfHandle(stranger->handle), -1);
}

TEST_F(LayerStackTest, InsertsAtTheBottomTopAndAboveAttachedRuns) {
    // No anchor (position 0) puts the layer at the bottom.
    build("P");
    Layer* a = at(1);
    ResourceRef<Layer> bottom(makeLayer());
    stack->insertLayerAfter(bottom.get(), false, 0);
    EXPECT_EQ(stack->bottomLayer, bottom.get());
    EXPECT_EQ(bottom->above, a);
    EXPECT_EQ(a->below, bottom.get());

    // After the top layer the layer is appended.
    ResourceRef<Layer> top(makeLayer());
    stack->insertLayerAfter(top.get(), false, 2);
    EXPECT_EQ(stack->topLayer, top.get());
    EXPECT_EQ(at(3), top.get());
    EXPECT_EQ(stack->getLayerCount(), 3);

    // A paint layer with a mask and a stencil, then a paint layer on top.
    for (Layer* l : {bottom.get(), top.get()})
        stack->unlinkLayer(l);
    // Just a is left, so the stack becomes a, mask, stencil, paint at positions 1 to 4.
    build("MSP");
    ASSERT_EQ(stack->getLayerCount(), 4);
    Layer* m = at(2);
    Layer* s = at(3);
    Layer* p = at(4);

    ResourceRef<Layer> grouped(makeLayer());
    // true asks for a place above the whole run attached to the anchor: from 1 the layer passes
    // the mask and the stencil and lands at 4, below p.
    stack->insertLayerAfter(grouped.get(), true, 1);
    EXPECT_EQ(grouped->below, s);
    EXPECT_EQ(grouped->above, p);
    EXPECT_EQ(stack->positionOf(grouped.get()), 4);
    // The layer is held by this test's ResourceRef, so it has to be out of the list before that
    // goes away.
    stack->unlinkLayer(grouped.get());

    ResourceRef<Layer> plain(makeLayer());
    // Without grouping the layer goes directly above the anchor, between a and its mask.
    stack->insertLayerAfter(plain.get(), false, 1);
    EXPECT_EQ(plain->below, a);
    EXPECT_EQ(plain->above, m);
    stack->unlinkLayer(plain.get());

    // A one-channel layer is not grouped.
    ResourceRef<Layer> mask(makeLayer(true));
    // Grouping is asked for, yet the mask goes directly above the anchor, where it joins the run
    // attached to a.
    stack->insertLayerAfter(mask.get(), true, 1);
    EXPECT_EQ(mask->below, a);
    stack->unlinkLayer(mask.get());

    // A run that reaches the top: the grouped layer is appended.
    stack->unlinkLayer(p);
    ResourceRef<Layer> last(makeLayer());
    // With p gone, the search for the end of the run meets the top of the list rather than a paint
    // layer.
    stack->insertLayerAfter(last.get(), true, 1);
    EXPECT_EQ(stack->topLayer, last.get());
    EXPECT_EQ(last->below, s);
    stack->unlinkLayer(last.get());
    // Layers from build have no holder here, so after unlinking them the test gives up the
    // reference by hand.
    p->unref();

    // The current layer as anchor (-2).
    stack->currentLayer = a;
    ResourceRef<Layer> afterCurrent(makeLayer());
    stack->insertLayerAfter(afterCurrent.get(), false, -2);
    EXPECT_EQ(afterCurrent->below, a);
    stack->unlinkLayer(afterCurrent.get());
}

TEST_F(LayerStackTest, InsertAfterTheSelectionLayerAppends) {
    build("PP");
    ResourceRef<Layer> layer(makeLayer());
    // Two layers make 3 the selection layer's position. It is not linked to the others, so the new
    // layer goes on top of the list instead, and the selection layer's own links stay null.
    stack->insertLayerAfter(layer.get(), false, 3);
    EXPECT_EQ(stack->topLayer, layer.get());
    EXPECT_EQ(layer->below, at(2));
    EXPECT_EQ(layer->above, nullptr);
    EXPECT_EQ(stack->selectionLayer->above, nullptr);
    EXPECT_EQ(stack->selectionLayer->below, nullptr);
    stack->unlinkLayer(layer.get());

    stack->currentLayer = stack->selectionLayer.get();
    stack->insertLayerAfter(layer.get(), false, -2);
    EXPECT_EQ(stack->topLayer, layer.get());
    EXPECT_EQ(stack->getLayerCount(), 3);
    stack->unlinkLayer(layer.get());
}

TEST_F(LayerStackTest, UnlinkMovesTheCurrentLayer) {
    build("PPP");
    Layer* a = at(1);
    Layer* b = at(2);
    Layer* c = at(3);
    stack->currentLayer = b;
    stack->unlinkLayer(b);
    EXPECT_EQ(stack->currentLayer, a);
    EXPECT_EQ(a->above, c);
    EXPECT_EQ(c->below, a);
    // Cleared links keep a removed layer from leading back into the list.
    EXPECT_EQ(b->above, nullptr);
    EXPECT_EQ(b->below, nullptr);
    b->unref();

    stack->unlinkLayer(a); // the current bottom layer
    // Nothing lies below a, so the layer above takes over, where the removal of b passed the role
    // downwards.
    EXPECT_EQ(stack->currentLayer, c);
    EXPECT_EQ(stack->bottomLayer, c);
    EXPECT_EQ(c->below, nullptr);
    a->unref();

    stack->unlinkLayer(c); // the only layer
    EXPECT_EQ(stack->currentLayer, nullptr);
    EXPECT_EQ(stack->bottomLayer, nullptr);
    EXPECT_EQ(stack->topLayer, nullptr);
    EXPECT_EQ(stack->getLayerCount(), 0);
    c->unref();

    // A layer outside the list leaves the count alone.
    ResourceRef<Layer> stranger(makeLayer());
    stack->unlinkLayer(stranger.get());
    EXPECT_EQ(stack->getLayerCount(), 0);
}

TEST_F(LayerStackTest, AccessorsAnswerTheirNoneValues) {
    build("P");
    // One paint layer and the selection layer fill positions 1 and 2, so 7 names nothing.
    const LayerPosition none = 7;
    EXPECT_FALSE(stack->isLayerVisible(none));
    // 0 is also the answer to a successful unlock, so it does not tell a missing layer apart.
    EXPECT_EQ(stack->setLayerLocked(true, none), 0);
    EXPECT_FALSE(stack->isLayerLocked(none));
    stack->setLayerMarked(false, none);
    EXPECT_FALSE(stack->isLayerMarked(none));
    stack->setLayerPreserveTransparency(3, none);
    EXPECT_EQ(stack->getLayerPreserveTransparency(none), 0);
    EXPECT_FALSE(stack->isMaskLayerAt(none));
    EXPECT_FALSE(stack->isLayerMaskShown(none));
    EXPECT_EQ(stack->getLayerName(none), nullptr);
    EXPECT_EQ(stack->getLayerNote(none), nullptr);
    EXPECT_EQ(stack->getLayerFlags(none), 0u);
    EXPECT_EQ(stack->getLayerBlendMode(none), 0);
    EXPECT_EQ(stack->getLayerColorLabel(none), 0);
    EXPECT_EQ(stack->getLayerOpacity(none), 0.0f);
    // Start values that make an untouched output recognisable.
    int32_t x = 11, y = 12;
    stack->getLayerOffset(&x, &y, none);
    EXPECT_EQ(x, 11);
    float fx = 1.5f, fy = 2.5f;
    stack->getLayerOffsetF(&fx, &fy, none);
    EXPECT_EQ(fx, 1.5f);
    stack->markLayerDirty(none);
    EXPECT_FALSE(stack->isLayerDirty(none));
    EXPECT_EQ(stack->getLayerTextObj(none), nullptr);
    EXPECT_EQ(stack->getLayerImage(&x, &y, 123456789), nullptr);
    EXPECT_EQ(x, 11);
    bool fixed = true;
    // Unlike the offset getters, this one writes its outputs even without a layer: 1.5 becomes 0
    // and true becomes false.
    stack->getLayerPivot(&fx, &fy, &fixed, none);
    EXPECT_EQ(fx, 0.0f);
    EXPECT_FALSE(fixed);

    // And the values of a layer that is there.
    Layer* a = at(1);
    a->setFlags(0x21);
    a->blendMode = 3;
    a->colorLabel = 2;
    a->opacity = 0.75f;
    a->setOffset(4.5f, -1.5f);
    stack->setLayerMarked(false, 1);
    stack->setLayerPreserveTransparency(1, 1);
    EXPECT_TRUE(stack->isLayerVisible(1));
    EXPECT_FALSE(stack->isLayerMarked(1));
    EXPECT_EQ(stack->getLayerPreserveTransparency(1), 1);
    EXPECT_STREQ(stack->getLayerName(1), a->name);
    EXPECT_EQ(stack->getLayerFlags(1), 0x21u);
    EXPECT_EQ(stack->getLayerBlendMode(1), 3);
    EXPECT_EQ(stack->getLayerColorLabel(1), 2);
    EXPECT_EQ(stack->getLayerOpacity(1), 0.75f);
    stack->getLayerOffset(&x, &y, 1);
    // Whole-number offsets are cut towards zero: 4.5 gives 4 and -1.5 gives -1, where rounding
    // down would give -2.
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, -1);
    stack->getLayerOffsetF(&fx, &fy, 1);
    EXPECT_EQ(fx, 4.5f);
    a->thumbnailDirty = false;
    stack->markLayerDirty(1);
    EXPECT_TRUE(stack->isLayerDirty(1));

    // Text objects: null and the same object are ignored.
    char word[] = "w";
    char* texts[] = {word};
    const float position[2] = {0, 0};
    LayerTextObj* text = new LayerTextObj(texts, nullptr, 1, 1, 1, 0, position);
    stack->setLayerTextObj(text, 1);
    EXPECT_EQ(stack->getLayerTextObj(1), text);
    // The layer holds the one reference; setting the same object again below must neither add nor
    // drop one.
    EXPECT_EQ(text->getRefCount(), 1);
    stack->setLayerTextObj(text, 1);
    stack->setLayerTextObj(nullptr, 1);
    EXPECT_EQ(stack->getLayerTextObj(1), text);
    EXPECT_EQ(text->getRefCount(), 1);

    // Selection accessors.
    stack->getSelectionOffset(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(stack->getSelectionMaskImage(), stack->selectionLayer->colorImage.get());
    stack->selectionLayer->maskShown = false;
    // A hidden selection mask gives null although its image still exists, so callers have to
    // expect that.
    EXPECT_EQ(stack->getSelectionMaskImage(), nullptr);
}

TEST_F(LayerStackTest, LockingRefusesToUnlockThe3DLayer) {
    build("PP");
    at(1)->setFlags(0x2);
    at(1)->locked = true;
    // Flag 0x2 marks the layer that stays locked. The result follows the lock state after the
    // call, so a refused unlock gives a nonzero value.
    EXPECT_NE(stack->setLayerLocked(false, 1), 0);
    EXPECT_TRUE(stack->isLayerLocked(1));
    EXPECT_EQ(stack->setLayerLocked(true, 1), 1);
    EXPECT_EQ(stack->setLayerLocked(true, 2), 1);
    EXPECT_EQ(stack->setLayerLocked(false, 2), 0);
    EXPECT_FALSE(stack->isLayerLocked(2));
}

TEST_F(LayerStackTest, FlagPassAroundThe3DLayer) {
    build("PPPP");
    // Layer 2 is the 3D layer (0x2) and starts with flags it must lose. Afterwards the layer below
    // it has 0x10, the one directly above has 0x8, and layer 4, with 0x40, gets neither.
    const uint32_t before[] = {0x1, 0x2 | 0x1 | 0x8 | 0x10, 0x4, 0x41};
    for (int i = 0; i < 4; ++i)
        at(i + 1)->setFlags(before[i]);
    stack->updateLayerFlags();
    EXPECT_EQ(at(1)->getFlags(), 0x1u | 0x10u);
    EXPECT_EQ(at(2)->getFlags(), 0x2u);
    EXPECT_EQ(at(3)->getFlags(), 0x4u | 0x8u);
    EXPECT_EQ(at(4)->getFlags(), 0x40u);

    // Without a 3D layer nobody has 0x8 or 0x10.
    const uint32_t plain[] = {0x18, 0x20, 0x4 | 0x1, 0x41};
    for (int i = 0; i < 4; ++i)
        at(i + 1)->setFlags(plain[i]);
    stack->updateLayerFlags();
    // 0x18 loses both stale bits and gains 0x1; 0x20 gains 0x1 too. Layers with 0x4 or 0x40 lose
    // 0x1 instead: 0x5 becomes 0x4 and 0x41 becomes 0x40.
    EXPECT_EQ(at(1)->getFlags(), 0x1u);
    EXPECT_EQ(at(2)->getFlags(), 0x21u);
    EXPECT_EQ(at(3)->getFlags(), 0x4u);
    EXPECT_EQ(at(4)->getFlags(), 0x40u);
}

TEST_F(LayerStackTest, NamesFirstVisibleAndAttachedLayers) {
    build("PMSP");
    EXPECT_FALSE(stack->isLayerNameUnused(at(2)->name));
    std::string lower = at(1)->name;
    for (char& ch : lower)
        ch = char(std::tolower(ch));
    // Names are compared with case, so the lower-case spelling counts as unused.
    EXPECT_TRUE(stack->isLayerNameUnused(lower.c_str()));

    at(1)->visible = false;
    // The mask and the stencil are passed over as well, not just the hidden bottom layer.
    EXPECT_EQ(stack->findFirstVisibleImageLayer(), at(4));

    Layer** attached = nullptr;
    // The run starts with the layer itself and ends before the next paint layer. The callee
    // allocates the array and the caller releases it with std::free; the layers it points to stay
    // in the list.
    EXPECT_EQ(LayerStack::collectAttachedLayers(at(1), &attached), 3);
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(attached[0], at(1));
    EXPECT_EQ(attached[1], at(2));
    EXPECT_EQ(attached[2], at(3));
    std::free(attached);
    // Asked about a mask, it returns the mask alone, even with a stencil above it.
    EXPECT_EQ(LayerStack::collectAttachedLayers(at(2), &attached), 1);
    EXPECT_EQ(attached[0], at(2));
    std::free(attached);
    EXPECT_EQ(LayerStack::collectAttachedLayers(at(4), &attached), 1);
    std::free(attached);

    // The opacity limit is exclusive: 0.002 is left out and 0.0021 counts. A mask does not
    // contribute even when visible and opaque.
    struct Case {
        bool visible;
        float opacity;
        bool mask;
        bool contributes;
    } cases[] = {{true, 1.0f, false, true},
                 {false, 1.0f, false, false},
                 {true, 0.002f, false, false},
                 {true, 0.0021f, false, true},
                 {true, 1.0f, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        ResourceRef<Layer> l(makeLayer(c.mask));
        l->visible = c.visible;
        l->opacity = c.opacity;
        EXPECT_EQ(LayerStack::contributesToComposite(l.get()), c.contributes);
    }
}

TEST_F(LayerStackTest, NotifyChangedReachesHostAndSignal) {
    // The constructor has already reported once, so both records start afresh.
    core.listChanged.clear();
    core.signalled.clear();
    stack->notifyChanged(false);
    stack->notifyChanged(true);
    EXPECT_EQ(core.listChanged, (std::vector<bool>{false, true}));
    EXPECT_EQ(core.signalled, (std::vector<bool>{false, true}));
}

TEST_F(LayerStackTest, StackColoursOpacitiesAndOptions) {
    build("PMM");
    const ktColor green(0, 1, 0, 1);
    // Reaches the masks in the list but not the selection layer, though that is a mask too; it has
    // its own colour and opacity setters.
    stack->setMaskColor(green);
    stack->setMaskOverlayOpacity(0.25f);
    EXPECT_EQ(at(2)->overlayColor, green);
    EXPECT_EQ(at(3)->overlayOpacity, 0.25f);
    EXPECT_EQ(at(1)->overlayOpacity, 0.5f);
    EXPECT_EQ(stack->selectionLayer->overlayColor, stack->selectionColor);
    EXPECT_NE(stack->selectionLayer->overlayColor, green);

    stack->setSelectionColor(green);
    stack->setSelectionOpacity(0.8f);
    EXPECT_EQ(stack->selectionLayer->overlayColor, green);
    EXPECT_EQ(stack->selectionLayer->overlayOpacity, 0.8f);

    // The cached current position is clamped and kept only when it differs
    // from the current layer's.
    stack->currentLayer = at(2);
    stack->setCachedCurrentPosition(2);
    EXPECT_EQ(stack->getCachedCurrentPosition(), -1);
    // Three layers and the selection layer make 4 the highest position, so 99 becomes 4; below, -5
    // becomes 1.
    stack->setCachedCurrentPosition(99);
    EXPECT_EQ(stack->getCachedCurrentPosition(), 4);
    stack->setCachedCurrentPosition(-5);
    EXPECT_EQ(stack->getCachedCurrentPosition(), 1);
    stack->clearCachedCurrentPosition();
    EXPECT_EQ(stack->getCachedCurrentPosition(), -1);

    stack->setSoloMode(true);
    EXPECT_TRUE(stack->getSoloMode());
    stack->setSelectionActive(false);
    EXPECT_FALSE(stack->isSelectionActive());
    EXPECT_FALSE(stack->getViewOption());

    stack->setNote("kept");
    EXPECT_STREQ(stack->getNote(), "kept");
    // The argument is the stack's own text, so the setter must not release the old note before it
    // has taken the new one.
    stack->setNote(stack->getNote());
    EXPECT_STREQ(stack->getNote(), "kept");
    stack->setNote(nullptr);
    EXPECT_EQ(stack->getNote(), nullptr);
}

TEST_F(LayerStackTest, PivotsAreRelativeToTheOrigin) {
    build("P");
    stack->originX = 3;
    stack->originY = 4;
    // The pivot is stored less the origin, 10 - 3 = 7 and 20 - 4 = 16, and the getter adds the
    // origin back.
    stack->setLayerPivot(10, 20, true, 1);
    EXPECT_EQ(at(1)->pivotX, 7.0f);
    EXPECT_EQ(at(1)->pivotY, 16.0f);
    float x = 0, y = 0;
    bool fixed = false;
    stack->getLayerPivot(&x, &y, &fixed, 1);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 20.0f);
    EXPECT_TRUE(fixed);
}

TEST_F(LayerStackTest, CachedCompositeAndPaintMode) {
    ilImageRef image(new ilSmartImage(zeroPixelRGBA));
    stack->setCachedComposite(image.get());
    // The getter adds a reference for the caller. Without the unref the count would be 3 instead
    // of 2: one for the holder and one for the stack.
    ilImage* held = stack->getCachedComposite();
    EXPECT_EQ(held, image.get());
    held->unref();
    EXPECT_EQ(image->refCount, 2);
    // Any list change drops it.
    build("P");
    EXPECT_EQ(stack->getCachedComposite(), nullptr);
    EXPECT_EQ(image->refCount, 1);

    stack->setPaintMode(2); // no paint chain: nothing
    stack->paintOps = ResourceRef<PaintOps>(new PaintOps(at(1)->colorImage.get(), 1));
    stack->setPaintMode(2);
    EXPECT_EQ(stack->paintOps->getPaintMode(), 2);
}

TEST_F(LayerStackTest, LayerImagesForTheFileWriters) {
    build("P");
    Layer* a = at(1);
    a->setOffset(5, 6);
    // A 3 by 3 square whose top row is then cleared. That row no longer counts as data once the
    // image is handed out: the box starts at y 3 with 2 rows, while the offset stays 5, 6.
    fillBox(a->colorImage.get(), ImageBox(2, 2, 0, 3, 3, 1), 0xFFFFFFFFu);
    fillBox(a->colorImage.get(), ImageBox(2, 2, 0, 3, 1, 1), 0u);
    int32_t x = 0, y = 0;
    ilImage* image = stack->getLayerImage(&x, &y, a->handle);
    EXPECT_EQ(image, a->colorImage.get());
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(dataBox(image), ImageBox(2, 3, 0, 3, 2, 1));
}

TEST_F(LayerStackTest, ViewerParametersComeFromTheView) {
    // Its address is all that matters. Static storage lets the lambda name it without a capture,
    // which it needs to convert to a plain function pointer.
    static int record;
    core.table.getViewerParms = [](PaintHostView) {
        return reinterpret_cast<ViewerParms*>(&record);
    };
    EXPECT_EQ(stack->getViewerParms(), reinterpret_cast<ViewerParms*>(&record));
    // The host may leave this entry empty, and the stack then answers null.
    core.table.getViewerParms = nullptr;
    EXPECT_EQ(stack->getViewerParms(), nullptr);
}

TEST(ProxyOptions, AssignTakesTheSignalsOver) {
    ProxyOptions options;
    EXPECT_EQ(options.mode, 0);
    EXPECT_EQ(options.arg, 1);
    ASSERT_NE(options.exitSignal, nullptr);
    ASSERT_NE(options.confirmSignal, nullptr);

    ProxyOptions other;
    other.mode = 3;
    other.arg = 7;
    // Static because a member function of a local struct cannot use the enclosing function's
    // automatic variables.
    static int32_t exitedWith = 0;
    struct Listener {
        void onExit(int32_t count, int32_t*) { exitedWith = count; }
    } listener;
    ktRTB::Signal tracking;
    // Connected before the hand-over, so the later emit shows that the connection moves with the
    // signal.
    ktRTB::connect(*other.exitSignal, ktRTB::makeFunction(&listener, &Listener::onExit), tracking);
    ProxyOptions::ExitSignal* taken = other.exitSignal;

    options.assign(other);
    EXPECT_EQ(options.mode, 3);
    EXPECT_EQ(options.arg, 7);
    EXPECT_EQ(options.exitSignal, taken);
    // The source ends up with null pointers, so each signal keeps a single owner, and the source
    // can no longer be used to emit.
    EXPECT_EQ(other.exitSignal, nullptr);
    EXPECT_EQ(other.confirmSignal, nullptr);
    int32_t handles[2] = {5, 6};
    options.exitSignal->emit(2, handles);
    EXPECT_EQ(exitedWith, 2);
}
