// Edits of the layer list: adding, inserting, removing, deleting, moving
// and selecting layers, their visibility and opacity, the per-layer
// attribute setters.
#include "Components/PaintCore/Layers/LayerStack.h"

#include <cstdlib>
#include <cstring>

#include "Components/PaintCore/Brushes/ShapeImageParms.h"
#include "Components/PaintCore/Layers/LayerStackPrivate.h"
#include "Components/PaintCore/Layers/ShapeLayer.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

// The flag word of the layers the stack builds.
constexpr uint32_t kBuiltLayerFlags = 0xA1;

PixelValue zeroValue(int32_t channels) {
    return PixelValue(DataType::UChar, channels);
}

} // namespace

// ---------------------------------------------------------------------------
// Removing layers

void LayerStack::removeLayer(Layer* layer) {
    // A null layer skips the removal itself, yet the host notification, the stroke image reset and
    // the flag update below still run.
    if (layer) {
        // The id is read up front because unref() may free the layer before its entries are
        // dropped from compositeCache at the end.
        const int32_t id = layer->getResourceId();
        cachedComposite.reset();
        // The layer below takes over as current, and the one above only when the bottom layer
        // goes. With neither neighbour this is the last layer, and the other branch keeps it in
        // the list.
        Layer* next = layer->below ? layer->below : layer->above;
        if (next) {
            if (layer == currentLayer)
                currentLayer = next;
            // Unlinking comes before unref(), so that the list never points at a freed layer. The
            // reference given up here is the one insertLayer() took.
            unlinkLayer(layer);
            layer->unref();
        } else {
            // The only layer is emptied, never removed.
            layer->resetStencil();
            if (ilImage* color = layer->colorImage.get()) {
                const PixelValue zero = zeroValue(color->getChannels());
                // Only the box that holds data is overwritten with zero. Everything outside it
                // follows the fill value, which is set to zero separately, so both steps are
                // needed to empty the image.
                const ImageBox box = imageDataBounds(color);
                if (!box.isEmpty())
                    color->fillRegion(box.x, box.y, box.z, box.nx, box.ny, box.nz, zero.samples,
                                      nullptr, nullptr);
                color->setFillValue(zero);
            }
            layer->shrinkWrap(false, true);
        }
        compositeCache.dropLayer(id);
    }
    hostLayerListChanged(false);
    if (PaintOps* ops = getPaintOps())
        ops->setStrokeImage(nullptr);
    updateLayerFlags();
}

// Unlike removeLayer(), this leaves the list really empty, with currentLayer null. Code that runs
// afterwards has to cope with having no layer at all.
void LayerStack::removeAllLayers() {
    endRunningProxy();
    // The paint chain holds no reference on the images it targets: it goes
    // before them.
    maskingOps.reset();
    paintOps.reset();
    layerOps.reset();
    // bottomLayer is read afresh on each pass: unlinking the bottom layer has to move it on to the
    // next one, and the loop ends when it becomes null.
    while (Layer* layer = bottomLayer) {
        unlinkLayer(layer);
        layer->unref();
    }
    currentLayer = nullptr;
    compositeCache.clear();
    // With no layers left nothing can reuse a canvas-sized spare.
    compositeCache.releaseSpares();
    backgroundCache.reset();
    aboveComposite.reset();
    belowComposite.reset();
    hostLayerListChanged(false);
    updateLayerFlags();
}

// ---------------------------------------------------------------------------
// Attribute setters

void LayerStack::setLayerName(const char* name, LayerPosition position) {
    // An unknown position makes findLayer() return null, and the call then does nothing, not even
    // notify. The other setters taking a position follow the same rule.
    if (Layer* layer = findLayer(position)) {
        layer->setName(name);
        notifyChanged(true);
    }
}

void LayerStack::setLayerNote(const char* text, LayerPosition position) {
    if (Layer* layer = findLayer(position)) {
        // The text is copied before the old note is freed, so passing the layer's own note back in
        // works. A null text removes the note. strdup() allocates with malloc, hence std::free()
        // and not delete.
        char* copy = text ? strdup(text) : nullptr;
        std::free(layer->note);
        layer->note = copy;
        notifyChanged(true);
    }
}

void LayerStack::setLayerFlags(uint32_t word, LayerPosition position) {
    if (Layer* layer = findLayer(position)) {
        layer->setFlags(word);
        notifyChanged(true);
    }
}

