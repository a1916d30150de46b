// The paint manager's pixel operations with undo: colour adjustment and its
// preview, the quarter turn of the canvas, erasing, second images,
// transforms and convolutions of layers, and the stack images they read.
#include "Components/PaintCore/Manager/PaintManager.h"

#include <cmath>
#include <vector>

#include "Components/Base/Utility/ktUtilTaskProgress.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerIterator.h"
#include "Components/PaintCore/Manager/PaintManagerPrivate.h"
#include "Components/PaintCore/Manager/PntUndoDatabase.h"
#include "Components/PaintCore/Manager/PntUndoStroke.h"
#include "Components/PaintCore/Memory/ConvolutionKernel.h"
#include "Components/PaintCore/Memory/ilConvolutionImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Pixel/BlendKernels.h"
#include "Components/PaintCore/Stores/ilColorAdjustImg.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

/// The layer's content convolved in place (grown by the kernel's reach);
/// the box changed in stack coordinates, empty when there was nothing.
ImageBox convolveLayer(Layer* layer, const ConvolutionKernel& kernel) {
    // The steps run in the image's own coordinates, and the layer offset is added just to the
    // returned box. Callers record the layer for undo first, because the pixels are overwritten
    // here. They also mark the layer and refresh the display themselves.
    ilImage* image = layer->colorImage.get();
    if (!image)
        return ImageBox(0, 0, 0, 0, 0, 1);
    // Trimming comes before measuring, so that the bounds, and with them the working image, follow
    // the content that is left.
    layer->shrinkWrap(false, false);
    const ImageBox bounds = imageDataBounds(image);
    if (bounds.isEmpty())
        return ImageBox(0, 0, 0, 0, 0, 1);
    const int32_t m = kernel.getSize();
    // The margin is the kernel's size on each side, so the filter can spread past the old edge.
    // With size 3, content at (10, 20) of 100 by 50 becomes a box at (7, 17) of 106 by 56.
    const ImageBox grown(bounds.x - m, bounds.y - m, 0, bounds.nx + 2 * m, bounds.ny + 2 * m, 1);
    // The work happens in a separate image whose (0, 0) stands for (grown.x, grown.y) of the
    // layer's image. Both copies must use that same shift or the content would move.
    ilImageRef work(new ilConvolutionImg(ilSize(grown.nx, grown.ny, 1, image->getChannels()),
                                         DataType::UChar, DimensionOrder::Interleaved));
    auto* convolution = static_cast<ilConvolutionImg*>(work.get());
    (void)convolution->copyRegionFrom(0, 0, 0, grown.nx, grown.ny, 1, image, grown.x, grown.y, 0,
                                      nullptr, true);
    convolution->convolve(&kernel);
    (void)image->copyRegionFrom(grown.x, grown.y, 0, grown.nx, grown.ny, 1, convolution, 0, 0, 0,
                                nullptr, true);
    ImageBox changed = grown;
    changed.x += layer->getOffsetX();
    changed.y += layer->getOffsetY();
    return changed;
}

} // namespace

// Gives the layer image objects of its own, so that later pixel work does not touch the objects it
// held before. An image for which smartImageOf gives null stays as it is. The local reference
// keeps each copy alive until the layer has taken it.
void managerpriv::detachLayerImages(Layer* layer) {
    if (ilSmartImage* color = smartImageOf(layer->colorImage.get())) {
        ilImageRef copy(new ilSmartImage(color));
        layer->setColorImage(copy.get());
    }
    if (ilSmartImage* stencil = smartImageOf(layer->stencilImage.get())) {
        ilImageRef copy(new ilSmartImage(stencil));
        layer->stencilImage = copy;
    }
}

// ---------------------------------------------------------------------------
// Records

