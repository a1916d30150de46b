/*
 * Draws the live preview of an image colour adjustment at the size of the dialog's view.
 * Canvas-sized pictures of the current layer, the layers below it and the layers above it are
 * captured first; they are then scaled to the view on demand and kept. render adjusts the scaled
 * layer with the controller's present values, optionally lays it between the other two pictures,
 * and hands the result to the preview's own layer stack. Capturing the current layer must precede
 * the two composites, because it sets the canvas box and the paper colour they use. Replacing the
 * captured layer, or changing scale or pan, drops the scaled pixels together with the adjustment
 * caches built from them.
 */
#include "Application/Dialogs/TpImageColorPreviewState.h"

#include "Application/Actions/TpAdjustColorCommand.h"
#include "Application/Dialogs/TpImageColorController.h"

#include "Components/Base/Utility/ktUtilThreadPool.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Pixel/BlendKernels.h"
#include "Components/PaintCore/Stores/ColorAdjustCache.h"
#include "Components/PaintCore/Stores/ColorAdjustParm.h"
#include "Components/PaintCore/Stores/ilColorAdjustImg.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Layers at or below this opacity are not drawn, as on the canvas.
constexpr float kHiddenOpacity = 0.002f;

// Fewer rows than this are not worth a thread of their own.
constexpr int32_t kRowsPerBand = 16;

// The lowest byte of rgba goes to the first channel: 0xFF804020 fills with 0x20, 0x40, 0x80, 0xFF.
// Sides are raised to at least 1, so a view of no size still has a picture, and size checks
// elsewhere must apply the same floor.
ilImageRef newPreviewImage(int32_t width, int32_t height, uint32_t rgba) {
    ilImageRef image(new ilMemoryImg(ilSize(std::max(width, 1), std::max(height, 1), 1, 4),
                                     DataType::UChar, DimensionOrder::Interleaved));
    const uint8_t samples[4] = {uint8_t(rgba), uint8_t(rgba >> 8), uint8_t(rgba >> 16),
                                uint8_t(rgba >> 24)};
    (void)image->fillRegion(0, 0, 0, image->getWidth(), image->getHeight(), 1, samples, nullptr,
                            nullptr);
    return image;
}

// Source times one plus target times zero: the target's pixels are replaced, alpha included.
void setPreviewCopy(PaintOps* ops) {
    ops->setBlendFunc(Pixel::kBlendOne, Pixel::kBlendZero);
}

// Source plus target times (1 - source alpha), which is "over" for colours already multiplied by
// their alpha. A source pixel of four zeros leaves the target as it was.
void setPreviewOver(PaintOps* ops) {
    ops->setBlendFunc(Pixel::kBlendOne, Pixel::kBlendOneMinusSrcAlpha);
}

bool drawnInComposite(const Layer* layer) {
    return layer->visible && layer->opacity > kHiddenOpacity && !layer->isStencil;
}

} // namespace

// The view picture is made before anything is captured. No scale is worked out here: fitToView
// runs from resize and setCapturedImages. The controller is kept as a plain pointer and is not
// deleted here, so it must outlive this object's renders; null is allowed and gives an unadjusted
// preview.
TpImageColorPreviewState::TpImageColorPreviewState(int32_t viewWidth, int32_t viewHeight,
                                                   int32_t previewStack,
                                                   TpImageColorController* controller)
    : viewWidth_(viewWidth), viewHeight_(viewHeight), previewStack_(previewStack),
      controller_(controller) {
    viewImage_ = newPreviewImage(viewWidth_, viewHeight_, 0);
    captureCurrentLayer();
    compositeLayersAbove();
    compositeLayersBelow();
}

TpImageColorPreviewState::~TpImageColorPreviewState() {
    forgetScaledLayer();
}

bool TpImageColorPreviewState::AdjustValues::operator==(const AdjustValues& o) const {
    return mode == o.mode && std::equal(v, v + 4, o.v);
}

// The caches hold tables computed from the scaled pixels, so they must go whenever those pixels
// go. They are plain pointers, and clearing the vector alone would not release them; slots no band
// has filled are null.
void TpImageColorPreviewState::forgetScaledLayer() {
    layerZoomed_.reset();
    layerAdjusted_.reset();
    adjustedWith_ = AdjustValues();
    for (ColorAdjustCache* cache : adjustCaches_)
        if (cache)
            cache->release();
    adjustCaches_.clear();
}

