/*
 * Decodes the single picture of a cursor file into premultiplied pixels with a hot spot.
 * platReadCursorFile checks the directory field by field, bounds the picture's bytes and then
 * picks the PNG or the DIB reader by signature. Both readers fill an image local to that function,
 * so the caller's object is written only once everything has succeeded. The first check that fails
 * decides the reason returned.
 */
#include "Components/Platform/Window/CursorFile.h"

#include "Components/Platform/Base/LittleEndianPrivate.h"
#include "Components/Platform/GDI/PackedDib.h"
#include "Components/Platform/Imaging/GdiplusPrivate.h"
#include "Components/Platform/Imaging/ImagingPrivate.h"

#include <algorithm>
#include <cstring>

namespace {

// PNG stores its numbers high byte first, unlike the cursor directory and the DIB header. The
// bytes 00 00 04 00 give 1024.
uint32_t cursorFileU32BE(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t premultipliedArgb(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    return (uint32_t(a) << 24) | (uint32_t(Gdiplus::premul(r, a)) << 16) |
           (uint32_t(Gdiplus::premul(g, a)) << 8) | Gdiplus::premul(b, a);
}

CursorFileCheck readPngPicture(const uint8_t* data, size_t size, PlatCursorImage* out) {
    // The PNG header names the size (bytes 16-23) before anything is decoded.
    if (size >= 24 && (cursorFileU32BE(data + 16) > uint32_t(kCursorMaxSide) ||
                       cursorFileU32BE(data + 20) > uint32_t(kCursorMaxSide)))
        return CursorFileCheck::TooLarge;
    PlatImaging::Decoded d;
    if (PlatImaging::decodePng(data, size, d) != Gdiplus::Ok || d.width <= 0 || d.height <= 0)
        return CursorFileCheck::BadPicture;
    // The earlier test reads fixed positions in the data; this one holds the limit for the size
    // the decoder reports, before the output is allocated.
    if (d.width > kCursorMaxSide || d.height > kCursorMaxSide)
        return CursorFileCheck::TooLarge;
    out->width = d.width;
    out->height = d.height;
    out->argb.resize(size_t(d.width) * size_t(d.height));
    // Pixels are four bytes in the order blue, green, red, alpha, with no padding between rows.
    // Those already premultiplied are only repacked, since multiplying twice would darken
    // translucent edges.
    for (size_t i = 0; i < out->argb.size(); ++i) {
        const uint8_t* p = d.pixels.get() + i * 4;
        out->argb[i] = d.premultiplied ? (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) |
                                             (uint32_t(p[1]) << 8) | p[0]
                                       : premultipliedArgb(p[0], p[1], p[2], p[3]);
    }
    return CursorFileCheck::Ok;
}

// A DIB picture names twice its height: the colour rows, then a 1-bit mask
// of the same width (set bits transparent). The header is read with the
// height halved, so the colour rows are checked as an ordinary packed DIB.
CursorFileCheck readDibPicture(const uint8_t* data, size_t size, PlatCursorImage* out) {
    if (size < 40)
        return CursorFileCheck::BadPicture;
    // The height sits at offset 8 of the 40-byte header. A picture 32 pixels high names 64; zero,
    // negative and odd values are refused, so the halved height is at least 1.
    const int32_t doubled = static_cast<int32_t>(platLe32(data + 8));
    if (doubled <= 1 || doubled % 2 != 0)
        return CursorFileCheck::BadPicture;
    // The halved height goes into a copy, which leaves the caller's bytes as they were; the mask
    // is still read from the original.
    std::vector<uint8_t> block(data, data + size);
    const int32_t height = doubled / 2;
    std::memcpy(block.data() + 8, &height, 4);
    PackedDibLayout layout;
    if (platCheckPackedDib(block.data(), block.size(), &layout) != DibCheck::Ok ||
        layout.compression != 0)
        return CursorFileCheck::BadPicture;
    if (layout.width > kCursorMaxSide || layout.height > kCursorMaxSide)
        return CursorFileCheck::TooLarge;
    std::vector<uint8_t> bgra(size_t(layout.width) * size_t(layout.height) * 4);
    bool alphaUsed = false;
    if (!platReadDibPixels(block.data(), block.size(), layout, bgra.data(), &alphaUsed))
        return CursorFileCheck::BadPicture;
    // Mask rows are padded to a multiple of 4 bytes: a width of 32 gives 4 bytes, 33 gives 8.
    const size_t maskStride = ((size_t(layout.width) + 31) / 32) * 4;
    const size_t maskOffset = layout.bitsOffset + layout.pixelBytes;
    // A missing or cut-off mask is not an error. The flag keeps the loop from reading past the
    // end, and a picture without alpha is then fully opaque.
    const bool hasMask = maskOffset + maskStride * size_t(layout.height) <= size;
    out->width = layout.width;
    out->height = layout.height;
    out->argb.resize(size_t(layout.width) * size_t(layout.height));
    for (int y = 0; y < layout.height; ++y) {
        // The mask rows run bottom-up like the colour rows of the file.
        const uint8_t* maskRow =
            hasMask ? data + maskOffset + maskStride * size_t(layout.height - 1 - y) : nullptr;
        for (int x = 0; x < layout.width; ++x) {
            const uint8_t* p = bgra.data() + (size_t(y) * size_t(layout.width) + size_t(x)) * 4;
            // Alpha found in the pixels wins and the mask is ignored; otherwise the mask alone
            // decides between opaque and transparent. For x = 10 the mask bit is 0x20 of byte 1.
            uint8_t alpha = alphaUsed ? p[3] : 255;
            if (!alphaUsed && maskRow && (maskRow[x / 8] & (0x80 >> (x % 8))))
                alpha = 0;
            out->argb[size_t(y) * size_t(layout.width) + size_t(x)] =
                premultipliedArgb(p[0], p[1], p[2], alpha);
        }
    }
    return CursorFileCheck::Ok;
}

} // namespace

const char* platCursorFileCheckText(CursorFileCheck check) {
    switch (check) {
    case CursorFileCheck::Ok:
        return "no fault";
    case CursorFileCheck::TooSmall:
        return "the file is shorter than a cursor directory";
    case CursorFileCheck::NotACursorFile:
        return "the file is not a cursor file";
    case CursorFileCheck::NoPictures:
        return "the directory holds no pictures";
    case CursorFileCheck::SeveralPictures:
        return "the directory holds more than one picture";
    case CursorFileCheck::HotSpotOutside:
        return "the picture's size is empty or its hot spot lies outside it";
    case CursorFileCheck::EntriesPastEnd:
        return "the directory's entries run past the end of the file";
    case CursorFileCheck::PicturePastEnd:
        return "a picture lies outside the file";
    case CursorFileCheck::BadPicture:
        return "the picture is neither a readable PNG nor a readable bitmap";
    case CursorFileCheck::TooLarge:
        return "the picture is larger than a cursor may be";
    }
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    return "unknown fault";
}

CursorFileCheck platReadCursorFile(const uint8_t* bytes, size_t size, PlatCursorImage* out) {
    if (!bytes || size < 6)
        return CursorFileCheck::TooSmall;
    const uint16_t type = platLe16(bytes + 2);
    if (platLe16(bytes) != 0 || type != 2)
        return CursorFileCheck::NotACursorFile;
    const size_t count = platLe16(bytes + 4);
    if (count == 0)
        return CursorFileCheck::NoPictures;
    if (count > 1)
        return CursorFileCheck::SeveralPictures;
    if (6 + 16 > size)
        return CursorFileCheck::EntriesPastEnd;
    const uint8_t* entry = bytes + 6;
    const int entryWidth = entry[0], entryHeight = entry[1];
    const int hotX = platLe16(entry + 4), hotY = platLe16(entry + 6);
    // The hot spot counts from 0: with an entry width of 32, 31 passes and 32 is refused.
    if (entryWidth < 1 || entryHeight < 1 || hotX >= entryWidth || hotY >= entryHeight)
        return CursorFileCheck::HotSpotOutside;
    const uint32_t length = platLe32(entry + 8);
    const uint32_t offset = platLe32(entry + 12);
    // Testing the offset first keeps the subtraction from wrapping, whereas offset + length could
    // overflow 32 bits. In a file of 1000 bytes, offset 100 allows a length of up to 900.
    if (offset > size || length > size - offset || length == 0)
        return CursorFileCheck::PicturePastEnd;
    const uint8_t* picture = bytes + offset;
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PlatCursorImage image;
    // The length is tested first so that memcmp stays inside the picture.
    const bool png = length >= 8 && std::memcmp(picture, kPngSignature, 8) == 0;
    const CursorFileCheck read =
        png ? readPngPicture(picture, length, &image) : readDibPicture(picture, length, &image);
    if (read != CursorFileCheck::Ok)
        return read;
    // The hot spot was checked against the entry's size, not the picture's: 31 in a picture 16
    // wide becomes 15.
    image.hotX = std::min(hotX, image.width - 1);
    image.hotY = std::min(hotY, image.height - 1);
    *out = std::move(image);
    return CursorFileCheck::Ok;
}
