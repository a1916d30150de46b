#include "Components/PaintCore/Memory/MemoryManager.h"

#include <sys/mman.h>

#include <bit>
#include <cinttypes>
#include <condition_variable>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include "Components/Base/Utility/ktUtilThreadPool.h"
#include "Components/PaintCore/Memory/MemoryManagerPrivate.h"
#include "Components/PaintCore/Memory/PCoreMemBlockAllocator.h"
#include "Components/PaintCore/Memory/PCoreTinyBlockAllocator.h"

namespace {

using Tag = PCoreMemBlockAllocator::ListTag;
using Cache = MemoryThreadCache;
using namespace memunit;

constexpr int kLastClass = MemoryManagerConfig::kClassCount - 1;

// Units the worker that makes them ready takes and writes at a time: 2 MB of
// 64 KB units, so that it holds the manager's lock only briefly.
constexpr std::int32_t kReadyBatch = 32;

// Set only by the thread that holds a manager's lock, around the creation of
// the manager's own records, so that what those nest allocate comes from the
// C heap and never from the pools being changed.
thread_local bool tBypass = false;

// What the small path reads on every request: the cache of the manager this
// thread used last, where that manager's primary pools keep their units, and
// how many manager locks the thread holds (no cache is made or dropped inside
// one, since that takes the registry lock). Constant initialised, so reading
// it costs no guard.
struct CacheSlot {
    std::uint64_t id;
    MemoryThreadCache* cache;
};
// The chunk of a primary pool, remembered from an earlier release: a primary
// pool keeps its chunk as long as its manager lives, so a release of an
// address inside it goes to the cache without the address map, and without
// the chain of loads through map, block and pool records that the next
// request would wait for.
struct ChunkMemo {
    std::uintptr_t lo;
    std::uintptr_t span; // 0: nothing remembered
    std::uintptr_t mask; // unit size - 1
    PCoreTinyBlockAllocator* pool;
    std::int32_t index;
};
// Chunks remembered per thread, keyed by the address's 2 MB granule.
constexpr int kMemoCount = 8;
constexpr unsigned kMemoShift = 21;
struct ThreadState {
    CacheSlot front;
    std::uint32_t lockDepth;
    bool exiting;
    ChunkMemo memo[kMemoCount];
};
constinit thread_local ThreadState tState{};

inline ChunkMemo& memoFor(std::uintptr_t address) {
    return tState.memo[(address >> kMemoShift) % kMemoCount];
}

// The memos belong to the front manager: they go when it changes.
void setFront(const CacheSlot& front) {
    tState.front = front;
    for (ChunkMemo& m : tState.memo)
        m = {};
}

// The registry of every thread's caches: each manager lists the caches made
// for it. Taken before any manager or pool lock, and never inside one.
std::mutex gRegistry;
std::atomic<std::uint64_t> gNextManagerId{1};

// A thread keeps caches for this many managers at once (the program has
// one; tests make several).
constexpr int kCacheSlots = 4;
// A chained pool with fewer units out than this is served and given units
// back one at a time, so that its chunk returns as soon as it empties.
constexpr std::int32_t kSparseUnits = 4;

// The manager lock, counted per thread.
class Locked {
public:
    explicit Locked(ktThread::Mutex& mutex) : mutex_(mutex) {
        mutex_.lock();
        ++tState.lockDepth;
    }
    ~Locked() {
        --tState.lockDepth;
        mutex_.unlock();
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    ktThread::Mutex& mutex_;
};

Cache::Tally* tallyFor(Cache::Bin& bin, const PCoreTinyBlockAllocator* pool) {
    for (Cache::Tally& t : bin.tallies)
        if (t.pool.load(std::memory_order_relaxed) == pool)
            return &t;
    for (Cache::Tally& t : bin.tallies) {
        if (t.units.load(std::memory_order_relaxed) == 0) {
            t.pool.store(pool, std::memory_order_relaxed);
            return &t;
        }
    }
    return nullptr;
}

// Only the owning thread writes a tally: a plain add, published atomically.
void addTo(Cache::Tally& t, std::int32_t n) {
    t.units.store(t.units.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}

void untally(Cache::Bin& bin, const PCoreTinyBlockAllocator* pool) {
    Cache::Tally* t = &bin.tallies[0];
    if (t->pool.load(std::memory_order_relaxed) != pool)
        t = tallyFor(bin, pool);
    addTo(*t, -1);
}

// Caches this thread made; gives them back when the thread ends.
class ThreadCaches {
public:
    constexpr ThreadCaches() = default;
    ~ThreadCaches();
    CacheSlot slots[kCacheSlots]{};
};
thread_local ThreadCaches tCaches;

class BypassScope {
public:
    BypassScope() : previous_(MemoryManager::setBypass(true)) {}
    ~BypassScope() { MemoryManager::setBypass(previous_); }
    BypassScope(const BypassScope&) = delete;
    BypassScope& operator=(const BypassScope&) = delete;

private:
    bool previous_;
};

// Address space that the system backs with pages only when touched: a
// manager that reserves its 392 MB at start pays for what it uses.
// A block of 2 MB or more starts on a 2 MB boundary and asks for huge pages:
// the first touch of fresh memory then costs one fault per 2 MB instead of
// one per 4 KB (on a virtual machine about 40 us each), which made the first
// full composite or fill of a session many times slower than the next.
class MappedBlockSource final : public MemoryBlockSource {
public:
    static constexpr std::uint64_t kHugePage = std::uint64_t(2) << 20;

    void* obtain(std::uint64_t size) override {
        if (size < kHugePage || size % kHugePage != 0)
            return map(size);
        auto* p = static_cast<char*>(map(size + kHugePage));
        if (!p)
            return nullptr;
        const std::uint64_t at = reinterpret_cast<std::uintptr_t>(p);
        const std::uint64_t lead = (kHugePage - at % kHugePage) % kHugePage;
        if (lead)
            munmap(p, lead);
        if (kHugePage - lead)
            munmap(p + lead + size, kHugePage - lead);
        (void)madvise(p + lead, size, MADV_HUGEPAGE);
        return p + lead;
    }
    void give(void* block, std::uint64_t size) override { munmap(block, size); }

private:
    static void* map(std::uint64_t size) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
};

float percent(std::uint64_t part, std::uint64_t whole) {
    // An empty pool or manager shows 0 %, not the NaN of 0 / 0.
    return whole ? 100.0f * static_cast<float>(part) / static_cast<float>(whole) : 0.0f;
}

} // namespace

// The worker that makes units ready: asked when they are wanted, it makes
// them and then waits to be asked again or stopped.
class MemoryReadyPagesWorker final : public ktUtil::ThreadPool::Worker {
public:
    explicit MemoryReadyPagesWorker(MemoryManager& manager) : manager_(manager) {}
    ~MemoryReadyPagesWorker() override { end(); }

    void run() override { manager_.runReadyPages(*this); }
    void stop() override {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
    }
    /// Before each start: the first wait returns at once.
    void reset() {
        std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = false;
        asked_ = true;
        idle_ = false;
    }
    void ask() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            asked_ = true;
        }
        wake_.notify_all();
    }
    /// The worker's wait for work: false once it is to stop.
    bool awaitWork() {
        std::unique_lock<std::mutex> hold(mutex_);
        if (!asked_) {
            idle_ = true;
            wake_.notify_all();
        }
        wake_.wait(hold, [this] { return asked_ || stopping_; });
        idle_ = false;
        asked_ = false;
        return !stopping_;
    }
    bool stopping() {
        std::lock_guard<std::mutex> hold(mutex_);
        return stopping_;
    }
    /// Until the worker waits with nothing asked, or is stopped.
    void awaitIdle() {
        std::unique_lock<std::mutex> hold(mutex_);
        wake_.wait(hold, [this] { return (idle_ && !asked_) || stopping_; });
    }

private:
    MemoryManager& manager_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool asked_ = true;
    bool stopping_ = false;
    bool idle_ = false;
};

// ---------------------------------------------------------------------------
// The address map

