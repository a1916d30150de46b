#include "Application/Actions/TpEditTextLayerCommand.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpUndoBridge.h"

#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/PaintCore/Layers/LayerTextObj.h"

TpEditTextLayerCommand::TpEditTextLayerCommand(ktUndo::Group* group, LayerTextObj* oldText,
                                               LayerTextObj* newText)
    : ktUndo::Command(group, nullptr), oldText_(oldText), newText_(newText) {}

TpEditTextLayerCommand::~TpEditTextLayerCommand() = default;

bool TpEditTextLayerCommand::show(LayerTextObj* text) {
    const TpActionHooks& hooks = actionHooks();
    if (hooks.setCurrentTextObject)
        hooks.setCurrentTextObject(text);
    if (hooks.rasterizeCurrentTextLayer)
        hooks.rasterizeCurrentTextLayer();
    return true;
}

bool TpEditTextLayerCommand::doIt() {
    return show(newText_.get());
}

bool TpEditTextLayerCommand::undoIt() {
    return show(oldText_.get());
}

bool editTextLayer(LayerTextObj* oldText, LayerTextObj* newText) {
    ktWaitCursor wait;
    return runNewCommand<TpEditTextLayerCommand>(newUndoGroup("EditTextLayerCommand"), oldText,
                                                 newText);
}
