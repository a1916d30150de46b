/*
 * Pins the texts that the brush panel functions return: pencil grades and their boundaries,
 * formatted parameter values, slider labels with their keys, and media type names. Expected texts
 * are literals, mostly held in tables that a loop walks, and results pass through utf8 before they
 * are compared. The two formatting tests set LC_ALL before the first call, since the expected
 * decimal separator depends on it. Media types outside the known range, up to INT_MIN and INT_MAX,
 * must give no slider key and an empty name.
 */
#include "Application/BrushTool/Model/BrushLabels.h"

#include "BrushModelTestSupport.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace BrushModelTest;
using ktString::IString;

// A boundary belongs to the softer grade: 4H holds up to the last float below boundary 1, and 2H
// starts at the boundary itself. Boundary 9 lies midway between the keys 12 and 12.51, at 12.255.
TEST(pencilGradeName, EveryBoundaryStartsTheSofterGrade) {
    const struct {
        int32_t boundary;
        const char* below;
        const char* at;
    } cases[] = {{1, "4H", "2H"},   {2, "2H", "HB"}, {3, "HB", "2B"},  {4, "2B", "4B"},
                 {5, "4B", "6B"},   {6, "6B", "8B"}, {7, "8B", "10B"}, {8, "10B", "12B"},
                 {9, "12B", "12B"}, // between the keys 12 and 12.51: no new grade
                 {10, "12B", "14B"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boundary);
        // Stepping from the boundary towards 0 gives the largest float below it, so the two checks
        // leave no untested value between the grades. The header for nextafter arrives through
        // BrushModelTestSupport.h.
        const float b = pencilGradeBoundary(c.boundary);
        EXPECT_EQ(utf8(pencilGradeName(std::nextafter(b, 0.0f))), c.below);
        EXPECT_EQ(utf8(pencilGradeName(b)), c.at);
    }
    EXPECT_TRUE(near(pencilGradeBoundary(1), 0.65));
    EXPECT_TRUE(near(pencilGradeBoundary(9), 12.255));
    EXPECT_EQ(pencilGradeBoundary(10), 13.255f);
    // Boundaries are numbered 1 to 10; an index on either side of that range gives 0.
    EXPECT_EQ(pencilGradeBoundary(0), 0);
    EXPECT_EQ(pencilGradeBoundary(11), 0);
    // Sizes beyond either end take the nearest end grade.
    EXPECT_EQ(utf8(pencilGradeName(-5)), "4H");
    EXPECT_EQ(utf8(pencilGradeName(500)), "14B");
}

