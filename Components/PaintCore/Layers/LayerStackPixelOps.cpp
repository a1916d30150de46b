// Whole-layer pixel edits of the stack: checkerboard, crops and clears,
// fills, colour adjustment, image replacement and flips.
#include "Components/PaintCore/Layers/LayerStack.h"

#include "Components/PaintCore/Layers/LayerImageOpsPrivate.h"
#include "Components/PaintCore/Layers/LayerPaintingPrivate.h"
#include "Components/PaintCore/Layers/LayerStackPrivate.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ilColorAdjustImg.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

using namespace layerpaint;

namespace {

constexpr uint32_t kOpaqueBlack = 0xff000000u;
constexpr uint32_t kOpaqueWhite = 0xffffffffu;

PixelValue zeroPixel(int32_t channels) {
    return PixelValue(DataType::UChar, channels);
}

// Writes one packed pixel over the box through the chain with (ONE, ZERO),
// the chain's blend function restored afterwards.
void replaceThroughChain(PaintOps* chain, const ImageBox& box, uint32_t pixel) {
    // Returns before the blend function is touched, so an empty box leaves the chain as it was.
    if (box.isEmpty())
        return;
    int src = 0, dst = 0;
    chain->getBlendFunc(&src, &dst);
    setCopy(chain);
    fillBox(chain, box, pixel);
    chain->setBlendFunc(src, dst);
}

// Multiplies the target image by the coverage image's value / 255 over the
// box (target coordinates), the coverage read at the box moved by (dx, dy).
void multiplyByCoverage(ilImage* target, const ImageBox& box, ilImage* coverage, int32_t dx,
                        int32_t dy) {
    if (box.isEmpty())
        return;
    ResourceRef<PaintOps> ops(new PaintOps(target, 1));
    // The product scales each sample: 200 under coverage 51 becomes 40, under 255 it stays 200,
    // and under 0 it goes.
    setMultiply(ops.get());
    (void)ops->rect_copy(box.x, box.y, box.nx, box.ny, coverage, box.x + dx, box.y + dy, nullptr,
                         1.0f, 1.0f);
}

ImageBox unionOf(const ImageBox& a, const ImageBox& b, const ImageBox& c) {
    ImageBox u;
    u.unite(a, b);
    u.unite(u, c);
    return u;
}

// After a layer's pixels changed: cached composites that hold it show its
// old pixels; the composites around the current layer are rebuilt when
// they hold it.
void layerPixelsChanged(LayerStack& stack, Layer* layer) {
    stack.markLayerChanged(layer);
    // An edit to the current layer needs no rebuild here, since the two composites hold the layers
    // around it.
    if (layer != stack.currentLayer) {
        stack.rebuildAboveComposite();
        stack.rebuildBelowComposite();
    }
    stack.setCachedComposite(nullptr);
}

// Multiplies the layer's colour image by the selection value / 255:
// selected pixels go, masked ones stay, a partly selected pixel keeps that
// part of itself. Covers the layer's data, the selection's and the canvas.
void multiplyBySelection(LayerStack& stack, Layer* layer, Layer* selection) {
    ilImage* color = layer->colorImage.get();
    ilImage* mask = selection->colorImage.get();
    // The shift takes layer coordinates to the selection's. With the layer at offset 30 and the
    // selection at 10, layer pixel 0 lies at stack 30, which is selection pixel 20.
    multiplyByCoverage(color,
                       unionOf(imageDataBounds(color), imageDataBounds(mask), stack.canvasBounds),
                       mask, layer->getOffsetX() - selection->getOffsetX(),
                       layer->getOffsetY() - selection->getOffsetY());
}

// The stack's paint chain, brought up to date, without its stroke image
// (whole-layer edits mix nothing in); null without a current layer.
PaintOps* chainWithoutStrokeImage(LayerStack& stack) {
    // Asked for first, so that the stroke image is taken off the chain that the edit will really
    // use.
    PaintOps* chain = stack.getPaintOps();
    if (chain)
        chain->setStrokeImage(nullptr);
    return chain;
}

} // namespace

// Paints squares of size by size pixels, black first at the top left. They go straight into the
// colour image and not through the chain, so the paint mask and the chain's blending play no part.
void LayerStack::fillCheckerboard(int32_t size) {
    if (!currentLayer || currentLayer->isShapeLayer() || size < 1)
        return;
    endRunningProxy();
    ilImage* color = currentLayer->colorImage.get();
    const ImageBox& c = getCanvasBounds();
    // Rounded up so that a partial square still covers the edge: a canvas 100 wide with size 32
    // needs 4 columns, the last reaching 28 pixels past it.
    const int32_t columns = c.nx / size + (c.nx % size != 0 ? 1 : 0);
    const int32_t rows = c.ny / size + (c.ny % size != 0 ? 1 : 0);
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < columns; ++j) {
            const uint32_t pixel = ((i + j) % 2 == 0) ? kOpaqueBlack : kOpaqueWhite;
            color->fillRegion(c.x + j * size, c.y + i * size, 0, size, size, 1, &pixel, nullptr,
                              nullptr);
        }
    }
    setCachedComposite(nullptr);
    markLayerChanged(currentLayer);
    addDirtyRegion(canvasBounds);
    updateDisplay();
    hostStackEdited();
    clearDirty();
}

