#pragma once

#include "Components/Platform/Base/Base.h"

/// Our own keyboard tables: virtual keys with the scan codes and characters
/// of a US keyboard, and the X keysyms that give each virtual key (OEM keys
/// by their US positions).
namespace PlatKeys {

struct KeyInfo {
    BYTE scan = 0;
    bool extended = false;
    char16_t plain = 0;   ///< the character without Shift, 0 for none
    char16_t shifted = 0; ///< with Shift
};

KeyInfo info(UINT virtualKey);
/// The virtual key of a keysym (of the key's unshifted level); 0 for none.
UINT fromKeysym(unsigned long keysym);
/// The virtual key of a US scan code; 0 for none.
UINT fromScan(UINT scan);
/// The character a key gives with this modifier state; 0 for none.
char16_t character(UINT virtualKey, bool shift, bool capsLock, bool control, bool alt);

} // namespace PlatKeys
