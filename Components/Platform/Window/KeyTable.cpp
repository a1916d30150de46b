/*
 * Translates between Windows virtual keys, US scan codes, X keysyms and typed characters. One
 * constant table describes the keys; info() reaches it through an index by virtual key, while
 * fromScan() walks its rows in order, so row order matters there. fromKeysym() works from its own
 * ranges and cases and does not read the table. character() takes a key's two characters from
 * info() and applies the modifier rules. No modifier state is kept here, so the caller passes it
 * in on each call.
 */
#include "Components/Platform/Window/KeyTablePrivate.h"

#include "Components/Platform/Window/Input.h"

#include <array>

namespace PlatKeys {

namespace {

// One key of the table. A plain character of 0 marks a key that types nothing. The extended flag
// tells apart keys that share a scan code: VK_LEFT and keypad 4 are both 0x4B, and just the first
// is extended.
struct Entry {
    UINT vk;
    BYTE scan;
    bool extended;
    char16_t plain;
    char16_t shifted;
};

// Set-1 scan codes of a US keyboard.
constexpr Entry kKeys[] = {
    {VK_BACK, 0x0E, false, 0x08, 0x08},
    {VK_TAB, 0x0F, false, u'\t', u'\t'},
    {VK_RETURN, 0x1C, false, u'\r', u'\r'},
    {VK_SHIFT, 0x2A, false, 0, 0},
    {VK_CONTROL, 0x1D, false, 0, 0},
    {VK_MENU, 0x38, false, 0, 0},
    {VK_PAUSE, 0x45, false, 0, 0},
    {VK_CAPITAL, 0x3A, false, 0, 0},
    {VK_ESCAPE, 0x01, false, 0x1B, 0x1B},
    {VK_SPACE, 0x39, false, u' ', u' '},
    {VK_PRIOR, 0x49, true, 0, 0},
    {VK_NEXT, 0x51, true, 0, 0},
    {VK_END, 0x4F, true, 0, 0},
    {VK_HOME, 0x47, true, 0, 0},
    {VK_LEFT, 0x4B, true, 0, 0},
    {VK_UP, 0x48, true, 0, 0},
    {VK_RIGHT, 0x4D, true, 0, 0},
    {VK_DOWN, 0x50, true, 0, 0},
    {VK_SNAPSHOT, 0x37, true, 0, 0},
    {VK_INSERT, 0x52, true, 0, 0},
    {VK_DELETE, 0x53, true, 0, 0},
    {'0', 0x0B, false, u'0', u')'},
    {'1', 0x02, false, u'1', u'!'},
    {'2', 0x03, false, u'2', u'@'},
    {'3', 0x04, false, u'3', u'#'},
    {'4', 0x05, false, u'4', u'$'},
    {'5', 0x06, false, u'5', u'%'},
    {'6', 0x07, false, u'6', u'^'},
    {'7', 0x08, false, u'7', u'&'},
    {'8', 0x09, false, u'8', u'*'},
    {'9', 0x0A, false, u'9', u'('},
    {'A', 0x1E, false, u'a', u'A'},
    {'B', 0x30, false, u'b', u'B'},
    {'C', 0x2E, false, u'c', u'C'},
    {'D', 0x20, false, u'd', u'D'},
    {'E', 0x12, false, u'e', u'E'},
    {'F', 0x21, false, u'f', u'F'},
    {'G', 0x22, false, u'g', u'G'},
    {'H', 0x23, false, u'h', u'H'},
    {'I', 0x17, false, u'i', u'I'},
    {'J', 0x24, false, u'j', u'J'},
    {'K', 0x25, false, u'k', u'K'},
    {'L', 0x26, false, u'l', u'L'},
    {'M', 0x32, false, u'm', u'M'},
    {'N', 0x31, false, u'n', u'N'},
    {'O', 0x18, false, u'o', u'O'},
    {'P', 0x19, false, u'p', u'P'},
    {'Q', 0x10, false, u'q', u'Q'},
    {'R', 0x13, false, u'r', u'R'},
    {'S', 0x1F, false, u's', u'S'},
    {'T', 0x14, false, u't', u'T'},
    {'U', 0x16, false, u'u', u'U'},
    {'V', 0x2F, false, u'v', u'V'},
    {'W', 0x11, false, u'w', u'W'},
    {'X', 0x2D, false, u'x', u'X'},
    {'Y', 0x15, false, u'y', u'Y'},
    {'Z', 0x2C, false, u'z', u'Z'},
    {VK_LWIN, 0x5B, true, 0, 0},
    {VK_RWIN, 0x5C, true, 0, 0},
    {VK_APPS, 0x5D, true, 0, 0},
    {0x60, 0x52, false, u'0', u'0'},
    {0x61, 0x4F, false, u'1', u'1'},
    {0x62, 0x50, false, u'2', u'2'},
    {0x63, 0x51, false, u'3', u'3'},
    {0x64, 0x4B, false, u'4', u'4'},
    {0x65, 0x4C, false, u'5', u'5'},
    {0x66, 0x4D, false, u'6', u'6'},
    {0x67, 0x47, false, u'7', u'7'},
    {0x68, 0x48, false, u'8', u'8'},
    {0x69, 0x49, false, u'9', u'9'},
    {VK_MULTIPLY, 0x37, false, u'*', u'*'},
    {VK_ADD, 0x4E, false, u'+', u'+'},
    {VK_SUBTRACT, 0x4A, false, u'-', u'-'},
    {VK_DECIMAL, 0x53, false, u'.', u'.'},
    {VK_DIVIDE, 0x35, true, u'/', u'/'},
    {VK_F1, 0x3B, false, 0, 0},
    {VK_F1 + 1, 0x3C, false, 0, 0},
    {VK_F1 + 2, 0x3D, false, 0, 0},
    {VK_F1 + 3, 0x3E, false, 0, 0},
    {VK_F1 + 4, 0x3F, false, 0, 0},
    {VK_F1 + 5, 0x40, false, 0, 0},
    {VK_F1 + 6, 0x41, false, 0, 0},
    {VK_F1 + 7, 0x42, false, 0, 0},
    {VK_F1 + 8, 0x43, false, 0, 0},
    {VK_F1 + 9, 0x44, false, 0, 0},
    {VK_F11, 0x57, false, 0, 0},
    {VK_F12, 0x58, false, 0, 0},
    {VK_F13, 0x64, false, 0, 0},
    {VK_F14, 0x65, false, 0, 0},
    {VK_F1 + 14, 0x66, false, 0, 0},
    {VK_F1 + 15, 0x67, false, 0, 0},
    {VK_F1 + 16, 0x68, false, 0, 0},
    {VK_F1 + 17, 0x69, false, 0, 0},
    {VK_F1 + 18, 0x6A, false, 0, 0},
    {VK_F1 + 19, 0x6B, false, 0, 0},
    {VK_F1 + 20, 0x6C, false, 0, 0},
    {VK_F1 + 21, 0x6D, false, 0, 0},
    {VK_F1 + 22, 0x6E, false, 0, 0},
    {VK_F24, 0x76, false, 0, 0},
    {VK_NUMLOCK, 0x45, true, 0, 0},
    {VK_SCROLL, 0x46, false, 0, 0},
    {VK_LSHIFT, 0x2A, false, 0, 0},
    {VK_RSHIFT, 0x36, false, 0, 0},
    {VK_LCONTROL, 0x1D, false, 0, 0},
    {VK_RCONTROL, 0x1D, true, 0, 0},
    {VK_LMENU, 0x38, false, 0, 0},
    {VK_RMENU, 0x38, true, 0, 0},
    {VK_OEM_1, 0x27, false, u';', u':'},
    {VK_OEM_PLUS, 0x0D, false, u'=', u'+'},
    {VK_OEM_COMMA, 0x33, false, u',', u'<'},
    {VK_OEM_MINUS, 0x0C, false, u'-', u'_'},
    {VK_OEM_PERIOD, 0x34, false, u'.', u'>'},
    {VK_OEM_2, 0x35, false, u'/', u'?'},
    {VK_OEM_3, 0x29, false, u'`', u'~'},
    {VK_OEM_4, 0x1A, false, u'[', u'{'},
    {VK_OEM_5, 0x2B, false, u'\\', u'|'},
    {VK_OEM_6, 0x1B, false, u']', u'}'},
    {VK_OEM_7, 0x28, false, u'\'', u'"'},
    {VK_OEM_102, 0x56, false, u'\\', u'|'},
};

// The index is built on the first call and kept. Its pointers lead into kKeys, which has static
// storage, so they stay valid. Virtual keys without a row stay null.
const std::array<const Entry*, 256>& byVk() {
    static const std::array<const Entry*, 256> table = [] {
        std::array<const Entry*, 256> t{};
        // Should two rows ever name the same virtual key, the later one would win here, whereas
        // fromScan() prefers the earlier.
        for (const Entry& e : kKeys)
            t[e.vk & 0xFF] = &e;
        return t;
    }();
    return table;
}

} // namespace

// Uses just the low byte of the virtual key, so 0x141 is looked up as 0x41, the A key. A key
// without a row yields a KeyInfo of zeros, which character() reads as no character.
KeyInfo info(UINT vk) {
    const Entry* e = byVk()[vk & 0xFF];
    if (!e)
        return KeyInfo{};
    return KeyInfo{e->scan, e->extended, e->plain, e->shifted};
}

// Returns the first row that passes the filter. Extended keys, the left-hand modifiers and virtual
// keys 0x60 to 0x6F are passed over, so 0x2A gives VK_SHIFT instead of VK_LSHIFT, and 0x35 gives
// VK_OEM_2 instead of VK_DIVIDE.
UINT fromScan(UINT scan) {
    for (const Entry& e : kKeys)
        if (e.scan == scan && !e.extended && e.vk != VK_LSHIFT && e.vk != VK_LCONTROL &&
            e.vk != VK_LMENU && (e.vk < 0x60 || e.vk > 0x6F))
            return e.vk;
    return 0;
}

UINT fromKeysym(unsigned long ks) {
    // Virtual keys of letters equal the capital ASCII codes, so both cases meet in one key: 'a'
    // (0x61) becomes 0x41.
    if (ks >= 'a' && ks <= 'z')
        return static_cast<UINT>(ks - 'a' + 'A');
    if ((ks >= 'A' && ks <= 'Z') || (ks >= '0' && ks <= '9'))
        return static_cast<UINT>(ks);
    // Both ranges run in step, so an offset is enough: 0xFFD5 - 0xFFBE is 23, and VK_F1 + 23 is
    // VK_F24.
    if (ks >= 0xFFBE && ks <= 0xFFD5) // F1 .. F24
        return static_cast<UINT>(VK_F1 + (ks - 0xFFBE));
    // Virtual keys for the keypad digits start at 0x60, so 0xFFB3 gives 0x63, distinct from the
    // digit row's '3'.
    if (ks >= 0xFFB0 && ks <= 0xFFB9) // keypad digits
        return static_cast<UINT>(0x60 + (ks - 0xFFB0));
    // Several keysyms may lead to one key: 0xFF50 and 0xFF95 both give VK_HOME, and the result
    // does not tell which one came in.
    switch (ks) {
    case 0xFF08:
        return VK_BACK;
    case 0xFF09:
    case 0xFE20:
        return VK_TAB;
    case 0xFF0D:
    case 0xFF8D:
        return VK_RETURN;
    case 0xFF13:
        return VK_PAUSE;
    case 0xFF14:
        return VK_SCROLL;
    case 0xFF1B:
        return VK_ESCAPE;
    case 0xFF50:
    case 0xFF95:
        return VK_HOME;
    case 0xFF51:
    case 0xFF96:
        return VK_LEFT;
    case 0xFF52:
    case 0xFF97:
        return VK_UP;
    case 0xFF53:
    case 0xFF98:
        return VK_RIGHT;
    case 0xFF54:
    case 0xFF99:
        return VK_DOWN;
    case 0xFF55:
    case 0xFF9A:
        return VK_PRIOR;
    case 0xFF56:
    case 0xFF9B:
        return VK_NEXT;
    case 0xFF57:
    case 0xFF9C:
        return VK_END;
    case 0xFF61:
        return VK_SNAPSHOT;
    case 0xFF63:
    case 0xFF9E:
        return VK_INSERT;
    case 0xFF67:
        return VK_APPS;
    case 0xFF7F:
        return VK_NUMLOCK;
    case 0xFFFF:
    case 0xFF9F:
        return VK_DELETE;
    case 0xFFAA:
        return VK_MULTIPLY;
    case 0xFFAB:
        return VK_ADD;
    case 0xFFAC:
        return VK_SEPARATOR;
    case 0xFFAD:
        return VK_SUBTRACT;
    case 0xFFAE:
        return VK_DECIMAL;
    case 0xFFAF:
        return VK_DIVIDE;
    // Modifiers come back as their left or right key, not as the general VK_SHIFT, VK_CONTROL or
    // VK_MENU.
    case 0xFFE1:
        return VK_LSHIFT;
    case 0xFFE2:
        return VK_RSHIFT;
    case 0xFFE3:
        return VK_LCONTROL;
    case 0xFFE4:
        return VK_RCONTROL;
    case 0xFFE5:
        return VK_CAPITAL;
    case 0xFFE7:
    case 0xFFE9:
        return VK_LMENU;
    case 0xFFE8:
    case 0xFFEA:
    case 0xFE03:
        return VK_RMENU;
    case 0xFFEB:
        return VK_LWIN;
    case 0xFFEC:
        return VK_RWIN;
    case 0x20:
        return VK_SPACE;
    // From here on, punctuation is listed with both characters of its US key, so ';' and ':' both
    // give VK_OEM_1.
    case 0x3B:
    case 0x3A:
        return VK_OEM_1;
    case 0x3D:
    case 0x2B:
        return VK_OEM_PLUS;
    case 0x2C:
    case 0x3C:
        return VK_OEM_COMMA;
    case 0x2D:
    case 0x5F:
        return VK_OEM_MINUS;
    case 0x2E:
    case 0x3E:
        return VK_OEM_PERIOD;
    case 0x2F:
    case 0x3F:
        return VK_OEM_2;
    case 0x60:
    case 0x7E:
        return VK_OEM_3;
    case 0x5B:
    case 0x7B:
        return VK_OEM_4;
    case 0x5C:
    case 0x7C:
        return VK_OEM_5;
    case 0x5D:
    case 0x7D:
        return VK_OEM_6;
    case 0x27:
    case 0x22:
        return VK_OEM_7;
    // Shifted characters of the digit row have no case, so '!' ends here with 0.
    default:
        return 0;
    }
}

// Alt matters just in combination with Control; alone it leaves the character unchanged.
char16_t character(UINT vk, bool shift, bool capsLock, bool control, bool alt) {
    KeyInfo k = info(vk);
    // Keys such as arrows and function keys stop here, whatever modifiers are held.
    if (!k.plain)
        return 0;
    bool letter = vk >= 'A' && vk <= 'Z';
    if (control && alt)
        return 0;
    // Control with a letter gives the ASCII control code by its place in the alphabet: 'C' gives 3
    // and 'Z' gives 26. Shift and Caps Lock play no part.
    if (control) {
        if (letter)
            return static_cast<char16_t>(vk - 'A' + 1);
        // Control changes these two keys: Enter goes from '\r' to '\n', and Backspace from 0x08 to
        // 0x7F.
        if (vk == VK_RETURN)
            return u'\n';
        if (vk == VK_BACK)
            return 0x7F;
        if (vk == VK_ESCAPE || vk == VK_SPACE || vk == VK_TAB)
            return k.plain;
        return 0;
    }
    // Caps Lock affects letters alone, and Shift cancels it: with both on, A gives 'a' while 1
    // still gives '!'.
    bool upper = letter ? (shift != capsLock) : shift;
    return upper ? k.shifted : k.plain;
}

} // namespace PlatKeys
