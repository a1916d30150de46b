// The preview kernels' eight-pixel spans against their scalar loop: the same
// bytes for every pixel, and the same hue left for the greys that come
// after, on runs of every width that splits the spans from the tail.
#include "Components/PaintCore/Stores/ilColorAdjustImg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Components/PaintCore/Memory/HsvConversion.h"
#include "Components/PaintCore/Pixel/PixelDispatch.h"
#include "Components/PaintCore/Stores/ColorAdjustCache.h"
#include "Components/PaintCore/Stores/ColorAdjustParm.h"

namespace {

ColorAdjustParm spanBrightnessContrast(float brightness, float contrast) {
    ColorAdjustParm parm;
    parm.setBrightnessContrast(3, brightness, contrast);
    return parm;
}

// Only the second element of each pair carries the shift; the first stays 0 in all three.
ColorAdjustParm spanHueShift(float hue, float saturation, float lightness) {
    ColorAdjustParm parm;
    parm.setKind(ColorAdjustKind::HueSaturationLightness);
    parm.setMode(HueAdjustMode::Shift);
    const float h[2] = {0, hue}, s[2] = {0, saturation}, l[2] = {0, lightness};
    parm.setHueSaturationLightness(h, s, l);
    return parm;
}

// Turns each signed axis into a direction index and a magnitude. A yellowBlue of 0.1 becomes
// direction 4 with 0.1, while -0.1 becomes direction 1 with 0.1. Zero takes the negative side's
// index with an amount of zero, so all three axes are set in each call.
ColorAdjustParm spanBalance(float cyanRed, float magentaGreen, float yellowBlue, bool tintGreys) {
    ColorAdjustParm parm;
    parm.addColorBalance(3, yellowBlue > 0 ? 4 : 1, yellowBlue > 0 ? yellowBlue : -yellowBlue);
    parm.addColorBalance(3, magentaGreen > 0 ? 2 : 5,
                         magentaGreen > 0 ? magentaGreen : -magentaGreen);
    parm.addColorBalance(3, cyanRed > 0 ? 0 : 3, cyanRed > 0 ? cyanRed : -cyanRed);
    parm.setTintGreys(tintGreys);
    parm.setKind(ColorAdjustKind::ColorBalance);
    return parm;
}

// Words of every sort a kernel meets: premultiplied colours of any alpha,
// greys, transparent and opaque pixels, the primaries and their mixes (the
// edges between hue sextants), colours brighter than their alpha (which no
// premultiplied image holds, but the kernels read all the same), and plain
// noise.
std::vector<uint32_t> spanTestPixels(size_t count, uint32_t seed) {
    std::vector<uint32_t> out(count);
    // The generator's whole state. It must not start at 0, because shifts and exclusive-ors of 0
    // give 0 for ever.
    uint32_t x = seed;
    // A xorshift step on 32 bits, where bits shifted past the top are dropped. The same seed
    // repeats the same pixels on any machine: from 1 the first draw is 270369, or 0x00042021.
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    const uint32_t edges[] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu, 0xFFFFFF00u,
                              0xFFFF00FFu, 0xFFFFFFFFu, 0xFF000000u, 0x00000000u, 0x01010101u,
                              0x80808080u, 0xFF7F7F80u, 0xFF80807Fu, 0x807F0000u, 0x01000001u};
    for (size_t i = 0; i < count; ++i) {
        const uint32_t r = next();
        const uint32_t a = r >> 24;
        // Folds a byte into 0..a, so the channel never exceeds its alpha: with a = 128, a byte of
        // 200 gives 200 % 129 = 71. The divisor runs from 1 to 256 and so is never zero.
        auto under = [a](uint32_t v) { return a == 0 ? 0u : v % (a + 1); };
        // Values 4 to 7 fall to the default, so about half of the pixels are ordinary
        // premultiplied colours and each special sort gets about an eighth.
        switch (next() % 8) {
        case 0:
            out[i] = edges[next() % (sizeof edges / sizeof edges[0])];
            break;
        case 1: {
            const uint32_t grey = under(r & 0xFF);
            out[i] = grey | grey << 8 | grey << 16 | a << 24;
            break;
        }
        case 2:
            out[i] = r; // any word
            break;
        case 3: {
            // Two channels alike: the hue on a sextant's edge.
            const uint32_t c = under(r & 0xFF), d = under((r >> 8) & 0xFF);
            // Another draw picks which pair is alike: the two lowest bytes share c, or the second
            // and third share d.
            out[i] =
                (next() & 1) ? (c | c << 8 | d << 16 | a << 24) : (c | d << 8 | d << 16 | a << 24);
            break;
        }
        default:
            // The three low bytes of r become the channels and its top byte is already the alpha,
            // so one draw makes the whole pixel.
            out[i] = under(r & 0xFF) | under((r >> 8) & 0xFF) << 8 | under((r >> 16) & 0xFF) << 16 |
                     a << 24;
            break;
        }
    }
    return out;
}

// What one run leaves behind: a 32-bit word per pixel, and the two remembered hues as they stood
// right after it.
struct SpanRun {
    std::vector<uint32_t> bytes;
    float hsvHue;
    float hslHue;
};

