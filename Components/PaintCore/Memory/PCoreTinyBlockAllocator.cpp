#include "Components/PaintCore/Memory/PCoreTinyBlockAllocator.h"

#include <cstring>

#include "Components/PaintCore/Memory/MemoryManager.h"
#include "Components/PaintCore/Memory/MemoryManagerPrivate.h"

namespace {

using namespace memunit;
using Lock = std::lock_guard<std::mutex>;

// Chunks detached under the chain's lock in one go; more wait for the next
// pass.
constexpr int kDetachBatch = 16;

} // namespace

PCoreTinyBlockAllocator::PCoreTinyBlockAllocator(MemoryManager* owner, std::uint64_t chunkSize,
                                                 std::uint32_t unitSize)
    : PCoreMemBlockAllocator(nullptr, chunkSize, unitSize), owner_(owner), head_(this) {}

PCoreTinyBlockAllocator::~PCoreTinyBlockAllocator() = default;

void PCoreTinyBlockAllocator::adoptChunk(void* chunk, std::uint64_t granted) {
    // The manager may lend a larger block than asked for; all of it is used.
    data_ = chunk;
    size_ = granted;
    const std::uint64_t n = granted / unitSize_;
    unitCount_ = n > 0x7fffffffu ? 0x7fffffff : static_cast<std::int32_t>(n);
    rebuildFreeList();
}

void* PCoreTinyBlockAllocator::allocate() {
    if (head_ != this)
        return head_->allocate();
    for (;;) {
        PCoreTinyBlockAllocator* needy = nullptr;
        std::uint64_t request = 0;
        {
            Lock guard(chainLock_);
            for (PCoreTinyBlockAllocator* pool = this; pool; pool = pool->successor()) {
                if (void* unit = pool->popUnit()) {
                    pool->noteCounts();
                    return unit;
                }
                if (!pool->data_) {
                    needy = pool;
                    request = pool->size_;
                    break;
                }
                if (!pool->next_) {
                    // The successor's record comes from the C heap (the
                    // manager sets its bypass around it), never from a pool.
                    PCoreTinyBlockAllocator* succ = owner_->makeChainedPool(pool->size_, unitSize_);
                    if (!succ)
                        return nullptr;
                    succ->head_ = this;
                    succ->poolIndex_ = poolIndex_;
                    pool->next_ = succ;
                }
            }
        }
        // The chunk is fetched without the chain's lock: the manager may
        // reclaim memory for it, and the page cache allocates meanwhile.
        std::uint64_t granted = 0;
        void* chunk = owner_->acquireChunk(needy, request, granted);
        if (!chunk)
            return nullptr;
        {
            Lock guard(chainLock_);
            if (!needy->data_) {
                needy->adoptChunk(chunk, granted);
                void* unit = needy->popUnit();
                needy->noteCounts();
                return unit;
            }
        }
        // Another thread gave the pool a chunk first.
        owner_->returnChunk(needy, chunk, granted);
    }
}

bool PCoreTinyBlockAllocator::release(void* p) {
    if (head_ != this)
        return head_->release(p);
    void* chunk = nullptr;
    std::uint64_t chunkSize = 0;
    PCoreTinyBlockAllocator* emptied = nullptr;
    int n = 0;
    {
        Lock guard(chainLock_);
        PCoreTinyBlockAllocator* pool = this;
        while (pool && !pool->chunkContains(p))
            pool = pool->successor();
        if (!pool)
            return false;
        // An address inside a unit would put a misaligned unit on the list,
        // a unit already free would be handed out twice.
        if (!pool->isHandedOut(p, pool))
            return false;
        pool->pushUnit(p);
        pool->noteCounts();
        if (pool->usedCount_ == 0 && !pool->keepChunk_)
            n = detachEmptyChunks(&chunk, &chunkSize, &emptied, 1);
    }
    giveChunksBack(&chunk, &chunkSize, &emptied, n);
    return true;
}

bool PCoreTinyBlockAllocator::contains(const void* p) const {
    for (const PCoreTinyBlockAllocator* pool = this; pool; pool = pool->successor())
        if (pool->chunkContains(p))
            return true;
    return false;
}

std::int32_t PCoreTinyBlockAllocator::rawUsedCount() const {
    Lock guard(head_->chainLock_);
    return usedCount_;
}

std::int32_t PCoreTinyBlockAllocator::usedCount() const {
    const std::int32_t cached = owner_->cachedUnitsOf(this);
    const std::int32_t used = rawUsedCount() - cached;
    return used > 0 ? used : 0;
}

