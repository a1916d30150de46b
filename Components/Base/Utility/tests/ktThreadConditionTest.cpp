/*
 * Checks how waiting threads and wake-ups of ktThread::Condition interact, using real threads and
 * a steady clock. A thread locks condition.mutex() through a ScopedLock, changes plain shared
 * variables and calls wait(seconds, microseconds), which gives the mutex up while it sleeps and
 * holds it again on return. Where a test must know that another thread is asleep, it polls with
 * eventually() for a variable which that thread set under the mutex just before waiting. That a
 * wake-up was lost is shown by a timed wait that must run its full length.
 */
#include "Components/Base/Utility/ktThreadCondition.h"

#include "Components/Base/Utility/tests/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using ktThread::ScopedLock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

TEST(ktThreadCondition, WaitWithoutLimitSleepsUntilSignalled) {
    ktThread::Condition condition;
    bool ready = false;
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        ScopedLock guard(&condition.mutex());
        guard.lock();
        // The loop tests ready again after each return, so an early wake-up cannot end it before
        // the flag is set. A limit of 0 and 0 sleeps without limit.
        while (!ready)
            condition.wait(0, 0);
        returned = true;
    });
    // Give the waiter every chance to return early if the wait did not sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned);
    {
        // The flag changes under the mutex, so the waiter is either before its test of ready or
        // already asleep, and the signal cannot fall between the two.
        ScopedLock guard(&condition.mutex());
        guard.lock();
        ready = true;
        condition.signal();
    }
    waiter.join();
    EXPECT_TRUE(returned);
}

TEST(ktThreadCondition, ShortLimitReturnsAtOnceWithTheMutexHeld) {
    ktThread::Condition condition;
    ScopedLock guard(&condition.mutex());
    guard.lock();
    // 999 microseconds truncate to a limit of 0 ms.
    condition.wait(0, 999);
    // The mutex is ours again: another thread cannot take it until we let go.
    std::atomic<bool> otherHasIt{false};
    std::thread other([&] {
        ScopedLock otherGuard(&condition.mutex());
        // Blocks until the main thread unlocks guard, so otherHasIt has to stay false through the
        // 20 ms sleep below.
        otherGuard.lock();
        otherHasIt = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(otherHasIt);
    guard.unlock();
    other.join();
    EXPECT_TRUE(otherHasIt);
}

TEST(ktThreadCondition, SignalOrBroadcastWithoutWaiterIsLost) {
    for (bool broadcast : {false, true}) {
        SCOPED_TRACE(broadcast ? "broadcast" : "signal");
        ktThread::Condition condition;
        ScopedLock guard(&condition.mutex());
        guard.lock();
        if (broadcast)
            condition.broadcast();
        else
            condition.signal();
        // A remembered wake-up would end this wait early; the time limit is
        // the only way out.
        auto start = Clock::now();
        // 100000 microseconds are 0.1 s; the check for 0.095 s leaves 5 ms of tolerance.
        condition.wait(0, 100000);
        EXPECT_GE(secondsSince(start), 0.095);
    }
}

TEST(ktThreadCondition, SecondSignalToOneWaiterIsLost) {
    ktThread::Condition condition;
    int ready = 0;
    std::thread waiter([&] {
        ScopedLock guard(&condition.mutex());
        guard.lock();
        // Whoever reads 1 under the mutex knows that this thread is asleep, since it lets go of
        // the mutex inside wait() and not before.
        ready = 1;
        condition.wait(0, 0);
        ready = 2;
    });
    ASSERT_TRUE(eventually([&] {
        ScopedLock guard(&condition.mutex());
        guard.lock();
        return ready == 1;
    }));
    {
        ScopedLock guard(&condition.mutex());
        guard.lock();
        // Both signals come under one lock, so the waiter cannot run in between; the second finds
        // nobody left to wake.
        condition.signal();
        condition.signal();
    }
    waiter.join();
    EXPECT_EQ(ready, 2);
    ScopedLock guard(&condition.mutex());
    guard.lock();
    auto start = Clock::now();
    condition.wait(0, 100000);
    EXPECT_GE(secondsSince(start), 0.095);
}

TEST(ktThreadCondition, BroadcastWakesEveryWaiterBeforeItReturns) {
    ktThread::Condition condition;
    int inWait = 0;
    constexpr int kWaiters = 3;
    std::vector<double> waited(kWaiters, 0.0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWaiters; ++i) {
        threads.emplace_back([&, i] {
            ScopedLock guard(&condition.mutex());
            guard.lock();
            ++inWait;
            auto start = Clock::now();
            // The limit of 60 s turns a missed broadcast into a failed time check below instead of
            // a hang.
            condition.wait(60, 0);
            waited[i] = secondsSince(start);
        });
    }
    // A thread counted itself under the mutex and releases it only inside
    // the wait, so all three are waiting once we see 3 under the mutex.
    ASSERT_TRUE(eventually([&] {
        ScopedLock guard(&condition.mutex());
        guard.lock();
        return inWait == kWaiters;
    }));
    {
        ScopedLock guard(&condition.mutex());
        guard.lock();
        condition.broadcast();
        // Every wake-up has been taken by the three: a wait of our own
        // finds none left and runs into its limit.
        auto start = Clock::now();
        condition.wait(0, 100000);
        EXPECT_GE(secondsSince(start), 0.095);
    }
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < kWaiters; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(waited[i], 59.0) << "woken by the broadcast, not by its limit";
    }
}

TEST(ktThreadCondition, SignalWakesOneWaiterAtATime) {
    ktThread::Condition condition;
    int inWait = 0;
    int woken = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&] {
            ScopedLock guard(&condition.mutex());
            guard.lock();
            ++inWait;
            condition.wait(0, 0);
            ++woken;
        });
    }
    ASSERT_TRUE(eventually([&] {
        ScopedLock guard(&condition.mutex());
        guard.lock();
        return inWait == 2;
    }));
    {
        ScopedLock guard(&condition.mutex());
        guard.lock();
        condition.signal();
    }
    ASSERT_TRUE(eventually([&] {
        ScopedLock guard(&condition.mutex());
        guard.lock();
        return woken == 1;
    }));
    // Gives a second thread, if wrongly woken, time to raise woken before the check for 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        ScopedLock guard(&condition.mutex());
        guard.lock();
        EXPECT_EQ(woken, 1);
        // One thread is still asleep without a limit; without this signal the join() below would
        // hang.
        condition.signal();
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(woken, 2);
}
