// Stack coordinates, canvas bounds, trims, dirty and pending boxes, the
// shared screen buffer and the rotated region copy of LayerStack.
#include "Components/PaintCore/Layers/LayerStack.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Components/PaintCore/Layers/LayerStackPrivate.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Pixel/FloatRounding.h"

namespace {

// The host's screen size; 0 x 0 without the entry.
void hostScreenSize(int32_t* width, int32_t* height) {
    // Without the entry the outputs are not written, which is why callers pass in variables
    // already set to 0.
    if (stackHost().getScreenSize)
        stackHost().getScreenSize(width, height);
}

} // namespace

// ---------------------------------------------------------------------------
// Screen buffer and display size

void LayerStack::ensureScreenBuffer() {
    // An existing buffer is kept even if the host's screen size has changed since;
    // updateScreenBuffer is the one that compares sizes and drops it.
    if (screenBuffer)
        return;
    int32_t width = 0, height = 0;
    hostScreenSize(&width, &height);
    screenWidth = width;
    screenHeight = height;
    screenBuffer = ResourceRef<ScreenBuffer>(ScreenBuffer::create(width, height));
}

// Replaces the shared buffer when the host's screen size differs from the recorded one. A buffer
// supplied by the host is left alone.
void LayerStack::updateScreenBuffer() {
    if (hasHostBuffer)
        return;
    int32_t width = 0, height = 0;
    hostScreenSize(&width, &height);
    if (width == screenWidth && height == screenHeight)
        return;
    // Images laid over the old block keep it until they go.
    screenBuffer.reset();
    // Works only because the old buffer was dropped first: with one still held, the call would
    // return at once and keep the old size.
    ensureScreenBuffer();
}

// Lays a new image over the shared block instead of copying it, so images made here show the same
// pixels. Returns null when there is no block to lay it over.
ilImage* LayerStack::makeScreenBufferImage() {
    ensureScreenBuffer();
    if (!screenBuffer)
        return nullptr;
    return new ilScreenBufferImg(screenBuffer.get(), getDisplayWidth(), getDisplayHeight());
}

// Without a host buffer this is the size recorded when the screen buffer was last made, not a
// fresh question to the host.
int32_t LayerStack::getDisplayWidth() const {
    return hasHostBuffer ? hostBufferWidth : screenWidth;
}

int32_t LayerStack::getDisplayHeight() const {
    return hasHostBuffer ? hostBufferHeight : screenHeight;
}

// ---------------------------------------------------------------------------
// Canvas bounds

void LayerStack::readCanvasBounds() {
    // The canvas is the display image's box seen from the stack's origin: with originX 40, a
    // display from 0 to 800 gives a canvas from -40 to 760. Without a display image the box has no
    // width or height.
    const ImageBox display =
        displayImage ? imageDataBounds(displayImage.get()) : ImageBox(0, 0, 0, 0, 0, 1);
    canvasBounds = movedBox(display, -originX, -originY);
}

// Refreshes the canvas box and, with a chain and a current layer, also the stamp clip: the canvas
// plus 256 pixels on each side, in that layer's coordinates. The clip goes to the wrapped
// implementation when the chain has one, otherwise to the chain itself.
void LayerStack::updateCanvasBounds() {
    readCanvasBounds();
    if (!paintOps || !currentLayer)
        return;
    PaintOps* first = paintOps->implementation ? paintOps->implementation : paintOps.get();
    first->stampClip = keepBoxFor(currentLayer, 256);
}

// Refreshes the bounds and the stamp clip on every call. The reference is to the member, so a
// later refresh changes what the caller sees through it; copy the box to hold on to a value.
const ImageBox& LayerStack::getCanvasBounds() {
    updateCanvasBounds();
    return canvasBounds;
}

// The canvas grown by margin on each side, in the layer's coordinates. A canvas at x 0, 800 wide,
// with margin 256 and layer offset 100 gives x -356 and width 1312. It reads canvasBounds as
// stored, so callers that need it current must refresh it first.
ImageBox LayerStack::keepBoxFor(const Layer* layer, int32_t margin) const {
    float ox = 0, oy = 0;
    layer->getOffset(&ox, &oy);
    return ImageBox(Pixel::truncateToInt(double(float(canvasBounds.x - margin) - ox)),
                    Pixel::truncateToInt(double(float(canvasBounds.y - margin) - oy)), 0,
                    canvasBounds.nx + 2 * margin, canvasBounds.ny + 2 * margin, 1);
}