LayerStack* TpImageColorPreviewState::documentStack() const {
    PaintManager& paint = thePaintManager();
    return paint.getStack(paint.getCurrentStackHandle());
}

// Draws a layer into a canvas-sized picture whose pixel (0, 0) is the canvas corner. The box is in
// the layer's own coordinates, so the offset is added and the canvas corner taken away: bounds
// starting at 5 with offset 10 on a canvas at 0 land at 15. For a filled layer the same sum comes
// to 0.
void TpImageColorPreviewState::placeLayer(PaintOps* target, Layer* layer, int32_t blendMode) const {
    ImageBox bounds;
    layer->getBounds(&bounds);
    const int32_t ox = layer->getOffsetX(), oy = layer->getOffsetY();
    bool filled = false;
    if (layer->colorImage) {
        PixelValue value;
        value.assign(layer->colorImage->getFillValue());
        for (int32_t i = 0; i < value.channels && i < 4; ++i)
            filled = filled || value.samples[i] != 0;
    }
    // A layer whose fill is not transparent covers the whole plane: only
    // the canvas of it is drawn.
    ImageBox from = filled
                        ? ImageBox(canvasX_ - ox, canvasY_ - oy, 0, canvasWidth_, canvasHeight_, 1)
                        : ImageBox(bounds.x, bounds.y, 0, bounds.nx, bounds.ny, 1);
    if (from.nx <= 0 || from.ny <= 0)
        return;
    ilImage* source = layer->getEffectiveImage(&from, false, true);
    if (!source)
        return;
    const int32_t x = from.x + ox - canvasX_, y = from.y + oy - canvasY_;
    target->setBlendMode(blendMode);
    (void)target->rect_copy(x, y, from.nx, from.ny, source, from.x, from.y, nullptr, 1.0f, 1.0f);
    // Back to normal, so the mode does not leak into the next copy made with the same PaintOps.
    target->setBlendMode(0);
}

// The old copy is dropped before the first early return, so a stack without a current layer leaves
// no stale picture; scaledLayer then gives null and render clears the view.
void TpImageColorPreviewState::captureCurrentLayer() {
    layerCopy_.reset();
    forgetScaledLayer();
    LayerStack* stack = documentStack();
    if (!stack || !stack->currentLayer)
        return;
    const ImageBox canvas = stack->getCanvasBounds();
    canvasX_ = canvas.x;
    canvasY_ = canvas.y;
    canvasWidth_ = canvas.nx;
    canvasHeight_ = canvas.ny;
    background_ = stack->getBackgroundColor().toRGBA32();
    if (canvasWidth_ <= 0 || canvasHeight_ <= 0)
        return;
    layerCopy_ = newPreviewImage(canvasWidth_, canvasHeight_, 0);
    ResourceRef<PaintOps> ops(new PaintOps(layerCopy_.get(), 1));
    setPreviewCopy(ops.get());
    // Whatever its visibility and opacity: the preview shows what the
    // adjustment does to the pixels.
    placeLayer(ops.get(), stack->currentLayer, 0);
}

// Flattens the layers above into one picture, which is possible only while they all blend
// normally. Another mode needs the colours beneath it, and those change with the adjusted layer.
// One such layer, even a hidden one, therefore leaves aboveImage_ empty, and composeWithLayers
// draws the layers one by one.
void TpImageColorPreviewState::compositeLayersAbove() {
    aboveImage_.reset();
    aboveZoomed_.reset();
    LayerStack* stack = documentStack();
    Layer* current = stack ? stack->currentLayer : nullptr;
    allAboveNormal_ = true;
    if (!current)
        return;
    for (Layer* l = current->above; l; l = l->above)
        if (l->getBlendMode() != 0) {
            allAboveNormal_ = false;
            return;
        }
    if (canvasWidth_ <= 0 || canvasHeight_ <= 0)
        return;
    aboveImage_ = newPreviewImage(canvasWidth_, canvasHeight_, 0);
    ResourceRef<PaintOps> ops(new PaintOps(aboveImage_.get(), 1));
    setPreviewOver(ops.get());
    // With a mask or stencil as the current layer, masks further up are left out of the picture;
    // otherwise they are drawn like other layers.
    const bool currentIsAttached = current->isMask || current->isStencil;
    for (Layer* l = current->above; l; l = l->above)
        if (drawnInComposite(l) && (!currentIsAttached || !l->isMask))
            placeLayer(ops.get(), l, l->getBlendMode());
}

