#pragma once

#include <cstdint>

#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/PaintCore/Stores/ktTiledImageImage.h"

namespace ktTiledImage {

/// Access tags of the tile iterator: mutable nodes, or const nodes.
struct Type {
    using ImageType = Image;
    using ContainerType = TileContainer;
    using NodeType = TileNode;
};
struct ConstType {
    using ImageType = const Image;
    using ContainerType = const TileContainer;
    using NodeType = const TileNode;
};

/// Walks the tiles that a pixel rectangle touches, row by row with x
/// fastest, within the image's tile range: parts of the rectangle outside
/// the range are never visited. Holds the image by plain pointer (the caller
/// keeps it alive) and no reference of its own.
///
///     for (TypedTileIteratorRect<Type> it(&image, rect); it.valid(); it.next())
///         it.node() ...
///
/// Threads: as the image.
template <class Access> class TypedTileIteratorRect : public kt::ReferenceCount {
public:
    using ImageType = typename Access::ImageType;
    using NodeType = typename Access::NodeType;

    TypedTileIteratorRect(ImageType* image, const Rect& rect)
        : image_(image), container_(image ? &image->container() : nullptr), rect_(rect) {
        range_ = container_ ? intersect(tileRange(rect), container_->range()) : EmptyRect;
        current_ = {range_.x, range_.y};
    }

    bool valid() const {
        return container_ && range_.width != 0 && range_.height != 0 && range_.contains(current_);
    }
    void next() {
        if (current_.x < range_.x + range_.width - 1) {
            ++current_.x;
        } else {
            current_.x = range_.x;
            ++current_.y;
        }
        onBorder_ = current_.x == range_.x || current_.y == range_.y ||
                    current_.x == range_.x + range_.width - 1 ||
                    current_.y == range_.y + range_.height - 1;
    }

    NodeType& node() const { return container_->nodeAt(current_); }
    ImageType& image() const { return *image_; }
    /// The current tile (tile units).
    Point current() const { return current_; }
    /// The tiles walked (tile units).
    const Rect& range() const { return range_; }
    int32_t tilesAcross() const { return range_.width; }
    int32_t tilesDown() const { return range_.height; }
    /// True when the current tile lies in the first or last row or column of
    /// the walk; only such tiles can be covered in part.
    bool isOnBorder() const { return onBorder_; }
    /// The part of the rectangle inside the current tile, in image pixels.
    Rect partInImage() const { return partInTile(rect_, current_); }
    /// The same part in tile-local pixels.
    Rect partInTileLocal() const { return clipToTile(rect_, current_); }

private:
    ImageType* image_;
    typename Access::ContainerType* container_;
    Point current_;
    Rect range_;
    bool onBorder_ = true;
    Rect rect_;
};

} // namespace ktTiledImage
