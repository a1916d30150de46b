// SSE2 variants of the dispatched pixel primitives (the x86-64 baseline).

#include "Components/PaintCore/Pixel/PixelDispatchPrivate.h"
#include "Components/PaintCore/Pixel/BilinearSimdPrivate.h"
#include "Components/PaintCore/Pixel/PixelSimdSse128Private.h"

#include <emmintrin.h>

namespace Pixel {
namespace {

struct OpsSse2 : Sse2Base {
    static constexpr Isa kIsa = Isa::Sse2;

    static V min(V a, V b) { return _mm_min_epi16(a, b); } // lanes stay below 32768
    static V select(V mask, V a, V b) {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }
    static bool allZero(V a) {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())) == 0xffff;
    }
    // R(a) for eight 16-bit alpha lanes. SSE2 has only the signed 32-to-16
    // pack, so the factors (up to 65024) are moved into signed range and back.
    static V unpremultiplyFactor(V a) {
        const V zero = _mm_setzero_si128();
        const V bias = _mm_set1_epi32(32768);
        const V lo = _mm_sub_epi32(factor32(_mm_unpacklo_epi16(a, zero)), bias);
        const V hi = _mm_sub_epi32(factor32(_mm_unpackhi_epi16(a, zero)), bias);
        return _mm_xor_si128(_mm_packs_epi32(lo, hi), _mm_set1_epi16(static_cast<int16_t>(0x8000)));
    }
};

void bilinearHorizontalSse2(const uint32_t* row, const BilinearTaps& taps, uint32_t* out) {
    // Every column's right tap is in the row: pairs all the way.
    const BilinearColumns columns{taps.count, taps.count, const_cast<int32_t*>(taps.left),
                                  const_cast<uint32_t*>(taps.leftWeight),
                                  const_cast<uint32_t*>(taps.rightWeight)};
    bilinearHorizontal128(row, columns, out);
}

void bilinearVerticalSse2(const uint32_t* top, const uint32_t* bottom, uint32_t wy, int32_t n,
                          uint32_t* out) {
    bilinearVertical128(top, bottom, wy, n, out);
}

} // namespace
} // namespace Pixel

#include "Components/PaintCore/Pixel/PixelSimdKernelsPrivate.h"

namespace Pixel {

void installSse2(PrimitiveTable& table) {
    installCommon<OpsSse2>(table);
    table.bilinearBlock = bilinearBlock128<Isa::Sse2>;
    table.bilinearHorizontal = bilinearHorizontalSse2;
    table.bilinearVertical = bilinearVerticalSse2;
}

} // namespace Pixel
