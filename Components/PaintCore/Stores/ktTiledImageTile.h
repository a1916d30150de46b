#pragma once

#include <cstddef>
#include <cstdint>

#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/PaintCore/Stores/ktImageByte4.h"
#include "Components/PaintCore/Stores/ktTiledImageMemoryManager.h"
#include "Components/PaintCore/Stores/ktTiledImageRect.h"

namespace ktTiledImage {

/// Sets width x height pixels of a buffer (rows stride bytes apart) to the
/// bpp-byte value.
void replicatePixel(void* destination, ptrdiff_t stride, int32_t width, int32_t height,
                    const void* value, int32_t bpp);
/// True when every one of width x height pixels (rows stride bytes apart)
/// equals the bpp-byte value; true for an empty area.
bool allPixelsEqual(const void* data, ptrdiff_t stride, int32_t width, int32_t height,
                    const void* value, int32_t bpp);

/// One 128 x 128 square of a tiled image. A solid tile holds one value that
/// stands for all its pixels; a filled tile holds the whole pixel array
/// (bpp << 14 bytes, rows of bpp << 7 bytes). A tile's kind never changes:
/// changing what a grid position holds installs another tile.
///
/// Shared by reference count between tile nodes (copy-on-write: a writer
/// copies a shared tile first, see TileNode::makeWritable).
/// Threads: one thread at a time per image; workers may write the pixels of
/// tiles that their caller made filled and unshared beforehand.
class Tile : public kt::ReferenceCount {
public:
    enum Kind : int32_t { None = 0, Solid = 1, Filled = 2 };

    ~Tile() override = default;

    /// Bracket every access to the pixels; nothing to do for tiles held in
    /// memory.
    virtual void beginAccess(bool write);
    virtual void endAccess(bool write);
    virtual int32_t bytesPerPixel() const = 0;
    /// Bytes of the tile record itself (not of its pixel array).
    virtual int32_t objectSize() const = 0;
    /// The pixel array of a filled tile, the value of a solid one.
    virtual void* data();
    virtual const void* data() const;
    /// Bytes behind data(): one pixel for a solid tile, the array for a
    /// filled one.
    virtual int32_t dataSize() const = 0;

    int32_t kind() const { return kind_; }
    bool isFilled() const { return kind_ == Filled; }
    /// data() without the call, for the per-pixel paths.
    uint8_t* bytes() const { return bytes_; }
    int32_t bpp() const { return bpp_; }
    int32_t rowBytes() const { return bpp_ << TileShift; }
    int32_t tileBytes() const { return bpp_ << (2 * TileShift); }

    /// Copies a tile-local rect of a filled tile from a buffer whose rows lie
    /// sourceStride bytes apart; the whole tile at a stride of one tile row
    /// is one block copy.
    void writeRect(const void* source, ptrdiff_t sourceStride, const Rect& rect);
    /// The mirror of writeRect: from a filled tile into a buffer.
    void readFilledRect(void* destination, ptrdiff_t destinationStride, const Rect& rect) const;
    /// A filled tile's pixels, or a solid tile's value repeated.
    void readRect(void* destination, ptrdiff_t destinationStride, const Rect& rect) const;
    /// A solid tile takes the value; a filled tile gets it in every pixel.
    void fillWhole(const void* value);
    /// The value into a tile-local rect of a filled tile.
    void fillRect(const void* value, const Rect& rect);

protected:
    Tile(int32_t kind, int32_t bpp) : kind_(kind), bpp_(bpp) {}

    uint8_t* bytes_ = nullptr;

private:
    int32_t kind_;
    int32_t bpp_;
};

/// Bytes per pixel and image format code of the two pixel types.
template <class T> struct PixelTraits;
template <> struct PixelTraits<ktImage::Byte4> {
    static constexpr int32_t bytesPerPixel = 4;
    static constexpr int32_t format = 1;
};
template <> struct PixelTraits<unsigned char> {
    static constexpr int32_t bytesPerPixel = 1;
    static constexpr int32_t format = 0;
};

/// A tile of one value. The value lives in a 32-bit field also for 1-byte
/// pixels (only its first byte counts then), so it can be read as a word.
template <class T> class TypedTileSolid final : public Tile {
public:
    TypedTileSolid() : Tile(Solid, PixelTraits<T>::bytesPerPixel) {
        bytes_ = reinterpret_cast<uint8_t*>(&value_);
    }

    int32_t bytesPerPixel() const override { return PixelTraits<T>::bytesPerPixel; }
    int32_t objectSize() const override { return int32_t(sizeof(*this)); }
    int32_t dataSize() const override { return PixelTraits<T>::bytesPerPixel; }

private:
    uint32_t value_ = 0;
};

/// A tile with its own pixel array, one 64 KB unit of the tile memory
/// manager. The array's contents are undefined until written. When no unit
/// could be had the tile has no array (data() is null); TileNode::createTile
/// never hands such a tile out.
template <class T> class TypedTileFilled final : public Tile {
public:
    TypedTileFilled() : Tile(Filled, PixelTraits<T>::bytesPerPixel) {
        bytes_ = static_cast<uint8_t*>(MemoryManager::instance().allocate(dataSize()));
    }
    ~TypedTileFilled() override { MemoryManager::instance().release(bytes_); }

    int32_t bytesPerPixel() const override { return PixelTraits<T>::bytesPerPixel; }
    int32_t objectSize() const override { return int32_t(sizeof(*this)); }
    int32_t dataSize() const override { return PixelTraits<T>::bytesPerPixel << 14; }
};

} // namespace ktTiledImage
