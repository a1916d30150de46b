/*
 * Works on raw 32-bit pixel arrays: reverses them, packs their zero runs in place, dumps a
 * 4-channel memory image to a BMP file, and resamples a caller's array through a temporary
 * ilDKMemoryImg. Packing runs one template twice, first to measure and then to write, so a refusal
 * leaves the words unchanged. Renders pass down a chain: renderBuffer fills in a zero rotation,
 * renderBufferWithPreferences picks filters from the globals set by the two setters, and
 * renderBufferWithPlacement builds the image and draws.
 */
#include "Components/PaintCore/Memory/PixelBufferUtilities.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilHostQueries.h"

void reverseWords(uint32_t* words, int64_t count) {
    if (words && count > 1)
        std::reverse(words, words + count);
}

void reverseBytes(uint8_t* bytes, int64_t count) {
    if (bytes && count > 1)
        std::reverse(bytes, bytes + count);
}

namespace {

// One pass over the records of packZeroRuns. Without write it only measures:
// the records may be written in place only when the writer never passes the
// reader, which a record without zeros before it (a data run longer than
// 65535 after a single zero) can break.
template <bool write> bool packRecords(uint32_t* words, uint64_t total, uint64_t* written) {
    // r reads and w writes. After each record w <= r holds, because w + 1 <= dataStart was checked
    // and both then advance by data, so the writing pass never overwrites a word it has yet to
    // read. The words 0 0 5 7 0 9 become 0x00020002 5 7 0x00010001 9, five instead of six.
    uint64_t r = 0, w = 0;
    while (r < total) {
        uint32_t zeros = 0;
        // Each count has 16 bits of the header, so both runs stop at 65535. 70000 zeros give the
        // header 0xFFFF0000 without data, then a record that starts with the other 4465.
        while (r < total && words[r] == 0 && zeros < 65535)
            ++r, ++zeros;
        uint64_t dataStart = r;
        uint32_t data = 0;
        while (r < total && words[r] != 0 && data < 65535)
            ++r, ++data;
        // One zero followed by 65536 non-zero words fails here: the first record ends with w and r
        // both at 65536, the next has no zeros, and w + 1 = 65537 passes dataStart.
        if (!write && w + 1 > dataStart)
            return false;
        if (write) {
            words[w] = zeros << 16 | data;
            // Source and target overlap when the run is longer than the distance it moves, hence
            // memmove.
            std::memmove(words + w + 1, words + dataStart, size_t(data) * 4);
        }
        w += 1 + data;
    }
    *written = w;
    return true;
}

} // namespace

uint32_t packZeroRuns(uint32_t* words, uint32_t rows, uint32_t rowLength, bool* packed) {
    const uint64_t total = uint64_t(rows) * rowLength;
    if (packed)
        *packed = false;
    // A non-zero first word leaves no room for the first header, so the answer needs no scan.
    if (!words || total == 0 || words[0] != 0)
        return uint32_t(total);
    uint64_t written = 0;
    if (!packRecords<false>(words, total, &written))
        return uint32_t(total);
    packRecords<true>(words, total, &written);
    if (packed)
        *packed = true;
    return uint32_t(written);
}

