/*
 * Holds the layers as a doubly linked list from bottomLayer to topLayer, with the selection layer
 * outside the list at position layerCount + 1. Callers name a layer by position or handle; the
 * find functions resolve it, and the accessors read or write its fields through them. Inserting
 * and unlinking also drop the cached composites that the change makes stale. The constructor
 * obtains the host view before it binds the display image and makes the selection. The destructor
 * has to release layers, view and buffers itself, since reset merely overwrites the raw pointers.
 */
#include "Components/PaintCore/Layers/LayerStack.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Components/PaintCore/Layers/LayerStackPrivate.h"
#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

// Static, so all stacks share one screen buffer and one screen size.
ResourceRef<ScreenBuffer> LayerStack::screenBuffer;
int32_t LayerStack::screenWidth = 0;
int32_t LayerStack::screenHeight = 0;

namespace {

// A missing image counts as 0 channels, so it matches neither the 4 nor the 1 that
// insertLayerAfter tests for.
int32_t channelsOf(const ilImageRef& image) {
    return image ? image.get()->getChannels() : 0;
}

// The flag word of a selection layer and of the layers the stack builds.
constexpr uint32_t kBuiltFlags = 0xA1;

} // namespace

// ---------------------------------------------------------------------------
// Proxy options

ProxyOptions::ProxyOptions() : exitSignal(new ExitSignal), confirmSignal(new ConfirmSignal) {}

// The options own both signals. After being the source of assign the pointers are null, and
// deleting null does nothing.
ProxyOptions::~ProxyOptions() {
    delete exitSignal;
    delete confirmSignal;
}

// Moves rather than copies: the signals change owner and other is left without them, so that they
// are not deleted twice. The self test matters, because otherwise the object would delete its own
// signals and then lose the pointers.
ProxyOptions& ProxyOptions::assign(ProxyOptions& other) {
    if (&other == this)
        return *this;
    mode = other.mode;
    arg = other.arg;
    delete exitSignal;
    delete confirmSignal;
    exitSignal = other.exitSignal;
    confirmSignal = other.confirmSignal;
    other.exitSignal = nullptr;
    other.confirmSignal = nullptr;
    return *this;
}

// ---------------------------------------------------------------------------
// Construction, reset, destruction

LayerStack::LayerStack(LayerStackHandle stackHandle, ViewerParms* parms) {
    // reset comes before anything is created, since it clears the very members that the following
    // steps fill, such as viewId, displayImage and workImage.
    transform.reset();
    reset();
    ensureScreenBuffer();

    // Each host callback may be absent. Without createLayerStackView the stack simply has no view,
    // and viewId stays null.
    const PaintHostCallbacks& h = stackHost();
    viewId = h.createLayerStackView ? h.createLayerStackView(stackHandle, parms) : nullptr;
    if (viewId && h.retainView)
        h.retainView(viewId);

    const uint32_t paper = h.defaultBackgroundColor ? h.defaultBackgroundColor() : 0xFFFFFFFFu;
    // The paper colour is unpacked from its lowest byte up: 0xFF204060 gives 0x60, 0x40, 0x20 and
    // 0xFF, that is 96, 64, 32 and 255.
    backgroundColor.setBytes(int(paper & 0xFF), int((paper >> 8) & 0xFF), int((paper >> 16) & 0xFF),
                             int(paper >> 24));
    displayOption = paintCoreContext().stackDisplayOption();

    // Needs viewId, through which the host is asked for the display.
    bindDisplayImage();
    canvasBounds = getCanvasBounds();
    notifyChanged(true);

    workImage = ilImageRef(new ilSmartImage(zeroPixelRGBA));
    workOps = ResourceRef<PaintOps>(new PaintOps(workImage.get(), 1));

    // Relies on the selection colour, opacity and active flag that reset has set. layerCount is
    // still 0, so no composite above is rebuilt here.
    resetSelection();
}

