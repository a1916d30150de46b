// The blur and sharpen paint sources (the brush paints from a filtered copy
// of the current layer) and the off-screen brush previews.
#include "Components/PaintCore/Manager/PaintManager.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Brushes/SmoothInterpolate2D.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/StampStrokeImpl.h"
#include "Components/PaintCore/Brushes/Stroke.h"
#include "Components/PaintCore/Memory/ConvolutionKernel.h"
#include "Components/PaintCore/Memory/ilConvolutionImg.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

constexpr int32_t kPreviewSide = 64;

// The busy callback is optional, so callers need not test for it.
void hostBusy(const PaintHostCallbacks& host, bool busy) {
    if (host.setBusy)
        host.setBusy(busy);
}

// One pixel is spread over the whole rectangle. The blend function set on ops beforehand decides
// how it combines with what is there, so callers must choose that first.
void fillWith(PaintOps* ops, int32_t width, int32_t height, const uint8_t pixel[4]) {
    (void)ops->writePixels(0, 0, width, height, pixel, nullptr);
}

} // namespace

// ---------------------------------------------------------------------------
// Modes

void PaintManager::setBlurMode(bool on, bool rebuild) {
    // An unchanged mode is skipped, with one exception: asking for blur again while the current
    // stack has no source image goes on, so that the image can be built. Turning blur off when it
    // is already off returns here and leaves sharpening alone.
    if (on == blurMode && !(on && currentStack && !currentStack->paintSourceImage))
        return;
    blurMode = on;
    // Blur and sharpen exclude each other, as one stack holds a single paint source image.
    sharpenMode = false;
    if (rebuild) {
        // The old image goes first. When the mode was turned off, rebuildFilterSource returns at
        // once and the stack is left without one.
        releaseFilterSource();
        rebuildFilterSource();
    }
}

void PaintManager::setSharpenMode(bool on, bool rebuild) {
    // This is the same test as in setBlurMode: a repeated request passes only when the source
    // image is missing.
    if (on == sharpenMode && !(on && currentStack && !currentStack->paintSourceImage))
        return;
    sharpenMode = on;
    blurMode = false;
    if (rebuild) {
        releaseFilterSource();
        rebuildFilterSource();
    }
}

void PaintManager::setBlurRadius(float radius) {
    if (radius == blurRadius)
        return;
    // With blur off the radius is just stored, and the next rebuild reads it.
    blurRadius = radius;
    if (blurMode) {
        // Switching off and on again forces the rebuild. A plain setBlurMode(true, true) would
        // return early, since the mode is unchanged and the image still exists.
        setBlurMode(false, true);
        setBlurMode(true, true);
    }
}

void PaintManager::setSharpenRadius(float radius) {
    if (radius == sharpenRadius)
        return;
    sharpenRadius = radius;
    if (sharpenMode) {
        // The off and on pair gets past the early return in setSharpenMode, so the kernel is
        // rebuilt with the new radius.
        setSharpenMode(false, true);
        setSharpenMode(true, true);
    }
}

void PaintManager::setSharpness(float value) {
    if (value == sharpness)
        return;
    sharpness = value;
    // Sharpness goes into the kernel, so an existing source image is out of date once it changes
    // and has to be built again.
    if (sharpenMode) {
        setSharpenMode(false, true);
        setSharpenMode(true, true);
    }
}

void PaintManager::enableStackBlurSource(int32_t stack, bool on) {
    // Only the flag changes here. rebuildFilterSource and setFilterSourceImage read it later, and
    // an image already in place stays.
    if (LayerStack* s = resolveStack(&stack))
        s->blurSourceEnabled = on;
}

void PaintManager::enableStackSharpenSource(int32_t stack, bool on) {
    if (LayerStack* s = resolveStack(&stack))
        s->sharpenSourceEnabled = on;
}

// ---------------------------------------------------------------------------
// The filter source

