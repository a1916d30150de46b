// The below and above composites of the layer stack, the flatten of a set
// of layers, and the dirty box that says what must be recomposited.
#include "Components/PaintCore/Layers/LayerStack.h"

#include <algorithm>
#include <vector>

#include "Components/PaintCore/Layers/LayerPaintingPrivate.h"
#include "Components/PaintCore/Layers/LayerStackPrivate.h"
#include "Components/PaintCore/Layers/ShapeLayer.h"
#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

using namespace layerpaint;

namespace {

// The packed colour as a 4-channel byte value.
PixelValue colorValue(uint32_t packed) {
    const uint8_t samples[4] = {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16),
                                uint8_t(packed >> 24)};
    return PixelValue(DataType::UChar, 4, samples);
}

// A new smart image of the fill value whose box is filled with it (so that
// its data bounds start as the box).
ilImageRef newFilledImage(const PixelValue& fill, const ImageBox& box) {
    ilImageRef image(new ilSmartImage(fill));
    if (!box.isEmpty())
        image->fillRegion(box.x, box.y, box.z, box.nx, box.ny, box.nz, fill.samples, nullptr,
                          nullptr);
    return image;
}

ResourceRef<PaintOps> overOps(ilImage* image) {
    ResourceRef<PaintOps> ops(new PaintOps(image, 1));
    setOver(ops.get());
    return ops;
}

// The smallest box of whole pages holding box and span (an empty one
// holds nothing).
ImageBox compositePageSpan(const ImageBox& box, const ImageBox& span) {
    if (box.nx <= 0 || box.ny <= 0)
        return span;
    ImageBox pages(box.x, box.y, 0, box.nx, box.ny, 1);
    ImageBox::alignToTiles(&pages);
    if (span.nx > 0 && span.ny > 0) {
        const int32_t x1 = std::max(pages.x + pages.nx, span.x + span.nx);
        const int32_t y1 = std::max(pages.y + pages.ny, span.y + span.ny);
        pages.x = std::min(pages.x, span.x);
        pages.y = std::min(pages.y, span.y);
        pages.nx = x1 - pages.x;
        pages.ny = y1 - pages.y;
    }
    return pages;
}

void shrinkWrapped(ilImageRef& image) {
    if (ilSmartImage* smart = smartImageOf(image.get()))
        smart->shrinkWrap(false);
}

} // namespace

// ---------------------------------------------------------------------------
// One layer

LayerStack::LayerBlendStep LayerStack::prepareLayerBlend(Layer* layer) {
    // A shape layer renders its shapes first, so that its bounds are those
    // of what it shows now.
    if (ShapeLayer* shapes = asShapeLayer(layer))
        shapes->refresh(false, true);
    ImageBox bounds;
    layer->getBounds(&bounds);
    const int32_t ox = layer->getOffsetX(), oy = layer->getOffsetY();

    // A layer whose fill is not transparent covers the whole plane: only
    // the canvas of it is drawn.
    uint32_t fill = 0;
    if (layer->colorImage) {
        PixelValue value;
        value.assign(layer->colorImage->getFillValue());
        fill = value.channels == 1
                   ? value.samples[0]
                   : uint32_t(value.samples[0]) | uint32_t(value.samples[1]) << 8 |
                         uint32_t(value.samples[2]) << 16 | uint32_t(value.samples[3]) << 24;
    }
    LayerBlendStep step;
    if (fill == 0) {
        step.dx = ox + bounds.x;
        step.dy = oy + bounds.y;
        step.box = ImageBox(bounds.x, bounds.y, 0, bounds.nx, bounds.ny, 1);
    } else {
        const ImageBox canvas = getCanvasBounds();
        step.dx = canvas.x;
        step.dy = canvas.y;
        step.box = ImageBox(canvas.x - ox, canvas.y - oy, 0, canvas.nx, canvas.ny, 1);
    }
    step.source = layer->getBlendSource(&step.box, &step.sourceOpacity);
    step.blendMode = layer->getBlendMode();
    return step;
}

