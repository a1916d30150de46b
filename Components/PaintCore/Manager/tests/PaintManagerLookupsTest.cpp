/*
 * Checks how the manager finds stacks and layers, by stack and position or by layer handle, and
 * what it answers when there is nothing to find. Positions count from 1 at the bottom, and the
 * position after the last layer names the selection layer. A stack argument of -2 means the
 * current stack. Setters are checked by reading back through the matching getter or from the layer
 * itself, and the fixture's two-layer stack is the common starting point.
 */
#include "Components/PaintCore/Manager/PaintManager.h"

#include <cstring>
#include <functional>
#include <string>

#include "ManagerTestSupport.h"

using namespace managertest;

namespace {

// Gives each test one current stack with two layers. The members are plain pointers that the
// fixture does not free, and they must not be used once the stacks are dropped.
class PaintManagerLookups : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        handle = newStack();
        stack = manager.getStack(handle);
        // The order of adding fixes the positions: the first layer gets 1, and the second gets 2
        // and becomes the current layer.
        bottom = addLayer(stack, makeLayer(0x1));
        top = addLayer(stack, makeLayer(0x1));
    }
    int32_t handle = -1;
    LayerStack* stack = nullptr;
    Layer* bottom = nullptr;
    Layer* top = nullptr;
};

} // namespace

TEST_F(PaintManagerLookups, MissingStacksAndLayersGiveTheAbsentValues) {
    // Stack 300 is empty; position 7 names no layer of the stack.
    const struct { int32_t stack, position; } places[] = {{300, 1}, {handle, 7}};
    // Both kinds of miss run through the same checks, since most lookups do not tell a missing
    // stack from a missing layer.
    for (const auto& p : places) {
        SCOPED_TRACE(testing::Message() << "stack " << p.stack << " position " << p.position);
        const bool noStack = p.stack == 300;
        PaintManager& m = manager;
        EXPECT_EQ(m.getLayerName(p.position, p.stack), nullptr);
        EXPECT_FALSE(m.isLayerVisible(p.position, p.stack));
        EXPECT_FALSE(m.isLayerShown(p.position, p.stack));
        EXPECT_FALSE(m.isLayerEnabled(p.position, p.stack));
        EXPECT_FALSE(m.isLayerLocked(p.position, p.stack));
        EXPECT_FALSE(m.isLayerMarked(p.position, p.stack));
        EXPECT_EQ(m.getLayerPreserveTransparency(p.position, p.stack), 0);
        // Among the checks shared by both places, this is the one whose answer differs: -1 means
        // no stack, 0 means a stack without that layer.
        EXPECT_EQ(m.getLayerOpacity(p.position, p.stack), noStack ? -1.0f : 0.0f);
        EXPECT_EQ(m.getLayerColorLabel(p.position, p.stack), 0);
        EXPECT_EQ(m.getLayerParam(p.position, p.stack), 0.5f);
        EXPECT_EQ(m.getLayerColor(p.position, p.stack).toRGBA32(),
                  ktColor(0.5f, 0, 0, 0.5f).toRGBA32());
        EXPECT_FALSE(m.isMaskLayer(p.position, p.stack));
        EXPECT_FALSE(m.isStencilLayer(p.position, p.stack));
        EXPECT_FALSE(m.testLayerSecondImage(p.position, p.stack));
        EXPECT_FALSE(m.isTextLayer(p.position, p.stack));
        EXPECT_EQ(m.getLayerHandle(p.position, p.stack), -1);
        // Starting from 9 shows that a miss writes zeros to the outputs instead of leaving them
        // alone.
        int32_t x = 9, y = 9, w = 9, h = 9;
        m.getLayerBounds(&x, &y, &w, &h, false, p.position, p.stack, false);
        EXPECT_EQ(x + y + w + h, 0);
        float fx = 9, fy = 9;
        bool fixed = true;
        m.getLayerPosition(&fx, &fy, &fixed, p.position, p.stack);
        EXPECT_EQ(fx + fy, 0);
        EXPECT_FALSE(fixed);
        // These lookups concern the stack as a whole, so they have an absent value only for stack
        // 300. The other place has a real stack with two layers.
        if (noStack) {
            EXPECT_EQ(m.getLayerCount(p.stack), 0);
            EXPECT_EQ(m.getCurrentLayerIndex(p.stack), -1);
            EXPECT_EQ(m.getTopLayerHandle(p.stack), -1);
            EXPECT_EQ(m.getSelectionLayerHandle(p.stack), -1);
            EXPECT_EQ(m.getCurrentLayerImage(p.stack), nullptr);
            EXPECT_EQ(m.getStackNote(p.stack), nullptr);
            EXPECT_EQ(m.getStackParamA(p.stack), 0.5f);
            EXPECT_EQ(m.getStackParamB(p.stack), 0.5f);
            EXPECT_EQ(m.getStackColorA(p.stack).toRGBA32(), ktColor(0, 0, 0.5f, 0.5f).toRGBA32());
            EXPECT_EQ(m.getStackColorB(p.stack).toRGBA32(), ktColor(0.5f, 0, 0, 0.5f).toRGBA32());
            EXPECT_FALSE(m.getStackSoloMode(p.stack));
            EXPECT_FALSE(m.isSelectionActive(p.stack));
            EXPECT_EQ(m.getRetainedImage(p.stack), nullptr);
            EXPECT_EQ(m.getStackTransform(p.stack), nullptr);
            EXPECT_EQ(m.getStackViewId(p.stack), nullptr);
            EXPECT_EQ(m.getStackDisplayImage(p.stack), nullptr);
            EXPECT_EQ(m.getStackDirtyBox(p.stack), ImageBox(0, 0, 0, 0, 0, 0));
        }
    }
    // By handle: a handle that no stack holds.
    const int32_t missing = Layer::peekNextHandle() + 100;
    EXPECT_EQ(manager.getLayerFlags(missing, handle), 0u);
    EXPECT_EQ(manager.getLayerBlendMode(missing, handle), 0);
    EXPECT_EQ(manager.getLayerNote(missing, handle), nullptr);
    EXPECT_FALSE(manager.isLayerChanged(missing, handle));
    EXPECT_EQ(manager.getLayerTextObj(missing), nullptr);
    EXPECT_EQ(manager.getLayerAttachedImage(missing, handle), nullptr);
    EXPECT_EQ(manager.findStackOfLayer(missing), nullptr);
    // Unlike the bounds lookups, this one leaves its offset outputs untouched on a miss, so a
    // caller must test the returned image before using them.
    int32_t x = 5, y = 5;
    EXPECT_EQ(manager.getLayerImageAndOffset(&x, &y, missing), nullptr);
    EXPECT_EQ(x, 5);
    // The box starts non-zero because a missing handle must clear it.
    ImageBox box(1, 1, 1, 1, 1, 1);
    manager.getLayerPaintBounds(&box, missing);
    EXPECT_EQ(box, ImageBox(0, 0, 0, 0, 0, 0));
}

