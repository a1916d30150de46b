#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/PixelValue.h"
#include "Components/PaintCore/Stores/SmartPageDirectory.h"
#include "Components/PaintCore/Stores/ilOXRImage.h"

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
