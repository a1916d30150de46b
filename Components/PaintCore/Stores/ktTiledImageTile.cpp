/*
 * Moves pixels between tile arrays and caller buffers, and fills or compares blocks of pixels. The
 * Tile methods turn a tile-local rectangle into an address inside the tile and leave the work to
 * row helpers that know only pointers, strides and pixel sizes. A solid tile has just one value
 * behind bytes_, so readRect and fillWhole branch on the kind, while writeRect, readFilledRect and
 * fillRect index the array unchecked and need a filled tile. Rectangles are not clipped here: the
 * caller must keep them within the tile.
 */
#include "Components/PaintCore/Stores/ktTiledImageTile.h"

#include <cstring>

namespace ktTiledImage {

namespace {

/// Fills one row of width pixels with the bpp-byte value.
void fillRow(uint8_t* row, int32_t width, const uint8_t* value, int32_t bpp) {
    if (bpp == 1) {
        std::memset(row, value[0], size_t(width));
        return;
    }
    if (bpp == 4) {
        uint32_t word;
        // Copying through a local word lets value and row lie at any alignment.
        std::memcpy(&word, value, 4);
        for (int32_t i = 0; i < width; ++i)
            std::memcpy(row + ptrdiff_t(i) * 4, &word, 4);
        return;
    }
    for (int32_t i = 0; i < width; ++i)
        std::memcpy(row + ptrdiff_t(i) * bpp, value, size_t(bpp));
}

/// Copies height rows of rowBytes bytes; one block when both sides are
/// contiguous rows of exactly that length.
void copyRows(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride,
              int32_t rowBytes, int32_t height) {
    if (height <= 0 || rowBytes <= 0)
        return;
    // A whole 4-byte tile and a packed buffer both have rows of 512 bytes, so 65,536 bytes go in
    // one copy. A narrower rect goes row by row, since the bytes between its rows are not part of
    // it.
    if (dstStride == rowBytes && srcStride == rowBytes) {
        std::memcpy(dst, src, size_t(rowBytes) * size_t(height));
        return;
    }
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(dst + y * dstStride, src + y * srcStride, size_t(rowBytes));
}

} // namespace

void replicatePixel(void* destination, ptrdiff_t stride, int32_t width, int32_t height,
                    const void* value, int32_t bpp) {
    if (width <= 0 || height <= 0)
        return;
    uint8_t* first = static_cast<uint8_t*>(destination);
    fillRow(first, width, static_cast<const uint8_t*>(value), bpp);
    // The other rows copy the first one.
    const size_t rowBytes = size_t(width) * size_t(bpp);
    // Rows must lie at least rowBytes apart, or source and target of the memcpy would overlap.
    for (int32_t y = 1; y < height; ++y)
        std::memcpy(first + y * stride, first, rowBytes);
}

bool allPixelsEqual(const void* data, ptrdiff_t stride, int32_t width, int32_t height,
                    const void* value, int32_t bpp) {
    if (width <= 0 || height <= 0)
        return true;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const uint8_t* v = static_cast<const uint8_t*>(value);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = bytes + y * stride;
        if (bpp == 4) {
            uint32_t word;
            std::memcpy(&word, v, 4);
            for (int32_t i = 0; i < width; ++i) {
                uint32_t p;
                std::memcpy(&p, row + ptrdiff_t(i) * 4, 4);
                if (p != word)
                    return false;
            }
        } else {
            for (int32_t i = 0; i < width; ++i)
                if (std::memcmp(row + ptrdiff_t(i) * bpp, v, size_t(bpp)) != 0)
                    return false;
        }
    }
    return true;
}

void Tile::beginAccess(bool) {}
void Tile::endAccess(bool) {}

void* Tile::data() {
    return bytes_;
}

const void* Tile::data() const {
    return bytes_;
}

void Tile::writeRect(const void* source, ptrdiff_t sourceStride, const Rect& rect) {
    if (rect.isEmpty())
        return;
    const ptrdiff_t row = rowBytes();
    // For a rect at (3, 2) with 4-byte pixels the offset is (2 x 128 + 3) x 4 = 1,036 bytes.
    uint8_t* dst = bytes_ + (ptrdiff_t(rect.y) * TileSize + rect.x) * bpp_;
    copyRows(dst, row, static_cast<const uint8_t*>(source), sourceStride, rect.width * bpp_,
             rect.height);
}

void Tile::readFilledRect(void* destination, ptrdiff_t destinationStride, const Rect& rect) const {
    if (rect.isEmpty())
        return;
    const ptrdiff_t row = rowBytes();
    const uint8_t* src = bytes_ + (ptrdiff_t(rect.y) * TileSize + rect.x) * bpp_;
    copyRows(static_cast<uint8_t*>(destination), destinationStride, src, row, rect.width * bpp_,
             rect.height);
}

void Tile::readRect(void* destination, ptrdiff_t destinationStride, const Rect& rect) const {
    // In a solid tile bytes_ points at the value itself, so it serves as the pixel to repeat; only
    // the size of rect matters then, not its position.
    if (isFilled())
        readFilledRect(destination, destinationStride, rect);
    else
        replicatePixel(destination, destinationStride, rect.width, rect.height, bytes_, bpp_);
}

void Tile::fillWhole(const void* value) {
    if (isFilled())
        replicatePixel(bytes_, rowBytes(), TileSize, TileSize, value, bpp_);
    else
        std::memcpy(bytes_, value, size_t(bpp_));
}

void Tile::fillRect(const void* value, const Rect& rect) {
    if (rect.isEmpty())
        return;
    uint8_t* dst = bytes_ + (ptrdiff_t(rect.y) * TileSize + rect.x) * bpp_;
    // The stride is a full tile row, so pixels left and right of rect keep their values.
    replicatePixel(dst, rowBytes(), rect.width, rect.height, value, bpp_);
}

} // namespace ktTiledImage