// Keeps what lies inside the box, given in stack coordinates, and zeroes the layer's data outside
// it. clearLayerBox does the opposite.
void LayerStack::clearLayerRect(const ImageBox& box, LayerHandle handle) {
    Layer* layer = findLayerByHandle(handle);
    if (!layer || layer->isShapeLayer())
        return;
    endRunningProxy();
    if (currentLayer)
        currentLayer->resetStencil();
    const ImageBox keep = movedBox(box, -layer->getOffsetX(), -layer->getOffsetY());
    ilImage* color = layer->colorImage.get();
    layerimage::fillExcept(color, imageDataBounds(color), zeroPixel(color->getChannels()), &keep);
    layerPixelsChanged(*this, layer);
}

// Zeroes the pixels inside a box given in stack coordinates. The result is the status of the fill;
// 0 also comes back when there was nothing to do, be it an unknown handle, a shape layer or an
// empty box.
int32_t LayerStack::clearLayerBox(const ImageBox& box, LayerHandle handle) {
    Layer* layer = findLayerByHandle(handle);
    if (!layer || layer->isShapeLayer())
        return 0;
    endRunningProxy();
    const ImageBox inside = movedBox(box, -layer->getOffsetX(), -layer->getOffsetY());
    ilImage* color = layer->colorImage.get();
    int32_t status = 0;
    if (!inside.isEmpty()) {
        const PixelValue zero = zeroPixel(color->getChannels());
        status = color->fillRegion(inside.x, inside.y, 0, inside.nx, inside.ny, 1, zero.samples,
                                   nullptr, nullptr);
    }
    layerPixelsChanged(*this, layer);
    return status;
}

// With a shown selection that has content, only the selected part goes, in proportion to its
// value. Otherwise the whole data box is zeroed through the chain. Both ways mark the full canvas
// dirty and update the display.
void LayerStack::clearSelectedPixels(LayerHandle handle) {
    Layer* layer = findLayerByHandle(handle);
    if (!layer || layer->isShapeLayer() || !currentLayer)
        return;
    endRunningProxy();
    currentLayer->resetStencil();
    PaintOps* chain = chainWithoutStrokeImage(*this);
    ilImage* color = currentLayer->colorImage.get();
    const ImageBox d = imageDataBounds(color);

    Layer* selection = selectionLayer.get();
    if (selection && selection->maskShown && selection->colorImage &&
        !imageDataBounds(selection->colorImage.get()).isEmpty()) {
        multiplyBySelection(*this, currentLayer, selection);
    } else if (chain) {
        replaceThroughChain(chain, d, 0);
        // The chain wrote only the data box; pixels outside it read as the fill value, which
        // therefore has to become zero too.
        color->setFillValue(zeroPixel(color->getChannels()));
    }
    markLayerChanged(currentLayer);
    setCachedComposite(nullptr);
    addDirtyRegion(canvasBounds);
    updateDisplay();
}

// Unlike clearSelectedPixels this has no fallback: without a shown selection nothing is cleared.
// It multiplies the named layer's image directly instead of using the chain, so that layer need
// not be the current one. The selection layer itself is refused.
void LayerStack::clearLayerInSelection(LayerHandle handle) {
    Layer* layer = findLayerByHandle(handle);
    Layer* selection = selectionLayer.get();
    if (!layer || layer->isShapeLayer() || !selection || !selection->maskShown ||
        !selection->colorImage || layer == selection)
        return;
    endRunningProxy();
    multiplyBySelection(*this, layer, selection);
    layerPixelsChanged(*this, layer);
    addDirtyRegion(canvasBounds);
    updateDisplay();
}

// Clears without asking for a redraw of its own. Only the route through clearSelectedPixels, taken
// while a selection is active, marks the canvas dirty and updates the display.
void LayerStack::clearCurrentLayerQuiet() {
    if (!currentLayer || currentLayer->isShapeLayer())
        return;
    endRunningProxy();
    currentLayer->bakeStencil();
    PaintOps* chain = chainWithoutStrokeImage(*this);
    ilImage* color = currentLayer->colorImage.get();
    const ImageBox d = imageDataBounds(color);
    if (selectionActive)
        clearSelectedPixels(currentLayer->handle);
    else if (!paintMaskImage && chain)
        replaceThroughChain(chain, d, 0);
    // (Under a paint mask without a selection no pixel is written.)
    color->setFillValue(zeroPixel(currentLayer->isPaintLayer() ? 4 : 1));
    // Trimming follows the zeroing and the new fill value, so that pages which have just become
    // empty can be given up.
    if (ilSmartImage* smart = asSmartImage(color))
        smart->trimEmptyPages();
    markLayerChanged(currentLayer);
}