void PaintManager::rebuildFilterSource() {
    LayerStack* s = currentStack;
    if (!s || !s->currentLayer || !(blurMode || sharpenMode))
        return;
    const bool blur = blurMode;
    // Each stack can refuse either filter, in which case the mode stays on but no source is built.
    if (blur ? !s->blurSourceEnabled : !s->sharpenSourceEnabled)
        return;
    ilSmartImage* layerImage = ilSmartImage::asSmartImage(s->currentLayer->colorImage.get());
    if (!layerImage)
        return;
    // Busy is raised after the last early return, so it is always paired with the call that clears
    // it at the end. A new return in between would have to clear it too.
    hostBusy(hostTable, true);
    layerImage->shrinkWrap(false);
    // The source starts out with the layer's fill value, which stands wherever no filtered pixels
    // are copied in. An empty layer gives a source of that value alone.
    ilImageRef source(new ilSmartImage(layerImage->fillValue));
    const ConvolutionKernel kernel = blur
                                         ? ConvolutionKernel(-1.0f, blurRadius, 1.0f / 3.0f)
                                         : ConvolutionKernel(sharpness, sharpenRadius, 1.0f / 3.0f);
    const ImageBox bounds = imageDataBounds(layerImage);
    if (!bounds.isEmpty()) {
        // The filter reaches one kernel width beyond the content.
        const int32_t m = kernel.getSize();
        // With content at x 100, 50 wide, and a kernel size of 5, the grown box starts at 95 and
        // is 60 wide. Content pixel 100 then sits at column 5 of the work image.
        const ImageBox grown(bounds.x - m, bounds.y - m, 0, bounds.nx + 2 * m, bounds.ny + 2 * m,
                             1);
        ilImageRef work(
            new ilConvolutionImg(ilSize(grown.nx, grown.ny, 1, layerImage->getChannels()),
                                 DataType::UChar, DimensionOrder::Interleaved));
        // The filter runs on a flat 8-bit copy, so convolving does not alter the layer's own
        // pixels.
        auto* convolution = static_cast<ilConvolutionImg*>(work.get());
        (void)convolution->copyRegionFrom(0, 0, 0, grown.nx, grown.ny, 1, layerImage, grown.x,
                                          grown.y, 0, nullptr, true);
        convolution->convolve(&kernel);
        // Blur spreads colour past the old edges, so the whole grown box is kept. Sharpening keeps
        // only the original bounds, read from (m, m) in the work image to skip the margin.
        if (blur)
            (void)source->copyRegionFrom(grown.x, grown.y, 0, grown.nx, grown.ny, 1, convolution, 0,
                                         0, 0, nullptr, true);
        else
            (void)source->copyRegionFrom(bounds.x, bounds.y, 0, bounds.nx, bounds.ny, 1,
                                         convolution, m, m, 0, nullptr, true);
    }
    // The stack keeps the image, and the mode setters look at this field to tell whether a source
    // exists.
    s->paintSourceImage = source;
    ResourceRef<ImagePaintObj> paintSource(new ImagePaintObj(source.get()));
    stamp->setPaintSource(paintSource.get());
    // Source mode 2 goes with an image paint source throughout these methods, while the plain
    // colour in beginPreviewStroke uses 0.
    stamp->setSourceMode(2);
    hostBusy(hostTable, false);
}

void PaintManager::releaseFilterSource() {
    // Only the current stack's image is dropped; other stacks keep theirs.
    if (currentStack)
        currentStack->paintSourceImage.reset();
}

void PaintManager::setFilterSourceImage(ilImage* image) {
    releaseFilterSource();
    // Both modes are cleared first, so a null image simply switches filtering off.
    blurMode = false;
    sharpenMode = false;
    if (!currentStack || !image)
        return;
    // A supplied image runs under blur mode but is not convolved here. The mode stays on even if
    // the stack has its blur source disabled and the image is not installed.
    blurMode = true;
    if (!currentStack->blurSourceEnabled)
        return;
    ilImageRef source(new ilSmartImage(image));
    currentStack->paintSourceImage = source;
    ResourceRef<ImagePaintObj> paintSource(new ImagePaintObj(source.get()));
    stamp->setPaintSource(paintSource.get());
    stamp->setSourceMode(2);
}

void PaintManager::setStackCachedComposite(ilImage* image, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setCachedComposite(image);
}

// ---------------------------------------------------------------------------
// The off-screen preview stroke

