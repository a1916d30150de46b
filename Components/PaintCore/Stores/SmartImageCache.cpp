/*
 * Keeps image pages in memory under a byte maximum and makes room by turning uniform pages into
 * constants or writing others to one of two swap files, split by pixel depth. A page with storage
 * sits on an LRU list or the locked list, and a swapped page on the swapped list; all of these use
 * the same pair of links, so a page must leave one list before it joins another. The scan list has
 * links of its own. The memory manager can also call in to take buffers back, which is answered
 * only on the owner thread and never while such a call is already running there.
 */
#include "Components/PaintCore/Stores/SmartImageCache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Components/PaintCore/Memory/MemoryManager.h"
#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"
#include "Components/PaintCore/Memory/ilHostQueries.h"
#include "Components/PaintCore/Pixel/TileFill.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/SmartPage.h"

int32_t lruClock = 0;

namespace {

constexpr uint64_t kMB = 1048576;

// The address of this thread's token identifies the thread.
thread_local char tThreadToken;

// Takes precedence over gProcessCache wherever the current cache is looked up.
SmartImageCache* gInstalled = nullptr;
SmartImageCache* gProcessCache = nullptr;
std::once_flag gStaleFilesOnce;

// While the cache serves the memory manager, what it allocates itself
// (swap slot records, file names) comes from the C heap, and a nested
// request finds nothing: the lists are being walked.
class ReclaimScope {
public:
    // Members are initialised in declaration order, so wasBusy_ records the flag before the body
    // sets it; that is how nested() can tell an inner scope from the outermost one.
    explicit ReclaimScope(bool& busy)
        : busy_(busy), wasBusy_(busy), bypass_(MemoryManager::setBypass(true)) {
        busy_ = true;
    }
    // Puts back the saved values rather than false, so the end of a nested scope leaves the outer
    // one still marked busy.
    ~ReclaimScope() {
        busy_ = wasBusy_;
        MemoryManager::setBypass(bypass_);
    }
    ReclaimScope(const ReclaimScope&) = delete;
    ReclaimScope& operator=(const ReclaimScope&) = delete;
    bool nested() const { return wasBusy_; }

private:
    bool& busy_;
    bool wasBusy_;
    bool bypass_;
};

// Per thread, so it detects re-entry on the same thread; calls from other threads are turned away
// by the isOwnerThread() test.
thread_local bool gReclaiming = false;

// Overwrites a whole page of 16384 pixels with a recognisable pattern when checking is on: one
// value for fresh buffers, another for buffers about to be released.
void markBuffer(SmartPage* page, uint8_t byteMarker, uint32_t wordMarker) {
    if (page->bytesPerPixel == 1)
        std::memset(page->data, byteMarker, 16384);
    else
        Pixel::fillPage32(static_cast<uint32_t*>(page->data), wordMarker);
}

} // namespace

// ---------------------------------------------------------------------------
// Budget

int64_t totalPhysicalMemoryMB() {
    // The shift turns KB into whole MB, rounding down: 1048575 KB gives 1023.
    return static_cast<int64_t>(hostTotalPhysicalMemoryKB() >> 10);
}

int64_t availablePhysicalMemoryMB() {
    return static_cast<int64_t>(hostAvailablePhysicalMemoryKB() >> 10);
}

// Returns between 16 and 1536 MB. A machine with 512 MB gets 512 - 192 = 320; one with 2048 MB
// would get 1792 and is held to 1536.
int64_t cacheBudgetMB() {
    // The reserve left to the rest of the system grows with the machine.
    const int64_t t = totalPhysicalMemoryMB();
    int64_t budget;
    if (t >= 768)
        budget = t - 256;
    else if (t >= 384)
        budget = t - 192;
    else if (t >= 256)
        budget = t - 128;
    else if (t >= 192)
        budget = t - 96;
    else if (t >= 128)
        budget = t - 80;
    else if (t >= 96)
        budget = t - 64;
    else if (t >= 64)
        budget = t - 48;
    else
        budget = 16;
    return std::clamp<int64_t>(budget, 16, 1536);
}

// ---------------------------------------------------------------------------
// Instances

SmartImageCache* SmartImageCache::instance() {
    // An installed cache wins; otherwise the process-wide one is built on first use and its exit
    // handler is registered once with it.
    if (gInstalled)
        return gInstalled;
    if (!gProcessCache) {
        gProcessCache = new SmartImageCache();
        gProcessCache->processWide_ = true;
        std::atexit(smartImageCacheAtExit);
    }
    return gProcessCache;
}

