/*
 * Checks timers on a virtual clock: ticking, restarting, stopping or deleting from a handler,
 * failing to start, and the table of host timers. The fixture moves the clock and dispatches timer
 * messages; these make a timer emit its signal, and a Listener records the identifier and the
 * time. The tests compare these records with two counts, the platform's system timers and the
 * running ktTimer objects, to see that none is left over.
 */
#include "Components/Base/OS/ktTimer.h"

#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

/// Timers on the platform's virtual clock, driven by the thread's message
/// loop as the application's loop drives them.
class ktTimerTest : public PlatformTestSupport::VirtualClockTest {
protected:
    /// Moves the clock and dispatches the timer messages that are due.
    static int runFor(uint64_t ms) {
        int dispatched = 0;
        // Moves one millisecond at a time so that a handler reads the exact time at which its tick
        // fell due. One big jump could also merge several ticks into one message.
        for (uint64_t step = 0; step < ms; ++step) {
            platAdvanceVirtualClock(1);
            MSG msg;
            // The filter takes WM_TIMER alone and leaves other messages in the queue. The count
            // covers the ticks of every timer on the thread, not of one Listener.
            while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
                DispatchMessageW(&msg);
                ++dispatched;
            }
        }
        return dispatched;
    }
};

/// Records the ticks of a timer, and may act on it from its handler.
struct Listener {
    ktTimer* timer = nullptr;
    std::vector<uintptr_t> ids;
    std::vector<uint64_t> times;
    bool stopInHandler = false;
    bool deleteInHandler = false;
    int destroyedCount = 0;
    void onFired() {
        // The identifier is read first, because the steps below may stop or delete the timer it
        // comes from.
        ids.push_back(timer->id());
        times.push_back(platClockNow());
        if (stopInHandler)
            timer->stop();
        if (deleteInHandler) {
            delete timer;
            // Cleared so that the Listener keeps no pointer to the deleted timer.
            timer = nullptr;
        }
    }
    void onDestroyed(ktTimer*) { ++destroyedCount; }
    void listen(ktTimer* t) {
        timer = t;
        ktRTB::connect(t->fired, new ktRTB::FunctionVoidMember<Listener>(this, &Listener::onFired),
                       tracking);
        ktRTB::connect(
            t->destroyed,
            new ktRTB::FunctionArgMember<ktTimer*, Listener>(this, &Listener::onDestroyed),
            tracking);
    }
    ktRTB::Signal tracking;
};

} // namespace

TEST_F(ktTimerTest, RepeatingTimerKeepsItsIdentifierFromTickToTick) {
    ktTimer timer(100, nullptr, true);
    Listener l;
    l.listen(&timer);
    timer.start();
    ASSERT_TRUE(timer.isRunning());
    // Taken after the start, so an equal count later means that ticking has added no system timer.
    const size_t systemTimers = platTimerCount();
    runFor(350);
    ASSERT_EQ(l.ids.size(), 3u);
    EXPECT_EQ(std::set<uintptr_t>(l.ids.begin(), l.ids.end()).size(), 1u);
    EXPECT_EQ(timer.id(), l.ids.back());
    EXPECT_EQ(platTimerCount(), systemTimers);
    // The clock starts at 1000, so 350 ms hold the ticks at 1100, 1200 and 1300; the next would
    // come at 1400.
    EXPECT_EQ(l.times, (std::vector<uint64_t>{1100, 1200, 1300}));
    EXPECT_EQ(ktTimer::runningCount(), 1);
    timer.stop();
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(ktTimer::runningCount(), 0);
    EXPECT_EQ(runFor(300), 0);
}

TEST_F(ktTimerTest, StartOnARunningTimerRearmsIt) {
    ktTimer timer(100, nullptr, false);
    Listener l;
    l.listen(&timer);
    timer.start();
    uintptr_t first = timer.id();
    size_t systemTimers = platTimerCount();
    runFor(60);
    timer.start(); // restart: the old system timer ends, the map holds one entry
    EXPECT_NE(timer.id(), first);
    EXPECT_EQ(platTimerCount(), systemTimers);
    EXPECT_EQ(ktTimer::runningCount(), 1);
    // The restart came at 1060, so the tick is now due at 1160. These 99 ms end at 1159, past the
    // 1100 of the first start, and must stay silent.
    runFor(99);
    EXPECT_TRUE(l.times.empty());
    runFor(1);
    EXPECT_EQ(l.times, std::vector<uint64_t>{1160});
    timer.stop();
}

