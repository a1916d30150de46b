/*
 * Runs colour adjustments on small pixel arrays and compares the packed results with exact bytes,
 * hues or digests. Builders fill a ColorAdjustParm, which is then applied through a held
 * ilColorAdjustImg, handed to the free kernels, or passed to adjustPixels. Pixels are 32-bit words
 * with red in the low byte and alpha in the high byte, premultiplied unless a test says otherwise.
 * The state shared between calls is the ColorAdjustCache slot: a call that needs one fills it,
 * later calls of the same shape read it, and whoever owns the slot releases it at the end.
 */
#include "Components/PaintCore/Stores/ilColorAdjustImg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Components/PaintCore/Memory/HsvConversion.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ColorAdjustCache.h"
#include "Components/PaintCore/Stores/ColorAdjustKernels.h"
#include "Components/PaintCore/Stores/ColorAdjustParm.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "Components/PaintCore/Stores/tests/ColorAdjustTestSupport.h"
#include "Components/PaintCore/Stores/tests/StoresTestSupport.h"

using namespace coloradjusttest;

namespace {

class ilColorAdjustImgTest : public storetest::PagedStoreTest {};

// Takes the brightness as it is stored, where 1 is neutral, while the setter wants the distance
// from neutral. So brightness(2.0f) passes 1.0 and brightness(0.0f) passes -1.0.
ColorAdjustParm brightness(float b) {
    ColorAdjustParm parm;
    parm.setBrightnessContrast(3, b - 1.0f, 0.0f);
    return parm;
}

// Only the second element of each pair carries the value; the first stays 0. The hue is in
// degrees, and saturation and lightness run from -1 to 1 in these tests.
ColorAdjustParm hueShift(float hue, float saturation, float lightness) {
    ColorAdjustParm parm;
    parm.setMode(HueAdjustMode::Shift);
    const float h[2] = {0, hue}, s[2] = {0, saturation}, l[2] = {0, lightness};
    parm.setHueSaturationLightness(h, s, l);
    return parm;
}

// Tone index 3 applies the balance to all three tones at once. The colour is an index, 4 being
// blue, and an amount of 1 replaces the hue completely.
ColorAdjustParm balanceToward(int32_t colour, float amount) {
    ColorAdjustParm parm;
    parm.addColorBalance(3, colour, amount);
    return parm;
}

// Hue in degrees of a packed pixel. The channels go in as 0 to 255 without scaling to 1, and
// without undoing the premultiplication, which would not change the hue because it scales all
// three alike.
float hueAngleOf(uint32_t p) {
    float h, s, v;
    rgbToHsv(float(p & 0xff), float((p >> 8) & 0xff), float((p >> 16) & 0xff), h, s, v);
    return h;
}

} // namespace

// A full step of brightness is worth 127.5, and the sum is clamped and then truncated. Thus 10 +
// 127.5 = 137.5 gives 137 and 200 - 127.5 = 72.5 gives 72, while 100 and 50 fall below zero and
// stop at 0.
TEST_F(ilColorAdjustImgTest, BrightnessAddsTheToneOffset) {
    EXPECT_EQ(adjusted({rgba(10, 20, 30)}, 1, brightness(2.0f))[0], rgba(137, 147, 157));
    EXPECT_EQ(adjusted({rgba(200, 100, 50)}, 1, brightness(0.0f))[0], rgba(72, 0, 0));
}

// The kernels tell the caller through their result whether there was anything to do, so false must
// come back whenever the parameters cannot change a pixel.
TEST_F(ilColorAdjustImgTest, NeutralParametersReportNoChange) {
    uint32_t out = 0;
    uint32_t* smart = &out;
    const uint32_t pixel = rgba(1, 2, 3);
    ColorAdjustCache* slot = nullptr;
    ColorAdjustParm parm;
    parm.setBrightnessContrast(3, 0.0f, 0.0f);
    EXPECT_FALSE(adjustBrightnessContrast(smart, &pixel, 1, 1, parm, &slot));
    parm.setToneSaturationValue(3, 0.0f, 0.0f);
    EXPECT_FALSE(adjustToneSaturationValue(smart, &pixel, 1, 1, parm, &slot));
    EXPECT_FALSE(adjustColorBalance(smart, &pixel, 1, 1, ColorAdjustParm(), &slot));
    EXPECT_FALSE(adjustHueSaturationLightness(smart, &pixel, 1, 1, hueShift(0, 0, 0), &slot));
    ColorAdjustParm colorize = hueShift(0, 0, 0);
    colorize.setMode(HueAdjustMode::Colorize);
    EXPECT_FALSE(adjustHueSaturationLightness(smart, &pixel, 1, 1, colorize, &slot));
    // In Colorize mode the amount counts too: with zero shifts, raising it to 0.5 is enough to
    // turn the answer from false to true.
    colorize.colorizeAmount = 0.5f;
    EXPECT_TRUE(adjustHueSaturationLightness(smart, &pixel, 1, 1, colorize, &slot));
    // An early exit leaves the slot alone.
    EXPECT_EQ(slot, nullptr);
}

