/*
 * Tests how MemoryManager lends 64 KB units and 16 KB pages out of large blocks, and how it gets
 * memory back when no block is free. A block moves between the empty, partial and fixed lists as
 * its units are taken and returned, and a full ordinary block is in none of them; the position in
 * a list matters, since it decides which block is used next. The reclaim tests forbid growth and
 * attach a fake page cache, so that a request has to move pages or write them out. Pointers from
 * the manager go back to it, while those held by no block go to std::free.
 */
#include "Components/PaintCore/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "Components/PaintCore/Memory/PCoreTinyBlockAllocator.h"
#include "Components/PaintCore/Memory/tests/MemoryTestSupport.h"

using memtest::contains;
using memtest::kMB;
using Holder = MemoryManager::Holder;
using Block = PCoreMemBlockAllocator;

namespace {

// Lends the first block of every class whole, so that the empty list is
// empty; returns the pointers.
std::vector<void*> lendEveryFirstBlock(MemoryManager& m) {
    std::vector<void*> lent;
    // One size for each block class, from class 0 with 200 MB to class 6 with 2 MB. Each request
    // matches its block exactly, so the whole block is lent.
    for (std::uint64_t mb : {200, 100, 50, 25, 10, 5, 2}) {
        void* p = m.allocate(mb * kMB);
        EXPECT_EQ(m.holderOf(p), Holder::WholeBlock) << mb;
        lent.push_back(p);
    }
    EXPECT_TRUE(m.emptyList().empty());
    return lent;
}

// Blocks beyond the first of each class cannot be had.
struct NoGrowth {
    NoGrowth() {
        source.grant = [](std::uint64_t, int nth) { return nth == 0; };
        // The configuration points at a member of this object, so the object must outlive the
        // manager. The tests declare it first for that order of destruction.
        config.blockSource = &source;
    }
    memtest::RefusingSource source;
    MemoryManagerConfig config;
};

} // namespace

TEST(MemoryManagerPages, OrdinaryUnitsFillTheLargestFreeBlockFirst) {
    MemoryManager m;
    m.start();
    // Block 0 is the 200 MB block and block 2 the 100 MB one. Index 1 belongs to a second 200 MB
    // block, which exists only after growth.
    const Block* b0 = m.blockAt(0);
    const Block* b2 = m.blockAt(2);
    EXPECT_EQ(m.emptyList().back(), b0);

    std::vector<void*> units;
    // 200 MB / 64 KB = 3200 units, so this loop fills block 0 exactly.
    for (int i = 0; i < 3200; ++i)
        units.push_back(m.allocatePage64K(false, false));
    EXPECT_EQ(units.front(), b0->data());
    EXPECT_EQ(m.holderOf(units.front()), Holder::BlockUnit);
    EXPECT_EQ(m.blockSizeOf(units.front()), 200 * kMB);
    EXPECT_TRUE(b0->isFull());
    EXPECT_EQ(b0->listTag(), Block::ListTag::None);
    EXPECT_EQ(m.getUsedBytes(), 3200u * 65536u);

    void* next = m.allocatePage64K(false, false);
    EXPECT_EQ(next, b2->data());
    EXPECT_EQ(m.partialList(), std::vector<const Block*>{b2});

    // A full block that regains a unit goes to the head of the partial list
    // and becomes the current block.
    m.releasePage64K(units[5], false);
    EXPECT_EQ(m.partialList().front(), b0);
    EXPECT_EQ(m.currentBlock(), b0);
    // units[5] is the one free unit in b0. Getting it back shows that the current block is used
    // before b2, which still has room.
    EXPECT_EQ(m.allocatePage64K(false, false), units[5]);

    for (void* u : units)
        m.releasePage64K(u, false);
    EXPECT_EQ(m.emptyList().front(), b0);
    // No block is current now, although b2 still holds one unit.
    EXPECT_EQ(m.currentBlock(), nullptr);
    m.releasePage64K(next, false);
    EXPECT_EQ(m.getUsedBytes(), 0u);
}

