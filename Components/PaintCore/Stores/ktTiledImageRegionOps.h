#pragma once

#include <cstddef>
#include <cstdint>

#include "Components/PaintCore/Stores/ktTiledImageImage.h"

/// Region operations of the tiled store, tile by tile over a pixel rectangle
/// (TypedTileIteratorRect). Buffers are row-major with rows of rect.width x
/// bytesPerPixel bytes; the *Strided forms take any row stride. Parts of the
/// rectangle outside the image's tile range are neither read nor written.
///
/// Writers follow one order: prepareTiles with kind Filled before
/// writeTiles, with kind Solid before fillTiles; collapseTiles after a copy.
/// Threads: the calling thread; no lock.
namespace ktTiledImage {

/// Readies the tiles of rect for writing: kind Filled makes each tile
/// filled and this image's own; kind Solid makes tiles wholly inside rect
/// solid and tiles covered in part filled. With preserve, pixels outside rect
/// keep what they showed. False when a tile could not be made (that position
/// keeps what it had).
bool prepareTiles(Image& image, const Rect& rect, int32_t kind, bool preserve);
/// Copies a buffer into rect of prepared (filled) tiles. False when a tile
/// of rect was not filled and writable; that tile is left alone.
bool writeTiles(Image& image, const void* source, const Rect& rect);
bool writeTilesStrided(Image& image, const void* source, ptrdiff_t stride, const Rect& rect);
/// Copies rect into a buffer: filled pixels, solid values and the fill value
/// of positions without tile.
void readTiles(const Image& image, void* destination, const Rect& rect);
void readTilesStrided(const Image& image, void* destination, ptrdiff_t stride, const Rect& rect);
/// Sets every pixel of rect of prepared tiles to the bpp-byte value; whole
/// solid tiles just take it. False when a tile was not ready for it.
bool fillTiles(Image& image, const void* value, const Rect& rect);
/// Turns uniform filled tiles touched by rect back into positions without
/// tile (all pixels equal fillValue, the bytes that positions without tile
/// stand for) or solid tiles (all equal another value). The whole tile is
/// tested, also outside rect; what the pixels read does not change.
void collapseTiles(Image& image, const Rect& rect, const void* fillValue);

} // namespace ktTiledImage
