/*
 * Pins the literal text of the manager's statistics report in three states: before start, freshly
 * started, and with lent, fixed, chained and cached memory at once. One helper captures the report
 * in a string through a memory stream, another builds the slot lines of a fresh manager from a
 * class table. The first two states are compared as a whole, the busy one by searching for single
 * lines. The report ends with an attempt to page out blocks, so what was allocated or pinned
 * before a dump decides its last line too.
 */
#include "Components/PaintCore/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Components/PaintCore/Memory/tests/MemoryTestSupport.h"

using memtest::kMB;

namespace {

// open_memstream allocates the buffer itself and brings text and length up to date when the stream
// is flushed or closed, so the string is built after fclose. The buffer then belongs to the caller
// and is freed once copied.
std::string dump(MemoryManager& m) {
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    m.dumpStatistics(out);
    std::fclose(out);
    std::string result(text, length);
    std::free(text);
    return result;
}

const char kDashes[] = "\n------------------------------------------------\n";

// The slot lines of a manager that holds the first block of every class,
// all of them free.
std::string freshSlotLines() {
    struct Class {
        int mb;
        int maxCount;
        int units;
    };
    // Units are 64 KB, 16 to the megabyte, so 200 MB gives 3200 and 2 MB gives 32. The middle
    // number is the slots a class has in the table: 2+2+2+2+5+10+1 = 24, the count the fresh
    // report prints.
    const Class classes[] = {{200, 2, 3200}, {100, 2, 1600}, {50, 2, 800}, {25, 2, 400},
                             {10, 5, 160},   {5, 10, 80},    {2, 1, 32}};
    std::string lines;
    int slot = 0;
    for (const Class& c : classes) {
        lines += std::to_string(slot++) + ": " + std::to_string(c.mb) + "-65536-0/" +
                 std::to_string(c.units) + "\n";
        // Starts at 1 because the first slot was printed with its block. The 200 MB class gives
        // "0: 200-65536-0/3200" and then "1: 200d------".
        for (int k = 1; k < c.maxCount; ++k)
            lines += std::to_string(slot++) + ": " + std::to_string(c.mb) + "d------\n";
    }
    return lines;
}

} // namespace

TEST(MemoryManagerStatistics, BeforeStartOnlySaysSo) {
    MemoryManager m;
    EXPECT_EQ(dump(m), "\nPaint Core Memory Manager doesn't startup!\n");
}

TEST(MemoryManagerStatistics, FreshManagerPrintsEveryBlockAndPool) {
    MemoryManager m;
    m.start();
    std::string expected = kDashes;
    expected += "Big allocator count: 24.\n#: TSize(M)-ESize-ACount\n";
    expected += freshSlotLines();
    expected += "---Big Free Allocators is 0.\n"
                "---Fixed Big Free Allocators is 0.\n"
                "---Empty Big Allocators is 7.\n"
                "---------------Big Total Size = 392M, Used = 0B "
                "(0.00%)---------------------------------\n";
    expected += kDashes;
    expected += "Tiny allocator count: 8.\n#: TSize(M)-ESize-ACount\n"
                "0: 2-32-0(0.00%)\n"
                "1: 2-128-0(0.00%)\n"
                "2: 2-512-0(0.00%)\n"
                "3: 2-1K-0(0.00%)\n"
                "4: 2-4K-0(0.00%)\n"
                "5: 2-16K-0(0.00%)\n"
                "6: 2-64K-0(0.00%)\n"
                "7: 2-256K-0(0.00%)\n"
                "---------------Tiny Size = 0B, Used = 0B(0.00%) "
                "---------------------------------\n"
                "Succeeded to page out all blocks!\n";
    EXPECT_EQ(dump(m), expected);
}

TEST(MemoryManagerStatistics, BusyManagerPrintsLentFixedChainedAndCacheState) {
    // Declared before the manager, and so destroyed after it, because the config holds a bare
    // pointer to it.
    memtest::RefusingSource source;
    MemoryManagerConfig config;
    config.blockSource = &source;
    MemoryManager m(config);
    m.start();
    memtest::FakePageCache cache(m);
    m.setReclaimer(&cache);

    void* fixedUnit = m.allocatePage64K(true, true); // fixes the 200 MB block
    cache.addPage();                                 // a unit of the 100 MB block
    cache.addPage(true);
    void* small = m.allocate(40); // pool 1 takes the 2 MB block as its chunk
    std::vector<void*> big;
    for (int i = 0; i < 9; ++i) // pool 7 fills its chunk and chains one more
        big.push_back(m.allocate(200000));

    const std::string text = dump(m);
    auto has = [&](const std::string& line) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
    };
    // The table's 24 slots plus two 2 MB blocks grown for pool 7, whose nine units need two chunks
    // of eight.
    has("Big allocator count: 26.\n");
    has("\n0: 200-#Fixed\n");
    has("\n2: 100-65536-2/1600\n");
    has("\n23: 2-*Frozen\n24: 2-*Frozen\n25: 2-*Frozen\n");
    // Of the seven first blocks one is fixed, one partly used and one lent to pool 1, which leaves
    // four empty.
    has("---Big Free Allocators is 1.\n---Fixed Big Free Allocators is 1.\n"
        "---Empty Big Allocators is 4.\n");
    // Lent and fixed blocks count whole: 200 + 3 x 2 MB and two units.
    has("---------------Big Total Size = 396M, Used = 216137728B (52.05%)");
    has("\n1: 2-128-1(0.01%)$(DataPtr is non-NULL)\n");
    has("\n7: 2-256K-8(100.00%)$(DataPtr is non-NULL)\n\t->2-256K-1(12.50%)\n");
    // Three chunks of 2 MB are 6291456 bytes. Used are nine units of 262144 and one of 128,
    // together 2359424: whole units count, not the bytes asked for.
    has("---------------Tiny Size = 6291456B, Used = 2359424B(37.50%) ");
    has("In Memory Page Count = 2.\nSwap object count = 0.\n");
    has("------------------------*****----------------------\n"
        "There are 1 fixed allocator(s).\n"
        "------------------------*****----------------------\n");
    // The pinned page keeps the 100 MB block from being paged out.
    EXPECT_EQ(text.find("Succeeded to page out all blocks!"), std::string::npos);

    // A chained pool without a chunk says so.
    for (int i = 8; i >= 0; --i)
        EXPECT_TRUE(m.release(big[i]));
    // The ninth unit came from the chained pool, so its release leaves that pool's chunk empty and
    // the chunk goes back. Pool 7 itself keeps its chunk although it is empty as well.
    const std::string after = dump(m);
    EXPECT_NE(after.find("\n7: 2-256K-0(0.00%)$(DataPtr is non-NULL)\n\t->2-256K-0(0.00%)@(DataPtr "
                         "is NULL)\n"),
              std::string::npos)
        << after;
    EXPECT_TRUE(m.release(small));
    m.releasePage64K(fixedUnit, true);
}
