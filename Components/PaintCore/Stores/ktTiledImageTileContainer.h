#pragma once

#include <cstdint>
#include <vector>

#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/PaintCore/Stores/ktTiledImageTileNode.h"

namespace ktTiledImage {

/// The grid of tile nodes of one image: one node per tile of range, row by
/// row, x fastest. Held by value in its image.
/// Threads: as the image.
class TileContainer : public kt::ReferenceCount {
public:
    ~TileContainer() override = default;

    virtual int32_t size() const = 0;
    virtual TileNode& nodeAt(int32_t index) = 0;
    virtual const TileNode& nodeAt(int32_t index) const = 0;
    /// Makes the grid cover the tiles of a pixel rectangle. Every tile keeps
    /// its tile position; tiles outside the new range are dropped and new
    /// positions start without tile.
    virtual void resize(const Rect& pixels) = 0;

    /// The tiles that have a node (tile units).
    const Rect& range() const { return range_; }
    /// Index of a tile of the range; the caller keeps the tile inside.
    int32_t indexOf(Point tile) const {
        return (tile.y - range_.y) * range_.width + (tile.x - range_.x);
    }
    TileNode& nodeAt(Point tile) { return nodeAt(indexOf(tile)); }
    const TileNode& nodeAt(Point tile) const { return nodeAt(indexOf(tile)); }

protected:
    Rect range_ = EmptyRect;
};

/// The container of one pixel type.
template <class T> class TypedTileContainer final : public TileContainer {
public:
    int32_t size() const override { return int32_t(nodes_.size()); }
    TileNode& nodeAt(int32_t index) override { return nodes_[size_t(index)]; }
    const TileNode& nodeAt(int32_t index) const override { return nodes_[size_t(index)]; }
    void resize(const Rect& pixels) override;

    /// Exchanges range and nodes with another container.
    void swap(TypedTileContainer& other) {
        std::swap(range_, other.range_);
        nodes_.swap(other.nodes_);
    }

private:
    std::vector<TypedTileNode<T>> nodes_;
};

extern template class TypedTileContainer<ktImage::Byte4>;
extern template class TypedTileContainer<unsigned char>;

} // namespace ktTiledImage
