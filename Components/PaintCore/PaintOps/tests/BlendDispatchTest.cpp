/*
 * Checks which pixel routine SoftPaintOps picks for a rectangle, by comparing its output bit for
 * bit with the Pixel routine expected to run. A test fills buffers from a fixed seed or with
 * constants, copies the target, runs the Pixel routine on the copy and blendRect on the target,
 * then compares the two. The blend pair, blend mode, paint mode, masks and colours set beforehand
 * steer the choice. The dither state, stampSourceIsConstant and sseAvailable live outside the ops
 * object and outlast a test, so tests that depend on one set it first.
 */
#include "Components/PaintCore/PaintOps/SoftPaintOps.h"

#include "Components/PaintCore/PaintOps/tests/PaintOpsTestSupport.h"
#include "Components/PaintCore/Pixel/BlendKernels.h"
#include "Components/PaintCore/Pixel/BlendSpans.h"
#include "Components/PaintCore/Pixel/PaintSpans.h"
#include "Components/PaintCore/Pixel/PixelArithmetic.h"
#include "Components/PaintCore/Pixel/PixelPrimitives.h"
#include "Components/PaintCore/Pixel/Split16Primitives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace PaintOpsTest;

namespace {

using Probe = SoftPaintOpsProbe;

// 13 is no multiple of 2, 4 or 8, so a span that works in groups of those sizes has leftover
// pixels to handle too.
constexpr int kW = 13, kH = 5;

// Draws pixels with alpha in the top byte and no colour byte above the alpha. The two ends are
// favoured because shortcuts for opaque and empty pixels apply there: about one pixel in five has
// alpha 255, another fifth has alpha 0, and the rest take a random byte.
std::vector<uint32_t> premultiplied(std::mt19937& rng, std::size_t n) {
    std::vector<uint32_t> v(n);
    for (auto& p : v) {
        const uint32_t a = rng() % 5 == 0 ? 255 : (rng() % 4 == 0 ? 0 : rng() & 0xff);
        p = a << 24;
        // Alpha 0 forces the colour to 0. Otherwise the remainder is taken by a + 1, so a colour
        // byte can equal the alpha: alpha 64 gives 0 to 64.
        for (int j = 0; j < 3; ++j)
            p |= (a ? rng() % (a + 1) : 0) << (8 * j);
    }
    return v;
}

// Draws coverage or 8-bit pixel values. A quarter of them are forced to 0 or 255, half each, so
// that the ends of the range turn up even in a row of 13.
std::vector<uint8_t> bytes(std::mt19937& rng, std::size_t n) {
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = rng() % 4 == 0 ? uint8_t(rng() % 2 ? 255 : 0) : uint8_t(rng());
    return v;
}

// Bundles a four-channel image with a probe drawing on it. The order of the members matters: image
// is built before ops takes its pointer and is destroyed after ops.
struct Image32 {
    std::unique_ptr<ilDKMemoryImg> image{newMemoryImage(kW, kH, 4)};
    Probe ops{image.get()};
};

} // namespace