bool LayerStack::LayerBlendStep::partWithin(const ImageBox* clip, ImageBox& from, int32_t& x,
                                            int32_t& y) const {
    x = dx;
    y = dy;
    from = box;
    if (!clip)
        return true;
    const ImageBox part = ImageBox::intersect(landing(), *clip);
    if (part.nx <= 0 || part.ny <= 0)
        return false;
    x = part.x;
    y = part.y;
    from = ImageBox(box.x + part.x - dx, box.y + part.y - dy, 0, part.nx, part.ny, 1);
    return true;
}

bool LayerStack::loadLayerBlend(const LayerBlendStep& step, const ImageBox* clip, ImageBox& from,
                                int32_t& x, int32_t& y) {
    if (!step.partWithin(clip, from, x, y))
        return false;
    if (ilSmartImage* smart = smartImageOf(step.source.get()))
        smart->loadRegion(&from);
    return true;
}

void LayerStack::blendLayerStep(PaintOps* ops, const LayerBlendStep& step, const ImageBox* clip) {
    ImageBox from;
    int32_t x = 0, y = 0;
    // Each layer's pages come in as it is blended, not all layers' at once.
    if (!loadLayerBlend(step, clip, from, x, y))
        return;
    ops->setBlendMode(step.blendMode);
    ops->setSourceOpacity(step.sourceOpacity);
    copyBoxTo(ops, x, y, step.source.get(), from);
    ops->setSourceOpacity(255);
    ops->setBlendMode(0);
}

void LayerStack::compositeLayer(PaintOps* ops, Layer* layer) {
    blendLayerStep(ops, prepareLayerBlend(layer), nullptr);
}

// ---------------------------------------------------------------------------
// Composites

std::vector<int32_t> LayerStack::getLayerIdsBelowCurrent() const {
    std::vector<int32_t> ids;
    if (displayHold > 0)
        return ids;
    for (Layer* l = bottomLayer; l && l != currentLayer; l = l->above)
        ids.push_back(l->getResourceId());
    return ids;
}