// Puts the members back to their starting values. The raw pointers bottomLayer, topLayer,
// proxyLayers and viewId are overwritten without releasing what they refer to, so on a stack in
// use the caller must release or save them first, as the destructor does. compositeCache and note
// are not touched.
void LayerStack::reset() {
    displayHold = 0;
    selectionLayer.reset();
    selectionActive = true;
    currentLayer = nullptr;
    paintOps.reset();
    maskingOps.reset();
    layerOps.reset();
    pendingBox = dirtyBox = viewDirtyBox = ImageBox(0, 0, 0, 0, 0, 1);
    fillOperation = nullptr;
    scratchImage.reset();
    scratchOps.reset();
    scratchBlender.reset();
    bottomLayer = topLayer = nullptr;
    layerCount = 0;
    paintToStencil = false;
    belowComposite.reset();
    aboveComposite.reset();
    aboveCompositeUsable = true;
    paintMaskImage.reset();
    paintSourceImage.reset();
    inProxy = false;
    proxyLayerCount = 0;
    proxyLayers = nullptr;
    hostDraws = false;
    clearDirtyAfterDisplay = true;
    originX = originY = 0;
    displayImage.reset();
    displayOps.reset();
    workImage.reset();
    workOps.reset();
    viewId = nullptr;
    selectionOpacity = maskOverlayOpacity = 0.5f;
    selectionColor = ktColor(0.7245f, 0.4274f, 0.396f, 1);
    maskColor = ktColor(1, 0, 0, 1);
    refreshPending = false;
    cachedComposite.reset();
    blurSourceEnabled = sharpenSourceEnabled = true;
    cachedCurrentPosition = -1;
    soloMode = false;
    viewOption = false;
}

LayerStack::~LayerStack() {
    // Memory made ready for a first composite that never came goes back.
    if (pagesReadyForComposite_)
        PaintCoreMemoryManager::releaseReadyPages();
    // Ends the proxy while the layers and the list are still there, before any of them is
    // released.
    endRunningProxy();
    // The paint chain goes first: its stages hold no reference on the layer
    // images they target and may touch them when they are destroyed.
    maskingOps.reset();
    // maskingOps is released before paintOps, and both before the loop that gives up the layers.
    paintOps.reset();
    layerOps.reset();
    for (Layer* layer = bottomLayer; layer;) {
        // The link is read before unref, which may destroy the layer. The layer's own links are
        // cleared so that one still referenced elsewhere does not point at released neighbours.
        Layer* next = layer->above;
        layer->above = layer->below = nullptr;
        layer->unref();
        layer = next;
    }
    bottomLayer = topLayer = nullptr;
    // Gives back the reference that the constructor took with retainView. This has to precede
    // reset, which sets viewId to null.
    if (viewId && stackHost().releaseView)
        stackHost().releaseView(viewId);
    selectionLayer.reset();
    cachedComposite.reset();
    // reset sets proxyLayers to null, so the pointer is saved here and the array freed afterwards.
    int32_t* positions = proxyLayers;
    reset();
    std::free(positions);
    compositeCache.clear();
    std::free(note);
    note = nullptr;
    backgroundCache.reset();
}

// ---------------------------------------------------------------------------
// List primitives

