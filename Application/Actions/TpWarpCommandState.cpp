/*
 * Snapshots a warp step from the tool's context and later puts it back, selecting the captured
 * layer first.
 */
#include "Application/Actions/TpWarpCommandState.h"

#include "Application/Actions/TpWarpContext.h"

#include "Components/PaintCore/Manager/PaintManager.h"

TpWarpCommandState::TpWarpCommandState() : box_(0, 0, 0, 0, 0, 1) {}

TpWarpCommandState::~TpWarpCommandState() = default;

bool TpWarpCommandState::capture(const TpWarpContext& context) {
    layerPosition_ = thePaintManager().getCurrentLayerIndex(PaintManager::kCurrent);
    image_ = ilImageRef(context.image());
    box_ = context.box();
    // On false the position, image and box have already been replaced, so only a capture that
    // answered true is complete.
    return context.copyMeshTo(mesh_);
}

bool TpWarpCommandState::restore(TpWarpContext& context) const {
    (void)thePaintManager().setCurrentLayer(layerPosition_, PaintManager::kCurrent, true, false);
    context.restore(box_, image_.get(), mesh_);
    return true;
}