TEST(MemoryManagerPages, FixedBlockStaysReservedWhileFrozen) {
    MemoryManager m;
    m.start();
    const Block* b0 = m.blockAt(0); // the tail of the empty list
    // The second argument asks for a fixed unit, and the matching release passes the same flag.
    void* unit = m.allocatePage64K(true, true);
    EXPECT_EQ(unit, b0->data());
    EXPECT_TRUE(b0->isFixed());
    EXPECT_EQ(m.fixedList(), std::vector<const Block*>{b0});

    // Freezing is counted: after two calls, the first unfreeze below still leaves the block
    // reserved.
    m.freeze();
    m.freeze();
    m.releasePage64K(unit, true);
    EXPECT_TRUE(b0->isFixed());
    EXPECT_EQ(m.fixedList(), std::vector<const Block*>{b0});
    EXPECT_FALSE(contains(m.emptyList(), b0));

    // Fixed units while frozen reuse the reserved block.
    EXPECT_EQ(m.allocatePage64K(true, true), unit);
    m.releasePage64K(unit, true);

    m.unfreeze();
    EXPECT_TRUE(b0->isFixed());
    m.unfreeze();
    EXPECT_FALSE(b0->isFixed());
    EXPECT_TRUE(m.fixedList().empty());
    EXPECT_EQ(m.emptyList().back(), b0); // appended at the tail
    // One unfreeze too many leaves the count at 0 instead of taking it negative.
    m.unfreeze();
    EXPECT_EQ(m.freezeCount(), 0);

    // Unfrozen, a fixed block whose last unit comes back goes to the head.
    unit = m.allocatePage64K(true, true);
    EXPECT_EQ(unit, b0->data());
    m.releasePage64K(unit, true);
    EXPECT_FALSE(b0->isFixed());
    EXPECT_EQ(m.emptyList().front(), b0);
}

TEST(MemoryManagerPages, FullFixedBlockMovesToTheTailOfTheFixedList) {
    MemoryManager m;
    m.start();
    const Block* b0 = m.blockAt(0);
    const Block* b2 = m.blockAt(2);
    std::vector<void*> units;
    // 3200 units fill the 200 MB block and 1600 the 100 MB block, with none left over.
    for (int i = 0; i < 3200 + 1600; ++i)
        units.push_back(m.allocatePage64K(true, true));
    // b0 filled alone (it stays at the head); b2 came next, went to the head
    // and, once full, to the tail.
    EXPECT_EQ(m.fixedList(), (std::vector<const Block*>{b0, b2}));
    EXPECT_TRUE(b0->isFull());
    EXPECT_TRUE(b2->isFull());
    // A unit coming back moves its block to the head.
    m.releasePage64K(units[3200], true);
    // units[3200] was the first unit of b2, because indices 0 to 3199 came from b0.
    EXPECT_EQ(m.fixedList().front(), b2);
    // units[3200] is handed back a second time here. The list must still end up empty, so the
    // repeat may not count as another unit.
    for (void* u : units)
        m.releasePage64K(u, true);
    EXPECT_TRUE(m.fixedList().empty());
}

TEST(MemoryManagerPages, FixedRequestWithoutAFreeBlockGrowsTheSmallestClassFirst) {
    MemoryManager m;
    m.start();
    // With the first block of each class lent, the empty list has nothing to offer and the next
    // unit needs a new block.
    std::vector<void*> lent = lendEveryFirstBlock(m);
    void* unit = m.allocatePage64K(true, true);
    // The new block belongs to class 6, the 2 MB class, while the 200 MB class stays at one.
    EXPECT_EQ(m.classCount(6), 2);
    EXPECT_EQ(m.classCount(0), 1);
    EXPECT_EQ(m.holderOf(unit), Holder::BlockUnit);
    EXPECT_EQ(m.blockSizeOf(unit), 2 * kMB);
    m.releasePage64K(unit, true);
    for (void* p : lent)
        EXPECT_TRUE(m.release(p));
}

TEST(MemoryManagerPages, FixedRequestGrowsTheLargestClassOnceTheSmallestHasAHundredBlocks) {
    MemoryManager m;
    m.start();
    std::vector<void*> lent = lendEveryFirstBlock(m);
    // The helper already lent one 2 MB block; 99 more bring the class to 100, where a fixed
    // request turns to the largest class.
    for (int i = 1; i < 100; ++i)
        lent.push_back(m.allocate(2 * kMB));
    EXPECT_EQ(m.classCount(6), 100);
    void* unit = m.allocatePage64K(true, true);
    EXPECT_EQ(m.classCount(0), 2);
    EXPECT_EQ(m.classCount(6), 100);
    EXPECT_EQ(m.blockSizeOf(unit), 200 * kMB);
    m.releasePage64K(unit, true);
    for (void* p : lent)
        EXPECT_TRUE(m.release(p));
}

