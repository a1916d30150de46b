#pragma once

#include <cstdint>
#include <initializer_list>

#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/Resource.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"

struct ktQuad;

/// A layer's pivot: the point transforms turn about, relative to the stack
/// origin, and whether it is fixed (else it follows the content).
struct LayerPivot {
    float x = 0;
    float y = 0;
    bool fixed = false;
};

/// A transform and a position taken together by a layer move.
struct LayerPlacement {
    CanvasTransform transform;
    float x = 0;
    float y = 0;
};

/// Layer flag bits (the flag word of a layer).
namespace LayerFlags {
enum : uint32_t {
    Positioned = 0x1, ///< keeps a lasting offset
    ThreeD = 0x2,     ///< the 3D layer; it cannot be unlocked
    Text = 0x4,       ///< a text layer: carries a text object
    Above3D = 0x8,    ///< lies above the 3D layer (flag pass)
    Below3D = 0x10,   ///< lies below the 3D layer (flag pass)
    Thumbnail = 0x20, ///< its out-of-date thumbnail is counted
    Fixed = 0x40,     ///< a kind whose flag word is exactly 0x40
    Shape = 0x100,    ///< a shape layer
    KeepsOffset = 0x1 | 0x2 | 0x4 | 0x40,
};
} // namespace LayerFlags

/// One layer of a layer stack: a paged colour image with its own one-channel
/// stencil (255 shown, 0 hidden), a kind, flags, a blend mode, an opacity, an
/// offset from the stack origin and a pivot. A paint layer holds pixels; a
/// mask or stencil layer holds a coverage image acting on the nearest paint
/// layer below it (its owner): stencils hide the owner where opaque, masks
/// hold painting on it back. A text layer is a paint layer with flag 0x4
/// and a LayerTextObj.
///
/// Only layers with one of the flags 0x1, 0x2, 0x4, 0x40 keep an offset;
/// the others keep their pixels in stack coordinates (bakeOffset folds an
/// offset into the pixels).
///
/// Ownership: reference counted; the stack holds one reference on each layer
/// of its list, which is threaded through `above` and `below` (not owned).
/// The layer holds one reference on each image, on its PaintOps and its
/// text object, and owns its note. Copies (copy constructor, clone) share
/// the images and the handle; duplicates have their own image copies and a
/// new handle.
/// Threads: the UI thread (the file writer reads layers on the worker while
/// the UI thread waits).
class Layer : public Resource {
public:
    /// A layer of the given kind over the colour image and stencil (a fresh
    /// open stencil when null), named "PaintLayer-%d", "MaskLayer-%d" or
    /// "StencilLayer-%d" by the process-wide name counter, with the next
    /// handle, placed at (x, y) when its flags let it keep an offset.
    /// Images that are not smart images are taken with a message.
    Layer(ilImage* colorImage, ilImage* stencilImage, bool isMask, bool isStencil, uint32_t flags,
          int32_t x, int32_t y);
    /// Shares the other layer's images, paint operations and text object,
    /// and its handle; ends the other layer's proxy mode first.
    Layer(Layer& other);
    ~Layer() override;
    Layer& operator=(const Layer&) = delete;