void LayerStack::compositeBelow(ilImageRef& out) {
    if (displayHold > 0)
        return;
    out.reset();
    const std::vector<int32_t> ids = getLayerIdsBelowCurrent();
    if (ids.empty())
        return;
    // The memory made ready for this composite is what its pages take;
    // what it leaves goes back after it.
    const bool prepared = pagesReadyForComposite_;
    if (prepared)
        PaintCoreMemoryManager::serveReadyPages();

    const uint32_t paper = backgroundColor.toRGBA32();
    out = newFilledImage(colorValue(paper), getCanvasBounds());

    // A snapshot holding a shape layer that changed, or will at its next
    // refresh, shows it as it was.
    for (Layer* l = bottomLayer; l && l != currentLayer; l = l->above)
        if (ShapeLayer* shapes = asShapeLayer(l))
            if (shapes->isContentChanged() || shapes->needsRefresh())
                compositeCache.dropLayer(l->getResourceId());

    // Resume from the longest cached prefix: its snapshot is already in out.
    std::vector<int32_t> done;
    Layer* layer = bottomLayer;
    int32_t lastId = -1;
    const bool hit = compositeCache.lookup(ids, &lastId, out.get());
    if (hit) {
        for (; layer; layer = layer->above) {
            done.push_back(layer->getResourceId());
            clearShapeContentMark(layer);
            if (done.back() == lastId) {
                layer = layer->above;
                break;
            }
        }
    }

    // Every layer still to go is made ready first (shape layers refreshed,
    // effective images rendered), then the cache entries its prefixes will
    // fill are chosen, as they would be offered one by one.
    struct PendingLayer {
        LayerBlendStep step;
        std::vector<int32_t> prefix;
        ilImage* snapshot = nullptr;
        ImageBox snapshotBox;
    };
    std::vector<PendingLayer> pending;
    for (; layer && done.size() < ids.size(); layer = layer->above) {
        done.push_back(layer->getResourceId());
        if (contributesToComposite(layer))
            pending.push_back({prepareLayerBlend(layer), done, nullptr, ImageBox()});
        clearShapeContentMark(layer);
    }
    const bool composited = !pending.empty();

    ResourceRef<PaintOps> ops = overOps(out.get());
    // The pixels a full rebuild touches: the pages the composite holds (a
    // cached prefix copied in; the paper is the image's fill value and takes
    // none) and those each layer lands on, in whole pages. The snapshot
    // after a layer holds what the layers so far touched, in whole pages
    // (outside them the composite is the paper, which lookup leaves alone);
    // being known before anything is drawn, that box lets the cache hand
    // back the pages of an earlier snapshot of the same box.
    constexpr int32_t kPage = 128, kBlockWidth = 4 * kPage, kBlockHeight = kPage;
    ImageBox all = compositePageSpan(imageDataBounds(out.get()), ImageBox());
    for (PendingLayer& p : pending) {
        if (p.step.box.nx > 0 && p.step.box.ny > 0)
            all = compositePageSpan(p.step.landing(), all);
        p.snapshot = compositeCache.reserve(p.prefix, all);
        p.snapshotBox = all;
    }
    const bool allInside = !all.isEmpty();
    if (allInside) {
        // A block of pages at a time through every layer: the block stays in
        // the processor's cache while the layers pass over it, and the cache
        // entries copy it from there, instead of each layer walking the
        // whole composite through memory. Each pixel still sees the layers
        // in order, so the result is the same.
        // Blocks own their pages, so they go to several threads over pages
        // held in memory; what that pass leaves undone goes through ops.
        // Both bring each layer's pages in a row of blocks at a time.
        std::vector<BlockCompositeLayer> blockLayers;
        for (const PendingLayer& p : pending)
            blockLayers.push_back({p.step.source.get(), p.step.box, p.step.dx, p.step.dy,
                                   p.step.blendMode, p.step.sourceOpacity, p.snapshot,
                                   p.snapshotBox});
        const int32_t y0 =
            compositeBlocksOnPinnedPages(out.get(), blockLayers, all, kBlockWidth, kBlockHeight);
        for (int32_t by = y0; by < all.y + all.ny; by += kBlockHeight) {
            for (int32_t bx = all.x; bx < all.x + all.nx; bx += kBlockWidth) {
                const ImageBox block =
                    ImageBox::intersect(ImageBox(bx, by, 0, kBlockWidth, kBlockHeight, 1), all);
                for (const PendingLayer& p : pending) {
                    blendLayerStep(ops.get(), p.step, &block);
                    if (!p.snapshot)
                        continue;
                    const ImageBox part = ImageBox::intersect(block, p.snapshotBox);
                    if (part.nx > 0 && part.ny > 0)
                        p.snapshot->copyRegionFrom(part.x, part.y, 0, part.nx, part.ny, 1,
                                                   out.get(), part.x, part.y, 0, nullptr, true);
                }
            }
        }
    } else {
        for (const PendingLayer& p : pending) {
            blendLayerStep(ops.get(), p.step, nullptr);
            if (p.snapshot) {
                const ImageBox box = imageDataBounds(out.get());
                if (!box.isEmpty())
                    p.snapshot->copyRegionFrom(box.x, box.y, 0, box.nx, box.ny, 1, out.get(), box.x,
                                               box.y, 0, nullptr, true);
            }
        }
    }
    if (composited || hit)
        shrinkWrapped(out);
    else
        out.reset();
    if (prepared) {
        pagesReadyForComposite_ = false;
        PaintCoreMemoryManager::releaseReadyPages();
    }
}

void LayerStack::preparePagesForFirstComposite(int32_t width, int32_t height, int32_t layers) {
    if (width <= 0 || height <= 0)
        return;
    // The composite and each snapshot take every page of the canvas the
    // layers cover: a picture read from a file covers all of it.
    constexpr int64_t kPage = 128, kPageBytes = kPage * kPage * 4;
    const int64_t pages =
        ((int64_t(width) + kPage - 1) / kPage) * ((int64_t(height) + kPage - 1) / kPage);
    const int64_t images = 1 + LayerPrefixCache::snapshotsOfFullBuild(layers);
    pagesReadyForComposite_ = true;
    PaintCoreMemoryManager::keepPagesReady(uint64_t(pages * images * kPageBytes));
}

