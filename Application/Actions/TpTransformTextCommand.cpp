#include "Application/Actions/TpTransformTextCommand.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpUndoBridge.h"

#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/Base/Utility/ktUndoManager.h"
#include "Components/PaintCore/Layers/LayerTextObj.h"

TpTransformTextCommand::TpTransformTextCommand(ktUndo::Group* group, LayerTextObj* oldFrame,
                                               LayerTextObj* newFrame)
    : ktUndo::Command(group, nullptr), oldFrame_(oldFrame), newFrame_(newFrame) {}

TpTransformTextCommand::~TpTransformTextCommand() = default;

bool TpTransformTextCommand::show(LayerTextObj* frame) {
    const TpActionHooks& hooks = actionHooks();
    if (hooks.setCurrentTextObject)
        hooks.setCurrentTextObject(frame);
    if (hooks.updateTextFrame)
        hooks.updateTextFrame();
    if (hooks.rasterizeCurrentTextLayer)
        hooks.rasterizeCurrentTextLayer();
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
    if (!ktUndo::Manager::instance())
        return false;
    if (actionHooks().setDocumentModified)
        actionHooks().setDocumentModified(true);
    return runNewCommand<TpTransformTextCommand>(newUndoGroup("TransformTextCommand"), oldFrame,
                                                 newFrame);
}
