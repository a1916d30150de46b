// The exchange of a tiled image with a smart image. The smart image's page
// grid and the tile grid coincide (squares of 128 x 128 at multiples of 128),
// so pixels move square by square: a page and the tile at the same square,
// one block copy for a whole square, and no pixel touched at all where a
// constant page meets a solid or absent tile.

#include "Components/PaintCore/Stores/ilKTTiledImage.h"

#include <algorithm>
#include <cstring>

#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/SmartPageList.h"
#include "Components/PaintCore/Stores/SmartPageView.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "Components/PaintCore/Stores/ktTiledImageRegionOps.h"

using ktTiledImage::Point;
using ktTiledImage::Rect;
using ktTiledImage::Tile;
using ktTiledImage::TileNode;

namespace {

constexpr int32_t NoMemory = 10;
constexpr int32_t Refused = 29;

/// One square of an exchange: its page, the tile at the same place and the
/// part of the region inside it.
struct Square {
    SmartPageHandle* handle;
    int32_t px, py; ///< page origin
    ImageBox part;  ///< in image pixels
    Rect local;     ///< the part, square-local
    bool whole;     ///< the part is the whole square
    Point tile;
};

/// The box cut to the smart image's coordinate range and to the pixels of
/// the tile range.
ImageBox clipped(const ImageBox& box, const ktTiledImage::Image& store) {
    ImageBox b(box.x, box.y, 0, box.nx, box.ny, 1);
    clampToValidRange(b.x, b.y, b.nx, b.ny);
    const Rect tiles = ktTiledImage::tileRectToPixels(store.container().range());
    const ImageBox inRange =
        ImageBox::intersect(b, ImageBox(tiles.x, tiles.y, 0, tiles.width, tiles.height, 1));
    return inRange.nx > 0 && inRange.ny > 0 ? inRange : ImageBox(0, 0, 0, 0, 0, 1);
}

/// Calls visit(square) for each page of the region, row by row; stops at
/// the first status that is not 0 and returns it.
template <typename Visit>
int32_t forEachSquare(ilSmartImage& smart, const ImageBox& region, int32_t writeMode, Visit visit) {
    if (region.nx <= 0 || region.ny <= 0)
        return 0;
    SmartPageList list;
    list.build(smart.directory, region.x, region.y, region.nx, region.ny, writeMode, false);
    int32_t px, py;
    while (SmartPageHandle* h = list.next(px, py)) {
        Square s{h, px, py, {}, {}, false, {}};
        s.part =
            ImageBox::intersect(region, ImageBox(px, py, 0, kSmartPageSize, kSmartPageSize, 1));
        if (s.part.nx <= 0 || s.part.ny <= 0)
            continue;
        s.local = Rect{s.part.x - px, s.part.y - py, s.part.nx, s.part.ny};
        s.whole = s.part.nx == kSmartPageSize && s.part.ny == kSmartPageSize;
        s.tile = ktTiledImage::tileOf({px, py});
        if (const int32_t status = visit(s); status != 0)
            return status;
    }
    return 0;
}

/// The byte offset of a square-local position in a page or tile buffer.
ptrdiff_t offsetOf(const Rect& local, int32_t bpp) {
    return (ptrdiff_t(local.y) * kSmartPageSize + local.x) * bpp;
}

} // namespace

int32_t ilKTTiledImage::exchangeStatus(ilSmartImage* smart) {
    if (const int32_t result = validate(); result != 0)
        return result;
    if (!smart)
        return 14;
    smart->validate();
    return smart->directory.bytesPerPixel == tiledImage_->bytesPerPixel() ? 0 : Refused;
}

int32_t ilKTTiledImage::copyFromSmartImage(ilSmartImage* smart, const ImageBox& box) {
    if (const int32_t result = exchangeStatus(smart); result != 0)
        return result;
    if (!tiledImage_->setBounds(Rect{box.x, box.y, box.nx, box.ny}))
        return NoMemory;
    ImageBox bounds;
    smart->getBounds(&bounds);
    const ImageBox region = clipped(
        ImageBox::intersect(ImageBox(box.x, box.y, 0, box.nx, box.ny, 1), bounds), *tiledImage_);
    if (region.nx <= 0 || region.ny <= 0)
        return 0;
    const int32_t result = copySquaresFrom(*smart, region);
    // Set directly: the sizes follow what the image now holds, which is no
    // change its dependents need to hear of.
    sizeX = std::max(sizeX, region.x + region.nx);
    sizeY = std::max(sizeY, region.y + region.ny);
    return result;
}

