#pragma once

#include <cstdint>

/// Scratch block of samples of one data type with x, y, z and channel sizes
/// and the byte strides derived from them: the staging memory of region
/// copies and a work buffer of the paint operations and stamps. Memory is
/// never cleared. One thread at a time.
class PixelBuffer {
public:
    /// Unsigned 8-bit, 16384 x 1 x 1 x 1, memory allocated.
    PixelBuffer();
    /// Unsigned 8-bit, nx x 1 x 1 x 1.
    PixelBuffer(int32_t nx, int32_t slack);
    PixelBuffer(int32_t dataType, int32_t nx, int32_t ny, int32_t nz, int32_t nc);
    /// Wraps `cData`, a block from the C allocator (malloc) or null, of
    /// exactly the needed size. The buffer frees it with the C allocator.
    PixelBuffer(void* cData, int32_t dataType, int32_t nx, int32_t ny, int32_t nz, int32_t nc);
    /// A block of exactly the needed size from the C allocator.
    static PixelBuffer* withCMemory(int32_t dataType, int32_t nx, int32_t ny, int32_t nz,
                                    int32_t nc);
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;
    ~PixelBuffer();

    /// Change the sizes; return the (possibly new) data address.
    void* resize(int32_t nx);
    void* resize(int32_t nx, int32_t ny, int32_t nz, int32_t nc);

    void* data() const { return data_; }
    int64_t size() const { return size_; }
    int32_t dataType() const { return dataType_; }
    int32_t nx() const { return nx_; }
    int32_t ny() const { return ny_; }
    int32_t nz() const { return nz_; }
    int32_t nc() const { return nc_; }
    int64_t bytesPerSample() const { return bytesPerSample_; }
    int64_t bytesPerRow() const { return bytesPerRow_; }
    int64_t bytesPerPlane() const { return bytesPerPlane_; }
    int64_t bytesPerVolume() const { return bytesPerVolume_; }
    bool ownsMemory() const { return owned_ != nullptr && data_ == owned_; }

private:
    struct CMemoryTag {};
    PixelBuffer(CMemoryTag, int32_t dataType, int32_t nx, int32_t ny, int32_t nz, int32_t nc);
    void relayout();

    int64_t size_ = 0;
    int32_t dataType_ = 2;
    int32_t nx_ = 0, ny_ = 1, nz_ = 1, nc_ = 1;
    int64_t bytesPerSample_ = 0, bytesPerRow_ = 0, bytesPerPlane_ = 0, bytesPerVolume_ = 0;
    void* owned_ = nullptr;
    int64_t slack_ = 4096;
    /// The C-allocator block the record was given or made with, freed with
    /// free() at the end even when a larger owned block has replaced it.
    void* cBlock_ = nullptr;
    void* data_ = nullptr;
};
