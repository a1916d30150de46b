/*
 * Replaces one text object by another through editTextLayer, and carries both as RTF strings in
 * the parameters. The hooks do the conversion each way, called by writeText for saving and by
 * readText for loading.
 */
#include "Application/Actions/TpEditTextLayerAction.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/TpEditTextLayerCommand.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Layers/LayerTextObj.h"

using namespace TpActionParameters;

namespace {

void writeText(ktDictionary& parameters, const char16_t* key, LayerTextObj* text) {
    ktString::IString rtf;
    const TpActionHooks& hooks = actionHooks();
    // A failed conversion may have left part of its output in rtf, so it is reset; a null text or
    // a missing hook also writes the fresh string.
    if (text && hooks.textObjectToRtf && !hooks.textObjectToRtf(text, rtf))
        rtf = ktString::IString();
    writeString(parameters, key, rtf);
}

void readText(const ktDictionary& parameters, const char16_t* key,
              ResourceRef<LayerTextObj>& text) {
    ktString::IString rtf;
    readString(parameters, key, rtf);
    const TpActionHooks& hooks = actionHooks();
    // Assigned in every case: without the hook the reference becomes null and the earlier text is
    // let go.
    text =
        ResourceRef<LayerTextObj>(hooks.textObjectFromRtf ? hooks.textObjectFromRtf(rtf) : nullptr);
}

} // namespace

TpEditTextLayerAction::TpEditTextLayerAction() = default;
TpEditTextLayerAction::TpEditTextLayerAction(LayerTextObj* before, LayerTextObj* after)
    : oldText(before), newText(after) {}
TpEditTextLayerAction::~TpEditTextLayerAction() = default;

bool TpEditTextLayerAction::perform() {
    (void)editTextLayer(oldText.get(), newText.get());
    return true;
}

ktDictionary* TpEditTextLayerAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    // The old text is saved as well because perform hands both sides to editTextLayer.
    writeText(*parameters, u"oldText", oldText.get());
    writeText(*parameters, u"newText", newText.get());
    return parameters;
}

void TpEditTextLayerAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    readText(*parameters, u"oldText", oldText);
    readText(*parameters, u"newText", newText);
}
