/*
 * Checks the manager from outside: where a request of a given size is served, when blocks grow or
 * are refused, and what a release accepts. Requests below 256 KB go to pools of fixed unit sizes,
 * larger ones up to 200 MB get a block lent whole, and the C heap serves what neither can. Because
 * of that last case a release that returns false may leave the memory for the caller to free. The
 * last tests run such calls from several threads, whose caches hold released units for a while,
 * and check that the counters settle once the threads have ended.
 */
#include "Components/PaintCore/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Components/PaintCore/Memory/PCoreTinyBlockAllocator.h"
#include "Components/PaintCore/Memory/tests/MemoryTestSupport.h"

using memtest::kMB;
using Holder = MemoryManager::Holder;

namespace {

// release() returns false for foreign memory, but also for an address it refuses, such as the
// inside of a unit, and here both lead to free(). So p must be the exact start of an allocation
// not yet given back; then false can be read as "on the C heap".
void giveBack(MemoryManager& m, void* p) {
    if (!m.release(p))
        std::free(p);
}

} // namespace

TEST(MemoryManager, RoutesEachRequestSizeToPoolBlockOrHeap) {
    struct Route {
        std::uint64_t size;
        Holder holder;
        std::uint64_t granted;
        std::uint64_t blockSize;
    };
    // Rows sit on both sides of a limit: 4096 bytes fit the 4096 unit, 4097 need the 16384 one. A
    // pool reports the requested size as granted, a whole block its full size, so 262144 bytes are
    // granted 2 MB.
    const Route routes[] = {
        {0, Holder::Pool, 0, 32},
        {1, Holder::Pool, 1, 32},
        {32, Holder::Pool, 32, 32},
        {33, Holder::Pool, 33, 128},
        {4096, Holder::Pool, 4096, 4096},
        {4097, Holder::Pool, 4097, 16384},
        {65536, Holder::Pool, 65536, 65536},
        {65537, Holder::Pool, 65537, 262144},
        {262143, Holder::Pool, 262143, 262144},
        {262144, Holder::WholeBlock, 2 * kMB, 2 * kMB},
        {2097152, Holder::WholeBlock, 2 * kMB, 2 * kMB},
        {2097153, Holder::WholeBlock, 5 * kMB, 5 * kMB},
        {5242881, Holder::WholeBlock, 10 * kMB, 10 * kMB},
        {10485761, Holder::WholeBlock, 25 * kMB, 25 * kMB},
        {26214401, Holder::WholeBlock, 50 * kMB, 50 * kMB},
        {52428801, Holder::WholeBlock, 100 * kMB, 100 * kMB},
        {104857601, Holder::WholeBlock, 200 * kMB, 200 * kMB},
        {209715200, Holder::WholeBlock, 200 * kMB, 200 * kMB},
        {209715201, Holder::None, 209715201, 0},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.size);
        // A fresh manager for each row, so that no earlier loan changes the route.
        MemoryManager m;
        m.start();
        // A value no row expects, so a call that leaves granted unset fails the comparison.
        std::uint64_t granted = 12345;
        void* p = m.allocate(r.size, granted);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(m.holderOf(p), r.holder);
        EXPECT_EQ(granted, r.granted);
        EXPECT_EQ(m.blockSizeOf(p), r.blockSize);
        // Foreign means the memory is not the manager's; the row above 200 MB is therefore freed
        // by hand below.
        EXPECT_EQ(m.tryRelease(p), r.holder != Holder::None ? MemoryManager::Release::Taken
                                                            : MemoryManager::Release::Foreign);
        if (r.holder == Holder::None)
            std::free(p);
    }
}

