#include "Components/PaintCore/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>
#include <set>
#include <vector>

#include "Components/PaintCore/Memory/tests/MemoryTestSupport.h"

using memtest::kMB;
using Block = PCoreMemBlockAllocator;

namespace {

constexpr std::uint64_t kUnit = 65536;

// Blocks of plain anonymous memory without huge pages, so that a page is
// backed exactly when it has been touched; the first `blocks` requests are
// granted, the others refused.
class PlainSource : public MemoryBlockSource {
public:
    explicit PlainSource(int blocks) : blocks_(blocks) {}
    void* obtain(std::uint64_t size) override {
        if (granted_ >= blocks_)
            return nullptr;
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
        (void)madvise(p, size, MADV_NOHUGEPAGE);
        ++granted_;
        return p;
    }
    void give(void* block, std::uint64_t size) override { munmap(block, size); }

private:
    int blocks_;
    int granted_ = 0;
};

// Every 4 KB page of the unit at p is backed by memory.
bool backed(const void* p) {
    unsigned char pages[kUnit / 4096];
    if (mincore(const_cast<void*>(p), kUnit, pages) != 0)
        return false;
    for (unsigned char page : pages)
        if (!(page & 1))
            return false;
    return true;
}

// Units out of every block that is not lent whole, held ones included.
int unitsOut(const MemoryManager& m) {
    int n = 0;
    for (std::int32_t s = 0; s < m.slotsInUse(); ++s)
        if (const Block* b = m.blockAt(s); b && !b->isFrozen())
            n += b->usedCount();
    return n;
}

// The first block of each class only, on plain memory.
struct PlainManager {
    explicit PlainManager(int blocks = MemoryManagerConfig::kClassCount) : source(blocks) {
        config.blockSource = &source;
    }
    PlainSource source;
    MemoryManagerConfig config;
};

} // namespace

TEST(MemoryManagerReadyPages, HeldUnitsAreBackedAndServeRequestsOnlyOnceServed) {
    PlainManager plain;
    MemoryManager m(plain.config);
    m.start();
    const Block* b0 = m.blockAt(0);
    const char* first = static_cast<const char*>(b0->data());
    EXPECT_FALSE(backed(first));

    // Whole units only; they are the units an ordinary request would have
    // been given, and they are not counted as in use.
    m.keepPagesReady(64 * kUnit + 1000);
    ASSERT_EQ(m.waitForReadyPages(), 64 * kUnit);
    EXPECT_EQ(b0->usedCount(), 64);
    EXPECT_EQ(m.getUsedBytes(), 0u);

    // Held aside: a request meanwhile is given the next unit, one nothing
    // has touched.
    void* meanwhile = m.allocatePage64K(true, false);
    EXPECT_EQ(meanwhile, first + 64 * kUnit);
    EXPECT_FALSE(backed(meanwhile));

    m.serveReadyPages();
    std::set<const void*> served;
    for (int i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        void* unit = m.allocatePage64K(true, false);
        ASSERT_GE(static_cast<const char*>(unit), first);
        ASSERT_LT(static_cast<const char*>(unit), first + 64 * kUnit);
        EXPECT_TRUE(backed(unit));
        served.insert(unit);
    }
    EXPECT_EQ(served.size(), 64u);
    EXPECT_EQ(m.readyPageBytes(), 0u);
    EXPECT_EQ(m.getUsedBytes(), 65 * kUnit);
    // Once they are taken, requests go on from where they were.
    void* next = m.allocatePage64K(true, false);
    EXPECT_EQ(next, first + 65 * kUnit);

    for (const void* unit : served)
        m.releasePage64K(const_cast<void*>(unit), false);
    m.releasePage64K(meanwhile, false);
    m.releasePage64K(next, false);
    EXPECT_EQ(m.getUsedBytes(), 0u);
    EXPECT_EQ(b0->usedCount(), 0);
}

