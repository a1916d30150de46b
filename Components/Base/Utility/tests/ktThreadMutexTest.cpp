/*
 * Checks that a ktThread::Mutex can be locked again by the thread that holds it and that it keeps
 * other threads out.
 */
#include "Components/Base/Utility/ktThreadMutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(ktThreadMutex, IsReentrantForItsOwner) {
    for (bool kind : {true, false}) {
        SCOPED_TRACE(kind);
        ktThread::Mutex mutex(kind);
        EXPECT_EQ(mutex.usesCriticalSection(), kind);
        ktThread::ScopedLock outer(&mutex);
        outer.lock();
        // If the mutex did not admit its owner again, the lock through this second guard would
        // block forever.
        ktThread::ScopedLock inner(&mutex);
        inner.lock();
        EXPECT_TRUE(inner.isLocked());
    }
}

TEST(ktThreadMutex, SerialisesThreads) {
    ktThread::Mutex mutex(true);
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                ktThread::ScopedLock guard(&mutex);
                guard.lock();
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    // 4 threads times 10000 increments; a lost update of the plain long would give less.
    EXPECT_EQ(counter, 40000);
}
