// The display pass of the layer stack (the dirty box composited into the
// display image over the host view's pixels), the redraw and refresh entry
// points, the paper colour, snapshots, and the rendering through the view
// transform into a host buffer.
#include "Components/PaintCore/Layers/LayerStack.h"

#include <algorithm>
#include <cmath>

#include "Components/PaintCore/Layers/LayerPaintingPrivate.h"
#include "Components/PaintCore/Layers/LayerStackPrivate.h"
#include "Components/PaintCore/Layers/ShapeLayer.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"
#include "Components/PaintCore/Pixel/PaintBatchDepth.h"
#include "Components/PaintCore/Pixel/PixelArithmetic.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

using namespace layerpaint;

namespace {

// While this holds, compositeToDisplay does not build a missing composite and works with the slots
// as they are.
bool strokeOrWholeStroke() {
    return paintCoreContext().isStrokeActive() || paintCoreContext().wholeStrokeActive();
}

// The effective image of a layer for a box of its own coordinates, its
// pages made resident first.
ilImage* residentEffectiveImage(Layer* layer, const ImageBox& box) {
    ilImage* image = layer->getEffectiveImage(&box, false, true);
    if (ilSmartImage* smart = smartImageOf(image))
        smart->loadRegion(&box);
    return image;
}

// A 4-channel copy of a one-channel stroke coverage: the colour scaled by
// the coverage over the box.
ilImageRef colouredCoverage(ilImage* coverage, const ImageBox& box, const ktColor& color) {
    ilImageRef image(new ilSmartImage(zeroPixelRGBA));
    ResourceRef<PaintOps> ops(new PaintOps(image.get(), 1));
    fillBox(ops.get(), box, color.toRGBA32());
    // The colour goes in first and is then scaled: a channel of 200 under a coverage of 128 comes
    // out near 200 * 128 / 255, about 100. Outside the box the image keeps its zero fill.
    setMultiply(ops.get());
    copyBox(ops.get(), coverage, box, oneToFourLayout());
    return image;
}

} // namespace

// ---------------------------------------------------------------------------
// Display image

void LayerStack::resetDisplayBuffer() {
    bindDisplayImage();
    // Set before the refresh, since updateDirtyBox clips to canvasBounds and stale bounds would
    // cut the redraw.
    canvasBounds = getCanvasBounds();
    refresh(true, true);
    notifyChanged(true);
}

void LayerStack::setViewerParms(ViewerParms* parms) {
    if (stackHost().setViewerParms)
        stackHost().setViewerParms(viewId, parms);
    bindDisplayImage();
}

// ---------------------------------------------------------------------------
// Display pass

