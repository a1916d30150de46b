/*
 * Hands out fixed-size elements carved from larger blocks and recycles returned ones through a
 * list linked inside the elements themselves. An allocation tries that list first, then the newest
 * block, and only then requests another block. Blocks go back to the container heap together on
 * release, which ends the life of every element in them.
 */
#include "Components/Base/Utility/ktNodePool.h"

#include "Components/Base/Utility/ktContainerHeap.h"

#include <cstddef>
#include <utility>

namespace {

struct BlockHeader {
    int32_t carved;
    void* next;
};
static_assert(sizeof(BlockHeader) <= kNodePoolBlockHeaderBytes);

BlockHeader* header(void* block) {
    return static_cast<BlockHeader*>(block);
}

char* elementAt(void* block, int32_t index, int32_t elementSize) {
    return static_cast<char*>(block) + kNodePoolBlockHeaderBytes +
           static_cast<std::ptrdiff_t>(index) * elementSize;
}

void* nextFree(void* element) {
    return *static_cast<void**>(element);
}

} // namespace

void nodePoolInit(ktNodePool* pool, int32_t elementSize, int32_t perBlock) {
    constexpr auto word = static_cast<int32_t>(sizeof(void*));
    if (elementSize < word)
        elementSize = word;
    // Rounds up to whole pointers so that a free element can hold its link: with 8-byte words, 20
    // becomes 27 / 8 * 8 = 24.
    elementSize = (elementSize + word - 1) / word * word;
    pool->blocks = nullptr;
    pool->freeList = nullptr;
    pool->elementSize = elementSize;
    pool->perBlock = perBlock > 0 ? perBlock : 1;
    pool->blockBytes = pool->perBlock * elementSize + kNodePoolBlockHeaderBytes;
    pool->inUse = 0;
    pool->freeCount = 0;
    pool->flag = 0;
}

void* nodePoolAlloc(ktNodePool* pool) {
    if (pool->freeList) {
        void* element = pool->freeList;
        pool->freeList = nextFree(element);
        --pool->freeCount;
        ++pool->inUse;
        return element;
    }
    // Checking the newest block is enough, because another is added only once it is fully carved.
    if (!pool->blocks || header(pool->blocks)->carved >= pool->perBlock) {
        void* block = containerMalloc("ktNodePool", static_cast<std::size_t>(pool->blockBytes));
        header(block)->carved = 0;
        header(block)->next = pool->blocks;
        pool->blocks = block;
    }
    BlockHeader* newest = header(pool->blocks);
    char* element = elementAt(pool->blocks, newest->carved, pool->elementSize);
    ++newest->carved;
    ++pool->inUse;
    return element;
}

void nodePoolFree(ktNodePool* pool, void* element) {
    if (!element)
        return;
    *static_cast<void**>(element) = pool->freeList;
    // The link has replaced the element's first word, and the last element freed is the first
    // reused.
    pool->freeList = element;
    ++pool->freeCount;
    --pool->inUse;
}

void nodePoolRelease(ktNodePool* pool) {
    void* block = pool->blocks;
    while (block) {
        // Read before the block is freed, since the link lives inside it.
        void* next = header(block)->next;
        containerFree(block);
        block = next;
    }
    pool->blocks = nullptr;
    pool->freeList = nullptr;
    pool->inUse = 0;
    pool->freeCount = 0;
}

void nodePoolDestroy(ktNodePool* pool) {
    nodePoolRelease(pool);
}

void nodePoolSwap(ktNodePool* pool, ktNodePool* other) {
    std::swap(*pool, *other);
}

void nodePoolSetPerBlock(ktNodePool* pool, int32_t perBlock) {
    // Existing blocks were sized for the old count, so it can change only before the first
    // allocation or after a release.
    if (pool->inUse != 0 || pool->freeCount != 0 || pool->blocks || perBlock <= 0)
        return;
    pool->perBlock = perBlock;
    pool->blockBytes = perBlock * pool->elementSize + kNodePoolBlockHeaderBytes;
}
