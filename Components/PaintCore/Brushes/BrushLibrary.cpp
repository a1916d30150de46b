#include "Components/PaintCore/Brushes/BrushLibrary.h"

#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/PaintOps/BrushResourceHooks.h"

void installBrushLibrary() {
    BrushResourceHooks hooks;
    hooks.refStamp = [](Stamp* stamp) { stamp->ref(); };
    hooks.unrefStamp = [](Stamp* stamp) { stamp->unref(); };
    hooks.pendingOpacityValid = [](const Stamp* stamp) { return stamp->pendingOpacityValid(); };
    hooks.pendingOpacity = [](const Stamp* stamp) { return stamp->pendingOpacity(); };
    hooks.resetTransform = [](Stamp* stamp) { stamp->resetTransform(); };
    hooks.refPaintSource = [](ImagePaintObj* source) { source->ref(); };
    hooks.unrefPaintSource = [](ImagePaintObj* source) { source->unref(); };
    hooks.stampRadius = [](const Stamp* stamp) { return stamp->radius(); };
    hooks.stampSourceMode = [](const Stamp* stamp) { return int(stamp->sourceMode()); };
    hooks.paintSourceImage = [](const Stamp* stamp) -> ilImage* {
        return stamp->paintSource() ? stamp->paintSource()->imageFor(0, 0) : nullptr;
    };
    hooks.textureSourceImage = [](const Stamp* stamp) -> ilImage* {
        return stamp->textureSource() ? stamp->textureSource()->imageFor(0, 0) : nullptr;
    };
    installBrushResourceHooks(hooks);
}
