/*
 * Sends each heap call to its installed hook, or to the C heap while that hook is null; each hook
 * is tested separately, so the three must be installed as a matching set.
 */
#include "Components/Base/Utility/ktMemory.h"

#include <cstdlib>

namespace {
ktAllocateHook gAllocateHook = nullptr;
ktReallocateHook gReallocateHook = nullptr;
ktReleaseHook gRelease = nullptr;
} // namespace

void setAllocationHooks(ktAllocateHook allocate, ktReallocateHook reallocate,
                        ktReleaseHook release) {
    gAllocateHook = allocate;
    gReallocateHook = reallocate;
    gRelease = release;
}

void* ktMalloc(std::size_t size) {
    return gAllocateHook ? gAllocateHook(size) : std::malloc(size);
}

void* ktRealloc(void* block, std::size_t size) {
    return gReallocateHook ? gReallocateHook(block, size) : std::realloc(block, size);
}

int ktFree(void* block, int extra) {
    // A null hook or a false answer both fall through to free().
    if (gRelease && gRelease(block, extra))
        return 0;
    std::free(block);
    return 0;
}