// Unlike instance(), this creates nothing and returns null when there is no cache yet.
SmartImageCache* SmartImageCache::existing() {
    return gInstalled ? gInstalled : gProcessCache;
}

// Returns the cache that was installed before, so the caller can put it back later. Passing null
// makes instance() fall back to the process-wide cache.
SmartImageCache* SmartImageCache::install(SmartImageCache* cache) {
    SmartImageCache* previous = gInstalled;
    gInstalled = cache;
    return previous;
}

MemoryReclaimer* smartImageCacheReclaimer() {
    return SmartImageCache::instance();
}

// The thread that builds the cache becomes its owner. With a null manager, page memory comes from
// the process-wide PaintCoreMemoryManager.
SmartImageCache::SmartImageCache(MemoryManager* manager)
    : manager_(manager), owner_(&tThreadToken) {
    std::call_once(gStaleFilesOnce, [] { SwapFile::removeStaleFiles(); });
    // The value -1 means the environment has not been consulted yet; a value set earlier is kept.
    if (smartImageChecking == -1)
        smartImageChecking = std::getenv("TAMRO_DK_SMARTIMAGE_CHECKING") ? 1 : 0;
    if (smartImageChecking == 1)
        oxrPrintf("OXR: SmartImage checking is enabled.\n");
    // A budget of 320 MB becomes 335544320 bytes, unless kMaxCacheBytes is lower.
    maxBytes = std::min<uint64_t>(kMaxCacheBytes, static_cast<uint64_t>(cacheBudgetMB()) * kMB);
    // The sizes match the page buffers: 16384 pixels at four bytes each here, at one byte each in
    // the small file.
    bigSwapFile.configure(65536, true, true);
    smallSwapFile.configure(16384, true, false);
    checkLists();
    if (std::getenv("TAMRO_DK_USE_OLD_IMAGEID")) {
        oxrPrintf("\nOXR: Using Old ImageID method. Performance may be degraded.\n");
        oxrPrintf("Dorrick: to use the new method, unsetenv TAMRO_DK_USE_OLD_IMAGEID\n\n");
        useNewImageId = 0;
    } else {
        useNewImageId = 1;
    }
    // Registration comes last, when the limits and swap files are already set up, because from
    // here on the manager may ask for pages.
    if (manager_)
        manager_->setReclaimer(this);
    else
        PaintCoreMemoryManager::setReclaimer(this);
}

SmartImageCache::~SmartImageCache() {
    bigSwapFile.close();
    smallSwapFile.close();
    if (manager_)
        manager_->setReclaimer(nullptr);
    else
        PaintCoreMemoryManager::setReclaimer(gProcessCache == this ? nullptr : gProcessCache);
    if (gInstalled == this)
        gInstalled = nullptr;
    if (gProcessCache == this)
        gProcessCache = nullptr;
    signature = 0xdeadbeef;
}

void SmartImageCache::observableChanged(Observable* /*observable*/) {}

void SmartImageCache::observableDestroyed(Observable* /*observable*/) {}

// Must be called on the thread that takes over, since the token address is the caller's own. The
// former owner's reclaim requests then get nothing.
void SmartImageCache::handToCurrentThread() {
    owner_ = &tThreadToken;
}

bool SmartImageCache::isOwnerThread() const {
    return owner_ == &tThreadToken;
}

// ---------------------------------------------------------------------------
// Page memory

bool SmartImageCache::managerStarted() const {
    return manager_ ? manager_->isStarted() : PaintCoreMemoryManager::isStarted();
}

void* SmartImageCache::allocatePage16K() {
    return manager_ ? manager_->allocatePage16K() : PaintCoreMemoryManager::allocatePage16K();
}

void* SmartImageCache::allocatePage64K(bool mayTakeCachedPage) {
    return manager_ ? manager_->allocatePage64K(mayTakeCachedPage, false)
                    : PaintCoreMemoryManager::allocatePage64K(mayTakeCachedPage, false);
}

void SmartImageCache::releasePage16K(void* p) {
    if (manager_)
        manager_->releasePage16K(p);
    else
        PaintCoreMemoryManager::releasePage16K(p);
}

void SmartImageCache::releasePage64K(void* p) {
    if (manager_)
        manager_->releasePage64K(p, false);
    else
        PaintCoreMemoryManager::releasePage64K(p, false);
}

