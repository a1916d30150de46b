#pragma once

#include <cstddef>
#include <cstdint>

/// Text built into a buffer that the caller owns, for code that may not
/// allocate or call the formatting functions of the C library (the crash
/// path). The text is always ended by a NUL; what does not fit is dropped
/// and `truncated` tells so.
/// Threads: one thread at a time; signal-safe.
class PlatCrashText {
public:
    /// `capacity` counts the terminating NUL; it must be at least 1.
    PlatCrashText(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {
        buffer_[0] = '\0';
    }

    const char* text() const { return buffer_; }
    std::size_t length() const { return length_; }
    bool truncated() const { return truncated_; }

    void clear() {
        length_ = 0;
        truncated_ = false;
        buffer_[0] = '\0';
    }

    PlatCrashText& add(char c) {
        if (length_ + 1 < capacity_) {
            buffer_[length_++] = c;
            buffer_[length_] = '\0';
        } else {
            truncated_ = true;
        }
        return *this;
    }

    PlatCrashText& add(const char* text) {
        if (text)
            for (; *text; ++text)
                add(*text);
        return *this;
    }

    /// A signed decimal number.
    PlatCrashText& addDecimal(int64_t value) {
        // The magnitude as unsigned, so that the lowest value has one.
        uint64_t magnitude = static_cast<uint64_t>(value);
        if (value < 0) {
            add('-');
            magnitude = ~magnitude + 1;
        }
        return addUnsigned(magnitude, 10, 1);
    }

    /// Upper-case hexadecimal with at least `minDigits` digits.
    PlatCrashText& addHex(uint64_t value, int minDigits) {
        return addUnsigned(value, 16, minDigits);
    }

private:
    PlatCrashText& addUnsigned(uint64_t value, unsigned base, int minDigits) {
        char digits[24];
        int n = 0;
        do {
            const unsigned d = static_cast<unsigned>(value % base);
            digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + (d - 10));
            value /= base;
        } while (value != 0 && n < 24);
        while (n < minDigits && n < 24)
            digits[n++] = '0';
        while (n > 0)
            add(digits[--n]);
        return *this;
    }

    char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
    bool truncated_ = false;
};