// Takes one of three ways: an active selection clears the selected part, a paint mask with pixels
// scales the layer by the mask, and otherwise the data box is zeroed through the chain. In
// contrast to clearCurrentLayerQuiet it marks the old and new boxes dirty and updates the display.
void LayerStack::clearCurrentLayer() {
    if (!currentLayer || currentLayer->isShapeLayer())
        return;
    setCachedComposite(nullptr);
    endRunningProxy();
    currentLayer->bakeStencil();
    // Trimmed before the data box is read, so that the clear and the dirty region cover no more
    // than they must.
    currentLayer->shrinkWrap(false, false);
    PaintOps* chain = chainWithoutStrokeImage(*this);
    ilImage* color = currentLayer->colorImage.get();
    // Taken before anything is cleared: the pages may be trimmed afterwards, and the old extent is
    // still needed for the dirty region below.
    const ImageBox d = imageDataBounds(color);
    const ImageBox m = paintMaskImage ? imageDataBounds(paintMaskImage.get()) : ImageBox();
    if (selectionActive) {
        clearSelectedPixels(currentLayer->handle);
    } else if (paintMaskImage && !m.isEmpty()) {
        // The paint mask lies in stack coordinates: where it protects (255)
        // the pixels stay.
        multiplyByCoverage(color, unionOf(d, m, canvasBounds), paintMaskImage.get(),
                           currentLayer->getOffsetX(), currentLayer->getOffsetY());
    } else if (chain) {
        replaceThroughChain(chain, d, 0);
    }
    // Four channels for a paint layer and one for the other kinds.
    color->setFillValue(zeroPixel(currentLayer->isPaintLayer() ? 4 : 1));
    if (ilSmartImage* smart = asSmartImage(color))
        smart->trimEmptyPages();
    markLayerChanged(currentLayer);
    ImageBox after;
    currentLayer->getBounds(&after);
    addDirtyRegion(movedBox(after, currentLayer->getOffsetX(), currentLayer->getOffsetY()));
    // The cleared pixels lay in the box before the clear.
    addDirtyRegion(movedBox(d, currentLayer->getOffsetX(), currentLayer->getOffsetY()));
    updateDisplay();
}

// Looks only at whether the selection is shown, not at whether it has content. A shown but empty
// selection is still handled, because clearSelectedPixels then falls back to clearing the whole
// data box.
void LayerStack::eraseCurrentLayer() {
    if (!currentLayer)
        return;
    if (selectionLayer && selectionLayer->maskShown)
        clearSelectedPixels(currentLayer->handle);
    else
        clearCurrentLayerQuiet();
}

// Clears the neighbour below without making it current. The paint chain is aimed at the current
// layer, so the image is written directly.
void LayerStack::clearLayerBelow() {
    Layer* below = currentLayer ? currentLayer->below : nullptr;
    if (!below || below->isShapeLayer())
        return;
    endRunningProxy();
    ilImage* color = below->colorImage.get();
    const PixelValue zero = zeroPixel(color->getChannels());
    // The null keep box spares nothing, so the whole data box is zeroed.
    layerimage::fillExcept(color, imageDataBounds(color), zero, nullptr);
    below->thumbnailDirty = true;
    markLayerChanged(below);
    setCachedComposite(nullptr);
}

// Blends one colour over the canvas area of the current layer with the given blend mode. It goes
// through the chain, so a paint mask with pixels limits the fill.
void LayerStack::fillCurrentLayer(const float color[4], float opacity, int32_t mode) {
    if (!currentLayer || currentLayer->isShapeLayer())
        return;
    endRunningProxy();
    PaintOps* chain = getPaintOps();
    if (!chain)
        return;
    uint32_t pixel = 0;
    for (int c = 0; c < 4; ++c) {
        // Opacity scales all four components, the alpha included, and the result is clamped and
        // rounded: 0.5 at opacity 0.5 gives 0.25 * 255 + 0.5 = 64.25, stored as 64. Component 0
        // lands in the lowest byte, component 3 in the highest.
        float v = color[c] * opacity;
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        pixel |= uint32_t(v * 255.0f + 0.5f) << (8 * c);
    }
    int src = 0, dst = 0;
    chain->getBlendFunc(&src, &dst);
    // The blend mode is saved as well as the blend function, since this fill changes both on a
    // chain that later strokes share.
    const int32_t oldMode = chain->getBlendMode();
    setOver(chain);
    chain->setBlendMode(mode);
    fillBox(chain,
            movedBox(getCanvasBounds(), -currentLayer->getOffsetX(), -currentLayer->getOffsetY()),
            pixel);
    chain->setBlendMode(oldMode);
    chain->setBlendFunc(src, dst);
    markLayerChanged(currentLayer);
    setCachedComposite(nullptr);
    refresh(false, false);
}

