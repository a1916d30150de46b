/*
 * Runs a flip through flipImage, using two flags that say which way and how much to flip, and
 * carries those flags through a recording.
 */
#include "Application/Actions/TpFlipAction.h"

#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/TpCanvasOperations.h"

using namespace TpActionParameters;

TpFlipAction::TpFlipAction() = default;
TpFlipAction::TpFlipAction(bool vertical, bool layerOnly)
    : flipVertical(vertical), flipLayerOnly(layerOnly) {}
TpFlipAction::~TpFlipAction() = default;

bool TpFlipAction::perform() {
    (void)flipImage(flipVertical, flipLayerOnly);
    return true;
}

ktDictionary* TpFlipAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeBool(*parameters, u"flipVertical", flipVertical);
    writeBool(*parameters, u"flipLayerOnly", flipLayerOnly);
    return parameters;
}

void TpFlipAction::setParameters(ktDictionary* parameters) {
    // The base reads its part first. A flag whose key is missing keeps its present value, so a
    // fresh action stays vertical and on the whole image.
    ktAction::setParameters(parameters);
    (void)readBool(*parameters, u"flipVertical", flipVertical);
    (void)readBool(*parameters, u"flipLayerOnly", flipLayerOnly);
}