TEST(MemoryManager, AnAddressInsideAUnitIsNeverTakenBack) {
    MemoryManager m;
    m.start();
    // The sizes lead to a 128-byte unit, a 16384-byte unit and a whole 2 MB block.
    for (std::uint64_t size : {std::uint64_t(40), std::uint64_t(5000), std::uint64_t(300000)}) {
        SCOPED_TRACE(size);
        char* p = static_cast<char*>(m.allocate(size));
        ASSERT_NE(p, nullptr);
        // Refused, and known as the manager's own, so that it never
        // reaches free().
        EXPECT_FALSE(m.release(p + 1));
        EXPECT_TRUE(m.holds(p + 1));
        EXPECT_EQ(m.tryRelease(p + 1), MemoryManager::Release::Refused);
        // Had the refused address been stored as free, this request could be handed p + 1, which
        // would also break the 16-byte alignment checked next.
        char* q = static_cast<char*>(m.allocate(size));
        EXPECT_NE(q, p + 1);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(q) % 16, 0u);
        EXPECT_TRUE(m.release(q));
        EXPECT_TRUE(m.release(p));
    }
    void* page = m.allocatePage64K(false, false);
    ASSERT_NE(page, nullptr);
    const std::uint64_t before = m.getUsedBytes();
    // The refusal shows as an unchanged byte count; taking the unit back would lower it by 65536.
    m.releasePage64K(static_cast<char*>(page) + 4096, false);
    EXPECT_EQ(m.getUsedBytes(), before);
    void* next = m.allocatePage64K(false, false);
    // Units lie 65536 bytes apart, so two of them share the same remainder. A unit starting at
    // page + 4096 would be off by 4096.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(next) % 65536,
              reinterpret_cast<std::uintptr_t>(page) % 65536);
    m.releasePage64K(next, false);
    m.releasePage64K(page, false);
}

TEST(MemoryManager, ReleasesStayCheckedOnceAThreadKnowsTheChunk) {
    // Two managers used in turn by one thread: each release after the first
    // of a pool takes the short path, which must still refuse an address
    // inside a unit and never take a unit of the other manager.
    MemoryManager a;
    MemoryManager b;
    a.start();
    b.start();
    for (std::uint64_t size : {std::uint64_t(24), std::uint64_t(100), std::uint64_t(5000)}) {
        SCOPED_TRACE(size);
        for (int round = 0; round < 3; ++round) {
            for (MemoryManager* m : {&a, &b}) {
                MemoryManager& other = m == &a ? b : a;
                char* p = static_cast<char*>(m->allocate(size));
                char* q = static_cast<char*>(m->allocate(size));
                ASSERT_NE(p, nullptr);
                ASSERT_NE(q, nullptr);
                // This release makes the pool's chunk known to the thread before the wrong
                // releases of q are tried. Those must leave q lent, which holderOf() and the final
                // release of q confirm.
                EXPECT_TRUE(m->release(p));
                EXPECT_FALSE(other.release(q));
                EXPECT_FALSE(m->release(q + 8));
                EXPECT_TRUE(m->holds(q + 8));
                EXPECT_EQ(m->holderOf(q), Holder::Pool);
                // Released units are handed out again, so a wrongly accepted q + 8 could turn up
                // in this request.
                char* r = static_cast<char*>(m->allocate(size));
                EXPECT_NE(r, q + 8);
                EXPECT_TRUE(m->release(r));
                EXPECT_TRUE(m->release(q));
            }
        }
    }
    for (MemoryManager* m : {&a, &b})
        for (int j : {0, 1, 4})
            EXPECT_EQ(m->pool(j)->usedCount(), 0);
}