    // Virtual operations (ShapeLayer overrides several).
    /// Folds the offset into the pixels (bakeOffset).
    virtual void normalizeOrigin();
    /// The offset truncated toward zero.
    virtual int32_t getOffsetX() const;
    virtual int32_t getOffsetY() const;
    virtual void getOffset(float* x, float* y) const;
    virtual void getOffsetInt(int32_t* x, int32_t* y) const;
    /// applyTransform with the identity and (x, y).
    virtual void setOffset(float x, float y);
    /// Places a layer that keeps an offset at (x, y) (nothing for other
    /// layers); marks the owner's combined stencil when the offset changes
    /// and the thumbnail always. The transform is read only in proxy mode.
    virtual void applyTransform(CanvasTransform t, float x, float y);
    virtual void applyTransformRecord(LayerPlacement record);
    /// The colour image's data box (six zeros without one); the argument is
    /// ignored.
    virtual ImageBox* getBounds(ImageBox* out, int32_t unused = 0);
    /// Leaves proxy mode: the saved images and offset come back, the working
    /// copies are dropped. Nothing outside proxy mode.
    virtual void endProxy();
    /// Enters proxy mode (nothing when in it already): the images and the
    /// offset are kept aside, the layer shows working copies, and the
    /// previews resample from copies of their own. Mode 0 bakes the stencil
    /// into the working colour copy and moves the content to the origin
    /// (the offset takes the move); another mode keeps everything in place.
    virtual void beginProxy(int32_t mode, int32_t arg);
    /// Shows the transform (zoom, rotation about the pivot, then the pan)
    /// without changing the kept images: every preview starts again from
    /// them and draws into the layer's preview image, which the layer shows
    /// in place of its colour image. The filter codes (1 bilinear, 2
    /// bicubic, others nearest) apply when drawing smaller (minify) or
    /// larger (magnify). Nothing outside proxy mode.
    virtual void previewTransform(CanvasTransform t, int32_t minifyFilter, int32_t magnifyFilter);
    /// Leaves proxy mode and resamples the real pixels through the
    /// transform; the offset places the result.
    virtual void commitTransform(CanvasTransform t, int32_t minifyFilter, int32_t magnifyFilter);
    /// Quad transforms belong to shape layers; a plain layer ignores them.
    virtual void commitQuadTransform(ktQuad* corners, int32_t filter, int32_t unused,
                                     double exponentX, double exponentY);
    virtual void previewQuadTransform(ktQuad* corners, int32_t filter, int32_t unused,
                                      double exponentX, double exponentY);
    /// Inverts the coverage of a mask or stencil layer (v becomes 255 - v,
    /// the fill value too); nothing for a paint layer.
    virtual void invertMask();
    /// Called before the colour image is used for display; a plain layer
    /// has nothing to prepare.
    virtual void prepareImage(bool first, bool second);
    /// A new layer made by the copy constructor.
    virtual Layer* clone();
    /// Prints the layer's handle, name, kind, flags and offset.
    virtual void dump();
    /// A new layer with its own copies of the images and a new handle.
    virtual Layer* duplicate();
    /// A shape layer regenerates its pixels from shapes; a plain layer is
    /// none.
    virtual bool isShapeLayer() const { return false; }

    // Accessors.
    uint32_t getFlags() const { return flags; }
    void setFlags(uint32_t word) { flags = word; }
    /// Sets the bits when on, else clears them.
    void setFlag(uint32_t bits, bool on);
    int32_t getBlendMode() const { return blendMode; }
    void setBlendMode(int32_t mode) { blendMode = mode; }
    int32_t getColorLabel() const { return colorLabel; }
    /// Values outside 0..7 are ignored.
    void setColorLabel(int32_t label);
    /// Marks the owner's combined stencil first when the value changes.
    void setOpacity(float value);
    /// At most 127 characters; null stores "__NULL LAYER NAME__".
    void setName(const char* text);
    /// The pivot, recomputed from the content while it is not fixed: half
    /// the content box (integer division) from its corner, plus the offset.
    LayerPivot getPivot();
    ktColor getOverlayColor() const { return overlayColor; }
    /// Holds the text object (null and the object already held are
    /// ignored), releasing the old one.
    void setTextObject(LayerTextObj* object);