PntUndoOper* PaintManager::recordLayerStroke(int32_t stackHandle, LayerStack* s, Layer* layer,
                                             int32_t position, bool append) {
    // A null result can mean undo is switched off as well as a missing stack or layer, so callers
    // here go on with the edit without checking it.
    if (!s || !layer || !isUndoEnabled())
        return nullptr;
    auto* record = new PntUndoStroke(this, stackHandle, position, s, layer,
                                     layer->colorImage.get(), layer->stencilImage.get(),
                                     "OxrStroke");
    // This reference belongs to the function. With append false it passes to the caller, who must
    // release it. With append true it is dropped after the hand-over, and the returned pointer is
    // then borrowed from whoever kept the record.
    record->ref();
    if (!append)
        return record;
    const bool held = appendUndoRecord(record);
    record->unref();
    // If the record was refused, the unref above may have destroyed it, so the pointer must not be
    // handed out.
    return held ? record : nullptr;
}

// The stack must not be null, as it is dereferenced before recordLayerStroke can test it. A
// missing current layer is tolerated there and records nothing.
void PaintManager::recordCurrentLayer(int32_t stackHandle, LayerStack* s) {
    recordLayerStroke(stackHandle, s, s->currentLayer, s->getCurrentLayerIndex(), true);
}

// ---------------------------------------------------------------------------
// Colour adjustment

void PaintManager::applyColorAdjustment(int32_t layerHandle, int32_t stack,
                                        const ColorAdjustParm* adjustment) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return;
    // The current layer is recorded: the adjustment command always names
    // it.
    recordCurrentLayer(stack, s);
    s->adjustLayerColors(layerHandle, adjustment);
}

// Works directly on the caller's image and takes no undo record. The readout buffer holds one byte
// per channel, matching the UChar interleaved format: 640 by 480 with 4 channels needs 1,228,800
// bytes.
void PaintManager::previewColorAdjustment(ilImage* image, const ColorAdjustParm* adjustment) {
    if (!image || image->getWidth() < 1 || image->getHeight() < 1)
        return;
    const int32_t w = image->getWidth(), h = image->getHeight();
    ilImageRef adjusted(new ilColorAdjustImg(ilSize(w, h, 1, image->getChannels()),
                                             DataType::UChar, DimensionOrder::Interleaved));
    (void)adjusted->copyRegionFrom(0, 0, 0, w, h, 1, image, 0, 0, 0, nullptr, true);
    static_cast<ilColorAdjustImg*>(adjusted.get())->apply(adjustment, nullptr);
    // The adjusted pixels exist only through the adjusting image's region
    // reads (a plain copy of its store would give the input back): read
    // them out, then write them over the image.
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(image->getChannels()));
    (void)adjusted->readRegion(0, 0, 0, w, h, 1, pixels.data(), 0, 0, 0, w, h, 1, nullptr);
    (void)image->writeRegion(0, 0, 0, w, h, 1, pixels.data(), 0, 0, 0, w, h, 1, nullptr);
}

// ---------------------------------------------------------------------------
// The quarter turn of the canvas