// The default-constructed entries of the array are placeholders for the kinds that need a setter
// call of their own, made just below. Each kind then runs over a clear pixel with colour bytes, an
// opaque one and an all-zero one.
TEST_F(ilColorAdjustImgTest, TransparentPixelsPassEveryKind) {
    ColorAdjustParm kinds[] = {brightness(1.5f),  ColorAdjustParm(), balanceToward(4, 1.0f),
                               ColorAdjustParm(), ColorAdjustParm(), hueShift(90, 0.5f, 0.2f),
                               ColorAdjustParm()};
    kinds[1].setToneSaturationValue(3, 0.5f, -0.3f);
    kinds[3].setKind(ColorAdjustKind::RangeReplace);
    const float toYellow[4] = {0.1f, 0.15f, 0.25f, 0.3f};
    std::copy(toYellow, toYellow + 4, kinds[3].hueTo);
    kinds[4].setKind(ColorAdjustKind::RangeMask);
    kinds[6].setKind(ColorAdjustKind::Invert);
    // Colour bytes under alpha 0 are what a premultiplied image never holds,
    // which makes any rewrite visible.
    const std::vector<uint32_t> pixels = {0x00102030u, rgba(0, 200, 200), 0u};
    for (const ColorAdjustParm& parm : kinds) {
        SCOPED_TRACE(int(parm.kind));
        const std::vector<uint32_t> out = adjusted(pixels, 3, parm);
        // The mask kind writes a new pixel instead of editing the old one, so the stray colour
        // bytes under alpha 0 become 0 there. The other kinds must hand them back untouched.
        if (parm.kind == ColorAdjustKind::RangeMask) {
            EXPECT_EQ(out[0], 0u);
            EXPECT_EQ(out[2], 0u);
        } else {
            EXPECT_EQ(out[0], pixels[0]);
            EXPECT_EQ(out[2], 0u);
        }
        // The opaque pixel has to change under each kind. Otherwise the checks above would also
        // pass for an adjustment that did nothing.
        EXPECT_NE(out[1], pixels[1]);
    }
}

// Inputs for which apply() must return without touching a pixel: an image without four channels, a
// kind it has no kernel for, and null parameters.
TEST_F(ilColorAdjustImgTest, WhatIsLeftAlone) {
    // A 1-channel image.
    ilImageRef mask(
        new ilColorAdjustImg(ilSize(2, 1, 1, 1), DataType::UChar, DimensionOrder::Interleaved));
    auto* img = static_cast<ilColorAdjustImg*>(mask.get());
    img->validate();
    static_cast<uint8_t*>(img->getBuffer())[0] = 40;
    ColorAdjustParm invert;
    invert.setKind(ColorAdjustKind::Invert);
    img->apply(&invert, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(img->getBuffer())[0], 40);
    // Kind None, a kind past the end, no parameters.
    const std::vector<uint32_t> pixels = {rgba(10, 20, 30), rgba(1, 2, 3, 9)};
    ColorAdjustParm none;
    EXPECT_EQ(adjusted(pixels, 2, none), pixels);
    none.setKind(ColorAdjustKind(42));
    EXPECT_EQ(adjusted(pixels, 2, none), pixels);
    Held held = makeAdjustImage(pixels, 2);
    held->apply(nullptr, nullptr);
    EXPECT_EQ(held.pixels(), pixels);
    EXPECT_STREQ(held->getTypeName(), "Color Adjust Image");
    EXPECT_TRUE(held->isKindOf(&ilDKMemoryImg::typeNode));
}