TEST(formatMetaParameterValue, TextsOfEveryKindInTheCLocale) {
    PlatformTestSupport::ScopedEnv locale("LC_ALL", "C");
    // Only type 0 puts a grade before its size. 2.25f and 3.25f are exact in binary, so both are
    // true ties and round to the even digit, 2.2 and 3.2. 0.95f is stored slightly below 0.95, so
    // a percentage has to be rounded, not cut, to be sure of 95%. An unknown key falls back to one
    // decimal, and a null key gives an empty text.
    const struct {
        int32_t type;
        const char16_t* key;
        float value;
        const char* text;
    } cases[] = {
        {0, u"size", 2.1f, "2B/2.1"},
        {0, u"size", 0.1f, "4H/0.1"},
        {0, u"size", 14.0f, "14B/14.0"},
        {0, u"size", 11.0f, "12B/11.0"},
        {2, u"size", 24.0f, "24.0"},
        {2, u"SIZE", 2.25f, "2.2"}, // keys in any case; rounded as printf does
        {2, u"opacity", 0.95f, "95%"},
        {3, u"flow", 0.1f, "10%"},
        {5, u"smear_amount", 0.8f, "80%"},
        {8, u"hardness", 0.5f, "50%"},
        {20, u"smudge_strength", 0.4f, "40%"},
        {21, u"smudge_blending", 0.83f, "83%"},
        {4, u"slant", 120.0f, "120\u00b0"},
        {14, u"wetness", 1.0f, "1.00"},
        {12, u"strength", 20.0f, "20.0"},
        {13, u"sharpness", 5.0f, "5.0"},
        {10, u"tolerance", 10.0f, "10.0"},
        {2, u"something new", 3.25f, "3.2"},
        {2, nullptr, 3.0f, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(utf8(formatMetaParameterValue(c.type, c.key, c.value)), c.text);
    }
}

TEST(formatMetaParameterValue, UserSeparatorOnlyWhereTheUserNotationIsUsed) {
    // The skip returns from the test, so a machine without this locale reports it as skipped
    // instead of failing on the commas.
    if (!PlatformTestSupport::ensureLocale("de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale cannot be made here";
    PlatformTestSupport::ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
    // Sizes follow the locale's comma, with or without a grade in front, while wetness and
    // strength below keep the dot under the same setting.
    EXPECT_EQ(utf8(formatMetaParameterValue(0, u"size", 2.1f)), "2B/2,1");
    EXPECT_EQ(utf8(formatMetaParameterValue(2, u"size", 24.0f)), "24,0");
    EXPECT_EQ(utf8(formatMetaParameterValue(2, u"opacity", 0.95f)), "95%");
    EXPECT_EQ(utf8(formatMetaParameterValue(14, u"wetness", 1.0f)), "1.00");
    EXPECT_EQ(utf8(formatMetaParameterValue(12, u"strength", 20.0f)), "20.0");
}

TEST(metaParameterSlider, SlidersOfEveryMediaType) {
    // Slots left out of an initializer are null, and a null key marks a slider the type does not
    // have. Labels cannot be derived from keys: flow reads "Flow:" for type 3 but "Amount Erased:"
    // for types 6 and 9.
    const struct {
        int32_t type;
        const char* labels[3];
        const char* keys[3];
    } cases[] = {
        {-1, {}, {}},
        {0, {"Hardness/Size:"}, {"size"}},
        {1, {"Size:", "Ink Opacity:"}, {"size", "opacity"}},
        {2, {"Size:", "Paint Opacity:"}, {"size", "opacity"}},
        {3, {"Size:", "Flow:"}, {"size", "flow"}},
        {4, {"Size:", "Slant:"}, {"size", "slant"}},
        {5, {"Size of Smear:", "Amount of Smear:"}, {"size", "smear_amount"}},
        {6, {"Size:", "Amount Erased:"}, {"size", "flow"}},
        {7, {"Size:", "Slant:"}, {"size", "slant"}},
        {8, {"Size:", "Tip Hardness:"}, {"size", "hardness"}},
        {9, {"Size:", "Amount Erased:"}, {"size", "flow"}},
        {10, {"Tolerance:"}, {"tolerance"}},
        {11, {"Tolerance:"}, {"tolerance"}},
        {12, {"Size:", "Strength:"}, {"size", "strength"}},
        {13, {"Size:", "Strength:", "Sharpness:"}, {"size", "strength", "sharpness"}},
        {14, {"Size:", "Density:"}, {"size", "wetness"}},
        {15, {"Size:", "Density:"}, {"size", "wetness"}},
        {16, {"Size:", "Density:", "Slant:"}, {"size", "wetness", "slant"}},
        {17, {"Size:", "Density:", "Slant:"}, {"size", "wetness", "slant"}},
        {18, {"Size:", "Density:"}, {"size", "wetness"}},
        {19, {"Size:", "Density:"}, {"size", "wetness"}},
        {20, {"Size:", "Opacity:", "Strength:"}, {"size", "smudge_blending", "smudge_strength"}},
        {21, {"Size:", "Opacity:", "Paint Load:"}, {"size", "smudge_blending", "smudge_strength"}},
        {22, {"Size:", "Opacity:", "Strength:"}, {"size", "smudge_blending", "smudge_strength"}},
        {23, {"Size:"}, {"size"}},
        {24, {}, {}},
        {-2, {}, {}},
        {INT_MAX, {}, {}},
        {INT_MIN, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Runs one index past each end of the three possible sliders.
        for (int32_t slider = -1; slider <= 3; ++slider) {
            SCOPED_TRACE(slider);
            IString label(u"untouched");
            const char16_t* key = metaParameterSlider(c.type, slider, label);
            // The range checks must come first: they keep the indexes -1 and 3 from reading
            // outside the keys array.
            const bool expected = slider >= 0 && slider <= 2 && c.keys[slider];
            if (!expected) {
                EXPECT_EQ(key, nullptr);
                // A refused slider must leave the caller's label as it was, not clear it.
                EXPECT_EQ(utf8(label), "untouched");
                continue;
            }
            // Stops the test on null, because the next line builds a string from the key.
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(utf8(IString(key)), c.keys[slider]);
            EXPECT_EQ(utf8(label), c.labels[slider]);
        }
    }
}

TEST(mediaTypeDisplayName, NamesOfTheBasicTypesOnly) {
    // The position in this array is the media type, so the order matters.
    const char* names[] = {"Pencil",      "Ballpoint Pen",  "Paintbrush",
                           "Airbrush",    "Marker",         "Smear",
                           "Hard Eraser", "Chisel Tip Pen", "Felt Tip Pen",
                           "Soft Eraser", "Flood Fill",     "Flood Fill All Visible Layers",
                           "Blur",        "Sharpen"};
    for (int32_t type = 0; type < 14; ++type)
        EXPECT_EQ(utf8(mediaTypeDisplayName(type)), names[type]) << type;
    EXPECT_EQ(utf8(mediaTypeDisplayName(23)), "Do-It-Yourself Brush");
    // Types 14 to 22 do have sliders in the test above, yet no display name.
    for (int32_t type : {-1, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, -2, INT_MAX, INT_MIN})
        EXPECT_TRUE(mediaTypeDisplayName(type).isEmpty()) << type;
}
