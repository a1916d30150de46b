// What a layer contributes to the canvas (its effective image), the
// combined stencil of a paint layer, the paint mask of the mask layers above
// it, and the operations that bake a stencil or an opacity into the pixels.
#include "Components/PaintCore/Layers/Layer.h"

#include "Components/PaintCore/Layers/LayerPaintingPrivate.h"
#include "Components/PaintCore/Layers/LayerStackPrivate.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Pixel/FloatRounding.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

using namespace layerpaint;

PixelLayout* layerpaint::oneToFourLayout() {
    static const int32_t repeated[4] = {0, 0, 0, 0};
    static PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 4, repeated);
    return &layout;
}

namespace {

// Below this opacity a layer is drawn translucent.
constexpr float kOpaque = 0.998f;

// The packed stencil overlay: red 255, green 255, blue 0, alpha 255.
constexpr uint32_t kStencilOverlay = 0xff00ffffu;

uint8_t opacityByte(float opacity) {
    return uint8_t(Pixel::roundHalfAway(opacity * 255.0f));
}

ImageBox boundsOf(ilImage* image) {
    return image ? imageDataBounds(image) : ImageBox(0, 0, 0, 0, 0, 0);
}

bool hasData(ilImage* image) {
    return image && !imageDataBounds(image).isEmpty();
}

// Scales every channel of the box by the opacity.
void multiplyByOpacity(PaintOps* ops, const ImageBox& box, float opacity) {
    setMultiply(ops);
    fillBox(ops, box, grey4(opacityByte(opacity)));
}

// What the render step draws: a colour or coverage image with its opacity,
// kind, overlay colour, display opacity and a stencil to multiply it by.
struct RenderSource {
    ilImage* image;
    ilImage* stencil;
    float opacity;
    bool isMask;
    bool isStencil;
    ktColor overlay;
    float displayOpacity;
};

// Draws the source into the target over the box (the source's data box
// without one): a paint layer is copied, a mask or stencil layer becomes its
// overlay colour scaled by its coverage; then the opacity, the display
// opacity and the stencil scale the result.
void renderStep(const ImageBox* box, PaintOps* target, const RenderSource& s) {
    const ImageBox b = box ? *box : boundsOf(s.image);
    setCopy(target);
    PixelLayout* layout = nullptr;
    float opacity = s.opacity;
    if (s.isMask) {
        fillBox(target, b, s.overlay.toRGBA32());
        setMultiply(target);
        layout = oneToFourLayout();
    }
    if (s.isStencil) {
        fillBox(target, b, kStencilOverlay);
        opacity = 0.5f;
        setMultiply(target);
        layout = oneToFourLayout();
    }
    if (s.image)
        copyBox(target, s.image, b, layout);
    if (opacity < kOpaque)
        multiplyByOpacity(target, b, opacity);
    if (s.displayOpacity < kOpaque)
        multiplyByOpacity(target, b, s.displayOpacity);
    if (s.stencil) {
        const ImageBox x = ImageBox::intersect(boundsOf(s.stencil), b);
        if (!x.isEmpty()) {
            setMultiply(target);
            copyBox(target, s.stencil, x, oneToFourLayout());
        }
    }
}

// A new smart image of the fill value with a PaintOps on it, both held.
struct PaintedImage {
    explicit PaintedImage(const PixelValue& fill)
        : image(new ilSmartImage(fill)), ops(new PaintOps(image.get(), 1)) {}
    ilSmartImage* smart() const { return static_cast<ilSmartImage*>(image.get()); }

    ilImageRef image;
    ResourceRef<PaintOps> ops;
};

PixelValue greyValue(uint8_t v) {
    return PixelValue(DataType::UChar, 1, &v);
}

// The fill of a coverage union: the accumulated fill a united with the fill
// q of one more coverage image, q + (255 - q) a / 255.
void uniteFill(ilImage* accumulated, ilImage* added) {
    const double q = added->getFillValue().getChannel(0);
    const double a = accumulated->getFillValue().getChannel(0);
    PixelValue fill(DataType::UChar, 1);
    fill.setChannel(q + (255.0 - q) * a / 255.0, 0);
    accumulated->setFillValue(fill);
}

// Brings a mask or stencil layer's coverage up to date for a reader of the
// coverage itself (a shape layer draws its shapes), without rendering its
// overlay: that would be a whole canvas of four channels, thrown away. The
// scratch is released as a render would have replaced it.
void prepareCoverage(Layer* layer) {
    Layer::effectiveScratch.reset();
    layer->prepareImage(false, true);
}

} // namespace

