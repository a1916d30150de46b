#include "Components/PaintCore/Stores/ktTiledImagePixelReader.h"

#include <cstdio>
#include <cstdlib>

#include "Components/PaintCore/Stores/ktTiledImageTileIterator.h"

namespace ktTiledImage {

namespace {

#ifdef NDEBUG
constexpr bool stopOnBadPosition = false;
#else
constexpr bool stopOnBadPosition = true;
#endif

} // namespace

PixelReader::PixelReader(const Image* image, const Rect& rect) : image_(image), rect_(rect) {
    TypedTileIteratorRect<ConstType> it(image, rect);
    tilesAcross_ = it.tilesAcross();
    tilesDown_ = it.tilesDown();
    // The table starts at the first tile walked. That is the tile of the
    // rectangle's corner whenever the rectangle lies in the image's tile
    // range; otherwise it keeps the positions and the table in step.
    const Rect first = it.range().isEmpty() ? tileRange(rect) : it.range();
    originX_ = first.x * TileSize;
    originY_ = first.y * TileSize;
    readers_.reserve(tilesAcross_ * tilesDown_);
    for (; it.valid(); it.next())
        readers_.emplaceBack(&it.node());
}

PixelReader::~PixelReader() = default;

const uint8_t* PixelReader::outside(int32_t x, int32_t y) const {
    if (stopOnBadPosition) {
        std::fprintf(stderr,
                     "internal error: tiled pixel (%d, %d) read outside the %d x %d tiles at "
                     "(%d, %d)\n",
                     x, y, tilesAcross_, tilesDown_, originX_, originY_);
        std::fflush(stderr);
        std::abort();
    }
    return image_ ? static_cast<const uint8_t*>(image_->fillValue()) : nullptr;
}

} // namespace ktTiledImage