// The buffer is passed separately because pageOut() has already cleared page->data by the time
// evictPage() calls this. totalBytes drops together with the release, so the two must not be
// split.
void SmartImageCache::releaseBuffer(SmartPage* page, void* buffer) {
    if (page->bytesPerPixel == 1) {
        releasePage16K(buffer);
        totalBytes -= kSmallPageBytes;
    } else {
        releasePage64K(buffer);
        totalBytes -= kBigPageBytes;
    }
}

SwapFile* SmartImageCache::swapFileFor(const SmartPage* page) {
    if (page->bytesPerPixel == 1)
        return &smallSwapFile;
    if (page->bytesPerPixel == 4)
        return &bigSwapFile;
    checkConsistency(false);
    return nullptr;
}

// Gives the page a buffer, marks it in memory and puts it at the newest end of its LRU list. The
// page must be off the swapped and locked lists, whose links are the same fields. The pixels are
// not initialised to anything useful, so the caller has to fill them.
bool SmartImageCache::allocatePageMemory(SmartPage* page) {
    page->checkSignature();
    page->data = nullptr;
    // Uniform pages waiting on the scan list are the cheapest memory to win
    // back; look at them before the maximum is reached.
    while (totalBytes > maxBytes - maxBytes / 4)
        if (!scanNextPage())
            break;
    // At the maximum, this tries to raise it by up to 16 MB; setMaxSize() then evicts pages if the
    // total is still too high.
    if (!managerStarted() && totalBytes >= maxBytes)
        adjustBudget(false, true);

    void* buffer = nullptr;
    if (page->bytesPerPixel == 1) {
        buffer = allocatePage16K();
        if (buffer) {
            // The four differing values make an unfilled buffer non-uniform. With checking on, the
            // marker fill further down replaces them.
            auto* b = static_cast<uint8_t*>(buffer);
            b[0] = 0x11;
            b[127] = 0x22;
            b[16256] = 0x33;
            b[16383] = 0x44;
            totalBytes += kSmallPageBytes;
        }
    } else if (page->bytesPerPixel == 4) {
        buffer = allocatePage64K(true);
        if (buffer) {
            auto* w = static_cast<uint32_t*>(buffer);
            w[0] = 0x11111111;
            w[127] = 0x22222222;
            w[16256] = 0x33333333;
            w[16383] = 0x44444444;
            totalBytes += kBigPageBytes;
        }
    } else {
        checkConsistency(false);
    }
    // Without memory the page cannot be made usable; it keeps its state and
    // the caller reports the failure.
    if (!buffer)
        return false;
    // Data and state are set before the page is linked, because addToLru() tests the state and the
    // list check inside it expects usable data.
    page->data = buffer;
    page->state = SmartPage::StateInMemory;
    addToLru(page);
    page->checkSignature();
    if (smartImageChecking != 0)
        markBuffer(page, 0x35, 0xff10ff10);
    checkLists();
    return true;
}

// Drops the page's pixels wherever they are, in memory or on disk. A page in either of those
// states ends as StateStorageFreed; any other state is kept, and only a leftover slot and the
// blocked flag are cleared.
void SmartImageCache::releasePageStorage(SmartPage* page) {
    page->checkSignature();
    // The pin count tells which list the shared links belong to, and so which removal is right
    // below.
    const bool onLockedList = page->pinCount > 0;
    // Freeing a pinned page is reported as an inconsistency, but the release still goes ahead.
    checkConsistency(!onLockedList && page->pinMarker != 255);
    if (page->state == SmartPage::StateInMemory) {
        if (page->bytesPerPixel == 1 || page->bytesPerPixel == 4) {
            if (smartImageChecking != 0 && page->data)
                markBuffer(page, 0xa5, 0xff1010ff);
            if (onLockedList)
                removeFromLockedList(page);
            else
                removeFromLru(page);
            removeFromScanList(page);
            if (page->data)
                releaseBuffer(page, page->data);
        } else {
            checkConsistency(false);
        }
        page->state = SmartPage::StateStorageFreed;
    } else if (page->state == SmartPage::StateSwappedOut) {
        freeSwapSlot(page);
        removeFromSwappedList(page);
        page->state = SmartPage::StateStorageFreed;
    }
    // Whatever follows (a constant, a fresh buffer, destruction), a copy
    // left on disk would be stale.
    freeSwapSlot(page);
    // blockedPageOuts counts the pages whose flag is set, so flag and counter change together here
    // and in pageOut().
    if (page->pageOutBlocked) {
        page->pageOutBlocked = 0;
        --blockedPageOuts;
    }
    page->data = nullptr;
    checkLists();
}

