/*
 * Checks how the paint manager hands out, looks up, replaces and deletes layer stacks in a fixed
 * table of slots, where a stack's handle is its slot number. Tests make stacks with newStack,
 * which also makes the new one current, and then compare handles, pointers and the count of
 * stacks. In lookups -2 stands for the current stack, while -1 reports that there is none. Signal
 * and host edit counts taken around a call show which operations notify.
 */
#include "Components/PaintCore/Manager/PaintManager.h"

#include "ManagerTestSupport.h"

using namespace managertest;

namespace {

class PaintManagerSlots : public ManagerTest {};

} // namespace

TEST_F(PaintManagerSlots, FillsEverySlotThenRefusesAndReusesTheFreedOne) {
    for (int32_t i = 0; i < PaintManager::kSlotCount; ++i)
        ASSERT_EQ(newStack(), i);
    EXPECT_EQ(manager.getStackCount(), PaintManager::kSlotCount);
    // With the table full the call returns -1 and leaves both the count and the current stack as
    // they were.
    EXPECT_EQ(newStack(), -1);
    EXPECT_EQ(manager.getStackCount(), PaintManager::kSlotCount);
    EXPECT_EQ(manager.getCurrentStackHandle(), 511);

    manager.deleteStack(7);
    EXPECT_EQ(manager.getStack(7), nullptr);
    EXPECT_EQ(manager.getCurrentStackHandle(), 511);
    // Slot 7 is the only free one, so its number is given out again. A handle kept from the
    // deleted stack would now name the new one.
    EXPECT_EQ(newStack(), 7);
    EXPECT_EQ(manager.getCurrentStackHandle(), 7);
    EXPECT_EQ(manager.getCurrentStack(), manager.getStack(7));
}