namespace {

// Stores the lowest byte first whatever the host's byte order: 54 in four bytes becomes 36 00 00
// 00 in hex.
void putLE(uint8_t* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace

bool writeBmp32(ilImage* image, const ktString::IString& path) {
    if (!image || !image->isKindOf(&ilMemoryImg::typeNode) || image->validate() != 0)
        return false;
    auto* mem = static_cast<ilMemoryImg*>(image);
    if (!mem->getBuffer() || mem->channels != 4 || dataTypeBytes(mem->dataType, 1) != 1)
        return false;
    const int32_t width = image->getWidth(), height = image->getHeight();
    const uint64_t rowBytes = uint64_t(width) * 4;
    const uint64_t fileSize = rowBytes * uint64_t(height) + 54;
    // The header's size field has 32 bits, which bounds the file. A negative width or height has
    // wrapped in the unsigned products above, but is refused before they are used.
    if (width <= 0 || height <= 0 || fileSize > 0xFFFFFFFFu)
        return false;
    // 14 bytes of file header and 40 of info header. The compression field stays zero, meaning
    // plain pixels, and 4-byte pixels need no row padding. The positive height declares bottom-up
    // rows, which the descending loop below must match.
    uint8_t header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    putLE(header + 2, uint32_t(fileSize), 4);
    putLE(header + 10, 54, 4);
    putLE(header + 14, 40, 4);
    putLE(header + 18, uint32_t(width), 4);
    putLE(header + 22, uint32_t(height), 4);
    putLE(header + 26, 1, 2);
    putLE(header + 28, 32, 2);
    // A half-written dump never replaces a good file: write beside it, then
    // move into place.
    const std::string target = path.asUTF8();
    if (target.empty())
        return false;
    // Keeping the temporary file in the target's directory keeps the rename within one file
    // system, where it replaces the target in a single step.
    std::string temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        std::remove(temp.c_str());
        return false;
    }
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    const auto* pixels = static_cast<const uint8_t*>(mem->getBuffer());
    for (int32_t row = height - 1; ok && row >= 0; --row)
        ok = std::fwrite(pixels + uint64_t(row) * rowBytes, 1, rowBytes, f) == rowBytes;
    // The calls stand before "&& ok" so that they run even after a failed write: the stream is
    // closed either way, and an error that appears only when buffered data is flushed still
    // counts.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok)
        ok = std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}

namespace {
int32_t displayMagFilter = 0;
int32_t displayMinFilter = 0;
bool noFilteringSwitch = false;

constexpr int kForceBilinear = 8220;
constexpr int kForceCubic = 8221;
constexpr int kForceNearest = 8222;
} // namespace

void setDisplayFilters(int32_t magFilter, int32_t minFilter) {
    displayMagFilter = magFilter;
    displayMinFilter = minFilter;
}

void setNoFiltering(bool on) {
    noFilteringSwitch = on;
}

void renderBuffer(uint32_t* dst, uint32_t* src, int32_t srcW, int32_t srcH, float x, float y,
                  float w, float h, int32_t dstW, int32_t dstH, float zx, float zy,
                  const float colorTransform[8], bool noFiltering) {
    renderBufferWithPreferences(dst, src, srcW, srcH, x, y, w, h, dstW, dstH, zx, zy, 0.0f, 0.0f,
                                0.0f, false, colorTransform, noFiltering);
}

void renderBufferWithPreferences(uint32_t* dst, uint32_t* src, int32_t srcW, int32_t srcH, float x,
                                 float y, float w, float h, int32_t dstW, int32_t dstH, float zx,
                                 float zy, float angle, float centreX, float centreY, bool rotated,
                                 const float colorTransform[8], bool noFiltering) {
    int32_t mag = 0, min = 0;
    if (!noFiltering && !noFilteringSwitch && zx != 0.0f && zy != 0.0f) {
        mag = displayMagFilter == 2 ? 1 : displayMagFilter;
        min = displayMinFilter == 2 ? 1 : displayMinFilter;
    }
    renderBufferWithPlacement(dst, src, srcW, srcH, x, y, w, h, dstW, dstH, zx, zy, angle, centreX,
                              centreY, rotated, colorTransform, mag, min);
}

void renderBufferWithPlacement(uint32_t* dst, uint32_t* src, int32_t srcW, int32_t srcH, float x,
                               float y, float w, float h, int32_t dstW, int32_t dstH, float zx,
                               float zy, float angle, float centreX, float centreY, bool rotated,
                               const float colorTransform[8], int32_t magFilter,
                               int32_t minFilter) {
    if (!dst || !src || srcW <= 0 || srcH <= 0)
        return;
    ilDKMemoryImg image(src, ilSize(srcW, srcH, 1, 4), DataType::UChar,
                        DimensionOrder::Interleaved);
    // Runs after the filters were chosen, so the debug level outranks the arguments and both
    // no-filtering switches: at 8220 a call with noFiltering set still draws bilinear.
    switch (hostDebugLevel()) {
    case kForceBilinear:
        magFilter = minFilter = 1;
        break;
    case kForceCubic:
        magFilter = minFilter = 2;
        break;
    case kForceNearest:
        magFilter = minFilter = 0;
        break;
    default:
        break;
    }
    image.setMinFilter(minFilter);
    image.setMagFilter(magFilter);
    if (colorTransform)
        image.setColorTransform(colorTransform[0], colorTransform[1], colorTransform[2],
                                colorTransform[3], colorTransform[4], colorTransform[5],
                                colorTransform[6], colorTransform[7]);
    // The rotated path ignores x, y, w, h, dstW and dstH, so dst must have room for the width x
    // height computed here. transformedBoundsOf gives that size for the rectangle (0, 0, srcW,
    // srcH) and the same placement.
    if (rotated) {
        image.setRotZoom(zx, zy, angle, centreX, centreY);
        int32_t width = 0, height = 0, left = 0, top = 0;
        image.getTransformedBounds(0, 0, srcW, srcH, &width, &height, &left, &top);
        image.resampleRect(0, 0, float(srcW), float(srcH), dst, 0, 0, width, height);
    } else {
        image.setZoom(zx, zy);
        image.resampleRect(x, y, w, h, dst, 0, 0, dstW, dstH);
    }
}

void transformedBoundsOf(float x, float y, float w, float h, float zx, float zy, float angle,
                         float centreX, float centreY, int32_t* width, int32_t* height,
                         int32_t* left, int32_t* top) {
    // This image is given no pixels and serves only for the placement arithmetic. Adding 0.5
    // before the cast rounds 2.6 to 3 for values from zero up.
    ilDKMemoryImg image;
    image.setRotZoom(zx, zy, angle, centreX, centreY);
    image.getTransformedBounds(int32_t(x + 0.5f), int32_t(y + 0.5f), int32_t(w + 0.5f),
                               int32_t(h + 0.5f), width, height, left, top);
}
