/*
 * Resizes an image by copying it into a byte work image that carries the filters and the zoom,
 * then resampling that into a second image sized by the zoomed bounds.
 */
#include "Components/PaintCore/Memory/ScaledImage.h"

#include <new>

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

ilDKMemoryImg* makeScaledImage(ilImage* image, float sx, float sy) {
    if (!image)
        return nullptr;
    image->validate();
    const int32_t w = image->getWidth();
    const int32_t h = image->getHeight();
    const int32_t n = image->getChannels();
    if (w <= 0 || h <= 0 || n <= 0)
        return nullptr;

    // The resampling kernels read a memory image of bytes: bring the source
    // into one, whatever it is.
    auto* work = new (std::nothrow)
        ilDKMemoryImg(ilSize(w, h, 1, n), DataType::UChar, DimensionOrder::Interleaved);
    if (!work)
        return nullptr;
    work->ref();
    work->setMinFilter(1);
    work->setMagFilter(1);
    work->copyRegionFrom(0, 0, 0, w, h, 1, image, 0, 0, 0, nullptr, true);
    // Must come before getTransformedBounds, which sizes the result from the zoom: 100 x 50 at 0.5
    // gives 50 x 25.
    work->setZoom(sx, sy);
    int32_t rw = 0, rh = 0, left = 0, top = 0;
    work->getTransformedBounds(0, 0, w, h, &rw, &rh, &left, &top);

    ilDKMemoryImg* result = nullptr;
    if (rw > 0 && rh > 0) {
        result = new (std::nothrow)
            ilDKMemoryImg(ilSize(rw, rh, 1, n), DataType::UChar, DimensionOrder::Interleaved);
        if (result) {
            result->ref();
            if (result->validate() == 0)
                (void)work->resampleRect(0.0f, 0.0f, float(w), float(h), result->getBuffer(), 0, 0,
                                         rw, rh);
        }
    }
    // Also reached when no result could be made, so the reference taken on the work image is given
    // back either way.
    work->unref();
    return result;
}
