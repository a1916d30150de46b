// Copies of layer pixels handed out of the stack: a layer (or its selected
// part) with its position, and a square of the current layer.
#include "Components/PaintCore/Layers/LayerStack.h"

#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Layers/LayerPaintingPrivate.h"
#include "Components/PaintCore/Layers/LayerStackPrivate.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

using namespace layerpaint;

namespace {

// The cast is unchecked, so this may only be used on references known to hold an ilSmartImage,
// such as the ones created in this file.
ilSmartImage* smart(const ilImageRef& image) {
    return static_cast<ilSmartImage*>(image.get());
}

// A smart-image copy of an image that shares its pages and no longer
// follows it.
ilImageRef snapshotCopy(ilImage* source) {
    ilImageRef copy(new ilSmartImage(source));
    const ImageBox box = imageDataBounds(source);
    smart(copy)->clearRegion(&box);
    return copy;
}

PixelValue zeroPixelValue(int32_t channels) {
    return PixelValue(DataType::UChar, channels);
}

// Multiplies the box (0, 0, box.nx, box.ny) of ops' target by one minus
// the mask over box: only the selected part stays.
void keepSelected(PaintOps* ops, ilImage* mask, const ImageBox& box) {
    // The source contributes nothing and the target is scaled by one minus the mask. Mask value 0
    // therefore means selected and 255 means not selected: a sample of 200 under a mask of 64
    // becomes about 150.
    ops->setBlendFunc(Pixel::kBlendZero, Pixel::kBlendOneMinusSrcAlpha);
    copyBoxTo(ops, 0, 0, mask, box);
}

} // namespace

