/*
 * Keeps an ordered list of vector shapes and renders them into the layer's colour image. The list
 * is doubly linked from bottomShape to topShape; it holds one reference on each shape, and each
 * shape points back to its layer. Changes to the list set shapesChanged, and the next refresh then
 * clears the image, copies the optional base image in and draws the active shapes from the bottom
 * up. Positions count from 1 at the bottom, while handles identify a shape wherever it stands.
 */
#include "Components/PaintCore/Layers/ShapeLayer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Components/PaintCore/Brushes/Shape.h"
#include "Components/PaintCore/Brushes/ShapeImageParms.h"
#include "Components/PaintCore/Memory/ilHostQueries.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/ilOXRImage.h"

namespace {

constexpr int kTraceObjectDumps = 8214;

/// The number the Layer constructor gave the default name ("Kind-n").
int32_t defaultNameNumber(const char* name) {
    // The last dash counts, so "A-B-12" gives 12. A name without a dash, or without digits after
    // it, gives 0.
    const char* dash = std::strrchr(name, '-');
    return dash ? int32_t(std::strtol(dash + 1, nullptr, 10)) : 0;
}

// Mask wins over stencil, and kind matters only when neither is set.
const char* kindName(bool isMask, bool isStencil, int32_t kind) {
    if (isMask)
        return "MaskShapeLayer";
    if (isStencil)
        return "StencilShapeLayer";
    return kind == ShapeWarp ? "WarpShapeLayer" : "PaintShapeLayer";
}

} // namespace

ShapeLayer::ShapeLayer(ilImage* colorImage_, ilImage* stencilImage_, ilImage* base, bool mask,
                       bool stencil, int32_t kind, int32_t baseX, int32_t baseY)
    : Layer(colorImage_, stencilImage_, mask, stencil, 0, 0, 0), baseOffsetX(baseX),
      baseOffsetY(baseY) {
    setFlags(LayerFlags::Shape);
    // A base of another image type is ignored, and the layer then starts from an empty image.
    if (base && asOXRImage(base))
        baseImage = ilImageRef(base);
    char text[64];
    // Reads the name the Layer constructor has just set, so a name ending in "-7" becomes
    // "PaintShapeLayer-7" for a plain paint layer.
    std::snprintf(text, sizeof text, "%s-%d", kindName(mask, stencil, kind),
                  defaultNameNumber(name));
    setName(text);
}

// If other is not a shape layer, the new layer starts with no shapes and no base image, but it
// still gets the Shape flag that asShapeLayer tests.
ShapeLayer::ShapeLayer(Layer& other) : Layer(other) {
    if (ShapeLayer* source = asShapeLayer(&other)) {
        baseImage = source->baseImage;
        baseOffsetX = source->baseOffsetX;
        baseOffsetY = source->baseOffsetY;
        contentChanged = source->contentChanged;
        shapesChanged = source->shapesChanged;
        // The copies link to each other; the source's list stays as it is.
        for (Shape* s = source->bottomShape; s; s = s->next) {
            // Linked directly and not through insertShape, which would set shapesChanged and lose
            // the state just copied from the source. The reference, back pointer and count are
            // therefore handled here. Appending above topShape keeps the source's order.
            auto* copy = new Shape(*s);
            copy->ref();
            copy->layer = this;
            linkAbove(copy, topShape);
            ++numShapes;
        }
    }
    setFlag(LayerFlags::Shape, true);
}

ShapeLayer::~ShapeLayer() {
    baseImage.reset();
    releaseShapes();
}

// The list is emptied before any shape is released. next is read before unref, which may destroy
// the shape, and the links and back pointer are cleared so that a shape kept alive by another
// reference does not point into a layer that is gone.
void ShapeLayer::releaseShapes() {
    Shape* s = bottomShape;
    bottomShape = topShape = nullptr;
    numShapes = 0;
    while (s) {
        Shape* next = s->next;
        s->next = s->prev = nullptr;
        s->layer = nullptr;
        s->unref();
        s = next;
    }
}