// Other blend modes can be flattened here, unlike above: the picture starts from the paper colour
// and is built from the bottom upward, so what lies beneath a layer is already final when that
// layer is drawn. The walk stops at the current layer, and masks are skipped.
void TpImageColorPreviewState::compositeLayersBelow() {
    LayerStack* stack = documentStack();
    Layer* current = stack ? stack->currentLayer : nullptr;
    // With the bottom layer current there is nothing below: the paper
    // shows there, drawn at composition.
    belowImage_.reset();
    belowZoomed_.reset();
    if (!current || !stack->bottomLayer || stack->bottomLayer == current)
        return;
    if (canvasWidth_ <= 0 || canvasHeight_ <= 0)
        return;
    belowImage_ = newPreviewImage(canvasWidth_, canvasHeight_, background_);
    ResourceRef<PaintOps> ops(new PaintOps(belowImage_.get(), 1));
    setPreviewOver(ops.get());
    for (Layer* l = stack->bottomLayer; l && l != current; l = l->above)
        if (drawnInComposite(l) && !l->isMask)
            placeLayer(ops.get(), l, l->getBlendMode());
}

// Takes ready pictures in place of those captured from the document. They must be canvas-sized
// with the canvas corner at their pixel (0, 0), as the origin is set to 0 here. The above picture
// counts as flattened, and background_ keeps its earlier value. fitToView comes last because it
// needs the new canvas size.
void TpImageColorPreviewState::setCapturedImages(ilImageRef layer, ilImageRef above,
                                                 ilImageRef below, int32_t canvasWidth,
                                                 int32_t canvasHeight) {
    layerCopy_ = std::move(layer);
    forgetScaledLayer();
    aboveImage_ = std::move(above);
    belowImage_ = std::move(below);
    aboveZoomed_.reset();
    belowZoomed_.reset();
    allAboveNormal_ = true;
    canvasX_ = canvasY_ = 0;
    canvasWidth_ = canvasWidth;
    canvasHeight_ = canvasHeight;
    fitToView();
}

void TpImageColorPreviewState::resize(int32_t width, int32_t height) {
    viewWidth_ = width;
    viewHeight_ = height;
    // The sizes are compared after the floor of 1 that newPreviewImage applies; without it a view
    // of width 0 would get a new picture at each call.
    if (!viewImage_ || viewImage_->getWidth() != std::max(width, 1) ||
        viewImage_->getHeight() != std::max(height, 1))
        viewImage_ = newPreviewImage(width, height, 0);
    fitToView();
}

// Picks the scale at which the whole canvas fits, and a pan that centres it. A 1600x900 canvas in
// a 400x300 view gives min(0.25, 0.333) = 0.25 and a pan of (600, 300). An empty canvas returns
// early, which also avoids dividing by zero.
void TpImageColorPreviewState::fitToView() {
    if (canvasWidth_ == 0 || canvasHeight_ == 0)
        return;
    float s = std::min(static_cast<float>(viewWidth_) / static_cast<float>(canvasWidth_),
                       static_cast<float>(viewHeight_) / static_cast<float>(canvasHeight_));
    // Beyond these limits the canvas no longer fits or fills the view: 20000 wide in a view of 400
    // would need 0.02 but gets 0.1, so the middle 4000 columns show.
    s = std::clamp(s, 0.1f, 4.0f);
    const int32_t panX = (canvasWidth_ - viewWidth_) / 2, panY = (canvasHeight_ - viewHeight_) / 2;
    if (s != scaleX_ || panX != panX_ || panY != panY_)
        forgetScaledLayer();
    scaleX_ = scaleY_ = s;
    panX_ = panX;
    panY_ = panY;
}

