// Proxy mode of a layer: the kept images and offset, the working copies the
// layer shows meanwhile, and the extraction and replacement of the content
// that a committed transform goes through.
#include "Components/PaintCore/Layers/Layer.h"

#include "Components/PaintCore/Layers/LayerImageOpsPrivate.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

using layerimage::copyBoxInto;
using layerimage::fillExcept;
using layerimage::smartCopy;

void Layer::beginProxy(int32_t mode, int32_t arg) {
    if (proxyActive)
        return;
    proxyMode = mode;
    proxyArg = arg;
    ensureStencil();
    savedColor = colorImage;
    savedStencil = stencilImage;

    if (mode != 0) {
        // Copies share pages: nothing is copied until someone writes.
        colorImage = smartCopy(savedColor.get());
        proxySourceColor = smartCopy(savedColor.get());
        stencilImage = smartCopy(savedStencil.get());
        proxySourceStencil = smartCopy(savedStencil.get());
    } else {
        shrinkWrap(false, true);
        colorImage = smartCopy(savedColor.get());
        stencilImage = smartCopy(savedStencil.get());
        // The working colour copy shows the stencil's cut; the working
        // stencil is open from here on.
        bakeStencil();

        const PixelValue fill = colorImage->getFillValue();
        const ImageBox b = imageDataBounds(colorImage.get());
        const ImageBox atOrigin(0, 0, 0, b.nx, b.ny, 1);
        ilImageRef source = smartCopy(colorImage.get());
        source->setFillValue(fill);

        if (!b.isEmpty() && (b.x != 0 || b.y != 0)) {
            // The kept images move to the origin and the offset takes the
            // move, so that what the layer shows does not change. The move
            // goes through a copy, the two boxes may overlap.
            ilImage* saved = savedColor.get();
            copyBoxInto(source.get(), 0, 0, saved, b);
            copyBoxInto(saved, 0, 0, source.get(), atOrigin);
            ImageBox stale;
            stale.unite(b, atOrigin);
            fillExcept(saved, stale, saved->getFillValue(), &atOrigin);

            ilImage* keptStencil = savedStencil.get();
            const ImageBox c = imageDataBounds(keptStencil);
            if (!c.isEmpty()) {
                ilImageRef moving = smartCopy(stencilImage.get());
                copyBoxInto(moving.get(), c.x, c.y, keptStencil, c);
                const ImageBox target(c.x - b.x, c.y - b.y, 0, c.nx, c.ny, 1);
                copyBoxInto(keptStencil, target.x, target.y, moving.get(), c);
                ImageBox staleStencil;
                staleStencil.unite(c, target);
                fillExcept(keptStencil, staleStencil, keptStencil->getFillValue(), &target);
            }
            offsetX += float(b.x);
            offsetY += float(b.y);
        }

        // The working image: the content from the origin on, its data box
        // still covering the old place so that a redraw clears it.
        ilImageRef working(new ilSmartImage(fill));
        if (!b.isEmpty()) {
            asSmartImage(working.get())->setDataBounds(b, true);
            copyBoxInto(working.get(), 0, 0, colorImage.get(), b);
        }
        colorImage = working;

        // The previews read the content at the origin and nothing else: the
        // copy made above still holds it at its old place too.
        if (!b.isEmpty())
            copyBoxInto(source.get(), 0, 0, colorImage.get(), atOrigin);
        const ImageBox sourceBox = imageDataBounds(source.get());
        fillExcept(source.get(), sourceBox, fill, &atOrigin);
        asSmartImage(source.get())->setDataBounds(atOrigin, false);
        proxySourceColor = source;
        proxySourceStencil = smartCopy(stencilImage.get());
    }

    savedOffsetX = offsetX;
    savedOffsetY = offsetY;
    resampleOriginX = resampleOriginY = 0;
    proxyActive = true;
}

ilImage* Layer::extractAtOrigin(int32_t margin) {
    if (proxyActive)
        endProxy();
    if (proxyActive)
        return nullptr;
    shrinkWrap(false, true);
    bakeStencil();

    const PixelValue fill = colorImage->getFillValue();
    ImageBox b = imageDataBounds(colorImage.get());
    b.x -= margin;
    b.y -= margin;
    b.nx += 2 * margin;
    b.ny += 2 * margin;

    ilSmartImage* extract = new ilSmartImage(fill);
    // The pivot follows the content while the offset still places it.
    (void)getPivot();
    if (!b.isEmpty())
        copyBoxInto(extract, 0, 0, colorImage.get(), b);
    offsetX += float(b.x);
    offsetY += float(b.y);
    extract->ref();
    return extract;
}

void Layer::replaceContent(ilImage* previous, ilImage* replacement) {
    const PixelValue fill = replacement->getFillValue();
    const ImageBox before = imageDataBounds(previous);
    // The content left the colour image's data box for the box from the
    // origin (extractAtOrigin moved the offset by the difference): both
    // are cleared, so that nothing of the old place stays when the content
    // did not start at the origin.
    ImageBox stale(0, 0, 0, before.nx, before.ny, 1);
    stale.unite(stale, imageDataBounds(colorImage.get()));
    fillExcept(colorImage.get(), stale, fill, nullptr);

    const ImageBox after = imageDataBounds(replacement);
    const ImageBox written(0, 0, 0, after.nx, after.ny, 1);
    if (!written.isEmpty())
        copyBoxInto(colorImage.get(), 0, 0, replacement, written);
    shrinkWrap(false, true);
    markOwnerStencilDirty(true);
}

