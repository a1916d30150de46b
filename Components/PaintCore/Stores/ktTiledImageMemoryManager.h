#pragma once

#include <cstdint>

namespace ktTiledImage {

/// Where the pixel arrays of filled tiles come from: one fixed (unmovable)
/// 64 KB unit of the paint-core memory manager per tile, whatever the pixel
/// type, so a 1-byte tile uses the first 16 KB of its unit.
///
/// One process-wide instance, created on first use and destroyed at exit.
/// Threads: any thread; the paint-core memory manager takes its own lock.
class MemoryManager {
public:
    /// The units come from here instead of the paint-core memory manager
    /// while set (tests count and refuse units with it); null for both
    /// restores the paint-core memory manager.
    using AllocateUnit = void* (*)(bool mayTakeCachedPage, bool fixed);
    using ReleaseUnit = void (*)(void* unit, bool fixed);

    static MemoryManager& instance();

    virtual ~MemoryManager() = default;
    /// One 64 KB unit (size is not looked at), or null when the paint-core
    /// memory manager has none left.
    virtual void* allocate(int32_t size);
    /// Gives a unit from allocate back; null does nothing.
    virtual void release(void* unit);

    static void setUnitSourceForTesting(AllocateUnit allocate, ReleaseUnit release);

    static constexpr int32_t UnitBytes = 65536;

protected:
    MemoryManager() = default;
};

} // namespace ktTiledImage
