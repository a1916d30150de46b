#pragma once

#include "Components/UI/ktUIEvent.h"

namespace ktUI {

/// Modifier keys held with an input event, as bits.
struct Modifier {
    enum : int { None = 0, Shift = 1, Ctrl = 2, Alt = 4, Meta = 8 };
};

/// "None", "Shift", "Ctrl", "Alt" or "Meta" for a single modifier value;
/// null for anything else.
const char* modifierName(int modifier);

/// An event from the keyboard, the pointer or the pen: the modifiers held.
class InputEvent : public Event {
public:
    explicit InputEvent(int modifiers) : modifiers_(modifiers) {}
    ~InputEvent() override;

    /// Writes the event as one line on the general log's event channel
    /// (kEventLogChannel), shown when logging and that channel are on; the
    /// level asks for more detail where the kind has more to say.
    virtual void dump(int level) const = 0;

    int modifiers() const { return modifiers_; }
    bool hasShift() const { return (modifiers_ & Modifier::Shift) != 0; }
    bool hasCtrl() const { return (modifiers_ & Modifier::Ctrl) != 0; }
    bool hasAlt() const { return (modifiers_ & Modifier::Alt) != 0; }
    bool hasMeta() const { return (modifiers_ & Modifier::Meta) != 0; }

private:
    int modifiers_;
};

} // namespace ktUI