void PaintManager::beginPreviewStroke(int32_t) {
    // A preview cannot start while another stroke is running, because both would share the stamp
    // and the stroke engine.
    if (strokeActive || auxStrokeActive)
        return;
    fastPaint = false;
    // The two flags together mark a preview stroke, and endPreviewStroke acts only when both are
    // set.
    auxStrokeActive = true;
    strokeActive = true;
    // The image is made once and kept between previews, whereas the PaintOps is dropped at the end
    // of each and made anew.
    if (!previewImage)
        previewImage = ilImageRef(new ilDKMemoryImg(ilSize(kPreviewSide, kPreviewSide, 1, 4),
                                                    DataType::UChar, DimensionOrder::Interleaved));
    if (!previewOps)
        previewOps = ResourceRef<PaintOps>(new PaintOps(previewImage.get(), 1));
    PaintOps* ops = previewOps.get();
    ops->setStamp(nullptr, nullptr);
    stamp->setMaxRadius(paintParams.radiusMax + 1);
    ops->setStamp(stamp, nullptr);
    // The paint source: the plain colour (the colour setter works only
    // outside a stroke).
    strokeActive = false;
    stamp->setPaintSource(nullptr);
    setPaintColor(paintParams.color, true);
    strokeActive = true;
    stamp->setSourceOffset(0, 0);
    stamp->setSourceMode(0);
    setSmudgeMode(0);
    // Spacing follows strokeSettings.redrawSize here, while the two render previews take it from
    // paintParams.radiusMax.
    startStrokeEngine(ops, new SmoothInterpolate2D(0.9f, 0.921f, 6),
                      spacingFactor(strokeSettings.redrawSize));
    // Quantizing stays off for the length of the preview, and endPreviewStroke turns it back on.
    stamp->setQuantized(false);
    stamp->setMaxRadius(paintParams.radiusMax + 1);
    ops->setStamp(stamp, nullptr);
}

void PaintManager::endPreviewStroke() {
    // Without the auxStrokeActive test this would also end an ordinary stroke.
    if (!strokeActive || !stroke || !auxStrokeActive)
        return;
    // The end is marked before the engine finishes, and the stroke is deleted only after that.
    // previewOps is still needed by the finish, so it is released last.
    stroke->markLastEnd();
    finishStrokeEngine(previewOps.get());
    delete stroke;
    stroke = nullptr;
    strokeActive = false;
    auxStrokeActive = false;
    updateFastPaint();
    stamp->setQuantized(true);
    previewOps.reset();
}

// ---------------------------------------------------------------------------
// Previews into a caller's image

int32_t PaintManager::renderDabPreview(ilImage* image, const StrokeSettings& settings,
                                       const PaintParams& params, float aspect, float rotation,
                                       int32_t dx, int32_t dy, int32_t c0, int32_t c1, int32_t c2) {
    // Nothing has been touched when -1 is returned; 0 means the preview was drawn.
    if (strokeActive)
        return -1;
    if (!image)
        return -1;
    updateFastPaint();
    image->validate();
    const int32_t w = image->getWidth(), h = image->getHeight();
    ResourceRef<PaintOps> ops(new PaintOps(image, 1));
    const uint8_t background[4] = {uint8_t(c0), uint8_t(c1), uint8_t(c2), 255};
    (void)ops->setBlendFunc(1, 0);
    fillWith(ops.get(), w, h, background);
    ops->setStamp(stamp, nullptr);
    // The given settings and parameters go in through the manager's own setters, and the previous
    // ones are not put back here.
    setStrokeSettings(settings);
    setPaintParams(params, true);
    usePlainPaintSource();
    startStrokeEngine(ops.get(), new SmoothInterpolate2D(0.9f, 0.921f, 6),
                      spacingFactor(paintParams.radiusMax));
    updateFastPaint();
    (void)ops->setBlendFunc(1, 7);
    // Marker blending overrides the chosen paint mode with mode 1.
    ops->setPaintMode(strokeSettings.useMarkerBlend ? 1 : strokeSettings.paintMode);
    // The dab sits at the image centre less the offset, with the halves rounded down: a width of
    // 65 and dx 4 give x 28.
    const float point[2] = {float(w / 2 - dx), float(h / 2 - dy)};
    // The same point is added twice, so the stroke has a start and an end but no length and stays
    // in one place.
    for (int i = 0; i < 2; ++i)
        stroke->addPoint(point, paintParams.radiusMax, paintParams.opacityMax, aspect, rotation);
    (void)strokeImpl->processPoints();
    stroke->markLastEnd();
    finishStrokeEngine(ops.get());
    // The background shows where the dab left the image transparent.
    (void)ops->setBlendFunc(9, 1);
    fillWith(ops.get(), w, h, background);
    (void)ops->setBlendFunc(1, 0);
    // The stamp belongs to the manager and outlives this local ops, so it is detached before ops
    // goes.
    ops->setStamp(nullptr, nullptr);
    delete stroke;
    stroke = nullptr;
    return 0;
}

