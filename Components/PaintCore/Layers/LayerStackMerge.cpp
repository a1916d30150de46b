// Merging layers into the layer below or into the bottom layer, and
// duplicating the current layer.
#include "Components/PaintCore/Layers/LayerStack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Components/PaintCore/Layers/LayerPaintingPrivate.h"
#include "Components/PaintCore/Layers/LayerStackPrivate.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

using namespace layerpaint;

namespace {

// Below this opacity a layer's opacity is baked before it receives a merge.
constexpr float kOpaqueOpacity = 0.998f;

// Blends a source layer's image (its data box) into the receiver through
// ops, which targets the receiver's colour image and blends "over": the
// source's own blend mode, placed by the two layers' offsets.
void blendInto(PaintOps* ops, Layer* source, ilImage* image, Layer* receiver) {
    if (!image)
        return;
    const ImageBox box = imageDataBounds(image);
    if (box.isEmpty())
        return;
    ops->setBlendMode(source->getBlendMode());
    copyBoxTo(ops, box.x + source->getOffsetX() - receiver->getOffsetX(),
              box.y + source->getOffsetY() - receiver->getOffsetY(), image, box);
    ops->setBlendMode(0);
}

// Prepares a layer to receive a merge: its stencil and opacity go into its
// pixels.
void bakeReceiver(Layer* layer) {
    layer->bakeStencil();
    if (layer->opacity < kOpaqueOpacity)
        layer->bakeOpacity();
}

} // namespace

// ---------------------------------------------------------------------------
// Merges

void LayerStack::mergeLayerDown(LayerHandle upperHandle, LayerHandle lowerHandle, int32_t) {
    endRunningProxy();
    if (upperHandle == -1 || lowerHandle == -1)
        return;
    Layer* upper = findLayerByHandle(upperHandle);
    Layer* lower = findLayerByHandle(lowerHandle);
    const bool bothVisible = upper && lower && upper->visible && lower->visible;
    if (lower) {
        currentLayer = lower;
        lower->visible = true;
        lower->visibilityChange = 1;
        getPaintOps();
    }
    Layer* selection = selectionLayer.get();
    if (!upper || !lower || upper == lower || upper->isShapeLayer() || lower->isShapeLayer() ||
        upper == selection || lower == selection)
        return;

    bakeReceiver(lower);
    trimLayerToCanvas(lower->handle);
    trimLayerToCanvas(upper->handle);
    // Held: the effective image is the process-wide scratch.
    ilImageRef source(upper->isPaintLayer() ? upper->getEffectiveImage(nullptr, false, true)
                                            : upper->colorImage.get());
    // The merge goes through the layer stage, not the masking stage: the
    // merged layer keeps what the two layers show.
    if (layerOps) {
        layerOps->setTarget(lower->colorImage.get(), false, false);
        setOver(layerOps.get());
        blendInto(layerOps.get(), upper, source.get(), lower);
        setCopy(layerOps.get());
    }
    source.reset();
    markLayerChanged(lower);

    if (!upper->isMask)
        while (upper->above && (upper->above->isMask || upper->above->isStencil))
            removeLayer(upper->above);
    unlinkLayer(upper);
    upper->unref();
    if (!lower->isMask)
        while (lower->above && (lower->above->isMask || lower->above->isStencil))
            removeLayer(lower->above);

    currentLayer = lower;
    lower->visible = true;
    lower->visibilityChange = 1;
    getPaintOps();
    rebuildAboveComposite();
    rebuildBelowComposite();
    if (!bothVisible) {
        addDirtyRegion(canvasBounds);
        if (stackHost().redrawViewNow)
            stackHost().redrawViewNow(viewId);
    }
    cachedComposite.reset();
    updateLayerFlags();
    notifyChanged(true);
}

