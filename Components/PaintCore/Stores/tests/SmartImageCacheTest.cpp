/*
 * Exercises a cache that keeps 16 KB and 64 KB image pages in memory up to a maximum and moves the
 * rest to two swap files, one per page size. Tests make pages with a seeded pattern, force them
 * out by budget, by a direct eviction or by a request for memory, then read them back and compare
 * them with the seed. The cache belongs to the fixture, and makeCache replaces it, optionally tied
 * to a memory manager local to the test. Such a test must release its pages and then replace the
 * cache before the manager goes out of scope. The checking level is a global that the slower tests
 * lower to 0.
 */
#include "Components/PaintCore/Stores/SmartImageCache.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include "Components/PaintCore/Memory/MemoryManager.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/SmartPage.h"
#include "Components/PaintCore/Stores/tests/StoresTestSupport.h"

using namespace storetest;

namespace {

using Handle = SmartPageHandle;

class SmartImageCacheTest : public PagedStoreTest {
protected:
    // Emptying the vector matters as much as the releases: a test that fills the same vector again
    // relies on index 0 being its first new page.
    void releaseAll(std::vector<Handle>& pages) {
        for (Handle& h : pages)
            h.release(1);
        pages.clear();
    }
};

// Appends what differs to the report.
void expect(std::string& report, bool condition, const std::string& what) {
    // A failed condition is noted and the run goes on, so one report can hold several failures and
    // callers must still guard pointers they have checked here.
    if (!condition)
        report += what + "; ";
}

// Pages are made until the swap file refuses its writes (fail), then once
// more after it accepts them again (heal). Returns what went wrong.
std::string runFullDisk(SmartImageCache& cache, const std::function<void()>& fail,
                        const std::function<void()>& heal, int expectedError) {
    // Findings are gathered as text rather than as gtest assertions because one caller runs this
    // function through runInChild and compares the text it gets back.
    std::string report;
    CapturedDiagnostics printed;
    cache.setMaxSize(32 * kMB);
    std::vector<Handle> pages;
    uint32_t seed = 100;
    // 32 MB holds 512 pages of 64 KB, so 520 pages put at least 8 over the maximum and the swap
    // file is already in use before the failure.
    for (int i = 0; i < 520; ++i)
        pages.push_back(makePage(4, seed++));
    expect(report, cache.swappedCount > 0, "nothing paged out before the failure");
    fail();
    // These 80 pages add 5 MB that cannot be written out. Creating them must still succeed, with
    // the total allowed to rise above the maximum.
    for (int i = 0; i < 80; ++i)
        pages.push_back(makePage(4, seed++));
    const SwapFile* failing = cache.failingSwapFile();
    expect(report, failing == &cache.bigSwapFile, "no failing swap file");
    // The check above only records a null, so the pointer is tested again before it is used.
    if (failing) {
        expect(report, failing->writeErrorCode() == expectedError,
               "error " + std::to_string(failing->writeErrorCode()));
        // Many page-outs meet the same error here, yet its text may be printed only once.
        expect(report, printed.count(failing->writeErrorText()) == 1,
               "the error was printed " + std::to_string(printed.count(failing->writeErrorText())) +
                   " times");
    }
    expect(report, cache.blockedPageOuts > 0, "no page-out was held back");
    expect(report, cache.totalBytes > cache.maxBytes, "memory did not take the pages");
    // Page i was made with seed 100 + i. The loop covers pages swapped before the failure as well
    // as those held in memory, so reading must keep working while writing fails.
    for (size_t i = 0; i < pages.size(); ++i)
        expect(report, pageHolds(pages[i], 100 + static_cast<uint32_t>(i)),
               "page " + std::to_string(i) + " differs");

    heal();
    // The count is taken before the next page is made, since making that page is what triggers the
    // write that clears the error.
    const int32_t swapped = cache.swappedCount;
    pages.push_back(makePage(4, seed++));
    expect(report, cache.failingSwapFile() == nullptr, "the error stayed after a good write");
    expect(report, cache.blockedPageOuts == 0, "pages stayed held back");
    expect(report, cache.swappedCount > swapped, "paging out did not resume");
    expect(report, cache.totalBytes <= cache.maxBytes + 65536, "memory stayed above the maximum");
    for (size_t i = 0; i < pages.size(); ++i)
        expect(report, pageHolds(pages[i], 100 + static_cast<uint32_t>(i)),
               "page " + std::to_string(i) + " differs after the heal");
    for (Handle& h : pages)
        h.release(1);
    expect(report, consistencyFailure == 0, "a consistency check failed");
    return report;
}

} // namespace