// Finds the canvas pixel under the view's top left corner. For the 1600x900 canvas at 0.25 with
// pan (600, 300), x0 = 2400 - 2400 = 0 and y0 = 1200 - 1350 = -150: the view begins 150 canvas
// rows above the picture, which centres it vertically. The scale must not be 0; fitToView keeps it
// at 0.1 or more.
void TpImageColorPreviewState::viewOrigin(int32_t& x0, int32_t& y0) const {
    const float s = scaleX_;
    x0 = static_cast<int32_t>(static_cast<float>(panX_) / s -
                              static_cast<float>(canvasWidth_ / 2) * (1.0f - s) / s);
    y0 = static_cast<int32_t>(static_cast<float>(panY_) / s -
                              static_cast<float>(canvasHeight_ / 2) * (1.0f - s) / s);
}

// The result starts transparent, so view pixels the copy does not reach, such as margins beside
// the canvas, stay that way.
ilImageRef TpImageColorPreviewState::zoomed(ilImage* canvasImage) const {
    ilImageRef out = newPreviewImage(viewWidth_, viewHeight_, 0);
    int32_t x0 = 0, y0 = 0;
    viewOrigin(x0, y0);
    ResourceRef<PaintOps> ops(new PaintOps(out.get(), 1));
    setPreviewCopy(ops.get());
    (void)ops->rect_copy(0, 0, out->getWidth(), out->getHeight(), canvasImage, x0, y0, nullptr,
                         scaleX_, scaleY_);
    return out;
}

// Scales the captured layer when first needed and keeps it until forgetScaledLayer. Its size
// always follows viewImage_, which render relies on when it copies by viewImage_'s byte count. The
// pointer stays owned by this object.
ilImage* TpImageColorPreviewState::scaledLayer() {
    if (!layerCopy_ || !viewImage_)
        return nullptr;
    if (!layerZoomed_ || layerZoomed_->getWidth() != viewImage_->getWidth() ||
        layerZoomed_->getHeight() != viewImage_->getHeight()) {
        forgetScaledLayer();
        layerZoomed_ = zoomed(layerCopy_.get());
    }
    return layerZoomed_.get();
}

// scaledLayer must be called first: it may drop layerAdjusted_ when the size has changed, and the
// test for a kept result would otherwise accept pixels of the old size. The same values then
// return the kept picture without running the kernels.
ilImage* TpImageColorPreviewState::adjustedLayer(const AdjustValues& values) {
    ilImage* source = scaledLayer();
    if (!source)
        return nullptr;
    if (layerAdjusted_ && adjustedWith_ == values)
        return layerAdjusted_.get();
    if (!layerAdjusted_)
        layerAdjusted_ = newPreviewImage(source->getWidth(), source->getHeight(), 0);
    // The casts hold because both pictures come from newPreviewImage, with four one-byte channels
    // interleaved, so a pixel is one uint32_t.
    const auto* from = static_cast<const uint32_t*>(static_cast<ilMemoryImg*>(source)->getBuffer());
    auto* into =
        static_cast<uint32_t*>(static_cast<ilMemoryImg*>(layerAdjusted_.get())->getBuffer());
    // When the adjustment changes nothing, the target may still hold an earlier result, so the
    // source is copied over it.
    if (!applyAdjustment(from, into, source->getWidth(), source->getHeight(), values))
        std::memcpy(into, from, size_t(source->getWidth()) * size_t(source->getHeight()) * 4);
    adjustedWith_ = values;
    return layerAdjusted_.get();
}

// Builds the picture in viewImage_, then composes the other layers into a separate picture if
// asked to. The order of the tests for adjust matters, since currentValues dereferences the
// controller without checking it.
void TpImageColorPreviewState::render() {
    if (!viewImage_)
        return;
    AdjustValues values;
    const bool adjust = controller_ && controller_->isPreviewOn() && currentValues(values);
    ilImage* shownLayer = adjust ? adjustedLayer(values) : scaledLayer();
    const size_t bytes = size_t(viewImage_->getWidth()) * size_t(viewImage_->getHeight()) * 4;
    void* view = static_cast<ilMemoryImg*>(viewImage_.get())->getBuffer();
    if (shownLayer)
        std::memcpy(view, static_cast<ilMemoryImg*>(shownLayer)->getBuffer(), bytes);
    else
        std::memset(view, 0, bytes);
    // Dropped at each render, so that shownImage falls back to the bare layer once "show all" is
    // off.
    composedImage_.reset();
    if (controller_ && controller_->isShowAllOn())
        composeWithLayers(viewImage_.get());
    if (previewStack_ < 0)
        return;
    PaintManager& paint = thePaintManager();
    if (LayerStack* own = paint.getStack(previewStack_); own && own->currentLayer) {
        const int32_t layer = paint.getLayerHandle(PaintManager::kCurrent, previewStack_);
        if (layer > 0)
            own->setLayerImage(shownImage(), layer);
    }
}

