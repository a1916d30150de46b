/*
 * Converts pixel rows between the layer order and the file order. The whole-image functions walk
 * the rows, flip them top to bottom and give each 4-channel row to a row function; 1-channel rows
 * are copied as they are. On the way into a layer, SSE2 code takes four pixels at a time and a
 * plain loop the rest, and both have to give the same bytes, or the last columns of a row would
 * differ from the others.
 */
#include "Application/FileIO/ktFilePixels.h"

#include "Application/FileIO/ktLayeredDocument.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

namespace ktFilePixels {

// Associated rows only swap red and blue. Straight rows are divided by the alpha: a red of 64 at
// alpha 128 becomes (64 * 255 + 64) / 128 = 128, and alpha 0 gives colour 0.
void layerRowToFile(const uint8_t* in, uint8_t* out, int32_t width, Alpha alpha) {
    if (alpha == Alpha::Associated) {
        for (int32_t i = 0; i < width; ++i, in += 4, out += 4) {
            const uint8_t b = in[0], g = in[1], r = in[2], a = in[3];
            out[0] = r;
            out[1] = g;
            out[2] = b;
            out[3] = a;
        }
        return;
    }
    for (int32_t i = 0; i < width; ++i, in += 4, out += 4) {
        const uint8_t b = in[0], g = in[1], r = in[2], a = in[3];
        // A shortcut that changes no result: at alpha 255 the division gives each colour back as
        // it is.
        if (a == 255) {
            out[0] = r;
            out[1] = g;
            out[2] = b;
        } else {
            out[0] = unpremultiply(r, a);
            out[1] = unpremultiply(g, a);
            out[2] = unpremultiply(b, a);
        }
        out[3] = a;
    }
}

namespace {

/// Each of four pixels' alpha in its three colour bytes, 255 in its own.
inline __m128i filePixelsAlphaCap4(__m128i v) {
    // The logical shift leaves the alpha alone in the lowest byte, ready to be copied upwards:
    // alpha 0x80 gives 0xFF808080.
    const __m128i a = _mm_srli_epi32(v, 24);
    return _mm_or_si128(_mm_or_si128(a, _mm_slli_epi32(a, 8)),
                        _mm_or_si128(_mm_slli_epi32(a, 16), _mm_set1_epi32(int32_t(0xFF000000u))));
}

/// Four associated-alpha file pixels (red, green, blue, alpha) as layer
/// pixels (blue, green, red, alpha), each colour held to the alpha.
inline __m128i filePixelsFileToLayer4(__m128i v) {
    // The cap's own alpha byte is 255, so the minimum leaves alpha unchanged; a red of 200 at
    // alpha 100 becomes 100.
    return _mm_min_epu8(swapRedBlue4(v), filePixelsAlphaCap4(v));
}

/// Eight bytes (as 16-bit lanes) times eight factors, rounded to nearest
/// as `premultiply` rounds: t = s * a + 128, (t + (t >> 8)) >> 8. Every
/// step stays below 65,536.
inline __m128i filePixelsMulUn8(__m128i s, __m128i a) {
    // The largest case is 255 * 255 + 128 = 65,153, and adding its high byte 254 gives 65,407.
    // That is above the signed 16-bit range, so the shifts must be logical ones. For 128 times 128
    // the result is 64.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(s, a), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

/// Four straight-alpha file pixels as layer pixels: the colours multiplied
/// by the alpha, the alpha by 255 (which leaves it as it is).
inline __m128i filePixelsStraightToLayer4(__m128i v) {
    // Interleaving with zero widens bytes to 16-bit lanes, two pixels to a half. No product
    // exceeds 255 after rounding, so the final pack never saturates.
    const __m128i zero = _mm_setzero_si128();
    const __m128i swapped = swapRedBlue4(v);
    const __m128i cap = filePixelsAlphaCap4(v);
    const __m128i low =
        filePixelsMulUn8(_mm_unpacklo_epi8(swapped, zero), _mm_unpacklo_epi8(cap, zero));
    const __m128i high =
        filePixelsMulUn8(_mm_unpackhi_epi8(swapped, zero), _mm_unpackhi_epi8(cap, zero));
    return _mm_packus_epi16(low, high);
}

} // namespace

void fileRowToLayer(const uint8_t* in, uint8_t* out, int32_t width, Alpha alpha) {
    if (alpha == Alpha::Associated) {
        int32_t i = 0;
        for (; i + 4 <= width; i += 4, in += 16, out += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), filePixelsFileToLayer4(v));
        }
        // Takes the zero to three pixels left over: of a width of 10, eight go through the vector
        // loop and two through this one.
        for (; i < width; ++i, in += 4, out += 4) {
            const uint8_t r = in[0], g = in[1], b = in[2], a = in[3];
            out[0] = std::min(b, a);
            out[1] = std::min(g, a);
            out[2] = std::min(r, a);
            out[3] = a;
        }
        return;
    }
    int32_t i = 0;
    for (; i + 4 <= width; i += 4, in += 16, out += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), filePixelsStraightToLayer4(v));
    }
    for (; i < width; ++i, in += 4, out += 4) {
        const uint8_t r = in[0], g = in[1], b = in[2], a = in[3];
        if (a == 255) {
            out[0] = b;
            out[1] = g;
            out[2] = r;
        } else {
            out[0] = premultiply(b, a);
            out[1] = premultiply(g, a);
            out[2] = premultiply(r, a);
        }
        out[3] = a;
    }
}

std::vector<uint8_t> toFileRows(const ktDocumentImage& image, Alpha alpha) {
    std::vector<uint8_t> rows(image.pixels.size());
    const size_t stride = image.rowBytes();
    for (int32_t r = 0; r < image.height; ++r) {
        // In an image three rows high, file row 0 comes from layer row 2.
        const uint8_t* in = image.row(flipRow(r, image.height));
        uint8_t* out = rows.data() + size_t(r) * stride;
        if (image.channels == 4)
            layerRowToFile(in, out, image.width, alpha);
        else
            std::memcpy(out, in, stride);
    }
    return rows;
}

// The image must already have its size and channels, which decide how much is read. `fileStride`
// may be larger than a row's pixels: the bytes between rows are skipped.
void fromFileRows(const uint8_t* rows, size_t fileStride, ktDocumentImage& image, Alpha alpha) {
    for (int32_t r = 0; r < image.height; ++r) {
        const uint8_t* in = rows + size_t(r) * fileStride;
        uint8_t* out = image.row(flipRow(r, image.height));
        if (image.channels == 4)
            fileRowToLayer(in, out, image.width, alpha);
        else
            std::memcpy(out, in, image.rowBytes());
    }
}

} // namespace ktFilePixels
