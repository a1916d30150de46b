/*
 * Checks the heap functions shared by the containers: running out of memory aborts with a message
 * naming the container and the byte count, and ordinary requests work. The failing functions are
 * installed inside the death test's statement, which runs in a child process, so the other tests
 * keep the real heap.
 */
#include "Components/Base/Utility/ktContainerHeap.h"

#include "Components/Base/Utility/ktDList.h"
#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktHashMap.h"
#include "Components/Base/Utility/ktTreeMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

void* failingMalloc(std::size_t) {
    return nullptr;
}
void* failingRealloc(void*, std::size_t) {
    return nullptr;
}

struct IntKeyHash {
    uint32_t operator()(int key) const { return static_cast<uint32_t>(key); }
};

} // namespace

TEST(ktContainerHeap, AllocationFailureAbortsNamingContainerAndSize) {
    struct Case {
        const char* name;
        std::function<void()> grow;
        const char* message;
    };
    const Case cases[] = {
        {"array growth",
         [] {
             ktDynArrayOf<int32_t> a;
             a.pushBack(1);
         },
         "ktDynArray: out of memory: cannot allocate 32 bytes"},
        {"tree map node block",
         [] {
             ktTreeMapOf<int, int> m;
             m[1] = 2;
         },
         "ktNodePool: out of memory: cannot allocate 416 bytes"},
        {"hash map buckets",
         [] {
             ktHashMapOf<int, int, IntKeyHash> m;
             // The buckets live in a ktDynArray, so the message names that and not the map.
             m[1] = 2;
         },
         "ktDynArray: out of memory: cannot allocate 56 bytes"},
        {"list node",
         [] {
             ktDListOf<int> l;
             // A node is two links and the value: 8 + 8 + 4 = 20 bytes with 64-bit pointers.
             l.pushBack(1);
         },
         "ktDList: out of memory: cannot allocate 20 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(
            {
                setContainerHeapForTesting(failingMalloc, failingRealloc);
                c.grow();
            },
            c.message);
    }
}

TEST(ktContainerHeap, ServesBlocksFromTheCHeap) {
    // A request for zero bytes must still answer a block, and the byte stored in it must survive
    // the growth to 4096.
    auto* p = static_cast<unsigned char*>(containerMalloc("test", 0));
    ASSERT_NE(p, nullptr);
    p[0] = 7;
    p = static_cast<unsigned char*>(containerRealloc("test", p, 4096));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 7);
    containerFree(p);
    // Freeing null is allowed and does nothing.
    containerFree(nullptr);
}
