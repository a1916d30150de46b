#pragma once

#include <atomic>
#include <mutex>

#include "Components/PaintCore/Memory/PCoreMemBlockAllocator.h"

/// A small pool: units of one size carved from a chunk that the pool takes
/// from its memory manager on first use. When the chunk is full the pool
/// chains a successor of the same shape and serves from it; a chained pool
/// whose last unit comes back gives its chunk back to the manager. The
/// manager's primary pools keep their chunk for good (keepChunk).
///
/// The first pool of a chain (the primary) guards the whole chain with one
/// lock: allocate, release and the batch operations of the threads' caches
/// are called on the primary. The lock is never held while the manager is
/// asked for a chunk or given one back, so the manager's lock (and the page
/// cache that reclaim calls, which may allocate) never waits on a pool.
///
/// Owned by its MemoryManager, which creates every record of a chain and
/// never destroys one while it runs.
/// Threads: any; see above.
class PCoreTinyBlockAllocator : public PCoreMemBlockAllocator {
public:
    PCoreTinyBlockAllocator(MemoryManager* owner, std::uint64_t chunkSize, std::uint32_t unitSize);
    ~PCoreTinyBlockAllocator() override;

    void* allocate() override;
    bool release(void* p) override;
    /// True when the pool's own chunk or any pool after it in the chain
    /// holds p, so that a chain answers as a whole.
    bool contains(const void* p) const override;

    /// Units handed out and not come back. Units that wait in a thread's
    /// cache count as free.
    std::int32_t usedCount() const;
    std::int32_t freeCount() const;

    bool keepChunk() const { return keepChunk_; }
    void setKeepChunk(bool keep) { keepChunk_ = keep; }
    bool hasChunk() const { return data_ != nullptr; }
    /// True when the pool's own chunk (not its chain) holds p.
    bool ownsUnit(const void* p) const { return chunkContains(p); }
    PCoreTinyBlockAllocator* successor() const {
        return static_cast<PCoreTinyBlockAllocator*>(next_);
    }

    /// Which of the manager's pools the chain belongs to (-1: the page pool),
    /// and the first pool of the chain.
    int poolIndex() const { return poolIndex_; }
    PCoreTinyBlockAllocator* chainHead() const { return head_; }
    void setPoolIndex(int index) { poolIndex_ = index; }

    /// Units taken from a chain for a thread's cache. Each unit's first word
    /// links to the next, its second word names the pool that owns it.
    struct Batch {
        void* head = nullptr;
        void* tail = nullptr;
        std::int32_t count = 0;
        /// A unit of a chained pool that is nearly empty: handed straight to
        /// the caller and never cached, so that it can give its chunk back
        /// as soon as its last unit returns.
        void* single = nullptr;
    };
    /// Called on the primary: takes up to want units, the pools of the
    /// chain in order, stopping at a pool that has no chunk. A chained pool
    /// with fewer than sparse units out gives one unit as single instead.
    /// Nothing at all when the chain needs a chunk (allocate gets it).
    Batch takeUnits(std::int32_t want, std::int32_t sparse);
    /// Called on the primary: gives back units linked and tagged as above.
    void giveUnits(void* head);
    /// Units out of a pool, read without its lock (a hint for the caches).
    std::int32_t outstanding() const { return outstanding_.load(std::memory_order_relaxed); }
    /// Raw counts, caches included, under the chain's lock.
    std::int32_t rawUsedCount() const;

    /// One pool of a chain as the statistics print it.
    struct Record {
        const PCoreTinyBlockAllocator* pool;
        std::uint64_t size;
        std::uint32_t unitSize;
        std::int32_t used; // caches included
        std::int32_t free;
        bool hasChunk;
    };
    /// Called on the primary: copies up to max pools of the chain, in
    /// order, under the chain's lock; returns how many.
    int snapshotChain(Record* out, int max) const;

private:
    void noteCounts() { outstanding_.store(usedCount_, std::memory_order_relaxed); }
    void adoptChunk(void* chunk, std::uint64_t granted);
    /// Detaches the chunk of every chained pool that has no unit out and
    /// moves it to the end of the chain; at most max chunks, returned in
    /// chunks (the pools in owners). The chain's lock is held.
    int detachEmptyChunks(void** chunks, std::uint64_t* sizes, PCoreTinyBlockAllocator** owners,
                          int max);
    void giveChunksBack(void** chunks, std::uint64_t* sizes, PCoreTinyBlockAllocator** owners,
                        int n);

    MemoryManager* owner_;
    PCoreTinyBlockAllocator* head_;
    int poolIndex_ = -1;
    bool keepChunk_ = false;
    std::atomic<std::int32_t> outstanding_{0};
    mutable std::mutex chainLock_;
};