// Runs each blend pair through blendRect and through the general kernel for its pixel sizes, with
// fresh data on each of 20 repetitions. The rectangle starts at (1, 1) and is 11 by 3 in a 13 by 5
// buffer, and the whole buffer is compared, so a stray write to the border shows up as well.
TEST(BlendDispatch, FastPathsEqualTheKernelWhereTheyAgree) {
    struct Case {
        const char* name;
        int src, dst;
        int targetBytes, sourceBytes;
        bool uniform;
    };
    const Case cases[] = {
        {"over", 1, 7, 4, 4, false},
        {"over, one colour", 1, 7, 4, 4, true},
        {"copy", 1, 0, 4, 4, false},
        {"under", 9, 1, 4, 4, false},
        {"under, one colour", 9, 1, 4, 4, true},
        {"scale by one alpha", 0, 6, 4, 4, true},
        {"erase by bytes", 0, 7, 4, 1, false},
        {"erase by one byte", 0, 7, 4, 1, true},
        {"8-bit over", 1, 7, 1, 1, false},
        {"8-bit over, one value", 1, 7, 1, 1, true},
        {"8-bit out", 9, 0, 1, 1, false},
        {"8-bit out, one value", 9, 0, 1, 1, true},
        {"8-bit erase", 0, 7, 1, 1, false},
    };
    std::mt19937 rng(42);
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(kW, kH, 4));
    SoftPaintOps ops(image.get());
    for (const Case& c : cases) {
        for (int rep = 0; rep < 20; ++rep) {
            SCOPED_TRACE(testing::Message() << c.name << " rep " << rep);
            ops.setBlendFunc(c.src, c.dst);
            const int n = kW * kH;
            std::vector<uint32_t> t = premultiplied(rng, n), s = premultiplied(rng, n);
            std::vector<uint8_t> t8 = bytes(rng, n), s8 = bytes(rng, n);
            // A stride of 0 together with uniform stands for one source value used for the whole
            // rectangle; only the first element of s or s8 then counts.
            const int stride = c.uniform ? 0 : kW;
            const Pixel::BlendFactorPair pair{c.src, c.dst};
            if (c.targetBytes == 4 && c.sourceBytes == 4) {
                // The remainder by 255 gives 0 to 254, so the opaque value cannot occur. Only the
                // alpha byte is replaced, so a colour byte may now be larger than the alpha.
                if (c.uniform && c.src == 0) // (0, 6) one value of alpha 255 is the kernel's
                    s[0] = (s[0] & 0x00ffffffu) | ((rng() % 255) << 24);
                std::vector<uint32_t> want = t;
                Pixel::blendRect32x32(pair, 1, 1, kW - 2, kH - 2, want.data(), kW, 0xffffffffu,
                                      s.data(), stride, 0, 0, nullptr, 0, 0, 0);
                ops.blendRect(1, 1, kW - 2, kH - 2, t.data(), kW, 4, 0xffffffffu, s.data(), stride,
                              4, 0, 0, nullptr, 0, 0, 0, nullptr, nullptr);
                ASSERT_EQ(t, want);
            } else if (c.targetBytes == 4) {
                // Keeps 255 out of the single-byte erase comparison. bytes() yields it about one
                // time in eight, so without this line some repetitions would compare that value
                // too.
                if (c.uniform && (s8[0] == 255))
                    s8[0] = 200;
                std::vector<uint32_t> want = t;
                Pixel::blendRect32x8(pair, 1, 1, kW - 2, kH - 2, want.data(), kW, 0xffffffffu,
                                     s8.data(), stride, 0, 0, nullptr, 0, 0, 0);
                ops.blendRect(1, 1, kW - 2, kH - 2, t.data(), kW, 4, 0xffffffffu, s8.data(), stride,
                              1, 0, 0, nullptr, 0, 0, 0, nullptr, nullptr);
                ASSERT_EQ(t, want);
            } else {
                std::vector<uint8_t> want = t8;
                Pixel::blendRect8x8(pair, 1, 1, kW - 2, kH - 2, want.data(), kW, 0xffffffffu,
                                    s8.data(), stride, 0, 0, nullptr, 0, 0, 0);
                ops.blendRect(1, 1, kW - 2, kH - 2, t8.data(), kW, 1, 0xffffffffu, s8.data(),
                              stride, 1, 0, 0, nullptr, 0, 0, 0, nullptr, nullptr);
                ASSERT_EQ(t8, want);
            }
        }
    }
}

