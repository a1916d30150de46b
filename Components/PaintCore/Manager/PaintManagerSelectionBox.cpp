// The selection-mask helpers of the paint manager: boxes of the mask
// protected or freed, and the mask's state.
#include "Components/PaintCore/Manager/PaintManager.h"

#include "Components/PaintCore/Layers/Layer.h"

namespace {

bool selectionShown(const LayerStack& s) {
    return s.selectionLayer && s.selectionLayer->maskShown;
}

} // namespace

void PaintManager::fillSelectionBox(int32_t stack, const ImageBox& box) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return;
    s->fillSelectionBox(box, true);
    if (selectionShown(*s) && !box.isEmpty()) {
        s->addDirtyRegion(box);
        s->updateDisplay();
    }
}

void PaintManager::clearSelectionBox(int32_t stack, const ImageBox& box) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return;
    s->fillSelectionBox(box, false);
    if (selectionShown(*s) && !box.isEmpty()) {
        // Freed pixels show the layers under the overlay again (the stack
        // has rebuilt the composite above the current layer).
        s->rebuildBelowComposite();
        s->addDirtyRegion(box);
        s->updateDisplay();
    }
}

void PaintManager::getSelectionMaskState(int32_t stack, bool* empty, ImageBox* bounds) {
    LayerStack* s = resolveStack(&stack);
    if (s) {
        s->getSelectionMaskState(empty, bounds);
        return;
    }
    if (empty)
        *empty = true;
    if (bounds)
        *bounds = ImageBox(0, 0, 0, 0, 0, 0);
}
