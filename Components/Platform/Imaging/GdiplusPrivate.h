#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Imaging/ImagingPrivate.h"

/// The state behind images, shared by the codec service and the drawing
/// surface.
namespace Gdiplus {

/// How a bitmap holds its pixels: colours as they are with their alpha,
/// colours already multiplied by alpha, or colours whose alpha is ignored
/// (read as 255).
enum class Store { Straight, Premultiplied, Opaque };

/// c * a / 255 rounded to nearest.
inline uint8_t premul(uint32_t c, uint32_t a) {
    return uint8_t((c * a + 127) / 255);
}
/// The straight colour of a premultiplied one, rounded to nearest; 0 where
/// alpha is 0.
inline uint8_t unpremul(uint32_t c, uint32_t a) {
    if (a == 0)
        return 0;
    uint32_t v = (c * 255 + a / 2) / a;
    return uint8_t(v > 255 ? 255 : v);
}

/// The state behind an Image.
struct ImageData {
    int32_t width = 0;
    int32_t height = 0;
    PixelFormat format = PixelFormatUndefined;
    Store store = Store::Straight;
    std::unique_ptr<uint8_t[]> owned;
    uint8_t* scan0 = nullptr; ///< top row
    ptrdiff_t stride = 0;
    GUID raw = ImageFormatMemoryBMP;
    bool hasAlpha = false;
    REAL dpiX = 96.0f;
    REAL dpiY = 96.0f;
    Status last = Ok;

    bool locked = false;
    Rect lockRect;
    UINT lockFlags = 0;
    PixelFormat lockFormat = 0;
    std::unique_ptr<uint8_t[]> lockBuffer;
    uint8_t* lockScan0 = nullptr;
    ptrdiff_t lockStride = 0;
    bool lockDirect = false; ///< the lock hands out the pixels themselves

    bool valid() const { return scan0 != nullptr; }
    uint8_t* at(int32_t x, int32_t y) const { return scan0 + y * stride + ptrdiff_t(x) * 4; }

    // One pixel as straight blue, green, red, alpha.
    void readStraight(int32_t x, int32_t y, uint8_t out[4]) const {
        const uint8_t* p = at(x, y);
        switch (store) {
        case Store::Straight:
            std::memcpy(out, p, 4);
            break;
        case Store::Premultiplied:
            out[0] = unpremul(p[0], p[3]);
            out[1] = unpremul(p[1], p[3]);
            out[2] = unpremul(p[2], p[3]);
            out[3] = p[3];
            break;
        case Store::Opaque:
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
            out[3] = 255;
            break;
        }
    }
    void writeStraight(int32_t x, int32_t y, const uint8_t in[4]) {
        uint8_t* p = at(x, y);
        switch (store) {
        case Store::Straight:
            std::memcpy(p, in, 4);
            break;
        case Store::Premultiplied:
            p[0] = premul(in[0], in[3]);
            p[1] = premul(in[1], in[3]);
            p[2] = premul(in[2], in[3]);
            p[3] = in[3];
            break;
        case Store::Opaque:
            p[0] = in[0];
            p[1] = in[1];
            p[2] = in[2];
            p[3] = 255;
            break;
        }
    }

    /// One pixel as a premultiplied word: blue in bits 0-7, alpha in 24-31.
    uint32_t readPremultiplied(int32_t x, int32_t y) const {
        uint8_t p[4];
        readStraight(x, y, p);
        return uint32_t(premul(p[0], p[3])) | uint32_t(premul(p[1], p[3])) << 8 |
               uint32_t(premul(p[2], p[3])) << 16 | uint32_t(p[3]) << 24;
    }
    void writePremultiplied(int32_t x, int32_t y, uint32_t v) {
        const uint32_t a = v >> 24;
        const uint8_t p[4] = {unpremul(v & 0xFF, a), unpremul((v >> 8) & 0xFF, a),
                              unpremul((v >> 16) & 0xFF, a), uint8_t(a)};
        writeStraight(x, y, p);
    }

    /// n pixels of row y from column x0 as straight blue, green, red, alpha;
    /// the store is looked at once a row, so that whole images move at copy
    /// speed.
    void readStraightRow(int32_t x0, int32_t y, int32_t n, uint8_t* dst) const {
        const uint8_t* p = at(x0, y);
        switch (store) {
        case Store::Straight:
            std::memcpy(dst, p, size_t(n) * 4);
            break;
        case Store::Premultiplied:
            for (int32_t i = 0; i < n; ++i, p += 4, dst += 4) {
                dst[0] = unpremul(p[0], p[3]);
                dst[1] = unpremul(p[1], p[3]);
                dst[2] = unpremul(p[2], p[3]);
                dst[3] = p[3];
            }
            break;
        case Store::Opaque:
            copyOpaqueRow(p, n, dst);
            break;
        }
    }