// ---------------------------------------------------------------------------
// Effective image

float Layer::displayOpacity() const {
    return isPaintLayer() ? 1.0f : overlayOpacity;
}

void Layer::multiplyByCombinedStencil(const ImageBox* box, PaintOps* target) {
    if (!combinedStencil)
        return;
    ImageBox bounds;
    if (box)
        bounds = *box;
    else
        getBounds(&bounds);
    const ImageBox x = ImageBox::intersect(boundsOf(combinedStencil.get()), bounds);
    if (x.isEmpty())
        return;
    setMultiply(target);
    copyBox(target, combinedStencil.get(), x, oneToFourLayout());
}

void Layer::renderDisplayImage(const ImageBox* box) {
    renderEffective(box, stencilImage.get(), false);
}

ilImage* Layer::renderWithStencil(const ImageBox* box, ilImage* stencil) {
    renderEffective(box, stencil, true);
    return effectiveScratch.get();
}

void Layer::renderEffective(const ImageBox* box, ilImage* stencil, bool rebuildBeforeMultiply) {
    // The stencil may be the scratch a caller was handed earlier: it is held
    // while the scratch is replaced.
    ilImageRef heldStencil(stencil);
    PaintedImage scratch(zeroPixelRGBA);
    effectiveScratch = scratch.image;
    prepareImage(false, true);
    renderStep(
        box, scratch.ops.get(),
        {colorImage.get(), stencil, opacity, isMask, isStencil, overlayColor, displayOpacity()});
    if (rebuildBeforeMultiply) {
        rebuildCombinedStencil();
        // Bringing the stencil layers' coverage up to date lets the scratch
        // go; this render is still the one the caller is handed.
        effectiveScratch = scratch.image;
    }
    multiplyByCombinedStencil(box, scratch.ops.get());
}

ilImage* Layer::getEffectiveImage(const ImageBox* box, bool first, bool second) {
    if (isPaintLayer()) {
        rebuildCombinedStencil();
        if (opacity >= kOpaque && !hasData(stencilImage.get()) && !hasData(combinedStencil.get())) {
            effectiveScratch.reset();
            prepareImage(first, second);
            return colorImage.get();
        }
    }
    renderDisplayImage(box);
    return effectiveScratch.get();
}

ilImage* Layer::getBlendSource(const ImageBox* box, int* sourceOpacity) {
    *sourceOpacity = 255;
    if (isPaintLayer() && opacity < kOpaque && colorImage && colorImage->getChannels() == 4) {
        rebuildCombinedStencil();
        if (!hasData(stencilImage.get()) && !hasData(combinedStencil.get())) {
            effectiveScratch.reset();
            prepareImage(false, true);
            *sourceOpacity = opacityByte(opacity);
            return colorImage.get();
        }
    }
    return getEffectiveImage(box, false, true);
}

void Layer::renderInto(const ImageBox* box, PaintOps* target) {
    if (!target || !target->getTarget())
        return;
    ilImageRef own(new ilSmartImage(target->getTarget()));
    rebuildCombinedStencil();
    renderStep(
        box, target,
        {own.get(), stencilImage.get(), opacity, false, false, overlayColor, displayOpacity()});
    multiplyByCombinedStencil(box, target);
}

// ---------------------------------------------------------------------------
// Combined stencil and paint mask

void Layer::rebuildCombinedStencil() {
    Layer* owner = findOwner();
    if (!owner || !owner->combinedStencilDirty)
        return;
    // The stencil layers act on the owner: its run of attached layers is
    // walked (for a paint layer, the layers above it).
    Layer* first = owner->above;
    while (first && first->isMask)
        first = first->above;

    ilImageRef result;
    if (first && first->isStencil) {
        PaintedImage a(zeroPixelGrey);
        PaintedImage t(zeroPixelGrey);
        setCopy(a.ops.get());
        setCopy(t.ops.get());
        ImageBox ownerBounds;
        owner->getBounds(&ownerBounds);
        fillBox(a.ops.get(), ownerBounds, 0);

        for (Layer* n = first; n && (n->isMask || n->isStencil); n = n->above) {
            if (!n->isStencil || !opaqueEnough(n->opacity) || !n->visible || !n->stencilEnabled)
                continue;
            prepareCoverage(n);
            n->shrinkWrap(false, false);
            ImageBox g;
            n->getBounds(&g);
            ilImage* coverage = n->colorImage.get();
            if (!coverage)
                continue;
            uniteFill(a.image.get(), coverage);
            // The stencil's pixels in the owner's coordinates.
            const int32_t x = g.x + n->getOffsetX() - owner->getOffsetX();
            const int32_t y = g.y + n->getOffsetY() - owner->getOffsetY();
            if (n->opacity < kOpaque) {
                setCopy(t.ops.get());
                copyBoxTo(t.ops.get(), x, y, coverage, g);
                multiplyByOpacity(t.ops.get(), ImageBox(x, y, 0, g.nx, g.ny, 1), n->opacity);
                copyBox(a.ops.get(), t.image.get(), ImageBox(x, y, 0, g.nx, g.ny, 1));
            } else {
                copyBoxTo(a.ops.get(), x, y, coverage, g);
            }
            setOver(a.ops.get());
        }

        ilSmartImage* smart = a.smart();
        smart->shrinkWrap(false);
        // Nothing covered: no combined stencil (an empty box would grow
        // into whole pages).
        if (!imageDataBounds(smart).isEmpty())
            smart->growDataBounds(1);
        smart->setFillValue(greyValue(255));
        setInvert(a.ops.get());
        fillBox(a.ops.get(), imageDataBounds(smart), 0xffffffffu);
        smart->shrinkWrap(false);
        if (!imageDataBounds(smart).isEmpty())
            result = a.image;
    }
    owner->combinedStencil = result;
    owner->combinedStencilDirty = false;
}

