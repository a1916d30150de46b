/*
 * Supports palette tests with a one-time picture setup, cleared images and pixel checks. The
 * checks copy the source region into packed 32-bit words once, then fetch the target pixel by
 * pixel and stop at the first mismatch. Memory images are read straight from their buffer, others
 * through a region read.
 */
#include "Application/Editors/tests/PaletteTestSupport.h"

#include "Application/Shell/Win32/TpWinBrushPresetIconManager.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/Resources/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace PaletteTest {

// May be called from every test: the static flag lets only the first call do the work.
void useProgramPictures() {
    static bool done = false;
    if (done)
        return;
    done = true;
    platSetProgramFileName(KT_PROGRAM_FILE);
    // State icons load their pictures through the published icon manager.
    (void)TpWinBrushPresetIconManager::instance();
}

ilImageRef blankImage(int32_t width, int32_t height) {
    auto* made = new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                   DimensionOrder::Interleaved);
    ilImageRef held(made);
    made->validate();
    // The cast comes first so that the byte count is multiplied as size_t; four channels of one
    // byte make four bytes a pixel.
    std::memset(made->getBuffer(), 0, static_cast<size_t>(width) * height * 4);
    return held;
}

namespace {

// The words are packed without row padding, so pixel (column, row) of the region is at row * w +
// column. They start at zero, and any word the read does not write stays zero.
std::vector<uint32_t> readPixels(ilImage* image, int32_t x, int32_t y, int32_t w, int32_t h) {
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 4);
    (void)image->readRegion(x, y, 0, w, h, 1, out.data(), 0, 0, 0, w, h, 1, &layout);
    return out;
}

} // namespace

// The direct path takes rows to be exactly getWidth() words long and does no bounds check, so the
// point must lie inside the image.
uint32_t pixelAt(ilImage* image, int32_t x, int32_t y) {
    auto* memory = dynamic_cast<ilDKMemoryImg*>(image);
    if (!memory)
        return readPixels(image, x, y, 1, 1)[0];
    return static_cast<const uint32_t*>(memory->getBuffer())[y * image->getWidth() + x];
}

bool sameRegion(ilImage* target, int32_t x, int32_t y, ilImage* source, int32_t sx, int32_t sy,
                int32_t w, int32_t h) {
    const std::vector<uint32_t> expected = readPixels(source, sx, sy, w, h);
    for (int32_t row = 0; row < h; ++row)
        for (int32_t column = 0; column < w; ++column)
            if (pixelAt(target, x + column, y + row) !=
                expected[static_cast<size_t>(row) * w + column])
                return false;
    return true;
}

bool composedOver(ilImage* target, int32_t x, int32_t y, ilImage* source, uint32_t backdrop) {
    if (!source)
        return false;
    const int32_t w = source->getWidth();
    const int32_t h = source->getHeight();
    const std::vector<uint32_t> src = readPixels(source, 0, 0, w, h);
    for (int32_t row = 0; row < h; ++row)
        for (int32_t column = 0; column < w; ++column) {
            const uint32_t s = src[static_cast<size_t>(row) * w + column];
            const uint32_t got = pixelAt(target, x + column, y + row);
            const int alpha = static_cast<int>(s >> 24);
            for (int c = 0; c < 4; ++c) {
                const int sc = static_cast<int>((s >> (8 * c)) & 0xFF);
                const int dc = static_cast<int>((backdrop >> (8 * c)) & 0xFF);
                // Source over with premultiplied colour; adding 127 rounds the division. With
                // source 64, alpha 128 and backdrop 200: (200 * 127 + 127) / 255 is 100, so 164 is
                // wanted. In the alpha channel an opaque backdrop gives 255 for any source alpha.
                const int want = std::min(255, sc + (dc * (255 - alpha) + 127) / 255);
                const int have = static_cast<int>((got >> (8 * c)) & 0xFF);
                // One step of difference is allowed because the code that composed the target may
                // round differently.
                if (std::abs(want - have) > 1)
                    return false;
            }
        }
    return true;
}

} // namespace PaletteTest
