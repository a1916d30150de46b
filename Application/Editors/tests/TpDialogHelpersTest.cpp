/*
 * Pins down the edge cases of two small helpers: a clamp whose limits may cross, and a formatter
 * that writes into a buffer of fixed size.
 */
#include "Application/Editors/TpDialogHelpers.h"

#include <gtest/gtest.h>

#include <string>

using namespace TpDialogHelpers;

TEST(TpDialogHelpers, ClampIntLowWinsWhenCrossed) {
    struct Case {
        int32_t value, low, high, expected;
    };
    const Case cases[] = {
        {7, 0, 10, 7},
        {-3, 0, 10, 0},
        {12, 0, 10, 10},
        // Low 5 above high 3: 5 for every input.
        {0, 5, 3, 5},
        {4, 5, 3, 5},
        {100, 5, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.low << ".." << c.high);
        int32_t v = c.value;
        // Changes its argument in place. With crossed limits the result equals capping at high
        // first and raising to low last: 100 becomes 3, then 5.
        clampInt(v, c.low, c.high);
        EXPECT_EQ(v, c.expected);
    }
}

TEST(TpDialogHelpers, FormatWideTextNeverPassesItsBuffer) {
    // Guard units after the buffer catch any write past it.
    char16_t buffer[12];
    std::fill(std::begin(buffer), std::end(buffer), u'#');

    // The size counts the terminator, so 7 characters just fill 8 units. A longer text is cut to
    // 7, still terminated, and reported as -1.
    EXPECT_EQ(formatWideText(buffer, 8, u"%S %d", u"size", 42), 7);
    EXPECT_EQ(std::u16string(buffer), u"size 42");

    EXPECT_EQ(formatWideText(buffer, 8, u"%S %d", u"width", 30000), -1);
    EXPECT_EQ(std::u16string(buffer), u"width 3");
    EXPECT_EQ(buffer[8], u'#');

    EXPECT_EQ(formatWideText(buffer, 1, u"abc"), -1);
    EXPECT_EQ(buffer[0], 0);
    // Left over from "width 3": a size of 1 leaves room for the terminator alone.
    EXPECT_EQ(buffer[1], u'i');
    EXPECT_EQ(formatWideText(buffer, 0, u"abc"), -1);
    EXPECT_EQ(formatWideText(nullptr, 4, u"abc"), -1);
}
