#pragma once

#include <cstdint>

/// Premultiplied pixel primitives: the innermost compositing routines of the
/// paint core. Each combines one row of pixels (a span) in place with a source
/// span, one colour or a row of coverage bytes; none knows about images, pages
/// or paint operations.
///
/// Pixels: a packed pixel is one little-endian 32-bit word, colour bytes c0, c1,
/// c2 in bits 0-7, 8-15, 16-23 and alpha in bits 24-31, colours premultiplied
/// (each colour byte at most the alpha, alpha 0 means the pixel is 0). A
/// one-byte pixel is one alpha byte; a coverage row holds one byte per pixel,
/// 0 not covered, 255 fully covered.
///
/// Arithmetic: products of bytes are divided by 256 with floor, sums saturate
/// at 255. Every routine gives the same bits whatever instruction set runs it.
///
/// Spans hold n pixels; the blend dispatch never passes an empty span, and an
/// n of 0 or less writes nothing. Destination spans are written in place;
/// source spans, colours and masks are only read.
///
/// Threads: no routine keeps state or locks anything (the Overlay lane
/// constant apart, which is always written with the same value); calls on
/// different buffers may run on different threads.
namespace Pixel {

/// Four unsigned 16-bit lanes in the order alpha, c2, c1, c0: a packed pixel
/// widened so that lanes have room for sums and products.
struct WidePixel {
    uint16_t lane[4];
};

/// Widens a packed pixel: bits 24-31, 16-23, 8-15 and 0-7 go to lanes 0 to 3.
constexpr WidePixel widenPixel(uint32_t p) {
    return WidePixel{{static_cast<uint16_t>(p >> 24), static_cast<uint16_t>((p >> 16) & 0xff),
                      static_cast<uint16_t>((p >> 8) & 0xff), static_cast<uint16_t>(p & 0xff)}};
}

/// Packs a wide pixel back, each lane saturated to 0..255.
constexpr uint32_t packPixel(WidePixel w) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t v = w.lane[i] > 255 ? 255u : w.lane[i];
        out |= v << (24 - 8 * i);
    }
    return out;
}

/// The process-wide lane constant of the Overlay routines: zero at start, 256
/// in every lane once an Overlay call has run (the bias subtracted from the
/// doubled destination). Read for diagnostics and tests only.
WidePixel wideBias();

/// Un-premultiply factor R(a) for an alpha of 1..255, computed in single
/// precision: x = a * 0.003921568859368563, y = 1 / x, z = y * 255, each
/// rounded to float, then truncated. Equals floor(65025 / a) except for a = 1,
/// 3, 9, 15, 17, 25, 51, 75 and 225, where it is one less. R(0) is 0 (a pixel
/// with alpha 0 is never un-premultiplied).
uint16_t unpremultiplyFactor(uint32_t alpha);

/// Un-premultiplies one colour byte under alpha a (1..255): bits 8-15 of
/// c * R(a).
inline uint32_t unpremultiplyByte(uint32_t c, uint32_t a) {
    return ((c * unpremultiplyFactor(a)) >> 8) & 0xff;
}

/// Un-premultiplies a packed pixel; alpha is kept, a pixel with alpha 0 is
/// returned unchanged.
uint32_t unpremultiplyPixel(uint32_t p);

/// Destination over source: every channel d + s * (256 - dst alpha) / 256,
/// saturated. An opaque destination is unchanged, a zero one takes the source.
void underSpan(uint32_t* dst, const uint32_t* src, int n);
/// underSpan with one colour for the whole span.
void underColor(uint32_t* dst, uint32_t color, int n);

/// Every channel d * (256 - m) / 256, m being the pixel's source byte.
void eraseByMask(uint32_t* dst, const uint8_t* src, int n);
/// eraseByMask with one byte (the low byte of value) for the whole span.
void eraseByValue(uint32_t* dst, uint32_t value, int n);

/// One-byte pixels mixed toward value (its low byte; 255 counts as 256) by
/// the mask: d = (v * m + (256 - m) * d) / 256.
void mixMask8(uint8_t* dst, uint32_t value, const uint8_t* mask, int n);

/// Layer blend mode Add over a source span (see the .cpp for the steps).
/// Source pixels whose colour bytes are all 0 leave the destination alone.
void addBlendSpan(uint32_t* dst, const uint32_t* src, int n);
/// Add with one colour; a colour whose colour bytes are all 0 does nothing.
void addBlendColor(uint32_t* dst, uint32_t color, int n);

/// Layer blend mode Overlay over a source span. Source pixels that are 0 in
/// all 32 bits leave the destination alone.
void overlayBlendSpan(uint32_t* dst, const uint32_t* src, int n);
/// Overlay with one colour; a colour of 0 does nothing.
void overlayBlendColor(uint32_t* dst, uint32_t color, int n);

/// Per-channel scale and offset: every channel j becomes
/// min(255, floor(p_j * m_j / 256) + k_j), m_j and k_j being byte j of the
/// multiplier and of the addend. Returns at once, touching nothing, for the
/// identity pair (multiplier 0xFFFFFFFF, addend 0); a multiplier byte of 255
/// otherwise scales by 255/256.
void scaleOffsetSpan(uint32_t* dst, int n, uint32_t multiplier, uint32_t addend);

/// scaleOffsetSpan over the rows y .. y + rows - 1, columns x .. x + width - 1
/// of a buffer of packed pixels, stride pixels per row. The same identity
/// pair returns at once.
void scaleOffsetRect(int x, int y, int width, int rows, uint32_t* buffer, int stride,
                     uint32_t multiplier, uint32_t addend);

/// The name the in-memory image's colour transform uses for scaleOffsetSpan.
inline void colorTransformSpan(uint32_t* pixels, int count, uint32_t scale, uint32_t bias) {
    scaleOffsetSpan(pixels, count, scale, bias);
}

} // namespace Pixel