TEST_F(PaintManagerSlots, HandlesOutsideTheSlotsNameNoStack) {
    EXPECT_EQ(manager.getStack(-2), nullptr); // no current stack yet
    const int32_t h = newStack();
    EXPECT_EQ(manager.getStack(-2), manager.getStack(h));
    for (int32_t bad : {-3, -1, 512, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(manager.getStack(bad), nullptr);
        EXPECT_FALSE(manager.isValidStack(bad));
    }
    // resolveStack also writes the real slot number back over the -2, so later calls no longer
    // depend on which stack is current.
    int32_t handle = -2;
    EXPECT_EQ(manager.resolveStack(&handle), manager.getStack(h));
    EXPECT_EQ(handle, h);
}

TEST_F(PaintManagerSlots, DeletingAnotherStackKeepsTheCurrentOneAndNotifiesNothing) {
    const int32_t a = newStack();
    const int32_t b = newStack();
    SignalCounter signals(manager.layersChangedSignal);
    const int32_t edits = host.stackEdits;

    manager.deleteStack(a);
    EXPECT_EQ(manager.getCurrentStackHandle(), b);
    EXPECT_EQ(manager.getStack(a), nullptr);
    EXPECT_EQ(manager.getStackCount(), 1);
    EXPECT_EQ(signals.count(), 0);
    EXPECT_EQ(host.stackEdits, edits);
}

TEST_F(PaintManagerSlots, DeletingTheCurrentStackLeavesNone) {
    newStack();
    const int32_t b = newStack();
    manager.deleteStack(-2);
    EXPECT_EQ(manager.getStack(b), nullptr);
    // No other stack takes over, although the first one still exists; the caller has to choose
    // one.
    EXPECT_EQ(manager.getCurrentStackHandle(), -1);
    EXPECT_EQ(manager.getCurrentStack(), nullptr);
    EXPECT_EQ(manager.getStackCount(), 1);
}

TEST_F(PaintManagerSlots, MakingTheCurrentStackCurrentAgainNotifiesNothing) {
    const int32_t a = newStack();
    const int32_t b = newStack();
    SignalCounter signals(manager.layersChangedSignal);
    const int32_t edits = host.stackEdits;

    manager.setCurrentStack(b);
    EXPECT_EQ(signals.count(), 0);
    EXPECT_EQ(host.stackEdits, edits);

    manager.setCurrentStack(a);
    EXPECT_EQ(manager.getCurrentStackHandle(), a);
    EXPECT_EQ(signals.count(), 1);
    EXPECT_EQ(host.stackEdits, edits + 1);

    // Neither the special numbers, nor one beyond the table, nor the empty slot 9 may disturb the
    // current stack.
    for (int32_t ignored : {-1, -2, 600, 9}) {
        manager.setCurrentStack(ignored);
        EXPECT_EQ(manager.getCurrentStackHandle(), a);
    }
}

TEST_F(PaintManagerSlots, IterationVisitsOccupiedSlotsInOrder) {
    for (int i = 0; i < 10; ++i)
        newStack();
    for (int i = 0; i < 10; ++i)
        if (i != 3 && i != 9)
            manager.deleteStack(i);
    // The iteration keeps its place inside the manager, so it must be reset before a new pass.
    manager.resetStackIteration();
    EXPECT_EQ(manager.nextStackHandle(), 3);
    EXPECT_EQ(manager.nextStackHandle(), 9);
    EXPECT_EQ(manager.nextStackHandle(), -1);
    EXPECT_EQ(manager.stackHandleOf(manager.getStack(9)), 9);
    EXPECT_EQ(manager.stackHandleOf(nullptr), -1);
}

TEST_F(PaintManagerSlots, ReplacingAStackHandsOverTheViewTransform) {
    const int32_t h = newStack();
    CanvasTransform t;
    t.reset();
    t.sx = t.sy = 2;
    t.tx = 7;
    t.update();
    manager.getStack(h)->setTransform(t);

    ResourceRef<LayerStack> replacement(new LayerStack(h, nullptr));
    LayerStack* old = manager.getStack(h);
    // This reference keeps the old stack alive beyond its replacement in the slot.
    ResourceRef<LayerStack> keep(old);
    manager.replaceStack(replacement.get(), h);
    EXPECT_EQ(manager.getStack(h), replacement.get());
    EXPECT_EQ(manager.getCurrentStack(), replacement.get());
    // The replacement was built without a transform of its own, so the scale 2 and shift 7 can
    // only come from the old stack.
    EXPECT_EQ(replacement->transform.sx, 2);
    EXPECT_EQ(replacement->transform.tx, 7);
    EXPECT_EQ(manager.getStackCount(), 1);
}

TEST_F(PaintManagerSlots, ReplacingIntoAnEmptiedSlotCountsItAgain) {
    const int32_t h = newStack();
    // The reference must be taken before the deletion, so that the stack outlives its slot and can
    // be put back.
    ResourceRef<LayerStack> kept(manager.getStack(h));
    manager.deleteStack(h);
    EXPECT_EQ(manager.getStackCount(), 0);
    manager.replaceStack(kept.get(), h);
    EXPECT_EQ(manager.getStack(h), kept.get());
    EXPECT_EQ(manager.getStackCount(), 1);
}

TEST_F(PaintManagerSlots, DisplayOptionReachesEveryStackAndNewOnes) {
    const int32_t a = newStack();
    EXPECT_EQ(manager.setStacksDisplayOption(2), 2);
    EXPECT_EQ(manager.getStack(a)->getDisplayOption(), 2);
    const int32_t b = newStack();
    EXPECT_EQ(manager.getStack(b)->getDisplayOption(), 2);
    // Toggling from 2 gives 0 and the next toggle gives 1.
    EXPECT_EQ(manager.toggleStacksDisplayOption(), 0);
    EXPECT_EQ(manager.toggleStacksDisplayOption(), 1);

    // Cleared on one stack first, so that the true value found below must come from the mode
    // change.
    manager.getStack(a)->clearDirtyAfterDisplay = false;
    manager.setAllStacksDisplayMode(true);
    for (int32_t h : {a, b}) {
        EXPECT_TRUE(manager.getStack(h)->hostDraws);
        EXPECT_TRUE(manager.getStack(h)->clearDirtyAfterDisplay);
    }
}