// In premultiplied terms the inverse is alpha minus the channel: 255 - 10 = 245 for the opaque
// pixel, and 128 - 10 = 118, 128 - 20 = 108 and 128 - 30 = 98 for the translucent one. Inverting
// the stored bytes directly would give channels above alpha.
TEST_F(ilColorAdjustImgTest, InvertWorksOnUnpremultipliedColour) {
    EXPECT_EQ(adjusted({rgba(10, 20, 30)}, 1, invertParm())[0], rgba(245, 235, 225));
    // Half-transparent: (10, 20, 30) at alpha 128 is about (20, 40, 60)
    // un-premultiplied, whose inverse (235, 215, 195) is premultiplied again.
    EXPECT_EQ(adjusted({rgba(10, 20, 30, 128)}, 1, invertParm())[0], rgba(118, 108, 98, 128));
}

TEST_F(ilColorAdjustImgTest, HueSaturationLightnessShift) {
    // Magenta (hue 300) shifted by 200 lands on hue 140.
    const uint32_t shifted = adjusted({rgba(255, 0, 255)}, 1, hueShift(200, 0, 0))[0];
    // The hue wraps at 360, so 300 + 200 = 500 becomes 140. The tolerance is there because the
    // shifted colour was cut to whole bytes before its hue is measured again.
    EXPECT_NEAR(hueAngleOf(shifted), 140.0f, 1.0f);
    const std::vector<uint32_t> pixels = {rgba(200, 30, 90), rgba(5, 250, 100),
                                          rgba(60, 60, 200, 200)};
    // Saturation -1 must leave three equal channels, whatever the hue, for the translucent pixel
    // as well.
    for (uint32_t p : adjusted(pixels, 3, hueShift(0, -1.0f, 0))) {
        EXPECT_EQ(p & 0xff, (p >> 8) & 0xff) << std::hex << p;
        EXPECT_EQ(p & 0xff, (p >> 16) & 0xff) << std::hex << p;
    }
    const std::vector<uint32_t> white = adjusted(pixels, 3, hueShift(0, 0, 1.0f));
    EXPECT_EQ(white[0], rgba(255, 255, 255));
    EXPECT_EQ(white[1], rgba(255, 255, 255));
    // Lightness -1 clears the colour but keeps the alpha, as the third pixel with its alpha of 200
    // shows.
    const std::vector<uint32_t> black = adjusted(pixels, 3, hueShift(0, 0, -1.0f));
    EXPECT_EQ(black[0], rgba(0, 0, 0));
    EXPECT_EQ(black[2], rgba(0, 0, 0, 200));
}

TEST_F(ilColorAdjustImgTest, ColorBalance) {
    // Toward blue by 1 on every tone, the cache built from the red pixel.
    EXPECT_EQ(adjusted({rgba(255, 0, 0)}, 1, balanceToward(4, 1.0f))[0], rgba(0, 0, 255));

    // A mid grey stays grey without tinting; with it the grey is mixed
    // toward the target hue at saturation 0.5 and its own value.
    ColorAdjustParm half = balanceToward(4, 0.5f);
    const uint32_t grey = rgba(128, 128, 128);
    // A grey has no hue of its own to move, so by default the balance leaves it exactly as it was.
    EXPECT_EQ(adjusted({grey}, 1, half)[0], grey);
    half.setTintGreys(true);
    const uint32_t tinted = adjusted({grey}, 1, half)[0];
    // hsv (240, 0.5, 128) is (64, 64, 128); halfway from 128 grey: (96, 96, 128).
    EXPECT_NEAR(double(tinted & 0xff), 96.0, 1.0);
    EXPECT_NEAR(double((tinted >> 8) & 0xff), 96.0, 1.0);
    // Blue is compared exactly because both sides of the mix have 128 there. The other two
    // channels come from real arithmetic and get a tolerance of 1.
    EXPECT_EQ((tinted >> 16) & 0xff, 128u);
}

