#pragma once

#include <cstdint>

#include "Components/PaintCore/Brushes/ImageGntrController.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/Resource.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"

class ilImage;

/// What a shape does to its layer, and so which kind of shape layer holds
/// it: paint colour, a mask, a stencil, or a warp of the layer's pixels.
enum ShapeKind : int32_t {
    ShapePaint = 0,
    ShapeMask = 1,
    ShapeStencil = 2,
    ShapeWarp = 3,
};

/// The render parameters of one shape: whether and how its outline is
/// filled, whether and how its curve is stroked with brush stamps, how
/// dense the lattice of a warp is, whether the fill is inverted and the
/// masks limited to a box, the kind of shape, and the colour images fill
/// and stroke paint with.
///
/// Two flags tell the shape layer what to do: `changed` (a parameter
/// changed since the shape last rendered) and `maskDirty` (the masks must
/// be rebuilt). Every setter sets both, but only when the value really
/// changes; construction, reset and invalidate set them too, and the shape
/// clears them after each render.
///
/// Ownership: reference counted; a shape holds one reference (a copy of a
/// shape gets its own clone). Owns the stroke's paint parameters and the two
/// generator controllers.
/// Threads: the paint core's thread.
class ShapeImageParms : public Resource {
public:
    /// Parameters of a shape of the kind (fixed for the record's life), not
    /// inverted, clip off over the empty box, every other field at its reset
    /// value.
    explicit ShapeImageParms(int32_t kind);
    /// A deep copy of every value; `changed` and `maskDirty` are set, so a
    /// copy always renders anew.
    ShapeImageParms(const ShapeImageParms& other);
    ShapeImageParms& operator=(const ShapeImageParms&) = delete;
    ~ShapeImageParms() override;

    /// A new copy (count 0).
    ShapeImageParms* clone() const;
    /// Every value back to its default except the kind, the inversion and
    /// the clip; both flags set.
    virtual void reset();

    // Setters: each stores the value and sets maskDirty and changed only
    // when the value differs from the stored one.
    void setFillEnabled(bool on);
    void setStrokeEnabled(bool on);
    void setStrokeFirst(bool on);
    void setFillOpacity(float value);
    void setWarpDensity(float value);
    void setShowWarpGrid(bool on);
    void setStrokeOpacity(float value);
    void setStrokeAspect(float value);
    void setStrokeRotation(float degrees);
    void setStrokeSpacing(float value);
    void setInverted(bool on);
    void setClipEnabled(bool on);
    /// Compares x, y, width and height only; on a difference all six are
    /// stored.
    void setClipBox(int32_t x, int32_t y, int32_t z, int32_t width, int32_t height, int32_t depth);
    void setClipBox(const ImageBox& box) {
        setClipBox(box.x, box.y, box.z, box.nx, box.ny, box.nz);
    }
    /// Always copies the record; the flags are set when its shape-relevant
    /// part differs (PaintParams::shapeDiffers).
    void setStrokePaint(const PaintParams& paint);

    // Flags.
    void clearMaskDirty() { maskDirty_ = 0; }
    void setChanged() { changed_ = 1; }
    void clearChanged() { changed_ = 0; }
    /// Sets maskDirty and changed.
    void invalidate();
    /// True when a parameter changed or a colour controller is dirty.
    bool needsRender() const;

    /// The fill's / the stroke's colour image for the size; null while its
    /// controller has no generator.
    ilImage* fillImage(int32_t width, int32_t height);
    ilImage* strokeImage(int32_t width, int32_t height);

    /// Whether replacing other by this record forces new masks: false
    /// without other; otherwise the first rule that fires decides: a
    /// differing fill or stroke switch; with the fill on, its opacity or
    /// side values; with the stroke on, its opacity, side values, aspect,
    /// rotation or spacing; with the stroke off, false; else whether the
    /// stroke's paint parameters differ in shape. Floats compare exactly.
    bool differs(const ShapeImageParms* other) const;
    /// Finishes a mask a renderer has built. Only a fill mask of inverted
    /// parameters changes: its data box, widened to whole 128-pixel tiles,
    /// becomes 255 - v everywhere, its fill value 0 becomes 255 (anything
    /// else becomes 0), and a smart mask's data bounds take in the clip box.
    /// maskCopy is the same mask (the renderers pass it twice).
    void applyMaskFinish(ilImage* mask, ilImage* maskCopy, bool fill) const;

    // Read access.
    const float* fillAux() const { return fillAux_; }
    float fillOpacity() const { return fillOpacity_; }
    float warpDensity() const { return warpDensity_; }
    bool showWarpGrid() const { return showWarpGrid_ != 0; }
    const float* strokeAux() const { return strokeAux_; }
    float strokeOpacity() const { return strokeOpacity_; }
    float strokeAspect() const { return strokeAspect_; }
    float strokeRotation() const { return strokeRotation_; }
    float strokeSpacing() const { return strokeSpacing_; }
    const PaintParams& strokePaint() const { return strokePaint_; }
    /// The stroke's stamp radius: the second size value of its paint
    /// parameters.
    float strokeRadius() const { return strokePaint_.radiusMax; }
    bool strokeFirst() const { return strokeFirst_ != 0; }
    bool fillEnabled() const { return fillEnabled_ != 0; }
    bool strokeEnabled() const { return strokeEnabled_ != 0; }
    bool clipEnabled() const { return clipEnabled_ != 0; }
    const ImageBox& clipBox() const { return clipBox_; }
    bool changed() const { return changed_ != 0; }
    bool maskDirty() const { return maskDirty_ != 0; }
    int32_t kind() const { return kind_; }
    bool inverted() const { return inverted_ != 0; }
    ImageGntrController& fillSource() { return fillSource_; }
    ImageGntrController& strokeSource() { return strokeSource_; }

private:
    /// Stores value in field and sets both flags when they differ.
    template <class T> void update(T& field, T value);

    float fillAux_[2] = {0, 0};
    float fillOpacity_ = 1.0f;
    float warpDensity_ = 40.0f;
    uint8_t showWarpGrid_ = 0;
    float strokeAux_[2] = {0, 0};
    float strokeOpacity_ = 1.0f;
    float strokeAspect_ = 1.0f;
    float strokeRotation_ = 0.0f;
    float strokeSpacing_ = 1.0f;
    PaintParams strokePaint_;
    uint8_t strokeFirst_ = 0;
    uint8_t fillEnabled_ = 1;
    uint8_t strokeEnabled_ = 1;
    uint8_t clipEnabled_ = 0;
    ImageBox clipBox_{0, 0, 0, 0, 0, 1};
    uint8_t changed_ = 1;
    uint8_t maskDirty_ = 1;
    int32_t kind_;
    uint8_t inverted_ = 0;
    ImageGntrController fillSource_;
    ImageGntrController strokeSource_;
};