void LayerStack::insertLayerAfter(Layer* layer, bool groupAbove, LayerPosition after) {
    // Links the layer into the list without adding a reference, while the destructor gives up one
    // per listed layer; the caller's reference therefore passes to the list. The current layer is
    // not changed.
    cachedComposite.reset();
    Layer* anchor = after == -2 ? currentLayer : findLayer(after);
    auto append = [this, layer] {
        layer->below = topLayer;
        layer->above = nullptr;
        topLayer->above = layer;
        topLayer = layer;
    };
    // Without an anchor, as for position 0 or one out of range, the layer goes to the bottom. In
    // an empty list it becomes both ends. The branches below can thus rely on topLayer being set.
    if (!anchor || !bottomLayer) {
        layer->above = bottomLayer;
        layer->below = nullptr;
        if (bottomLayer)
            bottomLayer->below = layer;
        else
            topLayer = layer;
        bottomLayer = layer;
    } else if (anchor == topLayer || anchor == selectionLayer.get()) {
        // The selection layer lies outside the list: a layer inserted
        // after it goes to the top.
        append();
    } else {
        // With groupAbove, a four-channel layer is not put between the anchor and the one-channel
        // layers directly over it. For A(4), M(1), N(1), B(4), inserting after A lands between N
        // and B.
        if (groupAbove && channelsOf(layer->colorImage) == 4 && anchor->above &&
            channelsOf(anchor->above->colorImage) == 1) {
            while (anchor->above && channelsOf(anchor->above->colorImage) == 1)
                anchor = anchor->above;
        }
        // The walk above may have ended at the top layer, which has no upper neighbour to relink.
        if (anchor == topLayer) {
            append();
        } else {
            layer->below = anchor;
            layer->above = anchor->above;
            // The old upper neighbour is reached through anchor->above, so its link is set before
            // that pointer is replaced.
            anchor->above->below = layer;
            anchor->above = layer;
        }
    }

    // Cached prefixes start at the bottom layer, so those that end below the new layer stay valid.
    // With {1,2,3} and {1,2,3,4,5,6} cached, inserting between 3 and 4 drops the second and keeps
    // the first.
    std::vector<int32_t> idsAbove;
    for (Layer* l = layer->above; l; l = l->above)
        idsAbove.push_back(l->getResourceId());
    if (!idsAbove.empty())
        compositeCache.dropContaining(idsAbove);
    ++layerCount;
}

// Takes the layer out of the list but does not release it: the list's reference passes back to the
// caller.
void LayerStack::unlinkLayer(Layer* layer) {
    if (!layer)
        return;
    cachedComposite.reset();
    // The choice of a new current layer has to come first, while the links still lead to the
    // neighbours. The one below is preferred, and removing the last layer leaves null.
    if (layer == currentLayer)
        currentLayer = layer->below ? layer->below : layer->above;
    bool removed = false;
    if (layer == bottomLayer) {
        bottomLayer = layer->above;
        if (bottomLayer)
            bottomLayer->below = nullptr;
        // When the layer was the sole one, bottomLayer is null by now and topLayer has to follow.
        if (layer == topLayer)
            topLayer = nullptr;
        removed = true;
    } else if (layer == topLayer) {
        topLayer = layer->below;
        if (topLayer)
            topLayer->above = nullptr;
        removed = true;
    } else if (layer->below || layer->above) {
        // A layer that is neither an end nor linked to anything is not in the list, so removed
        // stays false and layerCount is not lowered.
        if (layer->below)
            layer->below->above = layer->above;
        if (layer->above)
            layer->above->below = layer->below;
        removed = true;
    }
    layer->above = layer->below = nullptr;
    if (removed)
        --layerCount;
    // Drops the cached prefixes that contain the layer; those made of layers below it remain
    // usable.
    markLayerChanged(layer);
}

// ---------------------------------------------------------------------------
// Lookups

Layer* LayerStack::findLayer(LayerPosition position) const {
    // -2 stands for the current layer, 1 for the bottom one and layerCount + 1 for the selection
    // layer. With three layers, 3 is the top, 4 the selection, and 0, -1 or 5 give null.
    if (position == -2)
        return currentLayer;
    if (position == layerCount + 1)
        return selectionLayer.get();
    if (position < 1 || position > layerCount + 1)
        return nullptr;
    Layer* layer = bottomLayer;
    for (int32_t i = 1; layer && i < position; ++i)
        layer = layer->above;
    return layer;
}

// The reverse of findLayer: 1 from the bottom up, layerCount + 1 for the selection layer, and -1
// for null or a layer that is not in this stack.
LayerPosition LayerStack::positionOf(const Layer* layer) const {
    if (!layer)
        return -1;
    if (layer == selectionLayer.get())
        return layerCount + 1;
    int32_t index = 1;
    for (const Layer* l = bottomLayer; l; l = l->above, ++index)
        if (l == layer)
            return index;
    return -1;
}

// index may be null, and it is left unwritten when no layer has the handle. The selection layer is
// not searched, so callers test for it separately.
Layer* LayerStack::findByHandleInList(LayerHandle handle, int32_t* index) const {
    int32_t i = 1;
    for (Layer* l = bottomLayer; l; l = l->above, ++i) {
        if (l->handle == handle) {
            if (index)
                *index = i;
            return l;
        }
    }
    return nullptr;
}

