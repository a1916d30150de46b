/*
 * Checks the conversions from RGB to HSV and HSL and back. Hue is in degrees and saturation runs
 * from 0 to 1; the HSV value keeps the scale of its input, while HSL lightness is on a scale of 0
 * to 255. A grey has no hue of its own, so it reports the last coloured hue, which is remembered
 * per thread and separately for HSV and HSL. That memory outlives a test, so tests that depend on
 * it set it first.
 */
#include "Components/PaintCore/Memory/HsvConversion.h"

#include <cmath>
#include <thread>

#include <gtest/gtest.h>

TEST(HsvConversion, PrimariesAndGreys) {
    setLastHsvHue(0.0f);
    // The rows mix inputs of 0 to 1 and 0 to 255, because v is simply the largest component. The
    // last row comes out just below red: 360 - 60 * 1 / 255 = 359.76471.
    const struct {
        float r, g, b, h, s, v;
    } cases[] = {{1, 0, 0, 0, 1, 1},
                 {0, 1, 0, 120, 1, 1},
                 {0, 0, 1, 240, 1, 1},
                 {255, 255, 0, 60, 1, 255},
                 {0, 128, 128, 180, 1, 128},
                 {255, 0, 255, 300, 1, 255},
                 {255, 0, 1, 359.76471f, 1, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        float h, s, v;
        rgbToHsv(c.r, c.g, c.b, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-3);
        EXPECT_FLOAT_EQ(s, c.s);
        EXPECT_FLOAT_EQ(v, c.v);
    }
    float h, s, v;
    rgbToHsv(0, 0, 1, h, s, v);
    rgbToHsv(0.5f, 0.5f, 0.5f, h, s, v);
    EXPECT_FLOAT_EQ(h, 240.0f); // a grey keeps the last hue
    EXPECT_FLOAT_EQ(s, 0.0f);
    // Black has a maximum of 0, so saturation cannot be a plain division by it and is expected to
    // be 0.
    rgbToHsv(0, 0, 0, h, s, v);
    EXPECT_FLOAT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(v, 0.0f);
}

TEST(HsvConversion, LastHueIsPerThread) {
    float h, s, v;
    rgbToHsv(0, 1, 0, h, s, v); // 120 here
    float other = -1;
    // The new thread has converted no colour yet, so its grey gets the initial hue 0. The join
    // makes reading other safe from a race.
    std::thread([&] {
        float a, b, c;
        rgbToHsv(0.3f, 0.3f, 0.3f, a, b, c);
        other = a;
    }).join();
    EXPECT_FLOAT_EQ(other, 0.0f);
    EXPECT_FLOAT_EQ(lastHsvHue(), 120.0f);
}

TEST(HsvConversion, BackToRgb) {
    // h and s are in-out arguments: 360 comes back as 0, and further down a saturation of 3 comes
    // back clamped to 1.
    float h = 360, s = 0.5f, v = 1, r = -1, g = -1, b = -1;
    hsvToRgb(h, s, v, r, g, b);
    EXPECT_FLOAT_EQ(h, 0.0f); // written back
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 0.5f);
    EXPECT_FLOAT_EQ(b, 0.5f);

    h = 77, s = 0, v = 0.25f;
    hsvToRgb(h, s, v, r, g, b);
    EXPECT_EQ(r, 0.25f);
    EXPECT_EQ(g, 0.25f);
    EXPECT_EQ(b, 0.25f);

    h = 200, s = 3, v = 200;
    hsvToRgb(h, s, v, r, g, b);
    EXPECT_FLOAT_EQ(s, 1.0f);
    float h2, s2, v2;
    rgbToHsv(r, g, b, h2, s2, v2);
    EXPECT_NEAR(h2, 200.0f, 1e-3);
    EXPECT_NEAR(v2, 200.0f, 1e-3);

}

