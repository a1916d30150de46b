#pragma once

#include <cstdint>

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/PaintCore/Stores/ilOXRImage.h"
#include "Components/PaintCore/Stores/ktTiledImageImage.h"

class ilSmartImage;

/// A tiled image (ktTiledImage::Image) seen as an image of the image
/// library: two-dimensional, 1-byte or 4-byte pixels whose channel count is
/// their byte count. The warp and resample code builds one from a caller's
/// buffer, a size or a box and a fill value, or another image; the polygon
/// shader works on its store directly (getTiledImage).
///
/// Region operations move pixels in the store's own format (the layout
/// arguments are not looked at). They answer 0, 10 when tile memory could
/// not be had, or the image's validation status when that is not 0 (19 for
/// an image built with a channel count other than 1 or 4, which has no
/// store; 10 for one whose size the store cannot address or whose tile
/// table could not be had). Nothing throws out of the image.
///
/// Owns one counted reference to its store. Threads: one thread at a time.
class ilKTTiledImage : public ilOXRImage {
public:
    /// width x height pixels of c bytes (1 or 4; no store otherwise), all
    /// reading as the fill value.
    ilKTTiledImage(int32_t width, int32_t height, int32_t zSize, int32_t c, const PixelValue& fill);
    /// width x height pixels of c bytes (1, else 4) copied from a buffer of
    /// rows of width x c bytes without gaps; fill 0.
    ilKTTiledImage(int32_t width, int32_t height, int32_t zSize, int32_t c, const void* pixels);
    /// Tiles covering box, pixels of the fill value's channel count, all
    /// reading as the fill value. The size runs from the origin to the box's
    /// far corner.
    ilKTTiledImage(const ImageBox& box, const PixelValue& fill);
    /// The box of another image, copied at the same position; sizes,
    /// channel count and fill value from that image.
    ilKTTiledImage(ilImage* from, const ImageBox& box);
    ~ilKTTiledImage() override;

    const char* getTypeName() const override;
    const ilTypeNode* getTypeChain() const override;
    static const ilTypeNode typeNode;

    /// The image's fill value; the store's fill pixel takes channel 0 (one
    /// channel) or channels 0 to 3, each truncated toward zero to its low
    /// byte.
    int32_t setFillValue(const PixelValue& value) override;
    /// The part of the box inside the buffer box. A buffer box of the same
    /// extent as the box is taken to hold exactly the box.
    int32_t readRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx, int32_t bny,
                       int32_t bnz, const PixelLayout* layout) override;
    /// The buffer holds exactly nx x ny pixels; the buffer box is not used.
    /// Written tiles stay filled even when uniform.
    int32_t writeRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                        void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx, int32_t bny,
                        int32_t bnz, const PixelLayout* layout) override;
    /// Tiles wholly inside the box become solid tiles of the value (the
    /// first bytesPerPixel sample bytes); tiles covered in part get it over
    /// the covered part. The exclusion box is not used.
    int32_t fillRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       const void* samples, const PixelLayout* layout,
                       const ImageBox* exclude) override;
    /// Into this image: the other image's pixels (same bytes per pixel) over
    /// the part of the box in this image's tile range, uniform tiles
    /// collapsed afterwards; a smart image at the same position comes in
    /// square by square (copyFromSmartImage without changing this image's
    /// bounds). Out of this image: the other image's box is filled with
    /// this fill value and then written with this image's pixels.
    int32_t copyRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       ilImage* other, int32_t ox, int32_t oy, int32_t oz,
                       const PixelLayout* layout, bool intoThis) override;
    /// Each request inside the tile range gets a page over the pixel array
    /// of its tile, made filled and private first, whether for reading or
    /// writing. The page holds no reference: it stays valid until the tile
    /// is replaced (a later fill, copy or collapse). Requests outside the
    /// range get no page.
    int32_t requestPages(ilPageRequest* requests, int32_t flags, int32_t count) override;
    void releasePages(ilPageRequest* requests, int32_t count) override;
    /// A tiled image has no source to write back to.
    void writeBackToSource() override;

    /// The store's bounds become box; the part of box inside the smart
    /// image's data bounds is copied in square by square (the page grid and
    /// the tile grid coincide): constant pages become solid tiles, other
    /// pages are copied into filled tiles, squares covered in part keep the
    /// rest of their tile. The image's sizes grow to hold what was copied.
    /// 0; 10 when a page or a tile could not be had; 29 when the pixel
    /// sizes differ; the validation status when that is not 0.
    int32_t copyFromSmartImage(ilSmartImage* smart, const ImageBox& box);
    /// The part of box inside this image's tile range goes into the smart
    /// image square by square: absent and solid tiles become constant
    /// pages, filled tiles are copied; the smart image's data bounds grow to
    /// hold it. Statuses as copyFromSmartImage.
    int32_t copyToSmartImage(ilSmartImage* smart, const ImageBox& box);

    /// A new counted reference to the store (null without store).
    kt::RefPtr<ktTiledImage::Image> getTiledImage() const { return tiledImage_; }
    /// 1 or 4 (the c of the size record).
    int32_t bytesPerPixel() const { return c_; }

protected:
    void update() override;

private:
    void makeStore(int32_t c, bool fallBackToFourBytes);
    void setStoreFill(const PixelValue& value);
    void initAttributes();
    /// Copies the box of other at (ox, oy, oz) into this image at (x, y)
    /// without validating this image first.
    int32_t copyInto(int32_t x, int32_t y, int32_t nx, int32_t ny, int32_t nz, ilImage* other,
                     int32_t ox, int32_t oy, int32_t oz);
    /// 0 when the smart image can exchange squares with this image, else
    /// the status to answer.
    int32_t exchangeStatus(ilSmartImage* smart);
    /// Copies the squares of region (inside the tile range) from the smart
    /// image.
    int32_t copySquaresFrom(ilSmartImage& smart, const ImageBox& region);

    kt::RefPtr<ktTiledImage::Image> tiledImage_;
    PixelValue fill_;
    int32_t sizeXRecord_ = 0;
    int32_t sizeYRecord_ = 0;
    int32_t sizeZRecord_ = 0;
    int32_t c_ = 0;
    /// 10 when the constructor could not store every pixel it was given.
    int32_t constructionStatus_ = 0;
};
