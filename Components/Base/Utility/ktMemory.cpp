#include "Components/Base/Utility/ktMemory.h"

#include <cstdlib>

namespace {
ktAllocateHook gAllocate = nullptr;
ktReallocateHook gReallocate = nullptr;
ktReleaseHook gRelease = nullptr;
} // namespace

void setAllocationHooks(ktAllocateHook allocate, ktReallocateHook reallocate,
                        ktReleaseHook release) {
    gAllocate = allocate;
    gReallocate = reallocate;
    gRelease = release;
}

void* ktMalloc(std::size_t size) {
    return gAllocate ? gAllocate(size) : std::malloc(size);
}

void* ktRealloc(void* block, std::size_t size) {
    return gReallocate ? gReallocate(block, size) : std::realloc(block, size);
}

int ktFree(void* block, int extra) {
    if (gRelease && gRelease(block, extra))
        return 0;
    std::free(block);
    return 0;
}
