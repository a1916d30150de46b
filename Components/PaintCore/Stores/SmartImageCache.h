#pragma once

#include <atomic>
#include <cstdint>

#include "Components/PaintCore/Memory/MemoryReclaimer.h"
#include "Components/PaintCore/Memory/Observer.h"
#include "Components/PaintCore/Stores/SwapFile.h"

class MemoryManager;
class SmartPage;

/// The use clock that SmartPageHandle::touch copies into a page's stamp and
/// advances; process-wide, 0 at start, wrapping.
extern int32_t lruClock;

/// The one object that knows every page of the paged images that holds
/// memory or a swapped copy. It keeps those pages on intrusive lists (the
/// in-memory lists of 4-byte ("big") and 1-byte ("small") pages, oldest to
/// newest; the locked list of pinned pages; the swapped list; and the scan
/// list of pages changed since they were last tested for uniformity),
/// counts their buffers against a maximum, and frees memory by writing the
/// least recently used pages to its two swap files or, when a page holds one
/// value throughout, by turning it into a constant page.
///
/// Page buffers come from one memory manager: the process-wide one, or the
/// instance a test passes. The cache registers as that manager's
/// reclaimer: when the manager runs out of blocks it asks the cache to move
/// pages out of a block or to hand over the memory of a cached page. While
/// the manager is not started (tests, the bridge program) the cache keeps
/// itself under its maximum.
///
/// instance() is the cache that pages talk to: the process-wide cache,
/// made on first use and never deleted (its at-exit step deletes the swap
/// files, or keeps them after a consistency failure), or a cache a test
/// installs. The first cache of a process deletes the swap files that dead
/// processes left behind.
///
/// Threads: no lock. The cache and its pages are used by one thread at a
/// time; reclaim requests of the memory manager are served only on the
/// owner thread (the creator, or the thread it was handed to) and find
/// nothing on any other thread, since pages there may be in use.
class SmartImageCache : public Observer, public MemoryReclaimer {
public:
    static constexpr uint32_t kAliveSignature = 0xf00dface;
    static constexpr uint64_t kMaxCacheBytes = 1073741824; // 1 GB
    static constexpr uint64_t kMinMaxBytes = 33554432;     // 32 MB
    static constexpr uint64_t kBigPageBytes = 65536;
    static constexpr uint64_t kSmallPageBytes = 16384;
    static constexpr int32_t kLockedWarningCount = 512;

    /// The installed cache, else the process-wide one (made on first call).
    static SmartImageCache* instance();
    /// The cache instance() would give, without making one: null before
    /// the first page was made. For readers on other threads, which must
    /// not become a new cache's owner.
    static SmartImageCache* existing();
    /// Makes cache the one instance() returns; null returns to the
    /// process-wide cache. Returns the cache installed before (null when
    /// none was). Tests only.
    static SmartImageCache* install(SmartImageCache* cache);

    /// An empty cache whose maximum comes from the physical memory; its page
    /// memory comes from manager (null: the process-wide manager), whose
    /// reclaimer it becomes. Owned by the constructing thread.
    explicit SmartImageCache(MemoryManager* manager = nullptr);
    /// Closes both swap files and stops being the manager's reclaimer. The
    /// cache must hold no page any more.
    ~SmartImageCache() override;
    SmartImageCache(const SmartImageCache&) = delete;
    SmartImageCache& operator=(const SmartImageCache&) = delete;

    /// The page cache never observes anything; both notifications do nothing.
    void observableChanged(Observable* observable) override;
    void observableDestroyed(Observable* observable) override;

    /// Makes the calling thread the owner (for a cache handed to a worker).
    void handToCurrentThread();
    bool isOwnerThread() const;

    // Lists. Each checks the page's signature and ends with checkLists.
    void addToLru(SmartPage* page);
    void removeFromLru(SmartPage* page);
    void addToLockedList(SmartPage* page);
    void removeFromLockedList(SmartPage* page);
    void addToSwappedList(SmartPage* page);
    void removeFromSwappedList(SmartPage* page);
    void addToScanList(SmartPage* page);
    void removeFromScanList(SmartPage* page);

    /// Gives a page that is not in memory a fresh buffer (state 1, on its
    /// in-memory list). False when no memory could be had: the page keeps
    /// its state.
    bool allocatePageMemory(SmartPage* page);
    /// Frees the buffer or the swap slot of an unpinned page (state 7).
    void releasePageStorage(SmartPage* page);
    /// Writes an in-memory page to its swap file (state 2) or turns a
    /// uniform one constant (state 3); the buffer is left to the caller.
    /// False when the swap write failed: the page stays in memory on its
    /// list and is not evicted again until a swap write succeeds.
    bool pageOut(SmartPage* page);
    /// pageOut, then gives the page's buffer back to the memory manager.
    bool evictPage(SmartPage* page);
    /// Reads a swapped page back (state 1). False when no buffer could be
    /// had or the read failed: the page stays swapped with its slot.
    bool pageIn(SmartPage* page);
    /// Drops a page's swap slot (null or no slot: nothing).
    void freeSwapSlot(SmartPage* page);