// Follows the reference count of a cache through its slot. The slot owns one reference, and when
// another shape arrives it gives that reference up and takes a newly built cache, so a caller that
// keeps the old pointer needs a reference of its own.
TEST_F(ilColorAdjustImgTest, CacheIsKeptForTheSameShapeOnly) {
    const std::vector<uint32_t> pixels(100 * 50, rgba(200, 100, 50));
    ColorAdjustCache* slot = nullptr;
    const ColorAdjustParm parm = balanceToward(1, 0.3f);
    Held a = makeAdjustImage(pixels, 100);
    a->apply(&parm, &slot);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->refCount, 1);
    ColorAdjustCache* first = slot;
    first->addRef(); // keep it alive to compare
    Held b = makeAdjustImage(pixels, 100);
    b->apply(&parm, &slot);
    EXPECT_EQ(slot, first);
    Held c = makeAdjustImage(pixels, 50); // the same count, another shape
    c->apply(&parm, &slot);
    EXPECT_NE(slot, first);
    EXPECT_EQ(slot->width, 50);
    EXPECT_EQ(slot->height, 100);
    // The count went from 1 to 2 with the addRef above and is back at 1 because the slot let go
    // when it was refilled. What remains is this test's own reference.
    EXPECT_EQ(first->refCount, 1);
    first->release();
    slot->release();
}

// Reusing a slot means reusing the components of the picture it was built from, so a caller must
// drop the slot when the source pixels change, even if the size stays the same. Here value 255 is
// halved to 127.5 and truncated to 127.
TEST_F(ilColorAdjustImgTest, CachedComponentsComeFromTheFirstPixels) {
    // Saturation and value of the tone kind come from the cache: adjusting
    // different pixels through a slot built from a red image gives red.
    ColorAdjustCache* slot = nullptr;
    ColorAdjustParm tone;
    tone.setToneSaturationValue(3, 0.0f, -0.5f);
    Held red = makeAdjustImage({rgba(255, 0, 0), rgba(255, 0, 0)}, 2);
    red->apply(&tone, &slot);
    EXPECT_EQ(red.pixels()[0], rgba(127, 0, 0));
    Held blue = makeAdjustImage({rgba(0, 0, 255), 0u}, 2);
    blue->apply(&tone, &slot);
    EXPECT_EQ(blue.pixels()[0], rgba(127, 0, 0));
    // The cached pixel at this position is opaque red, yet the result is clear: transparency is
    // judged on the pixel being adjusted and not on the cache.
    EXPECT_EQ(blue.pixels()[1], 0u);
    slot->release();
}

TEST_F(ilColorAdjustImgTest, CacheHoldsWideImages) {
    // Wider than a quarter of the store's coordinate range.
    const int32_t width = 26000;
    std::vector<uint32_t> pixels(width, rgba(10, 10, 10));
    // A single odd pixel at the far end shows whether the last column keeps its own place. If
    // positions wrapped or were cut off, it would read back as grey or overwrite another entry.
    pixels[width - 1] = rgba(0, 0, 255);
    ColorAdjustCache cache;
    cache.addRef();
    cache.build(pixels.data(), width, 1);
    // Filled as hue in degrees, saturation from 0 to 1, then value and alpha from 0 to 255. The
    // index counts pixels from the start of the picture.
    float hsva[4];
    cache.getHsva(width - 1, hsva);
    EXPECT_FLOAT_EQ(hsva[0], 240.0f);
    EXPECT_FLOAT_EQ(hsva[1], 1.0f);
    EXPECT_FLOAT_EQ(hsva[2], 255.0f);
    EXPECT_FLOAT_EQ(hsva[3], 255.0f);
    cache.getHsva(0, hsva);
    EXPECT_FLOAT_EQ(hsva[2], 10.0f);
}

