#include "Components/Platform/GDI/PackedDib.h"

#include "Components/Platform/Base/LittleEndianPrivate.h"
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "Components/Platform/GDI/DibTypes.h"

namespace {

// One channel of a bit-field pixel scaled to 8 bits.
struct MaskChannel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    explicit MaskChannel(uint32_t m) : mask(m) {
        if (m) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    uint8_t operator()(uint32_t pixel) const {
        if (!mask)
            return 0;
        uint32_t v = (pixel & mask) >> shift;
        if (max == 255)
            return static_cast<uint8_t>(v);
        return static_cast<uint8_t>((static_cast<uint64_t>(v) * 255 + max / 2) / max);
    }
};

bool validBitCount(uint16_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

const char* platDibCheckText(DibCheck check) {
    switch (check) {
    case DibCheck::Ok:
        return "valid";
    case DibCheck::NoBlock:
        return "no block";
    case DibCheck::TooSmallForHeader:
        return "block smaller than its header";
    case DibCheck::BadHeaderSize:
        return "unknown header size";
    case DibCheck::BadWidth:
        return "width not positive";
    case DibCheck::BadHeight:
        return "height zero or out of range";
    case DibCheck::BadPlanes:
        return "plane count not 1";
    case DibCheck::BadBitCount:
        return "bit count not usable";
    case DibCheck::BadCompression:
        return "compression not usable";
    case DibCheck::BadColorTableSize:
        return "colour table larger than the bit count allows";
    case DibCheck::ColorTablePastBlock:
        return "colour table runs past the end of the block";
    case DibCheck::BadBitsOffset:
        return "pixel offset inside the header or colour table";
    case DibCheck::SizeOverflow:
        return "image size overflows";
    case DibCheck::PixelsPastBlock:
        return "pixel rows run past the end of the block";
    case DibCheck::NoCompressedSize:
        return "compressed rows without their size";
    case DibCheck::TooLarge:
        return "compressed image too large";
    }
    return "unknown";
}

DibCheck platCheckPackedDib(const void* block, size_t blockSize, PackedDibLayout* out,
                            size_t fileBitsOffset) {
    if (!block || !out)
        return DibCheck::NoBlock;
    const auto* p = static_cast<const uint8_t*>(block);
    if (blockSize < 4)
        return DibCheck::TooSmallForHeader;
    PackedDibLayout l;
    l.headerSize = platLe32(p);
    switch (l.headerSize) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 108:
    case 124:
        break;
    default:
        return DibCheck::BadHeaderSize;
    }
    if (blockSize < l.headerSize)
        return DibCheck::TooSmallForHeader;

    int64_t rawHeight = 0;
    uint16_t planes = 0;
    uint32_t clrUsed = 0;
    if (l.headerSize == 12) {
        l.width = platLe16(p + 4);
        rawHeight = platLe16(p + 6);
        planes = platLe16(p + 8);
        l.bitCount = platLe16(p + 10);
        l.compression = BI_RGB;
        l.colorEntrySize = 3;
    } else {
        l.width = static_cast<int32_t>(platLe32(p + 4));
        rawHeight = static_cast<int32_t>(platLe32(p + 8));
        planes = platLe16(p + 12);
        l.bitCount = platLe16(p + 14);
        l.compression = platLe32(p + 16);
        l.xPelsPerMeter = static_cast<int32_t>(platLe32(p + 24));
        l.yPelsPerMeter = static_cast<int32_t>(platLe32(p + 28));
        clrUsed = platLe32(p + 32);
    }
    if (l.width <= 0)
        return DibCheck::BadWidth;
    if (rawHeight == 0 || rawHeight == INT32_MIN)
        return DibCheck::BadHeight;
    l.topDown = rawHeight < 0;
    l.height = static_cast<int32_t>(rawHeight < 0 ? -rawHeight : rawHeight);
    if (planes != 1)
        return DibCheck::BadPlanes;
    if (!validBitCount(l.bitCount) || (l.headerSize == 12 && l.bitCount == 16) ||
        (l.headerSize == 12 && l.bitCount == 32))
        return DibCheck::BadBitCount;

    switch (l.compression) {
    case BI_RGB:
        break;
    case BI_RLE8:
        if (l.bitCount != 8)
            return DibCheck::BadBitCount;
        break;
    case BI_RLE4:
        if (l.bitCount != 4)
            return DibCheck::BadBitCount;
        break;
    case BI_BITFIELDS:
        if (l.bitCount != 16 && l.bitCount != 32)
            return DibCheck::BadBitCount;
        break;
    default:
        return DibCheck::BadCompression;
    }
    const bool compressed = l.compression == BI_RLE8 || l.compression == BI_RLE4;
    if (compressed && l.topDown)
        return DibCheck::BadCompression;
    // Nothing in compressed rows bounds the size the header claims, and
    // reading them takes a plane of that size.
    if (compressed && (l.width > kDibMaxSide || l.height > kDibMaxSide ||
                       int64_t(l.width) * int64_t(l.height) > kDibMaxPixels))
        return DibCheck::TooLarge;

    // Colour table or masks right after the header.
    l.colorTableOffset = l.headerSize;
    uint64_t tableBytes = 0;
    if (l.compression == BI_BITFIELDS) {
        // Three masks follow the header of a packed block (the larger
        // headers carry them too, and the block still sets 12 bytes aside);
        // in a file they follow only the 40-byte header.
        l.colorCount = 0;
        tableBytes = (fileBitsOffset == 0 || l.headerSize < 52) ? 12 : 0;
    } else {
        uint64_t entries = clrUsed;
        if (l.bitCount <= 8) {
            uint64_t most = uint64_t(1) << l.bitCount;
            if (entries == 0)
                entries = most;
            else if (entries > most)
                return DibCheck::BadColorTableSize;
        }
        tableBytes = entries * l.colorEntrySize;
        if (tableBytes > blockSize) // before the narrowing below
            return DibCheck::ColorTablePastBlock;
        l.colorCount = static_cast<uint32_t>(entries);
    }
    if (tableBytes > blockSize - l.headerSize)
        return DibCheck::ColorTablePastBlock;
    const size_t tableEnd = l.headerSize + static_cast<size_t>(tableBytes);

    if (l.compression == BI_BITFIELDS) {
        if (l.headerSize >= 52) {
            l.redMask = platLe32(p + 40);
            l.greenMask = platLe32(p + 44);
            l.blueMask = platLe32(p + 48);
        } else {
            l.redMask = platLe32(p + l.headerSize);
            l.greenMask = platLe32(p + l.headerSize + 4);
            l.blueMask = platLe32(p + l.headerSize + 8);
        }
        if (l.headerSize >= 56)
            l.alphaMask = platLe32(p + 52);
    }

    if (fileBitsOffset) {
        if (fileBitsOffset < tableEnd)
            return DibCheck::BadBitsOffset;
        if (fileBitsOffset > blockSize)
            return DibCheck::PixelsPastBlock;
        l.bitsOffset = fileBitsOffset;
    } else {
        l.bitsOffset = tableEnd;
    }
    const size_t available = blockSize - l.bitsOffset;

    // Rows are padded to whole 32-bit words.
    const uint64_t rowBits = static_cast<uint64_t>(l.width) * l.bitCount;
    const uint64_t stride = ((rowBits + 31) / 32) * 4;
    l.rowStride = static_cast<size_t>(stride);
    if (compressed) {
        uint32_t sizeImage = l.headerSize == 12 ? 0 : platLe32(p + 20);
        if (sizeImage > available)
            return DibCheck::PixelsPastBlock;
        // A file's rows end with the file; a packed block must say where.
        if (sizeImage == 0 && fileBitsOffset == 0)
            return DibCheck::NoCompressedSize;
        l.pixelBytes = sizeImage ? sizeImage : available;
    } else {
        if (stride > UINT64_MAX / static_cast<uint64_t>(l.height) ||
            stride * static_cast<uint64_t>(l.height) > SIZE_MAX)
            return DibCheck::SizeOverflow;
        uint64_t total = stride * static_cast<uint64_t>(l.height);
        if (total > available)
            return DibCheck::PixelsPastBlock;
        l.pixelBytes = static_cast<size_t>(total);
    }
    *out = l;
    return DibCheck::Ok;
}

namespace {

// Run-length compressed rows, written straight into the 32-bit pixels
// (`row(y)` gives file row y, counted from the bottom), which the caller has
// filled with the pixel of index 0. Runs that would leave the image are
// clipped and cost nothing beyond their bytes; data that ends early leaves
// the rest as filled. So the work follows the bytes present, not the size
// the header declares.
template <typename RowOf>
void decodeRle(const uint8_t* src, size_t n, bool four, int32_t width, int32_t height,
               const uint32_t* words, RowOf row) {
    int64_t x = 0, y = 0;
    size_t i = 0;
    // Pixels k = 0 .. count-1 of a run starting at x, those inside the row.
    auto span = [&](int64_t count, auto indexOf) {
        if (y >= 0 && y < height && x < width && x + count > 0) {
            const int64_t first = std::max<int64_t>(0, -x);
            const int64_t last = std::min<int64_t>(count, width - x);
            uint8_t* d = row(size_t(y));
            for (int64_t k = first; k < last; ++k)
                std::memcpy(d + size_t(x + k) * 4, &words[indexOf(k)], 4);
        }
        x += count;
    };
    while (i + 1 < n && y < height) {
        uint8_t count = src[i], value = src[i + 1];
        i += 2;
        if (count) {
            span(count, [&](int64_t k) -> uint8_t {
                return four ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value;
            });
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            if (i + 1 >= n)
                break;
            x += src[i];
            y += src[i + 1];
            i += 2;
        } else { // absolute run of `value` pixels, padded to a word
            size_t bytes = four ? (value + 1) / 2 : value;
            if (bytes > n - i)
                break;
            const uint8_t* b = src + i;
            span(value, [&](int64_t k) -> uint8_t {
                const uint8_t v = b[four ? k / 2 : k];
                return four ? ((k & 1) ? (v & 0x0F) : (v >> 4)) : v;
            });
            i += (bytes + 1) & ~size_t(1);
        }
    }
}

// Fills w x h pixels of 4 bytes with one word: one row word by word, then
// the image by doubling copies, so the cost is that of a few memcpy calls.
void fillPixels(uint8_t* out, size_t w, size_t h, uint32_t word) {
    for (size_t x = 0; x < w; ++x)
        std::memcpy(out + x * 4, &word, 4);
    const size_t total = w * h * 4;
    for (size_t done = w * 4; done < total;) {
        const size_t take = std::min(done, total - done);
        std::memcpy(out + done, out, take);
        done += take;
    }
}

} // namespace

namespace {

// Reads rows at `bits` with the colour table at `table` (entries of the
// layout's size). The caller has made sure both are inside their memory.
bool readCore(const uint8_t* table, const uint8_t* bits, const PackedDibLayout& l, uint8_t* out,
              bool* alphaUsed) {
    if (alphaUsed)
        *alphaUsed = false;
    const bool compressed = l.compression == BI_RLE8 || l.compression == BI_RLE4;
    const uint64_t needStride = ((uint64_t(l.width) * l.bitCount + 31) / 32) * 4;
    if (l.width <= 0 || l.height <= 0 ||
        (!compressed &&
         (l.rowStride < needStride || uint64_t(l.rowStride) * uint64_t(l.height) > l.pixelBytes)))
        return false;

    const size_t w = static_cast<size_t>(l.width);
    const size_t h = static_cast<size_t>(l.height);
    RGBQUAD palette[256];
    for (uint32_t i = 0; i < 256; ++i) {
        if (i < l.colorCount) {
            const uint8_t* e = table + size_t(i) * l.colorEntrySize;
            palette[i] = RGBQUAD{e[0], e[1], e[2], 255};
        } else {
            palette[i] = RGBQUAD{0, 0, 0, 255}; // an index past the table reads black
        }
    }
    auto rowOut = [&](size_t fileRow) {
        size_t y = l.topDown ? fileRow : h - 1 - fileRow;
        return out + y * w * 4;
    };
    auto putIndex = [&](uint8_t* d, uint8_t index) {
        d[0] = palette[index].rgbBlue;
        d[1] = palette[index].rgbGreen;
        d[2] = palette[index].rgbRed;
        d[3] = 255;
    };

    if (compressed) {
        // The palette as whole pixels: one word stored per pixel.
        uint32_t words[256];
        for (uint32_t i = 0; i < 256; ++i) {
            const uint8_t bgra[4] = {palette[i].rgbBlue, palette[i].rgbGreen, palette[i].rgbRed,
                                     255};
            std::memcpy(&words[i], bgra, 4);
        }
        fillPixels(out, w, h, words[0]);
        decodeRle(bits, l.pixelBytes, l.compression == BI_RLE4, l.width, l.height, words, rowOut);
        return true;
    }

    const MaskChannel red(l.compression == BI_BITFIELDS ? l.redMask
                                                        : (l.bitCount == 16 ? 0x7C00u : 0xFF0000u));
    const MaskChannel green(l.compression == BI_BITFIELDS ? l.greenMask
                                                          : (l.bitCount == 16 ? 0x03E0u : 0xFF00u));
    const MaskChannel blue(l.compression == BI_BITFIELDS ? l.blueMask
                                                         : (l.bitCount == 16 ? 0x001Fu : 0xFFu));
    const MaskChannel alpha(l.compression == BI_BITFIELDS ? l.alphaMask : 0u);

    bool anyAlpha = false;
    for (size_t r = 0; r < h; ++r) {
        const uint8_t* s = bits + r * l.rowStride;
        uint8_t* d = rowOut(r);
        for (size_t x = 0; x < w; ++x, d += 4) {
            switch (l.bitCount) {
            case 1:
                putIndex(d, (s[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                putIndex(d, (x & 1) ? (s[x / 2] & 0x0F) : (s[x / 2] >> 4));
                break;
            case 8:
                putIndex(d, s[x]);
                break;
            case 16: {
                uint32_t v = platLe16(s + x * 2);
                d[0] = blue(v);
                d[1] = green(v);
                d[2] = red(v);
                d[3] = alpha.mask ? alpha(v) : 255;
                break;
            }
            case 24:
                d[0] = s[x * 3];
                d[1] = s[x * 3 + 1];
                d[2] = s[x * 3 + 2];
                d[3] = 255;
                break;
            default: { // 32
                uint32_t v = platLe32(s + x * 4);
                d[0] = blue(v);
                d[1] = green(v);
                d[2] = red(v);
                if (l.compression == BI_BITFIELDS) {
                    d[3] = alpha.mask ? alpha(v) : 255;
                } else {
                    d[3] = static_cast<uint8_t>(v >> 24);
                    anyAlpha |= d[3] != 0;
                }
                break;
            }
            }
        }
    }
    if (l.bitCount == 32 && l.compression == BI_RGB) {
        // The fourth byte of BI_RGB rows is alpha only when someone wrote
        // one; all zeros is the customary "unused" and reads as opaque.
        if (!anyAlpha)
            for (size_t i = 0; i < w * h; ++i)
                out[i * 4 + 3] = 255;
        if (alphaUsed)
            *alphaUsed = anyAlpha;
    } else if (alphaUsed) {
        *alphaUsed = alpha.mask != 0 && l.compression == BI_BITFIELDS;
    }
    return true;
}

} // namespace

bool platReadDibPixels(const void* block, size_t blockSize, const PackedDibLayout& l, uint8_t* out,
                       bool* alphaUsed) {
    if (alphaUsed)
        *alphaUsed = false;
    if (!block || !out)
        return false;
    const auto* p = static_cast<const uint8_t*>(block);
    // The layout must lie inside the block whoever made it.
    uint64_t tableEnd = uint64_t(l.colorTableOffset) + uint64_t(l.colorCount) * l.colorEntrySize;
    if (tableEnd > blockSize || l.bitsOffset > blockSize || l.pixelBytes > blockSize - l.bitsOffset)
        return false;
    return readCore(p + l.colorTableOffset, p + l.bitsOffset, l, out, alphaUsed);
}

DibCheck platCheckDibHeader(const void* info, PackedDibLayout* layout) {
    // The caller vouches for the header and its table: no block size to
    // hold them against, so the pixel checks pass and compressed rows must
    // name their size.
    constexpr size_t Vouched = SIZE_MAX / 4;
    DibCheck check = platCheckPackedDib(info, Vouched, layout);
    if (check != DibCheck::Ok)
        return check;
    if ((layout->compression == BI_RLE8 || layout->compression == BI_RLE4) &&
        layout->pixelBytes > Vouched - layout->bitsOffset - 1)
        return DibCheck::PixelsPastBlock;
    return DibCheck::Ok;
}

bool platReadDibBits(const void* info, const void* bits, const PackedDibLayout& l, uint8_t* out,
                     bool* alphaUsed) {
    if (!info || !bits || !out)
        return false;
    return readCore(static_cast<const uint8_t*>(info) + l.colorTableOffset,
                    static_cast<const uint8_t*>(bits), l, out, alphaUsed);
}
