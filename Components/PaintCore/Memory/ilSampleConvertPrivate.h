#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

/// Numeric sample conversion shared by the pixel value and the copy engine.
/// Conversions never scale between bit depths: integers keep their low bits,
/// reals truncate toward zero first.

namespace ilconv {

/// Tag type of 1-bit samples.
struct Bit {};

/// Truncates toward zero to 32 bits; NaN and values outside the range give
/// the most negative value, as the x86 conversion instruction does.
inline int32_t truncToInt32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

inline int64_t truncToInt64(double v) {
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

template <class T> constexpr bool isReal = std::is_floating_point_v<T>;

/// Sample of type D from an integer value (already sign- or zero-extended).
template <class D> inline D fromInteger(int64_t v) {
    if constexpr (isReal<D>)
        return static_cast<D>(v);
    else
        return static_cast<D>(static_cast<uint64_t>(v));
}

/// Sample of type D from a real value.
template <class D> inline D fromReal(double v) {
    if constexpr (isReal<D>)
        return static_cast<D>(v);
    else if constexpr (std::is_same_v<D, uint32_t>)
        return static_cast<uint32_t>(static_cast<uint64_t>(truncToInt64(v)));
    else
        return static_cast<D>(static_cast<uint32_t>(truncToInt32(v)));
}

/// Reads element `index` of a sample array of type T (bits: most significant
/// bit of byte 0 first).
template <class T> inline auto readSample(const void* base, int64_t index) {
    if constexpr (std::is_same_v<T, Bit>) {
        const uint8_t* p = static_cast<const uint8_t*>(base) + (index >> 3);
        return static_cast<int64_t>((*p >> (7 - (index & 7))) & 1);
    } else {
        T v;
        std::memcpy(&v, static_cast<const uint8_t*>(base) + index * int64_t(sizeof(T)), sizeof(T));
        if constexpr (isReal<T>)
            return static_cast<double>(v);
        else
            return static_cast<int64_t>(v);
    }
}

/// Writes a value produced by readSample (int64_t or double) as type D.
template <class D, class V> inline void writeSample(void* base, int64_t index, V value) {
    if constexpr (std::is_same_v<D, Bit>) {
        // Converted as to a signed 8-bit integer; the bit is set when that
        // byte is not zero.
        int8_t b;
        if constexpr (std::is_same_v<V, double>)
            b = fromReal<int8_t>(value);
        else
            b = fromInteger<int8_t>(value);
        uint8_t* p = static_cast<uint8_t*>(base) + (index >> 3);
        uint8_t mask = uint8_t(1u << (7 - (index & 7)));
        if (b != 0)
            *p |= mask;
        else
            *p &= uint8_t(~mask);
    } else {
        D d;
        if constexpr (std::is_same_v<V, double>)
            d = fromReal<D>(value);
        else
            d = fromInteger<D>(value);
        std::memcpy(static_cast<uint8_t*>(base) + index * int64_t(sizeof(D)), &d, sizeof(D));
    }
}

/// Calls f with a value of the C++ type of a data-type code; false for an
/// unknown code.
template <class F> inline bool withSampleType(int32_t type, F&& f) {
    switch (type) {
    case 1:
        f(Bit{});
        return true;
    case 2:
        f(uint8_t{});
        return true;
    case 4:
        f(int8_t{});
        return true;
    case 8:
        f(uint16_t{});
        return true;
    case 16:
        f(int16_t{});
        return true;
    case 32:
        f(uint32_t{});
        return true;
    case 64:
        f(int32_t{});
        return true;
    case 128:
        f(float{});
        return true;
    case 256:
        f(double{});
        return true;
    default:
        return false;
    }
}

} // namespace ilconv
