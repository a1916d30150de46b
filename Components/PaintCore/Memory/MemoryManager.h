#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "Components/Base/Utility/ktThreadMutex.h"
#include "Components/PaintCore/Memory/MemoryManagerConfig.h"
#include "Components/PaintCore/Memory/PCoreMemBlockAllocator.h"
#include "Components/PaintCore/Memory/MemoryReclaimer.h"

class PCoreTinyBlockAllocator;
class MemoryAddressMap;
struct MemoryThreadCache;
class MemoryReadyPagesWorker;

/// The paint core's allocator. It reserves a few very large blocks and
/// carves them three ways: requests under 256 KB go to eight small pools
/// whose 2 MB chunks are whole blocks; requests from 256 KB to 200 MB are
/// lent the whole block of the tightest size class (never one more than five
/// times the request, 2 MB blocks excepted); larger ones go to the C heap.
/// The page cache and the tile store take 64 KB units from blocks and 16 KB
/// pages from a page pool. When blocks run out the manager asks its
/// reclaimer (the page cache) to move pages out of a block.
///
/// Memory it cannot serve comes from the C heap, and release tells its own
/// memory from C-heap memory by address, so memory obtained before start or
/// beside the manager is given back correctly.
///
/// The program has one process-wide instance behind PaintCoreMemoryManager;
/// tests make their own. An instance is idle (everything on the C heap)
/// until start. Its records and blocks live until it is destroyed; the
/// process-wide one never is.
/// Threads: any thread may call any operation. A release finds the block or
/// chunk that holds an address in constant time without a lock. Small
/// requests and their releases go through a cache of free units that each
/// thread keeps per pool, and past it through the lock of the pool's chain;
/// they take the manager's lock only when a pool needs a chunk or gives one
/// back. Everything about big blocks runs under one re-entrant manager lock,
/// which is taken before any pool's lock (a pool never holds its lock while
/// it calls the manager); the reclaimer runs inside it. The caches are given
/// back to their pools when the thread ends, and are asked back (at the
/// owning thread's next request) when statistics are taken, on freeze and
/// on reclaim; statistics count cached units as free.
class MemoryManager {
public:
    /// Who holds a pointer (introspection for tests and diagnostics).
    enum class Holder { None, Pool, PagePool, WholeBlock, BlockUnit };

    explicit MemoryManager(const MemoryManagerConfig& config = MemoryManagerConfig());
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    /// Reserves the first block of every class and makes the pools; from
    /// then on the manager serves requests. Later calls do nothing.
    void start();
    bool isStarted() const { return started_.load(std::memory_order_acquire); }

    /// General allocation; grantedSize becomes size, or the block size when a
    /// block is lent whole. Null only when the C heap fails too.
    void* allocate(std::uint64_t size, std::uint64_t& grantedSize);
    void* allocate(std::uint64_t size);
    /// Grows a block (moving it) when it is smaller than size; never
    /// shrinks. Null when no memory could be had (p then stays valid).
    void* reallocate(void* p, std::uint64_t size);
    /// True when a pool or block took p back. False when nothing was taken
    /// back: either no pool or block holds p (the caller then frees it on
    /// the C heap), or p lies in the manager's memory but is refused,
    /// being an address inside a unit (or inside a block lent whole) or a
    /// unit that is free already (given back twice). The caller tells the
    /// two apart with holds() and must never hand the manager's memory to
    /// free(). Before start: C free and true.
    bool release(void* p);
    /// release, telling a refusal (the memory is the manager's: never free()
    /// it) from memory the manager does not hold (the caller frees it on the
    /// C heap) with one address lookup instead of release and holds.
    enum class Release { Taken, Refused, Foreign };
    Release tryRelease(void* p);
    /// p lies in memory of the manager's pools or blocks (whether handed
    /// out or not). Lock-free.
    bool holds(const void* p) const;
    /// Unit size of the small pool holding p, else the size of the big block
    /// holding p, else 0 (C-heap memory or null).
    std::uint64_t blockSizeOf(const void* p) const;

    /// One 64 KB unit. fixed units are those that nothing can move (tiles);
    /// mayTakeCachedPage lets the last resort take over a cached page.
    void* allocatePage64K(bool mayTakeCachedPage, bool fixed);
    void releasePage64K(void* p, bool fixed);
    /// One 16 KB page for a page of 1-byte pixels.
    void* allocatePage16K();
    void releasePage16K(void* p);