ShapeLayer* ShapeLayer::asShapeLayer(Layer* layer) {
    // The flag alone could be set on a plain layer (flags come from files):
    // the layer must really be one.
    if (!layer || (layer->getFlags() & LayerFlags::Shape) == 0 || !layer->isShapeLayer())
        return nullptr;
    return static_cast<ShapeLayer*>(layer);
}

// ---------------------------------------------------------------------------
// Layer

void ShapeLayer::normalizeOrigin() {
    shrinkWrap(false, false);
}

// A shape layer has no offset of its own: it reports 0, 0, and the setters and transform calls
// below do nothing. The base image is placed by baseOffsetX and baseOffsetY instead.
void ShapeLayer::getOffset(float* x, float* y) const {
    *x = 0;
    *y = 0;
}

void ShapeLayer::getOffsetInt(int32_t* x, int32_t* y) const {
    *x = 0;
    *y = 0;
}

void ShapeLayer::setOffset(float, float) {}

void ShapeLayer::applyTransform(CanvasTransform, float, float) {}

void ShapeLayer::applyTransformRecord(LayerPlacement) {}

// A nonzero shapes asks for the box computed from the base image and the shapes; zero gives the
// plain layer's bounds.
ImageBox* ShapeLayer::getBounds(ImageBox* out, int32_t shapes) {
    if (shapes)
        return getShapeBounds(out);
    return Layer::getBounds(out, shapes);
}

void ShapeLayer::beginProxy(int32_t, int32_t) {}

void ShapeLayer::commitTransform(CanvasTransform, int32_t, int32_t) {}

void ShapeLayer::previewTransform(CanvasTransform, int32_t, int32_t) {}

// Toggles the inversion of each active shape that has parameters; on a layer that is not a mask it
// does nothing.
void ShapeLayer::invertMask() {
    if (!isMask)
        return;
    for (Shape* s = bottomShape; s; s = s->next)
        if (s->isActive() && s->getParms())
            s->getParms()->setInverted(!s->getParms()->inverted());
    refresh(false, true);
    shrinkWrap(false, false);
}

void ShapeLayer::prepareImage(bool force, bool clip) {
    refresh(force, clip);
}

Layer* ShapeLayer::clone() {
    return new ShapeLayer(*this);
}

void ShapeLayer::dump() {
    if (hostDebugLevel() != kTraceObjectDumps)
        return;
    Layer::dump();
    oxrPrintf("\t ShapeLayer-> numShape[%d] topShape[%p] bottomShape[%p]\n", numShapes,
              static_cast<void*>(topShape), static_cast<void*>(bottomShape));
    for (Shape* s = bottomShape; s; s = s->next)
        s->dump();
    oxrPrintf("\n");
}

// ---------------------------------------------------------------------------
// The shape list

bool ShapeLayer::contains(const Shape* shape) const {
    for (const Shape* s = bottomShape; s; s = s->next)
        if (s == shape)
            return true;
    return false;
}

// Only sets the links: count, reference and back pointer are the caller's work. A null after means
// the bottom. With A and C in the list, linking B after A gives B prev A and next C, and C's prev
// becomes B.
void ShapeLayer::linkAbove(Shape* shape, Shape* after) {
    shape->prev = after;
    shape->next = after ? after->next : bottomShape;
    if (shape->next)
        shape->next->prev = shape;
    else
        topShape = shape;
    if (after)
        after->next = shape;
    else
        bottomShape = shape;
}

// Returns the shape's handle, or -1 for a null shape or one already in this list. An after that is
// null or not in this list puts the shape at the bottom. The list takes its own reference.
int32_t ShapeLayer::insertShape(Shape* shape, Shape* after) {
    // A shape linked twice would make the list a loop.
    if (!shape || contains(shape))
        return -1;
    linkAbove(shape, after && contains(after) ? after : nullptr);
    shape->layer = this;
    ++numShapes;
    shapesChanged = 1;
    markOwnerStencilDirty(true);
    shape->ref();
    return shape->handle;
}

// The new shape goes above the one at position: with three shapes, position 2 makes it the third.
// Where shapeAt finds nothing, it goes to the bottom.
int32_t ShapeLayer::insertShapeAt(Shape* shape, int32_t position) {
    return insertShape(shape, shapeAt(position));
}