void LayerStack::adjustLayerColors(LayerHandle handle, const ColorAdjustParm* parm) {
    Layer* layer = findLayerByHandle(handle);
    if (!layer || layer->isShapeLayer())
        return;
    ImageBox b;
    if (layer->getBounds(&b)->isEmpty())
        return;
    hostDraws = true;
    clearDirtyAfterDisplay = true;
    layer->shrinkWrap(false, false);
    // Read again, because the shrink wrap may have made the box smaller than the one tested above.
    layer->getBounds(&b);
    PaintOps* chain = chainWithoutStrokeImage(*this);
    if (!chain || !currentLayer)
        return;
    // Taken before the write; it decides whether there is anything to write to, and it later
    // becomes the dirty region.
    ImageBox t;
    chain->getTargetBounds(&t);
    if (!t.isEmpty() && !b.isEmpty()) {
        // The adjustment runs on a four-channel copy placed at (0, 0). The layer changes only when
        // the copy is written back through the chain, so the masking stage still has its say.
        ilImageRef adjusted(new ilColorAdjustImg(ilSize(b.nx, b.ny, 1, 4), DataType::UChar,
                                                 DimensionOrder::Interleaved));
        adjusted->copyRegionFrom(0, 0, 0, b.nx, b.ny, 1, layer->colorImage.get(), b.x, b.y, 0,
                                 nullptr, true);
        static_cast<ilColorAdjustImg*>(adjusted.get())->apply(parm, nullptr);
        int src = 0, dst = 0;
        chain->getBlendFunc(&src, &dst);
        // The adjusted pixels replace the old ones. Blending them over would mix both wherever a
        // pixel is partly transparent.
        setCopy(chain);
        (void)chain->rect_copy(b.x, b.y, b.nx, b.ny, adjusted.get(), 0, 0, nullptr, 1.0f, 1.0f);
        chain->setBlendFunc(src, dst);
    }
    markLayerChanged(currentLayer);
    setCachedComposite(nullptr);
    // The target's box is in the current layer's coordinates.
    addDirtyRegion(movedBox(t, currentLayer->getOffsetX(), currentLayer->getOffsetY()));
    redraw();
    updateDisplay();
}

// Gives a layer a smart-image copy of the image's pixels and fill value; the caller's image is not
// itself installed. The work is done on the current layer, so another layer is made current for
// the duration and the former one restored at the end.
void LayerStack::setLayerImage(ilImage* image, LayerHandle handle) {
    Layer* layer = findLayerByHandle(handle);
    const LayerPosition position = indexOfHandle(handle);
    if (!image || !layer || layer->isShapeLayer())
        return;
    endRunningProxy();
    LayerPosition remembered = -1;
    if (layer != currentLayer) {
        remembered = getCurrentLayerIndex();
        setCurrentLayer(position, true, true);
    }
    currentLayer->resetStencil();
    chainWithoutStrokeImage(*this);

    PixelValue fill;
    // Taking over the fill value keeps what the image shows outside its data box; only the data
    // box is copied below.
    fill.assign(image->getFillValue());
    ilImageRef copy(new ilSmartImage(fill));
    const ImageBox d = imageDataBounds(image);
    if (!d.isEmpty())
        layerimage::copyBoxInto(copy.get(), d.x, d.y, image, d);
    currentLayer->setColorImage(copy.get());
    markLayerChanged(currentLayer);
    // The layer stage still aims at the image just replaced. This call notices that the target
    // differs and moves it to the new one, before the former current layer is restored.
    getPaintOps();
    if (remembered != -1)
        setCurrentLayer(remembered, true, true);
    setCachedComposite(nullptr);
    // Old and new image may cover different areas, so the whole canvas is marked instead of either
    // box.
    addDirtyRegion(canvasBounds);
    updateDisplay();
}

// Flips the layer's own image and then mirrors its position as a separate step. With neither
// direction set it returns before ending the proxy or marking anything changed.
void LayerStack::flipLayer(bool horizontal, bool vertical, LayerHandle handle) {
    Layer* layer = findLayerByHandle(handle);
    if ((!horizontal && !vertical) || !layer)
        return;
    endRunningProxy();
    layer->flip(horizontal, vertical);
    mirrorLayerPosition(layer, horizontal, vertical);
    markLayerChanged(layer);
    refresh(true, true);
    setCachedComposite(nullptr);
}