TEST(MemoryManagerReadyPages, FixedRequestsKeepToBlocksOfTheirOwn) {
    PlainManager plain;
    MemoryManager m(plain.config);
    m.start();
    const char* first = static_cast<const char*>(m.blockAt(0)->data());
    m.keepPagesReady(32 * kUnit);
    ASSERT_EQ(m.waitForReadyPages(), 32 * kUnit);
    m.serveReadyPages();
    void* fixed = m.allocatePage64K(true, true);
    EXPECT_FALSE(static_cast<const char*>(fixed) >= first &&
                 static_cast<const char*>(fixed) < first + 32 * kUnit);
    EXPECT_EQ(m.readyPageBytes(), 32 * kUnit);
    m.releasePage64K(fixed, true);
    m.releaseReadyPages();
    EXPECT_EQ(unitsOut(m), 0);
}

TEST(MemoryManagerReadyPages, ALowerTargetAndTheReleaseGiveUnitsBack) {
    PlainManager plain;
    MemoryManager m(plain.config);
    m.start();
    struct Step {
        const char* what;
        std::uint64_t units; // asked for; ~0: released
        int held;
    };
    const Step steps[] = {
        {"made", 96, 96},
        {"fewer asked for", 40, 40},
        {"more asked for again", 70, 70},
        {"0 asked for", 0, 0},
        {"made after being ended", 20, 20},
        {"released", ~std::uint64_t(0), 0},
        {"released twice", ~std::uint64_t(0), 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.units == ~std::uint64_t(0))
            m.releaseReadyPages();
        else
            m.keepPagesReady(step.units * kUnit);
        EXPECT_EQ(m.waitForReadyPages(), std::uint64_t(step.held) * kUnit);
        EXPECT_EQ(unitsOut(m), step.held);
        EXPECT_EQ(m.getUsedBytes(), 0u);
    }
}

TEST(MemoryManagerReadyPages, ShortOfMemoryHoldsWhatCanBeHadAndNeverStandsInTheWay) {
    // No block beyond the first of each class, and all of them but the
    // 25 MB one lent whole: 400 units are left.
    PlainManager plain;
    MemoryManager m(plain.config);
    m.start();
    std::vector<void*> lent;
    for (std::uint64_t mb : {200, 100, 50, 10, 5, 2})
        lent.push_back(m.allocate(mb * kMB));
    m.keepPagesReady(4000 * kUnit);
    EXPECT_EQ(m.waitForReadyPages(), 400 * kUnit);

    // Not served, the held units still answer an ordinary request before
    // a cached page would be pushed out for it, or nothing could be had.
    void* ordinary = m.allocatePage64K(true, false);
    ASSERT_NE(ordinary, nullptr);
    EXPECT_TRUE(backed(ordinary));
    EXPECT_EQ(m.readyPageBytes(), 399 * kUnit);

    // A fixed unit that finds no memory has the held units given back,
    // and none are made again.
    void* fixed = m.allocatePage64K(true, true);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(m.readyPageBytes(), 0u);
    EXPECT_EQ(m.waitForReadyPages(), 0u);
    m.releasePage64K(fixed, true);
    m.releasePage64K(ordinary, false);
    for (void* p : lent)
        EXPECT_TRUE(m.release(p));
}

TEST(MemoryManagerReadyPages, AManagerEndsItsWorkerWhileItStillMakesUnits) {
    PlainManager plain;
    auto* m = new MemoryManager(plain.config);
    m->start();
    m->keepPagesReady(3000 * kUnit);
    delete m;
}

TEST(MemoryManagerReadyPages, NothingBeforeStart) {
    MemoryManager m;
    m.keepPagesReady(64 * kUnit);
    m.serveReadyPages();
    EXPECT_EQ(m.readyPageBytes(), 0u);
    EXPECT_EQ(m.waitForReadyPages(), 0u);
    m.releaseReadyPages();
}