void LayerStack::compositeToDisplay(ilImageRef& aboveSlot, ilImageRef& belowSlot, bool withOverlays,
                                    PaintOps* target) {
    // Draws the dirty box from the bottom up: below composite or paper, current layer, then what
    // lies above. updateDirtyBox also matters for its effect, as dirtyBox is read below. The slots
    // are the caller's, so a composite built here stays available to it.
    if (displayHold > 0 || updateDirtyBox().isEmpty() || !currentLayer || !target)
        return;
    // Showing the picture must not move the dither the document's blends take.
    Pixel::DitherStateScope keepDither;
    updateScreenBuffer();
    // During a stroke an empty slot stays empty: plain paper then stands in for the layers below,
    // and nothing is drawn from the above composite.
    if (!strokeOrWholeStroke()) {
        if (!aboveSlot)
            compositeAbove(aboveSlot, withOverlays);
        if (!belowSlot)
            compositeBelow(belowSlot);
    }

    // Three coordinate systems meet here: d is in the stack's, display adds the origin, and
    // inLayer takes off the layer's offset. With d.x = 100, originX = 20 and an offset of 30,
    // display.x is 120 and inLayer.x is 70.
    const ImageBox d = dirtyBox;
    const ImageBox display = movedBox(d, originX, originY);
    Layer* current = currentLayer;
    const ImageBox inLayer = movedBox(d, -current->getOffsetX(), -current->getOffsetY());

    // Copy mode replaces what an earlier pass left; the below composite already contains the
    // paper.
    setCopy(target);
    if (belowSlot)
        copyBoxTo(target, display.x, display.y, belowSlot.get(), d);
    else
        fillBox(target, display, backgroundColor.toRGBA32());
    setOver(target);

    if (current->visible && opaqueEnough(current->opacity)) {
        if (!paintOps)
            getPaintOps();
        if (!paintOps) {
            // An early exit also hands the target back in copy mode, as the end of the pass does.
            setCopy(target);
            return;
        }
        setCopy(workOps.get());
        target->setBlendMode(current->getBlendMode());
        // The preview needs overlays, a paint mask, an open paint batch and a restore still
        // pending in maskingOps; otherwise the layer's effective image is shown.
        const bool preview = withOverlays && paintMaskImage && Pixel::getPaintBatchDepth() > 0 &&
                             maskingOps && maskingOps->isRestorePending();
        if (preview) {
            // The layer as the stroke leaves it once the mask is applied.
            ImageBox box = inLayer;
            ilImageRef stroke(maskingOps->getReadImage(&box));
            if (paintToStencil) {
                ilImage* shown = current->renderWithStencil(&inLayer, stroke.get());
                copyBoxTo(target, display.x, display.y, shown, inLayer);
            } else {
                if (stroke && stroke->getChannels() == 1)
                    stroke = colouredCoverage(stroke.get(), inLayer, current->getOverlayColor());
                // workOps was set to copy above, so the stroke replaces the old content of the
                // work image before renderInto works on it.
                copyBox(workOps.get(), stroke.get(), inLayer);
                current->renderInto(&inLayer, workOps.get());
                copyBoxTo(target, display.x, display.y, workImage.get(), inLayer);
            }
        } else {
            copyBoxTo(target, display.x, display.y, residentEffectiveImage(current, inLayer),
                      inLayer);
        }
        // Put back, or what lies above would be blended in the current layer's mode.
        target->setBlendMode(0);
    }
    clearShapeContentMark(current);

    setOver(target);
    // compositeAbove clears this flag when a layer above has a blend mode other than 0. Such a
    // mode needs the picture beneath it, which a composite built apart on a transparent image
    // lacks, so the layers are then blended one by one onto the target.
    if (aboveCompositeUsable) {
        if (aboveSlot)
            copyBoxTo(target, display.x, display.y, aboveSlot.get(), d);
    } else {
        for (Layer* l = current->above; l; l = l->above) {
            if (!l->visible || !opaqueEnough(l->opacity) || l->isStencil)
                continue;
            const ImageBox box = movedBox(d, -l->getOffsetX(), -l->getOffsetY());
            ilImage* shown = residentEffectiveImage(l, box);
            target->setBlendMode(l->getBlendMode());
            copyBoxTo(target, display.x, display.y, shown, box);
            target->setBlendMode(0);
        }
    }
    setCopy(target);
}

void LayerStack::redraw() {
    if (displayHold > 0 || updateDirtyBox().isEmpty() || !currentLayer)
        return;
    compositeToDisplay(aboveComposite, belowComposite, true, displayOps.get());
    if (stackHost().displayContentChanged)
        stackHost().displayContentChanged(displayImage.get());
}

void LayerStack::updateDisplay() {
    // Without hostDraws the stack composites at once. With it the host is only asked to redraw its
    // view, and this method leaves the dirty box marked, also when the host holds updates.
    if (!hostDraws) {
        redraw();
        if (clearDirtyAfterDisplay)
            clearDirty();
        return;
    }
    if (!viewId)
        return;
    const PaintHostCallbacks& h = stackHost();
    if (h.areViewUpdatesHeld && h.areViewUpdatesHeld(viewId))
        return;
    if (h.redrawViewNow)
        h.redrawViewNow(viewId);
}

void LayerStack::releaseDisplayHold() {
    // Holds are counted: 2 goes to 1 and returns, 1 goes to 0 and carries on.
    if (--displayHold > 0)
        return;
    // A surplus release would leave -1, so the count is set to 0 again. Both composites are built
    // now because compositeBelow and compositeAbove do nothing under a hold.
    displayHold = 0;
    rebuildBelowComposite();
    rebuildAboveComposite();
    addDirtyRegion(canvasBounds);
}

// Marks the whole canvas dirty and shows it. A composite whose flag is false is used as it stands,
// so pass false only if nothing on that side of the current layer has changed.
void LayerStack::refresh(bool rebuildBelow, bool rebuildAbove) {
    refreshPending = false;
    getPaintOps();
    addDirtyRegion(getCanvasBounds());
    if (rebuildBelow)
        rebuildBelowComposite();
    if (rebuildAbove)
        rebuildAboveComposite();
    updateDisplay();
}

