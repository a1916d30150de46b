#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/PaintCore/Stores/ktTiledImageTileNode.h"

namespace ktTiledImage {

/// The grid of tile nodes of one image: one position per tile of range,
/// row by row, x fastest. Held by value in its image.
///
/// The nodes are made lazily, in blocks of kBlockNodes consecutive
/// positions, the first time a position of the block is asked for in
/// writing: an image of a million pixels a side costs a table of block
/// pointers until it is written, and a written pixel costs one block.
/// Reading never makes a node: a position whose block was never made reads
/// as a node without tile (the image's fill value). A range of more
/// positions than a 32-bit index holds (more than 2^31 - 1 tiles, about
/// 5.9 million pixels a side) cannot be addressed and is refused.
/// Threads: as the image.
class TileContainer : public kt::ReferenceCount {
public:
    /// Positions per block of nodes.
    static constexpr int32_t kBlockShift = 10;
    static constexpr int32_t kBlockNodes = 1 << kBlockShift;

    ~TileContainer() override = default;

    /// The number of positions (range width x height).
    virtual int32_t size() const = 0;
    /// The node of a position for writing; its block is made when needed.
    /// When the block's memory cannot be had, a stand-in that takes no
    /// tile: every write through it fails (and the caller reports the
    /// failure), reads give the fill value.
    virtual TileNode& nodeAt(int32_t index) = 0;
    /// The node of a position for reading; never makes anything.
    virtual const TileNode& nodeAt(int32_t index) const = 0;
    /// The node when its block exists, else null; never makes anything.
    virtual TileNode* existingNode(int32_t index) = 0;
    /// Makes the grid cover the tiles of a pixel rectangle. Every tile keeps
    /// its tile position; tiles outside the new range are dropped and new
    /// positions start without tile. False, changing nothing, when the
    /// range cannot be addressed or its block table cannot be had.
    virtual bool resize(const Rect& pixels) = 0;

    /// The tiles that have a position (tile units).
    const Rect& range() const { return range_; }
    /// Index of a tile of the range; the caller keeps the tile inside.
    int32_t indexOf(Point tile) const {
        return (tile.y - range_.y) * range_.width + (tile.x - range_.x);
    }
    TileNode& nodeAt(Point tile) { return nodeAt(indexOf(tile)); }
    const TileNode& nodeAt(Point tile) const { return nodeAt(indexOf(tile)); }
    TileNode* existingNode(Point tile) { return existingNode(indexOf(tile)); }

    /// Whether a range of that many tiles can be addressed.
    static bool addressable(const Rect& tiles) {
        return tiles.isEmpty() || int64_t(tiles.width) * tiles.height <= INT32_MAX;
    }

protected:
    Rect range_ = EmptyRect;
};

/// The container of one pixel type.
template <class T> class TypedTileContainer final : public TileContainer {
public:
    int32_t size() const override { return size_; }
    TileNode& nodeAt(int32_t index) override;
    const TileNode& nodeAt(int32_t index) const override;
    TileNode* existingNode(int32_t index) override;
    bool resize(const Rect& pixels) override;
    using TileContainer::existingNode;
    using TileContainer::nodeAt;

    /// Exchanges range and nodes with another container.
    void swap(TypedTileContainer& other) {
        std::swap(range_, other.range_);
        std::swap(size_, other.size_);
        blocks_.swap(other.blocks_);
    }

private:
    using Block = std::unique_ptr<TypedTileNode<T>[]>;
    /// Where a position lives: its block and its node within the block.
    struct Place {
        size_t block;
        size_t node;
    };
    static Place placeOf(int64_t index) {
        return {size_t(index >> kBlockShift), size_t(index & (kBlockNodes - 1))};
    }
    /// A block of kBlockNodes nodes without tile; null without memory.
    static Block makeBlock();

    int32_t size_ = 0;
    std::vector<Block> blocks_;
    /// Handed out when a block cannot be made.
    struct Refusing final : TileNode {
        kt::RefPtr<Tile> createTile(int32_t) const override { return {}; }
    };
    Refusing refusing_;
};

extern template class TypedTileContainer<ktImage::Byte4>;
extern template class TypedTileContainer<unsigned char>;

} // namespace ktTiledImage
