#pragma once

#include "Components/Base/Values/ktValue.h"

#include <cstdint>

/// A boolean or a number: a double, a signed 32-bit or an unsigned 32-bit
/// integer. Every getter converts from whichever kind is stored; integer
/// conversions saturate instead of overflowing (a double is truncated toward
/// zero inside the range, NaN gives 0).
///
/// Threads: see ktValue.
class ktNumberValue : public ktValue {
public:
    /// What the value holds.
    enum Kind : int32_t { Boolean = 0, Real = 1, Signed = 2, Unsigned = 3 };

    explicit ktNumberValue(bool value);
    /// A float is widened to double.
    explicit ktNumberValue(float value);
    explicit ktNumberValue(double value);
    /// Signed integers are sign-extended to 32 bits.
    explicit ktNumberValue(int8_t value);
    explicit ktNumberValue(int16_t value);
    explicit ktNumberValue(int32_t value);
    /// Unsigned integers are zero-extended to 32 bits.
    explicit ktNumberValue(uint8_t value);
    explicit ktNumberValue(uint16_t value);
    explicit ktNumberValue(uint32_t value);
    ~ktNumberValue() override;

    /// "true" or "false"; a double with "%0.20g"; integers in decimal. Always
    /// in the "C" numeric locale.
    ktString::IString toString() const override;

    Kind kind() const { return kind_; }

    bool asBool() const;
    double asDouble() const;
    float asFloat() const;
    /// Saturated to -2147483648 .. 2147483647.
    int32_t asInt() const;
    /// The same as asInt (a long is 32 bits in stored values).
    int32_t asLong() const { return asInt(); }
    /// Saturated to 0 .. 4294967295.
    uint32_t asUInt() const;
    uint32_t asULong() const { return asUInt(); }
    /// asInt clamped to -32768 .. 32767.
    int16_t asShort() const;
    /// asInt clamped to -128 .. 127.
    int8_t asChar() const;
    /// asUInt clamped to at most 65535.
    uint16_t asUShort() const;
    /// asUInt clamped to at most 255.
    uint8_t asUChar() const;

    /// Store asLong / asBool into the caller's variable and return it.
    int32_t getInto(int32_t& out) const { return out = asLong(); }
    bool getInto(bool& out) const { return out = asBool(); }

private:
    Kind kind_;
    union {
        double real;
        int32_t sint;
        uint32_t uint;
        bool boolean;
    } number_;
};
