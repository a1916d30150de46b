/*
 * Switches the visibility of one layer and, when showing, may first raise the opacity of the
 * current layer, which can be a different one. doIt notes in opacityRaised_ whether it did so, and
 * undoIt lowers the opacity only in that case. Both then refresh the layer interface, and
 * hideLayer wraps the command in an undo group of its own.
 */
#include "Application/Actions/TpHideLayerCommand.h"

#include "Application/Actions/TpLayerInterface.h"
#include "Application/Actions/TpUndoBridge.h"

#include "Components/PaintCore/Manager/PaintManager.h"

namespace {

constexpr int32_t kCurrentStack = PaintManager::kCurrent;
// The visibility change of the layer alone (not of the layers tied to it).
constexpr int32_t kThisLayer = 1;

} // namespace

TpHideLayerCommand::TpHideLayerCommand(ktUndo::Group* group, bool hide, int32_t position)
    : ktUndo::Command(group, nullptr), hide_(hide), position_(position) {}

TpHideLayerCommand::~TpHideLayerCommand() = default;

bool TpHideLayerCommand::doIt() {
    PaintManager& paint = thePaintManager();
    const int32_t current = paint.getCurrentLayerIndex(kCurrentStack);
    // The opacity tested is that of the current layer, not of the layer at position_. Only exactly
    // 0 counts, so a layer at 0.01 keeps its opacity.
    if (!hide_ && paint.getLayerOpacity(current, kCurrentStack) == 0.0f) {
        paint.setLayerOpacity(1.0f, current, kCurrentStack);
        opacityRaised_ = true;
    }
    paint.setLayerVisible(!hide_, position_, kCurrentStack, kThisLayer);
    refreshLayerInterface();
    return true;
}

bool TpHideLayerCommand::undoIt() {
    PaintManager& paint = thePaintManager();
    if (opacityRaised_) {
        paint.setLayerOpacity(0.0f, paint.getCurrentLayerIndex(kCurrentStack), kCurrentStack);
        // Clearing the flag lets a later redo decide again from the opacity it then finds.
        opacityRaised_ = false;
    }
    paint.setLayerVisible(hide_, position_, kCurrentStack, kThisLayer);
    refreshLayerInterface();
    return true;
}

bool hideLayer(bool hide, int32_t position) {
    return runNewCommand<TpHideLayerCommand>(newUndoGroup("HideLayer"), hide, position);
}