Layer* LayerStack::findLayerByHandle(LayerHandle handle) const {
    if (handle == -2)
        return currentLayer;
    if (selectionLayer && selectionLayer->handle == handle)
        return selectionLayer.get();
    return findByHandleInList(handle, nullptr);
}

LayerPosition LayerStack::indexOfHandle(LayerHandle handle) const {
    if (handle == -1)
        return -1;
    if (handle == -2) {
        // Asked through -2, a current selection layer gives -1, whereas its own handle gives
        // layerCount + 1 further down.
        if (!currentLayer || currentLayer == selectionLayer.get())
            return -1;
        return positionOf(currentLayer);
    }
    int32_t index = -1;
    if (findByHandleInList(handle, &index))
        return index;
    if (selectionLayer && selectionLayer->handle == handle)
        return layerCount + 1;
    return -1;
}

LayerHandle LayerStack::getLayerHandle(LayerPosition position) const {
    const Layer* layer = findLayer(position);
    return layer ? layer->handle : -1;
}

LayerHandle LayerStack::getBottomLayerHandle() const {
    return bottomLayer ? bottomLayer->handle : -1;
}

Layer* LayerStack::findFirstVisibleImageLayer() const {
    for (Layer* l = bottomLayer; l; l = l->above)
        if (l->visible && l->isPaintLayer())
            return l;
    return nullptr;
}

// The comparison is exact, including case, and covers the listed layers but not the selection
// layer. A null name counts as unused.
bool LayerStack::isLayerNameUnused(const char* name) const {
    if (!name)
        return true;
    for (const Layer* l = bottomLayer; l; l = l->above)
        if (std::strcmp(l->name, name) == 0)
            return false;
    return true;
}

// Collects the base and the unbroken run of mask and stencil layers directly above it into a
// malloc array, which the caller has to free. The layers get no extra references. A null base or a
// failed allocation gives 0 and a null array.
int32_t LayerStack::collectAttachedLayers(Layer* base, Layer*** out) {
    *out = nullptr;
    if (!base)
        return 0;
    int32_t n = 1;
    if (base->isPaintLayer())
        for (Layer* l = base->above; l && (l->isMask || l->isStencil); l = l->above)
            ++n;
    // One slot more than the count holds the closing null: a base with two masks gives n = 3 and
    // four pointers.
    auto** array = static_cast<Layer**>(std::malloc(sizeof(Layer*) * size_t(n + 1)));
    if (!array)
        return 0;
    array[0] = base;
    Layer* l = base->above;
    for (int32_t i = 1; i < n; ++i, l = l->above)
        array[i] = l;
    array[n] = nullptr;
    *out = array;
    return n;
}

bool LayerStack::contributesToComposite(const Layer* layer) {
    return layer && layer->visible && opaqueEnough(layer->opacity) && layer->isPaintLayer();
}

// ---------------------------------------------------------------------------
// Per-layer accessors

namespace {

// One field of the layer at a position, or the answer without a layer.
template <class T> T fieldAt(const LayerStack& stack, LayerPosition p, T Layer::*field, T none) {
    // The member pointer selects the field, so one lookup serves all the simple getters. Position
    // -2 and the selection position work here as in findLayer.
    const Layer* l = stack.findLayer(p);
    return l ? l->*field : none;
}

// The stack is const but its layers are not, as findLayer hands out a mutable pointer. Without a
// layer the write is silently skipped.
template <class T> void setFieldAt(const LayerStack& stack, LayerPosition p, T Layer::*field, T v) {
    if (Layer* l = stack.findLayer(p))
        l->*field = v;
}

} // namespace

bool LayerStack::isLayerVisible(LayerPosition position) const {
    return fieldAt(*this, position, &Layer::visible, false);
}

int32_t LayerStack::setLayerLocked(bool locked, LayerPosition position) {
    Layer* l = findLayer(position);
    if (!l)
        return 0;
    // Unlocking a ThreeD layer is refused: its lock field stays as it is and the answer is 1. In
    // the other cases the answer is the new state, or 0 without a layer.
    if (!locked && (l->flags & LayerFlags::ThreeD))
        return 1;
    l->locked = locked;
    return locked ? 1 : 0;
}