// Takes the page out of memory without releasing its buffer. The caller must save page->data
// beforehand, then release the buffer or pass it on, and lower totalBytes. The page must be on its
// LRU list, not the locked one. On failure it keeps its buffer and its place.
bool SmartImageCache::pageOut(SmartPage* page) {
    page->checkSignature();
    if (!checkConsistency(page->state == SmartPage::StateInMemory && page->data))
        return false;
    const bool uniform = page->bytesPerPixel == 4
                             ? Pixel::isUniformPage32(static_cast<const uint32_t*>(page->data))
                             : Pixel::isUniformPage8(static_cast<const uint8_t*>(page->data));
    if (uniform) {
        // A uniform page needs no disk space: one pixel stands for all 16384. It has to be read
        // before data is cleared.
        page->constantValue = page->bytesPerPixel == 4 ? *static_cast<const uint32_t*>(page->data)
                                                       : *static_cast<const uint8_t*>(page->data);
        removeFromLru(page);
        removeFromScanList(page);
        freeSwapSlot(page);
        if (page->pageOutBlocked) {
            page->pageOutBlocked = 0;
            --blockedPageOuts;
        }
        page->data = nullptr;
        page->state = SmartPage::StateConstant;
        return true;
    }
    // A page read back and not changed since still has a valid copy on disk.
    if (!page->swapSlot) {
        SwapFile* file = swapFileFor(page);
        if (!file)
            return false;
        SwapSlot* slot = file->newSlot();
        if (file->writePage(slot, page->data) < 0) {
            file->freeSlot(slot);
            // The flag makes findEvictable() pass over this page, so later attempts try others
            // instead of repeating the same failed write. A second failure of the same page is not
            // counted again.
            if (!page->pageOutBlocked) {
                page->pageOutBlocked = 1;
                ++blockedPageOuts;
            }
            return false;
        }
        // The slot is attached only after a successful write, so a page that has one can rely on
        // its contents.
        page->swapSlot = slot;
        if (blockedPageOuts > 0)
            unblockPageOuts();
    }
    // The page has to leave the LRU list before addToSwappedList() reuses the same links.
    removeFromLru(page);
    removeFromScanList(page);
    if (page->pageOutBlocked) {
        page->pageOutBlocked = 0;
        --blockedPageOuts;
    }
    page->state = SmartPage::StateSwappedOut;
    page->data = nullptr;
    addToSwappedList(page);
    return true;
}

// Saves the buffer pointer first, since pageOut() clears it on success.
bool SmartImageCache::evictPage(SmartPage* page) {
    void* buffer = page->data;
    if (!pageOut(page))
        return false;
    releaseBuffer(page, buffer);
    return true;
}

void SmartImageCache::unblockPageOuts() {
    // Writes work again: every page that failed may go out now.
    for (SmartPage* head : {bigNewest, smallNewest, lockedHead})
        for (SmartPage* p = head; p; p = p->lruOlder)
            p->pageOutBlocked = 0;
    blockedPageOuts = 0;
}

// Returns true at once for a page already in memory, and false for a constant or freed one, which
// has nothing to read.
bool SmartImageCache::pageIn(SmartPage* page) {
    page->checkSignature();
    if (page->state != SmartPage::StateSwappedOut)
        return page->state == SmartPage::StateInMemory;
    SwapFile* file = swapFileFor(page);
    if (!file)
        return false;
    // Unlinked before allocation, because allocatePageMemory() puts the page on the LRU list
    // through the same links. If no memory is found it goes back to the swapped list.
    removeFromSwappedList(page);
    if (!allocatePageMemory(page)) {
        addToSwappedList(page);
        return false;
    }
    // The slot stays attached after a good read, so an unchanged page can go out again without a
    // write. Code that changes the pixels must therefore free the slot, or pageOut() would keep
    // the old copy.
    const int32_t produced = file->readPage(page->swapSlot, page->data);
    if (produced != page->bufferBytes()) {
        // The bytes read are not the page: keep it swapped, with its slot,
        // rather than hand out a buffer of garbage.
        removeFromLru(page);
        removeFromScanList(page);
        releaseBuffer(page, page->data);
        page->data = nullptr;
        page->state = SmartPage::StateSwappedOut;
        addToSwappedList(page);
        checkLists();
        return false;
    }
    checkLists();
    return true;
}

