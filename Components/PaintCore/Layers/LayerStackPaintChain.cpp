// The paint chain of the current layer, its paint mask, and the selection
// edits that change the mask.
#include "Components/PaintCore/Layers/LayerStack.h"

#include "Components/PaintCore/Layers/LayerPaintingPrivate.h"
#include "Components/PaintCore/Layers/LayerStackPrivate.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Pixel/FloatRounding.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

using namespace layerpaint;

namespace {

bool strokeActive() {
    return paintCoreContext().isStrokeActive();
}

bool hasPixelData(ilImage* image) {
    return image && !imageDataBounds(image).isEmpty();
}

} // namespace

// ---------------------------------------------------------------------------
// Paint chain

bool LayerStack::updateSelectionActive() {
    Layer* s = selectionLayer.get();
    ImageBox bounds;
    // The selection counts only while its mask is shown and has content, and not while it is
    // itself the layer being painted, when it would mask its own edits.
    selectionActive = s && s->maskShown && !s->getBounds(&bounds)->isEmpty() && s != currentLayer;
    return selectionActive;
}

// Brings the chain up to date and returns its outermost stage: the layer stage alone, or the
// masking stage around it when the paint mask has pixels. Call it after changing the current
// layer, its images or the mask. Returns null when there is neither a layer stage nor a current
// layer to build one on.
PaintOps* LayerStack::getPaintOps() {
    // The chain never changes during a stroke.
    if (strokeActive())
        return paintOps.get();
    // Starts again from the bare layer stage; the masking stage is put back around it below if it
    // is still wanted.
    paintOps = layerOps;

    Layer* layer = currentLayer;
    auto paintTarget = [this, layer]() -> ilImage* {
        if (!paintToStencil)
            return layer->colorImage.get();
        layer->ensureStencil();
        return layer->stencilImage.get();
    };
    if (!layerOps) {
        // Without a current layer there is nothing to build the chain on.
        if (!layer)
            return nullptr;
        layerOps = ResourceRef<PaintOps>(new PaintOps(paintTarget(), 1));
        paintOps = layerOps;
    } else if (layer) {
        // Read without creating anything. A missing stencil gives null here, and the second half
        // of the test then sends it through paintTarget, which makes one.
        ilImage* wanted = paintToStencil ? layer->stencilImage.get() : layer->colorImage.get();
        if (layerOps->getTarget() != wanted || !wanted)
            layerOps->setTarget(paintTarget(), false, false);
    }

    if (hasPixelData(paintMaskImage.get())) {
        int32_t ox = 0, oy = 0;
        if (layer)
            layer->getOffsetInt(&ox, &oy);
        if (!maskingOps) {
            maskingOps = ResourceRef<MaskingPaintOps>(
                new MaskingPaintOps(paintOps.get(), paintMaskImage.get(), ox, oy));
        } else {
            // The masking stage is reused: it gets the current inner stage, the mask and the layer
            // offset, which relates layer pixels to the mask's stack coordinates.
            maskingOps->attachInner(paintOps.get());
            maskingOps->setMask(paintMaskImage.get(), ox, oy);
        }
        paintOps = ResourceRef<PaintOps>(maskingOps.get());
    } else {
        maskingOps.reset();
    }

    // Comes after the chain is settled, because it sets the stamp clip on whatever paintOps now
    // holds.
    updateCanvasBounds();
    return paintOps.get();
}

// Builds the mask from the active selection, or else from the current layer. Nothing happens while
// the display is held or a stroke runs. If no mask results, the next getPaintOps outside a stroke
// drops the masking stage.
void LayerStack::updatePaintMask() {
    if (displayHold > 0 || strokeActive() || paintCoreContext().wholeStrokeActive())
        return;
    paintMaskImage.reset();
    if (updateSelectionActive())
        selectionLayer->buildPaintMask(paintMaskImage, getCanvasBounds(), true);
    else if (currentLayer)
        currentLayer->buildPaintMask(paintMaskImage, getCanvasBounds(), false);
    if (!paintMaskImage)
        return;
    // A fresh masking stage on the new mask.
    if (currentLayer && layerOps)
        layerOps->setTarget(currentLayer->colorImage.get(), false, false);
    maskingOps.reset();
    getPaintOps();
}

// Switches painting between the colour image and the stencil. All stages are dropped, so that
// getPaintOps builds them anew on the other target.
void LayerStack::setPaintToStencil(bool on) {
    if (strokeActive() || on == paintToStencil)
        return;
    paintToStencil = on;
    maskingOps.reset();
    layerOps.reset();
    paintOps.reset();
    getPaintOps();
}

// ---------------------------------------------------------------------------
// Selection

void LayerStack::maskAll() {
    if (selectionLayer) {
        if (ilImage* mask = selectionLayer->colorImage.get()) {
            const uint8_t full = 255;
            const PixelValue masked(DataType::UChar, 1, &full);
            const ImageBox box = imageDataBounds(mask);
            if (box.isEmpty()) {
                // Pages trimmed from an empty smart image may linger with
                // their old pixels and would show again under the new fill
                // value: an empty mask is replaced whole.
                selectionLayer->setColorImage(new ilSmartImage(masked));
            } else {
                // Both the stored pixels and the fill value become 255: the first covers the data
                // box, the second everything outside it.
                mask->fillRegion(box.x, box.y, box.z, box.nx, box.ny, box.nz, &full, nullptr,
                                 nullptr);
                mask->setFillValue(masked);
            }
        }
    }
    if (selectionActive)
        updatePaintMask();
}

// Scales the mask by one minus the image's alpha: a mask value of 255 drops to 0 under alpha 255
// and to 204 under alpha 51.
void LayerStack::unmaskUnderImage(ilImage* image, float x, float y) {
    blendIntoSelection(*this, image, x, y, Pixel::kBlendZero, Pixel::kBlendOneMinusSrcAlpha);
}
