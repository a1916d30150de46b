#pragma once

#include <string>

namespace Epos {

/// A text held as UTF-8 or UTF-16, the other form made on first request and
/// kept. Characters above U+FFFF travel as surrogate pairs in UTF-16 and as
/// four bytes in UTF-8; what cannot be decoded becomes U+FFFD.
/// Threads: one thread at a time.
class DualString {
public:
    /// A null pointer makes the converter not valid.
    explicit DualString(const char* utf8);
    explicit DualString(const char16_t* utf16);
    DualString(const std::string& utf8);
    DualString(const std::u16string& utf16);

    bool isValid() const { return valid_; }
    /// The UTF-8 text; null when not valid.
    const char* asUtf8();
    /// The UTF-16 text; null when not valid.
    const char16_t* asWide();
    /// A copy of the UTF-16 text, each unit's two bytes exchanged when
    /// `swapBytes`.
    std::u16string wideCopy(bool swapBytes);

    static std::string toUtf8(const std::u16string& text);
    static std::u16string toUtf16(const std::string& text);

private:
    std::string narrow_;
    std::u16string wide_;
    bool hasNarrow_ = false;
    bool hasWide_ = false;
    bool valid_ = false;
};

} // namespace Epos
