#pragma once

#include <cstdint>

/// What the memory manager asks of the page cache when blocks run out: move
/// or write out the pages that occupy a block, or hand over the memory of a
/// cached page. The page cache implements it; until it exists the manager
/// has no reclaimer and every reclaim step finds nothing.
/// Threads: every call is made with the memory manager's lock held, and the
/// calls back into the manager (allocatePage64K, releasePage64K) nest inside
/// that lock on the same thread.
class MemoryReclaimer {
public:
    virtual ~MemoryReclaimer() = default;

    /// Moves up to count unlocked 64 KB pages whose memory lies in [lo, hi)
    /// to fresh units (allocatePage64K (false, false)) or writes them out
    /// once no unit can be had, giving each old unit back with
    /// releasePage64K (old, false). Returns the bytes moved.
    virtual std::uint64_t relocatePages(void* lo, void* hi, std::int32_t count) = 0;
    /// Writes out the least recently used unlocked 16 KB page, else a 64 KB
    /// one, and hands over its memory; null when there is neither.
    virtual void* takeSmallPageMemory() = 0;
    /// The same for a 64 KB page only.
    virtual void* takeBigPageMemory() = 0;
    /// Counts printed by the statistics dump.
    virtual std::int32_t inMemoryPageCount() const = 0;
    virtual std::int32_t swapObjectCount() const = 0;
};

/// Creates (or returns) the process's reclaimer on first need; may return
/// null. Called with the manager's bypass set, so that what it allocates
/// comes from the C heap.
using MemoryReclaimerFactory = MemoryReclaimer* (*)();
