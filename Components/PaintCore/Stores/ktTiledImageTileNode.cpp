/*
 * Keeps one grid position's tile and implements its copy-on-write, along with the guards that open
 * and close the tile around reads and writes. A node holds a counted reference to a tile or none;
 * without one, reads fall back to the image's fill value. Constructing a TileNodeWriter runs
 * makeWritable, which swaps a tile held elsewhere for a private copy. The typed nodes supply only
 * createTile, so copies and kind changes need no knowledge of the pixel type. A failed allocation
 * leaves the node with the tile it had.
 */
#include "Components/PaintCore/Stores/ktTiledImageTileNode.h"

#include <cstring>
#include <new>

#include "Components/PaintCore/Stores/ktTiledImageImage.h"

namespace ktTiledImage {

template <class T> kt::RefPtr<Tile> TypedTileNode<T>::createTile(int32_t kind) const {
    if (kind == Tile::Filled) {
        auto* tile = new (std::nothrow) TypedTileFilled<T>;
        if (tile && !tile->bytes()) {
            // A filled tile without pixels would read and write through null.
            delete tile;
            return {};
        }
        return kt::RefPtr<Tile>(tile);
    }
    if (kind == Tile::Solid)
        return kt::RefPtr<Tile>(new (std::nothrow) TypedTileSolid<T>);
    return {};
}

// The template's body lives in this source file, so a further pixel type needs its own
// instantiation here to link.
template class TypedTileNode<ktImage::Byte4>;
template class TypedTileNode<unsigned char>;

bool TileNode::makeWritable() {
    if (!tile_)
        return true;
    // A count of 1 means this node is the only holder; a copied node raises it to 2 and forces the
    // copy below.
    if (tile_->refCount() < 2) {
        tile_->beginAccess(true);
        return true;
    }
    // Shared: this node gets a copy, the other holders keep the old tile.
    kt::RefPtr<Tile> copy = createTile(tile_->kind());
    if (!copy)
        return false;
    tile_->beginAccess(true);
    // Both tiles have the same kind and pixel type, so the old tile's size also fits the copy.
    std::memcpy(copy->data(), tile_->data(), size_t(tile_->dataSize()));
    tile_->endAccess(true);
    tile_ = std::move(copy);
    return true;
}

bool TileNode::setTileKind(int32_t wanted, const Image& image, bool preserve) {
    const int32_t current = kind();
    if (current == wanted)
        return true;
    if (wanted == Tile::None) {
        tile_.reset();
        return true;
    }
    // Made before the old tile is let go, so a failed allocation changes nothing.
    kt::RefPtr<Tile> fresh = createTile(wanted);
    if (!fresh)
        return false;
    if (preserve && current == Tile::None)
        fresh->fillWhole(image.fillValue());
    else if (preserve && current == Tile::Solid)
        fresh->fillWhole(tile_->data()); // the old tile lives until replaced below
    tile_ = std::move(fresh);
    return true;
}

void TileNode::read(void* destination, ptrdiff_t stride, const Rect& rect,
                    const Image& image) const {
    if (tile_)
        tile_->readRect(destination, stride, rect);
    else
        replicatePixel(destination, stride, rect.width, rect.height, image.fillValue(),
                       image.bytesPerPixel());
}

// Does not unshare: without an open, writable TileNodeWriter the pixels would also change for
// other nodes holding this tile.
bool TileNode::write(const void* source, ptrdiff_t stride, const Rect& rect) {
    if (!isFilled())
        return false;
    tile_->writeRect(source, stride, rect);
    return true;
}

bool TileNode::fillWhole(const void* value) {
    if (!tile_)
        return false;
    tile_->fillWhole(value);
    return true;
}

bool TileNode::fillRect(const void* value, const Rect& rect) {
    if (!isFilled())
        return false;
    tile_->fillRect(value, rect);
    return true;
}

const void* TileNode::valueOf(const Image& image) const {
    // A filled tile has no single value, so it gives the image's fill value just like an empty
    // position.
    return isSolid() ? tile_->bytes() : image.fillValue();
}

void* TileNode::valueOf(Image& image) {
    return isSolid() ? tile_->bytes() : image.fillValue();
}

TileNodeReader::TileNodeReader(const TileNode* node) : node_(node) {
    if (node_ && node_->tile())
        node_->tile()->beginAccess(false);
}

// Delegates so that the copy opens the tile itself, matching the endAccess its own destructor
// makes.
TileNodeReader::TileNodeReader(const TileNodeReader& other) : TileNodeReader(other.node_) {}

TileNodeReader::~TileNodeReader() {
    if (node_ && node_->tile())
        node_->tile()->endAccess(false);
}

TileNodeWriter::TileNodeWriter(TileNode* node)
    : node_(node), writable_(node && node->makeWritable()) {}

TileNodeWriter::TileNodeWriter(const TileNodeWriter& other)
    : kt::ReferenceCount(other), node_(other.node_), writable_(other.writable_) {
    // The tile is already this node's own; the copy only opens it again.
    if (node_ && node_->tile())
        node_->tile()->beginAccess(true);
}

TileNodeWriter::~TileNodeWriter() {
    if (node_ && node_->tile())
        node_->tile()->endAccess(true);
}

uint8_t* TileNodeWriter::pixels() const {
    return (writable_ && node_ && node_->isFilled()) ? node_->tile()->bytes() : nullptr;
}

} // namespace ktTiledImage
