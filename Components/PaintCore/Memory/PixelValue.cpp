/*
 * Stores one pixel of a run-time sample type in a fixed 32-byte block and reads or writes its
 * channels as doubles. Construction and assignment go through setType, which sets type and count
 * and clears the block before copying. getChannel and setChannel dispatch on the type code, and
 * minChannel, maxChannel and convert work through them, so these need no code per type.
 */
#include "Components/PaintCore/Memory/PixelValue.h"

#include <cstddef>
#include <cstring>

#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Memory/ilSampleConvertPrivate.h"

// Code that receives a PixelValue's address treats it as its sample bytes.
static_assert(offsetof(PixelValue, samples) == 0, "PixelValue keeps its samples first");

PixelValue::PixelValue() : channels(4), type(DataType::UChar) {
    std::memset(samples, 0, sizeof samples);
}

PixelValue::PixelValue(int32_t t, int32_t n, const void* source) : PixelValue() {
    setType(t, n, source);
}

// The default constructor runs first because setType leaves the samples untouched for an empty
// value; without it a copy of an empty value would hold uninitialised bytes.
PixelValue::PixelValue(const PixelValue& other) : PixelValue() {
    assign(other);
}

PixelValue& PixelValue::operator=(const PixelValue& other) {
    if (this != &other)
        assign(other);
    return *this;
}

void PixelValue::assign(const PixelValue& other) {
    if (this == &other)
        return;
    setType(other.type, other.channels, other.samples);
}

// source must not point into this value's own samples: they are cleared before the copy. A request
// for 5 doubles needs 40 bytes and is cut to 4 channels.
void PixelValue::setType(int32_t t, int32_t n, const void* source) {
    if (t == DataType::Any || n == 0) {
        type = t;
        channels = 0;
        return;
    }
    // Never more channels than the 32 bytes of storage hold.
    while (n > 1 && dataTypeBytes(t, n) > int64_t(sizeof samples))
        --n;
    type = t;
    channels = n;
    std::memset(samples, 0, sizeof samples);
    if (source) {
        int64_t bytes = dataTypeBytes(t, n);
        if (bytes > int64_t(sizeof samples))
            bytes = sizeof samples;
        if (bytes > 0)
            std::memmove(samples, source, size_t(bytes));
    }
}

double PixelValue::getChannel(int32_t index) const {
    if (channels <= 0)
        return 0.0;
    if (index < 0)
        index = 0;
    if (index >= channels)
        index = channels - 1;
    // Stays 0 when the type code matches no sample type and the lambda is not run.
    double result = 0.0;
    ilconv::withSampleType(type, [&](auto tag) {
        using T = decltype(tag);
        result = static_cast<double>(ilconv::readSample<T>(samples, index));
    });
    return result;
}

void PixelValue::setChannel(double x, int32_t index) {
    if (index < 0)
        return;
    if (index >= channels) {
        // Growth is checked before anything changes. An untyped value becomes double, so index 3
        // just fits in 32 bytes and index 4 is refused. Channels skipped over by the growth show
        // whatever bytes the block already holds.
        int32_t t = type == DataType::Any ? DataType::Double : type;
        if (dataTypeBytes(t, int64_t(index) + 1) > int64_t(sizeof samples))
            return;
        type = t;
        channels = index + 1;
    }
    if (type == DataType::Bit) {
        // A 1-bit sample is set when the truncated integer is not zero.
        BitRef(samples, index) = ilconv::truncToInt32(x) != 0 ? 1 : 0;
        return;
    }
    ilconv::withSampleType(type, [&](auto tag) {
        using T = decltype(tag);
        // The lambda is compiled for each sample type, so the 1-bit type, stored above through
        // BitRef, has to be excluded at compile time.
        if constexpr (!std::is_same_v<T, ilconv::Bit>)
            ilconv::writeSample<T>(samples, index, x);
    });
}

double PixelValue::minChannel() const {
    if (channels <= 0)
        return 0.0;
    // Every comparison with NaN is false, so a NaN in channel 0 is returned, while one in a later
    // channel is passed over.
    double m = getChannel(0);
    for (int32_t i = 1; i < channels; ++i) {
        double v = getChannel(i);
        if (v < m)
            m = v;
    }
    return m;
}

double PixelValue::maxChannel() const {
    if (channels <= 0)
        return 0.0;
    double m = getChannel(0);
    for (int32_t i = 1; i < channels; ++i) {
        double v = getChannel(i);
        if (v > m)
            m = v;
    }
    return m;
}

bool PixelValue::operator==(const PixelValue& other) const {
    if (type != other.type || channels != other.channels)
        return false;
    // Compares bytes, not numbers: 0.0 and -0.0 differ as floating-point samples, while identical
    // NaN patterns are equal.
    int64_t bytes = dataTypeBytes(type, channels);
    if (bytes > int64_t(sizeof samples))
        bytes = sizeof samples;
    return bytes <= 0 || std::memcmp(samples, other.samples, size_t(bytes)) == 0;
}

void PixelValue::convert(const PixelValue& source, int32_t t, int32_t n, const int32_t* map) {
    const PixelValue from(source); // the source may be this very value
    if (n == 0)
        n = from.channels;
    if (dataTypeBytes(t, n) > int64_t(sizeof samples))
        return;
    // Type and count are set before the loop, so setChannel stores within the new count and does
    // not grow the value. Without a map, three channels 10 20 30 converted to four become 10 20 30
    // 30, since getChannel clamps its index.
    type = t;
    channels = n;
    for (int32_t r = 0; r < n; ++r)
        setChannel(from.getChannel(map ? map[r] : r), r);
}
