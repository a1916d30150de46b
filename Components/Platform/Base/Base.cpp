/*
 * Implements the per-thread last error, the cached thread id and the text conversions of the
 * platform layer. Both conversions take one code point at a time from their input and hand it to
 * an append helper that encodes it for the other side. Malformed input turns into U+FFFD, so a
 * conversion has no failure to report. The mutable state is thread-local, which is why nothing
 * here takes a lock.
 */
#include "Components/Platform/Base/Base.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace {

thread_local DWORD tLastError = 0;
thread_local DWORD tThreadId = 0;

// Does not check `c`: the caller has already replaced surrogates. The range picks the length, so
// U+20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // Only 20 bits remain after the subtraction, ten for each half: U+1F600 becomes 0xF600 and
        // gives D83D DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

} // namespace

DWORD GetLastError() {
    return tLastError;
}

void SetLastError(DWORD code) {
    tLastError = code;
}

DWORD GetCurrentThreadId() {
    // 0 means "not asked yet", so the system call is made once per thread.
    if (tThreadId == 0)
        tThreadId = static_cast<DWORD>(syscall(SYS_gettid));
    return tThreadId;
}

size_t platStrLen16(const char16_t* text) {
    if (!text)
        return 0;
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

std::u16string platToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: a sequence never yields more units than it has bytes.
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        unsigned char b = s[i];
        char32_t c;
        size_t len;
        // The smallest value that needs this length. It rejects overlong forms: C0 80 would decode
        // to 0, below 0x80.
        char32_t min;
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            len = 2;
            min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            len = 3;
            min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            len = 4;
            min = 0x10000;
        } else {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        size_t k = 1;
        // Stops at the first byte that is no continuation, which is then read afresh as a lead
        // byte: E2 82 41 gives U+FFFD and "A".
        for (; k < len && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k)
            c = (c << 6) | (s[i + k] & 0x3F);
        if (k < len || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            // A broken sequence stands for one replacement character; the
            // bytes it consumed are those that looked like its tail.
            out += u'\uFFFD';
            i += k;
            continue;
        }
        appendUtf16(out, c);
        i += len;
    }
    return out;
}

std::string platToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0, n = utf16.size(); i < n; ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            // The low half was used up with the high one; without this step it would come out
            // again as a lone surrogate.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string platAsciiLower(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + (u'a' - u'A'));
    return out;
}