bool LayerStack::isLayerLocked(LayerPosition position) const {
    return fieldAt(*this, position, &Layer::locked, false);
}

void LayerStack::setLayerMarked(bool marked, LayerPosition position) {
    setFieldAt(*this, position, &Layer::marked, marked);
}

bool LayerStack::isLayerMarked(LayerPosition position) const {
    return fieldAt(*this, position, &Layer::marked, false);
}

void LayerStack::setLayerPreserveTransparency(int32_t value, LayerPosition position) {
    setFieldAt(*this, position, &Layer::preserveTransparency, value);
}

int32_t LayerStack::getLayerPreserveTransparency(LayerPosition position) const {
    return fieldAt(*this, position, &Layer::preserveTransparency, 0);
}

bool LayerStack::isMaskLayerAt(LayerPosition position) const {
    return fieldAt(*this, position, &Layer::isMask, false);
}

bool LayerStack::isLayerMaskShown(LayerPosition position) const {
    return fieldAt(*this, position, &Layer::maskShown, false);
}

const char* LayerStack::getLayerName(LayerPosition position) const {
    const Layer* l = findLayer(position);
    return l ? l->name : nullptr;
}

const char* LayerStack::getLayerNote(LayerPosition position) const {
    // T is named explicitly because nullptr would otherwise be deduced as its own type and
    // conflict with char*.
    return fieldAt<char*>(*this, position, &Layer::note, nullptr);
}

uint32_t LayerStack::getLayerFlags(LayerPosition position) const {
    return fieldAt(*this, position, &Layer::flags, 0u);
}

int32_t LayerStack::getLayerBlendMode(LayerPosition position) const {
    return fieldAt(*this, position, &Layer::blendMode, 0);
}

int32_t LayerStack::getLayerColorLabel(LayerPosition position) const {
    return fieldAt(*this, position, &Layer::colorLabel, 0);
}

float LayerStack::getLayerOpacity(LayerPosition position) const {
    return fieldAt(*this, position, &Layer::opacity, 0.0f);
}

void LayerStack::getLayerOffset(int32_t* x, int32_t* y, LayerPosition position) const {
    // Without a layer x and y are not written, so callers should set them beforehand.
    // getLayerOffsetF behaves the same way.
    if (const Layer* l = findLayer(position))
        l->getOffsetInt(x, y);
}

void LayerStack::getLayerOffsetF(float* x, float* y, LayerPosition position) const {
    if (const Layer* l = findLayer(position))
        l->getOffset(x, y);
}

void LayerStack::setLayerPivot(float x, float y, bool fixed, LayerPosition position) {
    if (Layer* l = findLayer(position)) {
        // Pivots come in stack coordinates and are stored without the stack's origin: at originX
        // 100, an x of 130 is kept as 30. getLayerPivot adds the origin back.
        l->pivotX = x - float(originX);
        l->pivotY = y - float(originY);
        l->pivotFixed = fixed;
    }
}

void LayerStack::getLayerPivot(float* x, float* y, bool* fixed, LayerPosition position) const {
    Layer* l = findLayer(position);
    // Unlike the offset getters, this one writes its outputs even when there is no layer.
    if (!l) {
        *x = *y = 0;
        *fixed = false;
        return;
    }
    const LayerPivot pivot = l->getPivot();
    *x = pivot.x + float(originX);
    *y = pivot.y + float(originY);
    *fixed = pivot.fixed;
}

void LayerStack::markLayerDirty(LayerPosition position) {
    // The flag behind markLayerDirty and isLayerDirty is thumbnailDirty; the composite caches are
    // not affected.
    setFieldAt(*this, position, &Layer::thumbnailDirty, true);
}

bool LayerStack::isLayerDirty(LayerPosition position) const {
    return fieldAt(*this, position, &Layer::thumbnailDirty, false);
}

