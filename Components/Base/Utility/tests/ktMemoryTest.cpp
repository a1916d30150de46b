/*
 * Checks that ktMalloc, ktRealloc and ktFree use the C heap by default and go through the
 * installed hooks otherwise, with counters showing how often the hooks ran.
 */
#include "Components/Base/Utility/ktMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

int gAllocations = 0;
int gReleases = 0;
bool gReleaseAnswer = true;

void* countingAllocate(std::size_t size) {
    ++gAllocations;
    return std::malloc(size);
}
void* countingReallocate(void* block, std::size_t size) { return std::realloc(block, size); }
// Returning true means the block is already freed; false leaves that to ktFree, so the hook must
// not free it as well.
bool countingRelease(void* block, int extra) {
    ++gReleases;
    EXPECT_EQ(extra, -1);
    if (gReleaseAnswer)
        std::free(block);
    return gReleaseAnswer;
}

struct HookReset {
    // The hooks are process-wide, so they are removed even when an assertion leaves the test
    // early.
    ~HookReset() { setAllocationHooks(nullptr, nullptr, nullptr); }
};

} // namespace

TEST(ktMemory, WithoutHooksUsesTheCHeap) {
    void* p = ktMalloc(16);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xab, 16);
    p = ktRealloc(p, 4096);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(p)[15], 0xab);
    EXPECT_EQ(ktFree(p), 0);
}

TEST(ktMemory, HooksServeEveryCall) {
    HookReset reset;
    gAllocations = gReleases = 0;
    setAllocationHooks(countingAllocate, countingReallocate, countingRelease);
    gReleaseAnswer = true;
    ktFree(ktMalloc(8));
    // A hook that declines the block leaves it to the C heap.
    gReleaseAnswer = false;
    ktFree(ktMalloc(8));
    EXPECT_EQ(gAllocations, 2);
    EXPECT_EQ(gReleases, 2);
}
