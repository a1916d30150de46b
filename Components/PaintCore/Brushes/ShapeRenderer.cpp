/*
 * Gives shape renderers their common frame: a reference-counted mask, a render step and helpers
 * that paint a colour image through the mask. Subclasses supply buildMask and apply; render calls
 * them in that order with the clip in between, so apply finds a mask already cut. applyMask scales
 * a scratch copy of the colour, which leaves the colour image intact for the next paint.
 */
#include "Components/PaintCore/Brushes/ShapeRenderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Components/PaintCore/Brushes/Shape.h"
#include "Components/PaintCore/Brushes/ShapeImageParms.h"
#include "Components/PaintCore/Brushes/ShapeRenderersPrivate.h"
#include "Components/PaintCore/Memory/ColorConversions.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilHostQueries.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/ilOXRImage.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

constexpr int kTraceShapeRenderers = 8110;

// glBlendFunc codes.
constexpr int kZero = 0;
constexpr int kOne = 1;
constexpr int kSrcAlpha = 6;
constexpr int kOneMinusSrcAlpha = 7;

int32_t liveRenderers = 0;

} // namespace

using shaperender::dataBoxOf;

ShapeRenderer::ShapeRenderer() {
    ++liveRenderers;
    if (hostDebugLevel() == kTraceShapeRenderers)
        oxrPrintf("Creating shape Renderer - count = %d\n", liveRenderers);
}

// Shares the mask image instead of copying its pixels; delegating to the default constructor
// counts the copy as a live renderer.
ShapeRenderer::ShapeRenderer(const ShapeRenderer& other) : ShapeRenderer() {
    maskDirty = other.maskDirty;
    setMask(other.mask_);
}

ShapeRenderer::~ShapeRenderer() {
    if (mask_)
        mask_->unref();
    --liveRenderers;
    if (hostDebugLevel() == kTraceShapeRenderers)
        oxrPrintf("Destroying shape Renderer - count = %d\n", liveRenderers);
}

int32_t ShapeRenderer::liveCount() {
    return liveRenderers;
}

void ShapeRenderer::buildMask(Shape*) {}

void ShapeRenderer::apply(PaintOps*, Shape*) {}

void ShapeRenderer::render(PaintOps* target, Shape* shape) {
    if (!target || !shape)
        return;
    if (hostDebugLevel() == kTraceShapeRenderers)
        oxrPrintf("Rendering Shape %p -- MaskDirty=%d\n", static_cast<void*>(this), int(maskDirty));
    // The clip cuts the mask itself, so it follows a build and later renders reuse the result. The
    // flag is only read here; clearing it is left to buildMask.
    if (maskDirty) {
        buildMask(shape);
        const ShapeImageParms* parms = shape->getParms();
        if (parms && parms->clipEnabled())
            clipMask(parms->clipBox());
    }
    apply(target, shape);
}

void ShapeRenderer::setMask(ilImage* image) {
    if (!image)
        return;
    // Taken before the old reference is released: if image is already mask_ and this is its last
    // reference, the other order would free it.
    image->ref();
    if (mask_)
        mask_->unref();
    mask_ = image;
}

void ShapeRenderer::clipMask(const ImageBox& box) {
    if (!mask_)
        return;
    ilSmartImage* smart = asSmartImage(mask_);
    if (smart)
        smart->shrinkWrap(false);
    const ImageBox bounds = dataBoxOf(mask_);
    ImageBox keep = ImageBox::intersect(bounds, box);
    keep.z = 0;
    keep.nz = 1;
    mask_->validate();
    (void)mask_->fillRegion(bounds.x, bounds.y, bounds.z, bounds.nx, bounds.ny, bounds.nz,
                            mask_->fillValue.samples, nullptr, &keep);
    // With bounds from x 0 to 100 and a clip box from 20 to 70, the fill value now stands in 0 to
    // 20 and 70 to 100; shrinking again draws the data box, and with it the area applyMask paints,
    // in to the rest.
    if (smart)
        smart->shrinkWrap(false);
}

void ShapeRenderer::applyMask(ilImage* mask, ilImage* colour, PaintOps* target) {
    if (!mask || !colour || !target || !target->getTarget())
        return;
    const ImageBox b = dataBoxOf(mask);
    if (b.nx <= 0 || b.ny <= 0)
        return;
    colour->validate();
    // The scratch image begins at the corner of the mask's box, so pixel (0, 0) of colour lands on
    // (b.x, b.y) of the target.
    ilImageRef masked(new ilDKMemoryImg(ilSize(b.nx, b.ny, std::max(b.nz, 1), colour->channels),
                                        DataType::UChar, DimensionOrder::Interleaved));
    (void)masked->copyRegionFrom(0, 0, 0, b.nx, b.ny, 1, colour, 0, 0, 0, nullptr, true);
    {
        // Every sample times the mask value.
        auto* ops = new PaintOps(masked.get(), 1);
        ops->ref();
        ops->setBlendFunc(kZero, kSrcAlpha);
        (void)ops->rect_copy(0, 0, b.nx, b.ny, mask, b.x, b.y, nullptr, 1.0f, 1.0f);
        ops->unref();
    }
    ilImage* destination = target->getTarget();
    destination->validate();
    if (destination->channels == 1 && masked->channels == 4) {
        ilImage* grey = maskToSingleChannel(masked.get());
        if (!grey)
            return;
        masked = ilImageRef(grey);
        grey->unref(); // the holder keeps the one reference
    }
    // The samples already carry the coverage, so they are added at full weight: 200 with alpha 255
    // under a mask value of 128 is now about 100 with alpha 128, and over a target value of 80 it
    // gives 100 + 80 x (1 - 128 / 255), about 140.
    target->setBlendFunc(kOne, kOneMinusSrcAlpha);
    (void)target->rect_copy(b.x, b.y, b.nx, b.ny, masked.get(), 0, 0, nullptr, 1.0f, 1.0f);
    // Leaves the target at plain replacement, whatever blend was set before the call.
    target->setBlendFunc(kOne, kZero);
}

// The caller owns the one reference of the result and must release it; input other than 8-bit with
// 4 channels gives null.
ilImage* ShapeRenderer::maskToSingleChannel(ilImage* image) {
    if (!image)
        return nullptr;
    image->validate();
    if (image->channels != 4 || image->dataType != DataType::UChar)
        return nullptr;
    const int32_t w = image->sizeX, h = image->sizeY;
    auto* grey =
        new ilDKMemoryImg(ilSize(w, h, 1, 1), DataType::UChar, DimensionOrder::Interleaved);
    grey->ref();
    uint32_t fill = 0;
    std::memcpy(&fill, image->fillValue.samples, sizeof fill);
    uint8_t fillGrey = 0;
    packedToGrey(&fill, &fillGrey, 1);
    (void)grey->setFillValue(PixelValue(DataType::UChar, 1, &fillGrey));
    grey->validate();
    if (w > 0 && h > 0 && grey->getBuffer()) {
        // Row by row: the conversion counts its pixels in 32 bits.
        std::vector<uint32_t> row(static_cast<size_t>(w));
        auto* out = static_cast<uint8_t*>(grey->getBuffer());
        for (int32_t y = 0; y < h; ++y) {
            (void)image->readRegion(0, y, 0, w, 1, 1, row.data(), 0, y, 0, w, 1, 1, nullptr);
            // Widened before multiplying: row 50000 of an image 50000 pixels wide starts at 2.5
            // billion, beyond a signed 32-bit value.
            packedToGrey(row.data(), out + int64_t(y) * w, w);
        }
    }
    return grey;
}
