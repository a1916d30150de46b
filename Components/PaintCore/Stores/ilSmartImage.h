#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/PixelValue.h"
#include "Components/PaintCore/Stores/SmartPageDirectory.h"
#include "Components/PaintCore/Stores/TexTriangle.h"
#include "Components/PaintCore/Stores/ilOXRImage.h"

class ResampleFilter;
struct SmartImagePlacement;

/// Copy-on-write paged image: the paint core's main pixel store (layers,
/// masks, undo snapshots, scratch images). Pixels are unsigned bytes, one or
/// four per pixel, in pages of 128 x 128 that the page directory maps; a page
/// may be one constant value, lie in memory or in a swap file, or be shared
/// with other smart images until one of them writes to it.
///
/// The image has no fixed size: its data bounds are the box outside which
/// every pixel reads as the fill value; writes grow them and trimming
/// shrinks them; the size reported through the image base is their right,
/// top and far edges. An image made "like" a smart image shares every page
/// of it, follows it, and can push the pages it changed back into it
/// (writeBackToSource); made like any other image it copies its pixels in.
///
/// Status results: 0; 10 when a page could not be brought into memory; 14
/// from writeBackToSource without a source; 29 refused; others passed on
/// from the images a transfer involves.
/// Threads: owned by one thread at a time (the UI thread, or the worker
/// while the UI thread waits); no locks.
class ilSmartImage : public ilOXRImage {
public:
    static constexpr uint32_t kAliveSignature = 0xf00dface;
    static constexpr uint32_t kDeadSignature = 0xdeadbeef;
    static constexpr int32_t kImageKind = 100;

    /// Made like `like` (may be null: four unsigned 8-bit zeros). flagA and
    /// flagB are retired options; either one records a consistency failure.
    explicit ilSmartImage(ilImage* like, bool flagA = false, bool flagB = false);
    /// An empty image of the fill value's pixel type (a one-channel zero
    /// for masks, a four-channel zero for colour).
    explicit ilSmartImage(const PixelValue& fill);
    ~ilSmartImage() override;

    const char* getTypeName() const override;
    const ilTypeNode* getTypeChain() const override;
    static const ilTypeNode typeNode;

    /// The image as a smart image, or null.
    static ilSmartImage* asSmartImage(ilImage* image);
    /// Its own signature and both directory signatures are alive.
    bool isValid() const;