TEST_F(SmartImageCacheTest, BudgetFollowsThePhysicalMemory) {
    struct Case {
        uint64_t totalMB;
        int64_t budgetMB;
        uint64_t maxBytes;
    };
    // The amount held back grows in steps: 512 and 767 lose 192, 768 and 1024 lose 256, 2048 loses
    // 512. Hence 767 and 768 sit on two sides of a step, where the budget falls from 575 to 512
    // although memory grows. The two smallest rows share a budget of 16, and the last two show it
    // stopping at 1536 while the byte maximum stops at 1 GB.
    const Case cases[] = {
        {32, 16, 16 * kMB},    {64, 16, 16 * kMB},     {512, 320, 320 * kMB}, {767, 575, 575 * kMB},
        {768, 512, 512 * kMB}, {1024, 768, 768 * kMB}, {2048, 1536, 1 << 30}, {4096, 1536, 1 << 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.totalMB);
        // The stub lives for one turn of the loop, so the check after the loop runs without it.
        PhysicalMemoryStub stub(c.totalMB, 1000);
        EXPECT_EQ(cacheBudgetMB(), c.budgetMB);
        EXPECT_EQ(makeCache().maxBytes, c.maxBytes);
    }
    // No host answer: 2048 MB are assumed.
    EXPECT_EQ(cacheBudgetMB(), 1536);
}

TEST_F(SmartImageCacheTest, MaximumFloorComesAfterTheBudgetCap) {
    // A host of 64 MB has a budget of 16 MB. A request for 100 MB is first cut to 16 and then
    // raised to the floor of 32; with the steps swapped it would end at 16.
    PhysicalMemoryStub stub(64, 64);
    makeCache().setMaxSize(16 * kMB);
    EXPECT_EQ(cache().maxBytes, 32 * kMB);
    cache().setMaxSize(100 * kMB);
    EXPECT_EQ(cache().maxBytes, 32 * kMB);
}

TEST_F(SmartImageCacheTest, PagesGoToSwapAndComeBackUnderTheMaximum) {
    // The manager is not started and the budget cannot grow: the cache
    // keeps itself to 32 MB by paging out.
    smartImageChecking = 0; // thousands of pages: the list walks would dominate
    PhysicalMemoryStub stub(2048, 64);
    makeCache().setMaxSize(32 * kMB);
    std::vector<Handle> small;
    std::vector<Handle> big;
    // 2100 pages of 16 KB are 52 more than the 2048 that fit in 32 MB.
    for (uint32_t i = 0; i < 2100; ++i)
        small.push_back(makePage(1, 5000 + i, Pattern::Painted));
    // The counter covers both page sizes, so its value after the small pages is the base for the
    // check on the big ones.
    const int32_t smallSwapped = cache().swappedCount;
    EXPECT_GT(smallSwapped, 0);
    EXPECT_TRUE(cache().smallSwapFile.isOpen());
    for (uint32_t i = 0; i < 600; ++i)
        big.push_back(makePage(4, i));
    EXPECT_GT(cache().swappedCount, smallSwapped);
    // Room is made before a buffer is taken: at most one page above.
    EXPECT_LE(cache().totalBytes, cache().maxBytes + 65536);

    // The big pages alone take 37.5 MB, so reading them all back pushes other pages out on the
    // way. This covers paging in under pressure as well as the stored contents.
    for (uint32_t i = 0; i < big.size(); ++i)
        ASSERT_TRUE(pageHolds(big[i], i)) << i;
    for (uint32_t i = 0; i < small.size(); ++i)
        ASSERT_TRUE(pageHolds(small[i], 5000 + i, Pattern::Painted)) << i;
    EXPECT_GT(cache().misses, 0);
    EXPECT_LE(cache().totalBytes, cache().maxBytes + 65536);
    releaseAll(big);
    releaseAll(small);
    EXPECT_EQ(cache().totalBytes, 0u);
    EXPECT_EQ(cache().swappedCount, 0);
    EXPECT_EQ(cache().bigSwapFile.liveSlots(), 0);
}

