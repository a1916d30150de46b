#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/PaintCore/Stores/ktTiledImageTile.h"

namespace ktTiledImage {

class Image;

/// One grid position of a tiled image: no tile (the position reads as the
/// image's fill value), a solid tile or a filled tile. Copying a node shares
/// its tile; a writer (TileNodeWriter) unshares it before any change.
/// Held by value in the image's container; the pixel type comes from the
/// typed subclass through createTile.
/// Threads: as the image.
class TileNode : public kt::ReferenceCount {
public:
    TileNode() = default;
    TileNode(const TileNode& other) : kt::ReferenceCount(other), tile_(other.tile_) {}
    TileNode(TileNode&& other) noexcept : tile_(std::move(other.tile_)) {}
    TileNode& operator=(const TileNode& other) {
        tile_ = other.tile_; // takes the new reference before dropping the old
        return *this;
    }
    TileNode& operator=(TileNode&& other) noexcept {
        tile_ = std::move(other.tile_);
        return *this;
    }
    ~TileNode() override = default;

    /// A new tile of this node's pixel type: filled (2) or solid (1); null
    /// for any other kind, and null when the tile or its pixel memory cannot
    /// be had.
    virtual kt::RefPtr<Tile> createTile(int32_t kind) const = 0;

    /// Tile::None without a tile, else the tile's kind.
    int32_t kind() const { return tile_ ? tile_->kind() : Tile::None; }
    bool isEmpty() const { return !tile_; }
    bool isSolid() const { return tile_ && tile_->kind() == Tile::Solid; }
    bool isFilled() const { return tile_ && tile_->isFilled(); }
    Tile* tile() const { return tile_.get(); }
    kt::RefPtr<Tile> tileRef() const { return tile_; }
    /// Puts a tile (or none) at this position.
    void setTile(kt::RefPtr<Tile> tile) { tile_ = std::move(tile); }

    /// Makes the tile this node's own before a write: a shared tile is
    /// replaced by a copy, which the other holders never see. False when the
    /// copy could not be made (the node then keeps the shared tile, which
    /// must not be written).
    bool makeWritable();
    /// Gives the position the wanted kind. With preserve, a new tile shows
    /// what the position showed before (a solid value or the image's fill
    /// spread over a filled tile); without, a new tile's contents are
    /// undefined. Kind 0 removes the tile. False when a tile could not be
    /// made; the node then keeps what it had.
    bool setTileKind(int32_t wanted, const Image& image, bool preserve);

    /// Pixels of a tile-local rect into a buffer (rows stride bytes apart):
    /// the tile's, or the image's fill value for a position without tile.
    void read(void* destination, ptrdiff_t stride, const Rect& rect, const Image& image) const;
    /// Pixels into a tile-local rect; only a filled tile is written (false
    /// otherwise).
    bool write(const void* source, ptrdiff_t stride, const Rect& rect);
    /// The value over the whole tile (solid or filled); false without tile.
    bool fillWhole(const void* value);
    /// The value over a tile-local rect of a filled tile; false otherwise.
    bool fillRect(const void* value, const Rect& rect);
    /// The solid tile's value, else the image's fill value.
    const void* valueOf(const Image& image) const;
    void* valueOf(Image& image);

private:
    kt::RefPtr<Tile> tile_;
};

/// The node of one pixel type.
template <class T> class TypedTileNode final : public TileNode {
public:
    kt::RefPtr<Tile> createTile(int32_t kind) const override;
};

/// Brackets a read of one node's tile. Holds the node by plain pointer: the
/// image keeps it alive.
class TileNodeReader : public kt::ReferenceCount {
public:
    explicit TileNodeReader(const TileNode* node);
    TileNodeReader(const TileNodeReader& other);
    TileNodeReader& operator=(const TileNodeReader&) = delete;
    ~TileNodeReader() override;

    const TileNode* node() const { return node_; }

private:
    const TileNode* node_;
};

/// Brackets a write of one node's tile: opening it makes the tile the
/// node's own (copy-on-write). The polygon shader keeps one open on each
/// destination tile while its workers draw.
class TileNodeWriter : public kt::ReferenceCount {
public:
    explicit TileNodeWriter(TileNode* node);
    TileNodeWriter(const TileNodeWriter& other);
    TileNodeWriter& operator=(const TileNodeWriter&) = delete;
    ~TileNodeWriter() override;

    TileNode* node() const { return node_; }
    /// False when a shared tile could not be copied: nothing may be written
    /// through this writer then.
    bool isWritable() const { return writable_; }
    /// The pixel array of the node's tile when it is filled and writable,
    /// else null.
    uint8_t* pixels() const;

private:
    TileNode* node_;
    bool writable_;
};

} // namespace ktTiledImage

// Readers and writers hold only a node pointer: they may move bytewise in
// the framework's growable arrays.
template <> struct ktIsBitwiseRelocatable<ktTiledImage::TileNodeReader> : std::true_type {};
template <> struct ktIsBitwiseRelocatable<ktTiledImage::TileNodeWriter> : std::true_type {};
