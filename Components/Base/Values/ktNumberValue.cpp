/*
 * Holds one number as a boolean, a double, or a signed or unsigned 32-bit integer, and converts it
 * on request. The constructors widen smaller types to one of these four kinds, and the kind then
 * decides which member of the stored number is read. Conversions to narrower integers clamp to the
 * target's range instead of wrapping, with the 8-bit and 16-bit ones built on the 32-bit ones.
 */
#include "Components/Base/Values/ktNumberValue.h"

#include "Components/Base/Values/ktXMLCLocalePrivate.h"

#include <cmath>
#include <cstdio>

ktNumberValue::ktNumberValue(bool value) : kind_(Boolean) {
    number_.real = 0.0;
    number_.boolean = value;
}

// Widening keeps the float's exact value, so 0.1f later prints as 0.10000000149011611938 rather
// than 0.1.
ktNumberValue::ktNumberValue(float value) : ktNumberValue(static_cast<double>(value)) {}

ktNumberValue::ktNumberValue(double value) : kind_(Real) {
    number_.real = value;
}

ktNumberValue::ktNumberValue(int8_t value) : ktNumberValue(static_cast<int32_t>(value)) {}
ktNumberValue::ktNumberValue(int16_t value) : ktNumberValue(static_cast<int32_t>(value)) {}

ktNumberValue::ktNumberValue(int32_t value) : kind_(Signed) {
    number_.real = 0.0;
    number_.sint = value;
}

ktNumberValue::ktNumberValue(uint8_t value) : ktNumberValue(static_cast<uint32_t>(value)) {}
ktNumberValue::ktNumberValue(uint16_t value) : ktNumberValue(static_cast<uint32_t>(value)) {}

ktNumberValue::ktNumberValue(uint32_t value) : kind_(Unsigned) {
    number_.real = 0.0;
    number_.uint = value;
}

ktNumberValue::~ktNumberValue() = default;

ktString::IString ktNumberValue::toString() const {
    char buffer[64];
    buffer[0] = '\0';
    switch (kind_) {
    case Boolean:
        return ktString::IString(number_.boolean ? u"true" : u"false");
    case Real: {
        // snprintf takes its decimal separator from the current locale, so the scope must last
        // until the number has been formatted. The integer formats below have no separator and do
        // without it.
        ktXML::CLocaleScope cLocale;
        // Twenty significant digits exceed the 17 that a double needs to be read back unchanged.
        // %g drops trailing zeros, so 2.0 gives "2", while 0.1 gives "0.10000000000000000555".
        std::snprintf(buffer, sizeof buffer, "%0.20g", number_.real);
        break;
    }
    case Signed:
        std::snprintf(buffer, sizeof buffer, "%d", number_.sint);
        break;
    case Unsigned:
        std::snprintf(buffer, sizeof buffer, "%u", number_.uint);
        break;
    }
    return ktString::IString(buffer, ktString::Locale);
}

bool ktNumberValue::asBool() const {
    switch (kind_) {
    case Boolean:
        return number_.boolean;
    case Real:
        return number_.real != 0.0;
    case Signed:
        return number_.sint != 0;
    case Unsigned:
        return number_.uint != 0;
    }
    return false;
}

double ktNumberValue::asDouble() const {
    switch (kind_) {
    case Boolean:
        return number_.boolean ? 1.0 : 0.0;
    case Real:
        return number_.real;
    case Signed:
        return number_.sint;
    case Unsigned:
        return number_.uint;
    }
    return 0.0;
}

float ktNumberValue::asFloat() const {
    return static_cast<float>(asDouble());
}

int32_t ktNumberValue::asInt() const {
    switch (kind_) {
    case Boolean:
        return number_.boolean ? 1 : 0;
    case Real: {
        const double d = number_.real;
        // The range is tested before the cast because converting an out-of-range double to an
        // integer is undefined. NaN fails both comparisons and so reaches its own test.
        if (d < -2147483648.0)
            return INT32_MIN;
        if (d > 2147483647.0)
            return INT32_MAX;
        // Truncating NaN is undefined; it has no integer meaning, so 0.
        if (std::isnan(d))
            return 0;
        // Truncates toward zero: 2.7 gives 2 and -2.7 gives -2.
        return static_cast<int32_t>(d);
    }
    case Signed:
        return number_.sint;
    case Unsigned:
        // Values above the signed maximum are clamped, so 3000000000 gives 2147483647 and not a
        // negative number.
        return number_.uint > 2147483647u ? INT32_MAX : static_cast<int32_t>(number_.uint);
    }
    return 0;
}

uint32_t ktNumberValue::asUInt() const {
    switch (kind_) {
    case Boolean:
        return number_.boolean ? 1u : 0u;
    case Real: {
        const double d = number_.real;
        // Every negative real gives 0, including -0.5 and negative infinity.
        if (d < 0.0)
            return 0;
        if (d > 4294967295.0)
            return UINT32_MAX;
        if (std::isnan(d))
            return 0;
        return static_cast<uint32_t>(d);
    }
    case Signed:
        // A negative integer becomes 0; a plain cast would turn -1 into 4294967295.
        return number_.sint < 0 ? 0u : static_cast<uint32_t>(number_.sint);
    case Unsigned:
        return number_.uint;
    }
    return 0;
}

int16_t ktNumberValue::asShort() const {
    const int32_t v = asInt();
    // Clamped a second time after asInt: a real of 1e10 first becomes 2147483647, then 32767.
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

int8_t ktNumberValue::asChar() const {
    const int32_t v = asInt();
    return static_cast<int8_t>(v < -128 ? -128 : v > 127 ? 127 : v);
}

uint16_t ktNumberValue::asUShort() const {
    const uint32_t v = asUInt();
    return static_cast<uint16_t>(v > 65535u ? 65535u : v);
}

uint8_t ktNumberValue::asUChar() const {
    // Going through asUInt makes negatives 0 before the upper limit applies, so -5 gives 0 and 300
    // gives 255.
    const uint32_t v = asUInt();
    return static_cast<uint8_t>(v > 255u ? 255u : v);
}