    // Region operations.
    int32_t setFillValue(const PixelValue& value) override;
    int32_t readRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx, int32_t bny,
                       int32_t bnz, const PixelLayout* layout) override;
    int32_t writeRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                        void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx, int32_t bny,
                        int32_t bnz, const PixelLayout* layout) override;
    /// Into this image (intoThis) or out of it; this image may be the other
    /// one too, with boxes that overlap.
    int32_t copyRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       ilImage* other, int32_t ox, int32_t oy, int32_t oz,
                       const PixelLayout* layout, bool intoThis) override;
    /// Fills the box outside leaveAlone with the value; whole pages become
    /// constant pages. The next validation trims the data bounds.
    int32_t fillRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       const void* value, const PixelLayout* layout,
                       const ImageBox* leaveAlone) override;
    int32_t reservedRegionOp(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                             int32_t) override;
    int32_t reservedQuery() override { return 0; }
    /// With 0x200 in the flags of requestPages: the caller writes every
    /// pixel of each page, so the old pixels are not loaded (the bytes are
    /// undefined until then).
    static constexpr int32_t kPageRequestOverwrite = 0x400;
    /// With 0x200: a constant page is handed out with its bytes unfilled and
    /// the request's constant and constantValue set, so that the caller
    /// fills it when it comes to write it (a pass over many pages then
    /// fills each while it is in the processor's cache, not all of them
    /// first). The caller fills every such page before it releases it.
    static constexpr int32_t kPageRequestFillLater = 0x800;
    /// Leases page buffers (flags 0x200: for writing); the pages stay pinned
    /// until releasePages.
    int32_t requestPages(ilPageRequest* requests, int32_t flags, int32_t count) override;
    void releasePages(ilPageRequest* requests, int32_t count) override;

    // Source and followers.
    void setSource(ilImage* image) override;
    /// Pushes the pages written since they were made (under writtenBox)
    /// into the source. 14 without a source; 10 when a page of a plain
    /// source could not be read.
    void writeBackToSource() override;
    int32_t writeBack();
    ilImage* getSource() override { return sourceImage(); }
    ImageBox* getBounds(ImageBox* out) override;
    /// Input 0 when it is the only input key in use, else null.
    ilImage* sourceImage() const;
    void addFollower(ilSmartImage* follower);
    void removeFollower(ilSmartImage* follower);
    void detachFollower(ilSmartImage* follower);
    /// Looks up every page of the data bounds, so that the image holds its
    /// own references to them.
    void bindAllPages();
    /// Binds and realizes every page of box (all of the data bounds without
    /// one) within the data bounds, then gives the part of box outside the
    /// data bounds the fill value: a snapshot sharing the source's pages.
    void realizeRegion(const ImageBox* box);

    // Data bounds and fill value.
    void setDataBounds(const ImageBox& box, bool keepPages);
    void growDataBounds(const ImageBox& box);
    /// The fill value as a page constant.
    uint32_t fillWord() const;

    // Trimming and page maintenance.
    void trimEmptyPages();
    void shrinkWrap(bool force);
    void growByMargin(int32_t margin);
    bool isAllConstant(const ImageBox& box, bool noCollapse);
    /// Repairs colours above alpha in a 4-channel image (one repair kind for
    /// every page, chosen from what the pages hold).
    void repairPremultipliedAlpha();
    /// Brings the swapped pages of box (the bounds without one) back in
    /// file order.
    void prefetchRegion(const ImageBox* box);

    // The names other parts of the system use for the same operations.
    void clearRegion(const ImageBox* box) { realizeRegion(box); }
    bool isRegionConstant(const ImageBox& box, bool noCollapse = false) {
        return isAllConstant(box, noCollapse);
    }
    void loadRegion(const ImageBox* box) { prefetchRegion(box); }
    void growDataBounds(int32_t margin) { growByMargin(margin); }

    // Placement: a zoom per axis, a rotation about a pivot and the filters
    // the image is drawn with when it is drawn smaller (min) or larger
    // (mag); filter codes 1 bilinear, 2 bicubic, others nearest. Made with
    // zoom 1, no rotation and bilinear filters on first use; kept until the
    // image goes. The forward map is
    //   forward(P) = R(angle) (Z (P - pivot)) + Z pivot,  Z = diag(zoomX, zoomY),
    // in single precision; a zoom-only placement has no rotation.
    //
    // The drawing operations resample through the polygon shader and the
    // filter chooseFilter gives, reading the image's data box (copied into
    // a tiled image square by square). Status 0 (also when there is nothing
    // to draw), 17 for a null target or buffer; 20 for a buffer drawing of
    // a 1-channel image; 29 when the target's pixel size differs; others
    // passed on from the copies.

    /// The placement, made on first use.
    SmartImagePlacement* ensurePlacement();
    /// A changed factor drops that axis' cached weights; zoom-only after.
    void setZoom(float zoomX, float zoomY);
    void getZoom(float& zoomX, float& zoomY);
    void setMinFilter(int32_t code);
    void setMagFilter(int32_t code);
    /// The angle is brought into 0..360 (360 stays 360); below 0.001 the
    /// placement is zoom-only with angle 0.
    void setRotZoom(float zoomX, float zoomY, float angle, float pivotX, float pivotY);
    /// The axis-aligned bounds of the rectangle's corners after the forward
    /// map: origin and extent.
    void getTransformedBounds(int32_t x, int32_t y, int32_t w, int32_t h, float& bx, float& by,
                              float& bw, float& bh);
    /// The same bounds in whole pixels: the origin truncated, the extent to
    /// the truncated far edge.
    void getTransformedBounds(int32_t x, int32_t y, int32_t w, int32_t h, int32_t& bx, int32_t& by,
                              int32_t& bw, int32_t& bh);
    void mapForward(float& x, float& y);
    void mapInverse(float& x, float& y);
    /// A new filter (one reference for the caller) of the mag code when a
    /// zoom exceeds 1, else of the min code; edge mode outside.
    ResampleFilter* chooseFilter();
    /// Two triangles over the source rectangle widened by one pixel to the
    /// left and top, placed relative to the whole-pixel transformed bounds.
    void makeRectTriangles(float x, float y, float w, float h, TexTriangleList& out);
    /// Draws the source rectangle through the placement into a caller's
    /// buffer of width x height 4-byte pixels, the transformed bounds' origin
    /// at (0, 0); pixels the drawing does not reach keep their value.
    int32_t resampleRectToBuffer(float x, float y, float w, float h, uint32_t* pixels,
                                 int32_t width, int32_t height);
    /// Draws the triangles (positions in the target, source positions in
    /// this image; integer positions fall on pixel centres) into the target:
    /// every pixel of the triangles' bounding box is replaced, those outside
    /// the triangles by the clear pixel.
    int32_t resampleTriangles(const TexTriangleList& triangles, ilImage* target);
    /// resampleTriangles of makeRectTriangles.
    int32_t resampleRectToImage(float x, float y, float w, float h, ilImage* target);
    /// Draws the part of the placed data box (moved by sourceOffset, then
    /// seen with clipOffset added) that lies in the clip rectangle; target
    /// pixel (i, j) stands for origin + (i, j) + clipOffset. origin is
    /// written only when something is drawn.
    int32_t resampleClipped(ilImage* target, const ImageBox& clip, const float sourceOffset[2],
                            const float clipOffset[2], int32_t origin[2]);
    /// Draws the whole image into a 4-channel memory image, scaled to fit
    /// with its aspect kept; large images are first reduced by a power of
    /// two. Leaves the image with the zoom and bilinear filters it used.
    void fitInto(ilImage* target);

    uint32_t smartSignature = kAliveSignature;
    SmartPageDirectory directory;
    ImageBox dataBounds{0, 0, 0, 0, 0, 1};
    ImageBox reportedBounds{0, 0, 0, 0, 0, 1};
    ImageBox sourceBox{0, 0, 0, 0, 0, 1};
    int32_t trimPending = 0;
    ImageBox heldBounds{0, 0, 0, 0, 0, 1};
    int32_t holdBounds = 0;
    int32_t followerCount = 0;
    ilSmartImage** followers = nullptr;
    ImageBox writtenBox{0, 0, 0, 0, 0, 1};
    SmartImagePlacement* placement = nullptr;

protected:
    void update() override;

private:
    void initialise(ilImage* like);
    /// Reads or writes a box through the page views (the shared body of
    /// readRegion and writeRegion).
    int32_t transferRegion(bool writing, ImageBox box, void* buffer, ImageBox bufferBox,
                           const PixelLayout* layout);
    /// copyRegion with this image on both sides and boxes that overlap:
    /// through a second image, so that no pixel is read after it was
    /// written.
    int32_t copyOverlappingSelf(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                                int32_t ox, int32_t oy, int32_t oz, const PixelLayout* layout,
                                bool intoThis);
    /// The page's part of the box, after the page's signature and pixel
    /// size are checked.
    ImageBox checkedClip(SmartPageHandle* handle, const ImageBox& box, int32_t px,
                         int32_t py) const;
    /// Prints the invalid-image message and records a failure when needed.
    bool checkValid() const;
    bool isLineEmpty(const ImageBox& line, bool row);
    bool isEmptyPage(const SmartPage* page) const;
    void setSizesFromBounds();
    void finishShrinkEmpty();
};

/// The image as a smart image, or null.
inline ilSmartImage* asSmartImage(ilImage* image) {
    return ilSmartImage::asSmartImage(image);
}