    // A row of the lock rectangle into the lock format.
    void readRow(int32_t y, PixelFormat fmt, uint8_t* dst) const {
        const int32_t x0 = lockRect.X, n = lockRect.Width;
        const uint8_t* p = at(x0, y);
        if (fmt == PixelFormat24bppRGB) {
            if (store == Store::Premultiplied) {
                for (int32_t i = 0; i < n; ++i, p += 4, dst += 3) {
                    dst[0] = unpremul(p[0], p[3]);
                    dst[1] = unpremul(p[1], p[3]);
                    dst[2] = unpremul(p[2], p[3]);
                }
            } else {
                for (int32_t i = 0; i < n; ++i, p += 4, dst += 3)
                    std::memcpy(dst, p, 3);
            }
            return;
        }
        if (fmt == PixelFormat32bppPARGB) {
            if (store == Store::Premultiplied) {
                std::memcpy(dst, p, size_t(n) * 4);
            } else if (store == Store::Opaque) {
                copyOpaqueRow(p, n, dst);
            } else {
                for (int32_t i = 0; i < n; ++i, p += 4, dst += 4) {
                    dst[0] = premul(p[0], p[3]);
                    dst[1] = premul(p[1], p[3]);
                    dst[2] = premul(p[2], p[3]);
                    dst[3] = p[3];
                }
            }
            return;
        }
        if (fmt == PixelFormat32bppRGB && store != Store::Premultiplied)
            copyOpaqueRow(p, n, dst);
        else
            readStraightRow(x0, y, n, dst);
        if (fmt == PixelFormat32bppRGB && store == Store::Premultiplied)
            for (int32_t i = 0; i < n; ++i)
                dst[i * 4 + 3] = 255;
    }

    // A row of the lock buffer back into the pixels.
    void writeRow(int32_t y, PixelFormat fmt, const uint8_t* src) {
        const int32_t x0 = lockRect.X, n = lockRect.Width;
        uint8_t* p = at(x0, y);
        if (fmt == PixelFormat24bppRGB || fmt == PixelFormat32bppRGB) {
            // Opaque colours are the same in every store.
            if (fmt == PixelFormat32bppRGB) {
                copyOpaqueRow(src, n, p);
                return;
            }
            for (int32_t i = 0; i < n; ++i, p += 4, src += 3) {
                std::memcpy(p, src, 3);
                p[3] = 255;
            }
            return;
        }
        const bool fromPremultiplied = fmt == PixelFormat32bppPARGB;
        if (store == Store::Opaque) {
            copyOpaqueRow(src, n, p);
        } else if ((store == Store::Premultiplied) == fromPremultiplied) {
            std::memcpy(p, src, size_t(n) * 4);
        } else if (fromPremultiplied) {
            for (int32_t i = 0; i < n; ++i, p += 4, src += 4) {
                p[0] = unpremul(src[0], src[3]);
                p[1] = unpremul(src[1], src[3]);
                p[2] = unpremul(src[2], src[3]);
                p[3] = src[3];
            }
        } else {
            for (int32_t i = 0; i < n; ++i, p += 4, src += 4) {
                p[0] = premul(src[0], src[3]);
                p[1] = premul(src[1], src[3]);
                p[2] = premul(src[2], src[3]);
                p[3] = src[3];
            }
        }
    }

    // Whole words with alpha set: pixels are blue, green, red, alpha in
    // memory, so alpha is the top byte of a little-endian word.
    static void copyOpaqueRow(const uint8_t* p, int32_t n, uint8_t* dst) {
        for (int32_t i = 0; i < n; ++i, p += 4, dst += 4) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            v |= 0xFF000000u;
            std::memcpy(dst, &v, 4);
        }
    }

    Status allocate(int64_t w, int64_t h) {
        if (w < 1 || h < 1 || w > INT32_MAX / 4 || h > INT32_MAX)
            return InvalidParameter;
        uint64_t bytes = uint64_t(w) * uint64_t(h) * 4;
        if (bytes > PlatImaging::pixelByteLimit())
            return OutOfMemory;
        owned.reset(new (std::nothrow) uint8_t[bytes]());
        if (!owned)
            return OutOfMemory;
        width = int32_t(w);
        height = int32_t(h);
        scan0 = owned.get();
        stride = ptrdiff_t(w) * 4;
        return Ok;
    }

    /// Takes over a decoded image.
    void adopt(PlatImaging::Decoded&& decoded);

    void fail(Status status) {
        owned.reset();
        scan0 = nullptr;
        width = height = 0;
        last = status;
    }

    /// Decodes a whole file held in memory; failure leaves the image empty.
    void decodeBytes(const std::vector<uint8_t>& bytes);
};

/// A new 32-bit DIB section of that size (zeroed), rows going down or up;
/// null with the thread's last error set when it cannot be made.
HBITMAP newSection32(int32_t width, int32_t height, bool topDown, void** bits);

} // namespace Gdiplus
