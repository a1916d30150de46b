#include "Components/PaintCore/Memory/PCoreTinyBlockAllocator.h"

#include "Components/PaintCore/Memory/MemoryManager.h"

PCoreTinyBlockAllocator::PCoreTinyBlockAllocator(MemoryManager* owner, std::uint64_t chunkSize,
                                                 std::uint32_t unitSize)
    : PCoreMemBlockAllocator(nullptr, chunkSize, unitSize), owner_(owner) {}

PCoreTinyBlockAllocator::~PCoreTinyBlockAllocator() = default;

void* PCoreTinyBlockAllocator::allocate() {
    ktThread::ScopedLock guard(&lock_);
    guard.lock();
    if (void* unit = popUnit())
        return unit;
    if (!data_) {
        std::uint64_t granted = 0;
        void* chunk = owner_->allocate(size_, granted);
        if (!chunk)
            return nullptr;
        // The manager may lend a larger block than asked for; all of it is used.
        data_ = chunk;
        size_ = granted;
        const std::uint64_t n = granted / unitSize_;
        unitCount_ = n > 0x7fffffffu ? 0x7fffffff : static_cast<std::int32_t>(n);
        rebuildFreeList();
        return popUnit();
    }
    if (!next_) {
        next_ = owner_->makeChainedPool(size_, unitSize_);
        if (!next_)
            return nullptr;
    }
    return next_->allocate();
}

bool PCoreTinyBlockAllocator::release(void* p) {
    ktThread::ScopedLock guard(&lock_);
    guard.lock();
    if (chunkContains(p)) {
        if (!isUnitStart(p))
            return false;
        pushUnit(p);
        if (usedCount_ == 0 && !keepChunk_)
            giveChunkBack();
        return true;
    }
    if (!contains(p))
        return false;
    PCoreTinyBlockAllocator* succ = successor();
    if (!succ->release(p))
        return false;
    // A successor that gave its chunk back moves to the end of the chain, so
    // that the pools which still hold chunks are asked first.
    if (!succ->hasChunk() && succ->next_) {
        next_ = succ->next_;
        PCoreMemBlockAllocator* last = next_;
        while (last->next())
            last = last->next();
        last->setNext(succ);
        succ->next_ = nullptr;
    }
    return true;
}

bool PCoreTinyBlockAllocator::contains(const void* p) const {
    for (const PCoreTinyBlockAllocator* pool = this; pool; pool = pool->successor())
        if (pool->chunkContains(p))
            return true;
    return false;
}

void PCoreTinyBlockAllocator::giveChunkBack() {
    // The pool forgets its chunk before handing it on: the manager may offer
    // it to the page pool's chain, which must not find it here any more.
    void* chunk = data_;
    data_ = nullptr;
    freeHead_ = nullptr;
    fresh_ = 0;
    unitCount_ = 0;
    usedCount_ = 0;
    freeCount_ = 0;
    owner_->returnChunk(chunk);
}
