/*
 * Pins down the unit conversions, the unit keys and the number formats of TpSketchUnits. Lengths
 * pass between pixels and physical units by way of a resolution, while physical units convert
 * among themselves without one. Units are plain integers, so the tests also feed numbers outside
 * the known range and check what comes back: 0, the unchanged value, an empty string or -1,
 * depending on the function.
 */
#include "Application/Document/TpSketchUnits.h"

#include <gtest/gtest.h>

using ktString::IString;
using namespace TpSketchUnits;

TEST(TpSketchUnits, ConvertLengthTable) {
    struct Case {
        double value;
        int32_t from, to;
        double resolution;
        int32_t resolutionUnit;
        double expected;
    };
    // At 300 pixels per inch, 600 pixels are 600 / 300 = 2 inches. Where the units differ in kind
    // the inch factor comes in: 1 inch at 100 pixels per cm is 2.54 * 100 = 254 pixels. Rows with
    // resolution 0 and unit -1 show that physical lengths ignore both.
    const Case cases[] = {
        {600, kPixels, kInches, 300, kPixelsPerInch, 2.0},
        {2, kInches, kPixels, 300, kPixelsPerInch, 600.0},
        {600, kPixels, kCentimetres, 300, kPixelsPerInch, 600 / (300 / 2.54)},
        {254, kPixels, kMillimetres, 10, kPixelsPerMm, 25.4},
        {10, kMillimetres, kPixels, 10, kPixelsPerMm, 100.0},
        {1, kCentimetres, kPixels, 100, kPixelsPerCm, 100.0},
        {1, kInches, kPixels, 100, kPixelsPerCm, 254.0},
        {123, kPixels, kPixels, 72, kPixelsPerInch, 123.0},
        {1, kInches, kCentimetres, 0, -1, 2.54},
        {50.8, kMillimetres, kInches, 0, -1, 2.0},
        {3, kCentimetres, kMillimetres, 0, -1, 30.0},
        // Pixels with an unknown unit, or an unknown resolution unit.
        {100, kPixels, 7, 300, kPixelsPerInch, 0.0},
        {100, 7, kPixels, 300, kPixelsPerInch, 0.0},
        {100, kPixels, kInches, 300, 5, 0.0},
        // No resolution: no division by zero.
        {100, kPixels, kInches, 0, kPixelsPerInch, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " from " << c.from << " to " << c.to << " at "
                                        << c.resolution << "/" << c.resolutionUnit);
        // A tolerance is used because factors such as 2.54 have no exact binary form.
        EXPECT_NEAR(convertLength(c.value, c.from, c.to, c.resolution, c.resolutionUnit),
                    c.expected, 1e-9);
    }
}

TEST(TpSketchUnits, ConvertResolutionAndPhysicalLength) {
    // A resolution counts pixels per unit, so a smaller unit gives a smaller number: 254 / 2.54 =
    // 100 per cm, and 254 / 25.4 = 10 per mm.
    EXPECT_NEAR(convertResolution(254, kPixelsPerInch, kPixelsPerCm), 100.0, 1e-9);
    EXPECT_NEAR(convertResolution(254, kPixelsPerInch, kPixelsPerMm), 10.0, 1e-9);
    EXPECT_NEAR(convertResolution(10, kPixelsPerMm, kPixelsPerInch), 254.0, 1e-9);
    EXPECT_NEAR(convertResolution(100, kPixelsPerCm, kPixelsPerMm), 10.0, 1e-9);
    EXPECT_EQ(convertResolution(100, 3, kPixelsPerInch), 0.0);
    EXPECT_NEAR(convertPhysicalLength(1, kInches, kMillimetres), 25.4, 1e-9);
    // Unlike convertResolution, which gives 0 for an unknown unit, convertPhysicalLength hands the
    // value back unchanged when either side is pixels or unknown.
    EXPECT_EQ(convertPhysicalLength(5, kPixels, kInches), 5.0);
    EXPECT_EQ(convertPhysicalLength(5, kInches, 9), 5.0);
}

TEST(TpSketchUnits, KeysNamesAndFormats) {
    // The index is the unit number, so the order of these keys must match the numbering of the
    // units.
    const char16_t* lengthKeys[] = {u"pixel", u"inch", u"cm", u"mm"};
    for (int32_t unit = 0; unit < 4; ++unit) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(lengthUnitKey(unit), IString(lengthKeys[unit]));
        EXPECT_EQ(lengthUnitFromKey(IString(lengthKeys[unit])), unit);
    }
    const char16_t* resolutionKeys[] = {u"pixels/inch", u"pixels/cm", u"pixels/mm"};
    for (int32_t unit = 0; unit < 3; ++unit) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(resolutionUnitKey(unit), IString(resolutionKeys[unit]));
        EXPECT_EQ(resolutionUnitFromKey(IString(resolutionKeys[unit])), unit);
        // For resolutions the displayed name equals the key. Lengths differ: the key is "inch",
        // but formatLength writes "inches".
        EXPECT_EQ(resolutionUnitName(unit), IString(resolutionKeys[unit]));
    }
    EXPECT_TRUE(lengthUnitKey(4).isEmpty());
    EXPECT_TRUE(lengthUnitKey(-1).isEmpty());
    EXPECT_TRUE(resolutionUnitKey(3).isEmpty());
    EXPECT_TRUE(lengthUnitName(4).isEmpty());
    // A key must match in full and in case, and -1 reports a miss.
    EXPECT_EQ(lengthUnitFromKey(IString(u"inches")), -1);
    EXPECT_EQ(lengthUnitFromKey(IString(u"Inch")), -1);
    EXPECT_EQ(resolutionUnitFromKey(IString(u"dpi")), -1);
    EXPECT_EQ(resolutionUnitFromKey(IString()), -1);

    EXPECT_EQ(lengthNumberFormat(kInches).decimals, 4);
    EXPECT_EQ(lengthNumberFormat(kCentimetres).decimals, 3);
    EXPECT_EQ(lengthNumberFormat(kMillimetres).decimals, 2);
    EXPECT_TRUE(lengthNumberFormat(kMillimetres).trimZeros);
    EXPECT_EQ(lengthNumberFormat(kPixels).decimals, 0);
    EXPECT_FALSE(lengthNumberFormat(kPixels).trimZeros);
    EXPECT_EQ(lengthNumberFormat(12).decimals, 0);

    // Inches allow four decimals, but trailing zeros are dropped, so 2.5 does not become 2.5000.
    EXPECT_EQ(formatLength(2.5, kInches), IString(u"2.5 inches"));
    EXPECT_EQ(formatLength(1024, kPixels), IString(u"1024 pixels"));
    EXPECT_EQ(formatLength(1.23456, kMillimetres), IString(u"1.23 mm"));
    EXPECT_EQ(formatResolution(300, kPixelsPerInch), IString(u"300 pixels/inch"));
    EXPECT_EQ(formatResolution(118.11024, kPixelsPerCm), IString(u"118.11 pixels/cm"));
}