// The order matters: the origin is added in stack units, then the view transform maps the box, and
// only the mapped box can be clipped to the display.
void LayerStack::stackBoxToDisplay(ImageBox* out, const ImageBox& box) const {
    ImageBox b = movedBox(box, originX, originY);
    transform.mapBox(&b, 0);
    *out = ImageBox::intersect(b, ImageBox(0, 0, 0, getDisplayWidth(), getDisplayHeight(), 1));
}

void LayerStack::getCanvasBox(ImageBox* out) {
    const ImageBox bounds = getCanvasBounds();
    stackBoxToDisplay(out, bounds);
}

// Works from the display image rather than canvasBounds, so the result does not depend on an
// earlier refresh and changes no state. An unknown handle gives a box of depth 0, a missing
// display image one of depth 1.
void LayerStack::canvasBoxInLayer(ImageBox* out, LayerHandle handle) const {
    const Layer* layer = findLayerByHandle(handle);
    if (!layer) {
        *out = ImageBox(0, 0, 0, 0, 0, 0);
        return;
    }
    const ImageBox display =
        displayImage ? imageDataBounds(displayImage.get()) : ImageBox(0, 0, 0, 0, 0, 1);
    *out = movedBox(display, -(layer->getOffsetX() + originX), -(layer->getOffsetY() + originY));
}

// ---------------------------------------------------------------------------
// Points

void LayerStack::viewToStack(float* x, float* y) const {
    // Exactly undoes stackToView: that one adds the origin and then transforms, so here the
    // transform is inverted first and the origin taken off after.
    transform.applyInverse(x, y);
    *x -= float(originX);
    *y -= float(originY);
}

void LayerStack::stackToView(float* x, float* y) const {
    *x += float(originX);
    *y += float(originY);
    transform.apply(x, y);
}

// With no layer at the position the point is left in stack coordinates. layerToView likewise skips
// the offset then, so the two still undo each other.
void LayerStack::viewToLayer(float* x, float* y, LayerPosition position) const {
    viewToStack(x, y);
    if (const Layer* layer = findLayer(position)) {
        *x -= float(layer->getOffsetX());
        *y -= float(layer->getOffsetY());
    }
}

void LayerStack::layerToView(float* x, float* y, LayerPosition position) const {
    if (const Layer* layer = findLayer(position)) {
        *x += float(layer->getOffsetX());
        *y += float(layer->getOffsetY());
    }
    stackToView(x, y);
}

// ---------------------------------------------------------------------------
// Layer bounds and trims

void LayerStack::getLayerBounds(int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                                bool shrinkFirst, LayerPosition position, bool withOffset,
                                bool flag) const {
    Layer* layer = findLayer(position);
    if (!layer) {
        *x = *y = *width = *height = 0;
        return;
    }
    // Trimming comes before the bounds are read, so that the box returned is the trimmed one.
    if (shrinkFirst)
        layer->shrinkWrap(false, true);
    ImageBox box;
    layer->getBounds(&box, flag ? 1 : 0);
    *x = box.x + (withOffset ? layer->getOffsetX() : 0);
    *y = box.y + (withOffset ? layer->getOffsetY() : 0);
    *width = box.nx;
    *height = box.ny;
}

// Unites the boxes of the layers that show, each moved by its offset into stack coordinates.
// Hidden layers and those whose opacity fails opaqueEnough add nothing. Although the method is
// const, it shrink-wraps each layer it counts, so that the boxes are not stretched by empty space.
void LayerStack::getVisibleContentBounds(ImageBox* out) const {
    ImageBox result(0, 0, 0, 0, 0, 1);
    for (Layer* layer = bottomLayer; layer; layer = layer->above) {
        if (!layer->visible || !opaqueEnough(layer->opacity))
            continue;
        layer->shrinkWrap(false, false);
        ImageBox box;
        layer->getBounds(&box);
        result.unite(result, movedBox(box, layer->getOffsetX(), layer->getOffsetY()));
    }
    *out = result;
}

