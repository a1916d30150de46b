#include "Components/PaintCore/Pixel/PixelPrimitives.h"

#include "Components/PaintCore/Pixel/PixelArithmetic.h"
#include "Components/PaintCore/Pixel/PixelDispatchPrivate.h"

#include <array>
#include <atomic>

namespace Pixel {

namespace {

// The four lanes of wideBias packed alpha first, so that one relaxed store
// sets them all: the Overlay routines may run on several threads at once.
std::atomic<uint64_t> gWideBias{0};
constexpr uint64_t kWideBias256 = 0x0100010001000100ull;

constexpr uint32_t clamp255(uint32_t v) {
    return v > 255 ? 255 : v;
}

// R(a) as the single-precision steps give it. Evaluated by the compiler with
// IEEE single rounding; a test recomputes it at run time.
constexpr uint16_t computeUnpremultiplyFactor(uint32_t a) {
    const float x = static_cast<float>(a) * 0.003921568859368563f;
    const float y = 1.0f / x;
    const float z = y * 255.0f;
    return static_cast<uint16_t>(static_cast<uint32_t>(z));
}

constexpr std::array<uint16_t, 256> kUnpremultiply = [] {
    std::array<uint16_t, 256> t{};
    for (uint32_t a = 1; a < 256; ++a) {
        t[a] = computeUnpremultiplyFactor(a);
    }
    return t;
}();

static_assert(kUnpremultiply[1] == 65024 && kUnpremultiply[255] == 255 &&
              kUnpremultiply[5] == 13005);

uint32_t underPixel(uint32_t d, uint32_t s) {
    const uint32_t k = 256 - (d >> 24);
    uint32_t out = 0;
    for (int j = 0; j < 4; ++j) {
        out |= clamp255(channelOf(d, j) + ((channelOf(s, j) * k) >> 8)) << (8 * j);
    }
    return out;
}

uint32_t erasePixel(uint32_t d, uint32_t m) {
    const uint32_t k = 256 - m;
    uint32_t out = 0;
    for (int j = 0; j < 4; ++j) {
        out |= ((channelOf(d, j) * k) >> 8) << (8 * j);
    }
    return out;
}

// Layer blend mode Add. The straight colours are summed; that sum,
// premultiplied by its own alpha and weighted by both alphas, replaces the
// destination-over-source colour U in proportion to aS * Fa * aD.
uint32_t addPixel(uint32_t d, uint32_t s) {
    if ((s & 0x00ffffff) == 0) {
        return d;
    }
    const uint32_t u = underPixel(d, s);
    const uint32_t dStraight = unpremultiplyPixel(d);
    const uint32_t sStraight = unpremultiplyPixel(s);
    const uint32_t aD = alphaOf(d);
    const uint32_t aS = alphaOf(s);
    const uint32_t fa = clamp255(aD + aS);
    const uint32_t w = (((aS * fa) >> 8) * aD) >> 8;
    const uint32_t m = 256 - w;
    const uint32_t g = fa >= 128 ? fa + 1 : fa;
    uint32_t out = clamp255(w + ((m * (u >> 24)) >> 8)) << 24;
    for (int j = 0; j < 3; ++j) {
        const uint32_t f = clamp255(channelOf(dStraight, j) + channelOf(sStraight, j));
        const uint32_t y = (((aS * ((g * f) >> 8)) >> 8) * aD) >> 8;
        out |= clamp255(y + ((m * channelOf(u, j)) >> 8)) << (8 * j);
    }
    return out;
}

// The overlay of a straight destination byte d and a straight source byte c:
// below the threshold 128 the doubled product d * c / 128, from it on the
// screen of c and x = 2d - 256 (c + x - c * x / 256, saturated).
uint32_t overlayByte(uint32_t d, uint32_t c) {
    if (d < 128) {
        return ((d * c) >> 7) & 0xff;
    }
    const uint32_t x = clamp255(2 * d - 256);
    return clamp255(c + x - ((c * x) >> 8));
}

// Layer blend mode Overlay. The overlaid straight colour replaces the
// destination in proportion to the smaller of the two alphas, and the source
// shows through what that leaves uncovered.
uint32_t overlayPixel(uint32_t d, uint32_t c) {
    if (c == 0) {
        return d;
    }
    const uint32_t dStraight = unpremultiplyPixel(d);
    const uint32_t cStraight = unpremultiplyPixel(c);
    const uint32_t aD = alphaOf(d);
    const uint32_t aC = alphaOf(c);
    const uint32_t m = aC < aD ? aC : aD;
    const uint32_t m1 = m >= 128 ? m + 1 : m;
    uint32_t t[4];
    for (int j = 0; j < 3; ++j) {
        const uint32_t b = overlayByte(channelOf(dStraight, j), channelOf(cStraight, j));
        t[j] = clamp255(((channelOf(d, j) * (256 - m)) >> 8) + ((b * m1) >> 8));
    }
    t[3] = clamp255(((aD * (256 - m)) >> 8) + m);
    const uint32_t k = 256 - t[3];
    uint32_t out = 0;
    for (int j = 0; j < 4; ++j) {
        out |= clamp255(t[j] + ((channelOf(c, j) * k) >> 8)) << (8 * j);
    }
    return out;
}

uint32_t scaleOffsetPixel(uint32_t p, uint32_t multiplier, uint32_t addend) {
    uint32_t out = 0;
    for (int j = 0; j < 4; ++j) {
        const uint32_t v =
            ((channelOf(p, j) * channelOf(multiplier, j)) >> 8) + channelOf(addend, j);
        out |= clamp255(v) << (8 * j);
    }
    return out;
}

} // namespace

WidePixel wideBias() {
    const uint64_t v = gWideBias.load(std::memory_order_relaxed);
    return WidePixel{{static_cast<uint16_t>(v >> 48), static_cast<uint16_t>(v >> 32),
                      static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v)}};
}