TEST_F(SmartImageCacheTest, UniformPageTurnsConstantWithoutTouchingAFile) {
    Handle h = makePage(4, 0x5a, Pattern::Uniform);
    // Eviction succeeds without a write because each byte of the page is equal: the byte 0x5a
    // repeated four times becomes the constant value and the buffer is given up.
    ASSERT_TRUE(cache().evictPage(h.page));
    EXPECT_EQ(h.page->state, SmartPage::StateConstant);
    EXPECT_EQ(h.page->constantValue, 0x5a5a5a5au);
    EXPECT_FALSE(cache().bigSwapFile.isOpen());
    EXPECT_EQ(cache().swappedCount, 0);
    EXPECT_EQ(cache().totalBytes, 0u);
    h.release(1);
}

TEST_F(SmartImageCacheTest, OutInOutWithoutAWriteWritesOnce) {
    // Another swapped page keeps the file from being emptied in between.
    Handle other = makePage(4, 76);
    ASSERT_TRUE(cache().evictPage(other.page));
    Handle h = makePage(4, 77);
    ASSERT_TRUE(cache().evictPage(h.page));
    // The end of the file serves as the sign of a write: two pages of 65536 bytes put it at
    // 131072, and it must stay there until a page is written anew.
    const uint64_t end = cache().bigSwapFile.end();
    EXPECT_EQ(end, 2u * 65536u);
    ASSERT_TRUE(h.realize(Handle::RealizeRead));
    EXPECT_EQ(cache().misses, 1);
    // Reading a page back keeps its slot, which is what lets the next eviction drop the buffer
    // without writing.
    ASSERT_NE(h.page->swapSlot, nullptr);
    ASSERT_TRUE(cache().evictPage(h.page));
    EXPECT_EQ(cache().bigSwapFile.end(), end);
    EXPECT_TRUE(pageHolds(h, 77));

    // A write makes the copy on disk stale: the next page-out writes again.
    ASSERT_TRUE(h.realize(Handle::RealizeWrite));
    EXPECT_EQ(h.page->swapSlot, nullptr);
    ASSERT_TRUE(cache().evictPage(h.page));
    // The changed page is written behind the old end, which moves from 131072 to 196608.
    EXPECT_EQ(cache().bigSwapFile.end(), end + 65536);
    h.release(1);
    other.release(1);
}

TEST_F(SmartImageCacheTest, ReadThatFailsKeepsThePageSwapped) {
    Handle h = makePage(1, 31);
    ASSERT_TRUE(cache().evictPage(h.page));
    cache().smallSwapFile.failReadsWith(EIO);
    {
        CapturedDiagnostics printed;
        EXPECT_FALSE(h.realize(Handle::RealizeRead));
    }
    // A failed read must leave the page as it was, slot included, since the swap file holds the
    // only copy. The miss counter also stays at 0, so only a completed read counts.
    EXPECT_EQ(h.page->state, SmartPage::StateSwappedOut);
    EXPECT_NE(h.page->swapSlot, nullptr);
    EXPECT_EQ(cache().swappedCount, 1);
    EXPECT_EQ(cache().totalBytes, 0u);
    EXPECT_EQ(cache().misses, 0);
    cache().smallSwapFile.failReadsWith(0);
    // With reads working again the same handle recovers its contents, so the failure is not
    // remembered against the page.
    EXPECT_TRUE(pageHolds(h, 31));
    h.release(1);
}

