/*
 * Keeps a text in the encoding it arrived in and converts it to the other on first request.
 * Separate flags record which forms exist, so an empty text counts as converted too. Both
 * converters go through code points, put U+FFFD in place of malformed input and stop at the first
 * zero unit. The pointers handed out refer to the member strings and end with the object.
 */
#include "Application/InkDocuments/EposDualString.h"

namespace Epos {

namespace {

constexpr char32_t kEposReplacement = 0xFFFD;

void eposAppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void eposAppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += char16_t(c);
    } else {
        // The 20 bits left after the subtraction are split in two halves of ten: U+1F600 leaves
        // 0xF600, which gives 0xD83D and 0xDE00.
        c -= 0x10000;
        out += char16_t(0xD800 + (c >> 10));
        out += char16_t(0xDC00 + (c & 0x3FF));
    }
}

} // namespace

// Null and empty differ: an empty string is valid and converts to an empty string.
DualString::DualString(const char* utf8) : valid_(utf8 != nullptr) {
    if (utf8) {
        narrow_ = utf8;
        hasNarrow_ = true;
    }
}

DualString::DualString(const char16_t* utf16) : valid_(utf16 != nullptr) {
    if (utf16) {
        wide_ = utf16;
        hasWide_ = true;
    }
}

DualString::DualString(const std::string& utf8) : narrow_(utf8), hasNarrow_(true), valid_(true) {}

DualString::DualString(const std::u16string& utf16) : wide_(utf16), hasWide_(true), valid_(true) {}

const char* DualString::asUtf8() {
    if (!valid_)
        return nullptr;
    if (!hasNarrow_) {
        narrow_ = toUtf8(wide_);
        hasNarrow_ = true;
    }
    return narrow_.c_str();
}

const char16_t* DualString::asWide() {
    if (!valid_)
        return nullptr;
    if (!hasWide_) {
        wide_ = toUtf16(narrow_);
        hasWide_ = true;
    }
    return wide_.c_str();
}

std::u16string DualString::wideCopy(bool swapBytes) {
    const char16_t* wide = asWide();
    std::u16string copy = wide ? wide : u"";
    // 0x0041 becomes 0x4100; the cast drops the bits that the left shift moved above the low 16. A
    // converter that is not valid yields an empty copy.
    if (swapBytes)
        for (char16_t& u : copy)
            u = char16_t((u >> 8) | (u << 8));
    return copy;
}

std::string DualString::toUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c == 0)
            break;
        if (c >= 0xD800 && c <= 0xDBFF) {
            // 0xD83D followed by 0xDE00 joins to 0x1F600, and the extra step of `i` consumes the
            // low half. After a lone high half the next unit is decoded on its own.
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else {
                c = kEposReplacement; // a high half without its low half
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = kEposReplacement; // a low half on its own
        }
        eposAppendUtf8(out, c);
    }
    return out;
}

std::u16string DualString::toUtf16(const std::string& text) {
    std::u16string out;
    // Enough for the whole result, as no byte yields more than one UTF-16 unit.
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead == 0)
            break;
        if (lead < 0x80) {
            out += char16_t(lead);
            ++i;
            continue;
        }
        int follow = 0;
        char32_t c = 0;
        // The smallest value that needs this sequence length. It exposes overlong forms: C0 80
        // decodes to 0, below 0x80, and becomes U+FFFD.
        char32_t least = 0;
        if ((lead & 0xE0) == 0xC0) {
            follow = 1;
            c = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            follow = 2;
            c = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            follow = 3;
            c = lead & 0x07;
            least = 0x10000;
        } else {
            out += char16_t(kEposReplacement); // a stray continuation or invalid lead
            ++i;
            continue;
        }
        size_t j = i + 1;
        int got = 0;
        // Stops at the first byte that is no continuation: E2 82 41 ends with one of two follow
        // bytes, giving U+FFFD and then "A".
        while (got < follow && j < n && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) {
            c = (c << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
            ++j;
            ++got;
        }
        // A sequence cut short, an overlong form, a surrogate or a value past
        // U+10FFFF is one replacement; the byte that cut it short is read
        // again as the next lead.
        if (got < follow || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = kEposReplacement;
        eposAppendUtf16(out, c);
        i = j;
    }
    return out;
}

} // namespace Epos