uint16_t unpremultiplyFactor(uint32_t alpha) {
    return kUnpremultiply[alpha & 0xff];
}

uint32_t unpremultiplyPixel(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 0) {
        return p;
    }
    const uint32_t r = kUnpremultiply[a];
    return (p & 0xff000000) | ((((p & 0xff) * r) >> 8) & 0xff) |
           (((((p >> 8) & 0xff) * r) >> 8 & 0xff) << 8) |
           (((((p >> 16) & 0xff) * r) >> 8 & 0xff) << 16);
}

void underSpan(uint32_t* dst, const uint32_t* src, int n) {
    for (int i = 0; i < n; ++i) {
        dst[i] = underPixel(dst[i], src[i]);
    }
}

void underColor(uint32_t* dst, uint32_t color, int n) {
    for (int i = 0; i < n; ++i) {
        dst[i] = underPixel(dst[i], color);
    }
}

void eraseByMask(uint32_t* dst, const uint8_t* src, int n) {
    int i = 0;
    // A leading run of zero coverage changes nothing; skipping it keeps the
    // common case of a mostly empty stamp cheap.
    while (i < n - 1 && src[i] == 0) {
        ++i;
    }
    for (; i < n; ++i) {
        dst[i] = erasePixel(dst[i], src[i]);
    }
}

void eraseByValue(uint32_t* dst, uint32_t value, int n) {
    const uint32_t m = value & 0xff;
    for (int i = 0; i < n; ++i) {
        dst[i] = erasePixel(dst[i], m);
    }
}

void mixMask8(uint8_t* dst, uint32_t value, const uint8_t* mask, int n) {
    // 255 counts as 256 so that full coverage of 255 gives 255 exactly.
    const uint32_t v = (value & 0xff) == 255 ? 256 : (value & 0xff);
    for (int i = 0; i < n; ++i) {
        const uint32_t m = mask[i];
        dst[i] = static_cast<uint8_t>((v * m + (256 - m) * dst[i]) >> 8);
    }
}

void addBlendSpan(uint32_t* dst, const uint32_t* src, int n) {
    activeTable().addBlendSpan(dst, src, n);
}

void addBlendColor(uint32_t* dst, uint32_t color, int n) {
    activeTable().addBlendColor(dst, color, n);
}

void overlayBlendSpan(uint32_t* dst, const uint32_t* src, int n) {
    gWideBias.store(kWideBias256, std::memory_order_relaxed);
    activeTable().overlayBlendSpan(dst, src, n);
}

void overlayBlendColor(uint32_t* dst, uint32_t color, int n) {
    if (color == 0) {
        return;
    }
    gWideBias.store(kWideBias256, std::memory_order_relaxed);
    activeTable().overlayBlendColor(dst, color, n);
}

void scaleOffsetSpan(uint32_t* dst, int n, uint32_t multiplier, uint32_t addend) {
    if (multiplier == 0xffffffffu && addend == 0) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        dst[i] = scaleOffsetPixel(dst[i], multiplier, addend);
    }
}

void scaleOffsetRect(int x, int y, int width, int rows, uint32_t* buffer, int stride,
                     uint32_t multiplier, uint32_t addend) {
    if (multiplier == 0xffffffffu && addend == 0) {
        return;
    }
    for (int i = 0; i < rows; ++i) {
        scaleOffsetSpan(buffer + static_cast<intptr_t>(y + i) * stride + x, width, multiplier,
                        addend);
    }
}

namespace Scalar {

void addBlendSpan(uint32_t* dst, const uint32_t* src, int n) {
    noteIsaRun(Isa::Scalar);
    for (int i = 0; i < n; ++i) {
        dst[i] = addPixel(dst[i], src[i]);
    }
}

void addBlendColor(uint32_t* dst, uint32_t color, int n) {
    noteIsaRun(Isa::Scalar);
    if ((color & 0x00ffffff) == 0) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        dst[i] = addPixel(dst[i], color);
    }
}

void overlayBlendSpan(uint32_t* dst, const uint32_t* src, int n) {
    noteIsaRun(Isa::Scalar);
    for (int i = 0; i < n; ++i) {
        dst[i] = overlayPixel(dst[i], src[i]);
    }
}

void overlayBlendColor(uint32_t* dst, uint32_t color, int n) {
    noteIsaRun(Isa::Scalar);
    if (color == 0) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        dst[i] = overlayPixel(dst[i], color);
    }
}

} // namespace Scalar

} // namespace Pixel