TEST_F(SmartImageCacheTest, FullDiskKeepsPagesInMemoryUntilWritesSucceed) {
    PhysicalMemoryStub stub(2048, 64);
    makeCache();
    const std::string report = runFullDisk(
        cache(), [&] { cache().bigSwapFile.failWritesWith(ENOSPC); },
        [&] { cache().bigSwapFile.failWritesWith(0); }, ENOSPC);
    EXPECT_EQ(report, "");
}

TEST_F(SmartImageCacheTest, FileSizeLimitActsLikeAFullDisk) {
    PhysicalMemoryStub stub(2048, 64);
    makeCache();
    // The file size limit applies to the whole process, so lowering it here would also hit the
    // test runner. A child process takes it instead.
    const std::string report = runInChild([&] {
        smartImageChecking = 0; // the other full-disk test walks the lists
        // The default action of SIGXFSZ ends the process. Ignored, it lets the write return EFBIG,
        // the error expected below.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t hard = limit.rlim_max;
        // The limit leaves room for four whole pages and 1000 bytes, so the fifth write can also
        // be cut short partway. Only the soft limit is lowered, because an unprivileged process
        // could not raise the hard one again.
        return runFullDisk(
            cache(),
            [&] {
                // Room for a few more pages than the file holds already.
                limit.rlim_cur = cache().bigSwapFile.end() + 4 * 65536 + 1000;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            },
            [&] {
                limit.rlim_cur = hard;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            },
            EFBIG);
    });
    EXPECT_EQ(report, "");
}

TEST_F(SmartImageCacheTest, PageWithoutMemoryKeepsItsState) {
    // A started manager with room for a few units only, all of them pinned.
    MemoryManagerConfig config;
    for (auto& c : config.classes)
        c = {2097152, 1};
    config.growthCapMB = 14;
    MemoryManager manager(config);
    manager.start();
    makeCache(&manager);
    std::vector<Handle> pinned;
    Handle last;
    // 400 pages of 64 KB would need 25 MB, above the growth cap of 14, so the loop is expected to
    // stop early. Each page that got memory is pinned, which keeps the cache from paging it out to
    // serve the next one.
    for (int i = 0; i < 400; ++i) {
        Handle h;
        h.initConstant(0x01020304, 4);
        if (!h.realize(Handle::RealizeWrite)) {
            last = h;
            break;
        }
        h.pin();
        pinned.push_back(h);
    }
    // The handle is set only when a page was refused, so a null here means the shortage was never
    // reached and the checks below would prove nothing.
    ASSERT_NE(last.page, nullptr) << "memory never ran out";
    EXPECT_EQ(last.page->state, SmartPage::StateConstant);
    EXPECT_EQ(last.page->data, nullptr);
    // The pixel comes from the constant value, as the page has no buffer.
    EXPECT_EQ(last.getPixel(3, 4), 0x01020304u);
    last.release(1);
    for (Handle& h : pinned) {
        h.unpin();
        h.release(1);
    }
    EXPECT_EQ(cache().totalBytes, 0u);
    EXPECT_EQ(manager.getUsedBytes(), 0u);
    // The manager is destroyed at the end of this body while the fixture's cache lives on, so the
    // cache tied to it is replaced first.
    makeCache();
}

