#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/UI/ktUIInputEvent.h"

#include <cstdint>

namespace ktUI {

/// Key codes: the printable keys by their ASCII codes 32-126 (letters by
/// their capitals, so 97-122 are unused), the others from 65536.
struct Key {
    enum : int {
        None = 0,
        Unknown = -1,
        Space = 32,
        Escape = 65536,
        Tab,
        Backtab,
        Backspace,
        Return,
        Enter,
        Insert,
        Delete,
        Pause,
        Print,
        SysReq,
        Clear,
        Home,
        End,
        Left,
        Up,
        Right,
        Down,
        PageUp,
        PageDown,
        F1,
        F24 = F1 + 23,
    };
};

/// The key's name ("eKeyF1"), or without the "eKey" prefix when short is
/// set ("F1"); null for a code without a name (Escape has none).
const char* keyName(int code, bool shortName);
/// The code of a key spelled in any case: a name without its prefix
/// ("f1", "pagedown", "del" for Delete, "escape") or a punctuation
/// character as itself; -1 for anything else.
int keyFromName(const char* text);
/// The text a shortcut shows for the key: the character itself for the
/// printable codes 32-126 (letters in lower case when asked), "Del" for
/// Delete, "F1" to "F24"; empty for every other code.
ktString::IString keyText(int code, bool lowerCase);
/// 0 < code < 128: the key types a character.
bool isPrintableKey(int code);
/// The other character of the same key on a US keyboard ('1' and '!',
/// '/' and '?', '`' and '~', ...); any other character comes back as it is.
char16_t shiftedPartner(char16_t character);

/// A key press or release: the text it produced (may be empty), its code,
/// the modifier key it concerns (0 when none) and the auto-repeat count.
class KeyEvent : public InputEvent {
public:
    KeyEvent(bool press, const ktString::IString& text, int key, int modifierKey, int modifiers,
             int repeat);
    ~KeyEvent() override;

    /// The handler's handleKey.
    bool accept(Handler& handler) override;
    /// "KeyEvent: press p repeat r text 't' (first unit) name n (code)
    /// modifier k modifiers m", or "text <none>" without text.
    void dump(int level) const override;

    bool isPress() const { return press_; }
    const ktString::IString& text() const { return text_; }
    int key() const { return key_; }
    int modifierKey() const { return modifierKey_; }
    int repeat() const { return repeat_; }

private:
    ktString::IString text_;
    int key_;
    int modifierKey_;
    bool press_;
    uint8_t repeat_;
};

} // namespace ktUI
