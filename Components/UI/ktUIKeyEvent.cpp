/*
 * Translates key codes into names and shortcut text, turns typed names back into codes, and
 * carries a key press or release to a handler. Two constant tables hold the bare names of the
 * printable and the special keys. keyName serves prefixed strings from a second table built out of
 * them on first use, while keyFromName compares with the bare names directly. Both rely on the
 * tables lying in code order, since an index is the code minus the first code of its range.
 * KeyEvent stores its values, passes itself on in accept and needs keyName for its log line.
 */
#include "Components/UI/ktUIKeyEvent.h"

#include "Components/Base/OS/ktLog.h"
#include "Components/UI/ktUILogChannels.h"
#include "Components/UI/ktUIHandler.h"

#include <cctype>
#include <cstring>
#include <string>

namespace ktUI {

namespace {

// Names of the printable codes 32-126 without their prefix; null for the
// lower-case letters, which have no codes.
const char* const kPrintableKeyNames[95] = {"Space",       "Exclam",
                                            "QuoteDbl",    "NumberSign",
                                            "Dollar",      "Percent",
                                            "Ampersand",   "Apostrophe",
                                            "ParenLeft",   "ParenRight",
                                            "Asterisk",    "Plus",
                                            "Comma",       "Minus",
                                            "Period",      "Slash",
                                            "0",           "1",
                                            "2",           "3",
                                            "4",           "5",
                                            "6",           "7",
                                            "8",           "9",
                                            "Colon",       "Semicolon",
                                            "Less",        "Equal",
                                            "Greater",     "Question",
                                            "At",          "A",
                                            "B",           "C",
                                            "D",           "E",
                                            "F",           "G",
                                            "H",           "I",
                                            "J",           "K",
                                            "L",           "M",
                                            "N",           "O",
                                            "P",           "Q",
                                            "R",           "S",
                                            "T",           "U",
                                            "V",           "W",
                                            "X",           "Y",
                                            "Z",           "BracketLeft",
                                            "Backslash",   "BracketRight",
                                            "AsciiCircum", "Underscore",
                                            "QuoteLeft",   nullptr,
                                            nullptr,       nullptr,
                                            nullptr,       nullptr,
                                            nullptr,       nullptr,
                                            nullptr,       nullptr,
                                            nullptr,       nullptr,
                                            nullptr,       nullptr,
                                            nullptr,       nullptr,
                                            nullptr,       nullptr,
                                            nullptr,       nullptr,
                                            nullptr,       nullptr,
                                            nullptr,       nullptr,
                                            nullptr,       nullptr,
                                            nullptr,       "BraceLeft",
                                            "Bar",         "BraceRight",
                                            "AsciiTilde"};

// Names of the codes from Tab (65537) to PageDown (65555).
const char* const kSpecialKeyNames[19] = {"Tab",    "Backtab", "Backspace", "Return",  "Enter",
                                          "Insert", "Delete",  "Pause",     "Print",   "SysReq",
                                          "Clear",  "Home",    "End",       "Left",    "Up",
                                          "Right",  "Down",    "PageUp",    "PageDown"};

// Full names ("eKey" + name), built once.
struct KeyNameTable {
    // A code without a name leaves its slot an empty string, which fullKeyName turns into null.
    std::string printable[95];
    std::string special[19];
    std::string function[24];
    KeyNameTable() {
        // Null entries have to be skipped, because adding a null character pointer to a
        // std::string is undefined.
        for (int i = 0; i < 95; ++i)
            if (kPrintableKeyNames[i])
                printable[i] = std::string("eKey") + kPrintableKeyNames[i];
        for (int i = 0; i < 19; ++i)
            special[i] = std::string("eKey") + kSpecialKeyNames[i];
        // Index 0 gives "eKeyF1" and index 23 "eKeyF24".
        for (int i = 0; i < 24; ++i)
            function[i] = "eKeyF" + std::to_string(i + 1);
    }
};

// The table is built by the first call and not changed afterwards, so the character pointers that
// fullKeyName takes from it stay valid until the program ends.
const KeyNameTable& keyNameTable() {
    static const KeyNameTable table;
    return table;
}

// Finds the range that holds the code and subtracts the range's first code. For example, 65 reads
// printable[33], "eKeyA", and 65556 reads function[0], "eKeyF1".
const char* fullKeyName(int code) {
    const KeyNameTable& t = keyNameTable();
    if (code == Key::None)
        return "eKeyNone";
    if (code == Key::Unknown)
        return "eKeyUnknown";
    // The codes 97-122 pass this test but meet an empty slot, hence the second check.
    if (code >= 32 && code <= 126)
        return t.printable[code - 32].empty() ? nullptr : t.printable[code - 32].c_str();
    if (code >= Key::Tab && code <= Key::PageDown)
        return t.special[code - Key::Tab].c_str();
    if (code >= Key::F1 && code <= Key::F24)
        return t.function[code - Key::F1].c_str();
    // Escape ends up here: its code 65536 lies just below Tab.
    return nullptr;
}

std::string lowerKeyText(const char* text) {
    std::string lower(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which bytes above 127 would give where char is signed.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

} // namespace

// The short form is the same stored string entered 4 characters later, past "eKey": "eKeyF1"
// becomes "F1". Nothing is allocated, and a null name stays null.
const char* keyName(int code, bool shortName) {
    const char* name = fullKeyName(code);
    return name && shortName ? name + 4 : name;
}

// Lowers the text once, then tries a single character, the two special spellings, the printable
// names, the special names and the function keys, in that order.
int keyFromName(const char* text) {
    if (!text || !*text)
        return -1;
    const std::string lower = lowerKeyText(text);
    // A punctuation character (or the space) written as itself.
    if (lower.size() == 1) {
        // Letters and digits are left to the name table below. An "a" must give the capital's code
        // 65, not its own 97, and "1" matches the entry "1" at index 17, code 49.
        const unsigned char c = static_cast<unsigned char>(lower[0]);
        if (c >= 32 && c <= 126 && !std::isalnum(c))
            return c;
    }
    // Escape has no entry in the name tables, so it is matched here.
    if (lower == "escape")
        return Key::Escape;
    // "del" is the spelling keyText produces for this key; "delete" is found through the special
    // names.
    if (lower == "del")
        return Key::Delete;
    // The null test comes first because lowerKeyText builds a string from its argument and must
    // not get null.
    for (int code = 32; code <= 126; ++code) {
        const char* name = kPrintableKeyNames[code - 32];
        if (name && lower == lowerKeyText(name))
            return code;
    }
    // "pagedown" matches at i = 18, giving 65537 + 18 = 65555.
    for (int i = 0; i < 19; ++i) {
        if (lower == lowerKeyText(kSpecialKeyNames[i]))
            return Key::Tab + i;
    }
    // "f12" matches at i = 11, giving 65556 + 11 = 65567. A lone "f" has already been answered as
    // the letter, code 70.
    for (int i = 0; i < 24; ++i) {
        if (lower == "f" + std::to_string(i + 1))
            return Key::F1 + i;
    }
    // "none", "unknown" and names that carry the "eKey" prefix end here too. The value equals
    // Key::Unknown.
    return -1;
}

ktString::IString keyText(int code, bool lowerCase) {
    if (code >= 32 && code <= 126) {
        char16_t c = static_cast<char16_t>(code);
        // Only capitals move, as in 'A' 65 to 'a' 97; digits and punctuation stay as they are.
        if (lowerCase && c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        const char16_t text[2] = {c, 0};
        return ktString::IString(text);
    }
    if (code == Key::Delete)
        return ktString::IString(u"Del");
    // 65567 gives 65567 - 65556 + 1 = 12, so "F12".
    if (code >= Key::F1 && code <= Key::F24)
        return ktString::IString(("F" + std::to_string(code - Key::F1 + 1)).c_str(), ktString::UTF8);
    return ktString::IString();
}

// Wider than the range keyText writes as characters: 1-31 and 127 count too. None (0), Unknown
// (-1) and the codes from 65536 on do not.
bool isPrintableKey(int code) {
    return code > 0 && code < 128;
}

char16_t shiftedPartner(char16_t character) {
    // The pairs of the US layout, each key's plain character beside its
    // shifted one.
    static constexpr char16_t kPairs[][2] = {
        {u'1', u'!'}, {u'2', u'@'}, {u'3', u'#'},  {u'4', u'$'}, {u'5', u'%'}, {u'6', u'^'},
        {u'7', u'&'}, {u'8', u'*'}, {u'9', u'('},  {u'0', u')'}, {u'-', u'_'}, {u'=', u'+'},
        {u'[', u'{'}, {u']', u'}'}, {u'\\', u'|'}, {u';', u':'}, {u'\'', u'"'}, {u',', u'<'},
        {u'.', u'>'}, {u'/', u'?'}, {u'`', u'~'},
    };
    // Each character occurs in one pair only, so the search order does not matter and a second
    // call leads back to the start: '1' to '!' to '1'. Letters are in no pair and come back
    // unchanged.
    for (const auto& pair : kPairs) {
        if (character == pair[0])
            return pair[1];
        if (character == pair[1])
            return pair[0];
    }
    return character;
}

// The repeat count is kept in 8 bits, so only 0 to 255 are stored unchanged.
KeyEvent::KeyEvent(bool press, const ktString::IString& text, int key, int modifierKey,
                   int modifiers, int repeat)
    : InputEvent(modifiers), text_(text), key_(key), modifierKey_(modifierKey), press_(press),
      repeat_(static_cast<uint8_t>(repeat)) {}

KeyEvent::~KeyEvent() = default;

bool KeyEvent::accept(Handler& handler) {
    return handler.handleKey(*this);
}

// Empty text has its own line, as there is no first character to print. A missing name is replaced
// by "(null)", because passing a null pointer for %s is undefined; Escape is logged that way, with
// 65536 beside it.
void KeyEvent::dump(int) const {
    const char* name = keyName(key_, false);
    if (text_.isEmpty()) {
        ktLog::log(
            kEventLogChannel,
            "KeyEvent: press %s repeat %d text <none> name %s (%d) modifier %d modifiers %d\n",
            press_ ? "true" : "false", int(repeat_), name ? name : "(null)", key_, modifierKey_,
            modifiers());
        return;
    }
    ktLog::log(
        kEventLogChannel,
        "KeyEvent: press %s repeat %d text '%s' (%d) name %s (%d) modifier %d modifiers %d\n",
        press_ ? "true" : "false", int(repeat_), text_.asUTF8(), int(text_.charAt(0)),
        name ? name : "(null)", key_, modifierKey_, modifiers());
}

} // namespace ktUI
