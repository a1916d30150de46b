#pragma once

#include <cstdint>

class PaintOps;

/// What a shape needs of the layer whose list holds it: the paint
/// operations a refresh renders into and the layer's handle (through which
/// the paint manager answers the canvas box in the layer's coordinates).
/// The shape layer implements it; the brush code never sees a layer.
/// Threads: the paint core's thread.
class ShapeOwner {
public:
    virtual ~ShapeOwner() = default;

    /// The layer's own paint operations on its colour image; null without
    /// one.
    virtual PaintOps* shapeTargetOps() = 0;
    /// The layer's handle.
    virtual int32_t shapeOwnerHandle() const = 0;
};