ilImage* TpImageColorPreviewState::shownImage() const {
    return composedImage_ ? composedImage_.get() : viewImage_.get();
}

// Starting from fresh values matters because the comparison in adjustedLayer covers all four
// numbers, including those a mode leaves unused. The grey flag travels as v[3], so toggling it
// alone makes the kept result out of date.
bool TpImageColorPreviewState::currentValues(AdjustValues& out) const {
    TpImageColorController& c = *controller_;
    out = AdjustValues();
    out.mode = c.mode();
    switch (c.mode()) {
    case TpImageColorController::kBrightnessContrast:
        out.v[0] = c.readValue(TpImageColorController::kBrightness);
        out.v[1] = c.readValue(TpImageColorController::kContrast);
        return true;
    case TpImageColorController::kHueSaturation:
        out.v[0] = c.readValue(TpImageColorController::kHue);
        out.v[1] = c.readValue(TpImageColorController::kSaturation);
        out.v[2] = c.readValue(TpImageColorController::kLightness);
        return true;
    case TpImageColorController::kColorBalance:
        out.v[0] = c.readValue(TpImageColorController::kCyanRed);
        out.v[1] = c.readValue(TpImageColorController::kMagentaGreen);
        out.v[2] = c.readValue(TpImageColorController::kYellowBlue);
        out.v[3] = c.isApplyHueToGrayOn() ? 1.0f : 0.0f;
        return true;
    default:
        return false;
    }
}

bool TpImageColorPreviewState::applyAdjustment(const uint32_t* from, uint32_t* into, int32_t w,
                                               int32_t h, const AdjustValues& values) {
    ColorAdjustParm parm;
    switch (values.mode) {
    case TpImageColorController::kBrightnessContrast:
        parm = imageColorAdjustment(kImageColorBrightnessContrast, values.v[0], values.v[1], 0.0f,
                                    0.0f);
        break;
    case TpImageColorController::kHueSaturation:
        // A lightness of exactly 0 is taken as 0.01 there too.
        parm = imageColorAdjustment(kImageColorHueSaturation, values.v[0], values.v[1], values.v[2],
                                    0.0f);
        break;
    case TpImageColorController::kColorBalance:
        parm = imageColorAdjustment(kImageColorBalance, values.v[0], values.v[1], values.v[2],
                                    values.v[3]);
        break;
    default:
        return false;
    }
    // The kernels the adjustment itself runs, on the panel's pixels
    // straight from buffer to buffer, keeping each band's table of the
    // scaled pixels' components for the next values. A pixel's result
    // depends on that pixel alone (a grey, whose hue is whatever came
    // before it, keeps no saturation to show a hue with), so the bands give
    // the picture one pass would.
    ktUtil::ThreadPool& pool = ktUtil::ThreadPool::instance();
    // A band gets at least 16 rows, within the limits of 1 to 8 bands. With 8 threads, 100 rows
    // give min(8, 6) = 6 bands, and 10 rows give 0, raised to 1.
    const int32_t bands = std::clamp(std::min(pool.threadCount(), h / kRowsPerBand), 1, 8);
    // A cache belongs to the rows of its band. Another band count moves the row limits, so the
    // tables no longer match and are released.
    if (int32_t(adjustCaches_.size()) != bands) {
        for (ColorAdjustCache* cache : adjustCaches_)
            if (cache)
                cache->release();
        adjustCaches_.assign(size_t(bands), nullptr);
    }
    // One char per band, not vector<bool>, whose packed bits would be shared between threads
    // writing at the same time. The bands' data lives on this stack frame, so run must not return
    // before the last band has finished.
    std::vector<char> changed(size_t(bands), 0);
    struct Bands {
        const ColorAdjustParm* parm;
        const uint32_t* from;
        uint32_t* into;
        int32_t w, h, bands;
        ColorAdjustCache** caches;
        char* changed;
    } pass{&parm, from, into, w, h, bands, adjustCaches_.data(), changed.data()};
    (void)pool.run(
        bands - 1, bands,
        [](void* data, int32_t b, int32_t) {
            const auto& p = *static_cast<const Bands*>(data);
            // Band b ends where band b + 1 begins, so no row is missed or done twice: 100 rows in
            // 6 bands give 0..16, 16..33 and so on to 83..100. The 64-bit product keeps large
            // heights from overflowing.
            const int32_t top = int32_t(int64_t(p.h) * b / p.bands);
            const int32_t bottom = int32_t(int64_t(p.h) * (b + 1) / p.bands);
            const size_t offset = size_t(top) * size_t(p.w);
            p.changed[b] = ilColorAdjustImg::adjustPixels(*p.parm, p.from + offset, p.into + offset,
                                                          p.w, bottom - top, &p.caches[b]);
        },
        &pass);
    // Whether a kernel changes anything depends on the values alone: every
    // band answers alike.
    return changed[0] != 0;
}

