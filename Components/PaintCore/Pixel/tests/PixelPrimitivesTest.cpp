/*
 * Checks the single-pixel and span primitives against integer formulas, over the full range of
 * byte values where that is feasible, and against results worked out by hand. Most formulas divide
 * by 256 and truncate, so the expected bytes are exact and a more precise calculation would fail.
 * Where a primitive has a span form and a one-value form, both are held to the same result. The
 * add and overlay tests that go through PixelTest::forEachIsa repeat their checks for each
 * variant.
 */
#include "Components/PaintCore/Pixel/PixelPrimitives.h"

#include "Components/PaintCore/Pixel/tests/PixelTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

using namespace Pixel;
using PixelTest::hex;

namespace {

// The colour has to fit in a byte, or the product would carry into the alpha. For example,
// grey(255, 64) is 0xff404040.
constexpr uint32_t grey(uint32_t alpha, uint32_t c) {
    return alpha << 24 | c * 0x010101u;
}
// Puts the same byte in all four channels, so 0x80 gives 0x80808080, and one comparison then
// checks alpha and colours together. The value must not exceed 255.
constexpr uint32_t splatByte(uint32_t v) {
    return v * 0x01010101u;
}

// The single-precision steps of the factor, evaluated at run time so that a
// compile-time evaluation cannot hide a difference.
uint16_t factorAtRunTime(uint32_t a) {
    // Each step is stored through a volatile, which forces it to be rounded to single precision.
    // The constant is slightly more than 1/255, so a quotient that should be whole can land just
    // below it and lose one in the final truncation: alpha 1 gives 65024, not 65025. Alpha 0 must
    // not be passed, as its reciprocal is infinite.
    volatile float k = 0.003921568859368563f;
    volatile float x = static_cast<float>(a) * k;
    volatile float y = 1.0f / x;
    volatile float z = y * 255.0f;
    return static_cast<uint16_t>(static_cast<uint32_t>(z));
}

// A blend of one destination pixel with one source pixel and its result.
struct WorkedCase {
    // Pixels are written with alpha in the top byte, so 0x80402010 has alpha 0x80. The name
    // appears in the trace of a failure.
    const char* name;
    uint32_t dst;
    uint32_t src;
    uint32_t expect;
};

// Checks each case through the span form and the one-colour form of a blend,
// with every variant, over spans long enough for the vector loops of every
// variant.
template <std::size_t N>
void expectWorkedValues(const WorkedCase (&cases)[N],
                        void (*blendSpan)(uint32_t*, const uint32_t*, int),
                        void (*blendColor)(uint32_t*, uint32_t, int)) {
    for (const WorkedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffers are created inside the callback because the blends overwrite their
        // destination; each variant has to start again from c.dst.
        PixelTest::forEachIsa([&] {
            // 37 pixels are 4 * 8 + 5, so both the grouped loop and the remainder have to give the
            // expected value.
            std::vector<uint32_t> span(37, c.dst);
            const std::vector<uint32_t> src(37, c.src);
            blendSpan(span.data(), src.data(), 37);
            std::vector<uint32_t> colour(37, c.dst);
            blendColor(colour.data(), c.src, 37);
            for (int i = 0; i < 37; ++i) {
                ASSERT_EQ(hex(span[i]), hex(c.expect)) << i;
                ASSERT_EQ(hex(colour[i]), hex(c.expect)) << i;
            }
        });
    }
}

} // namespace

TEST(PixelPrimitives, UnpremultiplyFactorMatchesSinglePrecisionSteps) {
    // These alphas divide 65025 exactly, yet the float steps end just under the whole quotient and
    // truncate to one less. Other exact divisors such as 5 and 255 keep theirs, so the list cannot
    // be replaced by a divisibility test.
    const std::array<uint32_t, 9> oneLess = {1, 3, 9, 15, 17, 25, 51, 75, 225};
    // Starts at 1 because the factor is a reciprocal and has no value for alpha 0.
    for (uint32_t a = 1; a < 256; ++a) {
        SCOPED_TRACE(a);
        EXPECT_EQ(unpremultiplyFactor(a), factorAtRunTime(a));
        bool isException = false;
        for (uint32_t e : oneLess) {
            isException = isException || e == a;
        }
        EXPECT_EQ(unpremultiplyFactor(a), 65025 / a - (isException ? 1 : 0));
    }
    EXPECT_EQ(unpremultiplyFactor(1), 65024);
    EXPECT_EQ(unpremultiplyFactor(5), 13005);
    EXPECT_EQ(unpremultiplyFactor(255), 255);
}

