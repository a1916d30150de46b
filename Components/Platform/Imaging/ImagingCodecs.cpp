// The shared part of the codecs: format sniffing, the pixel allocation with
// its limit, the dispatch and the test switches.
#include "Components/Platform/Imaging/ImagingPrivate.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Components/Platform/Imaging/ImagingTestHooks.h"

namespace {

// Turns the bytes of a file into pixels by picking a decoder from the leading signature and
// tidying up after it. The decoders call back into allocatePixels for their memory, which is where
// the size limit is applied. The forced statuses and the limit are process-wide atomics, written
// by the global functions and read by those in the namespace.
constexpr uint64_t DefaultPixelByteLimit = uint64_t(1) << 30;

std::atomic<int> gForcedDecode{Gdiplus::Ok};
std::atomic<int> gForcedEncode{Gdiplus::Ok};
std::atomic<uint64_t> gPixelByteLimit{DefaultPixelByteLimit};

} // namespace

void platImagingForceDecodeStatus(Gdiplus::Status status) {
    gForcedDecode = status;
}

void platImagingForceEncodeStatus(Gdiplus::Status status) {
    gForcedEncode = status;
}

void platImagingSetPixelByteLimit(uint64_t bytes) {
    gPixelByteLimit = bytes ? bytes : DefaultPixelByteLimit;
}

uint64_t platImagingPixelByteLimit() {
    return gPixelByteLimit;
}

namespace PlatImaging {

uint64_t pixelByteLimit() {
    return gPixelByteLimit;
}

Gdiplus::Status forcedDecodeStatus() {
    return static_cast<Gdiplus::Status>(gForcedDecode.load());
}

Gdiplus::Status forcedEncodeStatus() {
    return static_cast<Gdiplus::Status>(gForcedEncode.load());
}

Gdiplus::Status allocatePixels(Decoded& out, int64_t width, int64_t height) {
    // Keeps width * 4 within an int32_t, and the byte count below 2^62, so the product cannot
    // overflow.
    if (width < 1 || height < 1 || width > INT32_MAX / 4 || height > INT32_MAX)
        return Gdiplus::InvalidParameter;
    uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    // A size equal to the limit passes: 16384 x 16384 pixels take exactly the default.
    if (bytes > pixelByteLimit())
        return Gdiplus::OutOfMemory;
    out.pixels.reset(new (std::nothrow) uint8_t[bytes]);
    if (!out.pixels)
        return Gdiplus::OutOfMemory;
    out.width = static_cast<int32_t>(width);
    out.height = static_cast<int32_t>(height);
    return Gdiplus::Ok;
}

Kind sniff(const uint8_t* d, size_t n) {
    // Each length test comes before its comparison, so short or empty input is never read past its
    // end.
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0)
        return Kind::Png;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return Kind::Jpeg;
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0))
        return Kind::Gif;
    if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0))
        return Kind::Tiff;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M')
        return Kind::Bmp;
    return Kind::Unknown;
}

Gdiplus::Status decode(const uint8_t* data, size_t size, Decoded& out) {
    // A forced status returns before `out` is touched.
    if (Gdiplus::Status forced = forcedDecodeStatus(); forced != Gdiplus::Ok)
        return forced;
    out = Decoded();
    Kind kind = sniff(data, size);
    Gdiplus::Status status = Gdiplus::UnknownImageFormat;
    switch (kind) {
    case Kind::Bmp:
        status = decodeBmp(data, size, out);
        break;
    case Kind::Jpeg:
        status = decodeJpeg(data, size, out);
        break;
    case Kind::Gif:
        status = decodeGif(data, size, out);
        break;
    case Kind::Tiff:
        status = decodeTiff(data, size, out);
        break;
    case Kind::Png:
        status = decodePng(data, size, out);
        break;
    case Kind::Unknown:
        break;
    }
    // A decoder may fail with its pixels half filled; the caller then gets an empty image.
    if (status != Gdiplus::Ok) {
        out = Decoded();
        return status;
    }
    out.kind = kind;
    // The negated tests also catch NaN. One bad axis resets both: 72 x 0 becomes 96 x 96.
    if (!(out.dpiX > 0) || !(out.dpiY > 0)) {
        out.dpiX = 96.0;
        out.dpiY = 96.0;
    }
    return Gdiplus::Ok;
}

} // namespace PlatImaging