// Fills with one colour under the pair (8, 0), where the result depends on the target. The source
// stride is 0, so c serves every pixel.
TEST(BlendDispatch, FillByTargetAlphaEqualsTheKernelWithoutAnOpaqueLead) {
    std::mt19937 rng(3);
    Image32 f;
    f.ops.setBlendFunc(8, 0);
    for (int rep = 0; rep < 20; ++rep) {
        std::vector<uint32_t> t = premultiplied(rng, kW * kH);
        // Random data would start a row with alpha 255 or 0 about two times in five. Fixing the
        // first pixel at alpha 64 with colour 16 keeps every row on the path where both routines
        // agree.
        for (int r = 0; r < kH; ++r)
            t[std::size_t(r * kW)] = 0x40101010u; // neither empty nor opaque
        const uint32_t c = premultiplied(rng, 1)[0];
        std::vector<uint32_t> want = t;
        Pixel::blendRect32x32({8, 0}, 0, 0, kW, kH, want.data(), kW, 0xffffffffu, &c, 0, 0, 0,
                              nullptr, 0, 0, 0);
        // c is a const object, so blendRect may only read through this pointer; the cast merely
        // fits the parameter type.
        f.ops.blendRect(0, 0, kW, kH, t.data(), kW, 4, 0xffffffffu, const_cast<uint32_t*>(&c), 0, 4,
                        0, 0, nullptr, 0, 0, 0, nullptr, nullptr);
        ASSERT_EQ(t, want);
    }
}

// Pins the over blend to a value worked out by hand. The source has alpha 128 and no colour, so
// 255 - 128 = 127 of the white target remains: each colour byte becomes 127 (0x7f) and alpha 128 +
// 127 = 255.
TEST(BlendDispatch, HalfTransparentBlackOverOpaqueWhite) {
    Image32 f;
    f.ops.setBlendFunc(1, 7);
    std::vector<uint32_t> t(kW * kH, 0xffffffffu);
    uint32_t c = 0x80000000u;
    f.ops.blendRect(0, 0, kW, kH, t.data(), kW, 4, 0xffffffffu, &c, 0, 4, 0, 0, nullptr, 0, 0, 0,
                    nullptr, nullptr);
    for (uint32_t p : t)
        ASSERT_EQ(p, 0xff7f7f7fu);
}

// The pair (0, 6) has two outcomes: a source with its own pixels multiplies channel by channel,
// while a single opaque value must match the kernel.
TEST(BlendDispatch, ChannelProductForAPerPixelSourceAndTheKernelForOneOpaqueValue) {
    Image32 f;
    f.ops.setBlendFunc(0, 6);
    std::vector<uint32_t> t(4, 0xffffffffu);
    std::vector<uint32_t> s(4, 0xff00ff00u);
    f.ops.blendRect(0, 0, 4, 1, t.data(), 4, 4, 0xffffffffu, s.data(), 4, 4, 0, 0, nullptr, 0, 0, 0,
                    nullptr, nullptr);
    // White times 255 comes out as 254, not 255, which fits a product cut down by 256: 255 * 255 /
    // 256 = 254.004. The channels where the source is 0 become 0.
    EXPECT_EQ(t[0], 0xfe00fe00u);
    std::vector<uint32_t> u(4, 0xffffffffu), want = u;
    Pixel::blendRect32x32({0, 6}, 0, 0, 4, 1, want.data(), 4, 0xffffffffu, s.data(), 0, 0, 0,
                          nullptr, 0, 0, 0);
    // Here the stride is 0, so s[0] alone is the source, and it is opaque. The kernel's result is
    // expected instead of the channel product above.
    f.ops.blendRect(0, 0, 4, 1, u.data(), 4, 4, 0xffffffffu, s.data(), 0, 4, 0, 0, nullptr, 0, 0, 0,
                    nullptr, nullptr);
    EXPECT_EQ(u, want);
}

