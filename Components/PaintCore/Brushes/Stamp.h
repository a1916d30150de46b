#pragma once

#include <cstdint>

#include "Components/PaintCore/Brushes/StampMatrix.h"
#include "Components/PaintCore/Memory/Observable.h"
#include "Components/PaintCore/Memory/Observer.h"
#include "Components/PaintCore/Memory/Resource.h"

class GenericFunction;
class ImagePaintObj;

/// The parameters of one brush dab: radius, radial profile, aspect,
/// rotation, extra transform, opacity and the image sources it paints with.
/// The paint manager owns one and hands it to the paint chain when a stroke
/// starts; the stroke changes it from dab to dab; stamp images and
/// renderers watch it and refresh only what a change invalidates.
///
/// Every change is announced to the observers with a change code (stored in
/// changeCode() while they are told):
///    1 radius            7 source mode        11 transform set
///    2 profile replaced  8 opacities          12 source offset
///    3 paint source      9 aspect             13 anything (a batch ended,
///    4 secondary source 10 rotation              or assigned from another)
///    5 texture source
/// Codes 3 to 5 are also announced when the source itself announces a change.
/// Between beginChanges and endChanges nothing is announced; the outermost
/// endChanges announces 13 once.
///
/// With quantized set (the default) the radius is kept to 1/16 pixel and at
/// most 255, the opacities to 1/256. Setters clamp; they never fail.
///
/// Ownership: reference counted (Resource). The stamp holds one reference
/// on its profile and on each source, and observes each source. Copies
/// share the profile and sources. Threads: the painting thread only.
class Stamp : public Resource, public Observable, public Observer {
public:
    /// The change codes (changeCode() while observers are told).
    enum ChangeCode : int32_t {
        kRadiusChanged = 1,
        kProfileChanged = 2,
        kPaintSourceChanged = 3,
        kSecondarySourceChanged = 4,
        kTextureSourceChanged = 5,
        kSourceModeChanged = 7,
        kOpacityChanged = 8,
        kAspectChanged = 9,
        kRotationChanged = 10,
        kTransformChanged = 11,
        kSourceOffsetChanged = 12,
        kEverythingChanged = 13,
    };

    /// Radius 5, the default polynomial profile, opaque black paint.
    Stamp();
    /// Copies the parameters (sharing profile and sources) with no batch
    /// open; a waiting opacity is applied.
    Stamp(const Stamp& other);
    Stamp& operator=(const Stamp&) = delete;
    ~Stamp() override;

    /// Takes over every parameter of other and announces 13.
    void assign(const Stamp& other);

    virtual void beginChanges();
    virtual void endChanges();
    /// Announces code now, or counts it while a batch is open.
    void announceChange(int32_t code);

    void setRadius(float r);
    /// Holds the new profile (null allowed); nothing when it is the current.
    void setProfile(GenericFunction* profile);
    void setPaintSource(ImagePaintObj* source);
    void setSecondarySource(ImagePaintObj* source);
    void setTextureSource(ImagePaintObj* source);
    /// A plain colour: the bytes trunc(c x 255) of c1, c2, c3 and alpha (each
    /// clamped to [0, 1], not-a-number as 0) as the one pixel of a new
    /// constant image, which becomes the paint source. The paint manager
    /// passes premultiplied components.
    void setColor(float c1, float c2, float c3, float alpha);
    void setSourceMode(int32_t mode);
    void setSourceOffset(int32_t x, int32_t y);
    void setOpacity(float opacity);
    /// Sets the opacity and the waiting opacity together (renderers mirror
    /// another stamp's opacity state with it).
    void setOpacities(float opacity, float pending, bool pendingValid);
    /// A waiting opacity that differs replaces the opacity (announcing 8);
    /// the waiting one is then cleared to 0 and not valid.
    void applyPendingOpacity();
    void setAspect(float aspect);
    void setRotation(float degrees);
    /// Stores the transform and announces 11 (without comparing).
    void setTransform(const StampMatrix& transform);
    void resetTransform();
    /// The largest radius renderers size their buffers for; no announcement.
    void setMaxRadius(float r) { maxRadius_ = r; }
    void setQuantized(bool quantized) { quantized_ = quantized; }

    float radius() const { return radius_; }
    GenericFunction* profile() const { return profile_; }
    ImagePaintObj* paintSource() const { return paintSource_; }
    ImagePaintObj* secondarySource() const { return secondarySource_; }
    ImagePaintObj* textureSource() const { return textureSource_; }
    int32_t sourceMode() const { return sourceMode_; }
    float aspect() const { return aspect_; }
    float rotation() const { return rotation_; }
    float maxRadius() const { return maxRadius_; }
    const StampMatrix& transform() const { return transform_; }
    int32_t sourceOffsetX() const { return sourceOffset_[0]; }
    int32_t sourceOffsetY() const { return sourceOffset_[1]; }
    int32_t batchDepth() const { return batchDepth_; }
    int32_t suppressedChanges() const { return suppressedChanges_; }
    float opacity() const { return opacity_; }
    float pendingOpacity() const { return pendingOpacity_; }
    bool pendingOpacityValid() const { return pendingOpacityValid_; }
    /// The opacity a stroke reads: the waiting one when valid.
    float currentOpacity() const { return pendingOpacityValid_ ? pendingOpacity_ : opacity_; }
    bool quantized() const { return quantized_; }
    int32_t changeCode() const { return changeCode_; }

    /// Copies onto this stamp the value that change code names in other:
    /// radius (1), profile (2), opacities (8, the waiting one as other holds
    /// it), aspect (9), rotation (10), transform (11); true when the code is
    /// one of them. Renderers keep their stamp copies in step with it.
    bool followShapeChange(const Stamp& other, int32_t code);

    /// A source announced a change: the matching code is announced (once per
    /// role the source plays).
    void observableChanged(Observable* observable) override;

private:
    void replaceSource(ImagePaintObj*& slot, ImagePaintObj* source);
    void quantizeRadius();
    void quantizeOpacities();

    float radius_ = 5.0f;
    GenericFunction* profile_ = nullptr;
    ImagePaintObj* textureSource_ = nullptr;
    ImagePaintObj* paintSource_ = nullptr;
    ImagePaintObj* secondarySource_ = nullptr;
    int32_t sourceMode_ = 0;
    float aspect_ = 1.0f;
    float rotation_ = 0.0f;
    float maxRadius_ = 255.0f;
    StampMatrix transform_;
    int32_t sourceOffset_[2] = {0, 0};
    int32_t batchDepth_ = 0;
    int32_t suppressedChanges_ = 0;
    float opacity_ = 1.0f;
    float pendingOpacity_ = 1.0f;
    bool pendingOpacityValid_ = false;
    bool quantized_ = true;
    int32_t changeCode_ = 0;
};