TEST_F(PaintManagerLookups, LocateLayerWalksTheSlotsInOrder) {
    const int32_t other = newStack();
    // The second stack is now the current one, which the -2 lookups further down depend on.
    Layer* elsewhere = addLayer(manager.getStack(other), makeLayer());
    int32_t position = 0, where = 0;
    manager.locateLayer(elsewhere->handle, &position, &where);
    EXPECT_EQ(where, other);
    EXPECT_EQ(position, 1);
    manager.locateLayer(top->handle, &position, &where);
    EXPECT_EQ(where, handle);
    EXPECT_EQ(position, 2);
    manager.locateLayer(stack->selectionLayer->handle, &position, &where);
    EXPECT_EQ(position, 3) << "count + 1 names the selection layer";

    // An unknown handle gives position -1 but stack 511, whereas -2 without any stack gives -1 for
    // both. A caller should therefore judge a miss by the position, not by the stack.
    manager.locateLayer(Layer::peekNextHandle() + 50, &position, &where);
    EXPECT_EQ(position, -1);
    EXPECT_EQ(where, 511);

    // -2: the current layer of the current stack (now the other one).
    manager.locateLayer(-2, &position, &where);
    EXPECT_EQ(where, other);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(manager.findStackOfLayer(top->handle), stack);
    EXPECT_EQ(manager.findStackOfLayer(-2), manager.getStack(other));

    // With no stack left, -2 has no current layer to resolve to.
    dropStacks();
    manager.locateLayer(-2, &position, &where);
    EXPECT_EQ(position, -1);
    EXPECT_EQ(where, -1);
}

TEST_F(PaintManagerLookups, UnlockingA3DLayerIsRefused) {
    // Flag 0x2 is what makes the layer refuse unlocking. Locking it still works, so it stays
    // locked after both calls, while the layer at position 2 lacks the flag and unlocks normally.
    bottom->setFlags(0x2);
    manager.setLayerLocked(true, 1, -2);
    manager.setLayerLocked(false, 1, -2);
    EXPECT_TRUE(manager.isLayerLocked(1, -2));
    manager.setLayerLocked(true, 2, -2);
    manager.setLayerLocked(false, 2, -2);
    EXPECT_FALSE(manager.isLayerLocked(2, -2));
}

TEST_F(PaintManagerLookups, PositionsAreRelativeToTheStackOrigin) {
    manager.setStackOrigin(3, 4, handle);
    manager.setLayerPosition(10, 20, 1, 2, -2);
    // The layer stores its place less the stack origin: 10 - 3 = 7 and 20 - 4 = 16. Reading the
    // position adds the origin back, so callers see the 10 and 20 they passed.
    EXPECT_EQ(top->pivotX, 7);
    EXPECT_EQ(top->pivotY, 16);
    float x = 0, y = 0;
    bool fixed = false;
    manager.getLayerPosition(&x, &y, &fixed, 2, -2);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_TRUE(fixed);
}

