/*
 * Checks a pool that carves fixed-size elements out of larger blocks and keeps returned elements
 * on a free list. Allocation takes from the free list first, then from the newest block, and opens
 * a new block when that is full. The tests read the pool's counters and block headers directly, so
 * they depend on the block layout.
 */
#include "Components/Base/Utility/ktNodePool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

struct Pool {
    Pool(int32_t elementSize, int32_t perBlock) { nodePoolInit(&p, elementSize, perBlock); }
    ~Pool() { nodePoolDestroy(&p); }
    ktNodePool p;
};

int32_t blockCount(const ktNodePool& pool) {
    int32_t n = 0;
    // The link to the next block sits 8 bytes into each block, after the count of carved elements
    // at its start.
    for (void* b = pool.blocks; b; b = *reinterpret_cast<void**>(static_cast<char*>(b) + 8))
        ++n;
    return n;
}

} // namespace

TEST(ktNodePool, CarvesBlocksOfPerBlockElements) {
    Pool pool(40, 10);
    EXPECT_EQ(pool.p.blockBytes, 10 * 40 + kNodePoolBlockHeaderBytes);
    EXPECT_EQ(pool.p.flag, 0);
    std::set<uintptr_t> seen;
    for (int i = 0; i < 25; ++i) {
        auto* e = static_cast<unsigned char*>(nodePoolAlloc(&pool.p));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % 8, 0u);
        std::fill(e, e + 40, static_cast<unsigned char>(i)); // whole element is usable
        EXPECT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(e)).second);
    }
    EXPECT_EQ(pool.p.inUse, 25);
    EXPECT_EQ(blockCount(pool.p), 3);
    // The newest block is first and has given out 5 of its 10.
    EXPECT_EQ(*static_cast<int32_t*>(pool.p.blocks), 5);
}

TEST(ktNodePool, FreedElementsAreReusedNewestFirst) {
    Pool pool(12, 10);
    std::vector<void*> e;
    for (int i = 0; i < 6; ++i)
        e.push_back(nodePoolAlloc(&pool.p));
    nodePoolFree(&pool.p, e[1]);
    nodePoolFree(&pool.p, e[4]);
    nodePoolFree(&pool.p, nullptr); // ignored
    EXPECT_EQ(pool.p.inUse, 4);
    EXPECT_EQ(pool.p.freeCount, 2);
    // Carved elements are those in use plus those on the free list: 4 + 2 = 6.
    EXPECT_EQ(nodePoolCarved(&pool.p), 6);
    EXPECT_EQ(nodePoolAlloc(&pool.p), e[4]);
    EXPECT_EQ(nodePoolAlloc(&pool.p), e[1]);
    EXPECT_EQ(pool.p.freeCount, 0);
    EXPECT_EQ(pool.p.inUse + pool.p.freeCount, 6);
    EXPECT_EQ(blockCount(pool.p), 1);
}

TEST(ktNodePool, SmallElementsHoldAFreeListLink) {
    struct Case {
        int32_t requested;
        int32_t expected;
    };
    // Sizes are rounded up to a multiple of 8, which leaves room for the link stored in a freed
    // element and keeps elements aligned: 1 becomes 8 and 12 becomes 16.
    for (Case c : {Case{1, 8}, Case{4, 8}, Case{8, 8}, Case{12, 16}, Case{40, 40}}) {
        SCOPED_TRACE(c.requested);
        Pool pool(c.requested, 3);
        EXPECT_EQ(pool.p.elementSize, c.expected);
        void* a = nodePoolAlloc(&pool.p);
        void* b = nodePoolAlloc(&pool.p);
        nodePoolFree(&pool.p, a);
        nodePoolFree(&pool.p, b);
        EXPECT_EQ(nodePoolAlloc(&pool.p), b);
        EXPECT_EQ(nodePoolAlloc(&pool.p), a);
    }
}

TEST(ktNodePool, PerBlockChangesOnlyBeforeFirstUse) {
    Pool pool(16, 10);
    nodePoolSetPerBlock(&pool.p, 4);
    EXPECT_EQ(pool.p.perBlock, 4);
    EXPECT_EQ(pool.p.blockBytes, 4 * 16 + kNodePoolBlockHeaderBytes);
    // Even with the element returned its block remains, so the new count is ignored without an
    // error.
    nodePoolFree(&pool.p, nodePoolAlloc(&pool.p));
    nodePoolSetPerBlock(&pool.p, 20);
    EXPECT_EQ(pool.p.perBlock, 4);
}

TEST(ktNodePool, ReleaseFreesEverythingAndSwapExchanges) {
    Pool a(16, 2), b(24, 5);
    for (int i = 0; i < 5; ++i)
        nodePoolAlloc(&a.p);
    // Five elements at two per block open three blocks. This sixth one fills the last slot, so the
    // block count stays at three.
    nodePoolFree(&a.p, nodePoolAlloc(&a.p));
    nodePoolSwap(&a.p, &b.p);
    EXPECT_EQ(a.p.elementSize, 24);
    EXPECT_EQ(a.p.blocks, nullptr);
    EXPECT_EQ(b.p.inUse, 5);
    EXPECT_EQ(blockCount(b.p), 3);
    nodePoolRelease(&b.p);
    EXPECT_EQ(b.p.blocks, nullptr);
    EXPECT_EQ(b.p.freeList, nullptr);
    EXPECT_EQ(b.p.inUse, 0);
    EXPECT_EQ(b.p.freeCount, 0);
    EXPECT_NE(nodePoolAlloc(&b.p), nullptr); // usable again
}
