#pragma once

#include "Components/PaintCore/PaintOps/PaintOps.h"

class ilSmartImage;

/// Paint operations confined by an 8-bit mask image. Put in front of another
/// PaintOps (attached, not owned) or made on a target with its own
/// implementation, it passes strokes, copies and pixel writes to the inner
/// operations unchanged; around each of them it captures the region about to
/// change and afterwards mixes the region back toward the capture by the
/// mask: mask 0 keeps the operation's result, 255 gives back the pixel from
/// before the operation, values between mix linearly. An operation whose
/// whole box lies where a mask of fill value 255 has no data is skipped.
///
/// Mask coordinates are target coordinates plus (maskOffsetX, maskOffsetY).
/// The mask is a one-channel unsigned-char smart image; outside its data it
/// reads as its fill value.
///
/// Stamps placed with stampAt inside a batch stay unmasked in the target
/// until endBatch restores them all at once; reads (readRect,
/// getReadImage) meanwhile already see the masked result.
///
/// Ownership: holds one reference on the mask, on the stamp it keeps for
/// its stamp boxes and on its capture and read images; the inner PaintOps
/// and the target are not referenced. Threads: one thread at a time.
class MaskingPaintOps : public PaintOps {
public:
    /// With its own implementation on target.
    MaskingPaintOps(ilImage* target, ilImage* mask, int maskOffsetX, int maskOffsetY);
    /// In front of inner (not owned), keeping inner's stamp.
    MaskingPaintOps(PaintOps* inner, ilImage* mask, int maskOffsetX, int maskOffsetY);
    ~MaskingPaintOps() override;

    /// Keeps the stamp (one reference) and binds it on the inner operations
    /// without a callback; answers their setStamp.
    virtual int setStampRef(Stamp* stamp);
    /// Puts this object in front of inner (not owned) and keeps inner's
    /// stamp.
    virtual void attachInner(PaintOps* inner);
    /// Stores the offsets; outside a batch a non-null mask replaces the
    /// current one (shrink-wrapped when it was not the last one wrapped).
    virtual void setMask(ilImage* mask, int maskOffsetX, int maskOffsetY);

    int stampAt(XYStream* positions, int unused) override;
    int stampPolyline(const float (*points)[2], int count, int unused) override;
    int readRect(int x, int y, int nx, int ny, void* pixels, PixelLayout* layout) override;
    int writeRect(int x, int y, int nx, int ny, const void* pixels, PixelLayout* layout) override;
    int rect_copy(int x, int y, int nx, int ny, ilImage* source, int srcX, int srcY,
                  PixelLayout* layout, float factorX, float factorY) override;
    int writePixels(int x, int y, int nx, int ny, const void* pixel, PixelLayout* layout) override;
    /// With a mask of fill value 255, the inner bounds cut to the mask's
    /// data bounds (in target coordinates).
    ImageBox* getTargetBounds(ImageBox* out) override;
    bool joinsStamps() override;
    int setStrokeActive(int active, int flagA, int flagB) override;
    /// Ends an open batch of this object first.
    void beginBatch() override;
    void endBatch() override;
    /// The target, or while a restore is pending a copy of box of the target
    /// with the restore applied.
    ilImage* getReadImage(ImageBox* box) override;

    ilImage* getMask() const { return mask; }
    int getMaskOffsetX() const { return maskOffsetX; }
    int getMaskOffsetY() const { return maskOffsetY; }
    bool isInBatch() const { return inBatch; }
    /// A capture exists and waits to be restored.
    bool isRestorePending() const { return restorePending; }

private:
    void initialiseFields();
    /// The mask's fill value, first channel, as a byte.
    int maskFillByte();
    bool isFullyMasked(const ImageBox& box);
    /// The part of box the mask can change, false when there is none.
    bool regionOf(const ImageBox& box, ImageBox& region);
    void captureRegion(const ImageBox& box);
    void restoreThroughMask(PaintOps* ops, const ImageBox& box);
    void finishRegion();
    /// Runs operation between a capture of box and its restore, or answers
    /// 0 without running it when box is fully masked.
    template <class Operation> int masked(const ImageBox& box, Operation operation);
    void shrinkWrapMask();

    ilSmartImage* readImage = nullptr;
    PaintOps* readPaintOps = nullptr;
    ilSmartImage* capture = nullptr;
    ilImage* mask = nullptr;
    ilImage* shrunkMask = nullptr;
    int maskOffsetX = 0;
    int maskOffsetY = 0;
    Stamp* stamp = nullptr;
    ImageBox pendingBox{0, 0, 0, 0, 0, 1};
    float lastStampX = 0;
    float lastStampY = 0;
    float lastStampRadius = 0.997f;
    bool hasLastStamp = false;
    bool restorePending = false;
    bool inBatch = false;
    ImageBox capturedBox{0, 0, 0, 0, 0, 1};
};
