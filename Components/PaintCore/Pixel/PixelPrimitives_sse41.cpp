// SSE4.1 variants of the dispatched pixel primitives: unsigned packs and
// minimums, byte blends and the all-zero test save a few instructions per
// step over SSE2.

#include "Components/PaintCore/Pixel/PixelDispatchPrivate.h"
#include "Components/PaintCore/Pixel/BilinearSimdPrivate.h"
#include "Components/PaintCore/Pixel/PixelSimdSse128Private.h"

#include <smmintrin.h>

namespace Pixel {
namespace {

struct OpsSse41 : Sse2Base {
    static constexpr Isa kIsa = Isa::Sse41;

    static V min(V a, V b) { return _mm_min_epu16(a, b); }
    static V select(V mask, V a, V b) { return _mm_blendv_epi8(b, a, mask); }
    static bool allZero(V a) { return _mm_testz_si128(a, a) != 0; }
    static V unpremultiplyFactor(V a) {
        const V zero = _mm_setzero_si128();
        return _mm_packus_epi32(factor32(_mm_unpacklo_epi16(a, zero)),
                                factor32(_mm_unpackhi_epi16(a, zero)));
    }
};

} // namespace
} // namespace Pixel

#include "Components/PaintCore/Pixel/PixelSimdKernelsPrivate.h"

namespace Pixel {

void installSse41(PrimitiveTable& table) {
    installCommon<OpsSse41>(table);
    table.bilinearBlock = bilinearBlock128<Isa::Sse41>;
}

} // namespace Pixel
