/*
 * Passes storage requests to the C heap or to the replacements set for a test, and aborts on a
 * null result, so callers need no check.
 */
#include "Components/Base/Utility/ktContainerHeap.h"

#include <cstdio>
#include <cstdlib>

namespace {

ktContainerMallocFn gAllocate = nullptr;
ktContainerReallocFn gReallocate = nullptr;

[[noreturn]] void outOfMemory(const char* container, std::size_t bytes) {
    std::fprintf(stderr, "%s: out of memory: cannot allocate %zu bytes\n", container, bytes);
    std::fflush(stderr);
    std::abort();
}

} // namespace

void* containerMalloc(const char* container, std::size_t bytes) {
    // The C heap may answer null to a request for zero bytes, which would be taken for exhaustion
    // below.
    if (bytes == 0)
        bytes = 1;
    void* block = gAllocate ? gAllocate(bytes) : std::malloc(bytes);
    if (!block)
        outOfMemory(container, bytes);
    return block;
}

void* containerRealloc(const char* container, void* block, std::size_t bytes) {
    if (bytes == 0)
        bytes = 1;
    void* grown = gReallocate ? gReallocate(block, bytes) : std::realloc(block, bytes);
    if (!grown)
        outOfMemory(container, bytes);
    return grown;
}

// Uses the C heap even while replacements are set, so those must hand out blocks that free
// accepts.
void containerFree(void* block) {
    std::free(block);
}

void setContainerHeapForTesting(ktContainerMallocFn allocate, ktContainerReallocFn reallocate) {
    gAllocate = allocate;
    gReallocate = reallocate;
}