int32_t ilKTTiledImage::copySquaresFrom(ilSmartImage& smart, const ImageBox& region) {
    ktTiledImage::Image& store = *tiledImage_;
    const int32_t bpp = store.bytesPerPixel();
    SmartPageView view;
    return forEachSquare(smart, clipped(region, store), 0, [&](const Square& s) -> int32_t {
        // A uniform page that changed may become a constant page first.
        s.handle->tryCollapse(nullptr);
        ktTiledImage::TileNodeWriter writer(&store.container().nodeAt(s.tile));
        if (!writer.isWritable())
            return NoMemory;
        TileNode& node = *writer.node();
        const bool constant = s.handle->page->state == SmartPage::StateConstant;
        const uint32_t value = s.handle->page->constantValue;
        if (s.whole && constant) {
            if (!node.setTileKind(Tile::Solid, store, false))
                return NoMemory;
            node.fillWhole(&value); // little-endian: a 1-byte value is the first byte
            return 0;
        }
        // The tile first: its memory is had before the page is pinned.
        if (!node.setTileKind(Tile::Filled, store, !s.whole))
            return NoMemory;
        if (!view.bind(s.handle, SmartPageHandle::RealizeRead))
            return NoMemory;
        SmartPage* page = s.handle->page;
        if (page->state == SmartPage::StateConstant)
            node.tile()->fillRect(&page->constantValue, s.local);
        else
            node.tile()->writeRect(static_cast<const uint8_t*>(page->data) + offsetOf(s.local, bpp),
                                   ptrdiff_t(kSmartPageSize) * bpp, s.local);
        view.unbind();
        return 0;
    });
}

int32_t ilKTTiledImage::copyToSmartImage(ilSmartImage* smart, const ImageBox& box) {
    if (const int32_t result = exchangeStatus(smart); result != 0)
        return result;
    // Only the tile range holds pixels of this image: the page walk and the
    // tiles stay in step over it.
    const ImageBox region = clipped(box, *tiledImage_);
    if (region.nx <= 0 || region.ny <= 0)
        return 0;
    smart->growDataBounds(region);
    smart->writtenBox.unite(smart->writtenBox, region);
    const ktTiledImage::Image& store = *tiledImage_;
    const int32_t bpp = store.bytesPerPixel();
    SmartPageView view;
    const int32_t result = forEachSquare(*smart, region, 1, [&](const Square& s) -> int32_t {
        s.handle->tryCollapse(nullptr);
        const TileNode& node = store.container().nodeAt(s.tile);
        ktTiledImage::TileNodeReader reader(&node);
        uint32_t value = 0;
        std::memcpy(&value, node.valueOf(store), size_t(bpp));
        if (s.whole && !node.isFilled()) {
            s.handle->replaceWithConstant(value, bpp);
            s.handle->page->pristine = 0;
            return 0;
        }
        const int32_t mode =
            s.whole ? SmartPageHandle::RealizeOverwrite : SmartPageHandle::RealizeWrite;
        if (!view.bind(s.handle, mode))
            return NoMemory;
        SmartPage* page = s.handle->page;
        page->alphaClass = SmartPage::AlphaMixed;
        page->pristine = 0;
        uint8_t* at = static_cast<uint8_t*>(page->data) + offsetOf(s.local, bpp);
        const ptrdiff_t stride = ptrdiff_t(kSmartPageSize) * bpp;
        if (node.isFilled())
            node.tile()->readFilledRect(at, stride, s.local);
        else
            ktTiledImage::replicatePixel(at, stride, s.local.width, s.local.height, &value, bpp);
        view.unbind();
        return 0;
    });
    // Whole constant pages may equal the fill value: trim at the next
    // validation; dependents re-read.
    smart->trimPending = 1;
    smart->markAltered(ilChange::Content);
    return result;
}