TEST(PixelPrimitives, UnpremultiplyTakesBits8To15OfTheProduct) {
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t c = 0; c < 256; ++c) {
            const uint32_t p = a << 24 | c << 16 | c << 8 | c;
            // With alpha 0 the colour stays as it is. Otherwise the mask keeps only the low byte,
            // so a colour larger than its alpha wraps instead of clamping: alpha 1 and colour 2
            // give 2 * 65024 >> 8 = 508, which becomes 252. Alpha 5 and colour 5 give 65025 >> 8 =
            // 254, not 255.
            const uint32_t byte = a == 0 ? c : ((c * unpremultiplyFactor(a)) >> 8) & 0xff;
            ASSERT_EQ(unpremultiplyPixel(p), a << 24 | byte * 0x010101u) << a << " " << c;
        }
    }
}

TEST(PixelPrimitives, WidePixelLanesRunAlphaFirst) {
    const WidePixel w = widenPixel(0x80402010u);
    EXPECT_EQ(w.lane[0], 0x80);
    EXPECT_EQ(w.lane[1], 0x40);
    EXPECT_EQ(w.lane[2], 0x20);
    EXPECT_EQ(w.lane[3], 0x10);
    EXPECT_EQ(packPixel(w), 0x80402010u);
    // Lanes hold more than a byte, and packing clamps each one: 300 and 256 both become 255
    // instead of wrapping.
    EXPECT_EQ(packPixel(WidePixel{{300, 256, 255, 0}}), 0xffffff00u);
}

TEST(PixelPrimitives, UnderOverAllPairs) {
    // Destination d in every channel (alpha d), source s in every channel.
    for (uint32_t d = 0; d < 256; ++d) {
        std::vector<uint32_t> dst(256, splatByte(d));
        std::vector<uint32_t> src(256);
        for (uint32_t s = 0; s < 256; ++s) {
            src[s] = splatByte(s);
        }
        // The second copy must be taken before underSpan changes the first, as the one-colour form
        // needs the same starting pixels.
        std::vector<uint32_t> dst2 = dst;
        underSpan(dst.data(), src.data(), 256);
        for (uint32_t s = 0; s < 256; ++s) {
            // The source fills what the destination's alpha leaves free. With d = 128 and s = 128
            // this is 128 + 128 * 128 / 256 = 192.
            const uint32_t expect = std::min(255u, d + s * (256 - d) / 256);
            ASSERT_EQ(dst[s], splatByte(expect)) << d << " " << s;
            underColor(&dst2[s], splatByte(s), 1);
            ASSERT_EQ(dst2[s], splatByte(expect)) << d << " " << s;
        }
    }
}

TEST(PixelPrimitives, UnderKeepsOpaqueAndFillsEmpty) {
    // Alpha 255 leaves a weight of 1 in 256, which truncates to nothing for any byte. An empty
    // pixel leaves the full 256, so the source arrives unchanged.
    uint32_t px[2] = {0xff102030u, 0};
    underColor(px, 0x80402010u, 2);
    EXPECT_EQ(px[0], 0xff102030u);
    EXPECT_EQ(px[1], 0x80402010u);
}

TEST(PixelPrimitives, EraseAllPairs) {
    for (uint32_t d = 0; d < 256; ++d) {
        std::vector<uint32_t> byMask(256, splatByte(d));
        std::vector<uint8_t> mask(256);
        for (uint32_t m = 0; m < 256; ++m) {
            mask[m] = static_cast<uint8_t>(m);
        }
        eraseByMask(byMask.data(), mask.data(), 256);
        for (uint32_t m = 0; m < 256; ++m) {
            uint32_t byValue = splatByte(d);
            eraseByValue(&byValue, m, 1);
            // The weight is 256 - m, so mask 0 keeps the pixel exactly. Mask 255 leaves a weight
            // of 1, and 255 * 1 / 256 truncates to 0, so full coverage clears completely.
            const uint32_t expect = splatByte(d * (256 - m) / 256);
            ASSERT_EQ(byMask[m], expect) << d << " " << m;
            ASSERT_EQ(byValue, expect) << d << " " << m;
        }
    }
}

TEST(PixelPrimitives, EraseEdges) {
    uint32_t px[3] = {0xffffffffu, 0x80402010u, 0x01010101u};
    // 0x1ff therefore acts as 255 and clears all three pixels.
    eraseByValue(px, 0x1ff, 3); // only the low byte counts
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(px[1], 0u);
    EXPECT_EQ(px[2], 0u);

    uint32_t kept[3] = {0xffffffffu, 0x80402010u, 0x12345678u};
    const uint8_t none[3] = {0, 0, 0};
    eraseByMask(kept, none, 3);
    EXPECT_EQ(kept[0], 0xffffffffu);
    EXPECT_EQ(kept[1], 0x80402010u);
    EXPECT_EQ(kept[2], 0x12345678u);

    // A leading run of zero coverage is skipped, the rest still erased.
    uint32_t tail[4] = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu};
    // The coverage of 128 halves the last pixel: 255 * 128 / 256 = 127, or 0x7f in each channel.
    const uint8_t late[4] = {0, 0, 0, 128};
    eraseByMask(tail, late, 4);
    EXPECT_EQ(tail[2], 0xffffffffu);
    EXPECT_EQ(tail[3], 0x7f7f7f7fu);
}