// Runs the adjustment with one instruction set pinned and collects all its results. The hues live
// outside the run, so they are set before it and read before another run can overwrite them. The
// pin is taken off at the end so that it does not carry over into later code.
SpanRun spanAdjustedWith(Pixel::Isa isa, const ColorAdjustParm& parm,
                         const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    // An EXPECT, since googletest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(Pixel::pinIsa(isa));
    // Both runs start from the same hues, outside the usual range of 0 and up. A path that stores
    // a hue where the other leaves it alone then shows up as a difference.
    setLastHsvHue(-7.0f);
    setLastHslHue(-9.0f);
    SpanRun run;
    // A recognisable filler: a pixel that one path fails to write keeps this word and differs from
    // the other path's result.
    run.bytes.assign(pixels.size(), 0xDEADBEEFu);
    ColorAdjustCache* cache = nullptr;
    (void)ilColorAdjustImg::adjustPixels(parm, pixels.data(), run.bytes.data(), width, height,
                                         &cache);
    if (cache)
        cache->release();
    run.hsvHue = lastHsvHue();
    run.hslHue = lastHslHue();
    Pixel::unpinIsa();
    return run;
}

} // namespace

// Runs each adjustment over each shape twice on the same pixels, first with the scalar loop as the
// reference and then with AVX2, and compares words and hues exactly, without tolerance.
TEST(ColorAdjustSpans, GiveTheScalarLoopsBytesAndHue) {
    // Without AVX2 there is nothing to compare, so the test is reported as skipped and not as
    // passed.
    if (!Pixel::cpuSupportsIsa(Pixel::Isa::Avx2))
        GTEST_SKIP() << "the processor has no AVX2";
    const struct Case {
        const char* name;
        ColorAdjustParm parm;
    } cases[] = {
        {"brighter, more contrast", spanBrightnessContrast(0.2f, 0.1f)},
        {"darker, less contrast", spanBrightnessContrast(-0.35f, -0.6f)},
        {"contrast alone", spanBrightnessContrast(0.0f, 0.9f)},
        {"brightness to the end", spanBrightnessContrast(1.0f, -1.0f)},
        {"hue turned forward, lighter", spanHueShift(30.0f, 0.2f, 0.1f)},
        {"hue turned back, darker", spanHueShift(-150.0f, -0.4f, -0.3f)},
        {"a half turn, saturation gone", spanHueShift(180.0f, -1.0f, 0.0f)},
        {"saturation raised alone", spanHueShift(0.0f, 0.8f, 0.0f)},
        {"lightness alone, raised", spanHueShift(0.0f, 0.0f, 0.6f)},
        {"lightness alone, lowered", spanHueShift(0.0f, 0.0f, -0.01f)},
        {"toward red, green and blue", spanBalance(0.3f, 0.2f, 0.1f, false)},
        {"toward cyan, magenta and yellow, greys tinted", spanBalance(-0.3f, -0.2f, -0.1f, true)},
        {"one direction, greys tinted", spanBalance(0.0f, 0.7f, 0.0f, true)},
    };
    // Widths around the spans' eight and around a row that is not a
    // multiple of it, and one long run.
    const struct Shape {
        // Width 7 is too short for a span, 8 is exactly one, and 17 is two with one pixel left
        // over. Width 0 gives no pixels at all, so there only the hues are compared.
        int32_t width, height;
    } shapes[] = {{0, 3}, {1, 1},  {3, 1},  {4, 2},  {5, 3},  {7, 1},   {8, 1},
                  {9, 2}, {15, 1}, {16, 3}, {17, 5}, {33, 7}, {257, 3}, {1024, 256}};
    // Goes up by one per shape and across cases, so each of the 13 x 14 = 182 comparisons gets its
    // own pixels, with seeds 1 to 182. Adding a case or shape in the middle changes the pixels of
    // those after it.
    uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height));
            const std::vector<uint32_t> pixels =
                spanTestPixels(size_t(shape.width) * size_t(shape.height), seed++);
            const SpanRun scalar =
                spanAdjustedWith(Pixel::Isa::Scalar, c.parm, pixels, shape.width, shape.height);
            const SpanRun spans =
                spanAdjustedWith(Pixel::Isa::Avx2, c.parm, pixels, shape.width, shape.height);
            // The size stands for no difference found; the message below checks for it before
            // indexing.
            size_t differing = 0, first = pixels.size();
            for (size_t i = 0; i < pixels.size(); ++i)
                if (scalar.bytes[i] != spans.bytes[i]) {
                    ++differing;
                    first = std::min(first, i);
                }
            // One expectation per shape instead of one per pixel: a broken kernel reports the
            // count and the first bad pixel, not up to 262144 failures for the 1024 x 256 shape.
            EXPECT_EQ(differing, 0u)
                << "first at " << first << ": "
                << (first < pixels.size()
                        ? testing::PrintToString(pixels[first]) + " -> scalar " +
                              testing::PrintToString(scalar.bytes[first]) + ", spans " +
                              testing::PrintToString(spans.bytes[first])
                        : std::string());
            // Equal pixels do not prove equal hues: a run that ends in a colour may leave a hue
            // that only a later grey would show.
            EXPECT_EQ(spans.hsvHue, scalar.hsvHue);
            EXPECT_EQ(spans.hslHue, scalar.hslHue);
        }
    }
}
