/*
 * Exercises the allocator that cuts one block of memory into equal units. Most tests lay it over 2
 * MB of heap memory with 64 KB units, which gives 32 units, and then follow the used and free
 * counts along with the addresses handed out. Together they fix the order in which units are
 * served, which pointers release refuses, and what freezing and resetting do to units still in
 * use. The allocator works on memory passed in by the test, which the test frees itself.
 */
#include "Components/PaintCore/Memory/PCoreMemBlockAllocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr std::uint64_t k2MB = 2097152;

struct HeapBlock {
    // aligned_alloc wants a size that is a multiple of the alignment, so sizes given here must be
    // multiples of 4096.
    explicit HeapBlock(std::uint64_t size) : data(std::aligned_alloc(4096, size)) {}
    ~HeapBlock() { std::free(data); }
    void* data;
};

char* unit(void* data, int i, std::uint32_t unitSize) {
    // Widened before multiplying so that the offset is computed in 64 bits.
    return static_cast<char*>(data) + static_cast<std::uint64_t>(i) * unitSize;
}

} // namespace

TEST(PCoreMemBlockAllocator, HandsOutEveryUnitInAddressOrderThenNull) {
    HeapBlock mem(k2MB);
    PCoreMemBlockAllocator block(mem.data, k2MB, 65536);
    EXPECT_EQ(block.unitCount(), 32);
    EXPECT_EQ(block.freeCount(), 32);
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(block.allocate(), unit(mem.data, i, 65536));
    }
    EXPECT_TRUE(block.isFull());
    EXPECT_EQ(block.allocate(), nullptr);
    EXPECT_EQ(block.usedCount(), 32);
    EXPECT_EQ(block.freeCount(), 0);
}

TEST(PCoreMemBlockAllocator, ReleasedUnitsComeBackLastInFirstOut) {
    HeapBlock mem(k2MB);
    PCoreMemBlockAllocator block(mem.data, k2MB, 65536);
    std::vector<void*> units;
    for (int i = 0; i < 4; ++i)
        units.push_back(block.allocate());
    EXPECT_TRUE(block.release(units[1]));
    EXPECT_TRUE(block.release(units[3]));
    EXPECT_EQ(block.usedCount(), 2);
    // 28 units never handed out plus the two released.
    EXPECT_EQ(block.freeCount(), 30);
    // Released units are served before untouched ones, the latest release first: 3, then 1, then
    // unit 4.
    EXPECT_EQ(block.allocate(), units[3]);
    EXPECT_EQ(block.allocate(), units[1]);
    // Then the units never handed out, in address order.
    EXPECT_EQ(block.allocate(), unit(mem.data, 4, 65536));
}

TEST(PCoreMemBlockAllocator, RefusesPointersOutsideTheBlock) {
    HeapBlock mem(k2MB);
    PCoreMemBlockAllocator block(mem.data, k2MB, 65536);
    void* first = block.allocate();
    char* end = static_cast<char*>(mem.data) + k2MB;
    // The end is exclusive: the byte before it belongs to the block, the end itself doesn't.
    // Refused releases must leave the used count at 1.
    EXPECT_FALSE(block.release(end));
    EXPECT_FALSE(block.release(static_cast<char*>(mem.data) - 1));
    EXPECT_FALSE(block.release(nullptr));
    EXPECT_TRUE(block.contains(end - 1));
    EXPECT_FALSE(block.contains(end));
    EXPECT_EQ(block.usedCount(), 1);
    EXPECT_TRUE(block.release(first));
}

TEST(PCoreMemBlockAllocator, RefusesAddressesInsideAUnit) {
    // The extra 4096 bytes lie inside the block but belong to no unit, so an address there must be
    // refused although it falls on a multiple of the unit size.
    HeapBlock mem(k2MB + 4096); // a tail too short for a unit
    PCoreMemBlockAllocator block(mem.data, k2MB + 4096, 65536);
    char* first = static_cast<char*>(block.allocate());
    char* second = static_cast<char*>(block.allocate());
    EXPECT_FALSE(block.release(first + 1));
    EXPECT_FALSE(block.release(second + 65535));
    EXPECT_FALSE(block.release(static_cast<char*>(mem.data) + k2MB)); // the tail
    EXPECT_EQ(block.usedCount(), 2);
    EXPECT_TRUE(block.release(second));
    // Getting the second unit back shows that the refused addresses never entered the free list.
    EXPECT_EQ(block.allocate(), second);
}

TEST(PCoreMemBlockAllocator, FreezingLendsTheWholeBlockAndThawingFreesEveryUnit) {
    HeapBlock mem(k2MB);
    PCoreMemBlockAllocator block(mem.data, k2MB, 65536);
    block.allocate();
    block.allocate();
    // Two units are still out at this point. Freezing drops them from the count, and thawing
    // doesn't bring them back: all 32 units are free again, starting from the first address.
    block.setFrozen(true);
    EXPECT_TRUE(block.isFrozen());
    EXPECT_TRUE(block.isFrozenAlloc());
    EXPECT_EQ(block.usedCount(), 0);
    EXPECT_EQ(block.freeCount(), 0);
    EXPECT_EQ(block.allocate(), nullptr);

    block.setFrozen(false);
    EXPECT_FALSE(block.isFrozen());
    EXPECT_FALSE(block.isFrozenAlloc());
    EXPECT_EQ(block.freeCount(), 32);
    EXPECT_EQ(block.allocate(), mem.data);
}

TEST(PCoreMemBlockAllocator, ResetForgetsEveryUnit) {
    HeapBlock mem(k2MB);
    PCoreMemBlockAllocator block(mem.data, k2MB, 65536);
    void* u = block.allocate();
    block.release(u);
    // A reset block serves nothing, neither the unit just released nor the 31 never handed out.
    block.reset();
    EXPECT_EQ(block.usedCount(), 0);
    EXPECT_EQ(block.freeCount(), 0);
    EXPECT_EQ(block.allocate(), nullptr);
}

TEST(PCoreMemBlockAllocator, UnitsHoldAtLeastALink) {
    HeapBlock mem(4096);
    // The requested 2 bytes are raised to the size of a pointer. With 8-byte pointers that makes
    // 512 units out of 4096 bytes.
    PCoreMemBlockAllocator block(mem.data, 4096, 2);
    EXPECT_EQ(block.unitSize(), sizeof(void*));
    EXPECT_EQ(block.unitCount(), static_cast<std::int32_t>(4096 / sizeof(void*)));
    void* a = block.allocate();
    void* b = block.allocate();
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), static_cast<long>(sizeof(void*)));
    EXPECT_TRUE(block.release(a));
    EXPECT_TRUE(block.release(b));
    EXPECT_EQ(block.allocate(), b);
    EXPECT_EQ(block.allocate(), a);
}
