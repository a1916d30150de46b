/*
 * Asks the brush tool, through a hook, to change to the eraser or back, and records which of the
 * two was asked for.
 */
#include "Application/Actions/TpFlipBrushAction.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpActionParameters.h"

using namespace TpActionParameters;

TpFlipBrushAction::TpFlipBrushAction() = default;
TpFlipBrushAction::TpFlipBrushAction(bool toEraser) : flipToEraser(toEraser) {}
TpFlipBrushAction::~TpFlipBrushAction() = default;

bool TpFlipBrushAction::perform() {
    // The hook may be unset; the switch is then skipped and the action still counts as performed.
    if (actionHooks().flipBrush)
        actionHooks().flipBrush(flipToEraser);
    return true;
}

ktDictionary* TpFlipBrushAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeBool(*parameters, u"flipToEraser", flipToEraser);
    return parameters;
}

void TpFlipBrushAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    (void)readBool(*parameters, u"flipToEraser", flipToEraser);
}
