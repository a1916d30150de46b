/*
 * Converts between a live layer stack and the document that file readers and writers work with.
 * `fromStack` copies the layers from the bottom up, with their pixels, and adds the flattened
 * picture, either as pixels or as rows read on demand; `fromImage` makes a one-layer document of a
 * single image. `replaceLayers` goes the other way: it builds all the new layers apart from the
 * stack, and only when each has succeeded swaps them for the old ones. Document pixels are placed
 * from the canvas corner and stack pixels from the stack origin, so the canvas position is
 * subtracted on the way out and added on the way in.
 */
#include "Application/FileIO/ktStackDocument.h"

#include "Application/FileIO/ktDocumentPages.h"
#include "Application/FileIO/ktLayeredDocument.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace ktStackDocument {

namespace {

// Layer coordinates beyond this many pixels from the stack origin are
// refused: the stack adds offsets, origins and margins in 32-bit integers.
constexpr int64_t kFarthest = int64_t(1) << 29;

bool keepsOffset(uint32_t flags) {
    return (flags & LayerFlags::KeepsOffset) != 0;
}

// The order of the tests decides: a mask or stencil that also carries a text object is reported as
// mask or stencil.
ktLayerKind kindOf(const Layer& layer) {
    if (layer.isMask)
        return ktLayerKind::Mask;
    if (layer.isStencil)
        return ktLayerKind::Stencil;
    return layer.textObject ? ktLayerKind::Text : ktLayerKind::Paint;
}

ktDocumentText textOf(const LayerTextObj& object) {
    ktDocumentText text;
    // A negative run count gives no runs, here and in the loop below.
    text.runs.resize(size_t(std::max(object.runCount, 0)));
    for (int32_t i = 0; i < object.runCount; ++i) {
        ktDocumentTextRun& run = text.runs[size_t(i)];
        if (const char* t = object.getText(i))
            run.text = t;
        if (const TextRunStyle* s = object.getRunStyle(i)) {
            // The length is bounded, so a name that fills its buffer without a terminator is not
            // read past 99 characters.
            run.style.fontName = ktString::CString(s->fontName, uint32_t(strnlen(s->fontName, 99)));
            run.style.size = s->size;
            run.style.color = s->color;
            run.style.bold = s->bold;
            run.style.italic = s->italic;
            run.style.underline = s->underline;
            run.style.strikeOut = s->strikeOut;
            run.style.charset = s->charset;
        }
    }
    text.positionX = object.positionX;
    text.positionY = object.positionY;
    text.rotation = object.rotation;
    text.scaleX = object.scaleX;
    text.scaleY = object.scaleY;
    text.pixelOffsetX = object.pixelOffsetX;
    text.pixelOffsetY = object.pixelOffsetY;
    return text;
}

// Null when memory runs out.
LayerTextObj* makeTextObject(const ktDocumentText& text) {
    std::vector<char*> texts;
    std::vector<TextRunStyle> styles(text.runs.size());
    for (size_t i = 0; i < text.runs.size(); ++i) {
        const ktDocumentTextRun& run = text.runs[i];
        // The pointers borrow the strings of `text`, which must stay alive and unchanged until the
        // constructor below returns.
        texts.push_back(const_cast<char*>(run.text.asChar()));
        TextRunStyle& s = styles[i];
        std::strncpy(s.fontName, run.style.fontName.asChar(), sizeof s.fontName - 1);
        // strncpy writes no terminator when the name fills the buffer; a longer name is cut to
        // fit.
        s.fontName[sizeof s.fontName - 1] = '\0';
        s.size = run.style.size;
        s.color = run.style.color;
        s.bold = run.style.bold;
        s.italic = run.style.italic;
        s.underline = run.style.underline;
        s.strikeOut = run.style.strikeOut;
        s.charset = run.style.charset;
    }
    const float position[2] = {text.positionX, text.positionY};
    const int32_t count = int32_t(texts.size());
    auto* object = new LayerTextObj(texts.data(), styles.data(), count, text.scaleX, text.scaleY,
                                    text.rotation, position);
    // A run count other than the one asked for is how a failed construction shows; the partial
    // object is deleted here because no layer owns it yet.
    if (object->runCount != count) {
        delete object;
        return nullptr;
    }
    object->setPixelOffset(text.pixelOffsetX, text.pixelOffsetY);
    return object;
}

// Every channel has to be zero, not only the alpha: a fill with colour and no alpha counts as not
// transparent.
bool isTransparent(const PixelValue& fill) {
    for (int32_t c = 0; c < fill.channels; ++c)
        if (fill.getChannel(c) != 0.0)
            return false;
    return true;
}

// The layer's pixels: its data box, grown over the canvas (in layer
// coordinates) when what lies outside the box is not transparent. The
// image's x and y stay in layer coordinates.
bool readPixels(ilImage* image, const ImageBox& canvasInLayer, ktDocumentImage& out,
                ktString::CString& error) {
    out = ktDocumentImage();
    image->validate();
    const int32_t channels = image->getChannels();
    if (image->getDataType() != DataType::UChar || (channels != 1 && channels != 4) ||
        image->getSizeZ() != 1) {
        error = "a layer holds pixels that no file can keep (8-bit samples in 1 or 4 channels "
                "are needed)";
        return false;
    }
    ImageBox box = imageDataBounds(image);
    // With a fill that shows, the canvas area outside the data box is part of the picture too, and
    // a file can only keep it as real pixels.
    if (!isTransparent(image->getFillValue()))
        box.unite(box, canvasInLayer);
    // Nothing painted is a success: `out` stays empty and the layer is kept without pixels.
    if (box.isEmpty())
        return true;
    if (!out.allocate(box.nx, box.ny, channels, error))
        return false;
    if (image->readRegion(box.x, box.y, 0, box.nx, box.ny, 1, out.pixels.data(), box.x, box.y, 0,
                          box.nx, box.ny, 1, nullptr) != 0) {
        error = "the pixels of a layer cannot be read";
        return false;
    }
    out.x = box.x;
    out.y = box.y;
    return true;
}

// Every flag bit but the one that asks for the paper: all layers that
// contribute, over transparency.
constexpr int32_t kAllLayersWithoutPaper = int32_t(~0x8000u);

// The image a layer of this kind holds: one coverage channel for masks and
// stencils (a colour image gives its alpha), four for the others (grey g
// becomes opaque g, g, g).
ktDocumentImage pixelsForKind(const ktDocumentImage& image, bool coverage) {
    if (!coverage)
        return image.toFourChannels();
    if (image.channels == 1)
        return image;
    ktDocumentImage out;
    out.x = image.x;
    out.y = image.y;
    out.width = image.width;
    out.height = image.height;
    out.channels = 1;
    const size_t count = size_t(image.width) * size_t(image.height);
    out.pixels.resize(count);
    // Four samples a pixel with the alpha last: the coverage of pixel 2 comes from byte 11.
    for (size_t i = 0; i < count; ++i)
        out.pixels[i] = image.pixels[i * 4 + 3];
    return out;
}

// The 64-bit arguments let the sum be formed without overflow, before anything is narrowed to 32
// bits. The end may touch the limit: 100 pixels starting at 2^29 - 100 pass, 101 do not.
bool beyondReach(int64_t position, int64_t extent) {
    return position < -kFarthest || position + extent > kFarthest;
}

// One layer of the document, not in any stack yet, with one reference for
// the caller; null with a message.
Layer* buildLayer(const ktDocumentLayer& d, const Canvas& canvas, ktString::CString& error) {
    const bool mask = d.kind == ktLayerKind::Mask;
    const bool stencil = d.kind == ktLayerKind::Stencil;
    // Finiteness is tested first because a NaN compares false with everything and would slip past
    // the two range tests into the integer conversion below.
    if (!std::isfinite(d.offsetX) || !std::isfinite(d.offsetY) ||
        std::fabs(d.offsetX) > float(kFarthest) || std::fabs(d.offsetY) > float(kFarthest)) {
        error.format("the layer \"%s\" lies too far from the canvas", d.name.asChar());
        return nullptr;
    }
    // Layers that keep no offset hold their pixels where they show.
    const bool keeps = keepsOffset(d.flags);
    // The fraction is cut towards zero, so -2.7 shifts by -2. A layer that keeps its offset gets
    // it whole through `setOffset` instead, and its pixels are not shifted.
    const int64_t shiftX = keeps ? 0 : int64_t(std::trunc(d.offsetX));
    const int64_t shiftY = keeps ? 0 : int64_t(std::trunc(d.offsetY));
    // The document's pixels are used where they lie when they already have
    // the channels the layer needs: pages of the right kind become the
    // layer's own (shared, not copied).
    const bool coverage = mask || stencil;
    const ktDocumentPages* pages =
        d.pages && d.pages->channels() == (coverage ? 1 : 4) ? d.pages.get() : nullptr;
    // Pages with the wrong number of channels are first unpacked into a plain image, which then
    // takes the same conversion as `d.image`.
    ktDocumentImage fromPages;
    if (d.pages && !pages && !d.pages->toImage(fromPages, error))
        return nullptr;
    const ktDocumentImage& stored = d.pages && !pages ? fromPages : d.image;
    const bool asStored = stored.channels == (coverage ? 1 : 4);
    ktDocumentImage converted;
    if (!pages && !asStored)
        converted = pixelsForKind(stored, coverage);
    // A reference to whichever image has the right channels, so that nothing is copied when no
    // conversion is needed. When pages are used directly, this image is not read.
    const ktDocumentImage& pixels = asStored ? stored : converted;
    const int64_t storedX = pages ? pages->x() : pixels.x;
    const int64_t storedY = pages ? pages->y() : pixels.y;
    const int32_t width = pages ? pages->width() : pixels.width;
    const int32_t height = pages ? pages->height() : pixels.height;
    const bool hasPixels = pages || !pixels.isEmpty();
    // From canvas corner to stack origin: with the canvas at 100, pixels stored at 5 and an offset
    // of 20.7 that the layer does not keep, x is 5 + 100 + 20 = 125.
    const int64_t x = storedX + canvas.x + shiftX;
    const int64_t y = storedY + canvas.y + shiftY;
    if (hasPixels && (beyondReach(x, width) || beyondReach(y, height))) {
        error.format("the layer \"%s\" lies too far from the canvas", d.name.asChar());
        return nullptr;
    }

    // Pages where the layer shows them are the layer's image; elsewhere
    // they are copied to the layer's place.
    const bool sharePages = pages && x == storedX && y == storedY;
    ilImageRef color(sharePages
                         ? pages->shareImage()
                         : ilImageRef(new ilSmartImage(coverage ? zeroPixelGrey : zeroPixelRGBA)));
    if (!color) {
        error.format("not enough memory for the pixels of the layer \"%s\"", d.name.asChar());
        return nullptr;
    }
    // `held` releases the layer on each early return below, so a failure leaves nothing behind.
    ResourceRef<Layer> held(new Layer(color.get(), nullptr, mask, stencil, d.flags, 0, 0));
    Layer* layer = held.get();
    if (!d.name.isEmpty())
        layer->setName(d.name.asChar());
    layer->opacity = d.opacity;
    layer->blendMode = d.blendMode;
    layer->visible = d.visible;
    layer->locked = d.locked;
    layer->preserveTransparency = d.preserveTransparency;
    layer->setColorLabel(d.colorLabel);
    layer->overlayColor = d.overlayColor;
    layer->overlayOpacity = d.overlayOpacity;
    if (keeps)
        layer->setOffset(d.offsetX, d.offsetY);
    // The copy is assigned inside the test: a note that is not empty but yields null means that
    // memory ran out.
    if (!d.note.isEmpty() && !(layer->note = d.note.copyToMalloc())) {
        error = "not enough memory for a layer's note";
        return nullptr;
    }
    if (d.text) {
        LayerTextObj* object = makeTextObject(*d.text);
        if (!object) {
            error = "not enough memory for a layer's text";
            return nullptr;
        }
        layer->setTextObject(object);
    }
    // Shared pages and layers without pixels need no writing. Otherwise the pixels go into
    // `color`, from pages or from the plain buffer, and both calls answer 0 on success. Narrowing
    // x and y loses nothing, as `beyondReach` has bounded them.
    const bool written =
        sharePages || !hasPixels ||
        (pages ? color->copyRegion(int32_t(x), int32_t(y), 0, width, height, 1, pages->image(),
                                   int32_t(storedX), int32_t(storedY), 0, nullptr, true)
               : color->writeRegion(int32_t(x), int32_t(y), 0, width, height, 1,
                                    const_cast<uint8_t*>(pixels.pixels.data()), int32_t(x),
                                    int32_t(y), 0, width, height, 1, nullptr)) == 0;
    if (!written) {
        error.format("not enough memory for the pixels of the layer \"%s\"", d.name.asChar());
        return nullptr;
    }
    // The caller's reference.
    layer->ref();
    return layer;
}

} // namespace