// Hands out a copy in one of three ways: the selection layer itself, the selected part of a layer,
// or the whole layer under the paint mask. x and y receive the offset at which the copy belongs.
// If no image can be had, out is null and x and y are left untouched, so callers must test out
// first.
void LayerStack::extractLayerImage(ilImageRef& out, int32_t* x, int32_t* y, LayerHandle handle,
                                   bool selectedOnly) {
    Layer* layer = findLayerByHandle(handle);
    if (!layer) {
        out.reset();
        return;
    }
    // Held: the effective image is the process-wide scratch.
    ilImageRef source;
    if (layer->isMask) {
        layer->prepareImage(true, false);
        source = layer->colorImage;
    } else {
        source = ilImageRef(layer->getEffectiveImage(nullptr, true, false));
    }
    if (!source) {
        out.reset();
        return;
    }
    const int32_t channels = source->getChannels();
    int32_t lx = 0, ly = 0;
    layer->getOffsetInt(&lx, &ly);
    Layer* selection = selectionLayer.get();

    ilImageRef result;
    if (layer == selection) {
        // With a masked fill the pixels are shifted by the layer's offset into canvas coordinates
        // and the data bounds are set to the canvas, which is why the position is 0, 0. Otherwise
        // the pixels stay in layer coordinates and the offset is returned.
        if (layer->hasMaskedFill()) {
            result = ilImageRef(new ilSmartImage(source->getFillValue()));
            const ImageBox b = imageDataBounds(source.get());
            if (!b.isEmpty())
                result->copyRegionFrom(b.x + lx, b.y + ly, 0, b.nx, b.ny, 1, source.get(), b.x, b.y,
                                       0, nullptr, true);
            smart(result)->setDataBounds(getCanvasBounds(), false);
            *x = *y = 0;
        } else {
            result = snapshotCopy(source.get());
            smart(result)->shrinkWrap(false);
            *x = lx;
            *y = ly;
        }
        out = result;
        return;
    }

    ImageBox selected;
    // A selection that is absent, not shown or empty is ignored, and the whole layer is copied
    // even though selectedOnly was set.
    if (selectedOnly && selection && selection->maskShown &&
        !selection->getBounds(&selected)->isEmpty()) {
        result = ilImageRef(new ilSmartImage(zeroPixelValue(channels)));
        ResourceRef<PaintOps> ops(new PaintOps(result.get(), 1));
        // Tightening comes before getBounds(), so that b covers just the mask's remaining data.
        selection->shrinkWrap(false, true);
        ImageBox b;
        selection->getBounds(&b);
        ilImageRef mask = selection->colorImage;
        int32_t sx = 0, sy = 0;
        selection->getOffsetInt(&sx, &sy);
        if (sx != 0 || sy != 0) {
            // The selection is brought to offset 0 first.
            ilImageRef moved(new ilSmartImage(mask->getFillValue()));
            moved->copyRegionFrom(b.x + sx, b.y + sy, 0, b.nx, b.ny, 1, mask.get(), b.x, b.y, 0,
                                  nullptr, true);
            // This changes the selection layer itself, not just the local copy: the same mask is
            // now stored at offset 0, so pixels and offset must be replaced together. From here on
            // mask coordinates equal canvas coordinates.
            selection->setColorImage(moved.get());
            selection->setOffset(0, 0);
            markLayerChanged(selection);
            mask = moved;
            b = movedBox(b, sx, sy);
        }
        // The selected part may reach past the mask's pages where its fill
        // selects; the layer's content is in layer coordinates.
        b.unite(b, movedBox(imageDataBounds(source.get()), lx, ly));
        setCopy(ops.get());
        // b is in canvas coordinates, so it is moved back by the layer's offset for reading. With
        // b.x at 30 and lx at 10, reading starts at layer x 20 and writing at 0, and the returned
        // x is 30.
        copyBoxTo(ops.get(), 0, 0, source.get(), movedBox(b, -lx, -ly));
        keepSelected(ops.get(), mask.get(), b);
        smart(result)->shrinkWrap(false);
        *x = b.x;
        *y = b.y;
        if (selection->hasMaskedFill()) {
            // Outside the selection everything is masked: the copy's data
            // ends where the selected part does.
            ilImageRef extent(new ilSmartImage(zeroPixelValue(channels)));
            const uint8_t full[4] = {255, 255, 255, 255};
            extent->fillRegion(0, 0, 0, b.nx, b.ny, 1, full, nullptr, nullptr);
            // Declared after extent, so it is destroyed first; paint ops hold no reference on the
            // image they target.
            ResourceRef<PaintOps> extentOps(new PaintOps(extent.get(), 1));
            keepSelected(extentOps.get(), mask.get(), b);
            smart(extent)->shrinkWrap(false);
            smart(result)->setDataBounds(imageDataBounds(extent.get()), false);
        }
    } else {
        result = snapshotCopy(source.get());
        ResourceRef<PaintOps> ops(new PaintOps(result.get(), 1));
        // The paint mask applies here whether or not selectedOnly was set. An empty mask is
        // skipped and leaves the copy as it is.
        if (paintMaskImage && !imageDataBounds(paintMaskImage.get()).isEmpty()) {
            ImageBox b = imageDataBounds(source.get());
            b.unite(b, imageDataBounds(paintMaskImage.get()));
            b.unite(b, canvasBounds);
            ops->setBlendFunc(Pixel::kBlendZero, Pixel::kBlendOneMinusSrcAlpha);
            // Writing uses layer coordinates and the mask is read shifted by the layer's offset.
            // With lx at 10, the layer's pixel at x 5 meets the mask's pixel at x 15.
            copyBoxTo(ops.get(), b.x, b.y, paintMaskImage.get(), movedBox(b, lx, ly));
        }
        *x = lx;
        *y = ly;
        smart(result)->shrinkWrap(false);
    }
    out = result;
}