void LayerStack::mergeLayers(bool visibleOnly) {
    endRunningProxy();
    if (!getPaintOps() || !layerOps)
        return;
    Layer* target = bottomLayer;
    if (visibleOnly)
        while (target && !(target->visible && target->isPaintLayer()))
            target = target->above;
    if (!target)
        return;
    currentLayer = target;
    bakeReceiver(target);
    layerOps->setTarget(target->colorImage.get(), false, false);
    setOver(layerOps.get());

    for (Layer* l = target->above; l;) {
        Layer* next = l->above;
        // 3D layers stay; so do hidden and mask layers in a visible merge.
        const bool stays =
            (l->getFlags() & LayerFlags::ThreeD) || (visibleOnly && (!l->visible || l->isMask));
        if (!stays) {
            if (!l->isMask) {
                ilImageRef image(l->getEffectiveImage(nullptr, false, true));
                blendInto(layerOps.get(), l, image.get(), target);
            }
            unlinkLayer(l);
            l->unref();
        }
        l = next;
    }
    markLayerChanged(target);

    hostLayerListChanged(false);
    setCopy(layerOps.get());
    rebuildBelowComposite();
    rebuildAboveComposite();
    currentLayer = target;
    target->visible = true;
    target->visibilityChange = 1;
    updateLayerFlags();
    notifyChanged(true);
    cachedComposite.reset();
    redraw();
    hostStackEdited();
}

// ---------------------------------------------------------------------------
// Duplicate

namespace {

// The first "<name>-<n>" the stack does not use yet, n from 1, each
// candidate fitting a layer name: a name too long for the suffix is
// shortened first, so that the name stored is the one tested.
void uniqueCopyName(const LayerStack& stack, const char* name, char* out, size_t size) {
    const size_t limit = sizeof(Layer::name) - 1;
    for (int32_t n = 1;; ++n) {
        char suffix[16];
        const int32_t digits = std::snprintf(suffix, sizeof suffix, "-%d", n);
        const size_t keep = std::min(std::strlen(name), limit - size_t(digits));
        std::snprintf(out, size, "%.*s%s", int(keep), name, suffix);
        if (stack.isLayerNameUnused(out))
            return;
    }
}

} // namespace

void LayerStack::duplicateCurrentLayer() {
    endRunningProxy();
    Layer* source = currentLayer;
    if (!source || source == selectionLayer.get())
        return;
    cachedComposite.reset();
    trimLayerToCanvas(source->handle);

    int32_t x = 0, y = 0;
    source->getOffsetInt(&x, &y);
    const float opacity = source->opacity;
    const LayerPivot pivot = source->getPivot();
    const bool text = (source->getFlags() & LayerFlags::Text) != 0;
    ResourceRef<LayerTextObj> textObject = source->textObject;
    const int32_t blend = source->getBlendMode();
    char name[sizeof(Layer::name)];
    uniqueCopyName(*this, source->name, name, sizeof name);

    ilImageRef color = source->colorImage;
    ilImageRef stencil = source->stencilImage;
    if (paintMaskImage && color) {
        // Only what the paint mask leaves open is copied.
        ilImageRef masked(new ilSmartImage(color->getFillValue()));
        const ImageBox d = imageDataBounds(color.get());
        if (!d.isEmpty())
            masked->copyRegionFrom(d.x, d.y, 0, d.nx, d.ny, 1, color.get(), d.x, d.y, 0, nullptr,
                                   true);
        ResourceRef<PaintOps> ops(new PaintOps(masked.get(), 1));
        ops->setBlendFunc(Pixel::kBlendZero, Pixel::kBlendOneMinusSrcAlpha);
        ImageBox r = d;
        r.unite(r, imageDataBounds(paintMaskImage.get()));
        r.unite(r, canvasBounds);
        copyBoxTo(ops.get(), r.x, r.y, paintMaskImage.get(), movedBox(r, x, y));
        static_cast<ilSmartImage*>(masked.get())->trimEmptyPages();
        color = masked;
    }

    const LayerPosition added = addLayer(color.get(), stencil.get(), source->isMask,
                                         source->isStencil, 0, false, 0, -2, false, x, y, false);
    // A refused copy leaves the source as it is.
    if (added == -1)
        return;
    Layer* copy = currentLayer;
    copy->setBlendMode(blend);
    copy->setName(name);
    copy->setOffset(float(x), float(y));
    copy->setOpacity(opacity);
    copy->pivotX = pivot.x;
    copy->pivotY = pivot.y;
    copy->pivotFixed = pivot.fixed;
    markLayerChanged(copy);
    if (text && textObject) {
        copy->setTextObject(new LayerTextObj(*textObject.get()));
        copy->setFlag(LayerFlags::Text, true);
    }

    ImageBox bounds;
    copy->getBounds(&bounds);
    addDirtyRegion(ImageBox::intersect(movedBox(bounds, x, y), canvasBounds));
    rebuildAboveComposite();
    rebuildBelowComposite();
    redraw();
    clearDirty();
    hostStackEdited();
}