TEST(PixelPrimitives, MixMask8AllInputs) {
    std::vector<uint8_t> mask(256);
    for (uint32_t m = 0; m < 256; ++m) {
        mask[m] = static_cast<uint8_t>(m);
    }
    for (uint32_t v = 0; v < 256; ++v) {
        // The value 255 is raised to 256 so that full value under full coverage reaches 255. Onto
        // 0 it gives 256 * 255 / 256 = 255, where an unraised 255 would stop at 254.
        const uint32_t v16 = v == 255 ? 256 : v;
        for (uint32_t d = 0; d < 256; ++d) {
            std::vector<uint8_t> dst(256, static_cast<uint8_t>(d));
            mixMask8(dst.data(), v, mask.data(), 256);
            // The row compared whole; a row that differs names its first
            // wrong mask value.
            std::vector<uint8_t> want(256);
            for (uint32_t m = 0; m < 256; ++m)
                want[m] = static_cast<uint8_t>((v16 * m + (256 - m) * d) / 256);
            // There are 65536 rows of 256 values, so matching rows skip the assertion for each
            // value.
            if (dst == want)
                continue;
            for (uint32_t m = 0; m < 256; ++m) {
                ASSERT_EQ(dst[m], (v16 * m + (256 - m) * d) / 256) << v << " " << d << " " << m;
            }
        }
    }
}

TEST(PixelPrimitives, MixMask8WorkedValues) {
    const uint8_t full[3] = {255, 255, 255};
    uint8_t a[3] = {0, 17, 254};
    mixMask8(a, 255, full, 3);
    EXPECT_EQ(a[0], 255);
    EXPECT_EQ(a[1], 255);
    EXPECT_EQ(a[2], 255);
    uint8_t b[1] = {0};
    mixMask8(b, 200, full, 1);
    // Only 255 is raised, so 200 * 255 / 256 truncates to 199 even under full coverage.
    EXPECT_EQ(b[0], 199);
}

TEST(PixelPrimitives, ScaleOffsetAllPairs) {
    for (uint32_t k : {0u, 1u, 77u, 255u}) {
        for (uint32_t m = 0; m < 256; ++m) {
            std::vector<uint32_t> px(256);
            for (uint32_t p = 0; p < 256; ++p) {
                px[p] = splatByte(p);
            }
            scaleOffsetSpan(px.data(), 256, splatByte(m), splatByte(k));
            for (uint32_t p = 0; p < 256; ++p) {
                // Without this exception the formula would darken the pixels, as 255 * 255 / 256
                // is 254. With an offset the loss remains: p = 200, m = 255 and k = 1 give 199 + 1
                // = 200.
                if (m == 255 && k == 0) {
                    ASSERT_EQ(px[p], splatByte(p)); // the identity pair is skipped
                    continue;
                }
                ASSERT_EQ(px[p], splatByte(std::min(255u, p * m / 256 + k)))
                    << k << " " << m << " " << p;
            }
        }
    }
}

TEST(PixelPrimitives, ScaleOffsetWorkedValues) {
    std::vector<uint32_t> px = {0x80402010u, 0x00000001u, 0xffffffffu, 0u};
    const std::vector<uint32_t> orig = px;
    scaleOffsetSpan(px.data(), 4, 0xffffffffu, 0);
    EXPECT_EQ(px, orig);
    // The multiplier clears alpha and the offset sets it to 255. The colours are multiplied by 255
    // / 256 and so lose one: 0x40 becomes 0x3f, 0xff becomes 0xfe and 0x01 becomes 0. The pair is
    // not the identity, so no channel is spared this.
    scaleOffsetSpan(px.data(), 4, 0x00ffffffu, 0xff000000u);
    EXPECT_EQ(px[0], 0xff3f1f0fu);
    EXPECT_EQ(px[1], 0xff000000u);
    EXPECT_EQ(px[2], 0xfffefefeu);
    EXPECT_EQ(px[3], 0xff000000u);
    // The colour-transform name runs the same routine.
    std::vector<uint32_t> viaAlias = orig;
    colorTransformSpan(viaAlias.data(), 4, 0x00ffffffu, 0xff000000u);
    EXPECT_EQ(viaAlias, px);
}