MemoryAddressMap::MemoryAddressMap(unsigned granuleShift) : shift_(granuleShift) {
    topCount_ = std::size_t{1} << (kAddressBits - shift_ - kLeafBits);
    void* top = mmap(nullptr, topCount_ * sizeof(std::atomic<Cell*>), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // Zero-filled pages are null pointers to the atomics on this platform.
    top_ = top == MAP_FAILED ? nullptr : static_cast<std::atomic<Cell*>*>(top);
}

MemoryAddressMap::~MemoryAddressMap() {
    if (!top_)
        return;
    const std::size_t leafBytes = sizeof(Cell) << kLeafBits;
    for (std::size_t i = 0; i < topCount_; ++i)
        if (Cell* leaf = top_[i].load(std::memory_order_relaxed))
            munmap(leaf, leafBytes);
    munmap(top_, topCount_ * sizeof(std::atomic<Cell*>));
}

MemoryAddressMap::Cell* MemoryAddressMap::leafFor(std::uintptr_t granule) {
    std::atomic<Cell*>& slot = top_[granule >> kLeafBits];
    Cell* leaf = slot.load(std::memory_order_relaxed);
    if (!leaf) {
        void* mem = mmap(nullptr, sizeof(Cell) << kLeafBits, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mem == MAP_FAILED)
            return nullptr;
        leaf = static_cast<Cell*>(mem);
        slot.store(leaf, std::memory_order_release);
    }
    return leaf + (granule & kLeafMask);
}

bool MemoryAddressMap::insert(std::uintptr_t owner, const void* data, std::uint64_t size) {
    const auto lo = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t hi = lo + size;
    if (!top_ || size == 0 || hi < lo || ((hi - 1) >> kAddressBits))
        return false;
    // Every cell first, so that a failure leaves nothing entered.
    for (std::uintptr_t g = lo >> shift_; g <= (hi - 1) >> shift_; ++g) {
        Cell* cell = leafFor(g);
        if (!cell || (cell->slots[0].hi.load(std::memory_order_relaxed) &&
                      cell->slots[1].hi.load(std::memory_order_relaxed)))
            return false;
    }
    for (std::uintptr_t g = lo >> shift_; g <= (hi - 1) >> shift_; ++g) {
        Cell* cell = leafFor(g);
        Slot& s =
            cell->slots[0].hi.load(std::memory_order_relaxed) ? cell->slots[1] : cell->slots[0];
        s.owner.store(owner, std::memory_order_relaxed);
        s.hi.store(hi, std::memory_order_relaxed);
        s.lo.store(lo, std::memory_order_release);
    }
    return true;
}

bool MemoryAddressMap::insertBlock(PCoreMemBlockAllocator* block, const void* data,
                                   std::uint64_t size) {
    return insert(reinterpret_cast<std::uintptr_t>(block), data, size);
}

bool MemoryAddressMap::insertChunk(PCoreTinyBlockAllocator* pool, const void* data,
                                   std::uint64_t size) {
    return insert(reinterpret_cast<std::uintptr_t>(pool) | 1, data, size);
}

void MemoryAddressMap::erase(const void* data, std::uint64_t size) {
    const auto lo = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t hi = lo + size;
    if (!top_ || size == 0 || ((hi - 1) >> kAddressBits))
        return;
    for (std::uintptr_t g = lo >> shift_; g <= (hi - 1) >> shift_; ++g) {
        Cell* leaf = top_[g >> kLeafBits].load(std::memory_order_relaxed);
        if (!leaf)
            continue;
        for (Slot& s : leaf[g & kLeafMask].slots) {
            if (s.lo.load(std::memory_order_relaxed) != lo)
                continue;
            s.lo.store(0, std::memory_order_relaxed);
            s.hi.store(0, std::memory_order_relaxed);
            s.owner.store(0, std::memory_order_relaxed);
        }
    }
}

// ---------------------------------------------------------------------------
// The registry of the threads' caches

class MemoryCacheRegistry {
public:
    // With gRegistry held.
    static void attach(MemoryManager* m, Cache* c) {
        c->manager = m;
        c->attached = true;
        c->prev = nullptr;
        c->next = m->caches_;
        if (m->caches_)
            m->caches_->prev = c;
        m->caches_ = c;
    }
    static void detach(Cache* c) {
        if (!c->attached)
            return;
        if (c->prev)
            c->prev->next = c->next;
        else
            c->manager->caches_ = c->next;
        if (c->next)
            c->next->prev = c->prev;
        c->attached = false;
        c->manager = nullptr;
        c->prev = c->next = nullptr;
    }
    // Gives a cache back to its manager (when it still exists) and frees
    // it. With gRegistry held, so that the manager cannot go meanwhile.
    static void retire(Cache* c) {
        if (c->attached) {
            c->manager->flushCache(c);
            detach(c);
        }
        c->~Cache();
        std::free(c);
    }
    static void managerEnds(MemoryManager* m) {
        std::lock_guard<std::mutex> guard(gRegistry);
        // The owning threads find their caches detached and only free them;
        // the units die with the manager's blocks.
        while (m->caches_)
            detach(m->caches_);
    }
};

ThreadCaches::~ThreadCaches() {
    tState.exiting = true;
    setFront({});
    std::lock_guard<std::mutex> guard(gRegistry);
    for (CacheSlot& slot : slots) {
        if (slot.cache)
            MemoryCacheRegistry::retire(slot.cache);
        slot = {};
    }
}

MemoryBlockSource* MemoryBlockSource::standard() {
    // Never destroyed: the process-wide manager may grow during static
    // destruction, when operator new still runs.
    alignas(MappedBlockSource) static unsigned char storage[sizeof(MappedBlockSource)];
    static MemoryBlockSource* source = new (storage) MappedBlockSource;
    return source;
}

bool MemoryManager::setBypass(bool on) {
    const bool previous = tBypass;
    tBypass = on;
    return previous;
}

bool MemoryManager::bypass() {
    return tBypass;
}

MemoryManager::MemoryManager(const MemoryManagerConfig& config)
    : config_(config),
      source_(config.blockSource ? config.blockSource : MemoryBlockSource::standard()), lock_(true),
      id_(gNextManagerId.fetch_add(1, std::memory_order_relaxed)) {
    if (config_.slotLimit > MemoryManagerConfig::kMaxSlots || config_.slotLimit < 1)
        config_.slotLimit = MemoryManagerConfig::kMaxSlots;
    // Every class must find its reserved slots inside the slot table.
    std::int32_t reserved = 0;
    for (auto& c : config_.classes) {
        if (c.maxCount < 1)
            c.maxCount = 1;
        if (reserved + c.maxCount > config_.slotLimit)
            c.maxCount = config_.slotLimit - reserved > 0 ? config_.slotLimit - reserved : 0;
        reserved += c.maxCount;
    }

    // The tightest pool for a size, by the size's bit width: exact for unit
    // sizes that are powers of two, a first guess otherwise.
    const auto& units = config_.poolUnitSizes;
    smallLimit_ = units[MemoryManagerConfig::kPoolCount - 1];
    for (std::size_t w = 0; w < poolByWidth_.size(); ++w) {
        // The smallest size of that width.
        const std::uint64_t least = w == 0 ? 0 : (std::uint64_t{1} << (w - 1)) + 1;
        int j = 0;
        while (j < MemoryManagerConfig::kPoolCount - 1 && units[j] < least)
            ++j;
        poolByWidth_[w] = static_cast<std::uint8_t>(j);
    }
    for (int j = 0; j < MemoryManagerConfig::kPoolCount; ++j)
        unitMask_[j] = std::has_single_bit(units[j]) ? units[j] - 1 : 0;

    // Granules no larger than the smallest block or chunk.
    std::uint64_t smallest = config_.chunkSize;
    for (const auto& c : config_.classes)
        smallest = c.blockSize < smallest ? c.blockSize : smallest;
    unsigned shift = 21;
    while (shift > 12 && (std::uint64_t{1} << shift) > smallest)
        --shift;
    void* mem = std::malloc(sizeof(MemoryAddressMap));
    if (mem)
        map_ = new (mem) MemoryAddressMap(shift);
}

MemoryManager::~MemoryManager() {
    // The worker that makes units ready ends before anything it uses goes.
    if (MemoryReadyPagesWorker* worker = readyWorker_.exchange(nullptr)) {
        worker->end();
        delete worker;
    }
    std::free(ready_);
    MemoryCacheRegistry::managerEnds(this);
    Locked guard(lock_);
    for (auto& slot : pools_) {
        destroyPoolChain(slot.load(std::memory_order_relaxed));
        slot.store(nullptr, std::memory_order_relaxed);
    }
    destroyPoolChain(pagePool_);
    pagePool_ = nullptr;
    for (std::int32_t s = 0; s < slotsInUse_; ++s) {
        Block* b = slots_[s];
        if (!b)
            continue;
        source_->give(b->data(), b->size());
        b->~Block();
        std::free(b);
        slots_[s] = nullptr;
    }
    if (map_) {
        map_->~MemoryAddressMap();
        std::free(map_);
    }
}

void MemoryManager::destroyPoolChain(PCoreTinyBlockAllocator* pool) {
    while (pool) {
        PCoreTinyBlockAllocator* next = pool->successor();
        // Chunks that are lent blocks go with the blocks; the others came
        // from the C heap when no block could be had.
        if (pool->hasChunk() && !blockContaining(pool->data()))
            std::free(pool->data());
        pool->~PCoreTinyBlockAllocator();
        std::free(pool);
        pool = next;
    }
}

void MemoryManager::start() {
    Locked guard(lock_);
    if (started_.load(std::memory_order_relaxed))
        return;
    initialise();
    started_.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Records

MemoryManager::Block* MemoryManager::makeBlockRecord(void* data, std::uint64_t size) {
    BypassScope bypass;
    void* mem = std::malloc(sizeof(Block));
    if (!mem)
        return nullptr;
    try {
        return new (mem) Block(data, size, config_.bigUnitSize);
    } catch (...) {
        std::free(mem);
        return nullptr;
    }
}

MemoryManager::Block* MemoryManager::makeMappedBlock(void* data, std::uint64_t size) {
    // A block that releases could not find by address is not used at all.
    Block* b = makeBlockRecord(data, size);
    if (b && !(map_ && map_->insertBlock(b, data, size))) {
        b->~Block();
        std::free(b);
        return nullptr;
    }
    return b;
}

PCoreTinyBlockAllocator* MemoryManager::makePoolRecord(std::uint64_t chunkSize,
                                                       std::uint32_t unitSize) {
    BypassScope bypass;
    void* mem = std::malloc(sizeof(PCoreTinyBlockAllocator));
    if (!mem)
        return nullptr;
    try {
        return new (mem) PCoreTinyBlockAllocator(this, chunkSize, unitSize);
    } catch (...) {
        std::free(mem);
        return nullptr;
    }
}

PCoreTinyBlockAllocator* MemoryManager::makeChainedPool(std::uint64_t chunkSize,
                                                        std::uint32_t unitSize) {
    return makePoolRecord(chunkSize, unitSize);
}

void* MemoryManager::acquireChunk(PCoreTinyBlockAllocator* pool, std::uint64_t size,
                                  std::uint64_t& granted) {
    Locked guard(lock_);
    void* chunk = allocate(size, granted);
    if (!chunk)
        return nullptr;
    // Releases find the pool from the unit's address: through the block
    // lent whole, or through the map for memory of the C heap.
    Block* b = blockContaining(chunk);
    if (b && b->data() == chunk && b->isFrozen()) {
        b->setChunkPool(pool);
        return chunk;
    }
    if (!b && map_ && map_->insertChunk(pool, chunk, granted))
        return chunk;
    if (!b || !releaseToBlocks(chunk, false))
        std::free(chunk);
    return nullptr;
}

void MemoryManager::returnChunk(PCoreTinyBlockAllocator* /*pool*/, void* chunk,
                                std::uint64_t size) {
    Locked guard(lock_);
    if (Block* b = blockContaining(chunk)) {
        b->setChunkPool(nullptr);
        if (releaseToBlocks(chunk, false))
            return;
    }
    if (map_)
        map_->erase(chunk, size);
    std::free(chunk);
}

void MemoryManager::initialise() {
    if (!tablesReady_) {
        tablesReady_ = true;
        for (int i = 0; i < MemoryManagerConfig::kClassCount; ++i) {
            const auto& c = config_.classes[i];
            firstSlot_[i] = slotsInUse_;
            slotsInUse_ += c.maxCount;
            if (config_.reserveAtStart && c.maxCount > 0) {
                if (void* mem = source_->obtain(c.blockSize)) {
                    if (Block* b = makeMappedBlock(mem, c.blockSize)) {
                        slots_[firstSlot_[i]] = b;
                        insertAddress(b);
                        pushHead(Tag::Empty, b);
                        count_[i] = 1;
                        reservedMB_ += c.blockSize >> 20;
                    } else {
                        source_->give(mem, c.blockSize);
                    }
                }
            }
            if (count_[i] < c.maxCount)
                canGrow_ |= 1u << i;
        }
    }
    if (!pagePool_) {
        pagePool_ = makePoolRecord(config_.chunkSize, config_.pageUnitSize);
        if (pagePool_)
            pagePool_->setKeepChunk(true);
    }
    for (int j = 0; j < MemoryManagerConfig::kPoolCount; ++j) {
        if (pools_[j].load(std::memory_order_relaxed))
            continue;
        PCoreTinyBlockAllocator* pool = makePoolRecord(config_.chunkSize, config_.poolUnitSizes[j]);
        if (!pool)
            continue;
        pool->setKeepChunk(true);
        pool->setPoolIndex(j);
        pools_[j].store(pool, std::memory_order_release);
    }
}

// ---------------------------------------------------------------------------
// Lists and tables

MemoryManager::BlockList& MemoryManager::list(Tag tag) {
    switch (tag) {
    case Tag::Partial:
        return partial_;
    case Tag::Fixed:
        return fixed_;
    default:
        return empty_;
    }
}

void MemoryManager::pushHead(Tag tag, Block* block) {
    unlink(block);
    BlockList& l = list(tag);
    block->setPrev(nullptr);
    block->setNext(l.head);
    if (l.head)
        l.head->setPrev(block);
    else
        l.tail = block;
    l.head = block;
    ++l.length;
    block->setListTag(tag);
}

void MemoryManager::pushTail(Tag tag, Block* block) {
    unlink(block);
    BlockList& l = list(tag);
    block->setNext(nullptr);
    block->setPrev(l.tail);
    if (l.tail)
        l.tail->setNext(block);
    else
        l.head = block;
    l.tail = block;
    ++l.length;
    block->setListTag(tag);
}

void MemoryManager::unlink(Block* block) {
    if (block->listTag() == Tag::None)
        return;
    BlockList& l = list(block->listTag());
    if (block->prev())
        block->prev()->setNext(block->next());
    else
        l.head = block->next();
    if (block->next())
        block->next()->setPrev(block->prev());
    else
        l.tail = block->prev();
    --l.length;
    block->setPrev(nullptr);
    block->setNext(nullptr);
    block->setListTag(Tag::None);
}

void MemoryManager::insertAddress(Block* block) {
    std::int32_t i = addressCount_;
    while (i > 0 && byAddress_[i - 1]->data() > block->data()) {
        byAddress_[i] = byAddress_[i - 1];
        --i;
    }
    byAddress_[i] = block;
    ++addressCount_;
}

MemoryManager::Block* MemoryManager::blockContaining(const void* p) const {
    if (!p || addressCount_ == 0)
        return nullptr;
    const auto addr = reinterpret_cast<std::uintptr_t>(p);
    // The last block whose data starts at or below p.
    std::int32_t lo = 0, hi = addressCount_;
    while (lo < hi) {
        const std::int32_t mid = (lo + hi) / 2;
        if (reinterpret_cast<std::uintptr_t>(byAddress_[mid]->data()) <= addr)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return nullptr;
    Block* b = byAddress_[lo - 1];
    return addr - reinterpret_cast<std::uintptr_t>(b->data()) < b->size() ? b : nullptr;
}

bool MemoryManager::isEligible(const Block* block) const {
    return !block->isFixed() && !block->isFrozen() && !block->isFrozenAlloc();
}

// ---------------------------------------------------------------------------
// Growth

MemoryManager::Block* MemoryManager::growClass(int sizeClass) {
    if (reservedMB_ >= config_.growthCapMB)
        return nullptr;
    const auto& c = config_.classes[sizeClass];
    const std::int32_t slot = firstSlot_[sizeClass] + count_[sizeClass];
    if (sizeClass == kLastClass) {
        // The last class fills its reserved slots, then appends slots.
        if (slot >= slotsInUse_ && slotsInUse_ >= config_.slotLimit)
            return nullptr;
    } else if (count_[sizeClass] >= c.maxCount) {
        return nullptr;
    }
    void* mem = source_->obtain(c.blockSize);
    if (!mem)
        return nullptr;
    Block* b = makeMappedBlock(mem, c.blockSize);
    if (!b) {
        source_->give(mem, c.blockSize);
        return nullptr;
    }
    if (slot >= slotsInUse_)
        slotsInUse_ = slot + 1;
    slots_[slot] = b;
    insertAddress(b);
    pushHead(Tag::Empty, b);
    ++count_[sizeClass];
    if (count_[sizeClass] >= c.maxCount)
        canGrow_ &= ~(1u << sizeClass);
    reservedMB_ += c.blockSize >> 20;
    return b;
}

MemoryManager::Block* MemoryManager::growAnyClass() {
    for (int i = 0; i < kLastClass; ++i)
        if (canGrow_ & (1u << i))
            if (Block* b = growClass(i))
                return b;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Reclaim

MemoryReclaimer* MemoryManager::reclaimer(bool create) {
    if (!reclaimer_ && create && reclaimerFactory_) {
        BypassScope bypass;
        reclaimer_ = reclaimerFactory_();
    }
    return reclaimer_;
}

void MemoryManager::evacuateBlock(Block* block) {
    // Memory is short: units held ready would keep the block from being
    // emptied, and no more are made.
    dropReadyPagesLocked();
    // Chained pools whose units all wait in caches give their chunks back.
    recallCaches();
    block->setFrozenAlloc(true);
    if (MemoryReclaimer* r = reclaimer(true))
        r->relocatePages(block->data(), static_cast<char*>(block->data()) + block->size(),
                         block->usedCount());
    block->setFrozenAlloc(false);
}

void MemoryManager::setReclaimer(MemoryReclaimer* r) {
    Locked guard(lock_);
    reclaimer_ = r;
}

void MemoryManager::setReclaimerFactory(MemoryReclaimerFactory factory) {
    Locked guard(lock_);
    reclaimerFactory_ = factory;
}

bool MemoryManager::pageOutAll() {
    if (!isStarted())
        return true;
    recallCaches();
    Locked guard(lock_);
    if (!reclaimer(false))
        return true;
    for (std::int32_t s = 0; s < slotsInUse_; ++s) {
        Block* b = slots_[s];
        if (!b || !isEligible(b))
            continue;
        evacuateBlock(b);
        if (b->usedCount() > 0)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// General allocation

MemoryManager::Block* MemoryManager::firstEmptyOfSize(std::uint64_t size) const {
    for (Block* b = empty_.head; b; b = b->next())
        if (b->size() == size && isEligible(b))
            return b;
    return nullptr;
}

void* MemoryManager::lendWhole(Block* block, std::uint64_t& grantedSize) {
    unlink(block);
    block->setFrozen(true);
    if (current_ == block)
        current_ = nullptr;
    grantedSize = block->size();
    return block->data();
}

MemoryManager::Block* MemoryManager::findEmptyBlock(int sizeClass) {
    const std::int32_t first = firstSlot_[sizeClass];
    const std::int32_t end = first + count_[sizeClass];
    Block* least = nullptr;
    for (std::int32_t s = first; s < end; ++s) {
        Block* b = slots_[s];
        if (!b || !isEligible(b))
            continue;
        if (b->usedCount() == 0)
            return b;
        if (!least || b->usedCount() < least->usedCount())
            least = b;
    }
    if (count_[sizeClass] < config_.classes[sizeClass].maxCount)
        if (Block* b = growClass(sizeClass))
            return b;
    if (least) {
        evacuateBlock(least);
        if (least->usedCount() == 0 && isEligible(least))
            return least;
    }
    if (sizeClass == kLastClass) {
        Block* b = firstEmptyOfSize(config_.classes[kLastClass].blockSize);
        return b ? b : growClass(kLastClass);
    }
    for (std::int32_t s = first; s < end; ++s) {
        Block* b = slots_[s];
        if (!b || !isEligible(b))
            continue;
        evacuateBlock(b);
        if (b->usedCount() == 0 && isEligible(b))
            return b;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The threads' caches

MemoryThreadCache* MemoryManager::threadCache() {
    if (tState.front.id == id_)
        return tState.front.cache;
    return findThreadCache();
}

MemoryThreadCache* MemoryManager::findThreadCache() {
    // No cache is made inside a manager lock (the registry lock comes
    // first), nor once the thread has given its caches back.
    if (tState.exiting || tState.lockDepth > 0)
        return nullptr;
    CacheSlot* slots = tCaches.slots;
    for (int i = 0; i < kCacheSlots; ++i) {
        if (slots[i].id != id_)
            continue;
        const CacheSlot found = slots[i];
        for (int k = i; k > 0; --k)
            slots[k] = slots[k - 1];
        slots[0] = found;
        setFront(found);
        return found.cache;
    }
    void* mem = std::malloc(sizeof(Cache));
    if (!mem)
        return nullptr;
    Cache* cache = new (mem) Cache;
    cache->managerId = id_;
    cache->epoch = flushEpoch_.load(std::memory_order_relaxed);
    // How many units wait per pool: enough for a burst of 64 requests of
    // up to 64 KB; larger units are not cached.
    for (int j = 0; j < MemoryManagerConfig::kPoolCount; ++j) {
        const std::uint32_t unit = config_.poolUnitSizes[j];
        if (unit < 2 * sizeof(void*) || unit > 65536)
            continue;
        cache->bins[j].limit = unit <= 1024 ? 256 : unit <= 4096 ? 128 : 64;
        cache->bins[j].refill = cache->bins[j].limit / 4;
    }
    {
        std::lock_guard<std::mutex> guard(gRegistry);
        // The least recently used slot makes room.
        if (Cache* old = slots[kCacheSlots - 1].cache)
            MemoryCacheRegistry::retire(old);
        MemoryCacheRegistry::attach(this, cache);
    }
    for (int k = kCacheSlots - 1; k > 0; --k)
        slots[k] = slots[k - 1];
    slots[0] = {id_, cache};
    setFront(slots[0]);
    return cache;
}

void* MemoryManager::allocateCached(MemoryThreadCache* cache, int pool) {
    if (cache->epoch != flushEpoch_.load(std::memory_order_relaxed)) {
        cache->epoch = flushEpoch_.load(std::memory_order_relaxed);
        flushCache(cache);
    }
    Cache::Bin& bin = cache->bins[pool];
    void* unit = bin.head;
    if (!unit)
        return refillCache(cache, pool);
    bin.head = linkOf(unit);
    --bin.count;
    untally(bin, tagOf(unit));
    clearMark(unit);
    return unit;
}

void* MemoryManager::refillCache(MemoryThreadCache* cache, int pool) {
    Cache::Bin& bin = cache->bins[pool];
    PCoreTinyBlockAllocator* head = pools_[pool].load(std::memory_order_acquire);
    PCoreTinyBlockAllocator::Batch batch = head->takeUnits(bin.refill, kSparseUnits);
    if (batch.single)
        return batch.single;
    if (!batch.head)
        return nullptr; // the chain needs a chunk
    void* unit = batch.head;
    void* rest = linkOf(unit);
    // Units of a record the bin cannot tally go straight back.
    void* refused = nullptr;
    for (void* u = rest; u;) {
        void* next = linkOf(u);
        if (Cache::Tally* t = tallyFor(bin, tagOf(u))) {
            addTo(*t, 1);
            setLink(u, bin.head);
            bin.head = u;
            ++bin.count;
        } else {
            setLink(u, refused);
            refused = u;
        }
        u = next;
    }
    if (refused)
        head->giveUnits(refused);
    clearMark(unit);
    return unit;
}

bool MemoryManager::releaseCached(MemoryThreadCache* cache, int pool,
                                  PCoreTinyBlockAllocator* owner, void* p) {
    if (cache->epoch != flushEpoch_.load(std::memory_order_relaxed)) {
        cache->epoch = flushEpoch_.load(std::memory_order_relaxed);
        flushCache(cache);
    }
    Cache::Bin& bin = cache->bins[pool];
    if (bin.count >= bin.limit)
        flushBin(cache, pool, bin.limit / 2);
    Cache::Tally* t = &bin.tallies[0];
    if (t->pool.load(std::memory_order_relaxed) != owner) {
        t = tallyFor(bin, owner);
        if (!t)
            return false;
    }
    setLink(p, bin.head);
    setTag(p, owner);
    bin.head = p;
    ++bin.count;
    addTo(*t, 1);
    return true;
}

void MemoryManager::flushBin(MemoryThreadCache* cache, int pool, std::int32_t units) {
    Cache::Bin& bin = cache->bins[pool];
    if (!bin.head || units <= 0)
        return;
    void* first = bin.head;
    void* last = first;
    untally(bin, tagOf(last));
    std::int32_t n = 1;
    while (n < units && linkOf(last)) {
        last = linkOf(last);
        untally(bin, tagOf(last));
        ++n;
    }
    bin.head = linkOf(last);
    bin.count -= n;
    setLink(last, nullptr);
    pools_[pool].load(std::memory_order_acquire)->giveUnits(first);
}

void MemoryManager::flushCache(MemoryThreadCache* cache) {
    for (int j = 0; j < MemoryManagerConfig::kPoolCount; ++j) {
        Cache::Bin& bin = cache->bins[j];
        if (!bin.head)
            continue;
        void* head = bin.head;
        bin.head = nullptr;
        bin.count = 0;
        pools_[j].load(std::memory_order_acquire)->giveUnits(head);
        for (Cache::Tally& t : bin.tallies)
            t.units.store(0, std::memory_order_relaxed);
    }
}

void MemoryManager::recallCaches() {
    const std::uint32_t epoch = flushEpoch_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (tState.front.id == id_) {
        tState.front.cache->epoch = epoch;
        flushCache(tState.front.cache);
    }
}

int MemoryManager::snapshotCached(CachedTally* out, int max) const {
    int n = 0;
    std::lock_guard<std::mutex> guard(gRegistry);
    for (const Cache* c = caches_; c; c = c->next) {
        for (const Cache::Bin& bin : c->bins) {
            for (const Cache::Tally& t : bin.tallies) {
                const std::int32_t units = t.units.load(std::memory_order_relaxed);
                const PCoreTinyBlockAllocator* pool = t.pool.load(std::memory_order_relaxed);
                if (units <= 0 || !pool)
                    continue;
                int k = 0;
                while (k < n && out[k].pool != pool)
                    ++k;
                if (k == n) {
                    if (n == max)
                        continue;
                    out[n++] = {pool, 0};
                }
                out[k].units += units;
            }
        }
    }
    return n;
}

std::int32_t MemoryManager::cachedUnitsOf(const PCoreTinyBlockAllocator* pool) const {
    std::int32_t units = 0;
    std::lock_guard<std::mutex> guard(gRegistry);
    for (const Cache* c = caches_; c; c = c->next)
        for (const Cache::Bin& bin : c->bins)
            for (const Cache::Tally& t : bin.tallies)
                if (t.pool.load(std::memory_order_relaxed) == pool)
                    units += t.units.load(std::memory_order_relaxed);
    return units;
}

// ---------------------------------------------------------------------------
// General allocation

void* MemoryManager::allocateFromPools(std::uint64_t size) {
    const auto& units = config_.poolUnitSizes;
    const unsigned width = static_cast<unsigned>(std::bit_width(size ? size - 1 : 0));
    int j = poolByWidth_[width];
    while (units[j] < size)
        ++j;
    // The tightest pool first, then the larger ones.
    for (; j < MemoryManagerConfig::kPoolCount; ++j) {
        PCoreTinyBlockAllocator* pool = pools_[j].load(std::memory_order_acquire);
        if (!pool) {
            Locked guard(lock_);
            initialise();
            pool = pools_[j].load(std::memory_order_acquire);
            if (!pool)
                continue;
        }
        if (units[j] <= 65536 && units[j] >= 2 * sizeof(void*)) {
            if (Cache* cache = threadCache())
                if (void* p = allocateCached(cache, j))
                    return p;
        }
        if (void* p = pool->allocate())
            return p;
    }
    return nullptr;
}

// The common case, kept short: a unit waiting in this thread's cache. A
// cache exists only for a started manager.
inline void* MemoryManager::popCached(std::uint64_t size) {
    if (size >= smallLimit_ || tState.front.id != id_)
        return nullptr;
    const auto& units = config_.poolUnitSizes;
    int j = poolByWidth_[static_cast<unsigned>(std::bit_width(size ? size - 1 : 0))];
    while (units[j] < size)
        ++j;
    Cache::Bin& bin = tState.front.cache->bins[j];
    void* unit = bin.head;
    if (unit) {
        bin.head = linkOf(unit);
        --bin.count;
        const PCoreTinyBlockAllocator* owner = tagOf(unit);
        Cache::Tally& t = bin.tallies[0];
        if (t.pool.load(std::memory_order_relaxed) == owner)
            addTo(t, -1);
        else
            untally(bin, owner);
        clearMark(unit);
    }
    return unit;
}

void* MemoryManager::allocate(std::uint64_t size) {
    if (void* unit = popCached(size))
        return unit;
    std::uint64_t granted = 0;
    return allocate(size, granted);
}

void* MemoryManager::allocate(std::uint64_t size, std::uint64_t& grantedSize) {
    grantedSize = size;
    if (void* unit = popCached(size))
        return unit;
    if (!isStarted())
        return std::malloc(size);
    if (size < smallLimit_)
        if (void* p = allocateFromPools(size))
            return p;
    Locked guard(lock_);
    initialise();

    if (size > config_.classes[0].blockSize)
        return std::malloc(size);

    const std::uint64_t smallest = config_.classes[kLastClass].blockSize;
    if (size == smallest) {
        Block* b = firstEmptyOfSize(smallest);
        if (!b)
            b = growClass(kLastClass);
        if (b)
            return lendWhole(b, grantedSize);
    }

    int start = kLastClass;
    while (start > 0 && config_.classes[start].blockSize < size)
        --start;
    for (int i = start; i >= 0; --i) {
        Block* b = findEmptyBlock(i);
        if (!b)
            continue;
        // A block more than five times the request would be wasted on it.
        if (b->size() != smallest && b->size() > 5 * size)
            break;
        return lendWhole(b, grantedSize);
    }
    if (size <= smallest)
        if (Block* b = growClass(kLastClass))
            return lendWhole(b, grantedSize);
    return std::malloc(size);
}

void* MemoryManager::reallocate(void* p, std::uint64_t size) {
    if (!isStarted())
        return std::realloc(p, size);
    if (!p)
        return allocate(size);
    const std::uint64_t n = blockSizeOf(p);
    if (n == 0)
        return std::realloc(p, size);
    if (n >= size)
        return p;
    void* q = allocate(size);
    if (!q)
        return nullptr;
    std::memcpy(q, p, n);
    release(p);
    return q;
}

// ---------------------------------------------------------------------------
// Release

inline bool MemoryManager::pushCached(int pool, PCoreTinyBlockAllocator* owner, void* p) {
    Cache* cache = tState.front.cache;
    Cache::Bin& bin = cache->bins[pool];
    Cache::Tally& t = bin.tallies[0];
    if (bin.count >= bin.limit || t.pool.load(std::memory_order_relaxed) != owner ||
        cache->epoch != flushEpoch_.load(std::memory_order_relaxed))
        return false;
    setLink(p, bin.head);
    setTag(p, owner);
    bin.head = p;
    ++bin.count;
    addTo(t, 1);
    return true;
}

MemoryManager::Release MemoryManager::tryRelease(void* p) {
    // The common case, kept short: a unit of a primary pool whose chunk this
    // thread has seen goes into its cache, which has room and already counts
    // units of that pool.
    // A unit that is marked free is refused on every path: taken twice, it
    // would be handed to two owners.
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    if (tState.front.id == id_) {
        const ChunkMemo& m = memoFor(address);
        const std::uintptr_t offset = address - m.lo;
        if (offset < m.span && (offset & m.mask) == 0) {
            if (m.mask + 1 >= kMarkedUnitSize && isMarkedFree(p, m.pool))
                return Release::Refused;
            if (pushCached(m.index, m.pool, p))
                return Release::Taken;
        }
    }

    // The address says who holds p: a small pool's chunk (a block lent to
    // the pool whole, or memory of the C heap), a big block, or nobody.
    const MemoryAddressMap::Hit hit = map_ ? map_->find(p) : MemoryAddressMap::Hit{};
    PCoreTinyBlockAllocator* pool = hit.pool;
    if (!pool && hit.block)
        pool = hit.block->chunkPool();

    // A unit of a primary pool: its chunk is remembered for the next time.
    if (pool && tState.front.id == id_ && pool->chainHead() == pool && pool->keepChunk()) {
        const int j = pool->poolIndex();
        const std::uintptr_t offset = address - hit.base;
        if (j >= 0 && unitMask_[j] && (offset & unitMask_[j]) == 0) {
            const std::uint64_t span = hit.block ? hit.block->size() : pool->size();
            if (offset < span)
                memoFor(address) = {hit.base, span, unitMask_[j], pool, j};
            if (unitMask_[j] + 1 >= kMarkedUnitSize && isMarkedFree(p, pool))
                return Release::Refused;
            if (pushCached(j, pool, p))
                return Release::Taken;
        }
    }

    if (!p)
        return Release::Foreign;
    if (!isStarted()) {
        std::free(p);
        return Release::Taken;
    }
    if (pool && pool->poolIndex() >= 0)
        return releaseToPool(pool, hit.base, p) ? Release::Taken : Release::Refused;
    if (!hit.block && !pool)
        return Release::Foreign;
    Locked guard(lock_);
    // Whatever is refused below lies inside the manager's memory (an address
    // inside a unit, a unit already free): it is not taken back, and the
    // caller learns from holds() that it must not hand it to free().
    // A page of the page pool goes back to the page pool, even the first
    // one of its chunk, whose address is also the block's.
    if (pool)
        return pagePool_ && pagePool_->release(p) ? Release::Taken : Release::Refused;
    return releaseToBlocks(p, false) ? Release::Taken : Release::Refused;
}

bool MemoryManager::release(void* p) {
    return tryRelease(p) == Release::Taken;
}

bool MemoryManager::holds(const void* p) const {
    if (!p || !map_)
        return false;
    const MemoryAddressMap::Hit hit = map_->find(p);
    return hit.pool || hit.block;
}

bool MemoryManager::releaseToPool(PCoreTinyBlockAllocator* pool, std::uintptr_t base, void* p) {
    const int j = pool->poolIndex();
    const std::uint32_t unit = pool->unitSize();
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) - base;
    const bool unitStart = unitMask_[j] ? (offset & unitMask_[j]) == 0 : offset % unit == 0;
    PCoreTinyBlockAllocator* head = pool->chainHead();
    // A chained pool that is nearly empty takes its units back itself, so
    // that it can give its chunk back as soon as it empties; anything that
    // is not the start of a unit is left to the pool to judge.
    if (unitStart && (pool == head || pool->outstanding() > kSparseUnits) && unit <= 65536 &&
        unit >= 2 * sizeof(void*)) {
        if (isMarkedFree(p, pool))
            return false;
        if (Cache* cache = threadCache())
            if (releaseCached(cache, j, pool, p))
                return true;
    }
    // The pool judges everything else: an address inside a unit or a unit
    // already free is refused.
    return head->release(p);
}

bool MemoryManager::holdsLocked(const void* p) const {
    if (!map_)
        return false;
    const MemoryAddressMap::Hit hit = map_->find(p);
    return hit.pool || hit.block;
}

bool MemoryManager::releaseToBlocks(void* p, bool fixed) {
    if (current_ && releaseInBlock(current_, p, fixed))
        return true;
    Block* b = blockContaining(p);
    return b && releaseInBlock(b, p, fixed);
}

bool MemoryManager::releaseInBlock(Block* block, void* p, bool /*fixed*/) {
    // The block's own mark decides: a fixed unit served from an ordinary
    // block under memory pressure comes back as an ordinary unit.
    if (block->isFrozen()) {
        if (p != block->data())
            return false;
        block->setFrozen(false);
        pushHead(Tag::Empty, block);
        current_ = nullptr;
        return true;
    }
    if (!block->release(p))
        return false;
    if (block->isFixed()) {
        if (block->usedCount() > 0) {
            pushHead(Tag::Fixed, block);
        } else if (freezeCount_ == 0) {
            block->setFixed(false);
            pushHead(Tag::Empty, block);
            current_ = nullptr;
        }
        return true;
    }
    if (block->usedCount() == 0) {
        pushHead(Tag::Empty, block);
        current_ = nullptr;
    } else if (block->freeCount() == 1) {
        pushHead(Tag::Partial, block);
        current_ = block;
    }
    return true;
}

std::uint64_t MemoryManager::blockSizeOf(const void* p) const {
    if (!p || !isStarted() || !map_)
        return 0;
    const MemoryAddressMap::Hit hit = map_->find(p);
    const PCoreTinyBlockAllocator* pool = hit.pool;
    if (!pool && hit.block)
        pool = hit.block->chunkPool();
    if (pool && pool->poolIndex() >= 0)
        return pool->unitSize();
    // A page of the page pool answers with the size of its block, or 0 on
    // the C heap.
    return hit.block ? hit.block->size() : 0;
}

MemoryManager::Holder MemoryManager::holderOf(const void* p) const {
    if (!p || !isStarted() || !map_)
        return Holder::None;
    Locked guard(lock_);
    const MemoryAddressMap::Hit hit = map_->find(p);
    const PCoreTinyBlockAllocator* pool = hit.pool;
    if (!pool && hit.block)
        pool = hit.block->chunkPool();
    if (pool)
        return pool->poolIndex() >= 0 ? Holder::Pool : Holder::PagePool;
    if (hit.block)
        return hit.block->isFrozen() ? Holder::WholeBlock : Holder::BlockUnit;
    return Holder::None;
}

// ---------------------------------------------------------------------------
// Page memory

void* MemoryManager::allocatePage64K(bool mayTakeCachedPage, bool fixed) {
    if (!isStarted())
        return std::malloc(config_.bigUnitSize);
    Locked guard(lock_);
    initialise();
    // Fixed units keep to blocks of their own; the others take the units
    // held ready first once they are served (the system has backed them
    // already), and before any cached page is pushed out for them.
    const bool held = readyCount_ > 0;
    if (held && !fixed && readyServed_)
        return ready_[--readyCount_];
    void* unit = allocatePage64KLocked(held ? false : mayTakeCachedPage, fixed);
    if (unit || !held)
        return unit;
    if (!fixed)
        return ready_[--readyCount_];
    // A fixed unit found no memory: the held units stand in the way.
    dropReadyPagesLocked();
    return allocatePage64KLocked(mayTakeCachedPage, fixed);
}

void* MemoryManager::allocatePage64KLocked(bool mayTakeCachedPage, bool fixed) {
    if (fixed) {
        if (Block* head = fixed_.head) {
            if (void* unit = head->allocate()) {
                if (head->freeCount() == 0 && fixed_.length > 1)
                    pushTail(Tag::Fixed, head);
                return unit;
            }
        }
        Block* chosen = nullptr;
        for (Block* b = empty_.tail; b && !chosen; b = b->prev())
            if (!b->isFrozenAlloc() && !b->isFrozen())
                chosen = b;
        if (!chosen && count_[kLastClass] >= config_.fixedGrowAnyThreshold && canGrow_)
            chosen = growAnyClass();
        if (!chosen)
            chosen = growClass(kLastClass);
        // Last resort: empty an ordinary block. The first slot's block is
        // never evacuated for a fixed unit.
        for (std::int32_t s = 1; s < slotsInUse_ && !chosen; ++s) {
            Block* b = slots_[s];
            if (!b || !isEligible(b))
                continue;
            if (b->usedCount() > 0)
                evacuateBlock(b);
            if (b->usedCount() == 0 && isEligible(b))
                chosen = b;
        }
        if (chosen) {
            if (chosen == current_)
                current_ = nullptr;
            chosen->setFixed(true);
            pushHead(Tag::Fixed, chosen);
            if (void* unit = chosen->allocate())
                return unit;
        }
        // No block for fixed use: serve it as an ordinary unit.
    }

    for (Block* b = partial_.head; b; b = b->next()) {
        if (b->isFrozenAlloc())
            continue;
        if (void* unit = b->allocate()) {
            if (b->freeCount() == 0)
                unlink(b);
            return unit;
        }
    }
    for (Block* b = empty_.tail; b; b = b->prev()) {
        if (b->isFrozenAlloc() || b->isFrozen() || b->freeCount() == 0)
            continue;
        void* unit = b->allocate();
        if (b->freeCount() > 0)
            pushHead(Tag::Partial, b);
        else
            unlink(b);
        return unit;
    }
    Block* grown = canGrow_ ? growAnyClass() : nullptr;
    if (!grown)
        grown = growClass(kLastClass);
    current_ = grown;
    if (current_ && !current_->isFrozenAlloc() && !current_->isFrozen()) {
        if (current_->usedCount() == 0)
            unlink(current_);
        if (void* unit = current_->allocate()) {
            if (current_->usedCount() == 1 && current_->freeCount() > 0)
                pushHead(Tag::Partial, current_);
            return unit;
        }
    }
    current_ = nullptr;
    if (!mayTakeCachedPage)
        return nullptr;
    MemoryReclaimer* r = reclaimer(false);
    return r ? r->takeBigPageMemory() : nullptr;
}

void MemoryManager::releasePage64K(void* p, bool fixed) {
    if (!isStarted()) {
        std::free(p);
        return;
    }
    Locked guard(lock_);
    // A block lent whole to a small pool as its chunk goes back only
    // through its pool: a 64 KB unit never starts one, and a stray address
    // there must not unfreeze the pool's chunk under it.
    if (map_) {
        const MemoryAddressMap::Hit hit = map_->find(p);
        if (hit.pool || (hit.block && hit.block->chunkPool()))
            return;
    }
    if (!releaseToBlocks(p, fixed) && !holdsLocked(p))
        std::free(p);
}

void* MemoryManager::allocatePage16K() {
    if (!isStarted())
        return std::malloc(config_.pageUnitSize);
    Locked guard(lock_);
    initialise();
    if (pagePool_)
        if (void* page = pagePool_->allocate())
            return page;
    MemoryReclaimer* r = reclaimer(false);
    if (!r)
        return nullptr;
    if (void* page = r->takeSmallPageMemory())
        return page;
    return r->takeBigPageMemory();
}

void MemoryManager::releasePage16K(void* p) {
    if (!isStarted()) {
        std::free(p);
        return;
    }
    Locked guard(lock_);
    // A page in a pool's chunk goes back to the page pool or nowhere (a
    // page given back twice is refused there): the first page of a chunk
    // shares its address with the block, which must stay lent to the pool.
    if (map_) {
        const MemoryAddressMap::Hit hit = map_->find(p);
        const PCoreTinyBlockAllocator* pool = hit.pool    ? hit.pool
                                              : hit.block ? hit.block->chunkPool()
                                                          : nullptr;
        if (pool) {
            if (pagePool_ && pool->poolIndex() < 0)
                (void)pagePool_->release(p);
            return;
        }
    }
    // A page handed over from a 64 KB cached page lives in a big block.
    if (releaseToBlocks(p, false) || holdsLocked(p))
        return;
    std::free(p);
}

// ---------------------------------------------------------------------------
// Units held ready

void MemoryManager::runReadyPages(MemoryReadyPagesWorker& worker) {
    void* batch[kReadyBatch];
    const std::uint32_t unitSize = config_.bigUnitSize;
    while (worker.awaitWork()) {
        while (!worker.stopping()) {
            std::int32_t n = 0;
            {
                Locked guard(lock_);
                // Taken as an ordinary request would take them, never
                // pushing a cached page out for them.
                while (n < kReadyBatch && readyCount_ + n < readyTarget_) {
                    void* unit = allocatePage64KLocked(false, false);
                    if (!unit)
                        break;
                    batch[n++] = unit;
                }
            }
            if (n == 0)
                break;
            // One write to each 4 KB makes the system back the unit; the
            // unit is the worker's alone until it is held ready.
            for (std::int32_t i = 0; i < n; ++i) {
                auto* bytes = static_cast<volatile unsigned char*>(batch[i]);
                for (std::uint32_t at = 0; at < unitSize; at += 4096)
                    bytes[at] = 0;
            }
            Locked guard(lock_);
            std::int32_t i = 0;
            for (; i < n && readyCount_ < readyTarget_; ++i)
                ready_[readyCount_++] = batch[i];
            // No longer wanted: the target fell, or memory ran short.
            for (; i < n; ++i)
                releaseToBlocks(batch[i], false);
        }
    }
}

void MemoryManager::keepPagesReady(std::uint64_t bytes) {
    if (!isStarted())
        return;
    // At most a quarter of what the manager may reserve is held aside, so
    // that the burst it is made for still finds blocks of its own.
    const std::uint64_t most = (config_.growthCapMB << 20) / 4;
    const std::uint64_t units = (bytes < most ? bytes : most) / config_.bigUnitSize;
    if (units == 0) {
        releaseReadyPages();
        return;
    }
    std::lock_guard<std::mutex> control(readyControl_);
    {
        Locked guard(lock_);
        const std::int32_t target =
            units > std::uint64_t(INT32_MAX / 2) ? INT32_MAX / 2 : std::int32_t(units);
        if (target > readyCapacity_) {
            // The list lives on the C heap, beside the manager's records.
            void* grown = std::realloc(ready_, std::size_t(target) * sizeof(void*));
            if (!grown)
                return;
            ready_ = static_cast<void**>(grown);
            readyCapacity_ = target;
        }
        readyTarget_ = target;
        readyServed_ = false;
        // A smaller target gives back what it no longer wants.
        while (readyCount_ > readyTarget_)
            releaseToBlocks(ready_[--readyCount_], false);
    }
    MemoryReadyPagesWorker* worker = readyWorker_.load(std::memory_order_acquire);
    if (!worker) {
        BypassScope bypass;
        worker = new (std::nothrow) MemoryReadyPagesWorker(*this);
        if (!worker)
            return;
        readyWorker_.store(worker, std::memory_order_release);
    }
    if (worker->isStarted()) {
        worker->ask();
        return;
    }
    worker->reset();
    if (ktUtil::ThreadPool::background().startWorker(*worker).code() != 0) {
        Locked guard(lock_);
        readyTarget_ = 0;
    }
}

void MemoryManager::serveReadyPages() {
    if (!isStarted())
        return;
    std::lock_guard<std::mutex> control(readyControl_);
    {
        Locked guard(lock_);
        readyTarget_ = 0;
        readyServed_ = true;
    }
    if (MemoryReadyPagesWorker* worker = readyWorker_.load(std::memory_order_acquire))
        worker->end();
}

void MemoryManager::releaseReadyPages() {
    if (!isStarted())
        return;
    std::lock_guard<std::mutex> control(readyControl_);
    {
        Locked guard(lock_);
        readyTarget_ = 0;
    }
    if (MemoryReadyPagesWorker* worker = readyWorker_.load(std::memory_order_acquire))
        worker->end();
    Locked guard(lock_);
    dropReadyPagesLocked();
}

void MemoryManager::dropReadyPagesLocked() {
    readyTarget_ = 0;
    readyServed_ = false;
    while (readyCount_ > 0)
        releaseToBlocks(ready_[--readyCount_], false);
}

std::uint64_t MemoryManager::readyPageBytes() const {
    if (!isStarted())
        return 0;
    Locked guard(lock_);
    return static_cast<std::uint64_t>(readyCount_) * config_.bigUnitSize;
}

std::uint64_t MemoryManager::waitForReadyPages() {
    if (!isStarted())
        return 0;
    {
        std::lock_guard<std::mutex> control(readyControl_);
        MemoryReadyPagesWorker* worker = readyWorker_.load(std::memory_order_acquire);
        if (worker && worker->isStarted())
            worker->awaitIdle();
    }
    return readyPageBytes();
}

// ---------------------------------------------------------------------------
// Freezing and statistics

void MemoryManager::freeze() {
    if (!isStarted())
        return;
    recallCaches();
    Locked guard(lock_);
    ++freezeCount_;
}

void MemoryManager::unfreeze() {
    if (!isStarted())
        return;
    Locked guard(lock_);
    if (freezeCount_ == 0)
        return;
    if (--freezeCount_ > 0)
        return;
    for (Block* b = fixed_.head; b;) {
        Block* next = b->next();
        if (b->usedCount() == 0) {
            b->setFixed(false);
            pushTail(Tag::Empty, b);
        }
        b = next;
    }
}

std::int32_t MemoryManager::freezeCount() const {
    Locked guard(lock_);
    return freezeCount_;
}

std::uint64_t MemoryManager::getUsedBytes() const {
    if (!isStarted())
        return 0;
    Locked guard(lock_);
    std::uint64_t used = 0;
    for (std::int32_t s = 0; s < slotsInUse_; ++s)
        if (const Block* b = slots_[s]; b && !b->isFrozen())
            used += static_cast<std::uint64_t>(b->usedCount()) * b->unitSize();
    return used - static_cast<std::uint64_t>(readyCount_) * config_.bigUnitSize;
}

void MemoryManager::dumpStatistics(std::FILE* out) {
    if (!isStarted()) {
        std::fputs("\nPaint Core Memory Manager doesn't startup!\n", out);
        return;
    }
    // This thread's cache goes back now, the others' at their next request;
    // what still waits in them counts as free. Read before the manager's
    // lock, which the registry's lock must precede.
    recallCaches();
    constexpr int kMaxTallies = 256;
    CachedTally cachedUnits[kMaxTallies];
    const int cachedCount = snapshotCached(cachedUnits, kMaxTallies);
    Locked guard(lock_);
    static const char kDashes[] = "\n------------------------------------------------\n";

    std::fputs(kDashes, out);
    std::fprintf(out, "Big allocator count: %d.\n", slotsInUse_);
    std::fputs("#: TSize(M)-ESize-ACount\n", out);
    std::uint64_t total = 0, used = 0;
    int fixedCount = 0;
    for (std::int32_t j = 0; j < slotsInUse_; ++j) {
        const Block* b = slots_[j];
        if (!b) {
            int c = kLastClass;
            while (c > 0 && firstSlot_[c] > j)
                --c;
            std::fprintf(out, "%d: %ud------\n", j,
                         static_cast<unsigned>(config_.classes[c].blockSize >> 20));
            continue;
        }
        std::fprintf(out, "%d: %ld-", j, static_cast<long>(b->size() >> 20));
        total += b->size();
        if (b->isFrozen()) {
            std::fputs("*Frozen\n", out);
            used += b->size();
        } else if (b->isFixed()) {
            std::fputs("#Fixed\n", out);
            ++fixedCount;
            used += b->size();
        } else if (b->isFrozenAlloc()) {
            std::fputs("*frozenAlloc\n", out);
            used += b->size();
        } else if (b->freeCount() > 0) {
            std::fprintf(out, "%ld-%d/%d\n", static_cast<long>(b->unitSize()), b->usedCount(),
                         b->usedCount() + b->freeCount());
            used += static_cast<std::uint64_t>(b->usedCount()) * b->unitSize();
        } else {
            std::fputs("@(Free=0)\n", out);
            used += b->size();
        }
    }
    std::fprintf(out, "---Big Free Allocators is %u.\n", static_cast<unsigned>(partial_.length));
    std::fprintf(out, "---Fixed Big Free Allocators is %u.\n",
                 static_cast<unsigned>(fixed_.length));
    std::fprintf(out, "---Empty Big Allocators is %u.\n", static_cast<unsigned>(empty_.length));
    std::fprintf(out,
                 "---------------Big Total Size = %" PRIu64 "M, Used = %" PRIu64
                 "B (%.2f%%)---------------------------------\n",
                 total >> 20, used, static_cast<double>(percent(used, total)));

    std::fputs(kDashes, out);
    std::fprintf(out, "Tiny allocator count: %d.\n", MemoryManagerConfig::kPoolCount);
    std::fputs("#: TSize(M)-ESize-ACount\n", out);
    std::uint64_t tinyTotal = 0, tinyUsed = 0;
    // Each chain is copied under its lock; cached units count as free.
    constexpr int kMaxRecords = 4096;
    auto* records = static_cast<PCoreTinyBlockAllocator::Record*>(
        std::malloc(sizeof(PCoreTinyBlockAllocator::Record) * kMaxRecords));
    for (int j = 0; j < MemoryManagerConfig::kPoolCount && records; ++j) {
        const PCoreTinyBlockAllocator* pool = pools_[j].load(std::memory_order_acquire);
        if (!pool)
            continue;
        const int n = pool->snapshotChain(records, kMaxRecords);
        for (int r = 0; r < n; ++r) {
            const PCoreTinyBlockAllocator::Record& p = records[r];
            std::int32_t cached = 0;
            for (int k = 0; k < cachedCount; ++k)
                if (cachedUnits[k].pool == p.pool)
                    cached += cachedUnits[k].units;
            const long chunkMB = static_cast<long>(p.size >> 20);
            const std::uint32_t unit = p.unitSize;
            const std::int32_t inUse = p.used > cached ? p.used - cached : 0;
            const std::int32_t idle = p.free + (p.used - inUse);
            const double pct = percent(static_cast<std::uint64_t>(inUse),
                                       static_cast<std::uint64_t>(inUse + idle));
            if (r == 0) {
                if (unit < 1024)
                    std::fprintf(out, "%d: %ld-%lu-%u(%.2f%%)", j, chunkMB,
                                 static_cast<unsigned long>(unit), static_cast<unsigned>(inUse),
                                 pct);
                else
                    std::fprintf(out, "%d: %ld-%luK-%u(%.2f%%)", j, chunkMB,
                                 static_cast<unsigned long>(unit / 1024),
                                 static_cast<unsigned>(inUse), pct);
                std::fputs(p.hasChunk ? "$(DataPtr is non-NULL)\n" : "\n", out);
            } else {
                if (unit < 1024)
                    std::fprintf(out, "\t->%ld-%ld-%d(%.2f%%)", chunkMB, static_cast<long>(unit),
                                 inUse, pct);
                else
                    std::fprintf(out, "\t->%ld-%ldK-%u(%.2f%%)", chunkMB,
                                 static_cast<long>(unit / 1024), static_cast<unsigned>(inUse), pct);
                std::fputs(p.hasChunk ? "\n" : "@(DataPtr is NULL)\n", out);
            }
            if (p.hasChunk) {
                tinyTotal += p.size;
                tinyUsed += static_cast<std::uint64_t>(inUse) * unit;
            }
        }
    }
    std::free(records);
    std::fprintf(out,
                 "---------------Tiny Size = %" PRIu64 "B, Used = %" PRIu64
                 "B(%.2f%%) ---------------------------------\n",
                 tinyTotal, tinyUsed, static_cast<double>(percent(tinyUsed, tinyTotal)));

    if (MemoryReclaimer* r = reclaimer(false)) {
        std::fprintf(out, "In Memory Page Count = %d.\n", r->inMemoryPageCount());
        std::fprintf(out, "Swap object count = %d.\n", r->swapObjectCount());
    }
    if (fixedCount > 0) {
        static const char kStars[] = "------------------------*****----------------------\n";
        std::fputs(kStars, out);
        std::fprintf(out, "There are %d fixed allocator(s).\n", fixedCount);
        std::fputs(kStars, out);
    }
    if (pageOutAll())
        std::fputs("Succeeded to page out all blocks!\n", out);
}

// ---------------------------------------------------------------------------
// Introspection

std::int32_t MemoryManager::slotsInUse() const {
    Locked guard(lock_);
    return slotsInUse_;
}

const PCoreMemBlockAllocator* MemoryManager::blockAt(std::int32_t slot) const {
    Locked guard(lock_);
    return slot >= 0 && slot < slotsInUse_ ? slots_[slot] : nullptr;
}

std::int32_t MemoryManager::classCount(int sizeClass) const {
    Locked guard(lock_);
    return count_[sizeClass];
}

std::int32_t MemoryManager::firstSlot(int sizeClass) const {
    Locked guard(lock_);
    return firstSlot_[sizeClass];
}

std::uint32_t MemoryManager::canGrowMask() const {
    Locked guard(lock_);
    return canGrow_;
}

std::uint64_t MemoryManager::reservedMegabytes() const {
    Locked guard(lock_);
    return reservedMB_;
}

const PCoreMemBlockAllocator* MemoryManager::currentBlock() const {
    Locked guard(lock_);
    return current_;
}

const PCoreTinyBlockAllocator* MemoryManager::pool(int index) const {
    Locked guard(lock_);
    return pools_[index].load(std::memory_order_acquire);
}

const PCoreTinyBlockAllocator* MemoryManager::pagePool() const {
    Locked guard(lock_);
    return pagePool_;
}

std::vector<const MemoryManager::Block*> MemoryManager::snapshot(const BlockList& l) const {
    // Copied under the lock into fixed storage first: building the vector
    // may allocate through this very manager and move blocks between lists.
    std::array<const Block*, MemoryManagerConfig::kMaxSlots> copy{};
    std::size_t n = 0;
    {
        Locked guard(lock_);
        for (const Block* b = l.head; b && n < copy.size(); b = b->next())
            copy[n++] = b;
    }
    return std::vector<const Block*>(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(n));
}

std::vector<const PCoreMemBlockAllocator*> MemoryManager::partialList() const {
    return snapshot(partial_);
}

std::vector<const PCoreMemBlockAllocator*> MemoryManager::fixedList() const {
    return snapshot(fixed_);
}

std::vector<const PCoreMemBlockAllocator*> MemoryManager::emptyList() const {
    return snapshot(empty_);
}
