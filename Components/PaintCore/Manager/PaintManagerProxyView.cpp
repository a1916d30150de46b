// Paint-manager operations that work through a stack's proxy mode: the
// brush's hover preview dab, which lives in a proxy of the current layer
// until the next end of a redraw; the checkerboard fill, which ends a proxy
// first; and the flood fill a stack keeps while proxy mode is on.
#include "Components/PaintCore/Manager/PaintManager.h"

#include <algorithm>

#include "Components/PaintCore/Brushes/BrushProfiles.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Manager/PaintManagerPrivate.h"
#include "Components/PaintCore/Manager/PaintManagerStrokePrivate.h"
#include "Components/PaintCore/Pixel/FloatRounding.h"

namespace {

// The box grown by a pixel on each side, and by the filtered edge of the
// reduction too while the view shrinks the canvas.
ImageBox grownForView(const ImageBox& b, const CanvasTransform& view) {
    int32_t grow = 1;
    if (view.sx > 0.0f && view.sx < 1.0f)
        grow += std::min<int32_t>(Pixel::truncateToInt(0.5 / double(view.sx)), 1 << 20);
    return ImageBox(b.x - grow, b.y - grow, b.z, b.nx + 2 * grow, b.ny + 2 * grow, b.nz);
}

} // namespace

void PaintManager::previewDab(float x, float y, float radius, float opacity, float aspect,
                              float rotation) {
    LayerStack* s = currentStack;
    // A dab during a stroke would take the stroke's paint chain and stamp
    // into a proxy that the next redraw throws away with the stroke's pixels.
    if (!s || strokeActive || paintParams.useTargetSource)
        return;
    Layer* layer = s->currentLayer;
    if (!layer || layer->locked || !layer->visible)
        return;
    previewingDab = true;
    if (!(radius >= 1))
        radius = 1;
    aspect = managerpriv::thickEnough(aspect, radius);

    // The dab goes into a proxy of the current layer alone, never into the
    // layer's own images.
    managerpriv::endStackProxy(s);
    s->setPaintToStencil(managerpriv::paintsIntoStencil(shapeModeValue));
    proxyExitPending = false;
    ProxyOptions options;
    options.mode = 1;
    options.arg = 1;
    const int32_t position = s->positionOf(layer);
    s->enterProxy(&options, 1, &position);

    if (PaintOps* ops = s->getPaintOps()) {
        // The host draws the view while the preview shows.
        s->hostDraws = true;
        s->clearDirtyAfterDisplay = true;
        float point[1][2] = {{x, y}};
        s->viewToLayer(&point[0][0], &point[0][1], kCurrent);
        (void)ops->setStamp(nullptr, nullptr);
        if (customProfile)
            stamp->setProfile(customProfile);
        else
            stamp->setProfile(createProfileFromSelection(
                paintParams.profile, (paintParams.radiusMin + paintParams.radiusMax) * 0.5f));
        if (!useFilterPaintSource(s) &&
            (stamp->sourceMode() != 0 || stamp->paintSource() != paintParams.source2))
            usePlainPaintSource();
        stamp->setOpacity(opacity);
        stamp->setRadius(radius);
        stamp->setAspect(aspect);
        stamp->setRotation(rotation);

        ops->resetChangedBounds();
        stamp->setMaxRadius(paintParams.radiusMax + 1);
        (void)ops->setStamp(stamp, nullptr);
        (void)ops->setBlendFunc(1, 7);
        (void)ops->stampPolyline(point, 1, 0);
        (void)ops->setBlendFunc(1, 0);

        // Where the last dab showed is redrawn as well, so that it goes.
        ImageBox box = changedBox(s);
        if (!box.isEmpty()) {
            box.nx += 1;
            box.ny += 1;
        }
        if (!previewDabBox.isEmpty())
            s->addDirtyRegion(grownForView(previewDabBox, s->transform));
        if (!box.isEmpty()) {
            previewDabBox = box;
            s->addDirtyRegion(box);
        }
    }

    restartIdleTimer();
    redrawCurrentStack();
    scheduleProxyExit(kCurrent);
    s->setPaintToStencil(false);
    previewingDab = false;
}

void PaintManager::hidePreviewDab() {
    LayerStack* s = currentStack;
    if (!s || previewDabBox.isEmpty() || strokeActive)
        return;
    managerpriv::endStackProxy(s);
    s->hostDraws = true;
    s->clearDirtyAfterDisplay = true;
    s->addDirtyRegion(grownForView(previewDabBox, s->transform));
    previewDabBox = ImageBox(0, 0, 0, 0, 0, 1);
    redrawCurrentStack();
}

void PaintManager::fillCheckerboard(int32_t size, int32_t stack) {
    managerpriv::endStackProxy(currentStack);
    if (LayerStack* s = resolveStack(&stack))
        s->fillCheckerboard(size);
}

void PaintManager::dropStackAuxObject(int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->dropFillOperation();
}