// A single source byte of 255 under (0, 6) scales the target by one, so nothing may change. The
// colours set here would alter the pixels if they were applied, which proves that this case is
// settled before any modulation.
TEST(BlendDispatch, OneOpaqueByteKeepsTheTargetEvenWithColours) {
    Image32 f;
    f.ops.setBlendFunc(0, 6);
    f.ops.setColors(0.5f, 0.5f, 0.5f, 0.5f, 0.1f, 0.1f, 0.1f, 0.1f);
    std::vector<uint32_t> t(6, 0x80402010u), before = t;
    const uint8_t g = 255;
    f.ops.blendRect(0, 0, 6, 1, t.data(), 6, 4, 0xffffffffu, const_cast<uint8_t*>(&g), 0, 1, 0, 0,
                    nullptr, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(t, before);
}

// The first four colour values scale the channels and the last four are added. The pair (1, 0)
// copies the source over a zero target, so the result is exactly the modulated source. The
// expectation uses the packed colours that ops built itself, so the test covers their use and not
// the packing.
TEST(BlendDispatch, RowsAreModulatedByTheColours) {
    std::mt19937 rng(8);
    Image32 f;
    f.ops.setBlendFunc(1, 0);
    f.ops.setColors(0.5f, 1, 0.25f, 1, 0, 0.1f, 0, 0);
    std::vector<uint32_t> t(kW * kH, 0), s = premultiplied(rng, kW * kH), want = s;
    Pixel::scaleOffsetSpan(want.data(), kW * kH, f.ops.packedColor, f.ops.packedColor2);
    f.ops.blendRect(0, 0, kW, kH, t.data(), kW, 4, 0xffffffffu, s.data(), kW, 4, 0, 0, nullptr, 0,
                    0, 0, nullptr, nullptr);
    EXPECT_EQ(t, want);
}

TEST(BlendDispatch, LayerBlendModesUseTheirSpans) {
    std::mt19937 rng(11);
    using SpanFn = void (*)(uint32_t*, const uint32_t*, int);
    const SpanFn spans[] = {Pixel::overPixels, Pixel::multiplyPixels, Pixel::addBlendSpan,
                            Pixel::screenPixels, Pixel::overlayBlendSpan};
    Image32 f;
    f.ops.setBlendFunc(1, 7);
    // Modes 0 to 4 index the table of spans. Mode 5 has no entry, hence the guard below, and want
    // stays equal to t: that mode must leave the target as it was.
    for (int mode = 0; mode <= 5; ++mode) {
        SCOPED_TRACE(mode);
        f.ops.setBlendMode(mode);
        std::vector<uint32_t> t = premultiplied(rng, kW), s = premultiplied(rng, kW), want = t;
        if (mode < 5)
            spans[mode](want.data(), s.data(), kW);
        // The log is cleared for each mode because it would otherwise keep growing; "be" is
        // expected every time, even for mode 5, which changes no pixel.
        f.ops.events.clear();
        f.ops.blendRect(0, 0, kW, 1, t.data(), kW, 4, 0xffffffffu, s.data(), kW, 4, 0, 0, nullptr,
                        0, 0, 0, nullptr, nullptr);
        EXPECT_EQ(t, want);
        EXPECT_EQ(f.ops.events, "be");
    }
}

// Paint mode 1 and a coverage mask are both set, yet a write mask of 0x00ffffff, which leaves out
// the alpha byte, must send the piece to the kernel for (6, 7) instead of the paint mode's span.
TEST(BlendDispatch, PartialWriteMaskAlwaysReachesTheKernel) {
    std::mt19937 rng(12);
    Image32 f;
    f.ops.setBlendFunc(6, 7);
    f.ops.setPaintMode(1);
    std::unique_ptr<ilDKMemoryImg> mask(newMemoryImage(kW, kH, 1));
    f.ops.setCoverageMask(mask.get());
    std::vector<uint32_t> t = premultiplied(rng, kW * kH), s = premultiplied(rng, kW * kH);
    std::vector<uint8_t> m = bytes(rng, kW * kH);
    std::vector<uint32_t> want = t;
    // Both sides start from the same dither, whatever an earlier test left.
    Pixel::resetPixelDitherState();
    Pixel::blendRect32x32({6, 7}, 0, 0, kW, kH, want.data(), kW, 0x00ffffffu, s.data(), kW, 0, 0,
                          m.data(), kW, 0, 0);
    Pixel::resetPixelDitherState();
    f.ops.blendRect(0, 0, kW, kH, t.data(), kW, 4, 0x00ffffffu, s.data(), kW, 4, 0, 0, m.data(), kW,
                    0, 0, nullptr, nullptr);
    EXPECT_EQ(t, want);
}

// In restore mode the source is a one-byte weight, and the last argument holds the pixels to move
// towards. Per-pixel weights are checked on a 32-bit target first, then a single weight on an
// 8-bit one.
TEST(BlendDispatch, RestoreModeMovesTowardsTheRestorePixels) {
    std::mt19937 rng(13);
    Image32 f;
    f.ops.setRestoreMode(true);
    std::vector<uint32_t> t = premultiplied(rng, kW), r = premultiplied(rng, kW), want = t;
    std::vector<uint8_t> w = bytes(rng, kW);
    Pixel::weightedCopyPixels(want.data(), r.data(), w.data(), kW);
    f.ops.blendRect(0, 0, kW, 1, t.data(), kW, 4, 0xffffffffu, w.data(), kW, 1, 0, 0, nullptr, 0, 0,
                    0, nullptr, r.data());
    EXPECT_EQ(t, want);

    // f still draws on a four-channel image, but this call passes one byte per pixel for target
    // and source. The sizes given in the call decide the routine, not those of the image.
    std::vector<uint8_t> t8 = bytes(rng, kW), r8 = bytes(rng, kW), want8 = t8;
    const uint8_t one = 77;
    Pixel::weightedCopyBytesUniform(want8.data(), r8.data(), one, kW);
    f.ops.blendRect(0, 0, kW, 1, t8.data(), kW, 1, 0xffffffffu, const_cast<uint8_t*>(&one), 0, 1, 0,
                    0, nullptr, 0, 0, 0, nullptr, r8.data());
    EXPECT_EQ(t8, want8);
}

// Two calls that restore mode has to refuse: variant 0 passes restore pixels beside a four-byte
// source instead of one-byte weights, variant 1 passes none. Neither may fall back to the over
// blend that is also set.
TEST(BlendDispatch, RestoreModeWithoutUsableRestorePixelsLeavesThePieceAlone) {
    std::mt19937 rng(14);
    Image32 f;
    f.ops.setRestoreMode(true);
    f.ops.setBlendFunc(1, 7);
    std::vector<uint32_t> t = premultiplied(rng, kW), s = premultiplied(rng, kW), r(kW, 0);
    const std::vector<uint32_t> before = t;
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        testing::internal::CaptureStdout();
        f.ops.blendRect(0, 0, kW, 1, t.data(), kW, 4, 0xffffffffu, s.data(), kW, 4, 0, 0, nullptr,
                        0, 0, 0, nullptr, variant == 0 ? r.data() : nullptr);
        // The text is compared whole, newline included, so one message per call is part of the
        // contract. Reading it also ends the capture, which has to happen before the next variant
        // starts another.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "OXR:Invalid parms for mask blend\n");
        EXPECT_EQ(t, before);
    }
}