void Layer::releasePreviewImage() {
    previewImage.reset();
    previewBox = ImageBox(0, 0, 0, 0, 0, 1);
}

namespace {

// The preview image is kept in boxes of whole 256-pixel steps, so that small
// changes of the transform find the image they had.
ImageBox alignTo256(const ImageBox& box) {
    const int32_t x0 = box.x & ~255, y0 = box.y & ~255;
    const int32_t x1 = (box.x + box.nx + 255) & ~255, y1 = (box.y + box.ny + 255) & ~255;
    return ImageBox(x0, y0, box.z, x1 - x0, y1 - y0, box.nz);
}

// Zoom, filters and the rotation about the pivot (relative to the image) of
// a transform, set on the image that is drawn.
void place(ilSmartImage* image, const CanvasTransform& t, int32_t minifyFilter,
           int32_t magnifyFilter, float pivotX, float pivotY) {
    image->setZoom(t.sx, t.sy);
    image->setMagFilter(magnifyFilter);
    image->setMinFilter(minifyFilter);
    image->setRotZoom(t.sx, t.sy, t.rotation, pivotX, pivotY);
}

} // namespace

void Layer::previewTransform(CanvasTransform t, int32_t minifyFilter, int32_t magnifyFilter) {
    // A preview needs the kept images; every preview starts again from them.
    if (!proxyActive)
        return;
    endProxy();
    beginProxy(proxyMode, proxyArg);
    ilSmartImage* source = asSmartImage(proxySourceColor.get());
    if (!proxyActive || !source || !savedColor)
        return;
    const ilImageRef holdSource = proxySourceColor;
    const PixelValue fill = savedColor->getFillValue();
    const LayerPivot p = getPivot();

    place(source, t, minifyFilter, magnifyFilter, p.x - savedOffsetX, p.y - savedOffsetY);
    const ImageBox from = imageDataBounds(source);
    int32_t bx = 0, by = 0, bw = 0, bh = 0;
    source->getTransformedBounds(from.x, from.y, from.nx, from.ny, bx, by, bw, bh);
    resampleOriginX = bx;
    resampleOriginY = by;

    // The drawing lands from the transformed bounds' whole-pixel corner on
    // (the offset carries that corner), one pixel more on every side for
    // the filter's edge: that box, aligned, is cleared before each drawing.
    const ImageBox aligned = alignTo256(ImageBox(-1, -1, 0, bw + 3, bh + 3, 1));
    if (!previewImage || previewBox != aligned) {
        previewImage = ilImageRef(new ilSmartImage(fill));
        previewBox = aligned;
    }
    colorImage.reset();
    ilImage* scratch = previewImage.get();
    fillExcept(scratch, aligned, fill, nullptr);
    scratch->setFillValue(fill);
    (void)source->resampleRectToImage(float(from.x), float(from.y), float(from.nx), float(from.ny),
                                      scratch);

    offsetX = p.x - t.sx * (p.x - savedOffsetX) + float(resampleOriginX) + t.tx;
    offsetY = p.y - t.sy * (p.y - savedOffsetY) + float(resampleOriginY) + t.ty;
    colorImage = previewImage;
    markOwnerStencilDirty(true);
}

void Layer::commitTransform(CanvasTransform t, int32_t minifyFilter, int32_t magnifyFilter) {
    releasePreviewImage();
    ilImage* taken = extractAtOrigin(0);
    if (!taken)
        return;
    const ilImageRef extract(taken);
    taken->unref();
    ilSmartImage* e = asSmartImage(taken);

    // The pivot as extractAtOrigin left it, relative to the extract.
    e->setMinFilter(minifyFilter);
    e->setMagFilter(magnifyFilter);
    e->setRotZoom(t.sx, t.sy, t.rotation, pivotX - offsetX, pivotY - offsetY);
    const ImageBox from = imageDataBounds(e);
    int32_t bx = 0, by = 0, bw = 0, bh = 0;
    e->getTransformedBounds(from.x, from.y, from.nx, from.ny, bx, by, bw, bh);
    resampleOriginX = bx;
    resampleOriginY = by;
    const PixelValue fill = e->getFillValue();
    const ilImageRef result(new ilSmartImage(fill));
    fillExcept(result.get(), ImageBox(bx, by, 0, bw, bh, 1), fill, nullptr);
    (void)e->resampleRectToImage(float(from.x), float(from.y), float(from.nx), float(from.ny),
                                 result.get());

    offsetX = pivotX - t.sx * (pivotX - offsetX) + float(resampleOriginX) + t.tx;
    offsetY = t.ty + pivotY - t.sy * (pivotY - offsetY) + float(resampleOriginY);
    thumbnailDirty = true;
    replaceContent(extract.get(), result.get());
}