LayerTextObj* LayerStack::getLayerTextObj(LayerPosition position) const {
    const Layer* l = findLayer(position);
    return l ? l->textObject.get() : nullptr;
}

void LayerStack::setLayerTextObj(LayerTextObj* object, LayerPosition position) {
    if (Layer* l = findLayer(position))
        l->setTextObject(object);
}

ilImage* LayerStack::getLayerImage(int32_t* x, int32_t* y, LayerHandle handle) const {
    Layer* l = findLayerByHandle(handle);
    if (!l)
        return nullptr;
    // The image is shrink-wrapped before the offset is read and the pointer returned. The pointer
    // is borrowed, with no reference added, and x and y stay unwritten when the handle is unknown.
    if (ilSmartImage* smart = asSmartImage(l->colorImage.get()))
        smart->shrinkWrap(false);
    *x = l->getOffsetX();
    *y = l->getOffsetY();
    return l->colorImage.get();
}

void LayerStack::getSelectionOffset(int32_t* x, int32_t* y) const {
    if (selectionLayer)
        selectionLayer->getOffsetInt(x, y);
}

ilImage* LayerStack::getSelectionMaskImage() const {
    if (selectionLayer && selectionLayer->maskShown)
        return selectionLayer->colorImage.get();
    return nullptr;
}

// ---------------------------------------------------------------------------
// Stack state

void LayerStack::updateLayerFlags() {
    // Sorts the layers by where they lie relative to the first ThreeD layer from the bottom.
    // Whether one exists is known only after the walk, so the first pass sets Above3D and clears
    // Below3D, and a second pass marks the layers underneath. For A, T (ThreeD), B this leaves
    // Below3D on A and Above3D on B.
    bool found = false;
    for (Layer* l = bottomLayer; l; l = l->above) {
        // Just the first ThreeD layer takes this branch; a further one is handled like any other
        // layer above it.
        if (!found && (l->flags & LayerFlags::ThreeD)) {
            l->setFlag(LayerFlags::ThreeD, true);
            l->setFlag(LayerFlags::Positioned | LayerFlags::Above3D | LayerFlags::Below3D, false);
            found = true;
            continue;
        }
        l->setFlag(LayerFlags::Above3D, found);
        l->setFlag(LayerFlags::Below3D, false);
        if (l->flags & LayerFlags::Text) {
            l->setFlag(LayerFlags::Text, true);
            l->setFlag(LayerFlags::Positioned, false);
        } else if (l->flags & LayerFlags::Fixed) {
            l->setFlags(LayerFlags::Fixed);
        } else {
            l->setFlag(LayerFlags::Positioned, true);
        }
    }
    if (!found)
        return;
    // Stops at the first ThreeD layer, which is there because found is true.
    for (Layer* l = bottomLayer; l && !(l->flags & LayerFlags::ThreeD); l = l->above)
        l->setFlag(LayerFlags::Below3D, true);
}

void LayerStack::markLayerChanged(Layer* layer) {
    // Affects the prefix cache alone; cachedComposite is a separate image that callers drop
    // themselves.
    if (layer)
        compositeCache.dropLayer(layer->getResourceId());
}

void LayerStack::setCachedComposite(ilImage* image) {
    cachedComposite = ilImageRef(image);
}

ilImage* LayerStack::getCachedComposite() const {
    ilImage* image = cachedComposite.get();
    // The caller receives a reference of its own and has to give it up with unref; the result is
    // null when nothing is cached.
    if (image)
        image->ref();
    return image;
}

void LayerStack::setPaintMode(int32_t mode) {
    if (paintOps)
        paintOps->setPaintMode(mode);
}

void LayerStack::notifyChanged(bool flag) {
    hostLayerListChanged(flag);
    paintCoreContext().emitLayersChanged(flag);
}

ViewerParms* LayerStack::getViewerParms() const {
    return stackHost().getViewerParms ? stackHost().getViewerParms(viewId) : nullptr;
}

void LayerStack::setNote(const char* text) {
    // The text is copied before the old note is freed, so passing the current note itself works.
    // Null clears the note.
    char* copy = text ? strdup(text) : nullptr;
    std::free(note);
    note = copy;
}

