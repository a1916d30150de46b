/*
 * Prints a select event under its own name; storing and reading its values is inherited unchanged
 * from the base event.
 */
#include "Application/Actions/TpSelectEvent.h"

#include "Components/Base/OS/ktDebugOutput.h"

TpSelectEvent::~TpSelectEvent() = default;

void TpSelectEvent::print(ktDebugTools::ktDebugOutput& output) const {
    output.print("\tTpSelectEvent(TpSimpleFloatEvent) {char TpSimpleFloatEvent::type = %d, float "
                 "TpSimpleFloatEvent::x = %f, float TpSimpleFloatEvent::y = %f}\n",
                 type(), static_cast<double>(x()), static_cast<double>(y()));
}
