/*
 * Runs the process-wide memory manager's static functions without starting it first. Allocation
 * then falls back to the C heap, and the calls for freezing, ready pages and paging out can still
 * be made, with nothing to report. The tests rely on no test in this program starting the manager,
 * since that state is shared by the whole process.
 */
#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

// This program never starts the process-wide manager, like the bridge
// program that carries it without starting it.

TEST(PaintCoreMemoryManager, NeverStartedEverythingUsesTheCHeap) {
    EXPECT_FALSE(PaintCoreMemoryManager::isStarted());
    EXPECT_EQ(PaintCoreMemoryManager::instance(), nullptr);
    std::uint64_t granted = 0;
    void* p = PaintCoreMemoryManager::allocate(300000, granted);
    ASSERT_NE(p, nullptr);
    // Exactly the size asked for: nothing is rounded up to a block size, and blockSizeOf reports 0
    // for such memory.
    EXPECT_EQ(granted, 300000u);
    EXPECT_EQ(PaintCoreMemoryManager::blockSizeOf(p), 0u);
    p = PaintCoreMemoryManager::reallocate(p, 400000);
    EXPECT_TRUE(PaintCoreMemoryManager::release(p));
    EXPECT_FALSE(PaintCoreMemoryManager::release(nullptr));
    PaintCoreMemoryManager::releasePage64K(PaintCoreMemoryManager::allocatePage64K(true, true),
                                           true);
    PaintCoreMemoryManager::releasePage16K(PaintCoreMemoryManager::allocatePage16K());
    PaintCoreMemoryManager::freeze();
    PaintCoreMemoryManager::unfreeze();
    PaintCoreMemoryManager::keepPagesReady(1 << 20);
    PaintCoreMemoryManager::serveReadyPages();
    EXPECT_EQ(PaintCoreMemoryManager::readyPageBytes(), 0u);
    PaintCoreMemoryManager::releaseReadyPages();
    EXPECT_EQ(PaintCoreMemoryManager::getUsedBytes(), 0u);
    EXPECT_TRUE(PaintCoreMemoryManager::pageOutAll());
}

TEST(PaintCoreMemoryManager, StatisticsBeforeStartSayOnlyThat) {
    // Capturing has to begin before the call, and fetching the text below ends it.
    testing::internal::CaptureStdout();
    PaintCoreMemoryManager::dumpStatistics();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nPaint Core Memory Manager doesn't startup!\n");
}

TEST(PaintCoreMemoryManager, BypassIsPerThreadAndReturnsThePreviousValue) {
    EXPECT_FALSE(PaintCoreMemoryManager::setBypass(true));
    // Starts as true so that only the thread's own result, its untouched default, can make it
    // false.
    bool other = true;
    std::thread([&] { other = PaintCoreMemoryManager::setBypass(false); }).join();
    EXPECT_FALSE(other);
    // Also switches this thread back to no bypass for whatever test runs next.
    EXPECT_TRUE(PaintCoreMemoryManager::setBypass(false));
}
