// UTF-8 and UTF-16 conversion of the framework's strings and of the
// platform layer. Properties: exact UTF-8 reads back byte for byte; well-
// formed UTF-16 reads back unit for unit; every lone surrogate and every
// undecodable byte sequence becomes U+FFFD; both converters agree.
#include "Components/Base/Utility/ktString.h"
#include "Components/Platform/Base/Base.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstring>
#include <string>

using ktString::CString;
using ktString::IString;

namespace {

bool wellFormed(const std::u16string& units) {
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

void utf8Side(const std::string& bytes) {
    if (bytes.find('\0') != std::string::npos)
        return;
    bool exact = false;
    const IString text(CString(bytes.data(), uint32_t(bytes.size())), ktString::UTF8, &exact);
    const std::u16string units(text.asWChar(), text.length());
    KT_FUZZ_CHECK(wellFormed(units));
    // The string type drops one byte-order mark at the start of a text.
    std::string expected = bytes;
    if (expected.compare(0, 3, "\xEF\xBB\xBF") == 0)
        expected.erase(0, 3);
    bool back = false;
    const std::string again = text.asUTF8(&back);
    KT_FUZZ_CHECK(back);
    if (exact)
        KT_FUZZ_CHECK(again == expected);
    else
        KT_FUZZ_CHECK(units.find(u'\uFFFD') != std::u16string::npos);
    // The platform layer's converter reads the same characters.
    const std::u16string platform = platToUtf16(expected);
    if (exact)
        KT_FUZZ_CHECK(platform == units);
    KT_FUZZ_CHECK(wellFormed(platform));
}

void utf16Side(const std::u16string& units) {
    if (units.find(u'\0') != std::u16string::npos)
        return;
    const IString text(units.c_str(), uint32_t(units.size()));
    bool exact = false;
    const std::string bytes = text.asUTF8(&exact);
    KT_FUZZ_CHECK(exact == wellFormed(units));
    bool back = false;
    const IString again(bytes.c_str(), ktString::UTF8, &back);
    KT_FUZZ_CHECK(back);
    const std::u16string round(again.asWChar(), again.length());
    if (exact) {
        // A leading U+FEFF is taken for a byte-order mark on the way back.
        const std::u16string expected =
            units.compare(0, 1, u"\uFEFF") == 0 ? units.substr(1) : units;
        KT_FUZZ_CHECK(round == expected);
        KT_FUZZ_CHECK(platToUtf8(units) == bytes);
    }
    KT_FUZZ_CHECK(round.size() <= units.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    utf8Side(bytes);
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    utf16Side(units);
    return 0;
}
