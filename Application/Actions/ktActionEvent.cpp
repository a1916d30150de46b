/*
 * Supplies the defaults for events without printable or stored values, and a number reader that
 * tolerates null.
 */
#include "Application/Actions/ktActionEvent.h"

#include "Components/Base/Values/ktNumberValue.h"

ktActionEvent::~ktActionEvent() = default;

void ktActionEvent::print(ktDebugTools::ktDebugOutput&) const {}

ktDictionary* ktActionEvent::getValues() const {
    return nullptr;
}

void ktActionEvent::setValues(ktDictionary*) {}

bool readNumberAsFloat(const ktNumberValue* value, float& out) {
    // Leaves out untouched, so the caller's earlier value survives.
    if (!value)
        return false;
    out = value->asFloat();
    return true;
}
