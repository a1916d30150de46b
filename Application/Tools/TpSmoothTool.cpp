/*
 * Switches the steady-stroke setting on at activation and off at deactivation through an optional
 * service; without that service only the tool's active state and its buttons change.
 */
#include "Application/Tools/TpSmoothTool.h"

#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

namespace {

void setSteadyStroke(bool on) {
    if (toolServices().setSteadyStroke)
        toolServices().setSteadyStroke(on);
}

} // namespace

TpSmoothTool::TpSmoothTool(TpSketchToolManager* manager) : TpTool(manager) {}

bool TpSmoothTool::activate() {
    setSteadyStroke(true);
    setActive();
    updateToolUI(true);
    return true;
}

bool TpSmoothTool::deactivate() {
    setSteadyStroke(false);
    setInactive();
    updateToolUI(false);
    return true;
}
