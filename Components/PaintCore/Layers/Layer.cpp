/*
 * Builds, copies and places the layers of a stack and keeps each layer's images, stencil, offset
 * and out-of-date marks consistent. A move goes from setOffset to applyTransform, which stores an
 * offset and leaves the pixels alone; bakeOffset is the step that writes the offset into colour
 * and stencil. Work that must treat both images alike goes through forEachPixelImage. Changes that
 * alter what a layer shows raise marks here, on the layer itself or on the paint layer below it,
 * instead of redrawing at once. Handles, name numbers and the effective scratch are process-wide
 * and have no lock, so layers must be created and destroyed on one thread.
 */
#include "Components/PaintCore/Layers/Layer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

ilImageRef Layer::effectiveScratch;

namespace {

// Both start where the first layer of the process gets handle 0 and a name
// ending in 0 (the name counter is raised before it is printed, less 2).
int32_t nextHandle = 0;
int32_t nameCounter = 1;

// The result comes from strdup, so it must be released with free, as the destructor does. Null
// stays null.
char* duplicateText(const char* text) {
    return text ? strdup(text) : nullptr;
}

// One channel of 255, built on the first call and then shared by every stencil that is opened.
const PixelValue& openStencilValue() {
    static const PixelValue value = [] {
        const uint8_t full = 255;
        return PixelValue(DataType::UChar, 1, &full);
    }();
    return value;
}

// A smart-image copy of an image that shares its pages and then holds its
// own reference to every page of the source's data box.
ilImage* materialisedCopy(ilImage* source) {
    ilSmartImage* copy = new ilSmartImage(source);
    const ImageBox box = imageDataBounds(source);
    copy->clearRegion(&box);
    return copy;
}

// Fills an image's data box with its own fill value, except keep.
void clearToFill(ilImage* image, const ImageBox* keep) {
    const ImageBox box = imageDataBounds(image);
    // An empty box has no pixels to write; the fill value already describes the whole image.
    if (box.isEmpty())
        return;
    const PixelValue fill = image->getFillValue();
    image->fillRegion(box.x, box.y, box.z, box.nx, box.ny, box.nz, fill.samples, nullptr, keep);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction, copies, destruction

Layer::Layer(ilImage* color, ilImage* stencil, bool mask, bool stencilKind, uint32_t flagWord,
             int32_t x, int32_t y) {
    overlayColor.setBytes(255, 0, 0, 255);
    handle = nextHandle++;
    isMask = mask;
    isStencil = stencilKind;
    colorImage = ilImageRef(color);
    stencilImage = ilImageRef(stencil);
    // The flags must be in place before setOffset below, because applyTransform drops the position
    // of a layer whose flags do not keep an offset.
    flags = flagWord;
    if (color && !isSmartImage(color))
        oxrPrintf("Color Img must be a smart image!\n");
    if (stencil && !isSmartImage(stencil))
        oxrPrintf("Stencil must be a smart image!\n");
    // From here on the layer has a stencil, open if none was given.
    ensureStencil();

    // The counter is raised for all three kinds together, so numbers are not consecutive within
    // one kind: a paint layer ...-0 may be followed by a mask layer ...-1.
    ++nameCounter;
    char text[64];
    std::snprintf(text, sizeof text, "%s-%d",
                  isMask ? "MaskLayer" : (isStencil ? "StencilLayer" : "PaintLayer"),
                  nameCounter - 2);
    setName(text);
    marked = true;
    // Inside a constructor this virtual call runs Layer's own version, even when a derived class
    // is being built.
    setOffset(float(x), float(y));
}

// The source leaves proxy mode first, so that the copy shares the kept images and not the working
// copies. The base is constructed afresh and not copied from the other layer.
Layer::Layer(Layer& other) : Resource() {
    if (other.proxyActive)
        other.endProxy();
    note = duplicateText(other.note);
    colorImage = other.colorImage;
    stencilImage = other.stencilImage;
    attachedImage = other.attachedImage;
    combinedStencil = other.combinedStencil;
    paintOps = other.paintOps;
    textObject = other.textObject;
    ensureStencil();
    // The handle is not part of the shared state, which is why it is copied separately below;
    // duplicate relies on that to keep its new one.
    copyStateFrom(other);
    marked = other.marked;
    handle = other.handle;
    takeThumbnailFrom(other, false);
}

Layer::~Layer() {
    effectiveScratch.reset();
    // The image, paint operation and text object references release themselves as members; the
    // note is a plain malloc'd pointer and needs this call.
    std::free(note);
}

void Layer::copyStateFrom(const Layer& other) {
    offsetX = other.offsetX;
    offsetY = other.offsetY;
    savedOffsetX = other.savedOffsetX;
    savedOffsetY = other.savedOffsetY;
    resampleOriginX = other.resampleOriginX;
    resampleOriginY = other.resampleOriginY;
    pivotX = other.pivotX;
    pivotY = other.pivotY;
    pivotFixed = other.pivotFixed;
    opacity = other.opacity;
    overlayOpacity = other.overlayOpacity;
    overlayColor = other.overlayColor;
    isMask = other.isMask;
    isStencil = other.isStencil;
    visible = other.visible;
    maskShown = other.maskShown;
    stencilEnabled = other.stencilEnabled;
    locked = other.locked;
    preserveTransparency = other.preserveTransparency;
    blendMode = other.blendMode;
    colorLabel = other.colorLabel;
    thumbnailWidth = other.thumbnailWidth;
    thumbnailHeight = other.thumbnailHeight;
    thumbnailDirty = other.thumbnailDirty;
    flags = other.flags;
    std::memcpy(name, other.name, sizeof name);
    // From here the fields are set and not copied: the copy belongs to no stack yet, its combined
    // stencil is due for a rebuild, and it is outside proxy mode.
    visibilityChange = 1;
    maskShownChanged = 1;
    above = below = nullptr;
    combinedStencilDirty = true;
    proxyActive = false;
}

void Layer::takeThumbnailFrom(const Layer& other, bool copyImage) {
    // An out-of-date thumbnail is not worth carrying over, so the copy starts with none and an
    // empty box.
    if (!other.thumbnail || other.thumbnailDirty) {
        thumbnail.reset();
        thumbnailBox = ImageBox(0, 0, 0, 0, 0, 1);
        return;
    }
    thumbnail = copyImage ? ilImageRef(ilDKMemoryImg::makeMemoryCopy(other.thumbnail.get()))
                          : other.thumbnail;
    thumbnailBox = other.thumbnailBox;
    thumbnailOriginX = other.thumbnailOriginX;
    thumbnailOriginY = other.thumbnailOriginY;
}

Layer* Layer::clone() {
    return new Layer(*this);
}

Layer* Layer::duplicate() {
    // Dropping empty border pages first keeps the data boxes, and so the copies, small.
    shrinkWrap(true, false);
    ilImageRef color(colorImage ? materialisedCopy(colorImage.get()) : nullptr);
    ilImageRef stencil(stencilImage ? materialisedCopy(stencilImage.get()) : nullptr);
    // The constructor takes the offset truncated to integers; copyStateFrom then restores the
    // exact one. An offset of 3.7 goes in as 3 and ends as 3.7 again. The name is also replaced by
    // the source's, although a number has been used up.
    Layer* copy =
        new Layer(color.get(), stencil.get(), isMask, isStencil, flags, getOffsetX(), getOffsetY());
    if (attachedImage)
        copy->attachedImage = ilImageRef(ilDKMemoryImg::makeMemoryCopy(attachedImage.get()));
    copy->ensureStencil();
    copy->copyStateFrom(*this);
    // The main constructor gave the copy a handle of its own; it keeps it.
    copy->takeThumbnailFrom(*this, true);
    copy->marked = true;
    if (textObject)
        copy->textObject = ResourceRef<LayerTextObj>(new LayerTextObj(*textObject.get()));
    return copy;
}

void Layer::resetNameCounter() {
    nameCounter = 1;
}

int32_t Layer::peekNextHandle() {
    return nextHandle;
}

// ---------------------------------------------------------------------------
// Offsets and transforms

void Layer::normalizeOrigin() {
    bakeOffset();
}

int32_t Layer::getOffsetX() const {
    return int32_t(offsetX);
}

int32_t Layer::getOffsetY() const {
    return int32_t(offsetY);
}

void Layer::getOffset(float* x, float* y) const {
    *x = offsetX;
    *y = offsetY;
}

void Layer::getOffsetInt(int32_t* x, int32_t* y) const {
    *x = getOffsetX();
    *y = getOffsetY();
}

void Layer::setOffset(float x, float y) {
    // With scales of 1 the proxy formula in applyTransform reduces to the new position minus the
    // resample origin, whatever the pivot is.
    CanvasTransform identity;
    identity.reset();
    applyTransform(identity, x, y);
}

void Layer::applyTransform(CanvasTransform t, float x, float y) {
    // The mask is 0x47, so a layer whose only flag is 0x8 or 0x100 ignores the move entirely.
    if ((flags & LayerFlags::KeepsOffset) == 0)
        return;
    // The comparison must come before the assignment, or no change would ever be seen.
    if (x != offsetX || y != offsetY)
        markOwnerStencilDirty(true);
    offsetX = x;
    offsetY = y;
    if (proxyActive) {
        // The kept offset follows, so that ending proxy mode keeps the move.
        const LayerPivot p = getPivot();
        // Undoes the zoom about the pivot. An unfixed pivot already includes the new offset,
        // stored above: for content 100 wide starting at 0, x = 60, sx = 2 and resample origin 0,
        // the pivot is 110 and the kept offset is 110 + (60 - 110) / 2 = 85. The scales divide
        // here, so they must not be zero.
        savedOffsetX = p.x + (x - p.x - float(resampleOriginX)) / t.sx;
        savedOffsetY = p.y + (y - p.y - float(resampleOriginY)) / t.sy;
    }
    thumbnailDirty = true;
}

void Layer::applyTransformRecord(LayerPlacement record) {
    applyTransform(record.transform, record.x, record.y);
}

void Layer::bakeOffset() {
    if (offsetX == 0.0f && offsetY == 0.0f)
        return;
    shrinkWrap(true, false);
    forEachPixelImage([this](ilImage* image) {
        const ImageBox box = imageDataBounds(image);
        if (box.isEmpty())
            return;
        // Source and destination may overlap, so the pixels are read from a copy while the
        // original is cleared and rewritten.
        ilImageRef copy(materialisedCopy(image));
        // Without this the old pixels would remain wherever the moved content does not cover them.
        clearToFill(image, nullptr);
        // The sum is truncated, not the offset alone: offset 10.7 with a box starting at 128
        // writes to 138.
        image->copyRegionFrom(int32_t(offsetX + float(box.x)), int32_t(offsetY + float(box.y)), 0,
                              box.nx, box.ny, 1, copy.get(), box.x, box.y, 0, nullptr, true);
    });
    // The clearing can leave pages that hold nothing but the fill value; this drops those at the
    // border.
    shrinkWrap(true, false);
    offsetX = offsetY = 0;
}

void Layer::fillOutside(const ImageBox* keep) {
    forEachPixelImage([keep](ilImage* image) { clearToFill(image, keep); });
}

// The box is in the image's own pixels and leaves out the offset, which getPivot adds itself.
ImageBox* Layer::getBounds(ImageBox* out, int32_t) {
    *out = colorImage ? imageDataBounds(colorImage.get()) : ImageBox(0, 0, 0, 0, 0, 0);
    return out;
}

void Layer::endProxy() {
    // The guard matters: a second call would otherwise replace the real images with the empty
    // saved references.
    if (!proxyActive)
        return;
    offsetX = savedOffsetX;
    offsetY = savedOffsetY;
    resampleOriginX = resampleOriginY = 0;
    colorImage = savedColor;
    stencilImage = savedStencil;
    savedColor.reset();
    proxySourceColor.reset();
    savedStencil.reset();
    proxySourceStencil.reset();
    proxyActive = false;
}

void Layer::commitQuadTransform(ktQuad*, int32_t, int32_t, double, double) {}

void Layer::previewQuadTransform(ktQuad*, int32_t, int32_t, double, double) {}

void Layer::invertMask() {
    if (isPaintLayer() || !colorImage)
        return;
    ilImage* image = colorImage.get();
    // Only one-channel 8-bit coverage can be inverted byte by byte as below; other images are left
    // alone.
    if (image->getChannels() != 1 || image->getDataType() != DataType::UChar)
        return;
    const ImageBox box = imageDataBounds(image);
    if (!box.isEmpty()) {
        std::vector<uint8_t> row(size_t(box.nx));
        for (int32_t y = box.y; y < box.y + box.ny; ++y) {
            if (image->readRegion(box.x, y, 0, box.nx, 1, 1, row.data(), box.x, y, 0, box.nx, 1, 1,
                                  nullptr) != 0)
                return;
            for (uint8_t& v : row)
                v = uint8_t(255 - v);
            image->writeRegion(box.x, y, 0, box.nx, 1, 1, row.data(), box.x, y, 0, box.nx, 1, 1,
                               nullptr);
        }
    }
    // The area outside the data box shows the fill value, so it has to be inverted as well, even
    // when the box is empty. A fill of 255 becomes 0.
    PixelValue fill = image->getFillValue();
    fill.samples[0] = uint8_t(255 - fill.samples[0]);
    image->setFillValue(fill);
    markOwnerStencilDirty(true);
    thumbnailDirty = true;
}

void Layer::prepareImage(bool, bool) {}

void Layer::dump() {
    oxrPrintf("Layer(%d) \"%s\" %s flags 0x%x offset (%g, %g) opacity %g%s\n", handle, name,
              isMask ? "mask" : (isStencil ? "stencil" : "paint"), flags, double(offsetX),
              double(offsetY), double(opacity), visible ? "" : " hidden");
}

// ---------------------------------------------------------------------------
// Accessors

void Layer::setFlag(uint32_t bits, bool on) {
    flags = on ? (flags | bits) : (flags & ~bits);
}

void Layer::setColorLabel(int32_t label) {
    if (label >= 0 && label <= 7)
        colorLabel = label;
}

void Layer::setOpacity(float value) {
    // A stencil layer's opacity affects how strongly it covers its owner, so the mark goes to the
    // owner there.
    if (value != opacity)
        markOwnerStencilDirty(true);
    opacity = value;
}

void Layer::setName(const char* text) {
    if (!text)
        text = "__NULL LAYER NAME__";
    std::strncpy(name, text, sizeof name - 1);
    // strncpy adds no terminator when the text fills the space it is given.
    name[sizeof name - 1] = '\0';
}

// Not a plain getter: while the pivot is not fixed, it tightens the data bounds and rewrites the
// stored pivot. A box starting at 10 and 5 wide with offset 2.5 gives 2 + 10 + 2.5 = 14.5.
LayerPivot Layer::getPivot() {
    if (!pivotFixed) {
        shrinkWrap(false, false);
        ImageBox box;
        getBounds(&box);
        pivotX = float(box.nx / 2 + box.x) + offsetX;
        pivotY = float(box.ny / 2 + box.y) + offsetY;
    }
    return LayerPivot{pivotX, pivotY, pivotFixed};
}

void Layer::setTextObject(LayerTextObj* object) {
    if (!object || object == textObject.get())
        return;
    textObject = ResourceRef<LayerTextObj>(object);
}

// ---------------------------------------------------------------------------
// Images

void Layer::setColorImage(ilImage* image) {
    if (image != colorImage.get())
        colorImage = ilImageRef(image);
}

void Layer::setAttachedImage(ilImage* image) {
    if (image != attachedImage.get())
        attachedImage = ilImageRef(image);
}

void Layer::setStencilImage(ilImage* image) {
    // An image of several channels leaves the current stencil in place. Null passes this test,
    // prints the message below, and ends with a new open stencil from ensureStencil.
    if (image && image->getChannels() != 1) {
        ensureStencil();
        return;
    }
    if (!image || !isSmartImage(image))
        oxrPrintf("New Stencil must be smart!\n");
    stencilImage = ilImageRef(image);
    ensureStencil();
}

void Layer::ensureStencil() {
    if (!stencilImage)
        resetStencil();
}

void Layer::resetStencil() {
    const PixelValue& open = openStencilValue();
    // An existing stencil is opened in place, so a clone sharing the image sees the change too.
    if (stencilImage) {
        ilImage* image = stencilImage.get();
        image->setFillValue(open);
        const ImageBox box = imageDataBounds(image);
        if (!box.isEmpty())
            image->fillRegion(box.x, box.y, box.z, box.nx, box.ny, box.nz, open.samples, nullptr,
                              nullptr);
        return;
    }
    stencilImage = ilImageRef(new ilSmartImage(open));
}

PaintOps* Layer::getPaintOps() {
    if (paintOps) {
        // setColorImage and endProxy replace the colour image without telling the PaintOps, so the
        // target is checked on each request.
        if (paintOps->getTarget() != colorImage.get())
            paintOps->setTarget(colorImage.get(), false, false);
    } else {
        paintOps = ResourceRef<PaintOps>(new PaintOps(colorImage.get(), 1));
    }
    return paintOps.get();
}

void Layer::shrinkWrap(bool quick, bool force) {
    forEachPixelImage([quick, force](ilImage* image) {
        ilSmartImage* smart = asSmartImage(image);
        if (!smart)
            return;
        if (quick)
            smart->trimEmptyPages();
        else
            smart->shrinkWrap(force);
    });
}

// The walk starts at the layer itself and passes over masks and stencils alike: from a mask above
// a stencil above a paint layer, it reaches the paint layer.
Layer* Layer::findOwner() {
    Layer* layer = this;
    while (layer && (layer->isMask || layer->isStencil))
        layer = layer->below;
    return layer;
}

// Unlike findOwner, this answers a stencil layer with itself and does not return null.
Layer* Layer::ownerOrSelf() {
    if (!isMask)
        return this;
    for (Layer* layer = below; layer; layer = layer->below)
        if (layer->isPaintLayer())
            return layer;
    return this;
}

// The search starts one layer up, so this layer's own visibility plays no part. Stencil layers are
// still returned when masks are skipped.
Layer* Layer::nextShownAbove(bool skipMasks) {
    for (Layer* layer = above; layer; layer = layer->above)
        if (layer->visible && !(skipMasks && layer->isMask))
            return layer;
    return nullptr;
}

// The combined stencil is kept on the paint layer, so a change to a stencil layer has to be
// recorded there. The walk follows the below links, so the layer must already be in its list for
// the mark to arrive.
void Layer::markOwnerStencilDirty(bool value) {
    if (isStencil) {
        if (Layer* owner = findOwner())
            owner->combinedStencilDirty = value;
        return;
    }
    combinedStencilDirty = value;
}