    /// Page memory made ready ahead of a burst of page requests (the first
    /// composite of a picture that is being read), so that the burst meets
    /// memory the system has already backed: the first touch of fresh
    /// memory costs a fault per page, which on a virtual machine whose host
    /// took the free memory back can cost more than the work done on it.
    /// keepPagesReady has a worker of the background pool take ordinary
    /// 64 KB units as a page request would, write each 4 KB of them once
    /// and hold bytes of them aside (whole units, at most a quarter of the
    /// growth cap); a later call asks for another amount, 0 is
    /// releaseReadyPages. serveReadyPages ends the worker (waiting for it)
    /// and from then on ordinary page requests (not fixed ones) take the
    /// held units first; releaseReadyPages ends it and gives them back.
    /// Held units also serve a request before any cached page is pushed out
    /// for it, and go back at once when a block must be emptied for want of
    /// memory. Any thread that does not hold the manager's lock; nothing
    /// before start.
    void keepPagesReady(std::uint64_t bytes);
    void serveReadyPages();
    void releaseReadyPages();
    /// Bytes of units held ready now.
    std::uint64_t readyPageBytes() const;
    /// Waits until the worker has nothing left to do (it holds what was
    /// asked, or no more units can be had) or is not running; returns
    /// readyPageBytes().
    std::uint64_t waitForReadyPages();

    /// While frozen, fixed blocks whose units all came back stay reserved
    /// for fixed units; the unfreeze that brings the count to 0 frees them.
    void freeze();
    void unfreeze();
    std::int32_t freezeCount() const;

    /// Bytes in use in the big blocks that are not lent whole (units held
    /// ready not counted: they are there for the next requests).
    std::uint64_t getUsedBytes() const;
    /// Evacuates every block that is neither fixed, lent whole nor being
    /// evacuated; true when each ends with no unit in use.
    bool pageOutAll();
    /// Prints the state of every block and pool, then runs pageOutAll.
    void dumpStatistics(std::FILE* out = stdout);

    /// The reclaimer that exists now, if any.
    void setReclaimer(MemoryReclaimer* reclaimer);
    /// How to create the reclaimer on first need.
    void setReclaimerFactory(MemoryReclaimerFactory factory);

    /// Thread-local switch of the process: while set, the global allocation
    /// operators of this thread go straight to the C heap. Returns the
    /// previous value.
    static bool setBypass(bool on);
    static bool bypass();

    // Introspection.
    const MemoryManagerConfig& config() const { return config_; }
    Holder holderOf(const void* p) const;
    std::int32_t slotsInUse() const;
    const PCoreMemBlockAllocator* blockAt(std::int32_t slot) const;
    std::int32_t classCount(int sizeClass) const;
    std::int32_t firstSlot(int sizeClass) const;
    std::uint32_t canGrowMask() const;
    std::uint64_t reservedMegabytes() const;
    const PCoreMemBlockAllocator* currentBlock() const;
    const PCoreTinyBlockAllocator* pool(int index) const;
    const PCoreTinyBlockAllocator* pagePool() const;
    /// The blocks on each list, head first.
    std::vector<const PCoreMemBlockAllocator*> partialList() const;
    std::vector<const PCoreMemBlockAllocator*> fixedList() const;
    std::vector<const PCoreMemBlockAllocator*> emptyList() const;

private:
    friend class PCoreTinyBlockAllocator;
    using Block = PCoreMemBlockAllocator;

    struct BlockList {
        Block* head = nullptr;
        Block* tail = nullptr;
        std::int32_t length = 0;
    };

    // Called by the pools, without their chain's lock.
    PCoreTinyBlockAllocator* makeChainedPool(std::uint64_t chunkSize, std::uint32_t unitSize);
    void* acquireChunk(PCoreTinyBlockAllocator* pool, std::uint64_t size, std::uint64_t& granted);
    void returnChunk(PCoreTinyBlockAllocator* pool, void* chunk, std::uint64_t size);
    /// Units of the pool record that wait in the threads' caches.
    std::int32_t cachedUnitsOf(const PCoreTinyBlockAllocator* pool) const;

    // The threads' caches.
    friend class MemoryCacheRegistry;
    struct CachedTally {
        const PCoreTinyBlockAllocator* pool;
        std::int32_t units;
    };
    void* popCached(std::uint64_t size);
    MemoryThreadCache* threadCache();
    MemoryThreadCache* findThreadCache();
    void* allocateCached(MemoryThreadCache* cache, int pool);
    void* refillCache(MemoryThreadCache* cache, int pool);
    bool releaseCached(MemoryThreadCache* cache, int pool, PCoreTinyBlockAllocator* owner, void* p);
    /// Puts p into the front cache's bin when it has room and counts units
    /// of owner, and no recall is pending.
    bool pushCached(int pool, PCoreTinyBlockAllocator* owner, void* p);
    void flushCache(MemoryThreadCache* cache);
    void flushBin(MemoryThreadCache* cache, int pool, std::int32_t units);
    /// Gives back this thread's cache and asks every other thread to give
    /// back its own at its next request.
    void recallCaches();
    int snapshotCached(CachedTally* out, int max) const;
    void* allocateFromPools(std::uint64_t size);
    bool releaseToPool(PCoreTinyBlockAllocator* pool, std::uintptr_t base, void* p);

