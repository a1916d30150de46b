#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Components/Platform/Imaging/Gdiplus.h"

/// The codecs behind the bitmaps: each decodes a whole file held in memory
/// into top-down 32-bit pixels and encodes such pixels into bytes.
namespace PlatImaging {

enum class Kind { Unknown, Bmp, Jpeg, Gif, Tiff, Png };

/// A decoded image: width x height pixels of blue, green, red, alpha, top
/// row first, rows packed.
struct Decoded {
    int32_t width = 0;
    int32_t height = 0;
    std::unique_ptr<uint8_t[]> pixels;
    bool premultiplied = false;                         ///< colours already multiplied by alpha
    bool hasAlpha = false;                              ///< the file carries transparency
    Gdiplus::PixelFormat format = PixelFormat32bppARGB; ///< as reported
    double dpiX = 96.0;
    double dpiY = 96.0;
    Kind kind = Kind::Unknown;
};

/// Allocates the pixels of `out` for a width x height image: InvalidParameter
/// for sizes below 1 or rows too wide for a 32-bit stride, OutOfMemory past
/// the decode limit or when memory cannot be had. Memory is not cleared.
Gdiplus::Status allocatePixels(Decoded& out, int64_t width, int64_t height);

/// The format of a file by its first bytes.
Kind sniff(const uint8_t* data, size_t size);

/// Decodes any known format (honouring the forced test status).
Gdiplus::Status decode(const uint8_t* data, size_t size, Decoded& out);

Gdiplus::Status decodeBmp(const uint8_t* data, size_t size, Decoded& out);
Gdiplus::Status decodePng(const uint8_t* data, size_t size, Decoded& out);
Gdiplus::Status decodeJpeg(const uint8_t* data, size_t size, Decoded& out);
Gdiplus::Status decodeGif(const uint8_t* data, size_t size, Decoded& out);
Gdiplus::Status decodeTiff(const uint8_t* data, size_t size, Decoded& out);

/// What an encoder gets: straight pixels, top row first, rows packed.
struct EncodeInput {
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* bgra = nullptr;
    bool hasAlpha = false; ///< keep alpha (formats that can)
    /// The pixels are premultiplied and go out as they are, with the alpha
    /// declared associated (TIFF only; the others take straight pixels).
    bool premultiplied = false;
    double dpiX = 96.0;
    double dpiY = 96.0;
    int quality = 75; ///< JPEG, 0-100
};

Gdiplus::Status encodeBmp(const EncodeInput& in, std::vector<uint8_t>& out);
Gdiplus::Status encodePng(const EncodeInput& in, std::vector<uint8_t>& out);
Gdiplus::Status encodeJpeg(const EncodeInput& in, std::vector<uint8_t>& out);
Gdiplus::Status encodeGif(const EncodeInput& in, std::vector<uint8_t>& out);
Gdiplus::Status encodeTiff(const EncodeInput& in, std::vector<uint8_t>& out);

/// Colour reduction for GIF: at most `maxColors` (1-256) palette entries
/// for the opaque pixels (alpha 128 and up) and one index per pixel.
/// Exact when the image has no more colours than that; otherwise median
/// cut over the colour histogram and nearest-colour mapping. Pixels below
/// alpha 128 get `transparentIndex`.
struct Quantised {
    std::vector<uint8_t> palette; ///< red, green, blue per entry
    std::vector<uint8_t> indices; ///< one per pixel
};
bool quantise(const uint8_t* bgra, size_t pixelCount, int maxColors, uint8_t transparentIndex,
              Quantised& out);

/// The limit checked by allocatePixels and the forced statuses.
uint64_t pixelByteLimit();
Gdiplus::Status forcedDecodeStatus();
Gdiplus::Status forcedEncodeStatus();

} // namespace PlatImaging