void LayerStack::setLayerBlendMode(int32_t mode, LayerPosition position) {
    if (Layer* layer = findLayer(position)) {
        layer->setBlendMode(mode);
        // The blend mode affects how the layer is composited, so the layer is marked changed as
        // well. The name, note, flags and colour label setters only notify.
        markLayerChanged(layer);
        notifyChanged(true);
    }
}

void LayerStack::setLayerColorLabel(int32_t label, LayerPosition position) {
    if (Layer* layer = findLayer(position)) {
        layer->setColorLabel(label);
        notifyChanged(true);
    }
}

// Reflects the layer about the middle of the canvas by changing its offset; the pixels themselves
// are not flipped. The bounds are in layer coordinates, so the layer's place on the canvas is
// bounds plus offset.
void LayerStack::mirrorLayerPosition(Layer* layer, bool horizontal, bool vertical) {
    if (!layer)
        return;
    const ImageBox c = getCanvasBounds();
    ImageBox b;
    layer->getBounds(&b);
    int32_t ox = 0, oy = 0;
    layer->getOffsetInt(&ox, &oy);
    // The gap on the left of the layer becomes the gap on its right. With a canvas of x 0 and
    // width 100, bounds of x 10 and width 20 and an offset of 5, the layer covers 15 to 35. The
    // new offset is 100 - 20 - 5 - 20 = 55, which puts it at 65 to 85, the same distance from the
    // other edge.
    if (horizontal)
        ox = c.nx + 2 * c.x - b.nx - ox - 2 * b.x;
    if (vertical)
        oy = c.ny + 2 * c.y - b.ny - oy - 2 * b.y;
    layer->setOffset(float(ox), float(oy));
    markLayerChanged(layer);
}

// Counts only layers that carry the Thumbnail flag. Whether a thumbnail is current also depends on
// the canvas bounds and the origin, so the count can change without any edit to a layer. The
// selection layer is not in this list and is not counted.
int32_t LayerStack::countLayersNeedingThumbnail() {
    const ImageBox canvas = getCanvasBounds();
    int32_t count = 0;
    for (Layer* l = bottomLayer; l; l = l->above)
        if ((l->getFlags() & LayerFlags::Thumbnail) &&
            !l->isThumbnailCurrent(canvas, originX, originY))
            ++count;
    return count;
}

void LayerStack::setLayerThumbnailSize(int32_t width, int32_t height, LayerHandle handle) {
    if (Layer* layer = findLayerByHandle(handle))
        layer->setThumbnailSize(width, height);
}

// ---------------------------------------------------------------------------
// Adding and inserting

LayerPosition LayerStack::addLayer(ilImage* colorSource, ilImage* stencilSource, bool mask,
                                   bool stencil, int32_t, bool shape, int32_t shapeKind,
                                   LayerPosition position, bool rebuild, int32_t x, int32_t y,
                                   bool) {
    cachedComposite.reset();
    endRunningProxy();
    // Masks and stencils cannot be attached to a shape layer: if the owner of the layer at the
    // target position is one, nothing is added and -1 is returned. The test uses the flags as the
    // caller passed them, before the channel count below adjusts them.
    if (Layer* anchor = findLayer(position); anchor && (mask || stencil)) {
        Layer* owner = anchor->findOwner();
        if (owner && owner->isShapeLayer())
            return -1;
    }
    // Position -2 means relative to the current layer. The selection layer lies outside the
    // ordinary list, so the top layer is made current first to give the new layer a real
    // neighbour.
    if (position == -2 && currentLayer && currentLayer == selectionLayer.get())
        setCurrentLayer(layerCount, false, false);

    ilImageRef color;
    ilImageRef base; // what a warp shape layer warps
    if (colorSource) {
        const int32_t channels = colorSource->getChannels();
        // The channel count of the source overrides the caller's flags. One channel gives a
        // stencil if stencil was asked for and a mask otherwise; any other count gives a plain
        // layer. So a 4-channel source passed with mask set still becomes a plain layer.
        if (stencil && channels == 1) {
            mask = false;
        } else {
            stencil = false;
            mask = channels == 1;
        }
        PixelValue fill;
        fill.assign(colorSource->getFillValue());
        color = ilImageRef(new ilSmartImage(fill));
        // Only the part that holds data is copied. The rest of the new image is covered by the
        // source's fill value, which it was created with, so an empty box needs no copy at all.
        const ImageBox box = imageDataBounds(colorSource);
        if (!box.isEmpty())
            color->copyRegionFrom(box.x, box.y, 0, box.nx, box.ny, 1, colorSource, box.x, box.y, 0,
                                  nullptr, true);
        // The warp gets its own copy of the source pixels, separate from the layer's colour image.
        // Without a colour source base stays null, whatever the shape kind.
        if (shapeKind == ShapeWarp) {
            base = ilImageRef(new ilSmartImage(fill));
            if (!box.isEmpty())
                base->copyRegionFrom(box.x, box.y, 0, box.nx, box.ny, 1, colorSource, box.x, box.y,
                                     0, nullptr, true);
        }
    } else {
        // With no source the layer starts empty: one channel for a mask or stencil, four for a
        // plain layer.
        color = ilImageRef(new ilSmartImage(zeroValue(mask || stencil ? 1 : 4)));
    }
    ilImageRef stencilImage(stencilSource ? new ilSmartImage(stencilSource) : nullptr);

    Layer* layer = shape ? new ShapeLayer(color.get(), stencilImage.get(), base.get(), mask,
                                          stencil, shapeKind, x, y)
                         : new Layer(color.get(), stencilImage.get(), mask, stencil,
                                     kBuiltLayerFlags, x, y);
    const LayerPosition result = insertLayer(layer, position, rebuild);
    // Drawing right away also settles the dirty region that insertLayer() added. Without rebuild
    // that region stays pending for a later update.
    if (rebuild) {
        redraw();
        clearDirty();
    }
    return result;
}

