/*
 * Checks the conversions between RGB and hue, chroma and luma in both directions, and the packing
 * of colour words to grey. The forward results are compared with known colours; the way back is
 * checked by its luma, its range and a second forward conversion. Hues are in degrees, with -1 for
 * a colour that has none.
 */
#include "Components/PaintCore/Memory/ColorConversions.h"

#include <cmath>

#include <gtest/gtest.h>

TEST(ColorConversions, HueChromaLumaOfPrimariesAndGreys) {
    const struct {
        float r, g, b, hue, chroma;
    } cases[] = {{1, 0, 0, 0, 1},   {0, 1, 0, 120, 1},     {0, 0, 1, 240, 1},
                 {1, 1, 0, 60, 1},  {1, 0, 1, 300, 1},     {0.2f, 0.4f, 0.6f, 210, 0.4f},
                 {0.5f, 0.5f, 0.5f, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        float hue, chroma, luma;
        rgbToHueChromaLuma(c.r, c.g, c.b, hue, chroma, luma);
        EXPECT_NEAR(hue, c.hue, 1e-3);
        EXPECT_NEAR(chroma, c.chroma, 1e-6);
        EXPECT_NEAR(luma, 0.299f * c.r + 0.587f * c.g + 0.114f * c.b, 1e-6);
    }
}

TEST(ColorConversions, BackFromHueChromaLumaKeepsTheLuma) {
    // A grey (no hue, or no chroma) gives the luma on all three.
    float r, g, b;
    hueChromaLumaToRgb(-1, 0.7f, 0.5f, r, g, b);
    EXPECT_EQ(r, 0.5f);
    EXPECT_EQ(g, 0.5f);
    EXPECT_EQ(b, 0.5f);
    // Blue is the lowest channel at hue 90, so applying even this tiny chroma would put it about
    // 3.7e-7 below 0.25 and fail the exact comparison.
    hueChromaLumaToRgb(90, 5e-7f, 0.25f, r, g, b);
    EXPECT_EQ(b, 0.25f);

    // Every sextant, with chromas that fit and that must be limited.
    for (float hue = 0; hue < 360; hue += 15) {
        for (float chroma : {0.1f, 0.5f, 1.0f}) {
            for (float luma : {0.1f, 0.5f, 0.9f}) {
                SCOPED_TRACE(testing::Message() << hue << " " << chroma << " " << luma);
                hueChromaLumaToRgb(hue, chroma, luma, r, g, b);
                EXPECT_NEAR(0.299f * r + 0.587f * g + 0.114f * b, luma, 1e-5);
                for (float v : {r, g, b}) {
                    EXPECT_GE(v, -1e-5f);
                    EXPECT_LE(v, 1.0f + 1e-5f);
                }
                float h2, c2, l2;
                rgbToHueChromaLuma(r, g, b, h2, c2, l2);
                EXPECT_LE(c2, chroma + 1e-5f);
                // Near zero chroma the hue is mostly rounding noise. The fmod brings the
                // difference into -180..180, so 359.99 against 0 counts as -0.01.
                if (c2 > 1e-3f) {
                    EXPECT_NEAR(std::fmod(h2 - hue + 540.0f, 360.0f) - 180.0f, 0.0f, 0.05f);
                }
            }
        }
    }
}

TEST(ColorConversions, HuesOutsideTheCircleWrapBackFromHueChromaLuma) {
    const struct {
        float hue, same;
    } cases[] = {{400, 40}, {-30, 330}, {720, 0}, {NAN, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hue);
        float r = -7, g = -7, b = -7, r2, g2, b2;
        hueChromaLumaToRgb(c.hue, 0.3f, 0.5f, r, g, b);
        hueChromaLumaToRgb(c.same, 0.3f, 0.5f, r2, g2, b2);
        EXPECT_EQ(r, r2);
        EXPECT_EQ(g, g2);
        EXPECT_EQ(b, b2);
    }
}

TEST(ColorConversions, PackedToGrey) {
    // Full white without the top byte gives 76 + 150 + 27 = 253, while the word of all ones must
    // give 255. The last case is 14 + 37 + 9 = 60.
    const struct {
        uint32_t pixel;
        uint8_t grey;
    } cases[] = {{0xffffffffu, 255},
                 {0x00ffffffu, 253}, // each product is shifted on its own
                 {0x12ffffffu, 253}, // the top byte is ignored
                 {0x00000000u, 0},
                 {0x000000ffu, 76},
                 {0x0000ff00u, 150},
                 {0x00ff0000u, 27},
                 {0x00804020u, (0x80 * 28 >> 8) + (0x40 * 151 >> 8) + (0x20 * 77 >> 8)}};
    uint32_t pixels[8];
    uint8_t grey[8];
    for (int i = 0; i < 8; ++i)
        pixels[i] = cases[i].pixel;
    packedToGrey(pixels, grey, 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(grey[i], cases[i].grey);
    }
}