    /// Tests the most recently changed unpinned page of the scan list for
    /// uniformity (a uniform one becomes constant) and takes it off the
    /// list; false when there is none.
    bool scanNextPage();
    /// Sets the maximum (clamped to the budget, then to 32 MB .. 1 GB) and
    /// pages out big pages, oldest first, then at most one small page, until
    /// the memory in use is below it.
    void setMaxSize(uint64_t bytes);
    /// While the manager is not started: shrinks the maximum when little
    /// physical memory is available (shrinkWhenLow), or grows it (by at most
    /// 16 MB when growCapped), then setMaxSize.
    void adjustBudget(bool shrinkWhenLow, bool growCapped);

    // Reclaim for the memory manager (owner thread only).
    void* takeSmallPageMemory() override;
    void* takeBigPageMemory() override;
    uint64_t relocatePages(void* lo, void* hi, int32_t count) override;
    int32_t inMemoryPageCount() const override { return bigCount; }
    int32_t swapObjectCount() const override { return swappedCount; }

    /// While checking is on: walks every list and compares its length and
    /// its pages' states with the counts.
    void checkLists();
    void printStatistics();
    /// One scan step for idle time; true while changed pages remain.
    bool idleScan();
    /// Reads every swapped page back and deletes unused swap files; stops
    /// eviction for good.
    void restoreAllPages();
    /// Stops eviction and deletes both swap files.
    void closeSwapFilesAtExit();

    /// hits / (hits + misses); 1 before the first miss.
    double hitRatio() const;

    /// The swap file whose last write failed, or null while writes succeed.
    const SwapFile* failingSwapFile() const;

    uint32_t signature = kAliveSignature;
    int32_t scanPending = 0;
    /// The maximum of page bytes in memory. The counters that a window of
    /// the UI thread reads while paint-core threads work are atomic.
    std::atomic<uint64_t> maxBytes{0};
    /// Bytes of page buffers held by pages in memory.
    uint64_t totalBytes = 0;
    std::atomic<int64_t> hits{0};
    std::atomic<int64_t> misses{0};
    int32_t scanCount = 0;
    SmartPage* scanHead = nullptr;
    int32_t bigCount = 0;
    SmartPage* bigNewest = nullptr;
    SmartPage* bigOldest = nullptr;
    int32_t smallCount = 0;
    SmartPage* smallNewest = nullptr;
    SmartPage* smallOldest = nullptr;
    int32_t lockedCount = 0;
    SmartPage* lockedHead = nullptr;
    int32_t swappedCount = 0;
    SmartPage* swappedHead = nullptr;
    SwapFile bigSwapFile;
    SwapFile smallSwapFile;
    /// Smart images alive (kept by the smart image).
    std::atomic<int32_t> liveSmartImages{0};
    /// Page-outs that failed to write and whose pages wait for a write to
    /// succeed.
    int32_t blockedPageOuts = 0;
    bool lockedWarningArmed = true;
    int32_t lockedWarningsSkipped = 0;

private:
    struct Lru {
        int32_t* count;
        SmartPage** newest;
        SmartPage** oldest;
    };

    bool selectLru(const SmartPage* page, Lru& out);
    void addToHeadList(SmartPage*& head, int32_t& count, SmartPage* page);
    void removeFromHeadList(SmartPage*& head, int32_t& count, SmartPage* page);
    SwapFile* swapFileFor(const SmartPage* page);
    SmartPage* findEvictable(SmartPage* oldest, int32_t count);
    void unblockPageOuts();
    /// Pages out evictable pages of one list, oldest first, while more is
    /// wanted; false once a page-out failed.
    void* takePageMemory(bool small);
    void walkList(SmartPage* start, bool olderward, int32_t expected, bool inMemory);

    void* allocatePage16K();
    void* allocatePage64K(bool mayTakeCachedPage);
    void releasePage16K(void* p);
    void releasePage64K(void* p);
    void releaseBuffer(SmartPage* page, void* buffer);
    bool managerStarted() const;

    MemoryManager* manager_;
    const void* owner_;
    bool processWide_ = false;
};

/// The cache budget in MB from the machine's total physical memory (kept
/// once read), less a reserve that grows with it; 16 .. 1536.
int64_t cacheBudgetMB();
/// The host's physical memory in MB; 2048 when the host does not say.
int64_t totalPhysicalMemoryMB();
int64_t availablePhysicalMemoryMB();
/// The process-wide cache's at-exit step: deletes the swap files, or keeps
/// them and prints their paths after a consistency failure.
void smartImageCacheAtExit();
/// For PaintCoreMemoryManager::setReclaimerFactory: the process-wide cache.
MemoryReclaimer* smartImageCacheReclaimer();