// The unref may destroy the shape, so a caller that goes on using it, as a move between layers
// does, must hold its own reference first.
bool ShapeLayer::removeShape(Shape* shape) {
    shapesChanged = 1;
    if (!shape || !contains(shape))
        return false;
    if (shape->prev)
        shape->prev->next = shape->next;
    else
        bottomShape = shape->next;
    if (shape->next)
        shape->next->prev = shape->prev;
    else
        topShape = shape->prev;
    shape->next = shape->prev = nullptr;
    shape->layer = nullptr;
    --numShapes;
    shape->unref();
    return true;
}

Shape* ShapeLayer::findShapeByHandle(int32_t shapeHandle) const {
    for (Shape* s = bottomShape; s; s = s->next)
        if (s->handle == shapeHandle)
            return s;
    return nullptr;
}

// Position 1 is the bottom shape. -3 stands for the bottom and 0x7fffffff for the top, whatever
// the count. Other values below 1, and those past the end, give null: with three shapes, 3 is the
// top and 4 is null.
Shape* ShapeLayer::shapeAt(int32_t position) const {
    if (position == -3)
        return bottomShape;
    if (position == 0x7fffffff)
        return topShape;
    if (position < 1)
        return nullptr;
    Shape* s = bottomShape;
    for (int32_t i = 1; s && i < position; ++i)
        s = s->next;
    return s;
}

// The inverse of shapeAt for plain positions; -1 when the handle is not in this layer.
int32_t ShapeLayer::positionOfHandle(int32_t shapeHandle) const {
    int32_t position = 1;
    for (Shape* s = bottomShape; s; s = s->next, ++position)
        if (s->handle == shapeHandle)
            return position;
    return -1;
}

int32_t ShapeLayer::handleAt(int32_t position) const {
    Shape* s = shapeAt(position);
    return s ? s->handle : -1;
}

bool ShapeLayer::needsRefresh() const {
    if (shapesChanged)
        return true;
    // Inactive shapes are not asked, so switching a shape off does not show up here; the caller
    // has to force the refresh.
    for (Shape* s = bottomShape; s; s = s->next)
        if (s->isActive() && s->needsRender())
            return true;
    return false;
}

// Starts from an empty box and unites the base image's box, shifted by the base offset, with those
// of the active shapes that report bounds.
ImageBox* ShapeLayer::getShapeBounds(ImageBox* out) {
    *out = ImageBox(0, 0, 0, 0, 0, 0);
    if (baseImage) {
        const ImageBox b = imageDataBounds(baseImage.get());
        *out = ImageBox(b.x + baseOffsetX, b.y + baseOffsetY, b.z, b.nx, b.ny, b.nz);
    }
    for (Shape* s = bottomShape; s; s = s->next) {
        ImageBox box;
        if (s->isActive() && s->getBounds(&box))
            out->unite(ImageBox(*out), box);
    }
    return out;
}

// The order matters: the clear removes what shapes drew before, the base goes in next, and the
// shapes follow from the bottom so that higher ones are drawn later.
void ShapeLayer::refresh(bool force, bool clip) {
    if (!needsRefresh() && !force)
        return;
    if (colorImage) {
        const ImageBox box = imageDataBounds(colorImage.get());
        const uint32_t zero = 0;
        if (!box.isEmpty())
            (void)colorImage->fillRegion(box.x, box.y, box.z, box.nx, box.ny, box.nz, &zero,
                                         nullptr, nullptr);
    }
    if (baseImage && colorImage) {
        const ImageBox b = imageDataBounds(baseImage.get());
        if (!b.isEmpty())
            (void)colorImage->copyRegionFrom(b.x + baseOffsetX, b.y + baseOffsetY, 0, b.nx, b.ny, 1,
                                             baseImage.get(), b.x, b.y, 0, nullptr, true);
    }
    for (Shape* s = bottomShape; s; s = s->next)
        if (s->isActive())
            s->refresh(force, clip);
    // Reset only after drawing, so that a later unforced call can return early when no active
    // shape needs rendering.
    shapesChanged = 0;
    contentChanged = 1;
    shrinkWrap(false, false);
    markOwnerStencilDirty(true);
}
