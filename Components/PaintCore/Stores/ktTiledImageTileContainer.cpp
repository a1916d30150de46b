#include "Components/PaintCore/Stores/ktTiledImageTileContainer.h"

namespace ktTiledImage {

template <class T> void TypedTileContainer<T>::resize(const Rect& pixels) {
    const Rect range = tileRange(pixels);
    if (range == range_)
        return;
    // Tiles move to their place in the new grid, so that a range that moves
    // keeps every tile at the pixels it covers.
    std::vector<TypedTileNode<T>> nodes(size_t(int64_t(range.width) * range.height));
    const Rect kept = intersect(range, range_);
    for (int32_t ty = kept.y; ty < kept.y + kept.height; ++ty) {
        for (int32_t tx = kept.x; tx < kept.x + kept.width; ++tx) {
            const size_t from = size_t(indexOf({tx, ty}));
            const size_t to = size_t((ty - range.y) * range.width + (tx - range.x));
            nodes[to].setTile(nodes_[from].tileRef());
        }
    }
    nodes_.swap(nodes);
    range_ = range;
}

template class TypedTileContainer<ktImage::Byte4>;
template class TypedTileContainer<unsigned char>;

} // namespace ktTiledImage