// Clears the pointer after freeing, so repeated calls do nothing; releasePageStorage() depends on
// this.
void SmartImageCache::freeSwapSlot(SmartPage* page) {
    if (!page || !page->swapSlot)
        return;
    if (SwapFile* file = swapFileFor(page))
        file->freeSlot(page->swapSlot);
    page->swapSlot = nullptr;
}

// Looks at the big file first, and returns null when neither file has a write error recorded.
const SwapFile* SmartImageCache::failingSwapFile() const {
    if (bigSwapFile.writeErrorCode() != 0)
        return &bigSwapFile;
    if (smallSwapFile.writeErrorCode() != 0)
        return &smallSwapFile;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Lists

bool SmartImageCache::selectLru(const SmartPage* page, Lru& out) {
    // Hands out pointers to the count and both ends, so one set of link code serves the small and
    // the big list.
    if (page->bytesPerPixel == 1) {
        out = {&smallCount, &smallNewest, &smallOldest};
        return true;
    }
    if (page->bytesPerPixel == 4) {
        out = {&bigCount, &bigNewest, &bigOldest};
        return true;
    }
    checkConsistency(false);
    return false;
}

// Newest pages are added at one end while findEvictable() starts at the other, which gives the
// eviction order.
void SmartImageCache::addToLru(SmartPage* page) {
    page->checkSignature();
    Lru list;
    if (!selectLru(page, list))
        return;
    // A wrong state is reported, but the page is linked all the same.
    if (page->state != SmartPage::StateInMemory) {
        oxrPrintf("OXR: Error: Adding a page that's not ValidInMem\n");
        checkConsistency(false);
    }
    page->lruOlder = *list.newest;
    page->lruNewer = nullptr;
    if (*list.newest)
        (*list.newest)->lruNewer = page;
    else
        *list.oldest = page;
    *list.newest = page;
    ++*list.count;
    checkLists();
}

void SmartImageCache::removeFromLru(SmartPage* page) {
    page->checkSignature();
    Lru list;
    if (!selectLru(page, list))
        return;
    bool onList = true;
    // This branch also covers a list of one page: there is no older neighbour, so the oldest end
    // is cleared too.
    if (page == *list.newest) {
        *list.newest = page->lruOlder;
        if (*list.newest)
            (*list.newest)->lruNewer = nullptr;
        else
            *list.oldest = nullptr;
    } else if (page == *list.oldest) {
        *list.oldest = page->lruNewer;
        if (*list.oldest)
            (*list.oldest)->lruOlder = nullptr;
    } else if (page->lruOlder && page->lruNewer) {
        page->lruOlder->lruNewer = page->lruNewer;
        page->lruNewer->lruOlder = page->lruOlder;
    } else {
        // Neither an end nor between two neighbours: the page is not properly linked here, so the
        // count is left alone.
        checkConsistency(false);
        onList = false;
    }
    page->lruOlder = nullptr;
    page->lruNewer = nullptr;
    if (onList)
        --*list.count;
    checkLists();
}

// The locked and swapped lists keep only a head, but reuse the LRU links, with lruNewer pointing
// towards the head.
void SmartImageCache::addToHeadList(SmartPage*& head, int32_t& count, SmartPage* page) {
    page->checkSignature();
    page->lruOlder = head;
    page->lruNewer = nullptr;
    if (head)
        head->lruNewer = page;
    head = page;
    ++count;
}

void SmartImageCache::removeFromHeadList(SmartPage*& head, int32_t& count, SmartPage* page) {
    page->checkSignature();
    bool onList = true;
    if (page == head) {
        head = page->lruOlder;
        if (head)
            head->lruNewer = nullptr;
    } else if (!page->lruNewer && !page->lruOlder) {
        // Without neighbours and not the head, the page cannot be on this list. The last page of a
        // longer list still has lruNewer and takes the branch below.
        checkConsistency(false);
        onList = false;
    } else {
        if (page->lruNewer)
            page->lruNewer->lruOlder = page->lruOlder;
        if (page->lruOlder)
            page->lruOlder->lruNewer = page->lruNewer;
    }
    page->lruOlder = nullptr;
    page->lruNewer = nullptr;
    if (onList)
        --count;
}

void SmartImageCache::addToLockedList(SmartPage* page) {
    addToHeadList(lockedHead, lockedCount, page);
    // After a warning is printed, the next 257 additions above the threshold are only counted, and
    // the one after prints again. An addition that leaves fewer than 256 locked pages re-arms an
    // immediate warning.
    if (lockedCount > kLockedWarningCount) {
        if (lockedWarningArmed || lockedWarningsSkipped > 256) {
            oxrPrintf("OXR: WARNING -- SmartImage Locked list count = %4d, %3d\n", lockedCount,
                      lockedWarningsSkipped);
            lockedWarningArmed = false;
            lockedWarningsSkipped = 0;
        } else {
            ++lockedWarningsSkipped;
        }
    }
    if (!lockedWarningArmed && lockedCount < 256)
        lockedWarningArmed = true;
    checkLists();
}

void SmartImageCache::removeFromLockedList(SmartPage* page) {
    removeFromHeadList(lockedHead, lockedCount, page);
    checkLists();
}

void SmartImageCache::addToSwappedList(SmartPage* page) {
    addToHeadList(swappedHead, swappedCount, page);
    checkLists();
}

void SmartImageCache::removeFromSwappedList(SmartPage* page) {
    removeFromHeadList(swappedHead, swappedCount, page);
    checkLists();
}

void SmartImageCache::addToScanList(SmartPage* page) {
    // scanMarker is 0 while the page is on the list and 1 after removal, so adding a listed page
    // again does nothing.
    if (page->state == SmartPage::StateInMemory && page->scanMarker != 0) {
        page->scanMarker = 0;
        page->scanNext = scanHead;
        page->scanPrev = nullptr;
        if (scanHead)
            scanHead->scanPrev = page;
        scanHead = page;
        ++scanCount;
        scanPending = 1;
    }
    checkLists();
}

void SmartImageCache::removeFromScanList(SmartPage* page) {
    // May be called for a page that is not listed. The head test is needed because a page alone on
    // the list has no neighbours.
    if (page == scanHead || page->scanPrev || page->scanNext) {
        if (page == scanHead) {
            scanHead = page->scanNext;
            if (scanHead)
                scanHead->scanPrev = nullptr;
        } else {
            if (page->scanPrev)
                page->scanPrev->scanNext = page->scanNext;
            if (page->scanNext)
                page->scanNext->scanPrev = page->scanPrev;
        }
        --scanCount;
    }
    page->scanNext = nullptr;
    page->scanPrev = nullptr;
    page->scanMarker = 1;
    checkLists();
}

void SmartImageCache::walkList(SmartPage* start, bool olderward, int32_t expected, bool inMemory) {
    int32_t length = 0;
    // A damaged list may loop; one step past the count is enough to know.
    for (SmartPage* p = start; p && length <= expected; p = olderward ? p->lruOlder : p->lruNewer) {
        ++length;
        if (inMemory)
            checkConsistency(p->state == SmartPage::StateInMemory &&
                             p->signature == SmartPage::kAliveSignature && p->inMemoryData());
    }
    // With 3 pages expected, a list of 2 ends early and a looping one stops at 4; both fail the
    // comparison.
    checkConsistency(length == expected);
}

void SmartImageCache::checkLists() {
    // Walks the lists only in full checking mode, and stops after the first recorded failure. The
    // LRU lists are walked from both ends so that both directions of links are tested.
    if (smartImageChecking != 1 || consistencyFailure != 0)
        return;
    walkList(bigNewest, true, bigCount, true);
    walkList(bigOldest, false, bigCount, true);
    walkList(smallNewest, true, smallCount, true);
    walkList(smallOldest, false, smallCount, true);
    walkList(swappedHead, true, swappedCount, false);
    walkList(lockedHead, true, lockedCount, false);
    int32_t scanned = 0;
    for (SmartPage* p = scanHead; p && scanned <= scanCount; p = p->scanNext)
        ++scanned;
    checkConsistency(scanned == scanCount);
}

// ---------------------------------------------------------------------------
// Keeping to the maximum

SmartPage* SmartImageCache::findEvictable(SmartPage* oldest, int32_t count) {
    // Once an inconsistency is recorded the lists are not trusted, and nothing more is evicted.
    if (consistencyFailure)
        return nullptr;
    int32_t length = 0;
    for (SmartPage* p = oldest; p; p = p->lruNewer) {
        ++length;
        // Pages whose last write failed are skipped until a successful write clears their flags.
        if (p->state == SmartPage::StateInMemory && p->inMemoryData() && !p->pageOutBlocked)
            return p;
        if (length > count)
            break;
    }
    checkConsistency(length == count);
    return nullptr;
}

// Returns true when a page was examined, whether or not that freed memory. Pinned pages are passed
// over and stay listed.
bool SmartImageCache::scanNextPage() {
    SmartPage* p = scanHead;
    while (p && p->pinCount != 0)
        p = p->scanNext;
    if (!p)
        return false;
    p->tryCollapse(nullptr);
    // Each call takes one page off the list, so that a loop of calls ends.
    if (p->signature == SmartPage::kAliveSignature && (p == scanHead || p->scanPrev))
        removeFromScanList(p);
    return true;
}

void SmartImageCache::setMaxSize(uint64_t bytes) {
    if (consistencyFailure)
        return;
    // The order of the limits matters: the floor is applied after the machine's budget and so wins
    // over a smaller one, while kMaxCacheBytes has the last word.
    uint64_t size = std::min<uint64_t>(bytes, static_cast<uint64_t>(cacheBudgetMB()) * kMB);
    size = std::max<uint64_t>(size, kMinMaxBytes);
    size = std::min<uint64_t>(size, kMaxCacheBytes);
    maxBytes = size;
    while (totalBytes > maxBytes)
        if (!scanNextPage())
            break;
    // Big pages go first, oldest first, until the total is below the maximum. If that is not
    // enough, one small page at most is evicted per call.
    while (totalBytes >= maxBytes) {
        SmartPage* p = findEvictable(bigOldest, bigCount);
        if (!p)
            break;
        if (!evictPage(p))
            return; // the swap file takes nothing now
    }
    if (totalBytes >= maxBytes)
        if (SmartPage* p = findEvictable(smallOldest, smallCount))
            evictPage(p);
}

// Follows the machine's free memory, but only until the memory manager has started.
void SmartImageCache::adjustBudget(bool shrinkWhenLow, bool growCapped) {
    if (managerStarted())
        return;
    const int64_t available = availablePhysicalMemoryMB();
    uint64_t size = maxBytes;
    if (shrinkWhenLow && available < 64) {
        // Shrinks by 16 MB, then to what is in use, but not below 64 MB. A maximum of 200 MB with
        // 150 MB in use goes to 184 and then to 150.
        size = size > 16 * kMB ? size - 16 * kMB : 0;
        size = std::min(size, totalBytes);
        size = std::max<uint64_t>(size, 64 * kMB);
    } else if (available > 96) {
        // With 200 MB available, uncapped growth adds 104 MB and capped growth adds 16.
        const int64_t grow = growCapped ? std::min<int64_t>(available - 64, 16) : available - 96;
        size += static_cast<uint64_t>(grow) * kMB;
    }
    setMaxSize(size);
}

// ---------------------------------------------------------------------------
// Reclaim for the memory manager

void* SmartImageCache::takePageMemory(bool small) {
    // The lists are changed without a lock, so other threads and nested requests get null. A
    // returned buffer now belongs to the caller and is no longer counted in totalBytes.
    ReclaimScope scope(gReclaiming);
    if (scope.nested() || !isOwnerThread())
        return nullptr;
    if (small && smallCount > 0) {
        if (SmartPage* p = findEvictable(smallOldest, smallCount)) {
            void* buffer = p->data;
            if (pageOut(p)) {
                totalBytes -= kSmallPageBytes;
                return buffer;
            }
        }
    }
    // A small request that finds no small page to give up is answered with a big page's buffer.
    if (bigCount > 0) {
        if (SmartPage* p = findEvictable(bigOldest, bigCount)) {
            void* buffer = p->data;
            if (pageOut(p)) {
                totalBytes -= kBigPageBytes;
                return buffer;
            }
        }
    }
    return nullptr;
}

void* SmartImageCache::takeSmallPageMemory() {
    return takePageMemory(true);
}

void* SmartImageCache::takeBigPageMemory() {
    return takePageMemory(false);
}

// Empties the address range [lo, hi) of up to count big pages and returns the bytes vacated,
// whether the pages were moved or paged out. Only the big LRU list is walked, so pages on the
// locked list stay put.
uint64_t SmartImageCache::relocatePages(void* lo, void* hi, int32_t count) {
    ReclaimScope scope(gReclaiming);
    if (scope.nested() || !isOwnerThread() || count <= 0)
        return 0;
    const auto low = reinterpret_cast<uintptr_t>(lo);
    const auto high = reinterpret_cast<uintptr_t>(hi);
    uint64_t moved = 0;
    bool canMove = true;
    for (SmartPage* p = bigOldest; p && count > 0;) {
        // Read before pageOut(), which unlinks the page and clears its links.
        SmartPage* next = p->lruNewer;
        const auto address = reinterpret_cast<uintptr_t>(p->inMemoryData());
        if (address && address >= low && address < high) {
            void* old = p->data;
            void* fresh = canMove ? allocatePage64K(false) : nullptr;
            if (fresh) {
                std::memcpy(fresh, old, kBigPageBytes);
                // The page keeps its place in the list, and totalBytes is unchanged because one
                // buffer replaces another.
                p->data = fresh;
                releasePage64K(old);
            } else {
                // After the first failed allocation no more are tried, and the remaining pages in
                // the range are paged out instead.
                canMove = false;
                if (!pageOut(p)) {
                    p = next; // stays where it is; the block stays in use
                    continue;
                }
                totalBytes -= kBigPageBytes;
                releasePage64K(old);
            }
            moved += kBigPageBytes;
            --count;
        }
        p = next;
    }
    return moved;
}

// ---------------------------------------------------------------------------
// Scanning, statistics and exit

bool SmartImageCache::idleScan() {
    // Examines one page per call and returns true while pages remain listed, so the caller knows
    // to come back. The maximum is adjusted to free memory only once the list is empty.
    if (consistencyFailure)
        return false;
    scanNextPage();
    if (!scanHead) {
        scanPending = 0;
        adjustBudget(true, false);
    } else {
        scanPending = 1;
    }
    return scanPending != 0;
}

void SmartImageCache::printStatistics() {
    oxrPrintf("Maximum Cache Size: %llu, Hits: %lld, Misses: %lld.\n",
              static_cast<unsigned long long>(maxBytes.load()), static_cast<long long>(hits.load()),
              static_cast<long long>(misses.load()));
    oxrPrintf("In Memory Pages -- Big: %d, Small: %d, Locked: %d, Total Bytes %llu\n", bigCount,
              smallCount, lockedCount, static_cast<unsigned long long>(totalBytes));
    oxrPrintf("Dirty Pages on scan list: %d\n", scanCount);
}

void SmartImageCache::restoreAllPages() {
    // Set first so that findEvictable() returns nothing; otherwise pages just read in could be
    // pushed out again to make room for the next ones.
    consistencyFailure = 1;
    while (SmartPage* p = swappedHead) {
        if (p->state == SmartPage::StateSwappedOut) {
            // A failed read puts the page back at the head of the list, so going on would retry
            // the same page forever.
            if (!pageIn(p))
                break; // it stays swapped; its file must stay too
        } else {
            removeFromSwappedList(p);
        }
    }
    bigSwapFile.closeIfUnused();
    smallSwapFile.closeIfUnused();
}

void SmartImageCache::closeSwapFilesAtExit() {
    // Stops later evictions, which would need the files closed here.
    consistencyFailure = 1;
    bigSwapFile.close();
    smallSwapFile.close();
}

void smartImageCacheAtExit() {
    SmartImageCache* cache = gProcessCache;
    if (!cache)
        return;
    // Tested before closeSwapFilesAtExit(), which sets the flag itself. With a failure recorded,
    // files still open are kept and their paths printed.
    if (consistencyFailure == 0) {
        cache->closeSwapFilesAtExit();
        return;
    }
    for (const SwapFile* file : {&cache->bigSwapFile, &cache->smallSwapFile})
        if (file->isOpen())
            oxrPrintf("OXR: Swap file kept for examination: %s\n", file->path().c_str());
}

double SmartImageCache::hitRatio() const {
    const double found = double(static_cast<uint32_t>(hits.load(std::memory_order_relaxed)));
    const double missed = double(static_cast<uint32_t>(misses.load(std::memory_order_relaxed)));
    // With no misses the ratio is 1.0, even before the first hit, which avoids dividing zero by
    // zero. 90 hits and 10 misses give 0.9.
    return missed == 0.0 ? 1.0 : found / (found + missed);
}
