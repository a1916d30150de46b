// The paint manager's entries into paint undo.
#include "Components/PaintCore/Manager/PaintManager.h"

PntUndoOper* PaintManager::recordLayerStackUndo(int32_t handle, bool) {
    LayerStack* s = resolveStack(&handle);
    if (!s)
        return nullptr;
    // FIXME: the layer-stack record joins with the paint undo records.
    return nullptr;
}