// Paint mode 1 needs the stroke pixels, the next to last argument, and here they are null. The
// target must stay as it is even at full coverage, while the event pair and the dither flag show
// that the call still went through its usual steps.
TEST(BlendDispatch, PaintModeOneWithoutStrokePixelsChangesNothingButTakesTheDither) {
    std::mt19937 rng(15);
    Image32 f;
    std::unique_ptr<ilDKMemoryImg> mask(newMemoryImage(kW, kH, 1));
    f.ops.setCoverageMask(mask.get());
    f.ops.setPaintMode(1);
    std::vector<uint32_t> t = premultiplied(rng, kW), s = premultiplied(rng, kW);
    std::vector<uint8_t> m(kW, 255);
    const std::vector<uint32_t> before = t;
    Pixel::resetPixelDitherState();
    f.ops.blendRect(0, 0, kW, 1, t.data(), kW, 4, 0xffffffffu, s.data(), kW, 4, 0, 0, m.data(), kW,
                    0, 0, nullptr, nullptr);
    EXPECT_EQ(t, before);
    EXPECT_EQ(f.ops.events, "be");
    EXPECT_EQ(Pixel::pixelDither.ditherUsed, 1);
}

// Paint mode 1 has two routines, and sseAvailable chooses: 1 runs the float span, 0 the integer
// one. Both write the target and the stroke pixels, so both buffers are compared.
TEST(BlendDispatch, PaintModeOneRunsTheFloatOrTheIntegerSpan) {
    std::mt19937 rng(16);
    Image32 f;
    std::unique_ptr<ilDKMemoryImg> mask(newMemoryImage(kW, kH, 1));
    f.ops.setCoverageMask(mask.get());
    f.ops.setPaintMode(1);
    f.ops.setModeParam1(0.7f);
    // sseAvailable is static, so the old value must be put back for later tests. The loop uses
    // EXPECT and not ASSERT, since a failing ASSERT would return before the restore.
    const int saved = SoftPaintOps::sseAvailable;
    for (int sse : {1, 0}) {
        SCOPED_TRACE(sse);
        SoftPaintOps::sseAvailable = sse;
        std::vector<uint32_t> t = premultiplied(rng, kW), a = premultiplied(rng, kW);
        std::vector<uint32_t> s = premultiplied(rng, kW);
        std::vector<uint8_t> m = bytes(rng, kW);
        std::vector<uint32_t> wantT = t, wantA = a;
        if (sse)
            Pixel::paintMode1Span(wantT.data(), wantA.data(), s.data(), m.data(), 0.7f, kW);
        else
            Pixel::darkenTowardColor16(wantT.data(), wantA.data(), s.data(), m.data(), 0.7f, kW, 0);
        f.ops.blendRect(0, 0, kW, 1, t.data(), kW, 4, 0xffffffffu, s.data(), kW, 4, 0, 0, m.data(),
                        kW, 0, 0, a.data(), nullptr);
        EXPECT_EQ(t, wantT);
        EXPECT_EQ(a, wantA);
    }
    SoftPaintOps::sseAvailable = saved;
}

