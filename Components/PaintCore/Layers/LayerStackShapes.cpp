// The stack's operations on shape layers and their shapes: building a shape
// layer, adding, removing and moving shapes, finding them by handle, and
// switching one on or off.
#include "Components/PaintCore/Layers/LayerStack.h"

#include "Components/PaintCore/Brushes/Shape.h"
#include "Components/PaintCore/Layers/ShapeLayer.h"

namespace {

/// The shape and the shape layer that holds it, found from the bottom.
struct FoundShape {
    Shape* shape = nullptr;
    ShapeLayer* layer = nullptr;
};

FoundShape findShape(Layer* bottom, int32_t shapeHandle) {
    for (Layer* l = bottom; l; l = l->above)
        if (ShapeLayer* shapes = asShapeLayer(l))
            if (Shape* s = shapes->findShapeByHandle(shapeHandle))
                return {s, shapes};
    return {};
}

} // namespace

LayerPosition LayerStack::insertShapeLayer(ilImage* image, bool mask, bool stencil, int32_t kind,
                                           LayerPosition place, int32_t x, int32_t y) {
    return addLayer(image, nullptr, mask, stencil, 0, true, kind, place, true, x, y, false);
}

int32_t LayerStack::addShape(Shape* shape, int32_t index, LayerPosition position) {
    ShapeLayer* layer = asShapeLayer(findLayer(position));
    if (!layer || !shape)
        return -1;
    // Linked above the shape now at index - 1: at the bottom for index 1 or
    // less, at the top past the end.
    const int32_t after = index - 1 > layer->shapeCount() ? 0x7fffffff : index - 1;
    const int32_t handle = layer->insertShapeAt(shape, after);
    if (handle >= 0) {
        cachedComposite.reset();
        markLayerChanged(layer);
    }
    return handle;
}

bool LayerStack::removeShape(Shape* shape, LayerPosition position) {
    ShapeLayer* layer = asShapeLayer(findLayer(position));
    if (!layer || !layer->removeShape(shape))
        return false;
    cachedComposite.reset();
    markLayerChanged(layer);
    return true;
}

bool LayerStack::moveShape(int32_t shapeHandle, int32_t targetHandle, bool above) {
    const FoundShape moving = findShape(bottomLayer, shapeHandle);
    const FoundShape target = findShape(bottomLayer, targetHandle);
    if (!moving.shape || !target.shape || moving.shape == target.shape)
        return false;
    // The stack's reference keeps the shape while it is between layers.
    ResourceRef<Shape> hold(moving.shape);
    moving.layer->removeShape(moving.shape);
    target.layer->insertShape(moving.shape, above ? target.shape : target.shape->prev);
    cachedComposite.reset();
    markLayerChanged(moving.layer);
    markLayerChanged(target.layer);
    return true;
}

bool LayerStack::moveShapeToLayer(int32_t shapeHandle, LayerHandle layerHandle) {
    const FoundShape moving = findShape(bottomLayer, shapeHandle);
    ShapeLayer* layer = asShapeLayer(findLayerByHandle(layerHandle));
    if (!moving.shape || !layer)
        return false;
    ResourceRef<Shape> hold(moving.shape);
    moving.layer->removeShape(moving.shape);
    layer->insertShape(moving.shape, layer->top());
    cachedComposite.reset();
    markLayerChanged(moving.layer);
    markLayerChanged(layer);
    return true;
}

Shape* LayerStack::findShapeNode(int32_t shapeHandle) const {
    return findShape(bottomLayer, shapeHandle).shape;
}

LayerPosition LayerStack::locateShapeNode(int32_t shapeHandle, LayerPosition* position,
                                          int32_t* index) const {
    LayerPosition p = -1;
    int32_t i = -1;
    const FoundShape found = findShape(bottomLayer, shapeHandle);
    if (found.shape) {
        p = positionOf(found.layer);
        i = found.layer->positionOfHandle(shapeHandle);
    }
    if (position)
        *position = p;
    if (index)
        *index = i;
    return p;
}

int32_t LayerStack::getShapeIndex(int32_t shapeHandle, LayerPosition position) const {
    ShapeLayer* layer = asShapeLayer(findLayer(position));
    return layer ? layer->positionOfHandle(shapeHandle) : -1;
}

void LayerStack::setShapeFlag(int32_t shapeHandle, bool active, bool redraw) {
    const FoundShape found = findShape(bottomLayer, shapeHandle);
    if (!found.shape || found.shape->isActive() == active)
        return;
    found.shape->setActive(active);
    // A shape switched off leaves no mark of its own: render the rest again.
    found.layer->refresh(true, true);
    cachedComposite.reset();
    markLayerChanged(found.layer);
    if (redraw)
        refresh(true, true);
}