std::int32_t PCoreTinyBlockAllocator::freeCount() const {
    const std::int32_t cached = owner_->cachedUnitsOf(this);
    Lock guard(head_->chainLock_);
    return freeCount_ + cached;
}

int PCoreTinyBlockAllocator::snapshotChain(Record* out, int max) const {
    Lock guard(chainLock_);
    int n = 0;
    for (const PCoreTinyBlockAllocator* pool = this; pool && n < max; pool = pool->successor())
        out[n++] = {pool,
                    pool->size_,
                    pool->unitSize_,
                    pool->usedCount_,
                    pool->freeCount_,
                    pool->data_ != nullptr};
    return n;
}

PCoreTinyBlockAllocator::Batch PCoreTinyBlockAllocator::takeUnits(std::int32_t want,
                                                                  std::int32_t sparse) {
    Batch batch;
    Lock guard(chainLock_);
    for (PCoreTinyBlockAllocator* pool = this; pool && batch.count < want;
         pool = pool->successor()) {
        if (!pool->data_)
            break;
        if (pool->freeCount_ == 0)
            continue;
        if (pool != this && !pool->keepChunk_ && pool->usedCount_ < sparse) {
            if (batch.count == 0) {
                batch.single = pool->popUnit();
                pool->noteCounts();
            }
            break;
        }
        while (batch.count < want) {
            void* unit = pool->popUnit();
            if (!unit)
                break;
            setLink(unit, nullptr);
            setTag(unit, pool);
            if (batch.tail)
                setLink(batch.tail, unit);
            else
                batch.head = unit;
            batch.tail = unit;
            ++batch.count;
        }
        pool->noteCounts();
    }
    return batch;
}

void PCoreTinyBlockAllocator::giveUnits(void* head) {
    void* chunks[kDetachBatch];
    std::uint64_t sizes[kDetachBatch];
    PCoreTinyBlockAllocator* owners[kDetachBatch];
    int n = 0;
    {
        Lock guard(chainLock_);
        for (void* unit = head; unit;) {
            void* next = linkOf(unit);
            PCoreTinyBlockAllocator* pool = tagOf(unit);
            pool->pushUnit(unit);
            unit = next;
        }
        for (PCoreTinyBlockAllocator* pool = this; pool; pool = pool->successor())
            pool->noteCounts();
        n = detachEmptyChunks(chunks, sizes, owners, kDetachBatch);
    }
    giveChunksBack(chunks, sizes, owners, n);
    while (n == kDetachBatch) {
        {
            Lock guard(chainLock_);
            n = detachEmptyChunks(chunks, sizes, owners, kDetachBatch);
        }
        giveChunksBack(chunks, sizes, owners, n);
    }
}

int PCoreTinyBlockAllocator::detachEmptyChunks(void** chunks, std::uint64_t* sizes,
                                               PCoreTinyBlockAllocator** owners, int max) {
    int length = 0;
    for (PCoreMemBlockAllocator* p = next_; p; p = p->next())
        ++length;
    int n = 0;
    PCoreTinyBlockAllocator* prev = this;
    // Each pool is looked at once; a pool moved to the end has no chunk.
    for (int i = 0; i < length && prev->next_ && n < max; ++i) {
        PCoreTinyBlockAllocator* pool = prev->successor();
        if (!pool->data_ || pool->usedCount_ != 0 || pool->keepChunk_) {
            prev = pool;
            continue;
        }
        chunks[n] = pool->data_;
        sizes[n] = pool->size_;
        owners[n] = pool;
        ++n;
        // The pool forgets its chunk before handing it on, so that no one
        // finds it here any more. A pool without a chunk moves to the end
        // of the chain, so that the pools which still hold chunks are asked
        // first.
        pool->data_ = nullptr;
        pool->freeHead_ = nullptr;
        pool->fresh_ = 0;
        pool->unitCount_ = 0;
        pool->freeCount_ = 0;
        if (!pool->next_) {
            prev = pool;
            continue;
        }
        prev->next_ = pool->next_;
        PCoreMemBlockAllocator* last = prev->next_;
        while (last->next())
            last = last->next();
        last->setNext(pool);
        pool->next_ = nullptr;
    }
    return n;
}

void PCoreTinyBlockAllocator::giveChunksBack(void** chunks, std::uint64_t* sizes,
                                             PCoreTinyBlockAllocator** owners, int n) {
    for (int i = 0; i < n; ++i)
        owner_->returnChunk(owners[i], chunks[i], sizes[i]);
}