// These modes read and write a fourth buffer, the stamp buffer, alongside target, stroke and
// source. A new Image32 for each mode keeps one mode's settings and buffer out of the next.
TEST(BlendDispatch, PaintModesTwoToFourCarryTheColourInTheStampBuffer) {
    std::mt19937 rng(17);
    for (int mode : {2, 3, 4}) {
        SCOPED_TRACE(mode);
        Image32 f;
        std::unique_ptr<ilDKMemoryImg> mask(newMemoryImage(kW, kH, 1));
        f.ops.setCoverageMask(mask.get());
        f.ops.setPaintMode(mode);
        ilDKMemoryImg* buffer = newMemoryImage(kW, 2, 4);
        f.ops.stampBuffer = buffer;
        std::vector<uint32_t> t = premultiplied(rng, kW), a = premultiplied(rng, kW);
        std::vector<uint32_t> s = premultiplied(rng, kW * 2);
        std::vector<uint8_t> m = bytes(rng, kW);
        uint32_t* b = wordsOf(buffer);
        for (int i = 0; i < kW * 2; ++i)
            b[i] = premultiplied(rng, 1)[0];
        std::vector<uint32_t> wantT = t, wantA = a, wantS = s;
        std::vector<uint32_t> wantB(b, b + kW * 2);
        // Source row 1 from column 2: the stamp buffer is addressed alike.
        const int k = mode == 4 ? Pixel::paintMode4Rate(0.8f) : Pixel::paintMode23Rate(0.8f);
        // The test sets no mode parameter, so the value ops starts with must give the same rate as
        // 0.8. The offset kW + 2 = 15 is row 1, column 2, and the 11 pixels from there end exactly
        // at the row's edge.
        if (mode == 4)
            Pixel::paintMode4Span(wantT.data(), wantA.data(), wantS.data() + kW + 2,
                                  wantB.data() + kW + 2, m.data(), k, kW - 2);
        else
            Pixel::paintMode23Span(wantT.data(), wantA.data(), wantS.data() + kW + 2,
                                   wantB.data() + kW + 2, m.data(), k, kW - 2);
        f.ops.blendRect(0, 0, kW - 2, 1, t.data(), kW, 4, 0xffffffffu, s.data(), kW, 4, 2, 1,
                        m.data(), kW, 0, 0, a.data(), nullptr);
        EXPECT_EQ(t, wantT);
        EXPECT_EQ(a, wantA);
        EXPECT_EQ(s, wantS);
        EXPECT_EQ(std::vector<uint32_t>(b, b + kW * 2), wantB);
        // A rectangle the stamp buffer does not cover is left alone.
        const std::vector<uint32_t> held = t;
        // Starting at column 2, a width of 13 would need columns 2 to 14, but the stamp buffer
        // ends at column 12. The target must therefore stay untouched.
        f.ops.blendRect(0, 0, kW, 1, t.data(), kW, 4, 0xffffffffu, s.data(), kW, 4, 2, 1, m.data(),
                        kW, 0, 0, a.data(), nullptr);
        EXPECT_EQ(t, held);
    }
}

