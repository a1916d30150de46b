#pragma once

#include <cstddef>
#include <cstdint>

#include "Components/Base/Utility/ktThreadMutex.h"

/// Hands out records of one size from chunks of perChunk records, for the
/// paint core's many small fixed-size records (page records and their
/// handles). Returned records go on a free list and are handed out again
/// first; chunks come from the C heap, else from the paint-core memory
/// manager, and are never given back while the process runs (an owner that
/// ends before the process calls releaseChunks).
/// Threads: any; every operation takes the pool's lock. The pool never holds
/// its lock while it calls the memory manager, whose own lock is held by the
/// page-out path while it returns records here.
class FixedBlockPool {
public:
    /// Where chunks come from and go back to.
    struct ChunkSource {
        void* (*obtain)(std::size_t bytes);
        void (*give)(void* chunk);
    };

    /// An empty pool; init before the first take.
    FixedBlockPool();
    FixedBlockPool(std::int32_t recordSize, std::int32_t perChunk);
    /// Leaves the chunks alone: records may still be in use by objects that
    /// outlive the pool at exit.
    ~FixedBlockPool();
    FixedBlockPool(const FixedBlockPool&) = delete;
    FixedBlockPool& operator=(const FixedBlockPool&) = delete;

    /// Records hold at least a pointer and are rounded up to a multiple of 8
    /// bytes so that each is aligned for one. No chunk is made yet.
    void init(std::int32_t recordSize, std::int32_t perChunk);

    /// A record (contents not cleared), or null when no chunk can be had.
    void* take();
    /// Puts a record from take back on the free list.
    void give(void* record);
    void* alloc() { return take(); }
    bool free(void* record) {
        give(record);
        return true;
    }

    std::int32_t inUseCount() const;
    std::int32_t freeListLength() const;
    /// Bytes of one chunk: its header and perChunk records.
    std::size_t chunkBytes() const;
    std::int32_t recordSize() const;
    std::int32_t recordsPerChunk() const;
    /// Bytes of all chunks made so far.
    std::uint64_t totalBytes() const;

    /// Replaces the C heap (primary) and the memory manager (fallback).
    void setChunkSources(ChunkSource primary, ChunkSource fallback);
    /// Gives every chunk back. Only for an owner that ends before the process
    /// does and holds no record any more.
    void releaseChunks();

    static constexpr std::size_t kChunkHeaderBytes = 16;

private:
    struct ChunkHeader;
    void* takeLocked();

    mutable ktThread::Mutex lock_;
    std::int32_t recordSize_ = 8;
    std::int32_t perChunk_ = 1;
    ChunkHeader* newest_ = nullptr;
    void* freeHead_ = nullptr;
    std::int32_t freeLength_ = 0;
    std::int32_t inUse_ = 0;
    std::uint64_t total_ = 0;
    ChunkSource primary_;
    ChunkSource fallback_;
};
