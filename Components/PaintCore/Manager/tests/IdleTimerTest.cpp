/*
 * Exercises the delayed notice that follows an edit. afterEdit starts one timer at the fake host,
 * and its tick either tells the host that the layers changed and stops the timer, postpones the
 * notice while view updates are held, or gives up silently when a stroke has begun. No timer here
 * runs by itself: a tick comes when a test calls fireTimer, so the manager's state can be set up
 * exactly before it.
 */
#include "Components/PaintCore/Manager/PaintManager.h"

#include "ManagerTestSupport.h"

using namespace managertest;

namespace {

class IdleTimer : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        stack = manager.getStack(newStack());
        addLayer(stack, makeLayer());
    }
    LayerStack* stack = nullptr;
};

} // namespace

TEST_F(IdleTimer, AnEditStartsATimerOf2030Ms) {
    // Both are put into the state the edit has to undo: a thumbnail that counts as current and a
    // composite that is present.
    stack->currentLayer->thumbnailDirty = false;
    stack->setCachedComposite(stack->currentLayer->colorImage.get());
    manager.afterEdit();
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.timers.begin()->second.delayMs, 2030);
    EXPECT_EQ(manager.idleTimerId(), host.timers.begin()->first);
    EXPECT_TRUE(stack->currentLayer->thumbnailDirty);
    EXPECT_FALSE(stack->cachedComposite);

    // A second edit replaces the timer.
    const int32_t first = manager.idleTimerId();
    manager.afterEdit();
    EXPECT_EQ(host.timers.size(), 1u);
    EXPECT_NE(manager.idleTimerId(), first);
}

TEST_F(IdleTimer, NoTimerDuringAStrokeOrProxyMode) {
    manager.strokeActive = true;
    manager.afterEdit();
    EXPECT_TRUE(host.timers.empty());
    EXPECT_EQ(manager.idleTimerId(), -1);
    // Cleared so that proxy mode alone can hold back the timer in the next step.
    manager.strokeActive = false;

    stack->inProxy = true;
    manager.afterEdit();
    EXPECT_TRUE(host.timers.empty());
    stack->inProxy = false;
}

TEST_F(IdleTimer, HeldViewUpdatesPostponeTheNotice) {
    manager.afterEdit();
    const int32_t timer = manager.idleTimerId();
    host.updatesHeld = true;
    host.fireTimer(timer);
    EXPECT_EQ(host.layersChanged, 0);
    EXPECT_EQ(host.timers.count(timer), 1u) << "the timer fires again";

    host.updatesHeld = false;
    host.fireTimer(timer);
    EXPECT_EQ(host.layersChanged, 1);
    // The fake host drops a timer when stopTimer is called and not on firing, so an empty map
    // proves that the tick stopped its own timer.
    EXPECT_TRUE(host.timers.empty());
    EXPECT_EQ(manager.idleTimerId(), -1);
}

TEST_F(IdleTimer, ATickDuringAStrokeStopsWithoutNotice) {
    manager.afterEdit();
    manager.strokeActive = true;
    host.fireTimer(manager.idleTimerId());
    EXPECT_EQ(host.layersChanged, 0);
    EXPECT_TRUE(host.timers.empty());
    manager.strokeActive = false;
}

TEST_F(IdleTimer, RestartOnlyWhileATimerRuns) {
    manager.restartIdleTimer();
    EXPECT_TRUE(host.timers.empty());
    manager.afterEdit();
    manager.restartIdleTimer();
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.timers.begin()->second.delayMs, 1030);
    manager.stopIdleTimer();
    EXPECT_TRUE(host.timers.empty());
}