TEST(MemoryManagerPages, OrdinaryRequestWithoutAFreeBlockGrowsTheLargestClassFirst) {
    MemoryManager m;
    m.start();
    std::vector<void*> lent = lendEveryFirstBlock(m);
    void* unit = m.allocatePage64K(false, false);
    // An ordinary request goes straight to the 200 MB class, unlike the fixed request above, and
    // its new block becomes the current one.
    EXPECT_EQ(m.classCount(0), 2);
    EXPECT_EQ(m.blockSizeOf(unit), 200 * kMB);
    EXPECT_EQ(m.currentBlock(), m.blockAt(1));
    EXPECT_EQ(m.partialList().front(), m.blockAt(1));
    m.releasePage64K(unit, false);
    for (void* p : lent)
        EXPECT_TRUE(m.release(p));
}

TEST(MemoryManagerPages, SixteenKilobytePagesComeFromThePagePool) {
    MemoryManager m;
    m.start();
    void* page = m.allocatePage16K();
    EXPECT_EQ(m.holderOf(page), Holder::PagePool);
    EXPECT_EQ(m.pagePool()->usedCount(), 1);
    EXPECT_EQ(m.pagePool()->size(), 2 * kMB);
    // 2 MB / 16 KB = 128 pages in a chunk.
    EXPECT_EQ(m.pagePool()->unitCount(), 128);
    m.releasePage16K(page);
    EXPECT_EQ(m.pagePool()->usedCount(), 0);
    // The first pool keeps its chunk even when its last page has come back.
    EXPECT_TRUE(m.pagePool()->hasChunk());
}

TEST(MemoryManagerPages, PageHandedOverFromABigPageGoesBackToItsBlock) {
    MemoryManager m;
    m.start();
    // What the page cache hands over for a 16 KB page may be a 64 KB unit.
    void* unit = m.allocatePage64K(false, false);
    const Block* b0 = m.blockAt(0);
    EXPECT_EQ(b0->usedCount(), 1);
    // The release has to find the holder from the address: the pointer belongs to a block, not to
    // the page pool.
    m.releasePage16K(unit);
    EXPECT_EQ(b0->usedCount(), 0);
    EXPECT_EQ(m.emptyList().front(), b0);
}

TEST(MemoryManagerReclaim, LendingEvacuatesTheLeastUsedBlockOfTheClass) {
    NoGrowth setup;
    MemoryManager m(setup.config);
    m.start();
    memtest::FakePageCache cache(m);
    m.setReclaimer(&cache);
    for (int i = 0; i < 10; ++i)
        cache.addPage();
    const Block* b0 = m.blockAt(0);
    const Block* b2 = m.blockAt(2);
    EXPECT_EQ(b0->usedCount(), 10);

    std::uint64_t granted = 0;
    // 150 MB fits only the 200 MB class, and no second block of it can be had, so the ten pages
    // have to leave b0. granted reports the size of the whole block, not the size asked for.
    void* p = m.allocate(150 * kMB, granted);
    EXPECT_EQ(p, b0->data());
    EXPECT_EQ(granted, 200 * kMB);
    EXPECT_TRUE(b0->isFrozen());
    // The pages moved to the next block from the tail of the empty list.
    EXPECT_EQ(b2->usedCount(), 10);
    // Free units were at hand elsewhere, so the pages were moved in memory and none was written
    // out.
    EXPECT_EQ(cache.swapped, 0);
    EXPECT_TRUE(cache.tagsIntact());
    EXPECT_TRUE(m.release(p));
}

TEST(MemoryManagerReclaim, BlockWithPinnedPagesIsNotTaken) {
    NoGrowth setup;
    MemoryManager m(setup.config);
    m.start();
    memtest::FakePageCache cache(m);
    m.setReclaimer(&cache);
    cache.addPage(true);
    for (int i = 0; i < 4; ++i)
        cache.addPage();
    const Block* b0 = m.blockAt(0);

    // The pinned page cannot leave b0, so the request is met outside the blocks; that is why the
    // holder is None and std::free takes the pointer.
    void* p = m.allocate(150 * kMB);
    EXPECT_EQ(m.holderOf(p), Holder::None);
    // The four other pages have moved away and stay there; the pinned one remains.
    EXPECT_EQ(b0->usedCount(), 1);
    // The failed attempt must not leave either freeze mark on the block.
    EXPECT_FALSE(b0->isFrozen());
    EXPECT_FALSE(b0->isFrozenAlloc());
    EXPECT_EQ(cache.pages[0].buffer, b0->data());
    EXPECT_TRUE(cache.tagsIntact());
    std::free(p);
}