// Links the layer in, makes it current and returns its position. A null layer changes nothing and
// returns the index of the present current layer.
LayerPosition LayerStack::insertLayer(Layer* layer, LayerPosition position, bool rebuild) {
    if (!layer)
        return getCurrentLayerIndex();
    // The same step as in addLayer(), needed here too for callers that insert a ready-made layer
    // while the selection layer is current.
    if (currentLayer && currentLayer == selectionLayer.get())
        setCurrentLayer(layerCount, false, false);
    // This reference belongs to the list; removeLayer() and removeAllLayers() give it back.
    layer->ref();
    insertLayerAfter(layer, true, position);
    currentLayer = layer;
    getPaintOps();
    updateCanvasBounds();

    // Both composites are split around the current layer, which has just changed, so neither can
    // be kept. Without rebuild they are left empty.
    belowComposite.reset();
    aboveComposite.reset();
    if (rebuild) {
        rebuildAboveComposite();
        rebuildBelowComposite();
    }
    if (PaintOps* ops = getPaintOps())
        ops->setStrokeImage(nullptr);
    if (layer->isMask)
        layer->overlayColor = maskColor;
    if (layer->isMask || layer->isStencil)
        layer->overlayOpacity = maskOverlayOpacity;

    // The whole canvas is marked dirty, using bounds that were already updated for the new layer.
    addDirtyRegion(canvasBounds);
    updateLayerFlags();
    hostLayerListChanged(false);
    hostRefreshTools();
    notifyChanged(true);
    return getCurrentLayerIndex();
}

// ---------------------------------------------------------------------------
// Deleting and moving

void LayerStack::deleteLayer(LayerHandle handle, bool refreshNow) {
    endRunningProxy();
    Layer* layer = findLayerByHandle(handle);
    // The selection layer is cleared, never deleted.
    if (!layer || layer == selectionLayer.get())
        return;
    cachedComposite.reset();
    // Masks and stencils directly above a paint layer go with it. Each pass removes the next one
    // up until another kind of layer or the top is reached. The loop does end: these layers have
    // the paint layer below them, so removeLayer() takes them out instead of just emptying them.
    if (layer->isPaintLayer())
        while (layer->above && (layer->above->isMask || layer->above->isStencil))
            removeLayer(layer->above);
    removeLayer(layer);
    // Without refreshNow only a flag is set, so several deletions in a row can share one later
    // refresh.
    if (refreshNow)
        refresh(true, true);
    else
        refreshPending = true;
    updateLayerFlags();
    notifyChanged(true);
}