TEST_F(SmartImageCacheTest, EvacuationMovesUnpinnedPagesAndLeavesPinnedOnes) {
    MemoryManagerConfig config;
    config.growthCapMB = 392; // the first block of each class, no more
    MemoryManager manager(config);
    manager.start();
    makeCache(&manager);
    std::vector<Handle> pages;
    std::vector<void*> before;
    for (uint32_t i = 0; i < 10; ++i) {
        pages.push_back(makePage(4, 300 + i));
        before.push_back(pages.back().page->data);
    }
    const PCoreMemBlockAllocator* first = manager.blockAt(0);
    for (void* p : before)
        ASSERT_EQ(manager.blockSizeOf(p), first->size());
    for (int i : {2, 5, 7})
        pages[i].pin();

    // Moving is told from swapping by the checks that follow: unpinned pages change address but
    // stay in memory, the swapped count stays 0 and the total stays at ten pages. Pinned pages
    // must keep their address because their holders may be using it.
    EXPECT_FALSE(manager.pageOutAll()); // the pinned pages keep the block in use
    for (uint32_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const bool isPinned = i == 2 || i == 5 || i == 7;
        EXPECT_EQ(pages[i].page->data == before[i], isPinned);
        EXPECT_EQ(pages[i].page->state, SmartPage::StateInMemory);
        EXPECT_TRUE(matchesPattern(pages[i].page->data, 65536, 300 + i, Pattern::Random));
    }
    EXPECT_EQ(first->usedCount(), 3);
    EXPECT_EQ(cache().swappedCount, 0);
    EXPECT_EQ(cache().totalBytes, 10u * 65536u);
    for (Handle& h : pages) {
        h.unpin();
        h.release(1);
    }
    EXPECT_EQ(manager.getUsedBytes(), 0u);
    makeCache();
}

TEST_F(SmartImageCacheTest, PageOutAllWithoutACacheSucceeds) {
    MemoryManager manager;
    manager.start();
    EXPECT_TRUE(manager.pageOutAll());
}

// A 16 KB request is served from a 64 KB buffer, so the release has to go by where the memory came
// from and not by the size asked for.
TEST_F(SmartImageCacheTest, SmallRequestTakesABigCachedPageThatReturnsToItsBlock) {
    MemoryManager manager;
    manager.start();
    makeCache(&manager);
    Handle big = makePage(4, 12);
    const PCoreMemBlockAllocator* block = manager.blockAt(0);
    ASSERT_EQ(block->usedCount(), 1);

    void* taken = cache().takeSmallPageMemory(); // what the manager does when its page pool is dry
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(manager.holderOf(taken), MemoryManager::Holder::BlockUnit);
    EXPECT_EQ(big.page->state, SmartPage::StateSwappedOut);
    EXPECT_EQ(cache().totalBytes, 0u);
    manager.releasePage16K(taken);
    EXPECT_EQ(block->usedCount(), 0);
    // The page gave its buffer away, so this read has to come from the swap file.
    EXPECT_TRUE(pageHolds(big, 12));
    big.release(1);
    makeCache();
}

TEST_F(SmartImageCacheTest, ReclaimIsServedOnlyOnTheOwnerThread) {
    Handle h = makePage(4, 13);
    // Starts as a non-null address so that the null seen afterwards must have been stored by the
    // other thread.
    void* fromOther = &h;
    std::thread([&] { fromOther = cache().takeBigPageMemory(); }).join();
    EXPECT_EQ(fromOther, nullptr);
    // The range spans the address space and the limit is 5, so the page would qualify and only the
    // calling thread can be the reason for refusal. The returned count is cast to a pointer to
    // reuse the variable; null stands for 0 moved.
    std::thread([&] {
        fromOther = reinterpret_cast<void*>(
            cache().relocatePages(nullptr, reinterpret_cast<void*>(~0ull), 5));
    }).join();
    EXPECT_EQ(fromOther, nullptr);
    EXPECT_EQ(h.page->state, SmartPage::StateInMemory);

    void* taken = cache().takeBigPageMemory();
    EXPECT_NE(taken, nullptr);
    std::free(taken); // the process-wide manager is not started: C heap
    EXPECT_TRUE(pageHolds(h, 13));
    h.release(1);
}

TEST_F(SmartImageCacheTest, RelocationOfNothingMovesNothing) {
    Handle h = makePage(4, 14);
    void* data = h.page->data;
    // The first call names the page's own range with a limit of 0, the second allows 8 pages in a
    // range that holds none, so each bound is tested by itself.
    EXPECT_EQ(cache().relocatePages(data, static_cast<char*>(data) + 65536, 0), 0u);
    EXPECT_EQ(cache().relocatePages(nullptr, reinterpret_cast<void*>(16), 8), 0u);
    EXPECT_EQ(h.page->data, data);
    h.release(1);
}