// Each setter also switches the kind to its own, so the last one called decides what apply() does,
// while values set earlier for other kinds stay stored.
TEST_F(ilColorAdjustImgTest, ParameterSetters) {
    ColorAdjustParm parm;
    EXPECT_EQ(parm.getKind(), ColorAdjustKind::None);
    EXPECT_EQ(parm.mode, HueAdjustMode::Shift);
    EXPECT_FLOAT_EQ(parm.hueFrom[3], 0.6f);
    parm.setBrightnessContrast(1, 0.5f, -0.25f);
    EXPECT_EQ(parm.getKind(), ColorAdjustKind::BrightnessContrast);
    // The arguments are offsets from a neutral 1, so 0.5 is stored as 1.5 and -0.25 as 0.75. Tone
    // 0 was not addressed and keeps 1.
    EXPECT_FLOAT_EQ(parm.brightness[1], 1.5f);
    EXPECT_FLOAT_EQ(parm.contrast[1], 0.75f);
    EXPECT_FLOAT_EQ(parm.brightness[0], 1.0f);
    // Successive balance calls blend toward each colour in turn.
    parm.addColorBalance(3, 4, 0.5f);
    parm.addColorBalance(3, 0, 0.5f);
    EXPECT_EQ(parm.getKind(), ColorAdjustKind::ColorBalance);
    // The second call scales down what is there before adding its own share: colour 4 goes from
    // 0.5 to 0.5 * (1 - 0.5) = 0.25, and colour 0 gets 0.5.
    EXPECT_FLOAT_EQ(parm.balanceWeights[2][4], 0.25f);
    EXPECT_FLOAT_EQ(parm.balanceWeights[2][0], 0.5f);
    parm.addColorBalance(0, 9, 1.0f); // no such colour
    EXPECT_FLOAT_EQ(parm.balanceWeights[0][0], 0.5f);
    const ColorAdjustParm copy(parm);
    EXPECT_FLOAT_EQ(copy.balanceWeights[1][4], 0.25f);
    parm.reset(ColorAdjustKind::Invert);
    EXPECT_EQ(parm.getKind(), ColorAdjustKind::Invert);
    EXPECT_FLOAT_EQ(parm.balanceWeights[1][4], 0.0f);
}

TEST(ColorAdjustKernels, PixelHelpers) {
    // Packing clamps to 0..255 and drops the fraction: -3 gives 0, 255.9 gives 255, 300 gives 255,
    // and NaN gives 0. Converting a NaN or an out-of-range float to an integer without such a
    // guard is undefined in C++.
    EXPECT_EQ(packPixel(-3.0f, 255.9f, 300.0f, NAN), 0x00FFFF00u);
    EXPECT_EQ(packPixel(1.99f, 2.0f, 3.5f, 255.0f), 0xFF030201u);
    EXPECT_EQ(packBytes(1, 2, 3, 4), 0x04030201u);
    const ColorAdjustPixel p = unpackPixel(0x80402010u);
    EXPECT_EQ(p.r, 16.0f);
    EXPECT_EQ(p.a, 128.0f);
    const ToneWeights dark = toneWeights(0, 0, 0), light = toneWeights(255, 255, 255);
    EXPECT_FLOAT_EQ(dark.shadow, 1.0f);
    EXPECT_FLOAT_EQ(light.highlight, 1.0f);
    const ToneWeights mid = toneWeights(127.5f, 127.5f, 127.5f);
    EXPECT_NEAR(mid.midtone, 1.0f, 1e-5);
    const float v[3] = {10, 20, 30};
    // At mid grey the midtone weight is about 1 and the others about 0, so blending {10, 20, 30}
    // gives the middle entry.
    EXPECT_NEAR(mid.blend(v), 20.0f, 1e-3);
    float r, g, b;
    balanceColor(3, r, g, b);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(b, 255.0f);
}

namespace {

// Premultiplied pixels of every kind the kernels tell apart: clear,
// greys (which take their hue from the pixel before), thin and opaque
// colours, the same bytes on every run.
std::vector<uint32_t> seededPixels(int32_t count) {
    // The count must be at least 1, since the first pixel is overwritten after the loop.
    std::vector<uint32_t> pixels(static_cast<size_t>(count));
    uint32_t x = 12345;
    for (int32_t i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps modulo 2 to the 32nd, so the sequence is the same on every
        // platform. The digests below depend on these constants and on drawing twice per pixel.
        x = x * 1664525u + 1013904223u;
        // The top byte modulo 4 picks the alpha: 0 makes the pixel clear, 1 makes it opaque, and 2
        // or 3 take the next byte as it comes.
        const uint32_t a = (x >> 24) % 4 == 0 ? 0 : (x >> 24) % 4 == 1 ? 255 : (x >> 16) & 0xff;
        x = x * 1664525u + 1013904223u;
        const bool grey = (x & 7) == 0;
        // Scaling by alpha keeps the channel at or below it, as premultiplied pixels require: 200
        // at alpha 128 becomes 200 * 128 / 255 = 100.
        const uint32_t r = (x >> 8 & 0xff) * a / 255;
        const uint32_t g = grey ? r : (x >> 16 & 0xff) * a / 255;
        const uint32_t b = grey ? r : (x >> 24) * a / 255;
        pixels[size_t(i)] = r | g << 8 | b << 16 | a << 24;
    }
    pixels[0] = 0xFF2080E0u;
    return pixels;
}

// Folds the words byte by byte, low byte first through shifts, so the digest does not depend on
// the machine's byte order. Each byte is mixed in before the multiplication; changing that order
// or a constant invalidates every digest in the table below.
uint64_t fnvOf(const std::vector<uint32_t>& words) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t w : words)
        for (int s = 0; s < 32; s += 8) {
            h ^= (w >> s) & 0xff;
            h *= 1099511628211ull;
        }
    return h;
}

} // namespace

