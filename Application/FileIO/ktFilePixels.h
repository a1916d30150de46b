#pragma once

#include <cstddef>
#include <cstdint>
#include <emmintrin.h>
#include <vector>

struct ktDocumentImage;

/// The one conversion between the pixels of layer images and those of
/// image files, used by every reader and writer.
///
/// Layer images hold premultiplied blue, green, red, alpha bytes with row 0
/// at the bottom; files hold red, green, blue, alpha with the top row
/// first, the colour either associated with alpha (premultiplied, as TIFF
/// and our own formats store it) or straight (as PSD, PNG and most others
/// do). Straight colour is computed rounded to nearest, so premultiplied
/// pixels survive a trip through straight colour unchanged.
/// Threads: any; no state.
namespace ktFilePixels {

enum class Alpha { Associated, Straight };

/// `width` pixels of layer order into file order.
void layerRowToFile(const uint8_t* layerRow, uint8_t* fileRow, int32_t width, Alpha alpha);
/// `width` pixels of file order into layer order. Associated colour above
/// its alpha (which a premultiplied pixel cannot hold) is lowered to it.
void fileRowToLayer(const uint8_t* fileRow, uint8_t* layerRow, int32_t width, Alpha alpha);

/// The layer-image row that holds file row `fileRow` of an image `height`
/// rows high (and the other way round).
inline int32_t flipRow(int32_t fileRow, int32_t height) {
    return height - 1 - fileRow;
}

/// The whole image in file order, top row first: 4 channels as R, G, B, A
/// with the alpha form asked for, 1 channel as it is.
std::vector<uint8_t> toFileRows(const ktDocumentImage& image, Alpha alpha);
/// Fills an allocated image from rows in file order, top row first, as
/// `toFileRows` gives them. `fileStride` is the distance between rows.
void fromFileRows(const uint8_t* rows, size_t fileStride, ktDocumentImage& image, Alpha alpha);

/// One straight sample from a premultiplied one, and back; exact inverses
/// on every premultiplied value (c <= a).
inline uint8_t unpremultiply(uint32_t c, uint32_t a) {
    if (a == 0)
        return 0;
    if (c >= a)
        return 255;
    return uint8_t((c * 255 + a / 2) / a);
}
inline uint8_t premultiply(uint32_t s, uint32_t a) {
    const uint32_t t = s * a + 128;
    return uint8_t((t + (t >> 8)) >> 8);
}

/// Four pixels with their first and third bytes swapped: file pixels (red,
/// green, blue, alpha) as layer pixels (blue, green, red, alpha) and back.
inline __m128i swapRedBlue4(__m128i v) {
    const __m128i greenAlpha = _mm_set1_epi32(int32_t(0xFF00FF00u));
    const __m128i low = _mm_set1_epi32(0xFF);
    return _mm_or_si128(_mm_and_si128(v, greenAlpha),
                        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, low), 16),
                                     _mm_and_si128(_mm_srli_epi32(v, 16), low)));
}

} // namespace ktFilePixels
