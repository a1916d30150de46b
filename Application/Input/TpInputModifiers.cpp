/*
 * Packs the held state of Shift and Ctrl into a bit mask; GetKeyState answers negative for a key
 * that is down.
 */
#include "Application/Input/TpInputModifiers.h"

#include "Application/Tools/TpPenEvent.h"

#include "Components/Platform/Window/Input.h"

uint32_t currentModifiers() {
    uint32_t modifiers = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        modifiers |= TpPenEvent::ShiftModifier;
    if (GetKeyState(VK_CONTROL) < 0)
        modifiers |= TpPenEvent::ControlModifier;
    return modifiers;
}
