/*
 * Pins down how a number value made from a bool, an integer or a floating-point number picks its
 * kind and converts to the other types. Integer conversions cut fractions toward zero and clamp to
 * the nearest bound of the target type, and a value that is not a number becomes 0. The remaining
 * tests cover the text form and getInto, where the type of the variable selects the conversion.
 */
#include "Components/Base/Values/ktNumberValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

std::string text(const ktValue& value) {
    return value.toString().asUTF8();
}

} // namespace

TEST(ktNumberValue, ConstructorsChooseTheKind) {
    EXPECT_EQ(ktNumberValue(true).kind(), ktNumberValue::Boolean);
    EXPECT_EQ(ktNumberValue(1.5f).kind(), ktNumberValue::Real);
    EXPECT_EQ(ktNumberValue(1.5).kind(), ktNumberValue::Real);
    EXPECT_EQ(ktNumberValue(int8_t(-3)).kind(), ktNumberValue::Signed);
    EXPECT_EQ(ktNumberValue(int16_t(-3)).kind(), ktNumberValue::Signed);
    EXPECT_EQ(ktNumberValue(int32_t(-3)).kind(), ktNumberValue::Signed);
    EXPECT_EQ(ktNumberValue(uint8_t(200)).kind(), ktNumberValue::Unsigned);
    EXPECT_EQ(ktNumberValue(uint16_t(60000)).kind(), ktNumberValue::Unsigned);
    EXPECT_EQ(ktNumberValue(uint32_t(7)).kind(), ktNumberValue::Unsigned);
    // Sign extension of the narrow signed types, zero extension of the
    // unsigned ones.
    EXPECT_EQ(ktNumberValue(int8_t(-128)).asInt(), -128);
    EXPECT_EQ(ktNumberValue(int16_t(-32768)).asInt(), -32768);
    EXPECT_EQ(ktNumberValue(uint8_t(255)).asUInt(), 255u);
    EXPECT_EQ(ktNumberValue(uint16_t(65535)).asUInt(), 65535u);
    // Widening keeps the value the float really holds, about 0.1000000015, so the comparison is
    // with the widened 0.1f and not with 0.1.
    EXPECT_EQ(ktNumberValue(0.1f).asDouble(), static_cast<double>(0.1f));
}

// Each row holds one value and what every conversion must give. asLong and asULong are checked
// against the 32-bit columns, so they clamp to 32 bits even where long is wider.
TEST(ktNumberValue, ConversionsSaturate) {
    struct Case {
        const char* name;
        ktNumberValue value;
        int32_t asInt;
        uint32_t asUInt;
        int16_t asShort;
        int8_t asChar;
        uint16_t asUShort;
        uint8_t asUChar;
        bool asBool;
        double asDouble;
    };
    // Two rows traced: 300.7 is cut to 300, which fits the 16-bit types but clamps to 127 and 255
    // in the 8-bit ones; -1.5 is cut to -1 for the signed types and clamps to 0 for the unsigned
    // ones.
    const Case cases[] = {
        {"unsigned max", ktNumberValue(uint32_t(4294967295u)), 2147483647, 4294967295u, 32767, 127,
         65535, 255, true, 4294967295.0},
        {"unsigned 2^31", ktNumberValue(uint32_t(2147483648u)), 2147483647, 2147483648u, 32767, 127,
         65535, 255, true, 2147483648.0},
        {"double -1.5", ktNumberValue(-1.5), -1, 0, -1, -1, 0, 0, true, -1.5},
        {"double 1e10", ktNumberValue(1e10), 2147483647, 4294967295u, 32767, 127, 65535, 255, true,
         1e10},
        {"double -1e10", ktNumberValue(-1e10), -2147483647 - 1, 0, -32768, -128, 0, 0, true, -1e10},
        {"double 2.9", ktNumberValue(2.9), 2, 2, 2, 2, 2, 2, true, 2.9},
        {"double -0.0", ktNumberValue(-0.0), 0, 0, 0, 0, 0, 0, false, -0.0},
        {"double 300.7", ktNumberValue(300.7), 300, 300, 300, 127, 300, 255, true, 300.7},
        {"signed -1", ktNumberValue(int32_t(-1)), -1, 0, -1, -1, 0, 0, true, -1.0},
        {"signed min", ktNumberValue(int32_t(INT32_MIN)), INT32_MIN, 0, -32768, -128, 0, 0, true,
         -2147483648.0},
        {"signed 70000", ktNumberValue(int32_t(70000)), 70000, 70000, 32767, 127, 65535, 255, true,
         70000.0},
        {"true", ktNumberValue(true), 1, 1, 1, 1, 1, 1, true, 1.0},
        {"false", ktNumberValue(false), 0, 0, 0, 0, 0, 0, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asLong(), c.asInt);
        EXPECT_EQ(c.value.asUInt(), c.asUInt);
        EXPECT_EQ(c.value.asULong(), c.asUInt);
        EXPECT_EQ(c.value.asShort(), c.asShort);
        EXPECT_EQ(c.value.asChar(), c.asChar);
        EXPECT_EQ(c.value.asUShort(), c.asUShort);
        EXPECT_EQ(c.value.asUChar(), c.asUChar);
        EXPECT_EQ(c.value.asBool(), c.asBool);
        // -0.0 and 0.0 compare equal, so the "double -0.0" row does not check the sign of the
        // zero.
        EXPECT_EQ(c.value.asDouble(), c.asDouble);
        EXPECT_EQ(c.value.asFloat(), static_cast<float>(c.asDouble));
    }
}

TEST(ktNumberValue, NotANumberConvertsToZero) {
    const ktNumberValue nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(nan.asInt(), 0);
    EXPECT_EQ(nan.asUInt(), 0u);
    // True although the integer conversions give 0: not-a-number does not compare equal to zero.
    EXPECT_TRUE(nan.asBool());
    // Not-a-number is unequal even to itself, so isnan has to be used in place of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(nan.asDouble()));
}

TEST(ktNumberValue, Text) {
    EXPECT_EQ(text(ktNumberValue(uint32_t(4294967295u))), "4294967295");
    // The smallest int is written as a subtraction because 2147483648 does not fit an int before
    // the minus sign is applied.
    EXPECT_EQ(text(ktNumberValue(int32_t(-2147483647 - 1))), "-2147483648");
    EXPECT_EQ(text(ktNumberValue(true)), "true");
    EXPECT_EQ(text(ktNumberValue(false)), "false");
    // Reals are written with up to 20 significant digits, which brings out the binary value behind
    // 0.1; trailing zeros are dropped, so 2.0 gives "2".
    EXPECT_EQ(text(ktNumberValue(0.1)), "0.10000000000000000555");
    EXPECT_EQ(text(ktNumberValue(2.0)), "2");
    EXPECT_EQ(text(ktNumberValue(-1.5)), "-1.5");
    EXPECT_EQ(text(ktNumberValue(1e300)), "1.0000000000000000525e+300");
}

TEST(ktNumberValue, GetIntoStoresAndAnswers) {
    int32_t i = 0;
    bool b = false;
    const ktNumberValue value(3.75);
    // The converted number is both stored and returned: 3.75 is cut to 3 for the int and becomes
    // true for the bool.
    EXPECT_EQ(value.getInto(i), 3);
    EXPECT_EQ(i, 3);
    EXPECT_TRUE(value.getInto(b));
    EXPECT_TRUE(b);
}