// Clamps the position to 1 up to layerCount + 1: with three layers, 0 becomes 1 and 9 becomes 4.
// If the result is the current layer's own position, the value stored earlier is kept.
void LayerStack::setCachedCurrentPosition(LayerPosition position) {
    if (position < 1)
        position = 1;
    if (position > layerCount + 1)
        position = layerCount + 1;
    if (position != positionOf(currentLayer))
        cachedCurrentPosition = position;
}

template <class F> void LayerStack::forEachMaskLayer(F&& f) {
    for (Layer* l = bottomLayer; l; l = l->above)
        if (l->isMask)
            f(l);
}

void LayerStack::setSelectionColor(const ktColor& color) {
    selectionColor = color;
    if (selectionLayer)
        selectionLayer->overlayColor = color;
}

void LayerStack::setMaskColor(const ktColor& color) {
    maskColor = color;
    forEachMaskLayer([&color](Layer* l) { l->overlayColor = color; });
}

void LayerStack::setSelectionOpacity(float opacity) {
    selectionOpacity = opacity;
    if (!selectionLayer)
        return;
    selectionLayer->overlayOpacity = opacity;
    // A shown overlay is drawn again at once.
    if (selectionLayer->visible) {
        // The cached composite is dropped before refresh, so that one drawn with the old opacity
        // is not left in place for it.
        setCachedComposite(nullptr);
        refresh(false, true);
    }
}

void LayerStack::setMaskOverlayOpacity(float opacity) {
    maskOverlayOpacity = opacity;
    forEachMaskLayer([opacity](Layer* l) { l->overlayOpacity = opacity; });
}

// ---------------------------------------------------------------------------
// Selection

void LayerStack::resetSelection() {
    // An existing selection layer is emptied in place, so the layer and its image stay the same
    // objects for those who hold them. A new one is made only when there is none.
    if (selectionLayer) {
        ilImage* mask = selectionLayer->colorImage.get();
        if (mask) {
            const ImageBox box = imageDataBounds(mask);
            if (!box.isEmpty())
                mask->fillRegion(box.x, box.y, box.z, box.nx, box.ny, box.nz, nullptr, nullptr,
                                 nullptr);
            mask->setFillValue(zeroPixelGrey);
        }
    } else {
        ilImageRef mask(new ilSmartImage(zeroPixelGrey));
        Layer* layer = new Layer(mask.get(), nullptr, true, false, kBuiltFlags, 0, 0);
        layer->setName("Selection");
        layer->overlayColor = selectionColor;
        layer->overlayOpacity = selectionOpacity;
        selectionLayer = ResourceRef<Layer>(layer);
    }
    // Runs after the mask has been emptied or created, as the paint mask should follow the new
    // state.
    if (selectionActive)
        updatePaintMask();
    // The overlay goes with the selection.
    if (layerCount > 0)
        rebuildAboveComposite();
}

// ---------------------------------------------------------------------------
// Display image

void LayerStack::bindDisplayImage() {
    // The paint operations go before the image they were built on. From here both members stay
    // empty if the host has no view, no pixels or no positive size, so users of displayImage must
    // expect null.
    displayOps.reset();
    displayImage.reset();
    const PaintHostCallbacks& h = stackHost();
    ilImage* view = h.getViewDisplay ? h.getViewDisplay(viewId) : nullptr;
    void* pixels = (view && h.getDisplayPixels) ? h.getDisplayPixels(view) : nullptr;
    if (!pixels)
        return;
    int32_t width = 0, height = 0;
    if (h.getDisplayImageSize)
        h.getDisplayImageSize(view, &width, &height);
    if (width <= 0 || height <= 0)
        return;
    // Describes the host's pixels as one plane with four interleaved unsigned byte channels.
    // Binding has to be repeated when the host's pixel pointer or size changes, since both are
    // read just once here.
    displayImage = ilImageRef(new ilDKMemoryImg(pixels, ilSize(width, height, 1, 4),
                                                DataType::UChar, DimensionOrder::Interleaved));
    displayOps = ResourceRef<PaintOps>(new PaintOps(displayImage.get(), 1));
}