// Drops pixels farther than 256 beyond the canvas and then trims the layer. The margin lets
// content just off the canvas survive, so a layer moved back a little still has its edge. The
// layer is not marked changed here.
void LayerStack::trimLayerToCanvas(LayerHandle handle) {
    Layer* layer = findLayerByHandle(handle);
    if (!layer)
        return;
    readCanvasBounds();
    const ImageBox keep = keepBoxFor(layer, 256);
    layer->fillOutside(&keep);
    layer->shrinkWrap(true, false);
}

// Cuts exactly at the canvas edge, with no margin. The offset is baked before the keep box is
// worked out, because keepBoxFor reads the layer's offset.
void LayerStack::clipLayerToCanvas(LayerHandle handle) {
    Layer* layer = findLayerByHandle(handle);
    if (!layer)
        return;
    layer->bakeOffset();
    markLayerChanged(layer);
    readCanvasBounds();
    const ImageBox keep = keepBoxFor(layer, 0);
    layer->fillOutside(&keep);
}

// Moves the stack's origin into the layers: each gets an identity transform with its own offset
// plus the origin, so offset 10 and origin 5 pass 15. The origin is cleared only after the loop,
// since every layer still needs it.
void LayerStack::bakeOriginIntoLayers() {
    if (originX == 0 && originY == 0)
        return;
    for (Layer* layer = bottomLayer; layer; layer = layer->above) {
        const int32_t x = layer->getOffsetX() + originX;
        const int32_t y = layer->getOffsetY() + originY;
        CanvasTransform identity;
        identity.reset();
        layer->applyTransform(identity, float(x), float(y));
        markLayerChanged(layer);
    }
    originX = originY = 0;
}

// ---------------------------------------------------------------------------
// Dirty and pending boxes

void LayerStack::addDirtyRegion(const ImageBox& box) {
    dirtyBox.unite(dirtyBox, box);
}

void LayerStack::addViewDirtyRegion(const ImageBox& box) {
    viewDirtyBox.unite(viewDirtyBox, box);
}

// Replaces the dirty box instead of uniting with it. The pointer returned is to the member itself,
// so writing through it changes the stack's state.
ImageBox* LayerStack::setDirtyBox(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny,
                                  int32_t nz) {
    dirtyBox = ImageBox(x, y, z, nx, ny, nz);
    return &dirtyBox;
}

// Adds the pending box, grown at its edges, to the dirty box. The pending box itself is not
// cleared here.
void LayerStack::flushPendingBox() {
    const ImageBox& b = pendingBox;
    // An empty box adds nothing (a union axis by axis would still stretch
    // the dirty box along the axis that has an extent).
    if (b.nx <= 0 || b.ny <= 0)
        return;
    int32_t grow = 1;
    // A view that shrinks the canvas needs the filtered edge of the
    // reduction too.
    if (transform.sx > 0.0f && transform.sx < 1.0f)
        grow += std::min<int32_t>(Pixel::truncateToInt(0.5 / double(transform.sx)), 1 << 20);
    addDirtyRegion(ImageBox(b.x - grow, b.y - grow, b.z, b.nx + 2 * grow, b.ny + 2 * grow, b.nz));
}

// Clears the dirty boxes of stack and view and the changed bounds the chain has gathered.
// pendingBox is not touched.
void LayerStack::clearDirty() {
    if (paintOps)
        paintOps->resetChangedBounds();
    dirtyBox = viewDirtyBox = ImageBox(0, 0, 0, 0, 0, 0);
}

// ---------------------------------------------------------------------------
// Host view redraw scheduling

void LayerStack::scheduleViewRedraw(int32_t milliseconds) {
    if (stackHost().requestViewRedraw)
        stackHost().requestViewRedraw(viewId, milliseconds);
}

void LayerStack::cancelViewRedraw() {
    if (stackHost().cancelViewRedraw)
        stackHost().cancelViewRedraw(viewId);
}

// A host without this entry counts as a view that takes no updates, whereas the two calls above
// simply do nothing without theirs.
bool LayerStack::viewAcceptsUpdates() const {
    return stackHost().viewCanRedraw && stackHost().viewCanRedraw(viewId);
}

// ---------------------------------------------------------------------------
// Rotated region copy

