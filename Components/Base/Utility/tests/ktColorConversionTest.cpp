/*
 * Checks the conversions from RGB to HSV and HSL and back, with hues in degrees. A grey has no hue
 * of its own, so each converter gives it the hue of the last coloured input it saw; the two
 * memories are separate. That state outlives a call, which is why the fixture resets it around
 * each test and why some calls below ignore their result. Comparisons are exact where the
 * arithmetic is, and use a tolerance elsewhere.
 */
#include "Components/Base/Utility/ktColorConversion.h"

#include <gtest/gtest.h>

using ktLinear::Point3f;

namespace {

// Every test starts from the start-up state of the remembered hues.
class ColorConversion : public testing::Test {
protected:
    void SetUp() override { resetColorConversionHues(); }
    // Resetting afterwards as well keeps a remembered hue from reaching other tests of the binary.
    void TearDown() override { resetColorConversionHues(); }
};

struct Primary {
    const char* name;
    float r, g, b;
    float hue;
};

// The six fully saturated colours, 60 degrees apart, lie on the borders between the sectors of the
// hue circle, where a wrong choice of sector would show.
const Primary primaries[] = {
    {"red", 1, 0, 0, 0},    {"yellow", 1, 1, 0, 60}, {"green", 0, 1, 0, 120},
    {"cyan", 0, 1, 1, 180}, {"blue", 0, 0, 1, 240},  {"magenta", 1, 0, 1, 300},
};

} // namespace

TEST_F(ColorConversion, HsvOfThePrimariesAndBack) {
    for (const Primary& p : primaries) {
        SCOPED_TRACE(p.name);
        const Point3f hsv = colorToHSV(ktColor(p.r, p.g, p.b, 0.5f));
        EXPECT_EQ(hsv, Point3f(p.hue, 1.0f, 1.0f));
        const ktColor back = colorFromHSV(hsv);
        EXPECT_EQ(back, ktColor(p.r, p.g, p.b, 1.0f)); // alpha always 1
    }
}

TEST_F(ColorConversion, HsvOfIntermediateColoursRoundTrips) {
    const ktColor colours[] = {{0.2f, 0.4f, 0.6f, 1},
                               {0.9f, 0.1f, 0.3f, 1},
                               {0.5f, 0.5f, 0.25f, 1},
                               {0.3f, 0.8f, 0.3f, 1}};
    for (const ktColor& c : colours) {
        SCOPED_TRACE(testing::Message() << c.red << " " << c.green << " " << c.blue);
        const ktColor back = colorFromHSV(colorToHSV(c));
        EXPECT_NEAR(back.red, c.red, 1e-6f);
        EXPECT_NEAR(back.green, c.green, 1e-6f);
        EXPECT_NEAR(back.blue, c.blue, 1e-6f);
    }
    // Worked by the usual formula: blue is largest and the spread is 0.6 - 0.2 = 0.4, so the hue
    // is 240 + 60 x (0.2 - 0.4) / 0.4 = 210.
    EXPECT_NEAR(colorToHSV(ktColor(0.2f, 0.4f, 0.6f, 1)).x, 210.0f, 1e-4f);
}

TEST_F(ColorConversion, HsvGreysTakeTheLastHue) {
    const Point3f black = colorToHSV(ktColor(0, 0, 0, 1));
    EXPECT_EQ(black, Point3f(0.0f, 0.0f, 0.0f)); // nothing remembered yet

    // Called for its side effect: the converter now remembers green's 120.
    colorToHSV(ktColor(0, 1, 0, 1));
    EXPECT_EQ(colorToHSV(ktColor(0.5f, 0.5f, 0.5f, 1)), Point3f(120.0f, 0.0f, 0.5f));
    // A grey does not change the remembered hue.
    EXPECT_EQ(colorToHSV(ktColor(1, 1, 1, 1)).x, 120.0f);
    // The HSL converter keeps its own.
    EXPECT_EQ(colorToHSL(Point3f(0.5f, 0.5f, 0.5f)).x, 0.0f);
}

TEST_F(ColorConversion, HsvToRgbEdgeCases) {
    // A full turn counts as red, like 0.
    EXPECT_EQ(colorFromHSV(Point3f(360.0f, 1.0f, 1.0f)), ktColor(1, 0, 0, 1));
    // Hues outside every sector give black, alpha 1.
    EXPECT_EQ(colorFromHSV(Point3f(400.0f, 1.0f, 1.0f)), ktColor(0, 0, 0, 1));
    EXPECT_EQ(colorFromHSV(Point3f(-90.0f, 1.0f, 1.0f)), ktColor(0, 0, 0, 1));
    // Far beyond the range of an int, so a sector number must not be taken from it unchecked.
    EXPECT_EQ(colorFromHSV(Point3f(1e30f, 1.0f, 1.0f)), ktColor(0, 0, 0, 1));
    // Without saturation the hue plays no part: even 1000, outside the sectors, gives the grey and
    // not black.
    for (float hue : {0.0f, 123.0f, 359.0f, 1000.0f}) {
        SCOPED_TRACE(hue);
        EXPECT_EQ(colorFromHSV(Point3f(hue, 0.0f, 0.25f)), ktColor(0.25f, 0.25f, 0.25f, 1));
    }
    // Results a hair below 1 are snapped by the colour's clamp.
    EXPECT_EQ(colorFromHSV(Point3f(0.0f, 0.0f, 0.99995f)), ktColor(1, 1, 1, 1));
    // A value beyond 1 comes out clamped too.
    EXPECT_EQ(colorFromHSV(Point3f(240.0f, 1.0f, 3.0f)), ktColor(0, 0, 1, 1));
}

