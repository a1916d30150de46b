/*
 * Redoes and undoes a text transform by making the new or old text frame current and rebuilding
 * the text layer from it. Both directions run through show, which works on the current layer and
 * therefore selects the right one first.
 */
#include "Application/Actions/TpTransformTextCommand.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpUndoBridge.h"

#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/Base/Utility/ktUndoManager.h"
#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/PaintCore/Manager/PaintManager.h"

TpTransformTextCommand::TpTransformTextCommand(ktUndo::Group* group, LayerTextObj* oldFrame,
                                               LayerTextObj* newFrame, int32_t layerPosition)
    : ktUndo::Command(group, nullptr), oldFrame_(oldFrame), newFrame_(newFrame),
      layerPosition_(layerPosition) {}

TpTransformTextCommand::~TpTransformTextCommand() = default;

bool TpTransformTextCommand::show(LayerTextObj* frame) const {
    const TpActionHooks& hooks = actionHooks();
    PaintManager& paint = thePaintManager();
    // A position of 0 or less means stay on the current layer. With position 3 and layer 1
    // current, layer 3 is selected and the enabled layer displays are updated; if 3 is already
    // current, both are skipped.
    if (layerPosition_ > 0 &&
        paint.getCurrentLayerIndex(PaintManager::kCurrent) != layerPosition_) {
        (void)paint.setCurrentLayer(layerPosition_, PaintManager::kCurrent, false, true);
        if (hooks.isPaletteUIEnabled && hooks.isPaletteUIEnabled() && hooks.refreshLayersEditor)
            hooks.refreshLayersEditor();
        if (hooks.isPaneUIEnabled && hooks.isPaneUIEnabled() && hooks.setLayerPaneCurrent)
            hooks.setLayerPaneCurrent(layerPosition_);
    }
    // The order matters: the frame must be current before it is updated, placed and rasterized,
    // and the redraw comes last to show the result. Unset hooks are skipped.
    if (hooks.setCurrentTextObject)
        hooks.setCurrentTextObject(frame);
    if (hooks.updateTextFrame)
        hooks.updateTextFrame();
    if (hooks.placeCurrentTextLayer)
        hooks.placeCurrentTextLayer();
    if (hooks.rasterizeCurrentTextLayer)
        hooks.rasterizeCurrentTextLayer();
    paint.redrawCurrentStack();
    return true;
}

bool TpTransformTextCommand::doIt() {
    return show(newFrame_.get());
}

bool TpTransformTextCommand::undoIt() {
    return show(oldFrame_.get());
}

bool makeTransformTextCommand(LayerTextObj* oldFrame, LayerTextObj* newFrame) {
    ktWaitCursor wait;
    // Leaves before the document is marked modified, as no step can be recorded without a manager.
    if (!ktUndo::Manager::instance())
        return false;
    if (actionHooks().setDocumentModified)
        actionHooks().setDocumentModified(true);
    PaintManager& paint = thePaintManager();
    // The stack is tested before its layer index is asked for; without one, 0 tells show not to
    // switch layers.
    const int32_t position =
        paint.getCurrentStack() ? paint.getCurrentLayerIndex(PaintManager::kCurrent) : 0;
    return runNewCommand<TpTransformTextCommand>(newUndoGroup("TransformTextCommand"), oldFrame,
                                                 newFrame, position);
}
