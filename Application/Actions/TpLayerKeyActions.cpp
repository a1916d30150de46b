/*
 * Adds a layer or merges the current one down by calling the paint manager directly, without
 * building a command here. Both actions need a current stack, flush pending paint before they
 * change the layers, and refresh the layer interface only after a change.
 */
#include "Application/Actions/TpLayerKeyActions.h"

#include "Application/Actions/TpLayerInterface.h"

#include "Components/PaintCore/Manager/PaintManager.h"

TpNewLayerAction::TpNewLayerAction() = default;
TpNewLayerAction::~TpNewLayerAction() = default;

bool TpNewLayerAction::perform() {
    PaintManager& paint = thePaintManager();
    if (!paint.getCurrentStack())
        return false;
    paint.flushPendingPaint();
    PaintManager::AddLayerRecord record;
    record.insertPosition = -2; // above the current layer
    // A negative result means failure; 0 and above count as a layer made.
    const bool made = paint.addLayer(record) >= 0;
    if (made)
        refreshLayerInterface();
    return made;
}

TpMergeLayerDownAction::TpMergeLayerDownAction() = default;
TpMergeLayerDownAction::~TpMergeLayerDownAction() = default;

bool TpMergeLayerDownAction::perform() {
    PaintManager& paint = thePaintManager();
    if (!paint.getCurrentStack())
        return false;
    paint.flushPendingPaint();
    const int32_t index = paint.getCurrentLayerIndex(PaintManager::kCurrent);
    // Positions count from 1 at the bottom, so 2 is the lowest that can be merged. Pending paint
    // has already been flushed when this returns false.
    if (index <= 1)
        return false; // nothing below the bottom layer
    paint.mergeLayerDown(paint.getLayerHandle(index, PaintManager::kCurrent));
    refreshLayerInterface();
    return true;
}
