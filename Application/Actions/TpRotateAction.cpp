/*
 * Runs a canvas turn through rotateCanvas and keeps its direction as the action's one parameter.
 * The same key is used for writing and reading, so a recorded turn replays in its own direction.
 */
#include "Application/Actions/TpRotateAction.h"

#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/TpCanvasOperations.h"

using namespace TpActionParameters;

TpRotateAction::TpRotateAction() = default;
TpRotateAction::TpRotateAction(bool right) : rotateRight(right) {}
TpRotateAction::~TpRotateAction() = default;

bool TpRotateAction::perform() {
    (void)rotateCanvas(rotateRight);
    // True does not depend on what rotateCanvas answered.
    return true;
}

ktDictionary* TpRotateAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeBool(*parameters, u"rotateRight", rotateRight);
    return parameters;
}

void TpRotateAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    (void)readBool(*parameters, u"rotateRight", rotateRight);
}