    // Images and helpers.
    /// Hold the image in place of the old one; nothing when it is the same.
    void setColorImage(ilImage* image);
    void setAttachedImage(ilImage* image);
    /// A one-channel image becomes the stencil (with a message when it is
    /// not a smart image); an image of more channels is refused; null gives
    /// a fresh open stencil.
    void setStencilImage(ilImage* image);
    /// A fresh open stencil when there is none.
    void ensureStencil();
    /// Opens the stencil: fill value 255 and its data box filled with 255,
    /// or a new one-channel smart image of fill value 255.
    void resetStencil();
    /// The layer's own PaintOps on its colour image, made or retargeted on
    /// demand.
    PaintOps* getPaintOps();
    /// For each smart image of colour and stencil: quick drops empty border
    /// pages; else the data bounds are recomputed (force: thoroughly).
    void shrinkWrap(bool quick, bool force);
    /// The paint layer this layer acts on: itself for a paint layer, else
    /// the first layer below that is neither mask nor stencil; null when
    /// none.
    Layer* findOwner();
    /// The layer itself unless it is a mask layer; for a mask layer the
    /// paint layer below it, or the mask itself when none.
    Layer* ownerOrSelf();
    /// The first visible layer upward from `above`, skipping mask layers
    /// when asked; null when none.
    Layer* nextShownAbove(bool skipMasks);
    /// Sets combinedStencilDirty on the owner of a stencil layer (nothing
    /// without one), or on the layer itself.
    void markOwnerStencilDirty(bool value);
    /// Moves the pixels of colour and stencil by the offset (truncated
    /// toward zero with each box's start) and sets the offset to 0.
    void bakeOffset();
    /// A new smart image (one reference for the caller) holding the content
    /// (stencil baked, grown by margin on every side) with its corner at
    /// (0, 0); the offset grows by the corner so that the copy sits where
    /// the content was. Ends proxy mode first; the colour image is left as
    /// it is. Null when proxy mode could not be ended.
    ilImage* extractAtOrigin(int32_t margin);
    /// Replaces the content by the replacement's box from (0, 0): the
    /// colour image's data and the previous image's box from (0, 0) are
    /// cleared to the replacement's fill value first.
    void replaceContent(ilImage* previous, ilImage* replacement);
    /// Drops the image the transform previews were drawn into.
    void releasePreviewImage();

    // Mirrors and quarter turns move whole 128 x 128 tiles: each tile is
    // turned in place in its page and written to its new place; tiles of
    // one value are copied as they are.
    /// Mirrors the content within its tile-aligned box, vertically then
    /// horizontally when both are asked; a layer that keeps an offset keeps
    /// its content box. The stencil and the offset are baked first.
    void flip(bool horizontal, bool vertical);
    /// Turns the content's tile-aligned box (W x H) by a quarter about its
    /// corner: pixel (u, v) of the box goes to (H - 1 - v, u), or with
    /// counterTurn to (v, W - 1 - u). The offset is not changed.
    void rotateQuarter(bool counterTurn);
    /// Fills the data boxes of colour and stencil with their own fill
    /// values, except the part inside keep (none: all of it).
    void fillOutside(const ImageBox* keep);
    /// Calls f with the colour image and then the stencil, those present.
    template <class F> void forEachPixelImage(F&& f) {
        for (ilImage* image : {colorImage.get(), stencilImage.get()})
            if (image)
                f(image);
    }

    bool isPaintLayer() const { return !isMask && !isStencil; }

    // What the layer shows. The effective image is rendered into the
    // process-wide effectiveScratch: a pointer to it stays valid until the
    // next render or the next layer destruction; a caller that keeps it
    // longer takes a reference.
    /// The colour image itself for an opaque paint layer without stencil
    /// data and without a combined stencil (the scratch is released then);
    /// otherwise the scratch, holding the layer drawn over the box (its
    /// bounds without one) with its opacity, stencil and combined stencil,
    /// or for a mask or stencil layer its overlay colour scaled by its
    /// coverage. first and second go to prepareImage. No reference is given.
    ilImage* getEffectiveImage(const ImageBox* box, bool first, bool second);
    /// What a blend of the layer reads: for a four-channel paint layer
    /// whose only effect is an opacity below opaque, the colour image itself
    /// and that opacity as a byte in *sourceOpacity, to be applied while
    /// blending (PaintOps::setSourceOpacity) with the same pixels as the
    /// effective image; otherwise getEffectiveImage(box, false, true) and
    /// 255. No reference is given.
    ilImage* getBlendSource(const ImageBox* box, int* sourceOpacity);
    /// Renders the effective image into a new scratch.
    void renderDisplayImage(const ImageBox* box);
    /// The same with stencil in place of the layer's own stencil (the
    /// stroke being painted into the stencil); answers the scratch.
    ilImage* renderWithStencil(const ImageBox* box, ilImage* stencil);
    /// Draws the target's own pixels again through this layer's opacity,
    /// display opacity, stencil and combined stencil.
    void renderInto(const ImageBox* box, PaintOps* target);
    /// For the owner, when marked dirty: 255 where the owner shows, lower
    /// where the visible enabled stencil layers of its run cover it; null
    /// when they cover nothing.
    void rebuildCombinedStencil();
    /// The coverage of the mask layers attached above this layer (of this
    /// layer itself with useSelf) over the box of stack coordinates, in
    /// stack coordinates; null in out when nothing masks.
    void buildPaintMask(ilImageRef& out, const ImageBox& box, bool useSelf);
    /// Multiplies the colour by the stencil, then opens the stencil.
    void bakeStencil();
    /// Multiplies the colour by the opacity, then sets it to 1.
    void bakeOpacity();
    /// A mask layer whose coverage is 255 outside its pages.
    bool hasMaskedFill();