TEST_F(SmartImageCacheTest, FreshBuffersCarryMarkers) {
    for (int checking : {0, 1}) {
        SCOPED_TRACE(checking);
        smartImageChecking = checking;
        Handle h;
        h.initConstant(0, 1);
        // Called directly rather than through realize, so the buffer is seen before pixel values
        // are put into it.
        ASSERT_TRUE(cache().allocatePageMemory(h.page));
        const auto* b = static_cast<const uint8_t*>(h.page->data);
        if (checking) {
            EXPECT_EQ(b[0], 0x35);
            EXPECT_EQ(b[8000], 0x35);
        } else {
            // The offsets lie at both ends of the 16384 bytes: 16256 is 128 before the end and
            // 16383 is the last byte.
            EXPECT_EQ(b[0], 0x11);
            EXPECT_EQ(b[127], 0x22);
            EXPECT_EQ(b[16256], 0x33);
            EXPECT_EQ(b[16383], 0x44);
        }
        h.release(1);
    }
}

TEST_F(SmartImageCacheTest, LockedListWarningIsRepeatedEvery258Additions) {
    smartImageChecking = 0;
    CapturedDiagnostics printed;
    std::vector<Handle> pages;
    // Index 512 is the 513th pinned page and gives the first warning. The next 257 additions, up
    // to index 769, stay silent, and the 771st page at index 770 gives the second.
    for (int i = 0; i < 513 + 258; ++i) {
        pages.push_back(makePage(1, 0, Pattern::Uniform));
        pages.back().pin();
        if (i == 512) {
            EXPECT_EQ(printed.text, "OXR: WARNING -- SmartImage Locked list count =  513,   0\n");
            // Cleared so that the later checks see only what was printed after the first warning.
            printed.text.clear();
        }
        if (i == 512 + 257) {
            EXPECT_EQ(printed.text, "");
        }
    }
    EXPECT_EQ(printed.text, "OXR: WARNING -- SmartImage Locked list count =  771, 257\n");
    for (Handle& h : pages) {
        h.unpin();
        h.release(1);
    }
}

TEST_F(SmartImageCacheTest, SetMaxSizePagesOutBigPagesFirstThenOneSmall) {
    smartImageChecking = 0;
    PhysicalMemoryStub stub(2048, 64);
    makeCache(); // a maximum of 1 GB: nothing goes out while the pages are made
    std::vector<Handle> pages;
    for (uint32_t i = 0; i < 400; ++i)
        pages.push_back(makePage(4, i));
    for (uint32_t i = 0; i < 800; ++i)
        pages.push_back(makePage(1, 1000 + i));
    EXPECT_EQ(cache().swappedCount, 0);
    cache().setMaxSize(32 * kMB); // 25 MB + 12.5 MB in use
    // Of 37.5 MB, 88 big pages make up the 5.5 MB excess and leave exactly 32 MB. Ending strictly
    // below takes at least 89.
    EXPECT_LT(cache().totalBytes, cache().maxBytes);
    EXPECT_GT(cache().swappedCount, 0);
    EXPECT_EQ(cache().smallCount, 800);
    // Pages were made in index order and no small one went out, so the swapped count is also the
    // index of the oldest big page still in memory.
    EXPECT_EQ(cache().bigOldest, pages[cache().swappedCount].page); // oldest went first
    releaseAll(pages);

    // With no big page in memory, one small page goes per call.
    makeCache();
    for (uint32_t i = 0; i < 2200; ++i)
        pages.push_back(makePage(1, 9000 + i, Pattern::Painted));
    cache().setMaxSize(32 * kMB);
    // 2200 small pages are 152 over the 2048 that fit, yet one call moves out just one, so the
    // total stays above the new maximum.
    EXPECT_EQ(cache().swappedCount, 1);
    EXPECT_EQ(pages[0].page->state, SmartPage::StateSwappedOut);
    releaseAll(pages);
}
