#pragma once

#include <cstdint>

/// One typed pixel of at most 32 bytes of samples: the fill, minimum and
/// maximum values of images and single pixels read or written. A plain value
/// copied by value; the samples live inside it.
struct alignas(8) PixelValue {
    /// Channel i at byte i x (bytes per sample); for 1-bit samples channel i
    /// is bit i counted from the most significant bit of byte 0.
    uint8_t samples[32];
    int32_t channels; ///< 0 = empty value
    int32_t type;     ///< DataType code

    /// Unsigned 8-bit, 4 channels, all zero.
    PixelValue();
    PixelValue(int32_t type, int32_t channels, const void* samples = nullptr);
    PixelValue(const PixelValue& other);
    PixelValue& operator=(const PixelValue& other);
    ~PixelValue() {}

    void assign(const PixelValue& other);

    /// Type 511 or 0 channels makes an empty value of that type, samples
    /// untouched. Otherwise clears the samples and copies what fits from
    /// `source`, when given.
    void setType(int32_t type, int32_t channels, const void* source = nullptr);

    /// The sample as a double; the index is clamped to the channels; an
    /// empty value or an unknown type reads 0.
    double getChannel(int32_t index) const;

    /// Stores x as the value's type (truncated toward zero, low bits kept,
    /// no clamping). An index past the end grows the value (type 511 first
    /// becomes double); a negative index, or growth beyond the 32 bytes of
    /// storage, does nothing.
    void setChannel(double x, int32_t index);

    double minChannel() const;
    double maxChannel() const;

    bool operator==(const PixelValue& other) const;
    bool operator!=(const PixelValue& other) const { return !(*this == other); }

    /// Re-types this value (channels 0 = the source's count) and sets channel
    /// r to the source's channel channelMap[r] (r without a map); missing
    /// source channels repeat its last one. `source` may be this value.
    void convert(const PixelValue& source, int32_t type, int32_t channels,
                 const int32_t* channelMap = nullptr);
};

/// Access to one 1-bit sample: bit index 0 is the most significant bit of
/// the first byte.
class BitRef {
public:
    BitRef(uint8_t* bytes, int64_t index) : byte_(bytes + (index >> 3)), bit_(7 - (index & 7)) {}
    operator int() const { return (*byte_ >> bit_) & 1; }
    BitRef& operator=(int value) {
        if (value != 0)
            *byte_ = uint8_t(*byte_ | (1u << bit_));
        else
            *byte_ = uint8_t(*byte_ & ~(1u << bit_));
        return *this;
    }

private:
    uint8_t* byte_;
    int bit_;
};
