/*
 * Exchanges the contents of two images and sets the fill value, for both pixel types.
 */
#include "Components/PaintCore/Stores/ktTiledImageImage.h"

#include <cstring>
#include <utility>

namespace ktTiledImage {

template <class T> void TypedImage<T>::swap(Image& other) {
    auto* same = dynamic_cast<TypedImage<T>*>(&other);
    if (!same || same == this)
        return;
    // format_ needs no exchange: the cast has shown that both images have one pixel type.
    std::swap(bounds_, same->bounds_);
    std::swap(fill_, same->fill_);
    tiles_.swap(same->tiles_);
}

template <class T> void TypedImage<T>::setFillValue(const void* value) {
    std::memcpy(&fill_, value, sizeof(T));
}

template class TypedImage<ktImage::Byte4>;
template class TypedImage<unsigned char>;

} // namespace ktTiledImage
