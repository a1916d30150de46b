#pragma once

#include <cstddef>

/// Heap of the framework's plain containers (growable arrays, node pools, hash
/// maps, lists and tree maps). The containers take their storage from the C
/// heap directly, not through the allocation hooks of ktMemory.h, and never
/// hand a null block back to their callers: when the heap cannot serve a
/// request the process prints which container asked for how many bytes to
/// stderr and aborts, since no caller of a container is prepared to see an
/// insertion fail.
/// Threads: any; the functions keep no state of their own.

/// Returns a block of `bytes` bytes (at least one byte is asked of the heap).
/// `container` names the asking container in the failure message.
void* containerMalloc(const char* container, std::size_t bytes);
/// Resizes a block from containerMalloc/containerRealloc (null gives a new
/// block). `bytes` must not be 0; callers free empty storage with
/// containerFree instead.
void* containerRealloc(const char* container, void* block, std::size_t bytes);
/// Returns a block; null does nothing.
void containerFree(void* block);

/// Test seam: replaces the C heap's malloc and realloc behind the containers
/// (null restores them), so that a test can make an allocation fail. Not for
/// production use.
using ktContainerMallocFn = void* (*)(std::size_t bytes);
using ktContainerReallocFn = void* (*)(void* block, std::size_t bytes);
void setContainerHeapForTesting(ktContainerMallocFn allocate, ktContainerReallocFn reallocate);