void PaintManager::rotateCanvas(bool clockwise, int32_t stack, ktUtil::TaskProgress* progress) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return;
    // The whole stack is recorded before the origin is baked in or a layer is touched. Work goes
    // on with the stack this call returns, and stops if there is none.
    s = recordStack(&stack);
    if (!s)
        return;
    // The centre is taken before bakeOriginIntoLayers and the size after it, so these two reads
    // must stay on either side of that call.
    const ImageBox before = s->getCanvasBounds();
    const double cx = before.nx / 2.0, cy = before.ny / 2.0;
    s->bakeOriginIntoLayers();
    const ImageBox after = s->getCanvasBounds();
    // From the old centre to the centre of the turned canvas.
    const double half = (after.nx - after.ny) / 2.0;
    const int32_t count = s->getLayerCount();
    if (progress)
        progress->setRange(ktUtil::ProgressRange(after.nx, after.ny, count));
    // Each layer adds an equal share up to 0.98, so the last step does not reach 1. Four layers
    // give 0.245 each.
    const float step = count > 0 ? 0.98f / float(count) : 0.0f;
    for (int32_t i = 1; i <= count; ++i) {
        Layer* layer = s->findLayer(i);
        if (!layer)
            continue;
        s->markLayerChanged(layer);
        // The images are replaced before the trim and the turn, which both alter them, so the
        // objects held until now keep their unturned pixels.
        managerpriv::detachLayerImages(layer);
        layer->shrinkWrap(false, false);
        ImageBox b;
        layer->getBounds(&b);
        // The box is moved from layer to stack coordinates, since the turn is about the canvas
        // centre and not the layer's own.
        const double bx = b.x + layer->getOffsetX(), by = b.y + layer->getOffsetY();
        const double bw = b.nx, bh = b.ny;
        // The application's clockwise turn takes (x, y) to
        // (cx + (y - cy), cy - (x - cx)): the pixels' counter-turn.
        layer->rotateQuarter(clockwise);
        ImageBox r;
        layer->getBounds(&r);
        double nx = 0, ny = 0;
        if (clockwise) {
            // The old top edge becomes the left edge and the old right edge becomes the top. On an
            // 800 by 600 canvas, a 200 by 100 box at (100, 50) gives (150, 400). With half at 100,
            // it ends at (50, 500) on the 600 by 800 canvas.
            nx = cx + (by - cy);
            ny = cy + (cx - bx - bw);
        } else {
            // Here the old bottom edge becomes the left edge and the old left edge becomes the
            // top. The same box gives (550, 0) and ends at (450, 100).
            nx = cy - by - bh + cx;
            ny = cy + (bx - cx);
        }
        // The offset is added to the box in the layer's own coordinates, so the turned box's
        // corner is subtracted to make its stack position come out right.
        layer->setOffset(float(nx - r.x - half), float(ny - r.y + half));
        if (progress)
            progress->setValue(float(i) * step);
    }
    s->refresh(true, true);
    afterEdit();
}

// ---------------------------------------------------------------------------
// Layer walks and whole-layer edits

void PaintManager::findLayerBelow(int32_t layerHandle, int32_t* out) {
    *out = kNone;
    if (layerHandle == kNone)
        return;
    int32_t position = -1, stackHandle = -1;
    locateLayer(layerHandle, &position, &stackHandle);
    LayerStack* s = getStack(stackHandle);
    Layer* layer = s ? s->findLayer(position) : nullptr;
    if (!layer)
        return;
    // The walk is compared by handle, so the value passed in is replaced with the handle of the
    // layer that was actually located.
    layerHandle = layer->handle;
    // A mask walks among every layer (its owner's run included); any other
    // layer among the paint layers only, top down.
    LayerIterator walk;
    walk.stackHandle = stackHandle;
    walk.topDown = true;
    walk.skipMasks = walk.skipStencils = !layer->isMask;
    walk.start();
    for (int32_t h = walk.next(nullptr, nullptr); h != -1; h = walk.next(nullptr, nullptr)) {
        // The walk runs top down, so the handle after the match is the layer below. For the last
        // layer in the walk, the caller receives the -1 that ends it.
        if (h == layerHandle) {
            *out = walk.next(nullptr, nullptr);
            return;
        }
    }
}

void PaintManager::fillLayerWithBackground(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return;
    // The record must precede the fill. The stack's fillColor is then overwritten with the
    // background colour and is not put back here.
    recordCurrentLayer(stack, s);
    s->fillColor = s->getBackgroundColor();
    s->fillLayerWithFillColor();
}