    void initialise();
    Block* makeBlockRecord(void* data, std::uint64_t size);
    Block* makeMappedBlock(void* data, std::uint64_t size);
    PCoreTinyBlockAllocator* makePoolRecord(std::uint64_t chunkSize, std::uint32_t unitSize);
    void destroyPoolChain(PCoreTinyBlockAllocator* pool);

    Block* growClass(int sizeClass);
    Block* growAnyClass();
    Block* findEmptyBlock(int sizeClass);
    Block* firstEmptyOfSize(std::uint64_t size) const;
    void* lendWhole(Block* block, std::uint64_t& grantedSize);
    void* allocateSmall(std::uint64_t size);
    void* allocatePage64KLocked(bool mayTakeCachedPage, bool fixed);
    bool releaseToBlocks(void* p, bool fixed);
    bool releaseInBlock(Block* block, void* p, bool fixed);
    Block* blockContaining(const void* p) const;
    /// Any pool or block holds p (the lock held).
    bool holdsLocked(const void* p) const;
    void insertAddress(Block* block);
    bool isEligible(const Block* block) const;

    void evacuateBlock(Block* block);
    MemoryReclaimer* reclaimer(bool create);

    // Units held ready (keepPagesReady).
    friend class MemoryReadyPagesWorker;
    /// The worker's body: makes units ready while asked, until stopped.
    void runReadyPages(MemoryReadyPagesWorker& worker);
    /// Gives every unit held ready back to its block and makes no more
    /// (under memory pressure, where those units must not stand in the
    /// way). The lock held.
    void dropReadyPagesLocked();

    BlockList& list(PCoreMemBlockAllocator::ListTag tag);
    void pushHead(PCoreMemBlockAllocator::ListTag tag, Block* block);
    void pushTail(PCoreMemBlockAllocator::ListTag tag, Block* block);
    void unlink(Block* block);
    std::vector<const Block*> snapshot(const BlockList& list) const;

    MemoryManagerConfig config_;
    MemoryBlockSource* source_;
    mutable ktThread::Mutex lock_;
    std::atomic<bool> started_{false};
    bool tablesReady_ = false;

    std::array<Block*, MemoryManagerConfig::kMaxSlots> slots_{};
    std::int32_t slotsInUse_ = 0;
    std::array<std::int32_t, MemoryManagerConfig::kClassCount> firstSlot_{};
    std::array<std::int32_t, MemoryManagerConfig::kClassCount> count_{};
    std::array<Block*, MemoryManagerConfig::kMaxSlots> byAddress_{};
    std::int32_t addressCount_ = 0;

    BlockList partial_;
    BlockList fixed_;
    BlockList empty_;
    Block* current_ = nullptr;
    std::uint32_t canGrow_ = 0;
    std::uint64_t reservedMB_ = 0;
    std::int32_t freezeCount_ = 0;

    PCoreTinyBlockAllocator* pagePool_ = nullptr;
    // Set once each, under the lock; read by the small path without it.
    std::array<std::atomic<PCoreTinyBlockAllocator*>, MemoryManagerConfig::kPoolCount> pools_{};

    MemoryAddressMap* map_ = nullptr;
    const std::uint64_t id_;
    std::atomic<std::uint32_t> flushEpoch_{0};
    MemoryThreadCache* caches_ = nullptr; // guarded by the registry lock
    std::uint64_t smallLimit_ = 0;
    std::array<std::uint8_t, 64> poolByWidth_{};
    std::array<std::uintptr_t, MemoryManagerConfig::kPoolCount> unitMask_{};

    MemoryReclaimer* reclaimer_ = nullptr;
    MemoryReclaimerFactory reclaimerFactory_ = nullptr;

    // Units held ready, newest last; guarded by the lock. The target is in
    // units, 0 while none are to be made; served: page requests take them.
    void** ready_ = nullptr;
    std::int32_t readyCount_ = 0;
    std::int32_t readyCapacity_ = 0;
    std::int32_t readyTarget_ = 0;
    bool readyServed_ = false;
    // Starts and ends the worker. Never taken with the manager's lock held;
    // the worker, made once, lives as long as the manager.
    std::mutex readyControl_;
    std::atomic<MemoryReadyPagesWorker*> readyWorker_{nullptr};
};
