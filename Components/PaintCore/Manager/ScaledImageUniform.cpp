/*
 * Scales through a temporary work image: the source is copied in, blurred there when shrinking,
 * and resampled through the work image's zoom into a second image, which goes to the caller.
 */
#include "Components/PaintCore/Manager/ScaledImageUniform.h"

#include <cmath>
#include <new>

#include "Components/PaintCore/Memory/ConvolutionKernel.h"
#include "Components/PaintCore/Memory/ilConvolutionImg.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

ilDKMemoryImg* makeScaledImageUniform(ilImage* image, float s) {
    // NaN compares false with 0, so the sign test alone would let it through.
    if (!image || !std::isfinite(s) || s <= 0)
        return nullptr;
    image->validate();
    const int32_t w = image->getWidth();
    const int32_t h = image->getHeight();
    const int32_t n = image->getChannels();
    if (w <= 0 || h <= 0 || n <= 0)
        return nullptr;

    const ilSize size(w, h, 1, n);
    ilDKMemoryImg* work =
        s > 1 ? new (std::nothrow) ilDKMemoryImg(size, DataType::UChar, DimensionOrder::Interleaved)
              : new (std::nothrow)
                    ilConvolutionImg(size, DataType::UChar, DimensionOrder::Interleaved);
    if (!work)
        return nullptr;
    // Releases the work image on every later return, the early ones included.
    ilImageRef hold(work);
    if (s > 1)
        work->setMagFilter(2);
    else
        work->setMinFilter(0);
    work->copyRegionFrom(0, 0, 0, w, h, 1, image, 0, 0, 0, nullptr, true);
    // A scale of exactly 1 takes the min filter above but no blur.
    if (s < 1) {
        // The radius grows as the scale shrinks: s = 0.25 gives 0.5 / 0.25 = 2.
        const ConvolutionKernel blur(-1.0f, 0.5f / s, 1.0f / 3.0f);
        work->convolve(&blur);
    }
    work->setZoom(s, s);
    int32_t rw = 0, rh = 0, left = 0, top = 0;
    work->getTransformedBounds(0, 0, w, h, &rw, &rh, &left, &top);
    if (rw <= 0 || rh <= 0)
        return nullptr;

    auto* result = new (std::nothrow)
        ilDKMemoryImg(ilSize(rw, rh, 1, n), DataType::UChar, DimensionOrder::Interleaved);
    if (!result)
        return nullptr;
    // This reference is the one the caller must release.
    result->ref();
    if (result->validate() == 0)
        (void)work->resampleRect(0.0f, 0.0f, float(w), float(h), result->getBuffer(), 0, 0, rw, rh);
    return result;
}