// Moves the current layer together with its attached layers as one group, keeping their order. A
// position above layerCount means the very top, and one below 1 is raised to 1. The selection
// layer cannot be moved.
void LayerStack::moveCurrentLayer(LayerPosition position) {
    endRunningProxy();
    Layer* current = currentLayer;
    if (!current || current == selectionLayer.get())
        return;
    bool toTop = false;
    if (position > layerCount) {
        position = layerCount;
        toTop = true;
    }
    if (position < 1)
        position = 1;
    // A mask never lies at the bottom.
    if (position == 1 && current->isMask)
        position = 2;
    if (positionOf(current) == position)
        return;

    // The target is looked up while the group is still linked, because unlinking changes the
    // position numbers. The group array comes from malloc and must be freed on each way out once
    // it is filled.
    Layer* target = findLayer(position);
    Layer** group = nullptr;
    const int32_t count = collectAttachedLayers(current, &group);
    if (count == 0)
        return;
    // A place inside the group itself is where the group already is.
    for (int32_t i = 0; i < count && !toTop; ++i) {
        if (group[i] == target) {
            std::free(group);
            return;
        }
    }
    cachedComposite.reset();
    for (int32_t i = 0; i < count; ++i)
        unlinkLayer(group[i]);

    // target->below is read after the group is unlinked, so the anchor is a layer that remains in
    // the list. With layers A B C D and D moved to 2, the target is B and the anchor is A, giving
    // A D B C. A null anchor means the group goes to the bottom.
    Layer* anchor = toTop ? topLayer : (target ? target->below : nullptr);
    for (int32_t i = 0; i < count; ++i) {
        // insertLayerAfter() with -2 works relative to currentLayer, so that is set to the anchor
        // for each step. Each inserted layer then serves as the anchor of the next, which keeps
        // the group in order.
        currentLayer = anchor;
        insertLayerAfter(group[i], false, anchor ? -2 : 0);
        anchor = group[i];
    }
    // currentLayer was used as a cursor during the loop and is set back to the first layer of the
    // group before the composites are rebuilt around it.
    currentLayer = group[0];
    std::free(group);

    rebuildAboveComposite();
    rebuildBelowComposite();
    refresh(false, false);
}

// ---------------------------------------------------------------------------
// Current layer, visibility and opacity

void LayerStack::setCurrentLayer(LayerPosition position, bool redraw, bool force) {
    // Positions are clamped, not rejected. The upper limit is one above the top of the ordinary
    // list, which leaves room for a layer outside it.
    if (position < 1)
        position = 1;
    if (position > layerCount + 1)
        position = layerCount + 1;
    Layer* layer = findLayer(position);
    bool hidden = false;
    // Solo mode hides each visible layer of the list except the chosen one, recording kind 1 as
    // the reason. This runs even if the chosen layer is already current; the hidden flag then
    // makes sure the composites are rebuilt.
    if (layer && soloMode) {
        for (Layer* l = bottomLayer; l; l = l->above) {
            if (l == layer || !l->visible)
                continue;
            l->visible = false;
            l->visibilityChange = 1;
            l->markOwnerStencilDirty(true);
            markLayerChanged(l);
            hidden = true;
        }
    }
    if (layer && (force || layer != currentLayer)) {
        endRunningProxy();
        currentLayer = layer;
        notifyChanged(false);
        // The full rebuild is skipped if nothing was forced, redrawn or hidden, and only the paint
        // mask is updated. A caller passing false for both flags must therefore not count on fresh
        // composites.
        if (force || redraw || hidden) {
            getPaintOps();
            rebuildAboveComposite();
            rebuildBelowComposite();
        } else {
            updatePaintMask();
        }
        updateCanvasBounds();
        layer->markOwnerStencilDirty(true);
        hostLayerListChanged(false);
        hostRefreshTools();
    } else if (hidden) {
        rebuildAboveComposite();
        rebuildBelowComposite();
    }
    if (redraw) {
        addDirtyRegion(canvasBounds);
        updateDisplay();
        hostStackEdited();
        clearDirty();
    }
    clearCachedCurrentPosition();
}

void LayerStack::setLayerOpacity(LayerPosition position, float opacity) {
    Layer* layer = findLayer(position);
    if (!layer || layer->opacity == opacity)
        return;
    layer->setOpacity(opacity);
    markLayerChanged(layer);
    cachedComposite.reset();
    // Only the side of the current layer on which the change lies is rebuilt. The current layer
    // itself is in neither composite, so a change to its opacity needs just the refresh.
    const LayerPosition p = positionOf(layer), c = getCurrentLayerIndex();
    if (p < c)
        rebuildBelowComposite();
    else if (p > c)
        rebuildAboveComposite();
    refresh(false, false);
}

