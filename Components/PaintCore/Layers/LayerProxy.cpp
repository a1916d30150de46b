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
