/*
 * Packs pixels into 32-bit words, copies them into a freshly made ilColorAdjustImg, applies a
 * ColorAdjustParm to it and reads the words back as a plain vector for comparison. The image sits
 * in a holder that owns one reference and gives it back when the holder's scope ends.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ColorAdjustParm.h"
#include "Components/PaintCore/Stores/ilColorAdjustImg.h"

namespace coloradjusttest {

inline uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    return r | g << 8 | b << 16 | a << 24;
}

/// Holds a colour adjustment image and reads its pixels.
class Held {
public:
    explicit Held(ilColorAdjustImg* image) : image_(image) { image_->ref(); }
    ~Held() { image_->unref(); }
    // A move takes a reference of its own, because the moved-from holder keeps its pointer and
    // still gives one back when it is destroyed.
    Held(Held&& other) noexcept : image_(other.image_) { image_->ref(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ilColorAdjustImg* operator->() const { return image_; }
    std::vector<uint32_t> pixels() const {
        const auto* p = static_cast<const uint32_t*>(image_->getBuffer());
        return std::vector<uint32_t>(p, p + int64_t(image_->sizeX) * image_->sizeY);
    }

private:
    ilColorAdjustImg* image_;
};

inline Held makeAdjustImage(const std::vector<uint32_t>& pixels, int32_t width) {
    // The pixel count must be a multiple of a non-zero width: six pixels at width 3 give height 2.
    const auto height = int32_t(pixels.size() / size_t(width));
    Held held(new ilColorAdjustImg(ilSize(width, height, 1, 4), DataType::UChar,
                                   DimensionOrder::Interleaved));
    held->validate();
    std::memcpy(held->getBuffer(), pixels.data(), pixels.size() * 4);
    return held;
}

/// The pixels after one apply without a cache slot.
inline std::vector<uint32_t> adjusted(const std::vector<uint32_t>& pixels, int32_t width,
                                      const ColorAdjustParm& parm) {
    Held held = makeAdjustImage(pixels, width);
    held->apply(&parm, nullptr);
    return held.pixels();
}

inline ColorAdjustParm invertParm() {
    ColorAdjustParm parm;
    parm.setKind(ColorAdjustKind::Invert);
    return parm;
}

} // namespace coloradjusttest
