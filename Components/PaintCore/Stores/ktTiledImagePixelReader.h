#pragma once

#include <cstdint>

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/PaintCore/Stores/ktTiledImageImage.h"

namespace ktTiledImage {

/// Random access to single pixels of a tiled image over a rectangle, for
/// resampling and polygon shading: a position becomes a pointer with a
/// subtraction, two shifts and one table look-up. The constructor opens a
/// reader on every tile of the rectangle (within the image's tile range) and
/// keeps them open for the reader's life.
///
/// The image is held by plain pointer: its owner keeps it alive, and nobody
/// writes it while the reader lives.
/// Threads: pixelAt changes nothing, so several threads may call it at once.
class PixelReader : public kt::ReferenceCount {
public:
    PixelReader(const Image* image, const Rect& rect);
    ~PixelReader() override;

    /// The bytes of the pixel at (x, y): inside a filled tile, or the one
    /// value of a solid tile or of a position without tile (the image's
    /// fill). A position outside the tiles read is a caller's bug: a debug
    /// build stops with a message, a release build answers the fill value.
    virtual const void* pixelAt(int32_t x, int32_t y) const = 0;

    int32_t tilesAcross() const { return tilesAcross_; }
    int32_t tilesDown() const { return tilesDown_; }
    /// The first pixel of the first tile read.
    int32_t originX() const { return originX_; }
    int32_t originY() const { return originY_; }
    const Rect& rect() const { return rect_; }

protected:
    /// The pixel's bytes, or null outside the tiles read.
    const uint8_t* locate(int32_t x, int32_t y, int32_t bpp) const {
        const int32_t lx = x - originX_;
        const int32_t ly = y - originY_;
        const int32_t tx = lx >> TileShift;
        const int32_t ty = ly >> TileShift;
        if (uint32_t(tx) >= uint32_t(tilesAcross_) || uint32_t(ty) >= uint32_t(tilesDown_))
            return outside(x, y);
        const TileNode* node = readers_[tx + ty * tilesAcross_].node();
        const Tile* tile = node->tile();
        if (tile && tile->isFilled())
            return tile->bytes() +
                   (ptrdiff_t(ly & TileMask) * TileSize + (lx & TileMask)) * ptrdiff_t(bpp);
        return static_cast<const uint8_t*>(node->valueOf(*image_));
    }

private:
    const uint8_t* outside(int32_t x, int32_t y) const;

    const Image* image_;
    ktDynArrayOf<TileNodeReader> readers_;
    int32_t tilesAcross_ = 0;
    int32_t tilesDown_ = 0;
    Rect rect_;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
};

/// The reader of one pixel size: unsigned int for 4-byte images (read as one
/// word), unsigned char for 1-byte images.
template <class T> class TypedPixelReader : public PixelReader {
public:
    static_assert(sizeof(T) == 4 || sizeof(T) == 1);

    TypedPixelReader(const Image* image, const Rect& rect) : PixelReader(image, rect) {}

    const void* pixelAt(int32_t x, int32_t y) const final { return pixel(x, y); }
    /// pixelAt without the virtual call.
    const T* pixel(int32_t x, int32_t y) const {
        return reinterpret_cast<const T*>(locate(x, y, int32_t(sizeof(T))));
    }
};

} // namespace ktTiledImage
