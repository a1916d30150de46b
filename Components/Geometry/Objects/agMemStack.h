#pragma once

#include <cstddef>

/// A stack of scratch blocks taken from the C heap (not through the
/// library's allocation hooks) and released all at once: for work memory
/// whose pieces are not freed one by one.
/// Threads: a stack belongs to its caller.

struct AG_MEM_BLOCK;

/// A new block of size bytes recorded on *stack; null when the heap has
/// none (the stack is unchanged).
void* ag_mem_push(AG_MEM_BLOCK** stack, size_t size);
/// Frees every block recorded on *stack and empties it.
void ag_mem_pop_all(AG_MEM_BLOCK** stack);
