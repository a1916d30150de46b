/*
 * Sets one layer's opacity, with doIt and undoIt sharing a single path that differs only in the
 * value passed. The position is looked up in the stack that is current at the time of the call.
 * setLayerTransparency builds the command and runs it.
 */
#include "Application/Actions/TpLayerTransparencyCommand.h"

#include "Application/Actions/TpLayerInterface.h"
#include "Application/Actions/TpUndoBridge.h"

#include "Components/PaintCore/Manager/PaintManager.h"

TpLayerTransparencyCommand::TpLayerTransparencyCommand(ktUndo::Group* group, float newOpacity,
                                                       float oldOpacity, int32_t position,
                                                       bool flag)
    : ktUndo::Command(group, nullptr), newOpacity_(newOpacity), oldOpacity_(oldOpacity),
      position_(position), flag_(flag) {}

TpLayerTransparencyCommand::~TpLayerTransparencyCommand() = default;

bool TpLayerTransparencyCommand::set(float opacity) {
    thePaintManager().setLayerOpacity(opacity, position_, PaintManager::kCurrent);
    refreshLayerInterface();
    return true;
}

bool TpLayerTransparencyCommand::doIt() {
    return set(newOpacity_);
}

bool TpLayerTransparencyCommand::undoIt() {
    return set(oldOpacity_);
}

bool setLayerTransparency(float newOpacity, float oldOpacity, int32_t position,
                          ktUndo::Group* group, bool flag) {
    // This test comes before newUndoGroup so that no group is made for a change from, say, 0.5 to
    // 0.5. The comparison is exact, so the smallest difference still makes a step.
    if (newOpacity == oldOpacity)
        return false;
    // A caller that passes its own group has the command built into that one instead.
    if (!group)
        group = newUndoGroup("LayerTransparency");
    return runNewCommand<TpLayerTransparencyCommand>(group, newOpacity, oldOpacity, position, flag);
}