int32_t PaintManager::renderStrokePreview(ilImage* image, const StrokeSettings& settings,
                                          const PaintParams& params, float aspect, float rotation) {
    // Unlike the dab preview, this one also needs a current stack.
    if (strokeActive || !currentStack || !image)
        return -1;
    image->validate();
    const int32_t w = image->getWidth(), h = image->getHeight();
    ResourceRef<PaintOps> ops(new PaintOps(image, 1));
    (void)ops->setBlendFunc(1, 0);
    const uint8_t white[4] = {255, 255, 255, 255};
    fillWith(ops.get(), w, h, white);
    // The grid: fine lines every 5 pixels, strong ones every 35.
    const uint8_t fine[4] = {196, 212, 211, 255};
    const uint8_t strong[4] = {117, 122, 125, 255};
    // Strong lines are drawn second so that they cover the fine ones they fall on. Starting at -10
    // and -7 shifts the grid: strong columns land on 25, 60 and so on, strong rows on 28, 63 and
    // so on, and negative positions are skipped.
    for (const auto& [step, pixel] : {std::pair{5, fine}, std::pair{35, strong}}) {
        for (int32_t x = -10; x < w; x += step)
            if (x >= 0)
                (void)ops->writePixels(x, 0, 1, h, pixel, nullptr);
        for (int32_t y = -7; y < h; y += step)
            if (y >= 0)
                (void)ops->writePixels(0, y, w, 1, pixel, nullptr);
    }

    ops->setStamp(stamp, nullptr);
    setStrokeSettings(settings);
    setPaintParams(params, true);
    // Declared outside the branch so that the source lives until the stroke is finished.
    ResourceRef<ImagePaintObj> smearSource;
    if (paintParams.useTargetSource) {
        // The brush takes its paint from the image it is drawing on, so the grid already there is
        // what gets smeared.
        smearSource = ResourceRef<ImagePaintObj>(new ImagePaintObj(ops->getTarget()));
        stamp->setPaintSource(smearSource.get());
        stamp->setSourceMode(2);
        stamp->setSourceOffset(0, 0);
        setSmudgeMode(1);
    } else {
        usePlainPaintSource();
    }
    startStrokeEngine(ops.get(), new SmoothInterpolate2D(0.9f, 0.921f, 6),
                      spacingFactor(paintParams.radiusMax));
    (void)ops->setBlendFunc(1, 7);
    ops->setPaintMode(strokeSettings.useMarkerBlend ? 1 : strokeSettings.paintMode);

    // A sine from left to right, thickest and most opaque in the middle.
    const int32_t length = w - 20;
    for (int32_t j = 0; length > 0 && j <= length; ++j) {
        const float x = float(j + 10);
        // One full sine period swings 30 pixels around the middle row. With length 200, step 50
        // lies at h / 2 + 30 and step 150 at h / 2 - 30.
        const float y = float(
            int32_t(std::sin(double(j) * 2 * std::numbers::pi / length) * 30 + double(h / 2)));
        // t weights the step by its closeness to the middle. With length 200 it is 0 at step 0,
        // 0.5 at step 50 and 1 at step 100, so radii from 2 to 10 give 6 at step 50.
        const float t = 1.0f - float(std::abs(length / 2 - j)) / (float(length) / 2);
        const float radius =
            paintParams.radiusMin + t * (paintParams.radiusMax - paintParams.radiusMin);
        const float opacity =
            paintParams.opacityMin + t * (paintParams.opacityMax - paintParams.opacityMin);
        const float position[2] = {x, y};
        stroke->addPoint(position, radius, opacity, aspect, rotation);
    }
    (void)strokeImpl->processPoints();
    stroke->markLastEnd();
    finishStrokeEngine(ops.get());

    // A checkerboard behind the stroke.
    (void)ops->setBlendFunc(9, 1);
    const uint8_t light[4] = {203, 203, 203, 255};
    const uint8_t dark[4] = {119, 119, 119, 255};
    int32_t count = 0;
    for (int32_t y = 0; y < h; y += 16) {
        // Tiles are clipped at the right and bottom edges, so a width of 72 ends in a tile 8
        // pixels wide.
        for (int32_t x = 0; x < w; x += 16, ++count)
            (void)ops->writePixels(x, y, std::min(16, w - x), std::min(16, h - y),
                                   (count & 1) ? light : dark, nullptr);
        // A width of 64 has four tiles a row, so the next row would start on the same shade. The
        // extra count makes it start at 5, light under the dark tile above.
        if ((w / 16) % 2 == 0)
            ++count;
    }
    (void)ops->setBlendFunc(1, 0);
    ops->setStamp(nullptr, nullptr);
    delete stroke;
    stroke = nullptr;
    // The smear source refers to the caller's image, so the stamp must not keep it after the
    // return.
    if (smearSource)
        stamp->setPaintSource(nullptr);
    return 0;
}
