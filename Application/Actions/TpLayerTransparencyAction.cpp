/*
 * Checks the wanted opacity and passes it, with the old one and the layer position, to
 * setLayerTransparency. The old value comes from the caller or the parameters and is not read from
 * the layer, so undo is only as right as the value supplied.
 */
#include "Application/Actions/TpLayerTransparencyAction.h"

#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/TpLayerTransparencyCommand.h"

using namespace TpActionParameters;

TpLayerTransparencyAction::TpLayerTransparencyAction() = default;
TpLayerTransparencyAction::TpLayerTransparencyAction(float t, float old, int32_t index)
    : transparency(t), oldTransparency(old), layerIndex(index) {}
TpLayerTransparencyAction::~TpLayerTransparencyAction() = default;

bool TpLayerTransparencyAction::perform() {
    // Written as a negated range test so that NaN is refused as well, since its comparisons are
    // false. The default of -1 is refused too, so transparency must be set before perform; 0 and 1
    // themselves pass.
    if (!(transparency >= 0.0f && transparency <= 1.0f))
        return false;
    (void)setLayerTransparency(transparency, oldTransparency, layerIndex, nullptr, false);
    return true;
}

ktDictionary* TpLayerTransparencyAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeFloat(*parameters, u"transparency", transparency);
    writeFloat(*parameters, u"oldTransparency", oldTransparency);
    writeInt(*parameters, u"layerIndex", layerIndex);
    return parameters;
}

void TpLayerTransparencyAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    (void)readFloat(*parameters, u"transparency", transparency);
    (void)readFloat(*parameters, u"oldTransparency", oldTransparency);
    (void)readInt(*parameters, u"layerIndex", layerIndex);
}