// Lays the pictures from the bottom up: below or paper, then the given layer picture with the
// current layer's blend mode, then what is above. The result goes to a new composedImage_, so the
// given picture and the kept zoomed ones stay unchanged for the next render.
void TpImageColorPreviewState::composeWithLayers(ilImage* image) {
    LayerStack* stack = documentStack();
    Layer* current = stack ? stack->currentLayer : nullptr;
    if (belowImage_) {
        // Only the size is compared, because the functions that replace the captured picture also
        // drop its zoomed copy.
        if (!belowZoomed_ || belowZoomed_->getWidth() != image->getWidth() ||
            belowZoomed_->getHeight() != image->getHeight())
            belowZoomed_ = zoomed(belowImage_.get());
        composedImage_ = newPreviewImage(image->getWidth(), image->getHeight(), 0);
        ResourceRef<PaintOps> copy(new PaintOps(composedImage_.get(), 1));
        setPreviewCopy(copy.get());
        (void)copy->rect_copy(0, 0, image->getWidth(), image->getHeight(), belowZoomed_.get(), 0, 0,
                              nullptr, 1.0f, 1.0f);
    } else {
        composedImage_ = newPreviewImage(image->getWidth(), image->getHeight(), background_);
    }
    ResourceRef<PaintOps> ops(new PaintOps(composedImage_.get(), 1));
    setPreviewOver(ops.get());
    ops->setBlendMode(current ? current->getBlendMode() : 0);
    (void)ops->rect_copy(0, 0, image->getWidth(), image->getHeight(), image, 0, 0, nullptr, 1.0f,
                         1.0f);
    ops->setBlendMode(0);
    if (allAboveNormal_) {
        if (aboveImage_) {
            if (!aboveZoomed_ || aboveZoomed_->getWidth() != image->getWidth() ||
                aboveZoomed_->getHeight() != image->getHeight())
                aboveZoomed_ = zoomed(aboveImage_.get());
            (void)ops->rect_copy(0, 0, image->getWidth(), image->getHeight(), aboveZoomed_.get(), 0,
                                 0, nullptr, 1.0f, 1.0f);
        }
    } else if (current) {
        // Layers of other blend modes each go on with their own mode.
        for (Layer* l = current->above; l; l = l->above) {
            if (!drawnInComposite(l))
                continue;
            ilImageRef single = newPreviewImage(canvasWidth_, canvasHeight_, 0);
            ResourceRef<PaintOps> place(new PaintOps(single.get(), 1));
            setPreviewCopy(place.get());
            const int32_t mode = l->getBlendMode();
            // Placed with mode 0 because there is nothing beneath it in this picture yet; the
            // layer's own mode is applied below, where the scaled layer meets the composed
            // colours. This costs a canvas-sized picture per drawn layer at each render, which the
            // flattened path avoids.
            placeLayer(place.get(), l, 0);
            ilImageRef scaled = zoomed(single.get());
            ops->setBlendMode(mode);
            (void)ops->rect_copy(0, 0, image->getWidth(), image->getHeight(), scaled.get(), 0, 0,
                                 nullptr, 1.0f, 1.0f);
            ops->setBlendMode(0);
        }
    }
}