TEST_F(ktTimerTest, ANonRepeatingTimerTicksUntilItsHandlerStopsIt) {
    ktTimer keeps(50, nullptr, false);
    Listener a;
    a.listen(&keeps);
    keeps.start();
    uintptr_t id = keeps.id();
    runFor(200);
    EXPECT_EQ(a.ids, std::vector<uintptr_t>(4, id)); // never re-armed, keeps ticking

    // The first timer keeps running here, but each Listener records its own timer alone, so b sees
    // one tick.
    ktTimer once(50, nullptr, false);
    Listener b;
    b.stopInHandler = true;
    b.listen(&once);
    once.start();
    runFor(200);
    EXPECT_EQ(b.ids.size(), 1u);
    EXPECT_FALSE(once.isRunning());
    keeps.stop();
}

TEST_F(ktTimerTest, AHandlerMayDestroyItsTimer) {
    // Allocated with new because the handler deletes it; the 300 ms would hold three ticks if it
    // lived on.
    auto* timer = new ktTimer(100, nullptr, true);
    Listener l;
    l.deleteInHandler = true;
    l.listen(timer);
    timer->start();
    runFor(300);
    EXPECT_EQ(l.ids.size(), 1u);
    EXPECT_EQ(l.destroyedCount, 1);
    EXPECT_EQ(ktTimer::runningCount(), 0);
    EXPECT_EQ(platTimerCount(), 0u);
}

TEST_F(ktTimerTest, DestroyingARunningTimerEndsItAndTellsOnce) {
    // Declared outside the block so that it outlives the timer, whose destructor still calls
    // onDestroyed.
    Listener l;
    {
        ktTimer timer(10, &l, true);
        EXPECT_EQ(timer.userData(), &l);
        l.listen(&timer);
        timer.start();
        EXPECT_EQ(platTimerCount(), 1u);
    }
    EXPECT_EQ(l.destroyedCount, 1);
    EXPECT_EQ(platTimerCount(), 0u);
    EXPECT_EQ(runFor(50), 0);
}

TEST_F(ktTimerTest, AFailedStartReportsAndStaysStopped) {
    ktTimer timer(0, nullptr, true); // the platform raises 0 to its minimum
    // Setting the limit to the number of timers already in use leaves no room for another, so the
    // next start must fail.
    platSetTimerLimit(platTimerCount());
    testing::internal::CaptureStdout();
    timer.start();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Windows error 1450 setting timer.\n");
    EXPECT_FALSE(timer.isRunning());
    timer.stop(); // nothing to stop
    // With room again, the same object can be started after its failure.
    platSetTimerLimit(10000);
    timer.start();
    EXPECT_TRUE(timer.isRunning());
    Listener l;
    l.listen(&timer);
    // An interval of 0 was raised to this minimum, so exactly one tick fits.
    runFor(USER_TIMER_MINIMUM);
    EXPECT_EQ(l.ids.size(), 1u);
}

TEST_F(ktTimerTest, HostTimersRegisterOnce) {
    int first = 1, second = 2;
    EXPECT_EQ(ktTimer::findHostTimer(4242), nullptr);
    EXPECT_TRUE(ktTimer::registerHostTimer(4242, &first));
    EXPECT_FALSE(ktTimer::registerHostTimer(4242, &second));
    // The refused second registration must not have replaced the first pointer.
    EXPECT_EQ(ktTimer::findHostTimer(4242), &first);
    ktTimer::unregisterHostTimer(4242);
    EXPECT_EQ(ktTimer::findHostTimer(4242), nullptr);
    ktTimer::unregisterHostTimer(4242); // absent: nothing
}