LayerStack* resolve(int32_t stackHandle) {
    // The address is that of the parameter, a local copy, so the caller's handle cannot change.
    return paintCoreContext().resolveStack(&stackHandle);
}

// A stack without canvas bounds takes the fallback size and leaves the position at the default of
// `Canvas`.
Canvas canvasOf(LayerStack& stack, int32_t fallbackWidth, int32_t fallbackHeight) {
    const ImageBox bounds = stack.getCanvasBounds();
    Canvas canvas;
    if (bounds.isEmpty()) {
        canvas.width = fallbackWidth;
        canvas.height = fallbackHeight;
        return canvas;
    }
    canvas.x = bounds.x;
    canvas.y = bounds.y;
    canvas.width = bounds.nx;
    canvas.height = bounds.ny;
    return canvas;
}

namespace {

/// The stack's picture over the canvas, made once: a sparse image whose
/// empty pages hold no memory, read a band of rows at a time.
class StackCompositeRows final : public ktDocumentRows {
public:
    StackCompositeRows(ilImageRef flat, const Canvas& canvas)
        : flat_(std::move(flat)), canvas_(canvas) {}

    // Rows count from the top of the canvas, not from the stack origin. `out` needs room for
    // `count` full canvas rows, packed without gaps.
    bool readRows(int32_t first, int32_t count, uint8_t* out) const override {
        if (first < 0 || count < 0 || first + count > canvas_.height)
            return false;
        const int32_t y = canvas_.y + first;
        return flat_->readRegion(canvas_.x, y, 0, canvas_.width, count, 1, out, canvas_.x, y, 0,
                                 canvas_.width, count, 1, nullptr) == 0;
    }

private:
    // A reference of its own, so the rows can still be read after `fromStack` has returned and the
    // document has moved on to a writer.
    ilImageRef flat_;
    Canvas canvas_;
};

// The result is null when flattening made no image; both callers test for that.
ilImageRef stackPicture(LayerStack& stack) {
    ilImageRef flat;
    stack.flattenLayers(flat, kAllLayersWithoutPaper);
    return flat;
}

} // namespace

