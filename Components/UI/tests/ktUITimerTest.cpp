/*
 * Checks when toolkit timers deliver their timeouts and which interval they hand to the factory.
 * The firing tests make a ScopedFactory first, connect a Ticks recorder to the timer's signal,
 * start the timer and then call runFor. Timeouts arrive only inside runFor's message loop, so the
 * tests can compare recorded clock values with a start time read just before start().
 */
#include "Components/UI/ktUITimer.h"

#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/tests/PlatformTestSupport.h"
#include "Components/UI/tests/ktUITestSupport.h"

#include <gtest/gtest.h>

#include <vector>

/// Toolkit timers over the platform's thread timers, on its virtual clock,
/// driven by the thread's message loop as the program's loop drives them.
class ktUITimerTest : public PlatformTestSupport::VirtualClockTest {
protected:
    /// Moves the clock millisecond by millisecond, dispatching the timer
    /// messages that come due.
    static void runFor(uint64_t ms) {
        for (uint64_t step = 0; step < ms; ++step) {
            // The queue is drained after each single millisecond, so a handler reads the clock at
            // the moment its timer came due. A larger step would record later times and make a
            // re-armed timer count from them.
            platAdvanceVirtualClock(1);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
                DispatchMessageW(&msg);
        }
    }
};

namespace {

/// Records the clock at each timeout; may re-arm or drop the timer.
struct Ticks : ktUI::Entity {
    std::vector<uint64_t> at;
    int rearm = 0;
    // Borrowed pointer to the test's own reference, which must outlive the run.
    kt::RefPtr<ktUI::Timer>* dropOnFire = nullptr;
    void fired(ktUI::Timer* timer) {
        at.push_back(platClockNow());
        if (rearm > 0) {
            --rearm;
            timer->start();
        }
        // Comes last because the reset may destroy the timer, after which the raw pointer must not
        // be used.
        if (dropOnFire)
            dropOnFire->reset();
    }
    void listen(ktUI::Timer* timer) {
        ktRTB::connect(timer->timeout,
                       ktRTB::makeFunction<ktUI::Timer*, Ticks>(this, &Ticks::fired), connections);
    }
};

} // namespace

TEST_F(ktUITimerTest, IntervalsInWholeMilliseconds) {
    UITest::ScopedFactory factory;
    struct Case {
        double seconds;
        double stored;
        int ms;
    };
    // Negative seconds are stored as 0. Other values are stored unrounded and only the
    // milliseconds are rounded, half up: 0.4 ms gives 0 and 0.5 ms gives 1.
    const Case cases[] = {{-1.0, 0.0, 0},
                          {0.05, 0.05, 50},
                          {0.0004, 0.0004, 0},
                          {0.0005, 0.0005, 1},
                          {1.5, 1.5, 1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        factory->timerMilliseconds.clear();
        kt::RefPtr<ktUI::Timer> timer(new ktUI::Timer(c.seconds));
        EXPECT_EQ(timer->interval(), c.stored);
        timer->start();
        EXPECT_EQ(factory->timerMilliseconds, std::vector<int>({c.ms}));
    }
}

TEST_F(ktUITimerTest, AOneShotStopsBeforeItFiresAndMayReArmItself) {
    UITest::ScopedFactory factory;
    kt::RefPtr<ktUI::Timer> timer(new ktUI::Timer(0.05));
    kt::RefPtr<Ticks> ticks(new Ticks);
    ticks->listen(timer.get());
    const uint64_t start = platClockNow();
    timer->start();
    runFor(200);
    ASSERT_EQ(ticks->at.size(), 1u);
    EXPECT_EQ(ticks->at[0], start + 50);

    // Re-armed from its own handler twice: one interval after each timeout.
    ticks->at.clear();
    // One start by the test and two by the handler make three timeouts, and 300 ms leaves room to
    // notice a fourth.
    ticks->rearm = 2;
    const uint64_t again = platClockNow();
    timer->start();
    runFor(300);
    EXPECT_EQ(ticks->at, std::vector<uint64_t>({again + 50, again + 100, again + 150}));
    EXPECT_EQ(factory->createdTimers, 1);
}

TEST_F(ktUITimerTest, ARepeatingTimerRunsUntilStopped) {
    UITest::ScopedFactory factory;
    kt::RefPtr<ktUI::Timer> timer(new ktUI::Timer(0.02));
    timer->setRepeating(true);
    kt::RefPtr<Ticks> ticks(new Ticks);
    ticks->listen(timer.get());
    const uint64_t start = platClockNow();
    timer->start();
    runFor(10);
    // Starting a running timer keeps its first start.
    timer->start();
    runFor(55);
    // A restart at 10 ms would have moved the ticks to 30 and 50. The 65 ms run so far end before
    // a fourth tick at 80.
    EXPECT_EQ(ticks->at, std::vector<uint64_t>({start + 20, start + 40, start + 60}));
    timer->stop();
    runFor(100);
    EXPECT_EQ(ticks->at.size(), 3u);
}

TEST_F(ktUITimerTest, AHandlerMayDropTheLastReferenceToItsTimer) {
    UITest::ScopedFactory factory;
    kt::RefPtr<ktUI::Timer> timer(new ktUI::Timer(0.01));
    kt::RefPtr<Ticks> ticks(new Ticks);
    ticks->listen(timer.get());
    ticks->dropOnFire = &timer;
    timer->start();
    runFor(50);
    EXPECT_EQ(ticks->at.size(), 1u);
    EXPECT_EQ(timer.get(), nullptr);
    EXPECT_EQ(platTimerCount(), 0u);
}

TEST_F(ktUITimerTest, WithoutFactorySupportATimerNeverFires) {
    UITest::ScopedFactory factory;
    // Set before the timer is made, so that start() finds no implementation to run.
    factory->makesTimers = false;
    kt::RefPtr<ktUI::Timer> timer(new ktUI::Timer(0.01));
    kt::RefPtr<Ticks> ticks(new Ticks);
    ticks->listen(timer.get());
    timer->start();
    runFor(50);
    EXPECT_TRUE(ticks->at.empty());
    EXPECT_EQ(timer->implementation(), nullptr);
}
