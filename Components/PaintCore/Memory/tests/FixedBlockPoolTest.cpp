/*
 * Checks a pool that hands out records of one size, cut from larger chunks it obtains from a
 * primary source or, when that fails, from a fallback. The tests replace both sources with
 * functions that count calls, can be told to fail, or start another thread in the middle of a
 * fetch. They then compare those counts with the pool's own figures for records and bytes. Two
 * tests use several threads: one proves that no lock is held during a fetch, the other that no
 * record is handed to two owners at once.
 */
#include "Components/PaintCore/Memory/FixedBlockPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

namespace {

// The source functions receive only a size or a pointer, so their counts and failure switches have
// to be globals. They are shared by all CountingPools, and constructing another one resets them.
int gPrimaryCalls = 0;
int gFallbackCalls = 0;
int gPrimaryGives = 0;
int gFallbackGives = 0;
bool gPrimaryFails = false;
bool gFallbackFails = false;

void* heapObtain(std::size_t bytes) {
    return std::malloc(bytes);
}
void heapGive(void* p) {
    std::free(p);
}

void* countingPrimary(std::size_t bytes) {
    ++gPrimaryCalls;
    return gPrimaryFails ? nullptr : std::malloc(bytes);
}
void* countingFallback(std::size_t bytes) {
    ++gFallbackCalls;
    return gFallbackFails ? nullptr : std::malloc(bytes);
}
void primaryGive(void* p) {
    ++gPrimaryGives;
    std::free(p);
}
void fallbackGive(void* p) {
    ++gFallbackGives;
    std::free(p);
}

// A pool wired to the counting sources. Its destructor returns the chunks, so a test may end with
// records still taken, but those records must not be used afterwards.
struct CountingPool : FixedBlockPool {
    CountingPool(std::int32_t size, std::int32_t perChunk) : FixedBlockPool(size, perChunk) {
        // Clears what an earlier test left behind. A test must therefore set the failure switches
        // after its pool is constructed, or they are lost here.
        gPrimaryCalls = gFallbackCalls = gPrimaryGives = gFallbackGives = 0;
        gPrimaryFails = gFallbackFails = false;
        setChunkSources({countingPrimary, primaryGive}, {countingFallback, fallbackGive});
    }
    ~CountingPool() { releaseChunks(); }
};

} // namespace

TEST(FixedBlockPool, MakesAChunkOnTheFirstTakeAndAnotherWhenItIsUsedUp) {
    CountingPool pool(100, 64);
    // 100 is rounded up to the next multiple of 8, which is 104. A chunk is its header plus 64 *
    // 104 = 6656 bytes of records.
    EXPECT_EQ(pool.recordSize(), 104);
    EXPECT_EQ(pool.chunkBytes(), FixedBlockPool::kChunkHeaderBytes + 64u * 104u);
    EXPECT_EQ(pool.totalBytes(), 0u);

    std::set<void*> records;
    for (int i = 0; i < 64; ++i)
        records.insert(pool.take());
    EXPECT_EQ(gPrimaryCalls, 1);
    EXPECT_EQ(pool.totalBytes(), pool.chunkBytes());
    // A set drops duplicates, so 64 entries mean that no record was handed out twice.
    EXPECT_EQ(records.size(), 64u);
    for (void* r : records)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r) % 8, 0u);

    void* extra = pool.take();
    EXPECT_EQ(gPrimaryCalls, 2);
    EXPECT_EQ(pool.totalBytes(), 2 * pool.chunkBytes());
    EXPECT_EQ(pool.inUseCount(), 65);

    // A record given back is handed out before any new one.
    void* back = *records.begin();
    pool.give(back);
    EXPECT_EQ(pool.freeListLength(), 1);
    EXPECT_EQ(pool.inUseCount(), 64);
    EXPECT_EQ(pool.take(), back);
    EXPECT_EQ(pool.freeListLength(), 0);
    // free and alloc work on the same list as give and take. The list was empty, so the record
    // just freed is the one that comes back.
    EXPECT_TRUE(pool.free(extra));
    EXPECT_EQ(pool.alloc(), extra);
}

TEST(FixedBlockPool, RecordsHoldALinkAndStayAligned) {
    // A free record stores the link to the next one inside itself, so even a size of 1 grows to
    // the 8 bytes of a pointer. Larger sizes round up to a multiple of 8: 9 gives 16, while 24
    // stays.
    const std::pair<int, int> sizes[] = {{1, 8}, {4, 8}, {8, 8}, {9, 16}, {24, 24}, {100, 104}};
    for (auto [given, expected] : sizes) {
        SCOPED_TRACE(given);
        FixedBlockPool pool(given, 4);
        EXPECT_EQ(pool.recordSize(), expected);
        EXPECT_EQ(pool.recordsPerChunk(), 4);
    }
}

