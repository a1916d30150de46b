#pragma once

#include <cstdint>

#include "Components/PaintCore/Stores/ilOXRImage.h"

/// An image whose pixels live in one contiguous block holding the whole
/// image in its data type and order, x fastest, then y, then z, with no
/// gaps. The whole image is one page. It can mirror a source image (input
/// 0): take its attributes, pull its pixels, and write its pixels back into
/// a paged source.
///
/// The buffer is either owned (allocated with ktMalloc at the first update,
/// reallocated and cleared when the size or type changes) or a caller's
/// buffer that is used in place and never reallocated or freed.
///
/// An owned buffer is bounded as the file decoders bound pictures: by
/// default at most 30000 pixels a side and 40,960,000 pixels (x y z) in
/// all. A larger size gets no buffer and validates with status 10 (no
/// memory), however much memory there may be; a caller that means to hold
/// more says so with allowSize. A caller's buffer is not bounded.
/// Threads: one thread at a time.
class ilMemoryImg : public ilOXRImage {
public:
    /// Empty image: sizes (0, 0, 1, 0), data type 511, order 7 (incomplete).
    ilMemoryImg();
    /// Over a caller's buffer, not owned; it must hold the whole image.
    ilMemoryImg(void* buffer, const ilSize& size, int32_t dataType, int32_t order);
    ilMemoryImg(void* buffer, const ilSize& size, int32_t dataType, int32_t order, int32_t,
                int32_t);
    /// The buffer is allocated at the first update.
    ilMemoryImg(const ilSize& size, int32_t dataType, int32_t order);
    /// Mirrors source (input 0); without keepSynced the pixels are pulled at
    /// once.
    ilMemoryImg(ilImage* src, bool keepSynced);
    ~ilMemoryImg() override;

    const char* getTypeName() const override;
    const ilTypeNode* getTypeChain() const override;
    static const ilTypeNode typeNode;

    int32_t readRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx, int32_t bny,
                       int32_t bnz, const PixelLayout* layout) override;
    int32_t writeRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                        void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx, int32_t bny,
                        int32_t bnz, const PixelLayout* layout) override;
    int32_t copyRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       ilImage* other, int32_t ox, int32_t oy, int32_t oz,
                       const PixelLayout* layout, bool intoThis) override;
    int32_t fillRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       const void* samples, const PixelLayout* layout,
                       const ImageBox* exclude) override;
    int32_t requestPages(ilPageRequest* requests, int32_t flags, int32_t count) override;
    void releasePages(ilPageRequest* requests, int32_t count) override;
    void writeBackToSource() override;

    /// Uses memory (not owned) and marks the image changed.
    void setBuffer(void* memory);
    /// Uses memory; with own the image frees it (ktFree) and records bytes.
    void adoptBuffer(void* memory, int64_t bytes, bool own);
    void setKeepSynced(bool flag);
    /// Reads the source's pixels over the whole image into the buffer.
    void pullFromSource();
    /// Marks the image changed and, when not kept in sync, pulls now.
    void refresh();

    static constexpr int32_t kDefaultMaxSide = 30000;
    static constexpr int64_t kDefaultMaxPixels = 40960000;
    /// The bound of an owned buffer for this image: sides of at most
    /// maxSide, at most maxPixels pixels. Takes effect at the next update.
    void allowSize(int32_t maxSide, int64_t maxPixels);
    /// The image's size is within its bound.
    bool sizeAllowed() const;

    void* getBuffer() const { return buffer_; }
    int64_t getOwnedBytes() const { return ownedBytes_; }
    bool getKeepSynced() const { return keepSynced_; }

protected:
    void update() override;

private:
    void initMemory(const ilSize& size, int32_t dataType, int32_t order);
    void freeOwnedBuffer();
    void dropPageRecord();

    void* buffer_ = nullptr;
    ilPage* page_ = nullptr;
    int64_t ownedBytes_ = 0;
    int32_t maxSide_ = kDefaultMaxSide;
    int64_t maxPixels_ = kDefaultMaxPixels;
    bool keepSynced_ = false;
    bool builtFromSource_ = false;
    ilImage* inputSource_ = nullptr; ///< input 0 at the last update; not counted
};
