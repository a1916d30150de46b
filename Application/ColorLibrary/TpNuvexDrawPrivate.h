#pragma once

#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Drawing helpers shared by the library panel's views. Pixels are the
// paint core's premultiplied 4-channel words; rows count upward.

/// An opaque colour as a pixel word of the display.
inline uint32_t nuvexPixel(uint8_t r, uint8_t g, uint8_t b) {
    return packColorForDisplay(ktColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
}

/// A new 4-channel memory image, held; cleared unless the caller writes
/// every pixel itself.
inline ilImageRef nuvexMemoryImage(int32_t width, int32_t height, bool clear = true) {
    auto* made = new ilDKMemoryImg(ilSize(std::max(width, 1), std::max(height, 1), 1, 4),
                                   DataType::UChar, DimensionOrder::Interleaved);
    ilImageRef held(made);
    made->validate();
    if (void* bits = made->getBuffer(); bits && clear)
        std::memset(bits, 0, size_t(std::max(width, 1)) * size_t(std::max(height, 1)) * 4);
    return held;
}

/// The pixel words of a memory image, or null for any other image.
inline uint32_t* nuvexPixels(ilImage* image) {
    auto* memory = dynamic_cast<ilDKMemoryImg*>(image);
    return memory ? static_cast<uint32_t*>(memory->getBuffer()) : nullptr;
}

/// Every pixel of the image as words, row by row from the bottom.
inline bool nuvexReadPixels(ilImage* image, std::vector<uint32_t>& out) {
    if (!image || image->getWidth() <= 0 || image->getHeight() <= 0)
        return false;
    const int32_t w = image->getWidth();
    const int32_t h = image->getHeight();
    out.resize(size_t(w) * size_t(h));
    if (const uint32_t* direct = nuvexPixels(image)) {
        std::memcpy(out.data(), direct, out.size() * 4);
        return true;
    }
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 4);
    return image->readRegion(0, 0, 0, w, h, 1, out.data(), 0, 0, 0, w, h, 1, &layout) == 0;
}

/// The whole image with its lower-left corner at (x, y) pixels, cut at the
/// target's edges, through the blender's mode.
inline void nuvexBlend(ImageBlender& blender, ilImage* image, int32_t x, int32_t y) {
    ilImage* target = blender.getTarget();
    if (!image || !target)
        return;
    int32_t sx = 0;
    int32_t sy = 0;
    int32_t nx = image->getWidth();
    int32_t ny = image->getHeight();
    if (x < 0) {
        sx = -x;
        nx += x;
        x = 0;
    }
    if (y < 0) {
        sy = -y;
        ny += y;
        y = 0;
    }
    nx = std::min(nx, target->getWidth() - x);
    ny = std::min(ny, target->getHeight() - y);
    if (nx > 0 && ny > 0)
        (void)blender.copyRect(x, y, nx, ny, image, sx, sy, nullptr);
}

/// An opaque rectangle (pixels), cut at the target's edges.
inline void nuvexFill(ImageBlender& blender, int32_t x, int32_t y, int32_t w, int32_t h,
                      uint32_t pixel) {
    ilImage* target = blender.getTarget();
    if (!target)
        return;
    const int32_t x0 = std::max(x, 0);
    const int32_t y0 = std::max(y, 0);
    const int32_t x1 = std::min(x + w, target->getWidth());
    const int32_t y1 = std::min(y + h, target->getHeight());
    if (x1 > x0 && y1 > y0)
        (void)blender.writePixels(x0, y0, x1 - x0, y1 - y0, &pixel);
}

#include "Components/Base/OS/ktResourceManager.h"

/// The text in the language of the program's resources.
inline ktString::IString nuvexLocalized(const char16_t* english) {
    if (ktResourceManager* resources = ktResourceManager::instance())
        return resources->localize(ktString::IString(english), ktString::IString(u"Localizable"));
    return ktString::IString(english);
}