void LayerStack::setLayerVisible(LayerPosition position, bool visible, int32_t kind) {
    Layer* layer = findLayer(position);
    if (!layer || layer->visible == visible)
        return;
    layer->visible = visible;
    layer->visibilityChange = kind;
    layer->markOwnerStencilDirty(true);
    markLayerChanged(layer);
    cachedComposite.reset();
    // The selection layer has no place among the ordinary positions, so it is handled before they
    // are compared. It counts as lying above the current layer.
    if (layer == selectionLayer.get()) {
        rebuildAboveComposite();
        refresh(false, false);
        hostStackEdited();
        return;
    }
    const LayerPosition p = positionOf(layer), c = getCurrentLayerIndex();
    if (p < c)
        rebuildBelowComposite();
    // A mask directly above the current layer also calls for the upper composite to be rebuilt
    // when the current layer itself is shown or hidden.
    if (p > c || (p == c && currentLayer->above && currentLayer->above->isMask))
        rebuildAboveComposite();
    refresh(false, false);
}

void LayerStack::setOtherLayersVisible(bool visible, int32_t kind) {
    bool changed = false;
    auto apply = [&](Layer* l) {
        // Layers already in the wanted state keep their recorded kind. A layer hidden by solo mode
        // with kind 1 thus stays kind 1 when the others are hidden with kind 2, and a later show
        // with kind 2 leaves it hidden.
        if (l == currentLayer || l->visible == visible)
            return;
        // Showing with kind 2 undoes only the hiding of kind 2.
        if (visible && kind == 2 && l->visibilityChange != 2)
            return;
        l->visible = visible;
        l->visibilityChange = kind;
        l->markOwnerStencilDirty(true);
        markLayerChanged(l);
        changed = true;
    };
    for (Layer* l = bottomLayer; l; l = l->above)
        apply(l);
    // The selection layer is not linked into the list, so the loop above does not reach it.
    if (selectionLayer)
        apply(selectionLayer.get());
    if (!changed)
        return;
    cachedComposite.reset();
    rebuildBelowComposite();
    rebuildAboveComposite();
    refresh(false, false);
}

void LayerStack::removeMaskLayers() {
    endRunningProxy();
    bool paintBelow = false;
    // Masks below the first non-mask layer are kept; those above it are removed. From bottom to
    // top, mask, paint, mask loses only its last layer. The next pointer is fetched first because
    // removeLayer() may free l.
    for (Layer* l = bottomLayer; l;) {
        Layer* next = l->above;
        if (!l->isMask)
            paintBelow = true;
        else if (paintBelow)
            removeLayer(l);
        l = next;
    }
    setCurrentLayer(1, false, false);
    updateLayerFlags();
    hostLayerListChanged(false);
    notifyChanged(true);
}

// Searches from the top down and returns the position of the first layer whose alpha at the point
// reaches the threshold, or -1 if none does. A one-channel image uses its single sample as alpha.
LayerPosition LayerStack::selectLayerAtPoint(int32_t x, int32_t y, bool skipShapes,
                                             float threshold) {
    // The threshold is a fraction of full alpha. At 0.5 the limit is 127.5, so an alpha of 128
    // hits and 127 does not. At 0 the first layer that can be read is hit, even where it is
    // transparent.
    const float needed = threshold * 255.0f;
    LayerPosition position = layerCount;
    // position counts down in the loop header, so it stays in step with l even when a layer is
    // skipped by continue. viewToLayer() and the result both depend on that.
    for (Layer* l = topLayer; l; l = l->below, --position) {
        if ((skipShapes && l->isShapeLayer()) || !l->colorImage)
            continue;
        float lx = float(x), ly = float(y);
        viewToLayer(&lx, &ly, position);
        const int32_t px = int32_t(lx), py = int32_t(ly);
        ilImage* image = l->colorImage.get();
        uint8_t samples[4] = {};
        if (image->readRegion(px, py, 0, 1, 1, 1, samples, px, py, 0, 1, 1, 1, nullptr) != 0)
            continue;
        const uint8_t alpha = image->getChannels() == 1 ? samples[0] : samples[3];
        if (float(alpha) >= needed)
            return position;
    }
    return -1;
}
