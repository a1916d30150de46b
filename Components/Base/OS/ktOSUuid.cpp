/*
 * Converts identifiers to and from text, and compares and copies them as four words.
 */
#include "Components/Base/OS/ktOSUuid.h"

#include <cstdlib>
#include <cstring>

namespace ktOS {

ktString::CString Uuid::toString() const {
    ktString::CString text;
    text.format("%08x-%08x-%08x-%08x", words[0], words[1], words[2], words[3]);
    return text;
}

bool Uuid::fromString(const char* text) {
    uint32_t parsed[4] = {0, 0, 0, 0};
    // Cleared before any check, so each early return leaves the identifier unset; `words` is
    // filled only after all four groups parse.
    std::memset(words, 0, sizeof words);
    if (!text || std::strlen(text) != 35 || text[8] != '-' || text[17] != '-' || text[26] != '-')
        return false;
    for (int group = 0; group < 4; ++group) {
        // Eight digits and a dash make a stride of 9, so groups start at 0, 9, 18 and 27.
        const char* start = text + group * 9;
        char* end = nullptr;
        const unsigned long value = std::strtoul(start, &end, 16);
        const char expected = group < 3 ? '-' : '\0';
        if (end != start + 8 || *end != expected)
            return false;
        parsed[group] = static_cast<uint32_t>(value);
    }
    std::memcpy(words, parsed, sizeof words);
    return true;
}

bool Uuid::isSet() const {
    return words[0] || words[1] || words[2] || words[3];
}

bool Uuid::assignIfUnset(const Uuid& other) {
    if (isSet())
        return false;
    std::memcpy(words, other.words, sizeof words);
    return true;
}

int Uuid::compare(const Uuid& other) const {
    // Byte order decides, not word value: on a little-endian machine 0x00000100 sorts before
    // 0x00000001.
    const int c = std::memcmp(words, other.words, sizeof words);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace ktOS
