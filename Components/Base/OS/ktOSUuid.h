#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

namespace ktOS {

/// A 16-byte identifier held as four 32-bit words; all zero means no
/// identifier is set. Its text form is the four words in hexadecimal,
/// "%08x-%08x-%08x-%08x" (35 characters), not the usual GUID layout.
class Uuid {
public:
    Uuid() = default;

    /// A new random identifier; false (and all zero) when none could be
    /// made.
    bool generate();
    ktString::CString toString() const;
    /// Accepts exactly 35 characters with '-' at 8, 17 and 26, each group
    /// hexadecimal ending exactly at the next dash or the end; anything else
    /// leaves all four words zero and answers false.
    bool fromString(const char* text);
    bool isSet() const;
    /// Copies the other identifier only when this one is all zero; answers
    /// whether it did.
    bool assignIfUnset(const Uuid& other);
    /// The 16 bytes compared in memory order as unsigned bytes: -1, 0 or 1.
    int compare(const Uuid& other) const;
    void copyTo(Uuid& out) const { out = *this; }

    uint32_t words[4] = {0, 0, 0, 0};
};

} // namespace ktOS
