/*
 * Connects the paint operations to the stamp classes of this library through a table of functions.
 * Each entry is a captureless lambda that forwards to a stamp, a paint source, the image cache or
 * a renderer. Entries that create renderers return them as StampImpl pointers, and the stamp image
 * entries later take such a pointer and find out for themselves whether it is a SepILStampImpl.
 */
#include "Components/PaintCore/Brushes/BrushLibrary.h"

#include "Components/PaintCore/Brushes/FeedbackStampImpl.h"
#include "Components/PaintCore/Brushes/ILStampImpl.h"
#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Brushes/SepILStampImpl.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/StampImageCache.h"
#include "Components/PaintCore/PaintOps/BrushResourceHooks.h"
#include "Components/PaintCore/PaintOps/SoftPaintOps.h"

namespace {

// Gives null both for a null renderer and for one of another type, so each caller below must test
// the result before using it.
SepILStampImpl* separate(StampImpl* renderer) {
    return dynamic_cast<SepILStampImpl*>(renderer);
}

} // namespace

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
    // A stamp without a paint source yields null instead of an image, so the caller has to handle
    // null.
    hooks.paintSourceImage = [](const Stamp* stamp) -> ilImage* {
        return stamp->paintSource() ? stamp->paintSource()->imageFor(0, 0) : nullptr;
    };
    hooks.textureSourceImage = [](const Stamp* stamp) -> ilImage* {
        return stamp->textureSource() ? stamp->textureSource()->imageFor(0, 0) : nullptr;
    };
    hooks.clearStampImageCache = [] { stampImageCache().clear(); };
    // The renderer comes from new and nothing here keeps the pointer, so releasing it is up to
    // whoever receives it.
    hooks.createImageRenderer = [](Stamp* stamp, SoftPaintOps* owner) -> StampImpl* {
        return new ILStampImpl(stamp, owner);
    };
    hooks.createSeparateRenderer = [](Stamp* stamp, SoftPaintOps* owner) -> StampImpl* {
        return new SepILStampImpl(stamp, owner);
    };
    hooks.createFeedbackRenderer = [](Stamp* stamp, SoftPaintOps* owner,
                                      StampFeedbackCallback callback) -> StampImpl* {
        return new FeedbackStampImpl(stamp, owner, callback);
    };
    // For a renderer that is not a SepILStampImpl this does nothing and reports nothing.
    hooks.copyStampImage = [](StampImpl* renderer, ilImage* image) {
        if (SepILStampImpl* s = separate(renderer))
            s->copyStampImage(image);
    };
    hooks.getStampImage = [](StampImpl* renderer) -> ilImage* {
        SepILStampImpl* s = separate(renderer);
        return s ? s->stampImage() : nullptr;
    };
    hooks.clearStampImage = [](StampImpl* renderer) {
        if (SepILStampImpl* s = separate(renderer))
            s->clearStampImage();
    };
    hooks.beginSmearStroke = [](StampImpl* renderer) {
        if (SepILStampImpl* s = separate(renderer))
            s->beginSmearStroke();
    };
    // Zero stands for a renderer without a stamp image of this kind, the counterpart of the null
    // from getStampImage.
    hooks.stampImageWidth = [](StampImpl* renderer) {
        SepILStampImpl* s = separate(renderer);
        return s ? int(s->stampImageWidth()) : 0;
    };
    hooks.stampImageHeight = [](StampImpl* renderer) {
        SepILStampImpl* s = separate(renderer);
        return s ? int(s->stampImageHeight()) : 0;
    };
    // Comes last because the table must be filled before it is handed over.
    installBrushResourceHooks(hooks);
}
