#pragma once

// Helpers of the memory manager that no other file includes: the map from
// addresses to the blocks and chunks that hold them, and the per-thread
// caches of small units.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Components/PaintCore/Memory/MemoryManagerConfig.h"

class MemoryManager;
class PCoreMemBlockAllocator;
class PCoreTinyBlockAllocator;

/// A free unit on a list of the pools or the caches: its first word links to
/// the next unit, its second names the record (pool or block) that owns it.
/// Read and written bytewise, so that no unit needs pointer alignment.
///
/// The second word also marks the unit free: it holds the owner's address
/// mixed with a key of the process, and every unit handed out has the word
/// cleared, so that a unit given back twice is recognised (user data would
/// have to hold that very value to be taken for a free unit). Units smaller
/// than two words carry no mark.
namespace memunit {

/// Units at least this large carry the free mark.
inline constexpr std::uint32_t kMarkedUnitSize = 2 * sizeof(void*);

/// The process's key, from addresses that differ from run to run; made
/// without allocating, since the allocator itself asks for it.
inline std::uintptr_t key() {
    static const std::uintptr_t value = [] {
        int local = 0;
        std::uintptr_t k = reinterpret_cast<std::uintptr_t>(&local) ^
                           (reinterpret_cast<std::uintptr_t>(&key) << 21);
        k *= std::uintptr_t(0x9E3779B97F4A7C15ull);
        return (k ^ (k >> 31)) | 1;
    }();
    return value;
}

inline std::uintptr_t markOf(const void* owner) {
    return reinterpret_cast<std::uintptr_t>(owner) ^ key();
}

inline bool isMarkedFree(const void* unit, const void* owner) {
    std::uintptr_t word = 0;
    std::memcpy(&word, static_cast<const char*>(unit) + sizeof(void*), sizeof word);
    return word == markOf(owner);
}

inline void markFree(void* unit, const void* owner) {
    const std::uintptr_t word = markOf(owner);
    std::memcpy(static_cast<char*>(unit) + sizeof(void*), &word, sizeof word);
}

/// Called on every unit handed out.
inline void clearMark(void* unit) {
    const std::uintptr_t word = 0;
    std::memcpy(static_cast<char*>(unit) + sizeof(void*), &word, sizeof word);
}

inline void* linkOf(void* unit) {
    void* next = nullptr;
    std::memcpy(&next, unit, sizeof next);
    return next;
}

inline void setLink(void* unit, void* next) {
    std::memcpy(unit, &next, sizeof next);
}

inline PCoreTinyBlockAllocator* tagOf(void* unit) {
    std::uintptr_t word = 0;
    std::memcpy(&word, static_cast<char*>(unit) + sizeof(void*), sizeof word);
    return reinterpret_cast<PCoreTinyBlockAllocator*>(word ^ key());
}

inline void setTag(void* unit, PCoreTinyBlockAllocator* pool) {
    markFree(unit, pool);
}

} // namespace memunit

/// Finds the big block or small-pool chunk that holds an address in
/// constant time, without a lock. The address space is cut into granules no
/// larger than the smallest block or chunk, so that at most two ranges meet
/// in a granule; each granule keeps both. The table is two-level and its
/// pages are reserved address space that the system backs only where
/// blocks lie.
/// Threads: insert and erase with the manager's lock held; find from any
/// thread, for addresses whose range was inserted before the caller got
/// them.
class MemoryAddressMap {
public:
    struct Hit {
        PCoreMemBlockAllocator* block = nullptr; // a big block holds p
        PCoreTinyBlockAllocator* pool = nullptr; // a pool's C-heap chunk holds p
        std::uintptr_t base = 0;                 // start of that block or chunk
    };

    /// granuleShift: log2 of the granule, at most log2 of the smallest range.
    explicit MemoryAddressMap(unsigned granuleShift);
    ~MemoryAddressMap();
    MemoryAddressMap(const MemoryAddressMap&) = delete;
    MemoryAddressMap& operator=(const MemoryAddressMap&) = delete;

    /// False when the range lies beyond the mapped address space or a table
    /// page cannot be had; the range is then not entered at all.
    bool insertBlock(PCoreMemBlockAllocator* block, const void* data, std::uint64_t size);
    bool insertChunk(PCoreTinyBlockAllocator* pool, const void* data, std::uint64_t size);
    void erase(const void* data, std::uint64_t size);

    Hit find(const void* p) const {
        const auto a = reinterpret_cast<std::uintptr_t>(p);
        if (a >> kAddressBits)
            return {};
        const std::uintptr_t g = a >> shift_;
        const Cell* leaf = top_[g >> kLeafBits].load(std::memory_order_acquire);
        if (!leaf)
            return {};
        const Cell& cell = leaf[g & kLeafMask];
        for (const Slot& s : cell.slots) {
            const std::uintptr_t lo = s.lo.load(std::memory_order_acquire);
            if (lo <= a && a < s.hi.load(std::memory_order_relaxed)) {
                const std::uintptr_t owner = s.owner.load(std::memory_order_relaxed);
                Hit hit;
                hit.base = lo;
                if (owner & 1)
                    hit.pool =
                        reinterpret_cast<PCoreTinyBlockAllocator*>(owner & ~std::uintptr_t{1});
                else
                    hit.block = reinterpret_cast<PCoreMemBlockAllocator*>(owner);
                return hit;
            }
        }
        return {};
    }

private:
    static constexpr unsigned kAddressBits = 47; // user space of x86-64
    static constexpr unsigned kLeafBits = 13;
    static constexpr std::uintptr_t kLeafMask = (std::uintptr_t{1} << kLeafBits) - 1;

    struct Slot {
        std::atomic<std::uintptr_t> lo{0};
        std::atomic<std::uintptr_t> hi{0};
        std::atomic<std::uintptr_t> owner{0}; // low bit set: a pool's chunk
    };
    struct Cell {
        Slot slots[2];
    };

    bool insert(std::uintptr_t owner, const void* data, std::uint64_t size);
    Cell* leafFor(std::uintptr_t granule);

    unsigned shift_;
    std::size_t topCount_;
    std::atomic<Cell*>* top_;
};

/// One thread's cache of free units for the small pools of one manager.
/// Units wait in a last-in first-out list per pool; each cached unit's first
/// word links to the next and its second word names the pool record that
/// owns it. Per record the cache keeps a tally, which statistics read to
/// count cached units as free.
/// Threads: the owning thread alone touches the lists; the tallies are read
/// by other threads under the registry lock.
struct MemoryThreadCache {
    static constexpr int kTallies = 4;

    struct Tally {
        std::atomic<const PCoreTinyBlockAllocator*> pool{nullptr};
        std::atomic<std::int32_t> units{0};
    };
    struct Bin {
        void* head = nullptr;
        std::int32_t count = 0;
        std::int32_t limit = 0; // 0: the pool is not cached
        std::int32_t refill = 0;
        Tally tallies[kTallies];
    };

    // Guarded by the registry lock.
    MemoryManager* manager = nullptr;
    bool attached = false;
    MemoryThreadCache* prev = nullptr;
    MemoryThreadCache* next = nullptr;

    // The owning thread's.
    std::uint64_t managerId = 0;
    std::uint32_t epoch = 0;
    Bin bins[MemoryManagerConfig::kPoolCount];
};
