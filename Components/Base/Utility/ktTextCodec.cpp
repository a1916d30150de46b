/*
 * Converts text between UTF-16 and two 8-bit forms, one byte per unit and UTF-8, working on
 * explicit lengths, so a NUL inside the text is converted like any other character. With a null
 * output a conversion runs the same loop and only counts; a caller can thus measure, allocate and
 * call again with the same input. The buffer's size is not passed in, so it must hold at least the
 * measured count. Input that cannot be represented does not stop the loop: it is replaced, and the
 * exact flag reports it where the function has one.
 */
#include "Components/Base/Utility/ktTextCodecPrivate.h"

namespace ktString::codec {

std::size_t decodeLocale(const char* s, std::size_t n, char16_t* out) {
    // Where char is signed, byte E9 would widen to U+FFE9 without the cast; going through unsigned
    // char gives U+00E9.
    if (out)
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<unsigned char>(s[i]);
    return n;
}

std::size_t encodeLocale(const char16_t* s, std::size_t n, char* out, bool* exact) {
    bool lossless = true;
    for (std::size_t i = 0; i < n; ++i) {
        // Tested even when only measuring, so a caller can learn without a buffer whether the text
        // survives.
        if (s[i] > 0xFF)
            lossless = false;
        if (out)
            out[i] = localeByte(s[i]);
    }
    if (exact)
        *exact = lossless;
    return n;
}

namespace {

constexpr char16_t kReplacement = 0xFFFD;

inline bool inRange(unsigned char b, unsigned char lo, unsigned char hi) {
    return b >= lo && b <= hi;
}

} // namespace

std::size_t decodeUTF8(const char* text, std::size_t n, char16_t* out, bool* exact) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t count = 0;
    bool lossless = true;
    // Measuring and writing share every branch below and differ only in this store, which keeps
    // the two counts equal.
    auto put = [&](char16_t u) {
        if (out)
            out[count] = u;
        ++count;
    };
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        if (b < 0x80) {
            put(b);
            ++i;
            continue;
        }
        // Well-formed sequences: the lead byte fixes how many continuation
        // bytes follow and the range of the first one (which excludes
        // overlong forms, surrogates and code points above U+10FFFF).
        int need;
        unsigned char lo = 0x80, hi = 0xBF;
        uint32_t cp;
        if (inRange(b, 0xC2, 0xDF)) {
            need = 1;
            cp = b & 0x1F;
        } else if (inRange(b, 0xE0, 0xEF)) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (inRange(b, 0xF0, 0xF4)) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            // Stray continuation bytes and the values C0, C1 and F5 to FF cannot lead a sequence;
            // each costs one byte and gives one replacement.
            put(kReplacement);
            lossless = false;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool good = true;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= n || !inRange(s[j], lo, hi)) {
                good = false;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
            // The narrowed range applies to the first continuation byte only; the later ones may
            // be anything from 80 to BF.
            lo = 0x80;
            hi = 0xBF;
        }
        // After a failure j stands on the byte that did not fit, which is looked at again as a
        // possible lead: E2 82 41 gives one U+FFFD and then "A".
        i = j;
        if (!good) {
            put(kReplacement);
            lossless = false;
        } else if (cp >= 0x10000) {
            // U+1F600 less 10000 is F600: the upper ten bits, 3D, give D83D and the lower ten,
            // 200, give DE00.
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
    }
    if (exact)
        *exact = lossless;
    return count;
}

std::size_t encodeUTF8(const char16_t* s, std::size_t n, char* out, bool* exact) {
    std::size_t count = 0;
    bool lossless = true;
    auto put = [&](uint32_t b) {
        if (out)
            out[count] = static_cast<char>(b);
        ++count;
    };
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            // Both halves of a pair are consumed here, hence the extra step of i: D83D DE00 gives
            // 1F600, written as F0 9F 98 80. The bound on i + 1 comes before the read, so a high
            // surrogate at the end counts as lone.
            if (cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                ++i;
            } else {
                cp = kReplacement;
                lossless = false;
            }
        }
        if (cp < 0x80) {
            put(cp);
        } else if (cp < 0x800) {
            put(0xC0 | (cp >> 6));
            put(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            put(0xE0 | (cp >> 12));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        } else {
            put(0xF0 | (cp >> 18));
            put(0x80 | ((cp >> 12) & 0x3F));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        }
    }
    if (exact)
        *exact = lossless;
    return count;
}

std::size_t unitLength(const char16_t* s, std::size_t max) {
    std::size_t n = 0;
    // The bound is tested before the unit is read, so a text filling all max units needs no
    // terminator.
    while (n < max && s[n])
        ++n;
    return n;
}

} // namespace ktString::codec