    // Thumbnail: the layer's content on a miniature of the canvas.
    /// The thumbnail is up to date for the canvas box and stack origin.
    bool isThumbnailCurrent(const ImageBox& canvas, int32_t originX, int32_t originY) const;
    /// Each side clamped to 16..256; a new size marks the thumbnail dirty.
    void setThumbnailSize(int32_t width, int32_t height);
    /// The thumbnail for the canvas box and stack origin (rebuilt when not
    /// current): thumbnailWidth x thumbnailHeight with the colour image's
    /// channel count, the layer's content on the canvas miniature, which is
    /// centred. out takes a reference. The scale is not used.
    void getThumbnail(ilImageRef& out, const ImageBox& canvas, int32_t originX, int32_t originY,
                      float scale);

    /// Restarts the name numbering (the next layer is named ...-0).
    static void resetNameCounter();
    /// The handle the next layer will get.
    static int32_t peekNextHandle();

    // Fields; the stack reads and writes the plain ones directly.
    uint32_t flags = 0;
    char* note = nullptr; ///< malloc'd
    Layer* above = nullptr;
    Layer* below = nullptr;
    ilImageRef colorImage;
    ilImageRef stencilImage;
    ilImageRef combinedStencil;
    ilImageRef attachedImage;
    ilImageRef proxySourceColor;
    ilImageRef proxySourceStencil;
    ilImageRef savedColor;
    ilImageRef savedStencil;
    bool proxyActive = false;
    int32_t proxyMode = 0;
    int32_t proxyArg = 0;
    ilImageRef thumbnail;
    int32_t thumbnailWidth = 110;
    int32_t thumbnailHeight = 62;
    bool thumbnailDirty = true;
    ImageBox thumbnailBox{0, 0, 0, 0, 0, 1};
    int32_t thumbnailOriginX = 0;
    int32_t thumbnailOriginY = 0;
    int32_t blendMode = 0;
    int32_t colorLabel = 0;
    float opacity = 1.0f;
    float overlayOpacity = 0.5f;
    float offsetX = 0;
    float offsetY = 0;
    float savedOffsetX = 0;
    float savedOffsetY = 0;
    int32_t resampleOriginX = 0;
    int32_t resampleOriginY = 0;
    float pivotX = 0;
    float pivotY = 0;
    bool pivotFixed = false;
    bool visible = true;
    bool maskShown = true;
    bool stencilEnabled = true;
    bool locked = false;
    int32_t visibilityChange = 1;
    int32_t maskShownChanged = 1;
    bool isMask = false;
    bool isStencil = false;
    ktColor overlayColor{1, 0, 0, 1};
    char name[128] = {};
    int32_t handle = -1;
    ResourceRef<PaintOps> paintOps;
    bool marked = true;
    int32_t preserveTransparency = 0;
    ResourceRef<LayerTextObj> textObject;
    bool combinedStencilDirty = true;
    /// The image this layer's transform previews are drawn into and the
    /// 256-aligned box it was made for: reused while the box stays the same,
    /// dropped by a commit. Each layer has its own, so layers previewed
    /// together never show each other's pixels.
    ilImageRef previewImage;
    ImageBox previewBox{0, 0, 0, 0, 0, 1};

    /// The process-wide image the effective image of a layer is rendered
    /// into; the destruction of any layer releases it.
    static ilImageRef effectiveScratch;

private:
    /// The overlay opacity of a mask or stencil layer, 1 for a paint layer.
    float displayOpacity() const;
    void renderEffective(const ImageBox* box, ilImage* stencil, bool rebuildBeforeMultiply);
    void multiplyByCombinedStencil(const ImageBox* box, PaintOps* target);
    void rebuildThumbnail(ImageBox canvas, int32_t originX, int32_t originY);
    /// Fields shared by the copy constructor and duplicate.
    void copyStateFrom(const Layer& other);
    void takeThumbnailFrom(const Layer& other, bool copyImage);
};