TEST(PixelPrimitives, ScaleOffsetRectTouchesOnlyTheRectangle) {
    constexpr int kStride = 7;
    std::vector<uint32_t> buf(kStride * 5, 0x40404040u);
    // The arguments are left, top, width and height, which covers columns 2 to 4 of rows 1 and 2.
    // Inside, 0x40 * 0x80 / 256 gives 0x20.
    scaleOffsetRect(2, 1, 3, 2, buf.data(), kStride, 0x80808080u, 0);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < kStride; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(buf[y * kStride + x], inside ? 0x20202020u : 0x40404040u) << x << "," << y;
        }
    }
}

TEST(PixelPrimitives, AddWorkedValues) {
    // The sums fall a little short of plain byte addition: 64 + 32 must give 92 and 0 + 255 must
    // give 252. The last two cases show that a source without colour leaves the pixel alone, alpha
    // included.
    const WorkedCase cases[] = {
        {"grey 64 + grey 32", grey(255, 64), grey(255, 32), grey(255, 92)},
        {"black + white", grey(255, 0), grey(255, 255), grey(255, 252)},
        {"transparent destination takes the source", 0, 0x80402010u, 0x80402010u},
        {"no colour in the source changes nothing", grey(255, 90), 0x80000000u, grey(255, 90)},
        {"no colour even when opaque", 0x80402010u, 0xff000000u, 0x80402010u},
    };
    expectWorkedValues(cases, addBlendSpan, addBlendColor);
}

TEST(PixelPrimitives, AddColourWithoutColourBytesTouchesNothing) {
    std::vector<uint32_t> px = {0x12345678u, 0xffffffffu, 0u, 0x80402010u};
    const std::vector<uint32_t> orig = px;
    // The empty third pixel must stay 0 too: the rule that a transparent destination takes the
    // source does not apply when the source has no colour.
    addBlendColor(px.data(), 0xff000000u, 4);
    EXPECT_EQ(px, orig);
}

TEST(PixelPrimitives, OverlayWorkedValues) {
    // The expected bytes are not the rounded ideal: 2 * 64 * 200 / 255 is about 100, while the
    // first case demands 97. A source with alpha 0 but some colour still replaces an empty
    // destination, and only leaves the opaque one unchanged.
    const WorkedCase cases[] = {
        // Below 128 the doubled product, from 128 on the screen.
        {"dark destination multiplies", grey(255, 64), grey(255, 200), grey(255, 97)},
        {"light destination screens", grey(255, 200), grey(255, 64), grey(255, 171)},
        {"transparent destination takes the source", 0, 0x80402010u, 0x80402010u},
        {"alpha 0 with colour onto 0", 0, 0x00102030u, 0x00102030u},
        {"alpha 0 with colour onto opaque", grey(255, 77), 0x00102030u, grey(255, 77)},
        {"zero source skipped", 0x80402010u, 0u, 0x80402010u},
    };
    expectWorkedValues(cases, overlayBlendSpan, overlayBlendColor);
}

TEST(PixelPrimitives, OverlaySetsTheLaneBias) {
    uint32_t px = grey(255, 10);
    const uint32_t src = grey(255, 20);
    overlayBlendSpan(&px, &src, 1);
    // The overlay call leaves its bias behind in state that wideBias() reads, so it has to run
    // before this line. The value 256 needs lanes wider than a byte.
    const WidePixel b = wideBias();
    for (uint16_t lane : b.lane) {
        EXPECT_EQ(lane, 256);
    }
}

TEST(PixelPrimitives, AddAndOverlayOpaqueDestinationUnderTransparentSourceAllPairs) {
    // Source alpha 0 over an opaque destination never changes it, whatever
    // the colour bytes of either.
    PixelTest::forEachIsa([] {
        for (uint32_t d = 0; d < 256; ++d) {
            std::vector<uint32_t> add(256, grey(255, d));
            std::vector<uint32_t> overlay(256, grey(255, d));
            std::vector<uint32_t> src(256);
            for (uint32_t s = 0; s < 256; ++s) {
                // Alpha stays 0 while the three colour bytes take each value from 0 to 255.
                src[s] = s * 0x010101u;
            }
            addBlendSpan(add.data(), src.data(), 256);
            overlayBlendSpan(overlay.data(), src.data(), 256);
            for (uint32_t s = 0; s < 256; ++s) {
                ASSERT_EQ(overlay[s], grey(255, d)) << d << " " << s;
                ASSERT_EQ(add[s], grey(255, d)) << d << " " << s;
            }
        }
    });
}