TEST(MemoryManager, AUnitGivenBackTwiceIsRefusedTheSecondTime) {
    // Every way a unit can come back: a cached pool unit (the short path
    // from the second release of a pool on), a pool too large for the
    // caches, a block lent whole; each released twice in a row, and the
    // next two requests must get two different units.
    for (std::uint64_t size : {std::uint64_t(24), std::uint64_t(100), std::uint64_t(5000),
                               std::uint64_t(200000), std::uint64_t(3 * kMB)}) {
        SCOPED_TRACE(size);
        MemoryManager m;
        m.start();
        for (int round = 0; round < 3; ++round) {
            void* p = m.allocate(size);
            ASSERT_NE(p, nullptr);
            std::memset(p, 0x5A, size); // data that is no free mark
            EXPECT_TRUE(m.release(p));
            // Refused, not Foreign: the memory still belongs to the manager, so a caller must not
            // pass it to free().
            EXPECT_EQ(m.tryRelease(p), MemoryManager::Release::Refused);
            EXPECT_TRUE(m.holds(p));
            void* a = m.allocate(size);
            void* b = m.allocate(size);
            // If the second release had stored p again, both requests could receive it and two
            // owners would share one unit.
            EXPECT_NE(a, b);
            EXPECT_TRUE(m.release(a));
            EXPECT_TRUE(m.release(b));
        }
    }
}

TEST(MemoryManager, AUnitGivenBackByTwoThreadsIsTakenOnce) {
    MemoryManager m;
    m.start();
    void* p = m.allocate(64);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(m.release(p)); // now in this thread's cache
    // Starts as true, so the test fails unless the other thread really stores a refusal. That
    // thread has released nothing itself, so its own cache cannot tell it of the first release.
    // The join makes its write visible before the read.
    bool second = true;
    std::thread other([&] { second = m.release(p); });
    other.join();
    EXPECT_FALSE(second);
    void* a = m.allocate(64);
    void* b = m.allocate(64);
    EXPECT_NE(a, b);
    EXPECT_TRUE(m.release(a));
    EXPECT_TRUE(m.release(b));
}

TEST(MemoryManager, WholeBlockComesBackToTheHeadOfTheEmptyList) {
    MemoryManager m;
    m.start();
    // The argument is a class index, counted from the largest: 0 is 200 MB, 1 is 100 MB, and 5
    // happens to be the 5 MB class.
    const PCoreMemBlockAllocator* fiveMB = m.blockAt(m.firstSlot(5));
    void* p = m.allocate(3 * kMB);
    ASSERT_EQ(p, fiveMB->data());
    EXPECT_FALSE(memtest::contains(m.emptyList(), fiveMB));
    EXPECT_EQ(fiveMB->listTag(), PCoreMemBlockAllocator::ListTag::None);
    // Only the block's own data pointer gives it back; an address inside
    // it is refused (and known as the manager's, never to reach free()).
    EXPECT_FALSE(m.release(static_cast<char*>(p) + 65536));
    EXPECT_TRUE(m.holds(static_cast<char*>(p) + 65536));
    EXPECT_TRUE(fiveMB->isFrozen());
    EXPECT_TRUE(m.release(p));
    EXPECT_FALSE(fiveMB->isFrozen());
    EXPECT_EQ(m.emptyList().front(), fiveMB);
}

TEST(MemoryManager, NoBlockMoreThanFiveTimesTheRequestIsLent) {
    memtest::RefusingSource source;
    // No 25 MB or 50 MB block can ever be had.
    source.grant = [](std::uint64_t size, int) { return size != 25 * kMB && size != 50 * kMB; };
    MemoryManagerConfig config;
    config.blockSource = &source;
    MemoryManager m(config);
    m.start();
    EXPECT_EQ(m.classCount(2), 0);
    EXPECT_EQ(m.classCount(3), 0);
    // The search stops at the 100 MB block (more than 55 MB) and the request
    // goes to the C heap; the block stays free.
    void* p = m.allocate(11 * kMB);
    // A 50 MB block would be allowed, being below 5 x 11 = 55 MB, but none can be had. The limit
    // does not bar the smallest class that fits: in the routing test 262144 bytes still get a 2 MB
    // block.
    EXPECT_EQ(m.holderOf(p), Holder::None);
    EXPECT_FALSE(m.blockAt(m.firstSlot(1))->isFrozen());
    EXPECT_FALSE(m.release(p));
    std::free(p);
}