void Layer::buildPaintMask(ilImageRef& out, const ImageBox& box, bool useSelf) {
    out.reset();
    if (isMask && !useSelf)
        return;
    Layer* first = this;
    if (!useSelf) {
        first = above;
        while (first && first->isStencil)
            first = first->above;
    }
    if (!first || !first->isMask)
        return;

    PaintedImage a(zeroPixelGrey);
    PaintedImage t(zeroPixelGrey);
    setCopy(a.ops.get());
    setCopy(t.ops.get());
    bool drawn = false;
    for (Layer* n = first; n && (n->isMask || n->isStencil); n = n->above) {
        if (!n->isMask || !opaqueEnough(n->opacity) || !n->maskShown)
            continue;
        prepareCoverage(n);
        n->shrinkWrap(false, false);
        ilImage* coverage = n->colorImage.get();
        if (!coverage)
            continue;
        uniteFill(a.image.get(), coverage);
        // The whole box is drawn, so that a fill value reaches every pixel
        // of it; g is the box in the mask's own coordinates.
        const int32_t ox = n->getOffsetX(), oy = n->getOffsetY();
        const ImageBox g(box.x - ox, box.y - oy, 0, box.nx, box.ny, 1);
        const ImageBox placed(g.x + ox, g.y + oy, 0, g.nx, g.ny, 1);
        if (n->opacity >= kOpaque && !hasData(n->stencilImage.get())) {
            copyBoxTo(a.ops.get(), placed.x, placed.y, coverage, g);
        } else {
            setCopy(t.ops.get());
            copyBoxTo(t.ops.get(), placed.x, placed.y, coverage, g);
            setMultiply(t.ops.get());
            if (hasData(n->stencilImage.get()))
                copyBoxTo(t.ops.get(), placed.x, placed.y, n->stencilImage.get(), g);
            if (n->opacity < kOpaque)
                fillBox(t.ops.get(), placed, grey4(opacityByte(n->opacity)));
            copyBox(a.ops.get(), t.image.get(), placed);
        }
        drawn = true;
        setOver(a.ops.get());
    }
    a.smart()->shrinkWrap(false);
    if (drawn && !imageDataBounds(a.image.get()).isEmpty())
        out = a.image;
}

// ---------------------------------------------------------------------------
// Baking

void Layer::bakeStencil() {
    if (colorImage && hasData(stencilImage.get())) {
        ResourceRef<PaintOps> ops(new PaintOps(colorImage.get(), 1));
        setMultiply(ops.get());
        copyBox(ops.get(), stencilImage.get(), imageDataBounds(stencilImage.get()),
                oneToFourLayout());
    }
    thumbnailDirty = true;
    resetStencil();
}

void Layer::bakeOpacity() {
    if (colorImage && opacity < kOpaque) {
        const ImageBox b = imageDataBounds(colorImage.get());
        if (!b.isEmpty()) {
            ResourceRef<PaintOps> ops(new PaintOps(colorImage.get(), 1));
            setMultiply(ops.get());
            fillBox(ops.get(), b, grey4(uint8_t(int32_t(opacity * 255.0f))));
        }
    }
    thumbnailDirty = true;
    opacity = 1.0f;
}

bool Layer::hasMaskedFill() {
    return isMask && colorImage && colorImage->getFillValue() == greyValue(255);
}