void PaintManager::eraseLayer(int32_t position, int32_t stack) {
    LayerStack* s = nullptr;
    Layer* layer = recordedLayerAt(position, &stack, &s);
    if (!layer)
        return;
    // Only a mask that has a colour image is erased.
    if (!layer->isMask || !layer->colorImage)
        return;
    ilImage* image = layer->colorImage.get();
    // The canvas box is moved into layer coordinates: with the canvas at 0 and a layer offset of
    // 30, the fill starts at -30. Pixels outside the canvas are left alone.
    ImageBox c = s->getCanvasBounds();
    c.x -= layer->getOffsetX();
    c.y -= layer->getOffsetY();
    // The area gets the image's own fill value, so erased pixels match what the image uses as its
    // fill.
    const PixelValue fill = image->getFillValue();
    (void)image->fillRegion(c.x, c.y, 0, c.nx, c.ny, 1, fill.samples, nullptr, nullptr);
    s->markLayerChanged(layer);
    // The cached composite still shows the old pixels, so it is dropped before the display update.
    s->setCachedComposite(nullptr);
    s->addDirtyRegion(s->getCanvasBounds());
    s->updateDisplay();
}

// Shared first step of the edits by position: it resolves the stack, ends a running proxy, finds
// the layer and records it. The proxy ends first, so the record shows the layer after that. The
// layer is returned even when no record was made; null means no stack or no layer.
Layer* PaintManager::recordedLayerAt(int32_t position, int32_t* stack, LayerStack** out) {
    LayerStack* s = resolveStack(stack);
    *out = s;
    if (!s)
        return nullptr;
    s->endRunningProxy();
    Layer* layer = s->findLayer(position);
    if (layer)
        recordLayerStroke(*stack, s, layer, s->positionOf(layer), true);
    return layer;
}

void PaintManager::clearLayerSecondImage(int32_t position, int32_t stack) {
    LayerStack* s = nullptr;
    Layer* layer = recordedLayerAt(position, &stack, &s);
    if (!layer)
        return;
    // The stencil is created after the record is taken, so the record holds the layer's state from
    // before. The fill covers a fixed square from -4096 to 4095 on both axes, whatever the canvas
    // size.
    layer->ensureStencil();
    if (ilImage* stencil = layer->stencilImage.get())
        (void)stencil->fillRegion(-4096, -4096, 0, 8192, 8192, 1, nullptr, nullptr, nullptr);
    s->markLayerChanged(layer);
}

void PaintManager::rebuildLayerSecondImage(int32_t position, bool recomputeBounds,
                                           int32_t stack) {
    LayerStack* s = nullptr;
    Layer* layer = recordedLayerAt(position, &stack, &s);
    if (!layer)
        return;
    // The flag controls just the trimming of the stencil's bounds. The dirty mark and the change
    // mark below are set either way.
    if (recomputeBounds)
        if (ilSmartImage* stencil = smartImageOf(layer->stencilImage.get()))
            stencil->shrinkWrap(true);
    layer->markOwnerStencilDirty(true);
    s->markLayerChanged(layer);
}

void PaintManager::resetLayerSecondImage(int32_t position, int32_t stack) {
    LayerStack* s = nullptr;
    Layer* layer = recordedLayerAt(position, &stack, &s);
    if (!layer)
        return;
    layer->ensureStencil();
    refreshCurrentStack(1, true);
    afterEdit();
}

void PaintManager::transformLayers(const CanvasTransform& transform, int32_t count,
                                   const int32_t* layerHandles, int32_t minifyFilter,
                                   int32_t magnifyFilter, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s || count < 1 || !layerHandles)
        return;
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < count; ++i) {
        // Every layer found is recorded before the single commit below changes them. A position is
        // pushed even when no layer is found, so the list keeps the length given by count.
        const int32_t position = s->indexOfHandle(layerHandles[i]);
        if (Layer* layer = s->findLayer(position))
            recordLayerStroke(stack, s, layer, position, true);
        positions.push_back(position);
    }
    s->commitTransformList(&transform, count, positions.data(), minifyFilter, magnifyFilter, true);
}

