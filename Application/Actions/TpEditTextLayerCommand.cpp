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
    // A longer or shorter text draws a wider or narrower block: the layer
    // is placed again so that the block stays centred on the text's
    // position, on the way there and on the way back alike. A text that
    // carries no block size (one read from a recording's rich text) has no
    // placement of its own and is drawn where the layer is.
    if (text && text->pixelOffsetX > 0 && text->pixelOffsetY > 0 && hooks.placeCurrentTextLayer)
        hooks.placeCurrentTextLayer();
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