// Checks the masked mix under (6, 7) with a source pixel per target pixel and then with one
// colour, both at a known dither value.
TEST(BlendDispatch, MaskedColourMixesWithTheDither) {
    std::mt19937 rng(18);
    Image32 f;
    f.ops.setBlendFunc(6, 7);
    std::vector<uint32_t> t = premultiplied(rng, kW), s = premultiplied(rng, kW);
    std::vector<uint8_t> m = bytes(rng, kW);
    Pixel::resetPixelDitherState();
    Pixel::pixelDither.ditherCounter = 5;
    // The dither value is the counter with its eight bits reversed: 5 is 00000101, which becomes
    // 10100000, or 160.
    const uint32_t d = uint32_t(Pixel::reverseBits8(5));

    // This flag is a global, so it is set before each call. It outweighs the stride: with 1 the
    // source is taken as one colour although the stride passed is still kW.
    stampSourceIsConstant = 0;
    std::vector<uint32_t> want = t;
    Pixel::maskedMixPixels(want.data(), s.data(), m.data(), kW, d);
    std::vector<uint32_t> got = t;
    f.ops.blendRect(0, 0, kW, 1, got.data(), kW, 4, 0xffffffffu, s.data(), kW, 4, 0, 0, m.data(),
                    kW, 0, 0, nullptr, nullptr);
    EXPECT_EQ(got, want);
    EXPECT_EQ(Pixel::pixelDither.ditherUsed, 1);

    stampSourceIsConstant = 1; // the first source pixel is the colour
    want = t;
    // The dither is not reset after the first call, yet the same d is expected again. A masked mix
    // thus marks the dither as used without moving on to the next value.
    Pixel::maskedMixPixelsUniform(want.data(), s[0], m.data(), kW, d);
    got = t;
    f.ops.blendRect(0, 0, kW, 1, got.data(), kW, 4, 0xffffffffu, s.data(), kW, 4, 0, 0, m.data(),
                    kW, 0, 0, nullptr, nullptr);
    EXPECT_EQ(got, want);
}

// With a stamp that has an opacity, the masked colour goes through strokeOpacityMix, which works
// on the target and the stroke pixels together. The opacity 0.5 reaches it as 128.
TEST(BlendDispatch, MaskedColourWithStrokeOpacityKeepsSixteenBits) {
    FakeBrushLibrary brushes;
    FakeStamp stamp;
    stamp.opacityValid = true;
    stamp.opacity = 0.5f;
    std::mt19937 rng(19);
    Image32 f;
    f.ops.setBlendFunc(6, 7);
    f.ops.setStamp(FakeBrushLibrary::stamp(stamp), nullptr);
    std::vector<uint32_t> t = premultiplied(rng, kW), a = premultiplied(rng, kW);
    std::vector<uint8_t> m = bytes(rng, kW);
    uint32_t c = 0xc0408020u;
    Pixel::resetPixelDitherState();
    std::vector<uint32_t> wantT = t, wantA = a;
    Pixel::strokeOpacityMix(wantT.data(), wantA.data(), c, m.data(), kW, 128, 0);
    f.ops.blendRect(0, 0, kW, 1, t.data(), kW, 4, 0xffffffffu, &c, 0, 4, 0, 0, m.data(), kW, 0, 0,
                    a.data(), nullptr);
    EXPECT_EQ(t, wantT);
    EXPECT_EQ(a, wantA);
    // Unbinding drops the reference setStamp took and detaches the renderer while the local stamp
    // still exists.
    f.ops.setStamp(nullptr, nullptr);
}

