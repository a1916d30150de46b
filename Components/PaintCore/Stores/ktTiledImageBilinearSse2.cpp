// The 4-byte bilinear sample in SSE2 16-bit lanes (part of every x86-64
// processor, so it needs no dispatch).
#include "Components/PaintCore/Stores/ktTiledImageBilinear.h"

#include <cstring>

#include <emmintrin.h>

namespace ktTiledImage {

void bilinearSample4(const uint32_t* row0, const uint32_t* row1, uint32_t fx, uint32_t fy,
                     uint32_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    // One register per column: the upper pixel's channels in lanes 0-3, the
    // lower pixel's in lanes 4-7, so that one multiply weighs a whole column.
    const __m128i left = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(row0[0])), _mm_cvtsi32_si128(int(row1[0]))), zero);
    const __m128i right = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(row0[1])), _mm_cvtsi32_si128(int(row1[1]))), zero);
    const __m128i wx = _mm_set1_epi16(short(fx & 0xff));
    const __m128i wy = _mm_set1_epi16(short(fy & 0xff));
    // Every product and sum stays within 255 x 256 = 65,280, so the
    // saturating forms never saturate; they stand for the unsigned lanes.
    const __m128i rows = _mm_srli_epi16(
        _mm_adds_epu16(_mm_mullo_epi16(left, _mm_subs_epu16(full, wx)), _mm_mullo_epi16(right, wx)),
        8);
    // rows: lanes 0-3 the top row's blend, lanes 4-7 the bottom row's.
    const __m128i bottom = _mm_srli_si128(rows, 8);
    const __m128i blended =
        _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(rows, _mm_subs_epu16(full, wy)),
                                      _mm_mullo_epi16(bottom, wy)),
                       8);
    const uint32_t result = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(blended, zero)));
    std::memcpy(out, &result, 4);
}

} // namespace ktTiledImage
