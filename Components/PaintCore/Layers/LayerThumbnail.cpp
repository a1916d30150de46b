// The layer's thumbnail: its content placed on a miniature of the canvas,
// rebuilt only when the pixels changed or another canvas box or origin is
// asked for.
#include "Components/PaintCore/Layers/Layer.h"

#include <algorithm>

bool Layer::isThumbnailCurrent(const ImageBox& canvas, int32_t originX, int32_t originY) const {
    return !thumbnailDirty && !(canvas != thumbnailBox) && originX == thumbnailOriginX &&
           originY == thumbnailOriginY && bool(thumbnail);
}

void Layer::setThumbnailSize(int32_t width, int32_t height) {
    width = std::clamp(width, 16, 256);
    height = std::clamp(height, 16, 256);
    if (width == thumbnailWidth && height == thumbnailHeight)
        return;
    thumbnailWidth = width;
    thumbnailHeight = height;
    // The image is made at the new size by the next rebuild.
    thumbnail.reset();
    thumbnailDirty = true;
}