void PaintManager::filterLayer(int32_t layerHandle) {
    LayerStack* s = findStackOfLayer(layerHandle);
    if (!s)
        return;
    s->endRunningProxy();
    Layer* layer = s->findLayerByHandle(layerHandle);
    if (!layer)
        return;
    // The stack comes from the layer's handle, so it need not be the current one, and its handle
    // is looked up for the record.
    recordLayerStroke(stackHandleOf(s), s, layer, s->positionOf(layer), true);
    // Uses the kernel left by the last setSharpenKernel or sharpenLayer call. With none set, the
    // pixels stay unchanged.
    if (sharpenKernel) {
        const ImageBox changed = convolveLayer(layer, *sharpenKernel);
        s->markLayerChanged(layer);
        s->setCachedComposite(nullptr);
        s->addDirtyRegion(changed);
        s->updateDisplay();
    }
    afterEdit();
}

void PaintManager::setSharpenKernel(float amount, float radius, float sigma) {
    // The new kernel goes straight to the pointer overload, and no reference to it is kept here.
    setSharpenKernel(new ConvolutionKernel(amount, radius, sigma));
}

void PaintManager::sharpenLayer(float amount, float radius, float sigma, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s || !s->currentLayer)
        return;
    recordCurrentLayer(stack, s);
    // The kernel stays set after this call, so a later filterLayer repeats the same sharpening on
    // the layer it is given.
    setSharpenKernel(amount, radius, sigma);
    const ImageBox changed = convolveLayer(s->currentLayer, *sharpenKernel);
    s->markLayerChanged(s->currentLayer);
    s->setCachedComposite(nullptr);
    s->addDirtyRegion(changed);
    s->updateDisplay();
    afterEdit();
}

void PaintManager::pushLayerStackUndo(int32_t count) {
    // A count of zero or less records nothing but still reaches releaseAll.
    for (int32_t i = 0; i < count; ++i)
        recordLayerStackUndo(currentHandle, true);
    if (PntUndoDatabase* database = getPntUndoDatabase())
        database->releaseAll();
}

// ---------------------------------------------------------------------------
// Stack images and proxy previews

ilImageRef& PaintManager::getStackImage(ilImageRef& out, int32_t stack, int32_t option) {
    LayerStack* s = resolveStack(&stack);
    if (!s) {
        // Clearing the reference keeps an image from an earlier call from passing as the result.
        out.reset();
        return out;
    }
    return s->flattenLayers(out, option);
}

// The pointer is borrowed and may be null. Edits such as sharpenLayer drop the cached composite,
// so it should not be kept across them.
ilImage* PaintManager::getStackCachedComposite(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s ? s->cachedComposite.get() : nullptr;
}

// The box is zeroed first, so a caller without a valid stack gets an empty one.
void PaintManager::getVisibleContentBounds(ImageBox* out, int32_t stack) {
    *out = ImageBox(0, 0, 0, 0, 0, 0);
    if (LayerStack* s = resolveStack(&stack))
        s->getVisibleContentBounds(out);
}

void PaintManager::previewProxyAngle(float angle, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s || !currentStack || !currentStack->isInProxy())
        return;
    CanvasTransform t;
    // The angle is in radians, as previewProxyMatrix fills the same field from atan2. The fields
    // must be set before update is called.
    t.rotation = angle;
    t.update();
    s->getPaintOps();
    s->previewTransformList(&t, 0, 0);
}

void PaintManager::previewProxyMatrix(float a, float b, float c, float d, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s || !currentStack || !currentStack->isInProxy())
        return;
    // The matrix as a rotation after an axis scale: (a c; b d) =
    // R(angle) diag(sx, sy).
    CanvasTransform t;
    // The first column (a, b) gives the x scale and the angle, and the determinant divided by sx
    // gives the y scale. For a=0, b=2, c=-3, d=0 that is sx 2, a quarter turn and sy 6 / 2 = 3. A
    // mirrored matrix gives a negative sy.
    t.sx = std::hypot(a, b);
    t.rotation = std::atan2(b, a);
    // A first column of zero length would mean dividing by zero, so sy becomes 0 as well.
    t.sy = t.sx > 0 ? (a * d - b * c) / t.sx : 0.0f;
    t.update();
    s->getPaintOps();
    s->previewTransformList(&t, 0, 0);
}
