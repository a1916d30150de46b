#pragma once

#include <array>
#include <cstdint>

/// Where a memory manager gets its big blocks. The default reserves address
/// space that the system backs with pages only as they are touched, so a
/// manager that reserves hundreds of MB costs little until it is used.
/// Threads: called with the manager's lock held.
class MemoryBlockSource {
public:
    virtual ~MemoryBlockSource() = default;
    /// A block of size bytes aligned to at least 4096, or null.
    virtual void* obtain(std::uint64_t size) = 0;
    /// Gives back a block from obtain (only when a manager is destroyed).
    virtual void give(void* block, std::uint64_t size) = 0;

    /// The process's default source (anonymous mappings).
    static MemoryBlockSource* standard();
};

/// Sizes and limits of a memory manager. The defaults are the program's;
/// tests may shrink them or plug in a source that fails on purpose.
struct MemoryManagerConfig {
    static constexpr int kClassCount = 7;
    static constexpr int kPoolCount = 8;
    static constexpr int kMaxSlots = 500;

    struct SizeClass {
        std::uint64_t blockSize;
        std::int32_t maxCount;
    };

    /// Big-block classes, largest first. The last class is the one that
    /// grows without a count limit (up to the slot limit) and whose blocks
    /// are lent even to requests of less than a fifth of their size.
    std::array<SizeClass, kClassCount> classes{{
        {209715200, 2}, // 200 MB
        {104857600, 2}, // 100 MB
        {52428800, 2},  // 50 MB
        {26214400, 2},  // 25 MB
        {10485760, 5},  // 10 MB
        {5242880, 10},  // 5 MB
        {2097152, 1},   // 2 MB
    }};
    /// Slots for block records, at most kMaxSlots.
    std::int32_t slotLimit = kMaxSlots;
    /// No class grows once this many MB of blocks are reserved.
    std::uint64_t growthCapMB = 1228;
    /// Units of the big blocks (page and tile memory).
    std::uint32_t bigUnitSize = 65536;
    /// Pages of 1-byte pixels, served by the page pool.
    std::uint32_t pageUnitSize = 16384;
    /// Chunk size of the page pool and the small pools.
    std::uint64_t chunkSize = 2097152;
    /// Unit sizes of the small pools, ascending. Requests below the last one
    /// are served by the pools.
    std::array<std::uint32_t, kPoolCount> poolUnitSizes{
        {32, 128, 512, 1024, 4096, 16384, 65536, 262144}};
    /// Once the last class has this many blocks, a fixed 64 KB request that
    /// finds no block grows the larger classes first.
    std::int32_t fixedGrowAnyThreshold = 100;
    /// Obtain the first block of every class at start-up.
    bool reserveAtStart = true;
    /// Null means MemoryBlockSource::standard().
    MemoryBlockSource* blockSource = nullptr;
};
