/*
 * Passes questions and requests about stamps and paint sources on to one process-wide table of
 * function pointers. Each wrapper checks its object, if it takes one, and its table entry before
 * calling, and otherwise does nothing or answers a neutral value.
 */
#include "Components/PaintCore/PaintOps/BrushResourceHooks.h"

namespace {
// All entries start null, so the wrappers can be called before anything is installed.
BrushResourceHooks gHooks;
} // namespace

int stampSourceIsConstant = 1;

void installBrushResourceHooks(const BrushResourceHooks& hooks) {
    // Copies the table into place, so references handed out earlier see the new entries.
    gHooks = hooks;
}

// Callers using entries directly, such as those that make renderers, must test them for null
// themselves.
const BrushResourceHooks& brushResourceHooks() {
    return gHooks;
}

void refStampResource(Stamp* stamp) {
    if (stamp && gHooks.refStamp)
        gHooks.refStamp(stamp);
}

void unrefStampResource(Stamp* stamp) {
    if (stamp && gHooks.unrefStamp)
        gHooks.unrefStamp(stamp);
}

bool stampHasPendingOpacity(const Stamp* stamp) {
    return stamp && gHooks.pendingOpacityValid && gHooks.pendingOpacityValid(stamp);
}

float stampPendingOpacity(const Stamp* stamp) {
    // 1 is neutral for an opacity.
    return stamp && gHooks.pendingOpacity ? gHooks.pendingOpacity(stamp) : 1.0f;
}

void resetStampTransform(Stamp* stamp) {
    if (stamp && gHooks.resetTransform)
        gHooks.resetTransform(stamp);
}

void clearStampImageCache() {
    if (gHooks.clearStampImageCache)
        gHooks.clearStampImageCache();
}

void refPaintSourceResource(ImagePaintObj* source) {
    if (source && gHooks.refPaintSource)
        gHooks.refPaintSource(source);
}

void unrefPaintSourceResource(ImagePaintObj* source) {
    if (source && gHooks.unrefPaintSource)
        gHooks.unrefPaintSource(source);
}

float stampRadius(const Stamp* stamp) {
    return stamp && gHooks.stampRadius ? gHooks.stampRadius(stamp) : 0.0f;
}

int stampSourceMode(const Stamp* stamp) {
    return stamp && gHooks.stampSourceMode ? gHooks.stampSourceMode(stamp) : 0;
}

ilImage* stampPaintSourceImage(const Stamp* stamp) {
    return stamp && gHooks.paintSourceImage ? gHooks.paintSourceImage(stamp) : nullptr;
}

ilImage* stampTextureSourceImage(const Stamp* stamp) {
    return stamp && gHooks.textureSourceImage ? gHooks.textureSourceImage(stamp) : nullptr;
}