namespace {

// The square of a paint source in the current layer: corner and side.
struct SourceSquare {
    int32_t x0, y0, side;
};

// Turns the request's centre and radius in view coordinates into a pixel square of the current
// layer, which is what -2 selects.
SourceSquare sourceSquare(const LayerStack& stack, const PaintSourceRequest& r) {
    float x = r.x, y = r.y;
    stack.viewToLayer(&x, &y, -2);
    // The conversion to int truncates, so adding 0.5 rounds non-negative values to the nearest
    // pixel. Centre 10.6 with radius 3 gives corner 8 and side 6. The side is rounded separately
    // from the corner.
    return {int32_t(x - r.radius + 0.5f), int32_t(y - r.radius + 0.5f),
            int32_t(2 * r.radius + 0.5f)};
}

// Takes only the rotation and aspect from the request; place and size come from the square. The
// result is null if the copy sets no image, so callers have to check it.
ilImageRef rotatedSquare(ilImage* color, const SourceSquare& q, int32_t channels,
                         const PaintSourceRequest& r) {
    ilImageRef out;
    RotatedRegionCopy request;
    request.out = &out;
    request.source = color;
    request.sourceX = q.x0;
    request.sourceY = q.y0;
    request.width = request.height = q.side;
    request.channels = channels;
    request.angle = r.rotation;
    request.squash = r.aspect;
    LayerStack::copyRegionRotated(request);
    return out;
}

// The alpha bytes of a 4-channel memory image as a 1-channel one.
ilImageRef alphaOf(ilImage* image) {
    // The image must really be an ilDKMemoryImg, as the cast is not checked. Both images are
    // validated before their buffers are fetched, and a missing buffer gives a null reference.
    auto* colors = static_cast<ilDKMemoryImg*>(image);
    colors->validate();
    const int32_t w = colors->getWidth(), h = colors->getHeight();
    ilImageRef alpha(
        new ilDKMemoryImg(ilSize(w, h, 1, 1), DataType::UChar, DimensionOrder::Interleaved));
    auto* out = static_cast<ilDKMemoryImg*>(alpha.get());
    out->validate();
    const auto* from = static_cast<const uint8_t*>(colors->getBuffer());
    auto* to = static_cast<uint8_t*>(out->getBuffer());
    if (!from || !to)
        return ilImageRef();
    // Treats the buffer as tightly packed 4-byte pixels with alpha last: pixel 2 is read from byte
    // 11. The count is computed in size_t, so large squares do not overflow an int.
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i)
        to[i] = from[4 * i + 3];
    return alpha;
}

// Passes a failed copy on as a null paint object, so the callers need no check of their own.
ImagePaintObj* paintSourceOver(const ilImageRef& image) {
    return image ? new ImagePaintObj(image.get()) : nullptr;
}

} // namespace

ImagePaintObj* LayerStack::makeAlphaPaintSource(const PaintSourceRequest& request) {
    if (!currentLayer || !currentLayer->colorImage)
        return nullptr;
    const SourceSquare q = sourceSquare(*this, request);
    ilImage* color = currentLayer->colorImage.get();
    switch (color->getChannels()) {
    // A one-channel layer already is its own alpha, so the square is used directly. With four
    // channels the alpha is pulled out after rotation, and other channel counts give no source.
    case 1:
        return paintSourceOver(rotatedSquare(color, q, 1, request));
    case 4: {
        const ilImageRef colors = rotatedSquare(color, q, 4, request);
        return colors ? paintSourceOver(alphaOf(colors.get())) : nullptr;
    }
    default:
        return nullptr;
    }
}

// One-channel layers hold no colour and yield null; makeAlphaPaintSource() is the one that handles
// them.
ImagePaintObj* LayerStack::makeColorPaintSource(const PaintSourceRequest& request) {
    if (!currentLayer || !currentLayer->colorImage || currentLayer->colorImage->getChannels() == 1)
        return nullptr;
    return paintSourceOver(
        rotatedSquare(currentLayer->colorImage.get(), sourceSquare(*this, request), 4, request));
}

void LayerStack::grabLayerSquare(ilImageRef& out, float x, float y, float side) {
    // Cleared first, so that each early return below leaves the caller with a null image and not
    // an old one.
    out.reset();
    if (!currentLayer || !currentLayer->colorImage)
        return;
    viewToLayer(&x, &y, -2);
    const float half = side / 2;
    // The corner is rounded, while the side is cut to a whole number. With x at 10 and side 5 the
    // corner is 10 - 2.5 + 0.5 = 8, so columns 8 to 12 are taken, centred on 10.
    const int32_t x0 = int32_t(x - half + 0.5f), y0 = int32_t(y - half + 0.5f);
    const int32_t n = int32_t(side);
    ilImage* color = currentLayer->colorImage.get();
    if (color->getChannels() == 1)
        return;
    // The default request only supplies the rotation and aspect; its own position and radius are
    // not read here.
    out = rotatedSquare(color, {x0, y0, n}, 4, PaintSourceRequest());
}

void LayerStack::getLayerThumbnail(ilImageRef& out, LayerPosition position, float scale) {
    Layer* layer = findLayer(position);
    if (!layer) {
        out.reset();
        return;
    }
    layer->getThumbnail(out, getCanvasBounds(), originX, originY, scale);
}