TEST(MemoryManagerReclaim, FixedRequestEvacuatesABlockAsTheLastResort) {
    NoGrowth setup;
    MemoryManager m(setup.config);
    m.start();
    memtest::FakePageCache cache(m);
    m.setReclaimer(&cache);
    std::vector<void*> lent;
    // The 2 MB class is left out, so its block, number 23, is the one place where the cached page
    // can go.
    for (std::uint64_t mb : {200, 100, 50, 25, 10, 5})
        lent.push_back(m.allocate(mb * kMB));
    const Block* b23 = m.blockAt(23);
    cache.addPage();
    EXPECT_EQ(b23->usedCount(), 1);

    // Nothing is free and nothing can grow: the page is written out (no unit
    // to move it to) and its block becomes a fixed block.
    void* unit = m.allocatePage64K(true, true);
    EXPECT_EQ(unit, b23->data());
    EXPECT_TRUE(b23->isFixed());
    EXPECT_EQ(cache.swapped, 1);
    EXPECT_EQ(m.fixedList(), std::vector<const Block*>{b23});
    m.releasePage64K(unit, true);
    for (void* p : lent)
        EXPECT_TRUE(m.release(p));
}

TEST(MemoryManagerReclaim, LastResortTakesOverTheMemoryOfACachedPage) {
    NoGrowth setup;
    MemoryManager m(setup.config);
    m.start();
    memtest::FakePageCache cache(m);
    m.setReclaimer(&cache);
    std::vector<void*> lent;
    for (std::uint64_t mb : {200, 100, 50, 25, 10, 5})
        lent.push_back(m.allocate(mb * kMB));
    // 2 MB / 64 KB = 32 pages, which fill the last block that was not lent.
    for (int i = 0; i < 32; ++i)
        cache.addPage();
    EXPECT_TRUE(m.blockAt(23)->isFull());

    // With false as the first argument the request gives up and returns null. With true it may
    // take over a cached page, which is written out to free its memory.
    EXPECT_EQ(m.allocatePage64K(false, false), nullptr);
    void* taken = m.allocatePage64K(true, false);
    EXPECT_EQ(taken, m.blockAt(23)->data());
    EXPECT_EQ(cache.swapped, 1);
    m.releasePage64K(taken, false);
    for (void* p : lent)
        EXPECT_TRUE(m.release(p));
}

namespace {
// The factory is a plain function without captures, so its call count and result live in globals.
// Each test that uses them sets both first.
int gFactoryCalls = 0;
MemoryReclaimer* gMadeReclaimer = nullptr;
MemoryReclaimer* countingFactory() {
    ++gFactoryCalls;
    return gMadeReclaimer;
}
} // namespace

TEST(MemoryManagerReclaim, PageOutAllBeforeThePageCacheExistsCreatesNothing) {
    MemoryManager m;
    m.start();
    gFactoryCalls = 0;
    gMadeReclaimer = nullptr;
    m.setReclaimerFactory(countingFactory);
    m.allocatePage64K(false, false);
    // Without a page cache there is nothing to write out, so the call succeeds even though a unit
    // is still in use, and it does not make a cache just to ask it.
    EXPECT_TRUE(m.pageOutAll());
    EXPECT_EQ(gFactoryCalls, 0);
}

TEST(MemoryManagerReclaim, EvacuationCreatesThePageCacheOnFirstNeed) {
    NoGrowth setup;
    MemoryManager m(setup.config);
    m.start();
    memtest::FakePageCache cache(m);
    gFactoryCalls = 0;
    gMadeReclaimer = &cache;
    m.setReclaimerFactory(countingFactory);
    // The unit is taken straight from the manager rather than through cache.addPage, so the cache
    // has no record of it.
    void* page = m.allocatePage64K(false, false);
    EXPECT_EQ(gFactoryCalls, 0);
    // 150 MB needs the 200 MB block, which holds a unit: it is evacuated.
    void* p = m.allocate(150 * kMB);
    EXPECT_EQ(gFactoryCalls, 1);
    EXPECT_EQ(cache.relocateCalls, 2);
    // The cache did not know the unit, so the block could not be emptied.
    EXPECT_EQ(m.holderOf(p), Holder::None);
    std::free(p);
    m.releasePage64K(page, false);
}

