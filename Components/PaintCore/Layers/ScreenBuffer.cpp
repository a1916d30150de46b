/*
 * Allocates the shared pixel block and lays memory images over it that use its pixels directly,
 * without a copy.
 */
#include "Components/PaintCore/Layers/ScreenBuffer.h"

#include <algorithm>
#include <cstdlib>

#include "Components/PaintCore/Memory/ilPixelTypes.h"

// Negative sizes count as 0. An empty buffer is still an object, with null pixels; null comes back
// only when calloc fails.
ScreenBuffer* ScreenBuffer::create(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    const size_t count = size_t(width) * size_t(height);
    uint32_t* pixels = nullptr;
    if (count > 0) {
        pixels = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
        if (!pixels)
            return nullptr;
    }
    return new ScreenBuffer(pixels, width, height);
}

ScreenBuffer::~ScreenBuffer() {
    std::free(pixels_);
}

namespace {

// Keeps the image inside the block: asking for 2000 columns of a 1920-wide buffer gives 1920.
ilSize sizeWithin(const ScreenBuffer* buffer, int32_t width, int32_t height) {
    return ilSize(std::clamp(width, 0, buffer->width()), std::clamp(height, 0, buffer->height()), 1,
                  4);
}

} // namespace

ilScreenBufferImg::ilScreenBufferImg(ScreenBuffer* buffer, int32_t width, int32_t height)
    : ilDKMemoryImg(buffer->pixels(), sizeWithin(buffer, width, height), DataType::UChar,
                    DimensionOrder::Interleaved),
      buffer_(buffer) {}

ilScreenBufferImg::~ilScreenBufferImg() = default;