void LayerStack::setBackgroundColor(const ktColor& color, bool rebuildBelow) {
    // Cached snapshots have the paper in them but are looked up by layer ids, so a new paper must
    // empty the cache. Colours that pack to the same RGBA value count as equal.
    if (color.toRGBA32() != backgroundColor.toRGBA32()) {
        compositeCache.clear();
        backgroundCache.reset();
    }
    backgroundColor = color;
    // The below composite has the paper drawn in as well; with rebuildBelow false an existing one
    // keeps the old colour.
    if (rebuildBelow)
        rebuildBelowComposite();
    refresh(false, false);
}

ilImageRef& LayerStack::snapshotDisplay(ilImageRef& out, bool withOverlays) {
    Pixel::DitherStateScope keepDither;
    getPaintOps();
    // Local composites leave the stack's own slots untouched, whatever withOverlays says.
    // compositeAbove still sets aboveCompositeUsable, which compositeToDisplay reads.
    ilImageRef below, above;
    compositeBelow(below);
    compositeAbove(above, withOverlays);
    // The pass draws only the dirty box, so the whole canvas is marked to get a complete picture.
    addDirtyRegion(getCanvasBounds());

    const PaintHostCallbacks& h = stackHost();
    ilImage* view = h.getViewDisplay ? h.getViewDisplay(viewId) : nullptr;
    int32_t width = 0, height = 0;
    if (h.getDisplayImageSize)
        h.getDisplayImageSize(view, &width, &height);
    ilImageRef snapshot;
    // Without a size from the host, the caller gets an empty reference.
    if (width > 0 && height > 0) {
        snapshot = ilImageRef(new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                                DimensionOrder::Interleaved));
        ResourceRef<PaintOps> ops(new PaintOps(snapshot.get(), 1));
        compositeToDisplay(above, below, withOverlays, ops.get());
    }
    addDirtyRegion(getCanvasBounds());
    updateDisplay();
    out = snapshot;
    return out;
}

void LayerStack::setDisplayOption(int32_t option) {
    displayOption = option;
    if (option == 1) {
        // The host buffer's address is only forgotten here, not freed. renderToBuffer makes a
        // target of its own when it next finds none.
        releaseRenderTarget();
        hostBuffer = nullptr;
        hasHostBuffer = false;
        hostBufferWidth = hostBufferHeight = 0;
    } else {
        bindDisplayImage();
        if (displayImage) {
            const ImageBox all = imageDataBounds(displayImage.get());
            displayImage->fillRegion(all.x, all.y, all.z, all.nx, all.ny, all.nz, nullptr, nullptr,
                                     nullptr);
        }
    }
    refresh(true, true);
    hostStackEdited();
}

void LayerStack::setViewOption(bool on) {
    if (on == viewOption)
        return;
    viewOption = on;
    if (stackHost().setViewOption)
        stackHost().setViewOption(displayImage.get(), on);
    refresh(true, true);
    notifyChanged(true);
}

// ---------------------------------------------------------------------------
// Rendering for the host view

void LayerStack::bindRenderTarget(ilImage* image) {
    // Image, ops and blender are replaced together so that all three stay on one target; a null
    // image empties them all.
    scratchImage = ilImageRef(image);
    scratchOps = ResourceRef<PaintOps>(image ? new PaintOps(image, 1) : nullptr);
    scratchBlender = ResourceRef<ImageBlender>(image ? new ImageBlender(image) : nullptr);
}

void LayerStack::releaseRenderTarget() {
    // The image goes last, since the ops and the blender were made on it.
    scratchBlender.reset();
    scratchOps.reset();
    scratchImage.reset();
}