// With transparency preserved, the over blend must change the colour but not the alpha. The source
// is opaque and fully covered, so a plain over would raise the alpha from 100 to 255.
TEST(BlendDispatch, MaskedOverKeepsItsBlendInsideThePreserveTransparencyPair) {
    Image32 f;
    f.ops.setBlendFunc(1, 7);
    f.ops.setPreserveTransparency(1);
    std::vector<uint32_t> t(kW, 0x64323232u); // alpha 100
    std::vector<uint32_t> s(kW, 0xff0000ffu); // opaque red
    std::vector<uint8_t> m(kW, 255);
    f.ops.blendRect(0, 0, kW, 1, t.data(), kW, 4, 0xffffffffu, s.data(), kW, 4, 0, 0, m.data(), kW,
                    0, 0, nullptr, nullptr);
    EXPECT_EQ(f.ops.events, "be");
    for (uint32_t p : t)
        ASSERT_EQ(p >> 24, 100u);
    // Rules out a pass by doing nothing: the alpha check alone would also hold if the blend had
    // been skipped.
    EXPECT_NE(t[0], 0x64323232u);
}

// An 8-bit target has no colour channels, so a 32-bit source contributes its alpha alone, mixed in
// by the mask. In 0x9f000000 the alpha is 0x9f and the colour bytes are 0, so using the wrong byte
// would show.
TEST(BlendDispatch, EightBitTargetTakesTheColoursAlphaThroughTheMask) {
    std::mt19937 rng(20);
    std::unique_ptr<ilDKMemoryImg> image(newMemoryImage(kW, 1, 1));
    SoftPaintOps ops(image.get());
    ops.setBlendFunc(6, 7);
    stampSourceIsConstant = 1;
    std::vector<uint8_t> t = bytes(rng, kW), m = bytes(rng, kW), want = t;
    uint32_t c = 0x9f000000u;
    Pixel::mixMask8(want.data(), 0x9f, m.data(), kW);
    ops.blendRect(0, 0, kW, 1, t.data(), kW, 1, 0xffffffffu, &c, 0, 4, 0, 0, m.data(), kW, 0, 0,
                  nullptr, nullptr);
    EXPECT_EQ(t, want);
}

// blendMapped looks up the source column and row of each target pixel in two maps and reports
// where it stopped through col and row. The source page is 3 wide and 2 high; rowMap sends target
// row 2 to source row 5, so the run ends there and row comes back as 2.
TEST(BlendDispatch, MappedCopyStopsAtTheSourcePageAndModulates) {
    Image32 f;
    f.ops.setBlendFunc(1, 0);
    std::vector<uint32_t> t(4 * 4, 0), s = {1, 2, 3, 4, 5, 6};
    const int colMap[4] = {0, 1, 2, 3}; // column 3 is past the source page
    const int rowMap[4] = {0, 1, 5, 5};
    int col = 0, row = 0;
    f.ops.blendMapped(&col, &row, 3, 3, t.data(), 4, 4, 0xffffffffu, s.data(), 3, 2, 4, colMap,
                      rowMap, nullptr, 0, 0, 0);
    EXPECT_EQ(col, 3);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(t[0], 1u);
    // Target row 1, column 2 maps to source row 1, column 2, which is element 1 * 3 + 2 = 5 with
    // the value 6.
    EXPECT_EQ(t[4 + 2], 6u);
    EXPECT_EQ(t[3], 0u);

    // No row qualifies: the column comes back as 0, the row unchanged.
    col = 1;
    row = 2;
    // Row 2 maps to source row 5, beyond the page's two rows, so this call has nothing to copy
    // from its very first row.
    f.ops.blendMapped(&col, &row, 3, 3, t.data(), 4, 4, 0xffffffffu, s.data(), 3, 2, 4, colMap,
                      rowMap, nullptr, 0, 0, 0);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 2);
}
