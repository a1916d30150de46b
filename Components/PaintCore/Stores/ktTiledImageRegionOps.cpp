/*
 * Applies operations on a pixel rectangle to a tiled image, one tile at a time. The iterator gives
 * each tile's share of the rectangle twice: in image pixels, to find its place in the caller's
 * buffer, and in tile-local pixels, to address the tile. prepareTiles settles the kind of each
 * tile first, because writeTiles and fillTiles do not convert tiles themselves. A tile that fails
 * does not end the walk, so a false result can leave other tiles already changed. collapseTiles
 * goes the other way and gives up pixel arrays that hold a single value.
 */
#include "Components/PaintCore/Stores/ktTiledImageRegionOps.h"

#include <cstring>

#include "Components/PaintCore/Pixel/TileFill.h"
#include "Components/PaintCore/Stores/ktTiledImageTileIterator.h"

namespace ktTiledImage {

namespace {

/// Byte offset in a region buffer of the first pixel of part.
ptrdiff_t offsetIn(const Rect& rect, const Rect& part, ptrdiff_t stride, int32_t bpp) {
    // With rect.x 100 and 4-byte pixels, a part that starts at x 128 in the first row lies 28
    // pixels in, at byte 112.
    return ptrdiff_t(part.y - rect.y) * stride + ptrdiff_t(part.x - rect.x) * bpp;
}

// Tests the whole pixel array, so the tile must be filled; a solid tile has only one value behind
// bytes().
bool isUniformTile(const Tile& tile) {
    if (tile.bpp() == 4)
        return Pixel::isUniformTile32(reinterpret_cast<const uint32_t*>(tile.bytes())) != 0;
    return Pixel::isUniformTile8(tile.bytes()) != 0;
}

} // namespace

bool prepareTiles(Image& image, const Rect& rect, int32_t kind, bool preserve) {
    bool complete = true;
    for (TypedTileIteratorRect<Type> it(&image, rect); it.valid(); it.next()) {
        TileNodeWriter writer(&it.node());
        if (!writer.isWritable()) {
            complete = false;
            continue;
        }
        // A tile that rect covers only in part keeps pixels outside rect, so
        // it must hold them all. Interior tiles are always covered whole.
        int32_t wanted = kind;
        // With kind Solid and rect (0, 0, 200, 128), tile 0 becomes solid, but tile 1 is covered
        // for only 72 of its 128 columns and becomes filled.
        if (kind != Tile::Filled && it.isOnBorder() && it.partInTileLocal() != WholeTileRect)
            wanted = Tile::Filled;
        if (!it.node().setTileKind(wanted, image, preserve))
            complete = false;
    }
    return complete;
}

bool writeTiles(Image& image, const void* source, const Rect& rect) {
    return writeTilesStrided(image, source, ptrdiff_t(rect.width) * image.bytesPerPixel(), rect);
}

bool writeTilesStrided(Image& image, const void* source, ptrdiff_t stride, const Rect& rect) {
    const int32_t bpp = image.bytesPerPixel();
    const auto* bytes = static_cast<const uint8_t*>(source);
    bool complete = true;
    for (TypedTileIteratorRect<Type> it(&image, rect); it.valid(); it.next()) {
        TileNodeWriter writer(&it.node());
        const Rect p = it.partInImage();
        if (!writer.isWritable() ||
            !it.node().write(bytes + offsetIn(rect, p, stride, bpp), stride, it.partInTileLocal()))
            complete = false;
    }
    return complete;
}

void readTiles(const Image& image, void* destination, const Rect& rect) {
    readTilesStrided(image, destination, ptrdiff_t(rect.width) * image.bytesPerPixel(), rect);
}

void readTilesStrided(const Image& image, void* destination, ptrdiff_t stride, const Rect& rect) {
    const int32_t bpp = image.bytesPerPixel();
    auto* bytes = static_cast<uint8_t*>(destination);
    for (TypedTileIteratorRect<ConstType> it(&image, rect); it.valid(); it.next()) {
        TileNodeReader reader(&it.node());
        const Rect p = it.partInImage();
        // The image goes along because a position without tile reads as the image's fill value.
        it.node().read(bytes + offsetIn(rect, p, stride, bpp), stride, it.partInTileLocal(), image);
    }
}

bool fillTiles(Image& image, const void* value, const Rect& rect) {
    bool complete = true;
    for (TypedTileIteratorRect<Type> it(&image, rect); it.valid(); it.next()) {
        TileNodeWriter writer(&it.node());
        TileNode& node = it.node();
        const Rect q = it.partInTileLocal();
        bool done = false;
        if (writer.isWritable()) {
            // A solid tile has one value for all its pixels, so a partial fill is refused and
            // counts as incomplete; prepareTiles with kind Solid has made such tiles filled
            // beforehand.
            if (node.isSolid())
                done = q == WholeTileRect && node.fillWhole(value);
            else
                done = node.fillRect(value, q);
        }
        if (!done)
            complete = false;
    }
    return complete;
}

void collapseTiles(Image& image, const Rect& rect, const void* fillValue) {
    const int32_t bpp = image.bytesPerPixel();
    for (TypedTileIteratorRect<Type> it(&image, rect); it.valid(); it.next()) {
        // Only nodes that exist can hold a filled tile: a walk over a large
        // empty stretch makes none.
        TileNode* existing = image.container().existingNode(it.current());
        if (!existing || !existing->isFilled())
            continue;
        TileNode& node = *existing;
        // The tile is only looked at here; a uniform one is replaced whole,
        // so a shared tile needs no private copy first.
        TileNodeReader reader(&node);
        const Tile& tile = *node.tile();
        if (!isUniformTile(tile))
            continue;
        // The tile is uniform, so its first pixel speaks for all of them.
        if (std::memcmp(tile.bytes(), fillValue, size_t(bpp)) == 0) {
            node.setTileKind(Tile::None, image, false);
            continue;
        }
        // The value must be copied out before setTileKind, which replaces the tile that these
        // bytes belong to.
        uint32_t value = 0;
        std::memcpy(&value, tile.bytes(), size_t(bpp));
        if (node.setTileKind(Tile::Solid, image, false))
            node.fillWhole(&value);
    }
}

} // namespace ktTiledImage
