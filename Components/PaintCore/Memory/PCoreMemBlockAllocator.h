#pragma once

#include <atomic>
#include <cstdint>

#include "Components/Base/Utility/ktThreadMutex.h"

class MemoryManager;
class PCoreTinyBlockAllocator;

/// One contiguous block cut into equal units, handed out through an intrusive
/// free list (the first pointer-sized word of a free unit links to the next).
/// The memory manager keeps one per big block (64 KB units) and links the
/// records into its lists through prev/next; the small pools derive from it.
/// The record never owns its block: destruction leaves the memory alone.
/// Threads: allocate and release take the record's own lock; callers that
/// change the flags or links hold the memory manager's lock, which is always
/// taken first.
class PCoreMemBlockAllocator {
public:
    /// Which of the manager's lists the record is on (at most one).
    enum class ListTag : std::uint8_t { None, Partial, Fixed, Empty };

    PCoreMemBlockAllocator(void* data, std::uint64_t size, std::uint32_t unitSize);
    virtual ~PCoreMemBlockAllocator();
    PCoreMemBlockAllocator(const PCoreMemBlockAllocator&) = delete;
    PCoreMemBlockAllocator& operator=(const PCoreMemBlockAllocator&) = delete;

    /// One unit, or null when none is free.
    virtual void* allocate();
    /// Takes a unit back; false unless p is the start of one of the block's
    /// units that is handed out (an address inside a unit would put a
    /// misaligned unit on the free list, and a unit already free would be
    /// handed out twice).
    virtual bool release(void* p);
    /// Forgets every unit: the free list is emptied and both counts are 0.
    virtual void reset();
    /// p is not null and lies in [data, data + size).
    virtual bool contains(const void* p) const;

    /// true lends the block as one allocation (no unit can be taken);
    /// false takes it back and makes every unit free again.
    void setFrozen(bool frozen);
    bool isFull() const { return unitCount_ == usedCount_; }

    void* data() const { return data_; }
    std::uint64_t size() const { return size_; }
    std::uint32_t unitSize() const { return unitSize_; }
    std::int32_t unitCount() const { return unitCount_; }
    std::int32_t usedCount() const { return usedCount_; }
    std::int32_t freeCount() const { return freeCount_; }
    bool isFrozen() const { return frozen_; }
    bool isFrozenAlloc() const { return frozenAlloc_; }
    bool isFixed() const { return fixed_; }
    void setFrozenAlloc(bool on) { frozenAlloc_ = on; }
    void setFixed(bool on) { fixed_ = on; }

    PCoreMemBlockAllocator* prev() const { return prev_; }
    PCoreMemBlockAllocator* next() const { return next_; }
    void setPrev(PCoreMemBlockAllocator* p) { prev_ = p; }
    void setNext(PCoreMemBlockAllocator* n) { next_ = n; }
    ListTag listTag() const { return listTag_; }
    void setListTag(ListTag tag) { listTag_ = tag; }

    /// The small pool that holds the block, lent whole, as its chunk; null
    /// for any other block. Read without the manager's lock by releases,
    /// which find a unit's pool from its address.
    PCoreTinyBlockAllocator* chunkPool() const {
        return chunkPool_.load(std::memory_order_acquire);
    }
    void setChunkPool(PCoreTinyBlockAllocator* pool) {
        chunkPool_.store(pool, std::memory_order_release);
    }

protected:
    /// Makes every unit free. Units are linked lazily: the ones never handed
    /// out since the rebuild are taken in address order after the free list
    /// runs dry, which gives the same order as linking them all up front
    /// without touching every unit of a block that may be hundreds of MB.
    void rebuildFreeList();
    /// Unlocked pop and push of one unit.
    void* popUnit();
    void pushUnit(void* p);
    bool chunkContains(const void* p) const;
    /// p is where one of the block's units starts.
    bool isUnitStart(const void* p) const;
    /// p starts a unit that is out: handed out since the last rebuild and
    /// not marked free by owner (units of a chunk given to a thread's cache
    /// are marked with the pool that owns them).
    bool isHandedOut(const void* p, const void* owner) const;

    void* data_;
    void* freeHead_ = nullptr;
    std::int32_t fresh_ = 0; // units [fresh_, unitCount_) have never been linked
    std::uint32_t unitSize_;
    std::uint64_t size_;
    std::int32_t unitCount_ = 0;
    std::int32_t usedCount_ = 0;
    std::int32_t freeCount_ = 0;
    bool frozen_ = false;
    bool frozenAlloc_ = false;
    bool fixed_ = false;
    ListTag listTag_ = ListTag::None;
    mutable ktThread::Mutex lock_;
    PCoreMemBlockAllocator* prev_ = nullptr;
    PCoreMemBlockAllocator* next_ = nullptr;
    std::atomic<PCoreTinyBlockAllocator*> chunkPool_{nullptr};
};
