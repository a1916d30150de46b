/*
 * Carves equal-sized records out of chunks that are linked through their headers. A request is
 * served from the free list, then from the unused tail of the newest chunk, and after that from a
 * newly obtained chunk. take drops the lock while it fetches memory, so it has to look for a
 * record again once it holds the lock. Free records carry the list link in their own first bytes,
 * so the list needs no storage of its own.
 */
#include "Components/PaintCore/Memory/FixedBlockPool.h"

#include <cstdlib>
#include <cstring>

#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"

// Sits at the start of each chunk, with the records directly behind it. handedOut counts the
// records carved from the chunk and does not go down when one is returned, since returned records
// go through the free list.
struct FixedBlockPool::ChunkHeader {
    std::uint32_t handedOut;
    std::uint32_t fromFallback;
    ChunkHeader* prev;
};

namespace {

void* heapObtain(std::size_t bytes) {
    return std::malloc(bytes);
}
void heapGive(void* chunk) {
    std::free(chunk);
}
void* managerObtain(std::size_t bytes) {
    return PaintCoreMemoryManager::allocate(bytes);
}
// A chunk that the manager neither releases nor holds goes to the C heap; one that it still holds
// but did not release is left alone.
void managerGive(void* chunk) {
    if (!PaintCoreMemoryManager::release(chunk) && !PaintCoreMemoryManager::holds(chunk))
        std::free(chunk);
}

using Guard = ktThread::ScopedLock;

} // namespace

FixedBlockPool::FixedBlockPool()
    : lock_(true), primary_{heapObtain, heapGive}, fallback_{managerObtain, managerGive} {
    static_assert(sizeof(ChunkHeader) == kChunkHeaderBytes);
}

FixedBlockPool::FixedBlockPool(std::int32_t recordSize, std::int32_t perChunk) : FixedBlockPool() {
    init(recordSize, perChunk);
}

FixedBlockPool::~FixedBlockPool() = default;

void FixedBlockPool::init(std::int32_t recordSize, std::int32_t perChunk) {
    Guard guard(&lock_);
    guard.lock();
    constexpr std::int32_t kLink = sizeof(void*);
    if (recordSize < kLink)
        recordSize = kLink;
    // Rounds up to whole pointers: with 8-byte pointers a size of 20 becomes (20 + 7) / 8 * 8 =
    // 24.
    recordSize_ = (recordSize + kLink - 1) / kLink * kLink;
    perChunk_ = perChunk < 1 ? 1 : perChunk;
    newest_ = nullptr;
    freeHead_ = nullptr;
    freeLength_ = 0;
    inUse_ = 0;
    total_ = 0;
}

void* FixedBlockPool::takeLocked() {
    void* record = nullptr;
    if (freeHead_) {
        record = freeHead_;
        // The first bytes of a free record hold the address of the next free one, so this pops the
        // head.
        std::memcpy(&freeHead_, record, sizeof(void*));
        --freeLength_;
    } else if (newest_ && newest_->handedOut < static_cast<std::uint32_t>(perChunk_)) {
        // With 24-byte records and two already carved, the next one starts at 16 + 24 * 2 = 64
        // bytes into the chunk.
        record = reinterpret_cast<char*>(newest_) + kChunkHeaderBytes +
                 static_cast<std::size_t>(recordSize_) * newest_->handedOut;
        ++newest_->handedOut;
    } else {
        return nullptr;
    }
    ++inUse_;
    return record;
}

void* FixedBlockPool::take() {
    Guard guard(&lock_);
    guard.lock();
    if (void* record = takeLocked())
        return record;
    const std::size_t bytes = chunkBytes();
    // Copied under the lock, so that a chunk this call turns out not to need goes back to the
    // source it came from, even if setChunkSources runs meanwhile.
    const ChunkSource primary = primary_;
    const ChunkSource fallback = fallback_;
    // The chunk is fetched without the pool's lock: the fallback takes the
    // memory manager's lock, and the page-out path holds that lock while it
    // gives records back here.
    guard.unlock();
    bool fromFallback = false;
    void* mem = primary.obtain(bytes);
    if (!mem) {
        mem = fallback.obtain(bytes);
        fromFallback = true;
    }
    if (!mem)
        return nullptr;
    guard.lock();
    if (void* record = takeLocked()) {
        // Another thread made room meanwhile; the new chunk is not needed.
        guard.unlock();
        (fromFallback ? fallback : primary).give(mem);
        return record;
    }
    auto* chunk = static_cast<ChunkHeader*>(mem);
    chunk->handedOut = 0;
    chunk->fromFallback = fromFallback ? 1 : 0;
    // The previous newest chunk has no uncarved records left here, or takeLocked would have
    // succeeded, so only the newest chunk ever needs its tail looked at.
    chunk->prev = newest_;
    newest_ = chunk;
    total_ += bytes;
    // Finds a record in the new chunk, as handedOut is 0 and perChunk_ is at least 1.
    return takeLocked();
}

void FixedBlockPool::give(void* record) {
    if (!record)
        return;
    Guard guard(&lock_);
    guard.lock();
    // Overwrites the start of the record with the link, so its contents are gone once it is
    // returned.
    std::memcpy(record, &freeHead_, sizeof(void*));
    freeHead_ = record;
    ++freeLength_;
    --inUse_;
}

std::int32_t FixedBlockPool::inUseCount() const {
    Guard guard(&lock_);
    guard.lock();
    return inUse_;
}

std::int32_t FixedBlockPool::freeListLength() const {
    Guard guard(&lock_);
    guard.lock();
    return freeLength_;
}

std::size_t FixedBlockPool::chunkBytes() const {
    return kChunkHeaderBytes + static_cast<std::size_t>(recordSize_) * perChunk_;
}

std::int32_t FixedBlockPool::recordSize() const {
    return recordSize_;
}

std::int32_t FixedBlockPool::recordsPerChunk() const {
    return perChunk_;
}

std::uint64_t FixedBlockPool::totalBytes() const {
    Guard guard(&lock_);
    guard.lock();
    return total_;
}

void FixedBlockPool::setChunkSources(ChunkSource primary, ChunkSource fallback) {
    Guard guard(&lock_);
    guard.lock();
    primary_ = primary;
    fallback_ = fallback;
}

void FixedBlockPool::releaseChunks() {
    Guard guard(&lock_);
    guard.lock();
    // The list is detached under the lock and given back after unlocking, which keeps the
    // manager's lock from being taken inside the pool's.
    ChunkHeader* chunk = newest_;
    const ChunkSource primary = primary_;
    const ChunkSource fallback = fallback_;
    newest_ = nullptr;
    freeHead_ = nullptr;
    freeLength_ = 0;
    inUse_ = 0;
    total_ = 0;
    guard.unlock();
    while (chunk) {
        // Read before the chunk is given back, because the header lies inside that memory.
        ChunkHeader* prev = chunk->prev;
        (chunk->fromFallback ? fallback : primary).give(chunk);
        chunk = prev;
    }
}
