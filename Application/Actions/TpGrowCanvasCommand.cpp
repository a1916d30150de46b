/*
 * Applies and reverts a change of canvas box by resizing the canvas and shifting the stack origin
 * by the difference between the two boxes. doIt keeps the view transform it finds, and undoIt
 * hands that same transform back after the shift and the resize have been reversed. Both
 * directions end by announcing the change through an optional hook.
 */
#include "Application/Actions/TpGrowCanvasCommand.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpCanvasCommands.h"
#include "Application/Actions/TpCanvasOperations.h"

#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/PaintCore/Manager/PaintManager.h"

namespace {

void canvasChanged() {
    if (actionHooks().emitCanvasChanged)
        actionHooks().emitCanvasChanged();
}

} // namespace

TpGrowCanvasCommand::TpGrowCanvasCommand(ktUndo::Group* group, const ImageBox& oldBox,
                                         const ImageBox& newBox)
    : TpCropCommand(group, nullptr, oldBox, newBox, true) {
    savedTransform_.reset();
}

TpGrowCanvasCommand::~TpGrowCanvasCommand() = default;

bool TpGrowCanvasCommand::doIt() {
    ktWaitCursor wait;
    PaintManager& paint = thePaintManager();
    // The transform is read before the resize and the switch to actual size, since undo needs the
    // one shown until then. Each redo reads it afresh.
    if (const CanvasTransform* shown = paint.getStackTransform(PaintManager::kCurrent))
        savedTransform_ = *shown;
    resizeCanvas(newBox().nx, newBox().ny);
    shiftStackOrigin(newBox().x - oldBox().x, newBox().y - oldBox().y);
    if (actionHooks().actualSize)
        actionHooks().actualSize(false);
    canvasChanged();
    paint.addDirtyRegion(newBox(), PaintManager::kCurrent);
    paint.redrawCurrentStack();
    return true;
}

bool TpGrowCanvasCommand::undoIt() {
    // This is the exact negative of the shift in doIt: a y origin going from 0 to -600 shifts by
    // -600 there and by 600 here.
    shiftStackOrigin(oldBox().x - newBox().x, oldBox().y - newBox().y);
    resizeCanvas(oldBox().nx, oldBox().ny);
    thePaintManager().setStackTransform(savedTransform_, PaintManager::kCurrent);
    if (actionHooks().refitView)
        actionHooks().refitView();
    canvasChanged();
    return true;
}