void LayerStack::compositeAbove(ilImageRef& out, bool withMaskOverlays) {
    if (displayHold > 0)
        return;
    updateSelectionActive();
    if (getCurrentLayerIndex() < 0) {
        updatePaintMask();
        return;
    }
    out.reset();
    aboveCompositeUsable = true;
    for (Layer* l = currentLayer->above; l; l = l->above)
        if (l->getBlendMode() != 0)
            aboveCompositeUsable = false;
    if (!aboveCompositeUsable)
        return;

    out = newFilledImage(zeroPixelRGBA, getCanvasBounds());
    ResourceRef<PaintOps> ops = overOps(out.get());
    bool composited = false;
    // Mask layers show only as the run attached directly above a visible
    // current paint layer, and not while the selection shows.
    const bool masksShown = withMaskOverlays && !selectionActive && currentLayer->visible &&
                            currentLayer->isPaintLayer();
    bool inAttachedRun = true;
    for (Layer* l = currentLayer->above; l; l = l->above) {
        const bool attached = inAttachedRun && (l->isMask || l->isStencil);
        inAttachedRun = attached;
        const bool shown = l->visible && opaqueEnough(l->opacity) && !l->isStencil &&
                           (!l->isMask || (masksShown && attached));
        if (shown) {
            compositeLayer(ops.get(), l);
            composited = true;
        }
        clearShapeContentMark(l);
    }
    Layer* selection = selectionLayer.get();
    if (withMaskOverlays && selection && selectionActive && currentLayer != selection &&
        selection->visible && opaqueEnough(selection->opacity)) {
        compositeLayer(ops.get(), selection);
        composited = true;
    }
    if (composited)
        shrinkWrapped(out);
    else
        out.reset();
    updatePaintMask();
}

void LayerStack::rebuildAboveComposite() {
    compositeAbove(aboveComposite, true);
}

void LayerStack::rebuildBelowComposite() {
    compositeBelow(belowComposite);
}

ilImageRef& LayerStack::flattenLayers(ilImageRef& out, int32_t flagMask) {
    const uint32_t paper = (flagMask & 0x8000) ? backgroundColor.toRGBA32() : 0u;
    out = ilImageRef(new ilSmartImage(nullptr));
    const ImageBox canvas = getCanvasBounds();
    if (!canvas.isEmpty())
        out->fillRegion(canvas.x, canvas.y, canvas.z, canvas.nx, canvas.ny, canvas.nz, &paper,
                        nullptr, nullptr);
    ResourceRef<PaintOps> ops = overOps(out.get());
    for (Layer* l = bottomLayer; l; l = l->above) {
        if ((l->getFlags() & uint32_t(flagMask)) != 0 && contributesToComposite(l)) {
            l->shrinkWrap(true, false);
            compositeLayer(ops.get(), l);
        }
        clearShapeContentMark(l);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Dirty box

ImageBox& LayerStack::updateDirtyBox() {
    getPaintOps();
    if (paintOps && currentLayer) {
        const ImageBox old = dirtyBox;
        paintOps->getChangedBounds(&dirtyBox, true, false, true);
        dirtyBox = movedBox(dirtyBox, currentLayer->getOffsetX(), currentLayer->getOffsetY());
        if (!dirtyBox.isEmpty())
            dirtyBox = ImageBox(dirtyBox.x - 1, dirtyBox.y - 1, dirtyBox.z, dirtyBox.nx + 2,
                                dirtyBox.ny + 2, dirtyBox.nz);
        dirtyBox.unite(dirtyBox, old);
    }
    dirtyBox.z = 0;
    dirtyBox.nz = 1;
    lastDirtyBox = dirtyBox;
    if (displayImage)
        dirtyBox = ImageBox::intersect(dirtyBox, canvasBounds);
    return dirtyBox;
}

ImageBox LayerStack::getDisplayDirtyBox() {
    const ImageBox dirty = updateDirtyBox();
    ImageBox mapped;
    stackBoxToDisplay(&mapped, dirty);
    if (!dirty.isEmpty())
        mapped =
            ImageBox(mapped.x - 1, mapped.y - 1, mapped.z, mapped.nx + 2, mapped.ny + 2, mapped.nz);
    return mapped;
}
