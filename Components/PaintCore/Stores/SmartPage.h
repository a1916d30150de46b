#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ImageBox.h"

class ilImage;
struct SwapSlot;

/// Where a deferred page takes its pixels from when it is first realized:
/// the 128 x 128 pixels at (x, y) of a source image. No reference is taken
/// on the image; its owner keeps it alive while deferred pages exist.
struct DeferredSource {
    uint32_t signature = 0xf00dface;
    ilImage* image = nullptr;
    int32_t x = 0;
    int32_t y = 0;
};

/// One page of a paged image: 128 x 128 pixels of 1 or 4 bytes, held in a
/// memory buffer, in a swap file, as one constant value, or still to be read
/// from a source image. Records are shared between images through
/// SmartPageHandle and counted by refCount; the page cache keeps every page
/// that has storage on one of its lists (the intrusive links below) and
/// moves pages between storage states. Records come from a fixed-size pool.
///
/// A 4-byte pixel is one 32-bit value with alpha in its top 8 bits and the
/// three colours, premultiplied, in the others.
/// Threads: one thread at a time (the thread that owns the images and the
/// page cache); nothing here is atomic.
class SmartPage {
public:
    static constexpr uint32_t kAliveSignature = 0xf00dface;
    static constexpr uint32_t kDeadSignature = 0xdeadbeef;

    enum State : int32_t {
        StateInvalid = 0,      ///< just made, no contents yet
        StateInMemory = 1,     ///< pixels in data; on an in-memory or the locked list
        StateSwappedOut = 2,   ///< pixels in swapSlot; on the swapped list
        StateConstant = 3,     ///< every pixel is constantValue; no storage
        StateDeferred = 6,     ///< pixels still to be read from deferredSource
        StateStorageFreed = 7, ///< storage just released (transient)
        StateUnrealized = 8,   ///< storage dropped before becoming constant (transient)
        StateReleased = 9,     ///< last reference gone, record being destroyed
    };

    /// Codes stored in stamp by the release that drops the last reference.
    enum ReleaseCode : int32_t {
        ReleasedByShare = 1234001,
        ReleasedByReplaceWithConstant = 1234002,
        ReleasedByOverwrite = 1234005,
        ReleasedByCopyOnWrite = 1234006,
        ReleasedByBlockDestruction = 1234007,
        ReleasedFillPageFirst = 1234008,
        ReleasedFillPageSecond = 1234009,
        ReleasedOutsidePage = 1234010,
        ReleasedOutsidePageReplaced = 1234011,
        ReleasedByBoundsShrink = 1234012,
        ReleasedByShareFromSmartImage = 1234097,
        ReleasedByBindToImage = 1234099,
    };

    /// Alpha classes of alphaClass.
    enum AlphaClass : int32_t { AlphaMixed = 0, AlphaTransparent = 1, AlphaOpaque = 2 };

    /// A new record from the pool: refCount 1, state 0, pristine, off the
    /// scan list, the given stamp. Stops the program when the pool has no
    /// memory.
    static SmartPage* create(int32_t stamp);
    /// A new record holding a copy of source (which must be in memory or
    /// constant) for copy on write; null when no buffer could be had for it.
    /// A source on the scan list is first collapsed when it is uniform and
    /// no paint batch is open, so that it is copied as a constant.
    static SmartPage* copyOf(SmartPage& source, int32_t stamp);
    /// Destroys the record (signature 0xdeadbeef, a swap slot still held
    /// given back) and returns it to the pool.
    static void destroy(SmartPage* page);

    /// Prints the invalid-page message and records a failed check when the
    /// signature is wrong; false then.
    bool checkSignature() const;
    /// The buffer in state 1 with a valid signature, else null.
    void* inMemoryData() const;
    bool isPinned() const { return pinCount > 0; }
    /// Buffer size: 16384 bytes shifted by sizeShift.
    int32_t bufferBytes() const { return 16384 << sizeShift; }

    /// Keeps the page in memory and off the eviction lists. A pin of a page
    /// that is already pinned is not counted: one unpin ends any number.
    void pin();
    void unpin();

    /// 0 mixed, 1 every pixel transparent (1-byte: 0), 2 every pixel opaque
    /// (1-byte: 255); computed only for a page on the scan list without a
    /// cached class, else the cached class.
    int32_t classifyAlpha(const ImageBox* box);
    int32_t classifyAlphaIfNeeded(const ImageBox* box, bool force);
    /// A constant page: true. A box inside the page: true when every pixel
    /// of it equals its first (nothing changes). The whole page: a page on
    /// the scan list that is in memory, unpinned and uniform becomes
    /// constant (true); the page leaves the scan list in every case.
    bool collapseIfUniform(const ImageBox* box);
    /// false for a pinned page, else collapseIfUniform.
    bool tryCollapse(const ImageBox* box);

    uint32_t signature = kAliveSignature;
    /// The page buffer in state 1: 128 rows of 128 pixels.
    void* data = nullptr;
    DeferredSource* deferredSource = nullptr;
    uint32_t constantValue = 0;
    SwapSlot* swapSlot = nullptr;
    SmartPage* lruOlder = nullptr;
    SmartPage* lruNewer = nullptr;
    SmartPage* scanNext = nullptr;
    SmartPage* scanPrev = nullptr;
    int32_t leaseCount = 0;
    int32_t refCount = 1;
    /// The use clock at the last touch; the release code once released.
    int32_t stamp = 0;
    int16_t pinCount = 0;
    int32_t state = StateInvalid;
    uint8_t pinMarker = 0;
    uint8_t bytesPerPixel = 0;
    uint8_t sizeShift = 0;
    uint8_t pristine = 1;
    /// 1 off the scan list, 0 on it; 255: becomes constant when unpinned.
    uint8_t scanMarker = 1;
    /// Set while a page-out of this page failed to write; such a page is not
    /// evicted again until a swap write succeeds.
    uint8_t pageOutBlocked = 0;
    int32_t alphaClass = AlphaMixed;

private:
    explicit SmartPage(int32_t initialStamp) : stamp(initialStamp) {}
    ~SmartPage() = default;
};
