/*
 * Names a single modifier value; a combination such as Shift with Ctrl, 3, matches no case and
 * gives null.
 */
#include "Components/UI/ktUIInputEvent.h"

namespace ktUI {

const char* modifierName(int modifier) {
    switch (modifier) {
    case Modifier::None:
        return "None";
    case Modifier::Shift:
        return "Shift";
    case Modifier::Ctrl:
        return "Ctrl";
    case Modifier::Alt:
        return "Alt";
    case Modifier::Meta:
        return "Meta";
    default:
        return nullptr;
    }
}

InputEvent::~InputEvent() = default;

} // namespace ktUI
