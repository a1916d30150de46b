#pragma once

#include <cstdint>

/// Fixed-size element pool that feeds the nodes of the hash map and the tree
/// map. Elements are carved from blocks of `perBlock` elements taken from the
/// C heap (ktContainerHeap.h); returned elements go on a free list and are
/// handed out again, newest first. Nothing goes back to the heap until the
/// whole pool is released.
///
/// Every element is aligned for any fundamental type as long as elementSize
/// is a multiple of that alignment; elementSize is raised to at least one
/// pointer and rounded up to a multiple of the pointer size, since a free
/// element keeps the free-list link in its first word.
///
/// Threads: one thread at a time; the owner serialises access.
struct ktNodePool {
    /// Newest block first. Each block starts with a header {int32 count of
    /// elements carved from it, pointer to the next (older) block}, padded to
    /// kBlockHeaderBytes, followed by the elements.
    void* blocks;
    /// Returned elements; an element's first word links to the next one.
    void* freeList;
    int32_t elementSize;
    int32_t perBlock;
    /// perBlock * elementSize + the block header.
    int32_t blockBytes;
    /// Elements handed out and not returned.
    int32_t inUse;
    /// Elements on the free list.
    int32_t freeCount;
    /// Cleared at initialisation; not used by the pool.
    uint8_t flag;
};

/// Bytes of the header in front of a block's elements (16, which keeps the
/// elements as aligned as the heap block).
constexpr int32_t kNodePoolBlockHeaderBytes = 16;

void nodePoolInit(ktNodePool* pool, int32_t elementSize, int32_t perBlock);
/// An element from the free list, else carved from the newest block (a new
/// block is taken when there is none or the newest one is used up).
void* nodePoolAlloc(ktNodePool* pool);
/// Returns an element to the free list; null does nothing.
void nodePoolFree(ktNodePool* pool, void* element);
/// Frees every block and zeroes freeList, inUse and freeCount. Elements still
/// handed out become invalid.
void nodePoolRelease(ktNodePool* pool);
/// The destructor: nodePoolRelease.
void nodePoolDestroy(ktNodePool* pool);
void nodePoolSwap(ktNodePool* pool, ktNodePool* other);
/// Changes perBlock; takes effect only while no element has been handed out
/// or returned.
void nodePoolSetPerBlock(ktNodePool* pool, int32_t perBlock);
/// Elements carved from blocks so far (inUse + freeCount).
inline int32_t nodePoolCarved(const ktNodePool* pool) {
    return pool->inUse + pool->freeCount;
}