TEST(MemoryManager, ClassWithoutAFirstBlockKeepsItsGrowBitAndGrowsLater) {
    memtest::RefusingSource source;
    // nth counts the requests for one size from 0, so the first 25 MB block is refused during
    // start and later ones are granted.
    source.grant = [](std::uint64_t size, int nth) { return size != 25 * kMB || nth > 0; };
    MemoryManagerConfig config;
    config.blockSource = &source;
    MemoryManager m(config);
    m.start();
    EXPECT_EQ(m.classCount(3), 0);
    EXPECT_EQ(m.blockAt(m.firstSlot(3)), nullptr);
    EXPECT_EQ(m.reservedMegabytes(), 392u - 25u);
    // Bits 0 to 5 are set, among them bit 3 of the 25 MB class that has no block yet. Bit 6, the 2
    // MB class, is clear because its one reserved slot is filled.
    EXPECT_EQ(m.canGrowMask(), 0x3fu);

    // The 25 MB class is the smallest that fits. Its next request to the source succeeds, and the
    // block lands in the first slot of the class, which start left empty.
    void* p = m.allocate(20 * kMB);
    EXPECT_EQ(m.holderOf(p), Holder::WholeBlock);
    EXPECT_EQ(m.classCount(3), 1);
    ASSERT_NE(m.blockAt(m.firstSlot(3)), nullptr);
    EXPECT_EQ(m.blockAt(m.firstSlot(3))->data(), p);
    EXPECT_TRUE(m.release(p));
}

TEST(MemoryManager, SmallestClassWithoutAFirstBlockFillsItsReservedSlot) {
    memtest::RefusingSource source;
    source.grant = [](std::uint64_t size, int nth) { return size != 2 * kMB || nth > 0; };
    MemoryManagerConfig config;
    config.blockSource = &source;
    MemoryManager m(config);
    m.start();
    // The slot of the missing block still counts: 23 slots for the larger classes and the one
    // reserved for 2 MB.
    EXPECT_EQ(m.slotsInUse(), 24);
    // Bit 6 is set here as well, since the reserved 2 MB slot is still empty.
    EXPECT_EQ(m.canGrowMask(), 0x7fu);
    void* p = m.allocate(2 * kMB);
    EXPECT_EQ(m.holderOf(p), Holder::WholeBlock);
    ASSERT_NE(m.blockAt(23), nullptr);
    EXPECT_EQ(m.blockAt(23)->data(), p);
    // Unchanged, because the new block filled slot 23 instead of being appended as slot 24.
    EXPECT_EQ(m.slotsInUse(), 24);
    EXPECT_TRUE(m.release(p));
}

TEST(MemoryManager, GrowsUpToTheCapThenLendsLargerBlocksThenUsesTheHeap) {
    MemoryManager m;
    m.start();
    EXPECT_EQ(m.reservedMegabytes(), 392u);
    EXPECT_EQ(m.slotsInUse(), 24);
    std::vector<void*> lent;
    for (;;) {
        std::uint64_t granted = 0;
        void* p = m.allocate(2 * kMB, granted);
        ASSERT_NE(p, nullptr);
        // Ends at the first request that does not get an exact 2 MB block. That loan is kept too,
        // as its size is checked below.
        if (m.holderOf(p) != Holder::WholeBlock || granted != 2 * kMB) {
            lent.push_back(p);
            break;
        }
        lent.push_back(p);
    }
    // 392 MB + 418 blocks of 2 MB = 1228 MB.
    EXPECT_EQ(m.reservedMegabytes(), 1228u);
    EXPECT_EQ(m.classCount(6), 419);
    // Slots 0 to 22 belong to the larger classes. The 2 MB blocks start at slot 23, one from the
    // table and 418 appended behind it.
    EXPECT_EQ(m.slotsInUse(), 23 + 419);
    // Then the 5 MB and the 10 MB block are lent; a 25 MB one would be too
    // large, and no class can grow any more.
    EXPECT_EQ(m.blockSizeOf(lent.back()), 5 * kMB);
    std::uint64_t granted = 0;
    lent.push_back(m.allocate(2 * kMB, granted));
    // 10 MB is exactly five times the request and still allowed.
    EXPECT_EQ(granted, 10 * kMB);
    void* heap = m.allocate(2 * kMB, granted);
    EXPECT_EQ(m.holderOf(heap), Holder::None);
    EXPECT_EQ(m.reservedMegabytes(), 1228u);
    std::free(heap);
    for (void* p : lent)
        EXPECT_TRUE(m.release(p));
}

