/*
 * Works directly on the bytes of 4-channel memory images, copying one whole or laying one beneath
 * another. Both functions find a pixel at (row * width + column) * 4, so they rely on rows without
 * padding.
 */
#include "Application/Guides/TpGuideImages.h"

#include "Application/Guides/TpGuidePainter.h"

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <algorithm>
#include <cstring>

ilImageRef guideImageCopy(ilImage* source) {
    if (!source)
        return {};
    auto* from = dynamic_cast<ilDKMemoryImg*>(source);
    const int32_t w = source->getWidth(), h = source->getHeight();
    ilImageRef copy = newGuideImage(w, h);
    auto* to = dynamic_cast<ilDKMemoryImg*>(copy.get());
    // When either side is no `ilDKMemoryImg` or has no buffer, the caller gets the new image still
    // transparent, not null.
    if (!from || !to || !from->getBuffer() || !to->getBuffer())
        return copy;
    std::memcpy(to->getBuffer(), from->getBuffer(), size_t(w) * size_t(h) * 4u);
    return copy;
}

void compositeGuideImageUnder(ilDKMemoryImg* dst, ilDKMemoryImg* src, int32_t x, int32_t y) {
    if (!dst || !src || !dst->getBuffer() || !src->getBuffer())
        return;
    const int32_t dw = dst->getWidth(), dh = dst->getHeight();
    const int32_t sw = src->getWidth(), sh = src->getHeight();
    auto* d = static_cast<uint8_t*>(dst->getBuffer());
    const auto* s = static_cast<const uint8_t*>(src->getBuffer());
    // The columns of the source that land inside the target.
    const int32_t firstCol = std::max(0, -x), endCol = std::min(sw, dw - x);
    // With x = -3, a source 10 wide and a target 5 wide, source columns 3 to 7 land on target
    // columns 0 to 4.
    for (int32_t row = 0; row < sh && firstCol < endCol; ++row) {
        const int32_t ty = y + row;
        if (ty < 0 || ty >= dh)
            continue;
        uint8_t* dp = d + (size_t(ty) * size_t(dw) + size_t(x + firstCol)) * 4u;
        const uint8_t* sp = s + (size_t(row) * size_t(sw) + size_t(firstCol)) * 4u;
        for (int32_t col = firstCol; col < endCol; ++col, dp += 4, sp += 4) {
            // Read once before the loop, because the loop also changes the target's alpha byte.
            // Adding 127 rounds the division: a source byte of 200 over target alpha 155 adds (200
            // * 100 + 127) / 255 = 78.
            const int uncovered = 255 - dp[3];
            // Covered target pixels and clear source pixels stay as they are.
            if (uncovered == 0 || (sp[0] | sp[1] | sp[2] | sp[3]) == 0)
                continue;
            for (int c = 0; c < 4; ++c)
                dp[c] = uint8_t(std::min(255, dp[c] + (sp[c] * uncovered + 127) / 255));
        }
    }
}
