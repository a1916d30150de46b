#pragma once

#include "Components/PaintCore/Memory/PCoreMemBlockAllocator.h"

/// A small pool: units of one size carved from a chunk that the pool takes
/// from its memory manager on first use. When the chunk is full the pool
/// chains a successor of the same shape and serves from it; a chained pool
/// whose last unit comes back gives its chunk back to the manager. The
/// manager's primary pools keep their chunk for good (keepChunk).
/// Owned by its MemoryManager, which creates every record of a chain and
/// never destroys one while it runs.
/// Threads: allocate and release take the pool's lock, always inside the
/// manager's lock.
class PCoreTinyBlockAllocator : public PCoreMemBlockAllocator {
public:
    PCoreTinyBlockAllocator(MemoryManager* owner, std::uint64_t chunkSize, std::uint32_t unitSize);
    ~PCoreTinyBlockAllocator() override;

    void* allocate() override;
    bool release(void* p) override;
    /// True when the pool's own chunk or any pool after it in the chain
    /// holds p, so that a chain answers as a whole.
    bool contains(const void* p) const override;

    bool keepChunk() const { return keepChunk_; }
    void setKeepChunk(bool keep) { keepChunk_ = keep; }
    bool hasChunk() const { return data_ != nullptr; }
    /// True when the pool's own chunk (not its chain) holds p.
    bool ownsUnit(const void* p) const { return chunkContains(p); }
    PCoreTinyBlockAllocator* successor() const {
        return static_cast<PCoreTinyBlockAllocator*>(next_);
    }

private:
    void giveChunkBack();

    MemoryManager* owner_;
    bool keepChunk_ = false;
};
