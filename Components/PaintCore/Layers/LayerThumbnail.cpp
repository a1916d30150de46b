// The layer's thumbnail: its content placed on a miniature of the canvas,
// rebuilt only when the pixels changed or another canvas box or origin is
// asked for.
#include "Components/PaintCore/Layers/Layer.h"

#include <algorithm>

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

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

namespace {

float atLeastOne(float v) {
    return v < 1.0f ? 1.0f : v;
}

// A one-channel coverage drawn as grey of that alpha, and read back from
// the alpha: the reduction works on four channels.
const int32_t kRepeatChannel0[4] = {0, 0, 0, 0};
const int32_t kAlphaChannel[1] = {3};

} // namespace

void Layer::getThumbnail(ilImageRef& out, const ImageBox& canvas, int32_t originX, int32_t originY,
                         float) {
    if (!isThumbnailCurrent(canvas, originX, originY))
        rebuildThumbnail(canvas, originX, originY);
    out = thumbnail;
}

void Layer::rebuildThumbnail(ImageBox v, int32_t a, int32_t b) {
    v.nx = std::max(v.nx, 16);
    v.ny = std::max(v.ny, 16);
    thumbnailDirty = false;
    thumbnailBox = v;
    thumbnailOriginX = a;
    thumbnailOriginY = b;
    const int32_t channels = colorImage ? colorImage->getChannels() : 4;
    if (!thumbnail)
        thumbnail =
            ilImageRef(new ilDKMemoryImg(ilSize(thumbnailWidth, thumbnailHeight, 1, channels),
                                         DataType::UChar, DimensionOrder::Interleaved));

    // The part of the content that lies on the canvas.
    shrinkWrap(false, false);
    ImageBox c;
    getBounds(&c);
    int32_t ox = 0, oy = 0;
    getOffsetInt(&ox, &oy);
    int32_t sx = c.x, sy = c.y, w = c.nx, h = c.ny;
    int32_t gx = c.x + a + ox, gy = c.y + b + oy;
    if (gx < 0) {
        w += gx;
        sx = -ox - a;
        gx = 0;
    }
    if (gy < 0) {
        h += gy;
        sy = -oy - b;
        gy = 0;
    }
    if (gx + w > v.nx)
        w = v.nx - gx;
    if (gy + h > v.ny)
        h = v.ny - gy;
    if (w <= 0 || h <= 0) {
        sx = sy = 0;
        w = h = 1;
    }
    // A sixteenth more on each axis feeds the filter at the edges.
    const int32_t px = (2 * w) >> 5, py = (2 * h) >> 5;

    const float s =
        std::min(float(thumbnailWidth) / float(v.nx), float(thumbnailHeight - 4) / float(v.ny));
    float tw = float(w) * s + 0.5f, th = float(h) * s + 0.5f;
    const float canvasW = atLeastOne(float(v.nx) * s + 0.5f);
    const float canvasH = atLeastOne(float(v.ny) * s + 0.5f);
    tw = atLeastOne(tw < 0 ? 16.0f : tw);
    th = atLeastOne(th < 0 ? 16.0f : th);

    // The content reduced into a small image of its thumbnail size.
    ilImageRef small(new ilDKMemoryImg(ilSize(int32_t(tw), int32_t(th), 1, 4), DataType::UChar,
                                       DimensionOrder::Interleaved));
    {
        ilImageRef source(new ilSmartImage(zeroPixelRGBA));
        auto* smart = static_cast<ilSmartImage*>(source.get());
        smart->setDataBounds(ImageBox(0, 0, 0, w + px, h + py, 1), false);
        if (colorImage)
            smart->copyRegionFrom(0, 0, 0, w + px, h + py, 1, colorImage.get(), sx - px / 2,
                                  sy - py / 2, 0, channels == 1 ? kRepeatChannel0 : nullptr, true);
        smart->fitInto(small.get());
    }

    const ImageBox whole = imageDataBounds(thumbnail.get());
    thumbnail->fillRegion(whole.x, whole.y, 0, whole.nx, whole.ny, 1, nullptr, nullptr, nullptr);
    float dx = float(a + sx + ox) * s + 0.5f, dy = float(b + sy + oy) * s + 0.5f;
    float ux = 0, uy = 0;
    if (dx < 0) {
        ux = -dx;
        tw += dx;
        dx = 0;
    }
    if (dy < 0) {
        uy = -dy;
        th += dy;
        dy = 0;
    }
    // The canvas miniature is centred.
    dx = std::max(1.0f, (float(thumbnailWidth) - canvasW) * 0.5f + dx);
    dy = std::max(1.0f, (float(thumbnailHeight) - canvasH) * 0.5f + dy);
    thumbnail->copyRegionFrom(int32_t(dx), int32_t(dy), 0, int32_t(tw), int32_t(th), 1, small.get(),
                              int32_t(ux), int32_t(uy), 0, channels == 1 ? kAlphaChannel : nullptr,
                              true);
}
