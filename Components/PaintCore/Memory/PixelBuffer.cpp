/*
 * Sizes a reusable scratch block and keeps the byte strides of its layout. Resizing leads to
 * relayout, which decides whether the current memory still serves; a wrapped or malloc-made block
 * bypasses it until the first resize. Two allocators are in play, so the pointers to be released
 * are kept apart from data_, the address in use.
 */
#include "Components/PaintCore/Memory/PixelBuffer.h"

#include <cstdlib>

#include "Components/Base/Utility/ktMemory.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"

PixelBuffer::PixelBuffer() : PixelBuffer(DataType::UChar, 16384, 1, 1, 1) {}

PixelBuffer::PixelBuffer(int32_t nx, int32_t slack) : nx_(nx), slack_(slack) {
    relayout();
}

PixelBuffer::PixelBuffer(int32_t type, int32_t nx, int32_t ny, int32_t nz, int32_t nc)
    : dataType_(type), nx_(nx), ny_(ny), nz_(nz), nc_(nc) {
    relayout();
}

PixelBuffer::PixelBuffer(void* cData, int32_t type, int32_t nx, int32_t ny, int32_t nz, int32_t nc)
    : dataType_(type), nx_(nx), ny_(ny), nz_(nz), nc_(nc), cBlock_(cData), data_(cData) {
    size_ = dataTypeBytes(type, int64_t(nx) * ny * nz * nc);
    bytesPerSample_ = dataTypeBytes(type, 1);
    bytesPerRow_ = dataTypeBytes(type, nx);
    bytesPerPlane_ = dataTypeBytes(type, int64_t(nx) * ny);
    bytesPerVolume_ = dataTypeBytes(type, int64_t(nx) * ny * nz);
}

PixelBuffer::PixelBuffer(CMemoryTag, int32_t type, int32_t nx, int32_t ny, int32_t nz, int32_t nc)
    : PixelBuffer(nullptr, type, nx, ny, nz, nc) {
    // At least one byte, since malloc(0) may return null.
    cBlock_ = std::malloc(size_t(size_ > 0 ? size_ : 1));
    data_ = cBlock_;
}

PixelBuffer* PixelBuffer::withCMemory(int32_t type, int32_t nx, int32_t ny, int32_t nz,
                                      int32_t nc) {
    return new PixelBuffer(CMemoryTag{}, type, nx, ny, nz, nc);
}

PixelBuffer::~PixelBuffer() {
    std::free(cBlock_);
    if (owned_)
        ktFree(owned_);
}

void* PixelBuffer::resize(int32_t nx) {
    return resize(nx, 1, 1, 1);
}

void* PixelBuffer::resize(int32_t nx, int32_t ny, int32_t nz, int32_t nc) {
    nx_ = nx;
    ny_ = ny;
    nz_ = nz;
    nc_ = nc;
    relayout();
    return data_;
}

void PixelBuffer::relayout() {
    bytesPerSample_ = dataTypeBytes(dataType_, 1);
    bytesPerRow_ = dataTypeBytes(dataType_, nx_);
    bytesPerPlane_ = dataTypeBytes(dataType_, int64_t(nx_) * ny_);
    bytesPerVolume_ = dataTypeBytes(dataType_, int64_t(nx_) * ny_ * nz_);
    const int64_t need = dataTypeBytes(dataType_, int64_t(nx_) * ny_ * nz_ * nc_);
    const bool owned = data_ != nullptr && data_ == owned_;
    // A ktMalloc block is kept while it is large enough and its surplus is below slack_; a C block
    // is kept whenever it is large enough. With slack_ 4096 and 16384 bytes held, a need of 13000
    // keeps the block and 10000 replaces it. When kept, size_ stays the capacity, not the need.
    if (data_ && size_ >= need && (size_ - need < slack_ || !owned))
        return;
    if (owned_)
        ktFree(owned_);
    size_ = need;
    owned_ = ktMalloc(size_t(need > 0 ? need : 1));
    data_ = owned_;
}
