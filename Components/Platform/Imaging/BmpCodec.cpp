// .bmp files: a 14-byte file header in front of a DIB whose every field is
// checked against the file before any pixel is read.
#include "Components/Platform/Imaging/ImagingPrivate.h"

#include "Components/Platform/Base/LittleEndianPrivate.h"
#include <cmath>
#include <cstring>
#include <new>

#include "Components/Platform/GDI/DibTypes.h"
#include "Components/Platform/GDI/PackedDib.h"

namespace PlatImaging {

namespace {

// Writes the low 16 bits of x, low byte first, whatever the byte order of the host. Nothing checks
// the range, so the vector must already be longer than at + 1; encodeBmp sizes its output before
// the first call.
void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

// Turns dots per inch into whole pixels per metre: 96 / 0.0254 is 3779.53, stored as 3780. Zero,
// negative, NaN and too large values all become 0, which decodeBmp reads back as no resolution.
int32_t pelsPerMeter(double dpi) {
    double ppm = std::round(dpi / 0.0254);
    return (ppm > 0 && ppm < INT32_MAX) ? int32_t(ppm) : 0;
}

} // namespace

Gdiplus::Status decodeBmp(const uint8_t* data, size_t size, Decoded& out) {
    constexpr size_t FileHeader = 14;
    // 26 bytes are the file header plus 12 bytes of the DIB's own header, so the reads up to
    // data[13] below stay inside the file.
    if (size < FileHeader + 12 || data[0] != 'B' || data[1] != 'M')
        return Gdiplus::GenericError;
    uint32_t offBits = platLe32(data + 10);
    // This must come before the subtraction below: offBits is unsigned, and an offset under 14
    // would wrap to a huge one.
    if (offBits < FileHeader + 12)
        return Gdiplus::GenericError;
    PackedDibLayout layout;
    // The DIB starts after the file header, so the pixel offset is made relative to it: 54 in the
    // file becomes 40 here.
    DibCheck check =
        platCheckPackedDib(data + FileHeader, size - FileHeader, &layout, offBits - FileHeader);
    if (check == DibCheck::SizeOverflow || check == DibCheck::TooLarge)
        return Gdiplus::OutOfMemory;
    if (check != DibCheck::Ok)
        return Gdiplus::GenericError;
    Gdiplus::Status status = allocatePixels(out, layout.width, layout.height);
    if (status != Gdiplus::Ok)
        return status;
    bool alpha = false;
    if (!platReadDibPixels(data + FileHeader, size - FileHeader, layout, out.pixels.get(), &alpha))
        return Gdiplus::OutOfMemory; // the layout fits: only the run buffer can fail
    out.hasAlpha = alpha;
    switch (layout.bitCount) {
    case 1:
        out.format = PixelFormat1bppIndexed;
        break;
    case 4:
        out.format = PixelFormat4bppIndexed;
        break;
    case 8:
        out.format = PixelFormat8bppIndexed;
        break;
    case 16:
        out.format = alpha ? PixelFormat32bppARGB : PixelFormat16bppRGB555;
        break;
    case 24:
        out.format = PixelFormat24bppRGB;
        break;
    default:
        out.format = alpha ? PixelFormat32bppARGB : PixelFormat32bppRGB;
        break;
    }
    // The reverse of pelsPerMeter: 3780 gives 96.012 dpi, not exactly 96. A missing or negative
    // value gives 0.
    out.dpiX = layout.xPelsPerMeter > 0 ? layout.xPelsPerMeter * 0.0254 : 0.0;
    out.dpiY = layout.yPelsPerMeter > 0 ? layout.yPelsPerMeter * 0.0254 : 0.0;
    return Gdiplus::Ok;
}

Gdiplus::Status encodeBmp(const EncodeInput& in, std::vector<uint8_t>& out) {
    // With alpha: 32-bit rows and a 124-byte header whose masks name the
    // alpha byte, so that readers cannot take it for padding. Without: the
    // plain 24-bit form.
    const bool alpha = in.hasAlpha;
    const uint32_t headerSize = alpha ? 124 : 40;
    // 24-bit rows are padded to a multiple of four bytes: width 5 needs 120 bits, (120 + 31) / 32
    // is 4 words, so 16 bytes. The sums are 64-bit so that the size check below sees the true
    // total.
    const uint64_t stride =
        alpha ? uint64_t(in.width) * 4 : ((uint64_t(in.width) * 24 + 31) / 32) * 4;
    const uint64_t imageBytes = stride * uint64_t(in.height);
    const uint64_t offBits = 14 + headerSize;
    if (offBits + imageBytes > UINT32_MAX)
        return Gdiplus::InvalidParameter; // the file header cannot name the size
    try {
        // The zero fill counts: reserved fields, row padding and the header fields not set below
        // are left as they are here.
        out.assign(size_t(offBits + imageBytes), 0);
    } catch (const std::bad_alloc&) {
        return Gdiplus::OutOfMemory;
    }
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, uint32_t(offBits + imageBytes));
    put32(out, 10, uint32_t(offBits));
    size_t h = 14;
    put32(out, h, headerSize);
    put32(out, h + 4, uint32_t(in.width));
    put32(out, h + 8, uint32_t(in.height)); // bottom-up
    put16(out, h + 12, 1);
    put16(out, h + 14, alpha ? 32 : 24);
    put32(out, h + 16, alpha ? BI_BITFIELDS : BI_RGB);
    put32(out, h + 20, uint32_t(imageBytes));
    put32(out, h + 24, uint32_t(pelsPerMeter(in.dpiX)));
    put32(out, h + 28, uint32_t(pelsPerMeter(in.dpiY)));
    if (alpha) {
        put32(out, h + 40, 0x00FF0000);
        put32(out, h + 44, 0x0000FF00);
        put32(out, h + 48, 0x000000FF);
        put32(out, h + 52, 0xFF000000);
        put32(out, h + 56, LCS_sRGB);
    }
    const size_t w = size_t(in.width);
    for (size_t r = 0; r < size_t(in.height); ++r) {
        // The source rows are packed with the top one first, while a positive height stores the
        // bottom one first, so output row 0 takes source row height - 1.
        const uint8_t* s = in.bgra + (size_t(in.height) - 1 - r) * w * 4;
        uint8_t* d = out.data() + offBits + r * stride;
        if (alpha) {
            std::memcpy(d, s, w * 4);
        } else {
            for (size_t x = 0; x < w; ++x) {
                d[x * 3] = s[x * 4];
                d[x * 3 + 1] = s[x * 4 + 1];
                d[x * 3 + 2] = s[x * 4 + 2];
            }
        }
    }
    return Gdiplus::Ok;
}

} // namespace PlatImaging