// Returns false for an empty canvas, a picture that could not be made or a failed read. `pixels`
// must hold the whole canvas; `composite` gives it four channels a pixel.
bool compositeInto(LayerStack& stack, const Canvas& canvas, uint8_t* pixels) {
    if (canvas.width <= 0 || canvas.height <= 0)
        return false;
    const ilImageRef flat = stackPicture(stack);
    return flat && StackCompositeRows(flat, canvas).readRows(0, canvas.height, pixels);
}

ktDocumentImage composite(LayerStack& stack, const Canvas& canvas) {
    ktDocumentImage out;
    // The allocation's message is dropped because failure is told by an empty image, for which
    // `fromStack` sets a message of its own.
    ktString::CString ignored;
    if (!out.allocate(canvas.width, canvas.height, 4, ignored) || out.isEmpty())
        return ktDocumentImage();
    if (!compositeInto(stack, canvas, out.pixels.data()))
        return ktDocumentImage();
    return out;
}

bool fromStack(LayerStack& stack, const Canvas& canvas, const ImageFileInfo* info,
               ktLayeredDocument& document, ktString::CString& error, CompositeForm form) {
    // Everything is gathered in a local document and moved over at the very end, so on failure the
    // caller's document is unchanged.
    ktLayeredDocument out;
    out.width = canvas.width;
    out.height = canvas.height;
    out.background = stack.getBackgroundColor();
    if (const char* note = stack.getNote())
        out.note = note;
    if (info)
        out.info = *info;
    try {
        int32_t index = 0;
        // From the bottom layer up, so the index of a layer in the document is its height in the
        // stack; `replaceLayers` relies on this order for the current layer.
        for (Layer* l = stack.bottomLayer; l; l = l->above, ++index) {
            if (l == stack.currentLayer)
                out.currentLayer = index;
            ktDocumentLayer d;
            d.name = ktString::CString(l->name, uint32_t(strnlen(l->name, sizeof l->name)));
            d.opacity = l->opacity;
            d.blendMode = l->getBlendMode();
            d.visible = l->visible;
            d.locked = l->locked;
            d.preserveTransparency = l->preserveTransparency;
            d.kind = kindOf(*l);
            d.flags = l->getFlags();
            d.colorLabel = l->getColorLabel();
            d.offsetX = l->offsetX;
            d.offsetY = l->offsetY;
            d.overlayColor = l->getOverlayColor();
            d.overlayOpacity = l->overlayOpacity;
            if (l->note)
                d.note = l->note;
            if (l->textObject)
                d.text = textOf(*l->textObject.get());
            int32_t ox = 0, oy = 0;
            // A layer without an image still goes into the document, with its properties and no
            // pixels.
            if (ilImage* image = stack.getLayerImage(&ox, &oy, l->handle)) {
                // The canvas seen from the layer: with the canvas at 0 and the layer's image
                // shifted by 30, it starts at -30 in layer coordinates.
                const ImageBox canvasInLayer(canvas.x - ox, canvas.y - oy, 0, canvas.width,
                                             canvas.height, 1);
                if (!readPixels(image, canvasInLayer, d.image, error))
                    return false;
                // Files place pixels from the canvas corner.
                d.image.x -= canvas.x;
                d.image.y -= canvas.y;
            }
            out.layers.push_back(std::move(d));
        }
        if (form == CompositeForm::Pixels) {
            out.composite = composite(stack, canvas);
        } else if (canvas.width > 0 && canvas.height > 0) {
            if (ilImageRef flat = stackPicture(stack))
                out.compositeRows = std::make_shared<StackCompositeRows>(std::move(flat), canvas);
        }
    } catch (const std::bad_alloc&) {
        error = "not enough memory to gather the layers";
        return false;
    }
    // An empty canvas may go without a picture; for any other size, having neither pixels nor rows
    // means the flattening failed.
    if (out.composite.isEmpty() && !out.compositeRows && out.width > 0 && out.height > 0) {
        error = "not enough memory for the picture of the canvas";
        return false;
    }
    document = std::move(out);
    return true;
}

