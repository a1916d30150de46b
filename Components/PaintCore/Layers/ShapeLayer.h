#pragma once

#include <cstdint>

#include "Components/PaintCore/Brushes/ShapeOwner.h"
#include "Components/PaintCore/Layers/Layer.h"

class Shape;

/// A layer whose pixels are regenerated, not painted: it keeps an ordered
/// list of shapes (bottom to top) and optionally a base image, and each
/// refresh clears its colour image, copies the base image back in at the
/// base offset and renders every active shape on top, bottom to top. Paint,
/// mask and stencil shape layers draw their shapes' fills and strokes (a
/// mask or stencil shape layer acts on the paint layer below it like any
/// mask or stencil layer); each shape of a warp shape layer warps what the
/// layer shows so far, starting from the base image.
///
/// It carries the flag 0x100; the stack refuses pixel edits, moves and
/// merges on it, refreshes it before compositing and clears its content
/// mark after. Its offset is always 0 and transforms leave it alone.
///
/// Ownership: reference counted like every layer; holds one reference on
/// each shape of its list and on the base image.
/// Threads: the paint core's thread.
class ShapeLayer : public Layer, public ShapeOwner {
public:
    /// A layer of the kind over the colour image and stencil (the Layer
    /// constructor's handle and name number), with no shapes; the base image
    /// is kept when it is a paged image. Named "MaskShapeLayer-n",
    /// "StencilShapeLayer-n", "WarpShapeLayer-n" (kind 3) or
    /// "PaintShapeLayer-n".
    ShapeLayer(ilImage* colorImage, ilImage* stencilImage, ilImage* baseImage, bool isMask,
               bool isStencil, int32_t kind, int32_t baseOffsetX, int32_t baseOffsetY);
    /// The Layer copy; from a shape layer also its base image, marks and a
    /// copy of every shape (same handles and names, own parameters), linked
    /// in the same order.
    explicit ShapeLayer(Layer& other);
    ShapeLayer(ShapeLayer& other) : ShapeLayer(static_cast<Layer&>(other)) {}
    ShapeLayer& operator=(const ShapeLayer&) = delete;
    /// Releases the base image and every shape still in the list.
    ~ShapeLayer() override;

    /// The layer as a shape layer, or null.
    static ShapeLayer* asShapeLayer(Layer* layer);

    // Layer.
    /// Only recomputes the data bounds: the origin never moves.
    void normalizeOrigin() override;
    void getOffset(float* x, float* y) const override;
    void getOffsetInt(int32_t* x, int32_t* y) const override;
    void setOffset(float x, float y) override;
    void applyTransform(CanvasTransform t, float x, float y) override;
    void applyTransformRecord(LayerPlacement record) override;
    /// With the flag: the box the shapes and the base image paint;
    /// otherwise the colour image's data box.
    ImageBox* getBounds(ImageBox* out, int32_t shapes = 0) override;
    /// Proxy mode and interactive transforms leave a shape layer alone.
    void beginProxy(int32_t mode, int32_t arg) override;
    void commitTransform(CanvasTransform t, int32_t minifyFilter, int32_t magnifyFilter) override;
    void previewTransform(CanvasTransform t, int32_t minifyFilter, int32_t magnifyFilter) override;
    /// A mask shape layer inverts every active shape's fill and renders
    /// again; nothing for the other kinds.
    void invertMask() override;
    /// refresh.
    void prepareImage(bool force, bool clip) override;
    Layer* clone() override;
    /// At debug level 8214: the layer, its list ends and every shape.
    void dump() override;
    bool isShapeLayer() const override { return true; }

    // ShapeOwner.
    PaintOps* shapeTargetOps() override { return getPaintOps(); }
    int32_t shapeOwnerHandle() const override { return handle; }

    // The shape list.
    /// Links the shape directly above `after` (at the bottom when after is
    /// null, not in the list, or the list is empty), takes a reference and
    /// answers its handle; -1 (nothing done) for null or a shape already in
    /// the list.
    int32_t insertShape(Shape* shape, Shape* after);
    /// insertShape above shapeAt (position).
    int32_t insertShapeAt(Shape* shape, int32_t position);
    /// Unlinks a shape of the list (clearing its links and layer) and drops
    /// the layer's reference; false for a shape not in the list, which is
    /// left as it is. Marks the list changed either way.
    bool removeShape(Shape* shape);
    Shape* findShapeByHandle(int32_t shapeHandle) const;
    /// -3 gives the bottom shape, 0x7fffffff the top one; otherwise the
    /// shape at that 1-based position from the bottom, or null.
    Shape* shapeAt(int32_t position) const;
    /// 1-based position from the bottom; -1 when absent.
    int32_t positionOfHandle(int32_t shapeHandle) const;
    /// The handle of shapeAt (position); -1 when none.
    int32_t handleAt(int32_t position) const;
    int32_t shapeCount() const { return numShapes; }
    Shape* bottom() const { return bottomShape; }
    Shape* top() const { return topShape; }

    /// The list changed, or an active shape must render.
    bool needsRefresh() const;
    bool isContentChanged() const { return contentChanged != 0; }
    void clearContentChanged() { contentChanged = 0; }
    /// The base image's data box at the base offset, united with the box of
    /// every active shape that has one.
    ImageBox* getShapeBounds(ImageBox* out);
    /// When something changed (or with force): clears the colour image,
    /// copies the base image in and renders the active shapes; marks the
    /// content changed.
    void refresh(bool force, bool clip);

    ilImage* getBaseImage() const { return baseImage.get(); }
    int32_t getBaseOffsetX() const { return baseOffsetX; }
    int32_t getBaseOffsetY() const { return baseOffsetY; }

private:
    bool contains(const Shape* shape) const;
    /// Links the shape directly above `after` (a shape of the list), or at
    /// the bottom without one.
    void linkAbove(Shape* shape, Shape* after);
    void releaseShapes();

    int32_t numShapes = 0;
    Shape* topShape = nullptr;
    Shape* bottomShape = nullptr;
    uint8_t contentChanged = 0;
    uint8_t shapesChanged = 0;
    ilImageRef baseImage;
    int32_t baseOffsetX = 0;
    int32_t baseOffsetY = 0;
};

/// asShapeLayer (layer) as a free function, for the stack's code.
inline ShapeLayer* asShapeLayer(Layer* layer) {
    return ShapeLayer::asShapeLayer(layer);
}

/// Clears the content mark of a shape layer; nothing for other layers. The
/// stack's composite builds call it for every layer they walk past.
inline void clearShapeContentMark(Layer* layer) {
    if (ShapeLayer* shapes = asShapeLayer(layer))
        shapes->clearContentChanged();
}