TEST_F(ColorConversion, HslOfThePrimariesAndBack) {
    for (const Primary& p : primaries) {
        SCOPED_TRACE(p.name);
        const Point3f hsl = colorToHSL(Point3f(p.r, p.g, p.b));
        EXPECT_NEAR(hsl.x, p.hue, 1e-4f);
        EXPECT_EQ(hsl.y, 1.0f);
        // Lightness is the mean of the largest and smallest channel, here (1 + 0) / 2.
        EXPECT_EQ(hsl.z, 0.5f);
        const Point3f back = hslToRgbTriple(hsl);
        EXPECT_NEAR(back.x, p.r, 1e-5f);
        EXPECT_NEAR(back.y, p.g, 1e-5f);
        EXPECT_NEAR(back.z, p.b, 1e-5f);
    }
    EXPECT_EQ(colorToHSL(Point3f(1.0f, 0.0f, 0.0f)), Point3f(0.0f, 1.0f, 0.5f));
    EXPECT_EQ(hslToRgbTriple(Point3f(120.0f, 1.0f, 0.5f)), Point3f(0.0f, 1.0f, 0.0f));
}

TEST_F(ColorConversion, HslOfLightAndDarkColoursRoundTrips) {
    // The lightnesses are 0.4, 0.8 and 0.06, so both sides of 0.5 are covered, where the HSL
    // saturation formula changes.
    const Point3f colours[] = {{0.2f, 0.4f, 0.6f}, {0.9f, 0.7f, 0.8f}, {0.05f, 0.1f, 0.02f}};
    for (const Point3f& c : colours) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        const Point3f back = hslToRgbTriple(colorToHSL(c));
        EXPECT_NEAR(back.x, c.x, 1e-5f);
        EXPECT_NEAR(back.y, c.y, 1e-5f);
        EXPECT_NEAR(back.z, c.z, 1e-5f);
    }
}

TEST_F(ColorConversion, HslGreysAndColoursWithoutHue) {
    const Point3f white = colorToHSL(Point3f(1, 1, 1));
    EXPECT_EQ(white, Point3f(0.0f, 0.0f, 1.0f));
    // Blue leaves 240 behind for the grey on the next line.
    colorToHSL(Point3f(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(colorToHSL(Point3f(0.3f, 0.3f, 0.3f)).x, 240.0f, 1e-4f);
    EXPECT_EQ(colorToHSV(ktColor(0.3f, 0.3f, 0.3f, 1)).x, 0.0f); // separate memory

    // A hue of -1 gives the plain grey of the lightness, even at full saturation.
    EXPECT_EQ(hslToRgbTriple(Point3f(-1.0f, 1.0f, 0.5f)), Point3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(hslToRgbTriple(Point3f(200.0f, 0.0f, 0.7f)), Point3f(0.7f, 0.7f, 0.7f));
}

TEST_F(ColorConversion, HslHueToChannelWrapsOnce) {
    // m1 = 0, m2 = 1: the channel ramps up over the first sixth of the turn,
    // stays up to a half, ramps down to two thirds, then stays down.
    EXPECT_EQ(hslHueToChannel(0.0f, 1.0f, 0.5f / 6.0f), 0.5f);
    EXPECT_EQ(hslHueToChannel(0.0f, 1.0f, 0.4f), 1.0f);
    // On the falling ramp the value is (2/3 - 0.6) x 6 = 0.4.
    EXPECT_NEAR(hslHueToChannel(0.0f, 1.0f, 0.6f), 0.4f, 1e-6f);
    EXPECT_EQ(hslHueToChannel(0.0f, 1.0f, 0.8f), 0.0f);
    // Out-of-turn inputs wrap by one turn only.
    EXPECT_EQ(hslHueToChannel(0.0f, 1.0f, 1.4f), 1.0f);
    // One turn is added: -0.6 becomes 0.4, which lies on the upper level.
    EXPECT_EQ(hslHueToChannel(0.0f, 1.0f, -0.6f), 1.0f);
    EXPECT_EQ(hslHueToChannel(0.25f, 0.75f, 2.5f), 0.25f); // still beyond: m1
    // Hues beyond a turn wrap in hslToRgbTriple the same way.
    const Point3f wrapped = hslToRgbTriple(Point3f(480.0f, 1.0f, 0.5f));
    // 480 degrees is one turn and 120, so the result is green.
    EXPECT_NEAR(wrapped.y, 1.0f, 1e-5f);
    EXPECT_NEAR(wrapped.x, 0.0f, 1e-5f);
}

TEST_F(ColorConversion, ResetForgetsBothHues) {
    // Both memories are filled first, so the zeros below can come only from the reset.
    colorToHSV(ktColor(0, 0, 1, 1));
    colorToHSL(Point3f(0, 0, 1));
    resetColorConversionHues();
    EXPECT_EQ(colorToHSV(ktColor(0.5f, 0.5f, 0.5f, 1)).x, 0.0f);
    EXPECT_EQ(colorToHSL(Point3f(0.5f, 0.5f, 0.5f)).x, 0.0f);
}