TEST_F(PaintManagerLookups, HandlesAndCurrentLayerFollowTheStack) {
    EXPECT_EQ(manager.getLayerCount(-2), 2);
    EXPECT_EQ(manager.getCurrentLayerIndex(-2), 2);
    EXPECT_EQ(manager.getLayerHandle(1, -2), bottom->handle);
    // With two layers, 3 is count + 1 and so names the selection layer. Position 0 names nothing,
    // as counting starts at 1.
    EXPECT_EQ(manager.getLayerHandle(3, -2), stack->selectionLayer->handle);
    EXPECT_EQ(manager.getLayerHandle(0, -2), -1);
    EXPECT_EQ(manager.getTopLayerHandle(-2), top->handle);
    EXPECT_EQ(manager.getBottomLayerHandle(-2), bottom->handle);
    EXPECT_FALSE(manager.isSelectionLayerCurrent(-2));
    EXPECT_EQ(manager.getCurrentLayerImage(-2), top->colorImage.get());

    // This changes the stack's cached position and nothing else. getCurrentLayerIndex() still
    // answers 2, from the layer that is really current.
    manager.setCurrentLayerIndexCached(1, -2);
    EXPECT_EQ(stack->getCachedCurrentPosition(), 1);
    EXPECT_EQ(manager.getCurrentLayerIndex(-2), 2) << "the current layer itself stays";
}

TEST_F(PaintManagerLookups, PropertiesRoundTripThroughTheStack) {
    manager.setLayerParam(0.25f, 1, -2);
    EXPECT_EQ(manager.getLayerParam(1, -2), 0.25f);
    manager.setLayerColor(ktColor(0, 1, 0, 1), 1, -2);
    EXPECT_EQ(manager.getLayerColor(1, -2).toRGBA32(), ktColor(0, 1, 0, 1).toRGBA32());
    manager.setLayerEnabled(false, 1, -2);
    EXPECT_FALSE(manager.isLayerEnabled(1, -2));
    // The setting is a number rather than a switch, so 3 must come back as 3 and not as 1.
    manager.setLayerPreserveTransparency(3, 1, -2);
    EXPECT_EQ(manager.getLayerPreserveTransparency(1, -2), 3);
    manager.setLayerMarked(false, 1, -2);
    EXPECT_FALSE(manager.isLayerMarked(1, -2));

    // Cleared first, so that the answer below can come only from the marking.
    top->thumbnailDirty = false;
    manager.markLayerChanged(top->handle, -2);
    EXPECT_TRUE(manager.isLayerChanged(top->handle, -2));

    // Flags, blend mode and note find the handle's position and read that
    // position of the stack given.
    top->setFlags(0x4);
    top->setBlendMode(3);
    // The handle resolves to position 2, which is then read in the current stack. A handle from
    // one stack used with another stack would thus read whatever layer has that position there.
    EXPECT_EQ(manager.getLayerFlags(top->handle, -2), 0x4u);
    EXPECT_TRUE(manager.isTextLayer(2, -2));
    EXPECT_EQ(manager.getLayerBlendMode(top->handle, -2), 3);

    manager.setStackNote("about", -2);
    EXPECT_STREQ(manager.getStackNote(-2), "about");
    // A null note removes the text, and the getter then returns null rather than an empty string.
    manager.setStackNote(nullptr, -2);
    EXPECT_EQ(manager.getStackNote(-2), nullptr);
    // The value set here is read back through getStackParamB().
    manager.setStackParam(0.75f, -2);
    EXPECT_EQ(manager.getStackParamB(-2), 0.75f);
    manager.setStackSoloMode(true, -2);
    EXPECT_TRUE(manager.getStackSoloMode(-2));
}

TEST_F(PaintManagerLookups, ShowingTheSelectionRedrawsItsOverlay) {
    // Two layers make this position 3. The selection goes through the same call as ordinary layers
    // but has its own redraw.
    const int32_t selection = stack->getLayerCount() + 1;
    ASSERT_TRUE(manager.isLayerShown(selection, -2));
    // Earlier steps may already have presented the view, so the checks compare against this count
    // instead of zero.
    const int32_t presented = host.presented;
    manager.setLayerShown(true, selection, -2); // equal: nothing
    EXPECT_EQ(host.presented, presented);
    manager.setLayerShown(false, selection, -2);
    EXPECT_FALSE(manager.isSelectionShown(-2));
    EXPECT_GT(host.presented, presented);
}

TEST_F(PaintManagerLookups, TemporaryLayerPassLeavesTheStackAsItWas) {
    // Whatever the pass adds must be gone when it returns. The current and top layers are compared
    // by pointer, so a rebuilt equal layer would not do.
    manager.runTemporaryLayerPass(-2);
    EXPECT_EQ(stack->getLayerCount(), 2);
    EXPECT_EQ(stack->currentLayer, top);
    EXPECT_EQ(stack->topLayer, top);
}