void LayerStack::setHostBuffer(void* buffer, int32_t width, int32_t height) {
    // The same buffer at the same size keeps its target and leaves viewChanged alone.
    if (buffer && hasHostBuffer && buffer == hostBuffer && width == hostBufferWidth &&
        height == hostBufferHeight)
        return;
    releaseRenderTarget();
    if (buffer) {
        hostBuffer = buffer;
        hostBufferWidth = width;
        hostBufferHeight = height;
        hasHostBuffer = true;
        // The image lies over the caller's memory, so the buffer must hold width * height * 4
        // bytes, 1,920,000 for 800 by 600, and outlive this target. A stack copied from this one
        // shares the target.
        bindRenderTarget(new ilDKMemoryImg(buffer, ilSize(width, height, 1, 4), DataType::UChar,
                                           DimensionOrder::Interleaved));
    } else {
        hostBuffer = nullptr;
        hostBufferWidth = hostBufferHeight = 0;
        hasHostBuffer = false;
        // Forgetting the size makes the check reallocate at the host's size.
        screenWidth = screenHeight = -1;
        updateScreenBuffer();
        bindRenderTarget(makeScreenBufferImage());
    }
    viewChanged = true;
}

ilImage* LayerStack::renderToBuffer(bool intoHostBuffer) {
    Pixel::DitherStateScope keepDither;
    // Reached when no target is bound, as after setDisplayOption has dropped it.
    if (!scratchImage) {
        ensureScreenBuffer();
        bindRenderTarget(makeScreenBufferImage());
        viewChanged = true;
    }
    ImageBox b = updateDirtyBox();
    b.unite(b, viewDirtyBox);
    if (!b.isEmpty() && currentLayer) {
        // While navigating, the display image is not composited again; its present pixels are
        // resampled under the current transform.
        if (!paintCoreContext().isNavigating())
            redraw();
        b = movedBox(b, originX, originY);
        auto* display = static_cast<ilDKMemoryImg*>(displayImage.get());
        if (intoHostBuffer && display && scratchImage) {
            float scale[4] = {1, 1, 1, 1};
            int32_t offset[4] = {0, 0, 0, 0};
            const PaintHostCallbacks& h = stackHost();
            if (h.getDisplayTransform) {
                ilImage* view = h.getViewDisplay ? h.getViewDisplay(viewId) : nullptr;
                h.getDisplayTransform(view, &scale[0], &scale[1], &scale[2], &scale[3], &offset[0],
                                      &offset[1], &offset[2], &offset[3]);
            }
            display->setColorTransform(scale[0], scale[1], scale[2], scale[3], float(offset[0]),
                                       float(offset[1]), float(offset[2]), float(offset[3]));
            display->setMinFilter(0);
            display->setMagFilter(0);
            display->setRotZoom(transform.sx, transform.sy, 0, transform.cx, transform.cy);
            display->setOffset(transform.tx, transform.ty);
            auto* target = static_cast<ilDKMemoryImg*>(scratchImage.get());
            target->validate();
            // A view pixel shows the stack pixel nearest to where it lands;
            // below zoom 1 that pixel can lie up to half a view pixel's reach
            // outside the view pixels the box rounds to. The box grows by that
            // reach (and a filter's) so every view pixel showing a changed
            // stack pixel is drawn again; the resampling clamps it to the image.
            const float least = std::min(transform.sx, transform.sy);
            // At zoom 0.25 the reach is ceil(4) + 2 = 6, so a box 10 wide grows to 22. At zoom 1
            // or more it is 1 + 2 = 3. A zoom of zero or less also takes the 1, which avoids
            // dividing by it.
            const int32_t reach =
                (least > 0.0f && least < 1.0f ? int32_t(std::ceil(1.0f / least)) : 1) + 2;
            b = ImageBox(b.x - reach, b.y - reach, b.z, b.nx + 2 * reach, b.ny + 2 * reach, b.nz);
            (void)display->resampleRectAtOffset(float(b.x), float(b.y), float(b.nx), float(b.ny),
                                                target->getBuffer(), target->getWidth(),
                                                target->getHeight());
            // The display image is kept and composited into again, so the view's offset is taken
            // off after use.
            display->setOffset(0, 0);
            stampsPainted = false;
        }
    }
    // A plain pointer: the stack keeps the reference, and a later change of target can release the
    // image.
    return intoHostBuffer ? scratchImage.get() : displayImage.get();
}

void LayerStack::setTransform(const CanvasTransform& t) {
    // Only stored here; renderToBuffer applies it when it next resamples.
    transform = t;
    viewChanged = true;
    // A proxy that trims its layers to their content (mode 0) is rebuilt for
    // the new view: the proxy images go, and listed layers that have left
    // proxy mode meanwhile are put back into it.
    if (inProxy && proxyOptions.mode == 0) {
        releaseProxyImages();
        rebindProxy();
        proxyComposite = true;
    }
}
