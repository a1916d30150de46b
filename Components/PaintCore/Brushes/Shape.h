#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/Resource.h"

struct AG_CURVE;
class PaintOps;
class ShapeFillRenderer;
class ShapeImageParms;
class ShapeOwner;
class ShapeStrokeRenderer;

/// One vector element of a shape layer: an outline that can be filled, a
/// curve that can be stroked with brush stamps and, for a warp shape, the
/// curve's first form (the rest curve) against which its edited form drags
/// the layer's pixels. The shape owns its curves and its fill and stroke
/// renderers, shares its parameters, renders itself into paint operations
/// and tells the box it paints.
///
/// Curves belong to the geometry library and are copied and freed only
/// through the host table; a shape without curves builds empty masks.
/// Shapes are kept in their layer's list, bottom to top, through `next`
/// (upward) and `prev`.
///
/// Ownership: reference counted (the layer holds one reference, undo
/// records others); holds one reference on its parameters; `layer` is not
/// owned.
/// Threads: the paint core's thread.
class Shape : public Resource {
public:
    /// Takes the next handle (1 for the first shape of the process) and the
    /// curves; the rest curve is a copy of the stroke curve. Holds a
    /// reference on the parameters when given. Named "Shape-" and the handle
    /// as eight upper-case hex digits.
    Shape(ShapeOwner* layer, AG_CURVE* fillCurve, AG_CURVE* strokeCurve, ShapeImageParms* parms);
    /// The same handle, name, links, activity and layer; copies of the
    /// curves; a clone of the parameters; renderers sharing the masks.
    Shape(const Shape& other);
    Shape& operator=(const Shape&) = delete;
    ~Shape() override;

    ShapeImageParms* getParms() const { return parms; }
    void setActive(bool on) { active = on ? 1 : 0; }
    bool isActive() const { return active != 0; }

    /// Frees the old fill curve and takes the new one; with invalidate the
    /// masks are rebuilt at the next render.
    void setFillCurve(AG_CURVE* curve, bool invalidate);
    /// The same for the stroke curve; the first stroke curve ever set is
    /// also copied as the rest curve.
    void setStrokeCurve(AG_CURVE* curve, bool invalidate);
    /// Replaces the parameters; the masks are rebuilt when the new record
    /// differs from the old one in what they show, and the shape renders
    /// again in any case.
    void setParms(ShapeImageParms* record);
    void invalidate();
    /// Parameters present and asking for a render.
    bool needsRender() const;

    /// Renders into the target: nothing for an inactive shape or one without
    /// parameters; force rebuilds the masks; clip limits them to the canvas
    /// box of the shape's layer. A warp shape warps the target's image; the
    /// others paint fill and stroke (stroke first when asked). Clears the
    /// parameters' flags.
    void render(PaintOps* target, bool force, bool clip);
    /// render into the layer's own paint operations.
    void refresh(bool force, bool clip);
    /// The box the shape paints; false (box untouched) without parameters
    /// or with fill and stroke both off. An inverted fill covers the whole
    /// canvas box of its layer.
    bool getBounds(ImageBox* out);
    /// The canvas box of the shape's layer in that layer's coordinates
    /// (the zero box without a layer).
    ImageBox layerCanvasBox() const;
    /// Prints the shape at debug level 8214.
    void dump();

    /// The handle the next shape will get.
    static int32_t peekNextHandle();
    /// Starts the handles from 1 again. Tests only: the program never reuses
    /// a handle.
    static void resetHandleCounterForTesting();

    Shape* next = nullptr;
    Shape* prev = nullptr;
    int32_t handle = 0;
    AG_CURVE* fillCurve = nullptr;
    AG_CURVE* strokeCurve = nullptr;
    AG_CURVE* restCurve = nullptr;
    ShapeImageParms* parms = nullptr;
    uint8_t active = 1;
    ShapeOwner* layer = nullptr;
    ShapeFillRenderer* fillRenderer = nullptr;
    ShapeStrokeRenderer* strokeRenderer = nullptr;
    char name[68] = {};
};
