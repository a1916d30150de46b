#include "Components/PaintCore/Memory/MemoryManager.h"

#include <sys/mman.h>

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Components/PaintCore/Memory/PCoreMemBlockAllocator.h"
#include "Components/PaintCore/Memory/PCoreTinyBlockAllocator.h"

namespace {

using Tag = PCoreMemBlockAllocator::ListTag;
using Guard = ktThread::ScopedLock;

constexpr int kLastClass = MemoryManagerConfig::kClassCount - 1;

// Set only by the thread that holds a manager's lock, around the creation of
// the manager's own records, so that what those nest allocate comes from the
// C heap and never from the pools being changed.
thread_local bool tBypass = false;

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
class MappedBlockSource final : public MemoryBlockSource {
public:
    void* obtain(std::uint64_t size) override {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
    void give(void* block, std::uint64_t size) override { munmap(block, size); }
};

float percent(std::uint64_t part, std::uint64_t whole) {
    // An empty pool or manager shows 0 %, not the NaN of 0 / 0.
    return whole ? 100.0f * static_cast<float>(part) / static_cast<float>(whole) : 0.0f;
}

} // namespace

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
      source_(config.blockSource ? config.blockSource : MemoryBlockSource::standard()),
      lock_(true) {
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
}

MemoryManager::~MemoryManager() {
    Guard guard(&lock_);
    guard.lock();
    for (auto*& p : pools_) {
        destroyPoolChain(p);
        p = nullptr;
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
    Guard guard(&lock_);
    guard.lock();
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

void MemoryManager::returnChunk(void* chunk) {
    if (releaseToBlocks(chunk, false))
        return;
    if (pagePool_ && pagePool_->release(chunk))
        return;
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
                    if (Block* b = makeBlockRecord(mem, c.blockSize)) {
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
        if (pools_[j])
            continue;
        pools_[j] = makePoolRecord(config_.chunkSize, config_.poolUnitSizes[j]);
        if (pools_[j])
            pools_[j]->setKeepChunk(true);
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
    Block* b = makeBlockRecord(mem, c.blockSize);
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
    block->setFrozenAlloc(true);
    if (MemoryReclaimer* r = reclaimer(true))
        r->relocatePages(block->data(), static_cast<char*>(block->data()) + block->size(),
                         block->usedCount());
    block->setFrozenAlloc(false);
}

void MemoryManager::setReclaimer(MemoryReclaimer* r) {
    Guard guard(&lock_);
    guard.lock();
    reclaimer_ = r;
}

void MemoryManager::setReclaimerFactory(MemoryReclaimerFactory factory) {
    Guard guard(&lock_);
    guard.lock();
    reclaimerFactory_ = factory;
}

bool MemoryManager::pageOutAll() {
    if (!isStarted())
        return true;
    Guard guard(&lock_);
    guard.lock();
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

void* MemoryManager::allocateSmall(std::uint64_t size) {
    const auto& units = config_.poolUnitSizes;
    int j = size <= units[4] ? 4 : MemoryManagerConfig::kPoolCount - 1;
    while (j > 0 && units[j - 1] >= size)
        --j;
    for (; j < MemoryManagerConfig::kPoolCount; ++j)
        if (pools_[j])
            if (void* p = pools_[j]->allocate())
                return p;
    return nullptr;
}

void* MemoryManager::allocate(std::uint64_t size) {
    std::uint64_t granted = 0;
    return allocate(size, granted);
}

void* MemoryManager::allocate(std::uint64_t size, std::uint64_t& grantedSize) {
    grantedSize = size;
    if (!isStarted())
        return std::malloc(size);
    Guard guard(&lock_);
    guard.lock();
    initialise();

    if (size < config_.poolUnitSizes[MemoryManagerConfig::kPoolCount - 1])
        if (void* p = allocateSmall(size))
            return p;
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
    Guard guard(&lock_);
    guard.lock();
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

bool MemoryManager::release(void* p) {
    if (!p)
        return false;
    if (!isStarted()) {
        std::free(p);
        return true;
    }
    Guard guard(&lock_);
    guard.lock();
    for (auto* pool : pools_)
        if (pool && pool->release(p))
            return true;
    if (releaseToBlocks(p, false))
        return true;
    if (pagePool_ && pagePool_->release(p))
        return true;
    return holdsLocked(p);
}

bool MemoryManager::holdsLocked(const void* p) const {
    for (auto* pool : pools_)
        if (pool && pool->contains(p))
            return true;
    return (pagePool_ && pagePool_->contains(p)) || blockContaining(p) != nullptr;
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
    if (!p || !isStarted())
        return 0;
    Guard guard(&lock_);
    guard.lock();
    for (auto* pool : pools_)
        if (pool && pool->contains(p))
            return pool->unitSize();
    const Block* b = blockContaining(p);
    return b ? b->size() : 0;
}

MemoryManager::Holder MemoryManager::holderOf(const void* p) const {
    if (!p || !isStarted())
        return Holder::None;
    Guard guard(&lock_);
    guard.lock();
    for (auto* pool : pools_)
        if (pool && pool->contains(p))
            return Holder::Pool;
    if (pagePool_ && pagePool_->contains(p))
        return Holder::PagePool;
    if (const Block* b = blockContaining(p))
        return b->isFrozen() ? Holder::WholeBlock : Holder::BlockUnit;
    return Holder::None;
}

// ---------------------------------------------------------------------------
// Page memory

void* MemoryManager::allocatePage64K(bool mayTakeCachedPage, bool fixed) {
    if (!isStarted())
        return std::malloc(config_.bigUnitSize);
    Guard guard(&lock_);
    guard.lock();
    initialise();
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
    Guard guard(&lock_);
    guard.lock();
    if (!releaseToBlocks(p, fixed) && !holdsLocked(p))
        std::free(p);
}

void* MemoryManager::allocatePage16K() {
    if (!isStarted())
        return std::malloc(config_.pageUnitSize);
    Guard guard(&lock_);
    guard.lock();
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
    Guard guard(&lock_);
    guard.lock();
    if (pagePool_ && pagePool_->release(p))
        return;
    // A page handed over from a 64 KB cached page lives in a big block.
    if (releaseToBlocks(p, false) || holdsLocked(p))
        return;
    std::free(p);
}

// ---------------------------------------------------------------------------
// Freezing and statistics

void MemoryManager::freeze() {
    if (!isStarted())
        return;
    Guard guard(&lock_);
    guard.lock();
    ++freezeCount_;
}

void MemoryManager::unfreeze() {
    if (!isStarted())
        return;
    Guard guard(&lock_);
    guard.lock();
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
    Guard guard(&lock_);
    guard.lock();
    return freezeCount_;
}

std::uint64_t MemoryManager::getUsedBytes() const {
    if (!isStarted())
        return 0;
    Guard guard(&lock_);
    guard.lock();
    std::uint64_t used = 0;
    for (std::int32_t s = 0; s < slotsInUse_; ++s)
        if (const Block* b = slots_[s]; b && !b->isFrozen())
            used += static_cast<std::uint64_t>(b->usedCount()) * b->unitSize();
    return used;
}

void MemoryManager::dumpStatistics(std::FILE* out) {
    if (!isStarted()) {
        std::fputs("\nPaint Core Memory Manager doesn't startup!\n", out);
        return;
    }
    Guard guard(&lock_);
    guard.lock();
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
    for (int j = 0; j < MemoryManagerConfig::kPoolCount; ++j) {
        const PCoreTinyBlockAllocator* pool = pools_[j];
        if (!pool)
            continue;
        for (const PCoreTinyBlockAllocator* p = pool; p; p = p->successor()) {
            const long chunkMB = static_cast<long>(p->size() >> 20);
            const std::uint32_t unit = p->unitSize();
            const std::int32_t inUse = p->usedCount();
            const double pct = percent(static_cast<std::uint64_t>(inUse),
                                       static_cast<std::uint64_t>(inUse + p->freeCount()));
            if (p == pool) {
                if (unit < 1024)
                    std::fprintf(out, "%d: %ld-%lu-%u(%.2f%%)", j, chunkMB,
                                 static_cast<unsigned long>(unit), static_cast<unsigned>(inUse),
                                 pct);
                else
                    std::fprintf(out, "%d: %ld-%luK-%u(%.2f%%)", j, chunkMB,
                                 static_cast<unsigned long>(unit / 1024),
                                 static_cast<unsigned>(inUse), pct);
                std::fputs(p->hasChunk() ? "$(DataPtr is non-NULL)\n" : "\n", out);
            } else {
                if (unit < 1024)
                    std::fprintf(out, "\t->%ld-%ld-%d(%.2f%%)", chunkMB, static_cast<long>(unit),
                                 inUse, pct);
                else
                    std::fprintf(out, "\t->%ld-%ldK-%u(%.2f%%)", chunkMB,
                                 static_cast<long>(unit / 1024), static_cast<unsigned>(inUse), pct);
                std::fputs(p->hasChunk() ? "\n" : "@(DataPtr is NULL)\n", out);
            }
            if (p->hasChunk()) {
                tinyTotal += p->size();
                tinyUsed += static_cast<std::uint64_t>(inUse) * unit;
            }
        }
    }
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
    Guard guard(&lock_);
    guard.lock();
    return slotsInUse_;
}

const PCoreMemBlockAllocator* MemoryManager::blockAt(std::int32_t slot) const {
    Guard guard(&lock_);
    guard.lock();
    return slot >= 0 && slot < slotsInUse_ ? slots_[slot] : nullptr;
}

std::int32_t MemoryManager::classCount(int sizeClass) const {
    Guard guard(&lock_);
    guard.lock();
    return count_[sizeClass];
}

std::int32_t MemoryManager::firstSlot(int sizeClass) const {
    Guard guard(&lock_);
    guard.lock();
    return firstSlot_[sizeClass];
}

std::uint32_t MemoryManager::canGrowMask() const {
    Guard guard(&lock_);
    guard.lock();
    return canGrow_;
}

std::uint64_t MemoryManager::reservedMegabytes() const {
    Guard guard(&lock_);
    guard.lock();
    return reservedMB_;
}

const PCoreMemBlockAllocator* MemoryManager::currentBlock() const {
    Guard guard(&lock_);
    guard.lock();
    return current_;
}

const PCoreTinyBlockAllocator* MemoryManager::pool(int index) const {
    Guard guard(&lock_);
    guard.lock();
    return pools_[index];
}

const PCoreTinyBlockAllocator* MemoryManager::pagePool() const {
    Guard guard(&lock_);
    guard.lock();
    return pagePool_;
}

std::vector<const MemoryManager::Block*> MemoryManager::snapshot(const BlockList& l) const {
    // Copied under the lock into fixed storage first: building the vector
    // may allocate through this very manager and move blocks between lists.
    std::array<const Block*, MemoryManagerConfig::kMaxSlots> copy{};
    std::size_t n = 0;
    {
        Guard guard(&lock_);
        guard.lock();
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