namespace {

// Returns an interleaved 8-bit image holding one reference that the caller must release with
// unref. When allocation or validation fails, or there is no buffer, the result is null and
// nothing is left to release.
ilDKMemoryImg* newMemoryImage(int32_t width, int32_t height, int32_t depth, int32_t channels) {
    auto* image = new (std::nothrow) ilDKMemoryImg(ilSize(width, height, depth, channels),
                                                   DataType::UChar, DimensionOrder::Interleaved);
    if (!image)
        return nullptr;
    image->ref();
    if (image->validate() != 0 || !image->getBuffer()) {
        image->unref();
        return nullptr;
    }
    return image;
}

} // namespace

// Copies a region into a new image, turns it, then squashes it vertically. Each step resamples
// into a temporary image and copies back only on success, so a failed step leaves the pixels of
// the step before. Returns null only when there is no output slot; bad sizes or a failed
// allocation return the slot emptied.
ilImageRef* LayerStack::copyRegionRotated(RotatedRegionCopy r) {
    if (!r.out)
        return nullptr;
    r.out->reset();
    if (r.width <= 0 || r.height <= 0 || r.depth <= 0 || r.channels <= 0)
        return r.out;
    ilDKMemoryImg* s = newMemoryImage(r.width, r.height, r.depth, r.channels);
    if (!s)
        return r.out;
    if (r.source)
        s->copyRegionFrom(0, 0, 0, r.width, r.height, 1, r.source, r.sourceX, r.sourceY, 0, nullptr,
                          true);

    // The angle snapped to a multiple of 3 degrees, its sign reversed.
    const int32_t k = int32_t(r.angle * 0.33333334f + (r.angle < 0.0f ? -0.5f : 0.5f));
    // An angle of 10 gives 3.33 + 0.5, cut to 3, so a is -9; -10 gives 9. Angles under 1.5 either
    // way snap to 0 and skip the turn.
    const float a = float(k) * -3.0f;
    // The kernels turn and stretch one- and four-channel planes only.
    const bool resamplable = (r.channels == 1 || r.channels == 4) && r.depth == 1;
    if (a != 0.0f && resamplable) {
        s->setRotZoom(1, 1, a, 0, 0);
        s->setOffset(0, 0);
        int32_t bw = 0, bh = 0, left = 0, top = 0;
        // The turned rectangle's enclosing box sets the size of the temporary image, which for
        // most angles differs from the region's own size.
        s->getTransformedBounds(0, 0, r.width, r.height, &bw, &bh, &left, &top);
        if (ilDKMemoryImg* t = newMemoryImage(bw, bh, 1, r.channels)) {
            const int32_t status = s->resampleRect(0, 0, float(r.width), float(r.height),
                                                   t->getBuffer(), 0, 0, bw, bh);
            s->setRotZoom(1, 1, 0, 0, 0);
            // Takes the part centred in the turned image, to bring it back to the region's size:
            // with bw 140 and width 100 the copy starts at x 20.
            if (status == 0)
                s->copyRegionFrom(0, 0, 0, r.width, r.height, 1, t,
                                  int32_t(float(bw - r.width) * 0.5f),
                                  int32_t(float(bh - r.height) * 0.5f), 0, nullptr, true);
            t->unref();
        }
        // Needed when the temporary image could not be made: the image handed out must not keep
        // the rotation set above.
        s->setRotZoom(1, 1, 0, 0, 0);
    }
    if (r.squash != 1.0f && resamplable) {
        if (ilDKMemoryImg* t = newMemoryImage(r.width, r.height, 1, r.channels)) {
            const float inverse = 1.0f / r.squash;
            s->setZoom(1, inverse);
            // A squash of 0.5 on a height of 100 gives an inverse of 2 and an offset of 0.5 * 50 *
            // 2 = 50. Only the vertical direction is scaled.
            s->setOffset(0, (1.0f - r.squash) * (float(r.height) * 0.5f) * inverse);
            const int32_t status = s->resampleRectAtOffset(0, 0, float(r.width), float(r.height),
                                                           t->getBuffer(), r.width, r.height);
            s->setOffset(0, 0);
            s->setRotZoom(1, 1, 0, 0, 0);
            if (status == 0)
                s->copyRegionFrom(0, 0, 0, r.width, r.height, 1, t, 0, 0, 0, nullptr, true);
            t->unref();
        }
    }
    *r.out = ilImageRef(s);
    // Releases the reference taken by newMemoryImage, once the output slot holds its own.
    s->unref();
    return r.out;
}