TEST(MemoryManagerReclaim, PageOutAllEmptiesEveryBlockUnlessAPageIsPinned) {
    MemoryManager m;
    m.start();
    memtest::FakePageCache cache(m);
    m.setReclaimer(&cache);
    for (int i = 0; i < 6; ++i)
        cache.addPage();
    EXPECT_TRUE(m.pageOutAll());
    EXPECT_TRUE(cache.tagsIntact());
    // The six pages still count as being in memory after a successful call.
    EXPECT_EQ(cache.inMemoryPageCount(), 6);

    cache.pages[2].pinned = true;
    // One pinned page makes the whole call report failure, but the contents of the pages must
    // survive it.
    EXPECT_FALSE(m.pageOutAll());
    EXPECT_TRUE(cache.tagsIntact());
}

TEST(MemoryManagerPages, ChainedPagePoolGivesAHeapChunkBackToTheHeap) {
    NoGrowth setup;
    MemoryManager m(setup.config);
    m.start();
    std::vector<void*> lent = lendEveryFirstBlock(m);
    // No block is left: the page pool's chunks come from the C heap.
    std::vector<void*> pages;
    // One page more than the 128 of a chunk, so that a second pool is chained on.
    for (int i = 0; i < 129; ++i)
        pages.push_back(m.allocatePage16K());
    const PCoreTinyBlockAllocator* chained = m.pagePool()->successor();
    ASSERT_NE(chained, nullptr);
    ASSERT_TRUE(chained->hasChunk());
    // The chunk belongs to the page pool but lies in no block, hence a block size of 0.
    EXPECT_EQ(m.holderOf(chained->data()), Holder::PagePool);
    EXPECT_EQ(m.blockSizeOf(chained->data()), 0u);

    m.releasePage16K(pages.back());
    // The chained pool gives its chunk up as soon as it is empty, while the 128 pages of the first
    // pool are untouched.
    EXPECT_FALSE(chained->hasChunk());
    EXPECT_EQ(chained->usedCount(), 0);
    EXPECT_EQ(m.pagePool()->usedCount(), 128);
    // The last pointer has already been returned, so it is removed before the loop releases the
    // rest.
    pages.pop_back();
    for (void* p : pages)
        m.releasePage16K(p);
    for (void* p : lent)
        EXPECT_TRUE(m.release(p));
}

TEST(MemoryManagerPages, APageGivenBackTwiceIsTakenOnce) {
    // Pairs each way of taking a page with its own release, so that one loop body can test all
    // three kinds.
    const struct {
        const char* what;
        void* (*take)(MemoryManager&);
        void (*give)(MemoryManager&, void*);
    } kinds[] = {
        {"64 KB", [](MemoryManager& m) { return m.allocatePage64K(false, false); },
         [](MemoryManager& m, void* p) { m.releasePage64K(p, false); }},
        {"64 KB fixed", [](MemoryManager& m) { return m.allocatePage64K(false, true); },
         [](MemoryManager& m, void* p) { m.releasePage64K(p, true); }},
        {"16 KB", [](MemoryManager& m) { return m.allocatePage16K(); },
         [](MemoryManager& m, void* p) { m.releasePage16K(p); }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        MemoryManager m;
        m.start();
        void* keep = k.take(m); // so that the block stays in use
        void* p = k.take(m);
        ASSERT_NE(p, nullptr);
        const std::uint64_t used = m.getUsedBytes();
        k.give(m, p);
        k.give(m, p);
        // Had the second return put the page on offer twice, these two requests would receive the
        // same address.
        void* a = k.take(m);
        void* b = k.take(m);
        EXPECT_NE(a, b);
        EXPECT_NE(a, keep);
        EXPECT_NE(b, keep);
        // used was read with two pages out; now three are out: keep, a and b.
        EXPECT_GE(m.getUsedBytes(), used);
        k.give(m, a);
        k.give(m, b);
        k.give(m, keep);
    }
}