// Every kind adjusts a picture to the same bytes as it always has (the
// digests of its result), through the image and straight from buffer to
// buffer alike.
TEST_F(ilColorAdjustImgTest, EveryKindGivesItsKnownBytes) {
    ColorAdjustParm contrast;
    contrast.setBrightnessContrast(3, 0.2f, 0.1f);
    ColorAdjustParm tone;
    tone.setToneSaturationValue(3, 0.3f, -0.2f);
    ColorAdjustParm colorize = hueShift(0, 0, 0);
    colorize.setMode(HueAdjustMode::Colorize);
    colorize.colorizeAmount = 0.5f;
    ColorAdjustParm balance = balanceToward(2, 0.4f);
    balance.tintGreys = true;
    ColorAdjustParm invert;
    invert.setKind(ColorAdjustKind::Invert);
    const float from[4] = {0.05f, 0.1f, 0.3f, 0.4f}, to[4] = {0.5f, 0.55f, 0.6f, 0.65f};
    const float all[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    ColorAdjustParm nothingSelected;
    nothingSelected.setRangeReplace(true, true, false, from, to, false, all, all, false, all, all);
    ColorAdjustParm hueRange;
    hueRange.setRangeReplace(true, false, true, from, to, true, all, all, false, all, all);
    const struct Case {
        const char* name;
        ColorAdjustParm parm;
        uint64_t digest;
    } cases[] = {
        {"brightness and contrast", contrast, 4824085715195960005ull},
        {"tone saturation and value", tone, 10768498912806788276ull},
        {"hue shift", hueShift(40.0f, 0.3f, -0.2f), 651260232731108025ull},
        {"colorize", colorize, 14220483501312076283ull},
        {"colour balance", balance, 17186953001619420303ull},
        {"invert", invert, 14310341631877536381ull},
        {"a mask of no range", nothingSelected, 13101959139885515379ull},
        {"a hue range replaced", hueRange, 3655055131956731838ull},
    };
    const int32_t w = 97, h = 61;
    const std::vector<uint32_t> source = seededPixels(w * h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Outlives both runs on purpose: the first run may build a cache here and the second then
        // works from it, and both must give the same digest. The image path starts with an empty
        // slot each time.
        ColorAdjustCache* kept = nullptr;
        for (int run = 0; run < 2; ++run) {
            // A saturated colour first: the greys after it take its hue,
            // whatever ran on this thread before.
            std::vector<uint32_t> pixels = source;
            ilImageRef image(new ilColorAdjustImg(ilSize(w, h, 1, 4), DataType::UChar,
                                                  DimensionOrder::Interleaved));
            image->writeRegion(0, 0, 0, w, h, 1, pixels.data(), 0, 0, 0, w, h, 1, nullptr);
            ColorAdjustCache* slot = nullptr;
            static_cast<ilColorAdjustImg*>(image.get())->apply(&c.parm, &slot);
            // Not every kind needs a cache, so the slot may still be null after apply().
            if (slot)
                slot->release();
            std::vector<uint32_t> result(pixels.size());
            image->readRegion(0, 0, 0, w, h, 1, result.data(), 0, 0, 0, w, h, 1, nullptr);
            EXPECT_EQ(fnvOf(result), c.digest) << "through the image, run " << run;
            // Straight from buffer to buffer, a cache slot kept across runs
            // as a preview keeps it.
            std::vector<uint32_t> direct(pixels.size(), 0xDEADBEEFu);
            // The destination was filled with a marker value, so a pixel the kernel skipped would
            // show up in the digest. None of the cases is neutral, hence the result must be true.
            const bool changed =
                ilColorAdjustImg::adjustPixels(c.parm, source.data(), direct.data(), w, h, &kept);
            EXPECT_TRUE(changed);
            EXPECT_EQ(fnvOf(direct), c.digest) << "from buffer to buffer, run " << run;
        }
        if (kept)
            kept->release();
    }
}