TEST(MemoryManager, GrowthCapIsASettingAndMayBeOvershotByLessThanOneBlock) {
    struct Case {
        std::uint64_t cap;
        int grown;
        std::uint64_t reserved;
    };
    // A block may be added while the reserved size is below the cap. From 392 MB, a cap of 393
    // lets one 2 MB block through and ends at 394, one over; a cap of 400 lets four through and
    // ends exactly there.
    for (const Case& c : {Case{392, 0, 392}, Case{393, 1, 394}, Case{400, 4, 400}}) {
        SCOPED_TRACE(c.cap);
        MemoryManagerConfig config;
        config.growthCapMB = c.cap;
        MemoryManager m(config);
        m.start();
        std::vector<void*> lent;
        // Ten requests are more than each cap lets the class serve. With a cap of 392 they get a
        // 2, a 5 and a 10 MB block and seven pieces of C heap, hence giveBack() below.
        for (int i = 0; i < 10; ++i)
            lent.push_back(m.allocate(2 * kMB));
        EXPECT_EQ(m.classCount(6), 1 + c.grown);
        EXPECT_EQ(m.reservedMegabytes(), c.reserved);
        for (void* p : lent)
            giveBack(m, p);
    }
}

TEST(MemoryManager, ReallocateShrinksInPlaceAndGrowsByMoving) {
    MemoryManager m;
    m.start();
    auto* p = static_cast<char*>(m.allocate(40));
    ASSERT_EQ(m.blockSizeOf(p), 128u);
    for (int i = 0; i < 40; ++i)
        p[i] = static_cast<char>(i);
    EXPECT_EQ(m.reallocate(p, 100), p);
    // The unit keeps its 128 bytes, however little is asked for, so the pointer stays valid.
    EXPECT_EQ(m.reallocate(p, 10), p);

    // 1000 bytes exceed the 128-byte unit and move to a 1024-byte one. All 40 bytes must arrive
    // although the last call asked for 10, so the copy may not go by the last requested size. The
    // old unit is given back by the call itself.
    auto* q = static_cast<char*>(m.reallocate(p, 1000));
    ASSERT_NE(q, p);
    EXPECT_EQ(m.blockSizeOf(q), 1024u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(q[i], static_cast<char>(i));
    EXPECT_EQ(m.pool(1)->usedCount(), 0);

    // A whole block grows into a larger whole block and goes back.
    void* big = m.reallocate(q, 3 * kMB);
    EXPECT_EQ(m.blockSizeOf(big), 5 * kMB);
    EXPECT_EQ(static_cast<char*>(big)[39], 39);
    EXPECT_EQ(m.pool(3)->usedCount(), 0);

    // A null pointer makes this a plain allocation.
    void* fresh = m.reallocate(nullptr, 64);
    EXPECT_EQ(m.holderOf(fresh), Holder::Pool);

    // C-heap memory stays on the C heap.
    auto* heap = static_cast<char*>(std::malloc(100));
    heap[99] = 7;
    // 5000 bytes would fit a pool unit, but where the old memory lives decides, not the new size.
    // The result must therefore go to free().
    auto* grown = static_cast<char*>(m.reallocate(heap, 5000));
    EXPECT_EQ(m.holderOf(grown), Holder::None);
    EXPECT_EQ(grown[99], 7);
    std::free(grown);
    EXPECT_TRUE(m.release(big));
    EXPECT_TRUE(m.release(fresh));
}

TEST(MemoryManager, BeforeStartEverythingUsesTheCHeap) {
    MemoryManager m;
    EXPECT_FALSE(m.isStarted());
    void* p = m.allocate(32);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m.holderOf(p), Holder::None);
    EXPECT_EQ(m.blockSizeOf(p), 0u);
    p = m.reallocate(p, 5000);
    // Before start release() frees the memory itself and returns true, so a further free() would
    // be a double free. After start it returns false for such memory and leaves it to the caller.
    EXPECT_TRUE(m.release(p)); // freed on the C heap
    EXPECT_FALSE(m.release(nullptr));
    m.releasePage64K(m.allocatePage64K(true, true), true);
    m.releasePage16K(m.allocatePage16K());
    // Before start a freeze is not counted, so no unfreeze() has to follow it.
    m.freeze();
    EXPECT_EQ(m.freezeCount(), 0);
    EXPECT_EQ(m.getUsedBytes(), 0u);
    EXPECT_TRUE(m.pageOutAll());
}