TEST(HsvConversion, HuesOutsideTheCircleWrap) {
    // Each hue must give the same colour as its partner: 1e9 - 2777777 * 360 = 280. Adding 360 to
    // -1e-7f rounds to exactly 360 in float, which must still count as 0. NaN and infinity count
    // as 0 too.
    const struct {
        float hue, same;
    } cases[] = {{400, 40},   {-10, 350},   {720, 0},      {-360, 0},
                 {1e9f, 280}, {NAN, 0},     {INFINITY, 0}, {-1e-7f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hue);
        // The two result sets start from different values, -7 and -1, so a conversion that writes
        // nothing fails the comparison.
        float h = c.hue, s = 0.5f, v = 1, r = -7, g = -7, b = -7;
        hsvToRgb(h, s, v, r, g, b);
        float h2 = c.same, r2 = -1, g2 = -1, b2 = -1;
        hsvToRgb(h2, s, v, r2, g2, b2);
        EXPECT_EQ(r, r2);
        EXPECT_EQ(g, g2);
        EXPECT_EQ(b, b2);
    }
    // Only the exact 360 is written back.
    float h = 400, s = 0.5f, v = 1, r, g, b;
    hsvToRgb(h, s, v, r, g, b);
    EXPECT_EQ(h, 400.0f);
}

TEST(HsvConversion, RoundTripsEveryHueSextant) {
    // 7.5 is exact in binary, so the loop adds up no error and tests eight hues in each sextant.
    for (float hue = 0; hue < 360; hue += 7.5f) {
        float h = hue, s = 0.8f, v = 200, r, g, b;
        hsvToRgb(h, s, v, r, g, b);
        float h2, s2, v2;
        rgbToHsv(r, g, b, h2, s2, v2);
        EXPECT_NEAR(h2, hue, 1e-2) << hue;
        EXPECT_NEAR(s2, 0.8f, 1e-5) << hue;
        EXPECT_NEAR(v2, 200.0f, 1e-3) << hue;
    }
}

TEST(HslConversion, PrimariesGreysAndRoundTrips) {
    setLastHslHue(0.0f);
    float h, s, l;
    rgbToHsl(255, 0, 0, h, s, l);
    EXPECT_FLOAT_EQ(h, 0.0f);
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(l, 127.5f);
    rgbToHsl(0, 0, 255, h, s, l);
    EXPECT_NEAR(h, 240.0f, 1e-3);
    // Above half lightness the spread is measured against the distance to white.
    rgbToHsl(255, 255, 127.5f, h, s, l);
    EXPECT_NEAR(h, 60.0f, 1e-3);
    EXPECT_NEAR(s, 1.0f, 1e-5);
    EXPECT_NEAR(l, 191.25f, 1e-3);
    // A grey keeps the last coloured hue; the HSV memory is separate.
    setLastHsvHue(33.0f);
    rgbToHsl(40, 40, 40, h, s, l);
    EXPECT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(h, 60.0f);
    EXPECT_FLOAT_EQ(l, 40.0f);
    EXPECT_FLOAT_EQ(lastHsvHue(), 33.0f);

    float r, g, b;
    hslToRgb(123, 0, 77, r, g, b);
    EXPECT_EQ(r, 77.0f);
    EXPECT_EQ(b, 77.0f);
    hslToRgb(360, 1, 127.5f, r, g, b); // hue 360 is hue 0
    EXPECT_FLOAT_EQ(r, 255.0f);
    EXPECT_NEAR(g, 0.0f, 1e-3);
    EXPECT_NEAR(b, 0.0f, 1e-3);
    hslToRgb(10, 0.5f, 0, r, g, b); // black: v is 0
    EXPECT_EQ(r, 0.0f);
    for (float hue = 0; hue < 360; hue += 7.5f) {
        // 40 and 200 lie on either side of 127.5, so both ways of measuring saturation are used.
        for (float light : {40.0f, 200.0f}) {
            hslToRgb(hue, 0.7f, light, r, g, b);
            rgbToHsl(r, g, b, h, s, l);
            EXPECT_NEAR(h, hue, 1e-2) << hue;
            EXPECT_NEAR(s, 0.7f, 1e-4) << hue;
            EXPECT_NEAR(l, light, 1e-3) << hue;
        }
    }
}
