#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/MemoryReclaimer.h"

class MemoryManager;

/// The process-wide paint-core memory manager. start() is the first step of
/// program start-up: it brings up the one MemoryManager instance, which from
/// then on serves the global allocation operators (in the program that links
/// them), the framework's allocation hooks (ktMalloc, ktRealloc, ktFree) and
/// the page memory of the image stores. Before start, and in a program that
/// never starts it, every operation below uses the C heap. The manager is
/// never stopped; its records outlive static destruction.
///
/// In the address-sanitizer build the global operators and the allocation
/// hooks stay on the C heap so that overruns are caught; the operations
/// below still reach the manager.
/// Threads: any thread, at any time; start is called once, before a second
/// thread exists.
class PaintCoreMemoryManager {
public:
    PaintCoreMemoryManager() = delete;

    static void start();
    static bool isStarted();
    /// The process-wide instance; null before start.
    static MemoryManager* instance();

    static void* allocate(std::uint64_t size, std::uint64_t& grantedSize);
    static void* allocate(std::uint64_t size);
    static void* reallocate(void* p, std::uint64_t size);
    /// As MemoryManager::release: false when nothing was taken back, which
    /// the caller may hand to free() only when holds() is false.
    static bool release(void* p);
    /// p lies in the manager's memory (false before start).
    static bool holds(const void* p);
    static std::uint64_t blockSizeOf(const void* p);

    static void* allocatePage64K(bool mayTakeCachedPage, bool fixed);
    static void releasePage64K(void* p, bool fixed);
    static void* allocatePage16K();
    static void releasePage16K(void* p);

    /// As MemoryManager::keepPagesReady, serveReadyPages,
    /// releaseReadyPages and readyPageBytes (nothing, and 0, before start).
    static void keepPagesReady(std::uint64_t bytes);
    static void serveReadyPages();
    static void releaseReadyPages();
    static std::uint64_t readyPageBytes();

    /// Thread-local: while set, this thread's global allocations go to the C
    /// heap. Returns the previous value.
    static bool setBypass(bool on);

    static void freeze();
    static void unfreeze();
    static std::uint64_t getUsedBytes();
    static bool pageOutAll();
    static void dumpStatistics();

    /// The page cache registers itself, or how to create it on first need.
    static void setReclaimer(MemoryReclaimer* reclaimer);
    static void setReclaimerFactory(MemoryReclaimerFactory factory);
};