TEST(MemoryManager, MemoryFromBeforeStartIsLeftToTheCHeap) {
    MemoryManager m;
    // Starting the manager does not make this memory its own, so it remains the caller's to free.
    void* before = m.allocate(100);
    m.start();
    EXPECT_EQ(m.blockSizeOf(before), 0u);
    EXPECT_FALSE(m.release(before));
    std::free(before);
    EXPECT_FALSE(m.release(nullptr));
    EXPECT_EQ(m.blockSizeOf(nullptr), 0u);
}

TEST(MemoryManager, ServesManyThreadsAtOnce) {
    MemoryManager m;
    m.start();
    const std::uint64_t sizes[] = {0, 16, 100, 1000, 5000, 70000, 300000, 3 * kMB};
    auto worker = [&](int id) {
        std::mt19937 rng(static_cast<unsigned>(id));
        struct HeldBlock {
            unsigned char* p;
            std::uint64_t size;
        };
        std::vector<HeldBlock> held;
        for (int i = 0; i < 2000; ++i) {
            // Two draws in three allocate, and an empty list always does. With 24 units held the
            // thread must release one first.
            if (held.size() < 24 && (rng() % 3 != 0 || held.empty())) {
                const std::uint64_t size = sizes[rng() % 8];
                auto* p = static_cast<unsigned char*>(m.allocate(size));
                ASSERT_NE(p, nullptr);
                // A request for 0 bytes returns a pointer, but there is no byte the caller may
                // use, so it gets no stamp.
                if (size) {
                    // The thread's id marks both ends of the unit. If two threads were given
                    // overlapping memory, one stamp would overwrite the other and the check before
                    // the release would fail.
                    p[0] = static_cast<unsigned char>(id);
                    p[size - 1] = static_cast<unsigned char>(id);
                }
                held.push_back({p, size});
            } else {
                const std::size_t k = rng() % held.size();
                HeldBlock h = held[k];
                // Order in held does not matter, so the last entry fills the gap.
                held[k] = held.back();
                held.pop_back();
                if (h.size) {
                    EXPECT_EQ(h.p[0], id);
                    EXPECT_EQ(h.p[h.size - 1], id);
                }
                // Threads may hold so many 3 MB requests that some are served by the C heap, which
                // release() does not take.
                giveBack(m, h.p);
            }
            if (i % 16 == 0) {
                // The release must name the same kind as the allocation: fixed units for even ids,
                // ordinary ones for odd ids.
                void* page = m.allocatePage64K(false, id % 2 == 0);
                m.releasePage64K(page, id % 2 == 0);
            }
        }
        for (const HeldBlock& h : held)
            giveBack(m, h.p);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(worker, t + 1);
    for (auto& t : threads)
        t.join();
    // Read after the joins, when nothing is held any more. Units still in a cache count as free
    // here.
    EXPECT_EQ(m.getUsedBytes(), 0u);
    for (int j = 0; j < MemoryManagerConfig::kPoolCount; ++j)
        EXPECT_EQ(m.pool(j)->usedCount(), 0);
}

TEST(MemoryManager, EightThreadsAllocateReleaseTakeStatisticsAndFreezeAtOnce) {
    MemoryManager m;
    m.start();
    const std::uint64_t sizes[] = {0, 24, 40, 200, 3000, 5000, 20000, 65536, 70000, 300000};
    // Units pass between threads through these slots and are released by
    // whichever thread takes them out.
    constexpr int kSlots = 16;
    // A pointer in a slot is owned by the slot. The atomic exchange hands it to exactly one
    // thread, together with the bytes written before it was stored.
    std::atomic<unsigned char*> exchange[kSlots] = {};
    std::atomic<int> damaged{0};
    std::FILE* sink = std::fopen("/dev/null", "w");
    ASSERT_NE(sink, nullptr);

    // Each unit carries its size class in its first and last byte.
    auto make = [&](std::mt19937& rng) {
        const int k = static_cast<int>(rng() % std::size(sizes));
        // A request for 0 bytes is treated as one byte, which the 32-byte unit behind it has room
        // for; first and last byte are then the same.
        const std::uint64_t size = sizes[k] ? sizes[k] : 1;
        auto* p = static_cast<unsigned char*>(m.allocate(sizes[k]));
        p[0] = static_cast<unsigned char>(k);
        p[size - 1] = static_cast<unsigned char>(k);
        return p;
    };
    auto drop = [&](unsigned char* p) {
        // The first byte tells which size to look up, since the thread that drops a unit need not
        // be the one that made it.
        const int k = p[0];
        const std::uint64_t size = sizes[k] ? sizes[k] : 1;
        if (p[size - 1] != k)
            ++damaged;
        giveBack(m, p);
    };
    auto worker = [&](int id) {
        std::mt19937 rng(static_cast<unsigned>(id) * 7919u);
        std::vector<unsigned char*> held;
        for (int i = 0; i < 3000; ++i) {
            const unsigned op = rng() % 16;
            // The branches fall through: a draw below 7 with 48 units held drops one instead, and
            // a draw from 7 to 11 with none held goes on to the exchange.
            if (op < 7 && held.size() < 48) {
                held.push_back(make(rng));
            } else if (op < 12 && !held.empty()) {
                drop(held.back());
                held.pop_back();
            } else if (op < 15) {
                unsigned char* mine = held.empty() ? make(rng) : held.back();
                if (!held.empty())
                    held.pop_back();
                // From here the slot owns mine. What it held before now belongs to this thread and
                // has to be dropped, unless the slot was empty.
                if (unsigned char* theirs = exchange[rng() % kSlots].exchange(mine))
                    drop(theirs);
            } else if (id % 4 == 0) {
                m.dumpStatistics(sink);
            } else if (id % 4 == 1) {
                // Each freeze() is paired with an unfreeze(), so the count must be 0 at the end.
                // The fixed unit is taken while frozen and given back afterwards.
                m.freeze();
                void* tile = m.allocatePage64K(false, true);
                m.unfreeze();
                m.releasePage64K(tile, true);
            } else if (id % 4 == 2) {
                void* page = m.allocatePage16K();
                (void)m.getUsedBytes();
                m.releasePage16K(page);
            } else {
                // With nothing held this is a fresh unit without stamps, so it goes back through
                // giveBack() and not through drop(). The old pointer leaves held, as it may have
                // moved.
                void* p = m.reallocate(held.empty() ? nullptr : held.back(), 6000);
                if (!held.empty())
                    held.pop_back();
                giveBack(m, p);
            }
        }
        for (unsigned char* p : held)
            drop(p);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(worker, t);
    for (auto& t : threads)
        t.join();
    // Units left in the slots have no thread to release them; without this the counts below would
    // not reach 0.
    for (auto& slot : exchange)
        if (unsigned char* p = slot.exchange(nullptr))
            drop(p);
    std::fclose(sink);

    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(m.freezeCount(), 0);
    EXPECT_EQ(m.getUsedBytes(), 0u);
    EXPECT_EQ(m.pagePool()->usedCount(), 0);
    for (int j = 0; j < MemoryManagerConfig::kPoolCount; ++j)
        EXPECT_EQ(m.pool(j)->usedCount(), 0) << j;
    // The workers' caches went back when they ended; this thread's goes
    // back when statistics are taken.
    sink = std::fopen("/dev/null", "w");
    // The drops above left units in this thread's cache. rawUsedCount() counts cached units as
    // used, while usedCount() does not, so it can be 0 after this call at the earliest.
    m.dumpStatistics(sink);
    std::fclose(sink);
    for (int j = 0; j < MemoryManagerConfig::kPoolCount; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(m.pool(j)->rawUsedCount(), 0);
        // Chained pools were added under load. Once empty they hold no chunk, though they stay in
        // the chain.
        for (const PCoreTinyBlockAllocator* p = m.pool(j)->successor(); p; p = p->successor())
            EXPECT_FALSE(p->hasChunk());
    }
    EXPECT_TRUE(m.fixedList().empty());
}

TEST(MemoryManager, UnitsCachedByAThreadCountAsFreeAndReturnWhenItEnds) {
    MemoryManager m;
    m.start();
    const PCoreTinyBlockAllocator* pool = m.pool(1);
    std::mutex lock;
    std::condition_variable changed;
    int stage = 0;
    // Waits for stage s or a later one. The condition is tested under the lock, so an advance()
    // that comes before the wait is not missed and a spurious wakeup does no harm.
    auto waitFor = [&](int s) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return stage >= s; });
    };
    auto advance = [&](int s) {
        {
            std::lock_guard<std::mutex> guard(lock);
            stage = s;
        }
        changed.notify_all();
    };
    void* kept = nullptr;
    std::thread other([&] {
        std::vector<void*> units;
        for (int i = 0; i < 100; ++i)
            units.push_back(m.allocate(100));
        kept = units.back();
        units.pop_back();
        for (void* u : units)
            EXPECT_TRUE(m.release(u));
        // Stage 1: one unit is kept and 99 are released. The thread must stay alive during the
        // checks that follow, as its end would empty the cache.
        advance(1);
        waitFor(2);
        // Asked back by the statistics: given back at this request, which
        // then caches its own unit.
        EXPECT_TRUE(m.release(m.allocate(100)));
        advance(3);
        waitFor(4);
        EXPECT_TRUE(m.release(kept));
    });
    waitFor(1);
    // The released units wait in the other thread's cache.
    EXPECT_GT(pool->rawUsedCount(), 1);
    // Just the kept unit is in use; cached ones count as free, so used and free still add up to
    // the whole chunk.
    EXPECT_EQ(pool->usedCount(), 1);
    EXPECT_EQ(pool->usedCount() + pool->freeCount(), pool->unitCount());
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    m.dumpStatistics(out);
    // The stream has to be closed before text and length may be read.
    std::fclose(out);
    EXPECT_NE(std::string(text, length).find("\n1: 2-128-1(0.01%)$(DataPtr is non-NULL)\n"),
              std::string::npos)
        << text;
    std::free(text);
    advance(2);
    waitFor(3);
    // The kept unit and the one cached by the last release; the other cached units have gone back
    // to the pool.
    EXPECT_EQ(pool->rawUsedCount(), 2);
    EXPECT_EQ(pool->usedCount(), 1);
    advance(4);
    other.join();
    // The kept unit was released at stage 4, and the end of the thread emptied its cache, so both
    // counts agree again.
    EXPECT_EQ(pool->rawUsedCount(), 0);
    EXPECT_EQ(pool->usedCount(), 0);
}
