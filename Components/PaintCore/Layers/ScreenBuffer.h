#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/Resource.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

/// Zero-filled memory of width x height 4-byte pixels: the render target
/// that every layer stack without a host buffer of its own draws into.
/// The stacks share one block through a process-wide reference; each image
/// laid over a block holds a reference too, so when the screen size changes
/// and the stacks move to a new block, the old one lives on until the last
/// image over it is gone.
/// Threads: the UI thread.
class ScreenBuffer : public Resource {
public:
    /// A new block (count 0), or null when its memory cannot be had.
    static ScreenBuffer* create(int32_t width, int32_t height);
    ~ScreenBuffer() override;

    uint32_t* pixels() const { return pixels_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    ScreenBuffer(uint32_t* pixels, int32_t width, int32_t height)
        : pixels_(pixels), width_(width), height_(height) {}

    uint32_t* pixels_;
    int32_t width_;
    int32_t height_;
};

/// A 4-channel unsigned-byte memory image laid over a screen buffer, holding
/// a reference on it for as long as the image exists. Its size is the one
/// asked for, cut to the buffer's own width and height.
/// Threads: the UI thread.
class ilScreenBufferImg : public ilDKMemoryImg {
public:
    ilScreenBufferImg(ScreenBuffer* buffer, int32_t width, int32_t height);
    ~ilScreenBufferImg() override;

    ScreenBuffer* buffer() const { return buffer_.get(); }

private:
    ResourceRef<ScreenBuffer> buffer_;
};