TEST(FixedBlockPool, FallsBackWhenTheHeapRefusesAndFailsWhenBothDo) {
    CountingPool pool(24, 64);
    gPrimaryFails = true;
    void* r = pool.take();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(gFallbackCalls, 1);

    CountingPool empty(24, 64);
    // Set only now because constructing the second pool has just cleared both switches.
    gPrimaryFails = gFallbackFails = true;
    EXPECT_EQ(empty.take(), nullptr);
    EXPECT_EQ(empty.inUseCount(), 0);
    EXPECT_EQ(empty.totalBytes(), 0u);

    // Chunks go back through the source they came from.
    gPrimaryFails = gFallbackFails = false;
    pool.give(r);
    // Called here, not left to the destructor, so that the counts can be checked while the test
    // still runs. The destructor calls it again, so a second release with no chunks left has to do
    // nothing.
    pool.releaseChunks();
    EXPECT_EQ(gFallbackGives, 1);
    EXPECT_EQ(gPrimaryGives, 0);
}

namespace {

FixedBlockPool* gContended = nullptr;
void* gSpare = nullptr;
// Atomic because one thread sets it while another polls it in a loop.
std::atomic<bool> gOtherThreadDone{false};

// Stands for the page-out path: while a chunk is being fetched (under the
// memory manager's lock), another thread gives a record back to the pool.
void* chunkWhileAnotherThreadGives(std::size_t bytes) {
    gOtherThreadDone = false;
    std::thread other([] {
        // Giving a record back needs the pool's lock. If take still held it during the fetch, this
        // call would block and the flag below would stay false.
        gContended->give(gSpare);
        gOtherThreadDone = true;
    });
    // The time limit turns a deadlock into a failed test instead of a run that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gOtherThreadDone && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    if (gOtherThreadDone)
        other.join();
    else
        other.detach(); // the pool's lock was held: the test fails below
    return std::malloc(bytes);
}

} // namespace

TEST(FixedBlockPool, HoldsNoLockWhileItFetchesAChunk) {
    // With one record per chunk, the second take can't be served from the first chunk and has to
    // fetch.
    FixedBlockPool pool(32, 1);
    pool.setChunkSources({heapObtain, heapGive}, {heapObtain, heapGive});
    gSpare = pool.take();
    gContended = &pool;
    // Swapped in only after the first take, since the function needs gContended and gSpare to be
    // set. Both primary sources release with heapGive, so the first chunk can still be returned
    // correctly.
    pool.setChunkSources({chunkWhileAnotherThreadGives, heapGive}, {heapObtain, heapGive});
    // The only chunk is used up, so this take fetches a chunk; meanwhile the
    // other thread returns a record, which this take then hands out instead.
    void* r = pool.take();
    EXPECT_TRUE(gOtherThreadDone);
    EXPECT_EQ(r, gSpare);
    // Still one chunk: the one fetched in the meantime was not needed, and the pool does not keep
    // it.
    EXPECT_EQ(pool.totalBytes(), pool.chunkBytes());
    pool.give(r);
    pool.releaseChunks();
}

TEST(FixedBlockPool, ServesManyThreadsAtOnce) {
    FixedBlockPool pool(48, 16);
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&pool, &bad, t] {
            std::vector<std::uint64_t*> mine;
            for (int i = 0; i < 2000; ++i) {
                auto* r = static_cast<std::uint64_t*>(pool.take());
                // Marks the record with its owner's number. If two threads held the same record,
                // one would later find the other's number. A record has 48 bytes, so word 1 is
                // well inside it.
                r[1] = static_cast<std::uint64_t>(t);
                mine.push_back(r);
                // Every third round returns the oldest record, so records pass between threads
                // while others are being taken. Of 2000 records, 667 go back here and 1333 in the
                // loop below.
                if (i % 3 == 0) {
                    if (mine.front()[1] != static_cast<std::uint64_t>(t))
                        ++bad;
                    pool.give(mine.front());
                    mine.erase(mine.begin());
                }
            }
            for (auto* r : mine) {
                if (r[1] != static_cast<std::uint64_t>(t))
                    ++bad;
                pool.give(r);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(pool.inUseCount(), 0);
    pool.releaseChunks();
}
