#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ImageBox.h"

class ilImage;
class PaintOps;
class Shape;

/// The common part of the shape renderers: a coverage mask (a 1-channel
/// byte image, one reference held), a flag saying it must be rebuilt, and
/// the fixed sequence of a render: rebuild the mask when dirty, limit it to
/// the clip box, paint through it.
///
/// Mask values are coverage: 255 paints fully, 0 not at all.
/// Threads: the paint core's thread.
class ShapeRenderer {
public:
    ShapeRenderer();
    /// Takes the other renderer's dirty flag and shares its mask.
    ShapeRenderer(const ShapeRenderer& other);
    ShapeRenderer& operator=(const ShapeRenderer&) = delete;
    virtual ~ShapeRenderer();

    /// Rebuilds the mask from the shape; nothing in the base.
    virtual void buildMask(Shape* shape);
    /// Paints through the mask; nothing in the base.
    virtual void apply(PaintOps* target, Shape* shape);
    /// The box the renderer covers for the shape.
    virtual ImageBox* getBounds(ImageBox* out, Shape* shape) = 0;
    /// Nothing without a target or a shape; rebuilds the mask when dirty
    /// (limited to the parameters' clip box when they clip), then applies.
    virtual void render(PaintOps* target, Shape* shape);

    /// Holds the image as the mask (null is ignored).
    void setMask(ilImage* image);
    ilImage* mask() const { return mask_; }
    /// Resets every mask pixel outside the box (in x and y) to the mask's
    /// fill value; the mask's data bounds shrink to what is left.
    void clipMask(const ImageBox& box);

    /// Paints `colour` (an image of the mask's data box size, read from its
    /// origin) through the mask onto the target at the mask's data box:
    /// each colour sample times the mask value, then over the target; a
    /// 1-channel target gets the grey of the masked colour. The target's
    /// blend is (ONE, ZERO) afterwards.
    static void applyMask(ilImage* mask, ilImage* colour, PaintOps* target);
    /// A new 1-channel byte memory image (one reference for the caller) of
    /// the 4-channel image's size holding the grey of its pixels
    /// (packedToGrey); its fill value is the grey of the image's. Null for
    /// an image that does not have 4 byte channels.
    static ilImage* maskToSingleChannel(ilImage* image);
    /// Renderers alive in the process.
    static int32_t liveCount();

    uint8_t maskDirty = 0;

protected:
    ilImage* mask_ = nullptr;
};
