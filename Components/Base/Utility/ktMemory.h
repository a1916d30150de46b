#pragma once

#include <cstddef>

/// Heap entry points of the framework's C-style code (image file input and
/// output, the paint core). They go to the C heap until the paint core's
/// memory manager installs its hooks at start-up; the hooks are written once,
/// before any second thread exists, and only read afterwards.

using ktAllocateHook = void* (*)(std::size_t size);
using ktReallocateHook = void* (*)(void* block, std::size_t size);
/// Answers true when the hook took the block; false leaves it to free().
using ktReleaseHook = bool (*)(void* block, int extra);

void setAllocationHooks(ktAllocateHook allocate, ktReallocateHook reallocate,
                        ktReleaseHook release);

void* ktMalloc(std::size_t size);
void* ktRealloc(void* block, std::size_t size);
/// Returns a block from ktMalloc/ktRealloc. The extra word is handed to the
/// release hook unchanged. Always answers 0.
int ktFree(void* block, int extra = -1);