bool fromImage(ilImage* image, const ImageFileInfo* info, ktLayeredDocument& document,
               ktString::CString& error) {
    ktLayeredDocument out;
    if (info)
        out.info = *info;
    try {
        image->validate();
        const ImageBox whole(0, 0, 0, image->getWidth(), image->getHeight(), 1);
        ktDocumentLayer layer;
        if (!readPixels(image, whole, layer.image, error))
            return false;
        // The document takes the full size of the image, while the layer's pixels may cover only
        // the part that holds data.
        out.width = whole.nx;
        out.height = whole.ny;
        out.currentLayer = 0;
        out.layers.push_back(std::move(layer));
        out.composite = out.flatten();
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the picture";
        return false;
    }
    document = std::move(out);
    return true;
}

bool replaceLayers(LayerStack& stack, const ktLayeredDocument& document, ktString::CString& error) {
    // The stack keeps the canvas it has; the document's size counts only when the stack has none.
    const Canvas canvas = canvasOf(stack, document.width, document.height);
    std::vector<Layer*> built;
    // Used on both ways out, a null layer and a thrown bad_alloc. The layers built so far are in
    // no stack, so the references held here must be dropped.
    auto releaseBuilt = [&built] {
        for (Layer* layer : built)
            layer->unref();
    };
    try {
        // With the room reserved, the `push_back` below cannot throw while a finished layer is not
        // yet in the list and would be lost.
        built.reserve(document.layers.size());
        for (const ktDocumentLayer& d : document.layers) {
            Layer* layer = buildLayer(d, canvas, error);
            if (!layer) {
                releaseBuilt();
                return false;
            }
            built.push_back(layer);
        }
    } catch (const std::bad_alloc&) {
        releaseBuilt();
        error = "not enough memory for the layers";
        return false;
    }

    // Nothing below can fail. The paint chain goes first: its stages hold
    // no reference on the images of the layers that go.
    stack.maskingOps.reset();
    stack.paintOps.reset();
    stack.layerOps.reset();
    std::vector<Layer*> old;
    old.reserve(size_t(std::max(stack.getLayerCount(), 0)));
    // The loop ends because unlinking moves `bottomLayer` on. The unlinked layers are kept in
    // `old` and not released yet, as `currentLayer` and the cached composites are still to be
    // changed.
    while (Layer* layer = stack.bottomLayer) {
        stack.unlinkLayer(layer);
        old.push_back(layer);
    }
    for (Layer* layer : built)
        stack.insertLayerAfter(layer, false, stack.getLayerCount());
    const int32_t current = document.currentLayer;
    // A current layer outside the document's list, such as a negative index, falls back to the top
    // layer.
    stack.currentLayer =
        current >= 0 && size_t(current) < built.size() ? built[size_t(current)] : stack.topLayer;
    stack.clearCachedCurrentPosition();
    stack.setNote(document.note.isEmpty() ? nullptr : document.note.asChar());
    stack.backgroundColor = document.background;
    stack.compositeCache.clear();
    stack.cachedComposite.reset();
    stack.belowComposite.reset();
    stack.aboveComposite.reset();
    // Released only now that `currentLayer` names a new layer and the cached composites are gone.
    for (Layer* layer : old)
        layer->unref();
    // The paint mask and the chain follow the new current layer.
    stack.updatePaintMask();
    return true;
}

} // namespace ktStackDocument
