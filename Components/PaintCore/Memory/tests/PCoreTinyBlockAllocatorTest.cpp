/*
 * Tests the pools for small requests through a running MemoryManager: units are allocated and
 * released by the manager, while const pool pointers watch the effect. A pool cuts its units from
 * a chunk, which is a whole block lent by the manager and frozen meanwhile. When the chunk is used
 * up, a successor pool with its own chunk is chained on. The tests fill chunks exactly, so that
 * the next request forces a chain, then empty them to see which pools give their chunks back.
 */
#include "Components/PaintCore/Memory/PCoreTinyBlockAllocator.h"

#include <gtest/gtest.h>

#include <vector>

#include "Components/PaintCore/Memory/MemoryManager.h"
#include "Components/PaintCore/Memory/tests/MemoryTestSupport.h"

using memtest::kMB;
using Holder = MemoryManager::Holder;

TEST(PCoreTinyBlockAllocator, ThirtyTwoBytePoolServesAWholeChunkBeforeChaining) {
    MemoryManager m;
    m.start();
    const PCoreTinyBlockAllocator* pool = m.pool(0);
    ASSERT_FALSE(pool->hasChunk());
    std::vector<void*> units;
    // 2 MB divided by 32 bytes is 65536, so this loop takes the last unit of the chunk without
    // needing a second pool.
    for (int i = 0; i < 65536; ++i)
        units.push_back(m.allocate(32));
    EXPECT_TRUE(pool->hasChunk());
    EXPECT_EQ(pool->size(), 2 * kMB);
    EXPECT_EQ(pool->usedCount(), 65536);
    EXPECT_EQ(pool->successor(), nullptr);
    // The chunk is the 2 MB block, lent whole.
    EXPECT_EQ(m.holderOf(pool->data()), Holder::Pool);
    EXPECT_TRUE(m.blockAt(m.firstSlot(6))->isFrozen());

    void* next = m.allocate(32);
    ASSERT_NE(pool->successor(), nullptr);
    EXPECT_TRUE(pool->successor()->ownsUnit(next));
    EXPECT_FALSE(pool->successor()->keepChunk());
    EXPECT_EQ(m.blockSizeOf(next), 32u);
    // Asked of the primary pool, contains also covers the chunks of its successors, whereas
    // ownsUnit was asked of the successor itself.
    EXPECT_TRUE(pool->contains(next));

    EXPECT_TRUE(m.release(next));
    for (void* u : units)
        EXPECT_TRUE(m.release(u));
    // The primary pool keeps its chunk; the chained one gave its back.
    EXPECT_TRUE(pool->hasChunk());
    EXPECT_EQ(pool->usedCount(), 0);
    EXPECT_FALSE(pool->successor()->hasChunk());
}

TEST(PCoreTinyBlockAllocator, EmptiedChainedPoolGivesItsChunkBackAndMovesToTheEnd) {
    MemoryManager m;
    m.start();
    const PCoreTinyBlockAllocator* primary = m.pool(7); // 256 KB units, 8 per chunk
    std::vector<void*> units;
    // Units 0 to 7 fill the primary pool, 8 to 15 the first successor, and 16 lands alone in the
    // second.
    for (int i = 0; i < 17; ++i)
        units.push_back(m.allocate(200000));
    const PCoreTinyBlockAllocator* first = primary->successor();
    ASSERT_NE(first, nullptr);
    const PCoreTinyBlockAllocator* second = first->successor();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->usedCount(), 1);
    void* firstChunk = first->data();
    const PCoreMemBlockAllocator* firstBlock = nullptr;
    // The block has to be found while the first successor still has its chunk, because it is
    // looked up by the chunk's address. Slots may be empty, hence the null check.
    for (int s = 0; s < m.slotsInUse(); ++s)
        if (m.blockAt(s) && m.blockAt(s)->data() == firstChunk)
            firstBlock = m.blockAt(s);
    ASSERT_NE(firstBlock, nullptr);

    // Empties only the first successor; the primary pool stays full and the second keeps its one
    // unit.
    for (int i = 8; i < 16; ++i)
        EXPECT_TRUE(m.release(units[i]));
    EXPECT_FALSE(first->hasChunk());
    // Its 2 MB block is back at the head of the empty list.
    EXPECT_FALSE(firstBlock->isFrozen());
    EXPECT_EQ(m.emptyList().front(), firstBlock);
    // Chain order is now primary -> second -> first.
    EXPECT_EQ(primary->successor(), second);
    EXPECT_EQ(second->successor(), first);
    EXPECT_EQ(first->successor(), nullptr);

    // Units of the pools that kept their chunks still come back.
    EXPECT_TRUE(m.release(units[16]));
    EXPECT_FALSE(second->hasChunk());
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(m.release(units[i]));
    EXPECT_TRUE(primary->hasChunk());
}

TEST(PCoreTinyBlockAllocator, ChunkAnsweredWithALargerBlockIsUsedWhole) {
    // Declared before the manager so that it outlives it, as the manager gets its blocks from
    // here.
    memtest::RefusingSource source;
    // Only the first 2 MB block can be had.
    source.grant = [](std::uint64_t size, int nth) { return size != 2 * kMB || nth == 0; };
    MemoryManagerConfig config;
    config.blockSource = &source;
    MemoryManager m(config);
    m.start();
    std::uint64_t granted = 0;
    // Uses up the one 2 MB block on offer, so the pool's later request for a chunk must be met
    // with a 5 MB block.
    void* whole = m.allocate(2 * kMB, granted);
    ASSERT_EQ(m.holderOf(whole), Holder::WholeBlock);

    void* unit = m.allocate(32);
    const PCoreTinyBlockAllocator* pool = m.pool(0);
    EXPECT_EQ(m.holderOf(unit), Holder::Pool);
    EXPECT_EQ(pool->size(), 5 * kMB);
    // 5 MB divided by 32 bytes gives 163840 units, not the 65536 of a normal chunk.
    EXPECT_EQ(pool->unitCount(), static_cast<std::int32_t>(5 * kMB / 32));
    EXPECT_EQ(pool->freeCount(), static_cast<std::int32_t>(5 * kMB / 32) - 1);
    EXPECT_TRUE(m.release(unit));
    EXPECT_TRUE(m.release(whole));
}
