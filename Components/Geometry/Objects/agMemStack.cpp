/*
 * Hands out malloc blocks chained through a record in front of each, so the caller's one pointer,
 * null at first, is enough to release them all.
 */
#include "Components/Geometry/Objects/agMemStack.h"

#include <cstdlib>

struct AG_MEM_BLOCK {
    AG_MEM_BLOCK* below;
};

void* ag_mem_push(AG_MEM_BLOCK** stack, size_t size) {
    // The size limit keeps kHead + size from wrapping round to a small allocation.
    if (stack == nullptr || size > static_cast<size_t>(-1) - sizeof(AG_MEM_BLOCK) - 16)
        return nullptr;
    // The record sits in front of the caller's bytes, padded to keep them
    // aligned for any type.
    constexpr size_t kHead = (sizeof(AG_MEM_BLOCK) + alignof(std::max_align_t) - 1) /
                             alignof(std::max_align_t) * alignof(std::max_align_t);
    auto* block = static_cast<AG_MEM_BLOCK*>(std::malloc(kHead + size));
    if (block == nullptr)
        return nullptr;
    block->below = *stack;
    *stack = block;
    return reinterpret_cast<unsigned char*>(block) + kHead;
}

void ag_mem_pop_all(AG_MEM_BLOCK** stack) {
    if (stack == nullptr)
        return;
    while (*stack != nullptr) {
        // Read first, because the record goes with its block.
        AG_MEM_BLOCK* below = (*stack)->below;
        std::free(*stack);
        *stack = below;
    }
}
