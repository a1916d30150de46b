#include "Components/PaintCore/Stores/ktTiledImageTileContainer.h"

#include <new>

namespace ktTiledImage {

template <class T> typename TypedTileContainer<T>::Block TypedTileContainer<T>::makeBlock() {
    return Block(new (std::nothrow) TypedTileNode<T>[kBlockNodes]);
}

template <class T> TileNode& TypedTileContainer<T>::nodeAt(int32_t index) {
    const Place place = placeOf(index);
    Block& block = blocks_[place.block];
    if (!block) {
        block = makeBlock();
        if (!block) {
            // Whatever an earlier failure left in the stand-in goes: it
            // stands for an empty position.
            refusing_.setTile({});
            return refusing_;
        }
    }
    return block[place.node];
}

template <class T> const TileNode& TypedTileContainer<T>::nodeAt(int32_t index) const {
    static const TypedTileNode<T> empty;
    const Place place = placeOf(index);
    const Block& block = blocks_[place.block];
    return block ? block[place.node] : empty;
}

template <class T> TileNode* TypedTileContainer<T>::existingNode(int32_t index) {
    const Place place = placeOf(index);
    Block& block = blocks_[place.block];
    return block ? &block[place.node] : nullptr;
}

template <class T> bool TypedTileContainer<T>::resize(const Rect& pixels) {
    const Rect range = tileRange(pixels);
    if (range == range_)
        return true;
    if (!addressable(range))
        return false;
    const int32_t size = range.isEmpty() ? 0 : range.width * range.height;
    std::vector<Block> blocks;
    try {
        blocks.resize(placeOf(int64_t(size) + kBlockNodes - 1).block);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Tiles move to their place in the new grid, so that a range that moves
    // keeps every tile at the pixels it covers. Only blocks that exist can
    // hold tiles; a tile whose new block cannot be had fails the resize
    // before anything changed (the tiles are shared, not moved, until the
    // new grid is complete).
    const Rect kept = intersect(range, range_);
    for (size_t b = 0; b < blocks_.size() && !kept.isEmpty(); ++b) {
        if (!blocks_[b])
            continue;
        for (int32_t i = 0; i < kBlockNodes; ++i) {
            const int64_t from = (int64_t(b) << kBlockShift) + i;
            if (from >= size_)
                break;
            const TypedTileNode<T>& node = blocks_[b][size_t(i)];
            if (node.isEmpty())
                continue;
            const int32_t tx = range_.x + int32_t(from % range_.width);
            const int32_t ty = range_.y + int32_t(from / range_.width);
            if (!kept.contains({tx, ty}))
                continue;
            const Place to = placeOf((ty - range.y) * range.width + (tx - range.x));
            Block& target = blocks[to.block];
            if (!target) {
                target = makeBlock();
                if (!target)
                    return false;
            }
            target[to.node].setTile(node.tileRef());
        }
    }
    blocks_.swap(blocks);
    range_ = range;
    size_ = size;
    return true;
}

template class TypedTileContainer<ktImage::Byte4>;
template class TypedTileContainer<unsigned char>;

} // namespace ktTiledImage
