// Painting through the paint manager: the paint parameters and stroke
// settings handed to the stamp and the paint chain, and the strokes on the
// current layer with their undo record.
#include "Components/PaintCore/Manager/PaintManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/PaintCore/Brushes/BrushProfiles.h"
#include "Components/PaintCore/Brushes/CurveInterpolate2D.h"
#include "Components/PaintCore/Brushes/FltInterpolate2D.h"
#include "Components/PaintCore/Brushes/GenericFunction.h"
#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Brushes/SmoothInterpolate2D.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/StampStrokeImpl.h"
#include "Components/PaintCore/Brushes/Stroke.h"
#include "Components/PaintCore/Brushes/TimerStampStrokeImpl.h"
#include "Components/PaintCore/Manager/PaintManagerPrivate.h"
#include "Components/PaintCore/Manager/PaintManagerStrokePrivate.h"
#include "Components/PaintCore/Manager/PntUndoStroke.h"
#include "Components/PaintCore/Manager/PressureCurve.h"
#include "Components/PaintCore/Memory/HsvConversion.h"
#include "Components/PaintCore/Memory/PaintCoreRandom.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"
#include "Components/PaintCore/Pixel/FloatRounding.h"
#include "Components/PaintCore/Pixel/PixelArithmetic.h"

namespace {

// Carries brush parameters and stroke settings to the shared stamp and the layer's paint chain,
// and runs a stroke from pen samples to painted pixels. A stroke is opened by beginStroke, which
// prepares the stamp, undo record, paint source, interpolator and clipper, and sets strokeActive
// last. Samples are then mapped to layer coordinates, clipped, added to the stroke object and
// processed by the stroke implementation. Closing the stroke flushes that implementation, frees it
// and the stroke, and files the undo record. While strokeActive is set, the setters for colour,
// parameters and settings do nothing, so a running stroke keeps the brush it began with.
constexpr int32_t kMarkerDebugLevel = 8001;
// Counted in samples, not time: addStrokePoint takes one off for each sample and restores this
// value whenever it updates the display or the count runs out.
constexpr int32_t kRedrawCountdown = 5;

// A sample's position on the grid of 1/256 pixel that strokes are recorded
// on. The host hands samples over in view pixels; a recorded sample played
// through another view (another zoom, another pan) comes back from the
// view's float round trip a few ulps off the position it was recorded at,
// enough to tip a soft edge pixel by a level. On the grid it paints what it
// painted live. A position that is not a number stays one.
float strokesGridPosition(float v) {
    // Infinities and NaN pass through unchanged, so that addStrokePoint can still refuse them
    // afterwards. Floats beyond this size are already spaced more coarsely than 1/256, so rounding
    // could not move them.
    if (!std::isfinite(v) || std::fabs(v) > 8388607.0f)
        return v;
    // For example 10.3 becomes 2636.8, rounds to 2637 and comes back as 10.30078125.
    return std::nearbyint(v * 256.0f) / 256.0f;
}

// x clamped to [inLow, inHigh] and mapped linearly onto [outLow, outHigh].
float mapRange(float x, float inLow, float inHigh, float outLow, float outHigh) {
    // The clamp keeps the result between outLow and outHigh for input outside the range. inLow and
    // inHigh must differ, because their difference is the divisor.
    x = std::clamp(x, inLow, inHigh);
    return outLow + (x - inLow) / (inHigh - inLow) * (outHigh - outLow);
}

/// Holds a stroke's guide curve until an interpolator adopts it; a stroke
/// that is refused or laid without the curve hands it back to the geometry
/// library, so no path leaks the copy the guide gave out.
class GuideCurveHold {
public:
    GuideCurveHold(void* curve, const PaintHostCallbacks& host) : curve_(curve), host_(host) {}
    // Two holds on one curve would both free it, so copying is ruled out.
    GuideCurveHold(const GuideCurveHold&) = delete;
    GuideCurveHold& operator=(const GuideCurveHold&) = delete;
    ~GuideCurveHold() {
        // The curve is null here once release() has handed it on, and then nothing is freed.
        if (curve_ && host_.ag_free)
            host_.ag_free(&curve_);
    }
    AG_SPLINE* spline() const { return static_cast<AG_SPLINE*>(curve_); }
    // Empties the hold as it returns the curve, so from here the caller must see to its freeing.
    AG_SPLINE* release() { return static_cast<AG_SPLINE*>(std::exchange(curve_, nullptr)); }

private:
    void* curve_;
    // Kept by reference, so the callback table has to outlive the hold.
    const PaintHostCallbacks& host_;
};

/// Moves every control point of the guide (each spline of its ring) from
/// view to current-layer coordinates, the map the pen points go through, so
/// projections of pen points land on the curve the user sees. The map is
/// affine, so converting control points converts the curve; a weighted
/// point is divided by its weight first and multiplied back.
void guideCurveToLayer(const LayerStack& stack, AG_SPLINE* first) {
    // The first spline must not be null, since it is read before any test; beginStroke checks for
    // that. The loop ends when the links lead back to the first spline or run out, so both a
    // closed ring and an open chain work.
    AG_SPLINE* spline = first;
    do {
        const int count = spline->n + spline->m;
        AG_CNODE* node = spline->node0;
        // The node test stops the walk early if the list is shorter than the computed count.
        for (int i = 0; i < count && node; ++i, node = node->next) {
            double* pw = node->Pw;
            if (!pw || spline->dim < 2)
                continue;
            // In a rational spline the weight sits just after the coordinates, at index dim. A
            // stored (20, 40, 2) is the point (10, 20); if the view map takes that to (15, 25),
            // then (30, 50) is written back and the weight stays 2.
            const double w = spline->rat && spline->dim >= 2 ? pw[spline->dim] : 1.0;
            // A zero weight has no finite position to convert, and dividing by it would spoil the
            // node.
            if (w == 0.0)
                continue;
            float x = float(pw[0] / w), y = float(pw[1] / w);
            stack.viewToLayer(&x, &y, PaintManager::kCurrent);
            pw[0] = double(x) * w;
            pw[1] = double(y) * w;
        }
        spline = spline->next;
    } while (spline && spline != first);
}

} // namespace

using managerpriv::paintsIntoStencil;
using managerpriv::thickEnough;

// ---------------------------------------------------------------------------
// Paint parameters and settings

void PaintManager::setPaintColor(const ktColor& given, bool force) {
    // The refusal also covers the call made from usePlainPaintSource while a stroke is being set
    // up, which works only because beginStroke raises strokeActive at its very end.
    if (strokeActive)
        return;
    ktColor c = given;
    float r = c.red, g = c.green, b = c.blue;
    // Marker blending with saturation scaling paints with 85 percent of the saturation, so 0.8
    // becomes 0.68, while hue and value stay as given.
    if (strokeSettings.useMarkerBlend && strokeSettings.scaleSaturation) {
        float h = 0, s = 0, v = 0;
        rgbToHsv(r, g, b, h, s, v);
        s *= 0.85f;
        hsvToRgb(h, s, v, r, g, b);
        if (force)
            c.set(r, g, b, c.alpha);
    }
    const bool same = c.red == paintParams.color.red && c.green == paintParams.color.green &&
                      c.blue == paintParams.color.blue && c.alpha == paintParams.color.alpha;
    // An unchanged colour is not sent to the stamp again unless forced. Callers force it when the
    // stamp may hold something other than the stored colour.
    if (force || !same) {
        // The stamp takes colour already multiplied by alpha: red 1.0 at alpha 0.5 is sent as 0.5.
        // Red and blue trade places when the pixels are in BGR order.
        const float a = c.alpha;
        if (bgrOrder)
            stamp->setColor(b * a, g * a, r * a, a);
        else
            stamp->setColor(r * a, g * a, b * a, a);
    }
    paintParams.color = c;
}

// Compares the new parameters with the stored ones and passes on mainly what differs; force sends
// them regardless. The stored copy is replaced only at the end, because the comparisons need the
// old values.
void PaintManager::setPaintParams(const PaintParams& params, bool force) {
    if (strokeActive)
        return;
    setPaintColor(params.color, force);
    // Without a stack or paint chain, the stamp's colour, profile and texture are still updated
    // and the parameters are still stored.
    PaintOps* ops = currentStack ? currentStack->paintOps.get() : nullptr;
    if (ops &&
        (force || (strokeSettings.useMarkerBlend && params.modeParam1 != paintParams.modeParam1)))
        ops->setModeParam1(params.modeParam1);
    if (ops && (force || (strokeSettings.paintMode >= 2 && strokeSettings.paintMode <= 4))) {
        ops->setModeParam2(params.modeParam2);
        ops->setModeParam3(params.modeParam3);
    }
    // A custom profile is set again on each call and takes precedence over the selected one.
    // Otherwise the profile is built for the mean radius, so a range of 4 to 10 gives a profile
    // for radius 7.
    if (force || customProfile || !(params.profile == paintParams.profile) ||
        params.radiusMin != paintParams.radiusMin || params.radiusMax != paintParams.radiusMax) {
        if (customProfile)
            stamp->setProfile(customProfile);
        else
            stamp->setProfile(createProfileFromSelection(
                params.profile, (params.radiusMin + params.radiusMax) * 0.5f));
    }
    // The second test skips the work when the stamp already holds this texture, as it does after
    // setPaintSourceFromStack.
    if ((force || params.source1 != paintParams.source1) &&
        stamp->textureSource() != params.source1) {
        stamp->setTextureSource(params.source1);
        if (ops) {
            // The stamp is taken off the paint chain while its maximum radius and the
            // separate-stamps choice change, then attached again. beginStroke follows the same
            // order.
            ops->setStamp(nullptr, nullptr);
            if (params.source1)
                ops->setSeparateStamps(params.radiusMax < 10 || params.color.alpha < 0.01f);
            stamp->setMaxRadius(params.radiusMax + 1);
            ops->setStamp(stamp, nullptr);
        }
    }
    paintParams = params;
    updateFastPaint();
}

void PaintManager::setStrokeSettings(const StrokeSettings& settings) {
    if (strokeActive)
        return;
    // Marker blending overrides the chosen paint mode with mode 1. beginStroke applies the same
    // rule again when the stroke starts.
    if (currentStack && currentStack->paintOps)
        currentStack->paintOps->setPaintMode(settings.useMarkerBlend ? 1 : settings.paintMode);
    strokeSettings = settings;
    updateFastPaint();
}

// Returns -1 without a current stack, and 0 both when the brush was applied and when an active
// stroke made the call do nothing.
int32_t PaintManager::applyBrush(StrokeSettings settings, PaintParams params) {
    if (strokeActive)
        return 0;
    updateFastPaint();
    if (!currentStack)
        return -1;
    // Settings go first because setPaintParams reads them, for instance to decide whether the
    // colour's saturation is scaled.
    setStrokeSettings(settings);
    setPaintParams(params, true);
    return 0;
}

// ---------------------------------------------------------------------------
// Strokes

ImageBox PaintManager::changedBox(LayerStack* stack) {
    // The result stays an empty box when there is no stack, paint chain or current layer.
    ImageBox box(0, 0, 0, 0, 0, 0);
    PaintOps* ops = stack ? stack->paintOps.get() : nullptr;
    if (!ops || !stack->currentLayer)
        return box;
    (void)ops->getChangedBounds(&box, true, false, true);
    // The bounds come relative to the layer, so the layer's offset is added to place them in the
    // stack.
    box.x += stack->currentLayer->getOffsetX();
    box.y += stack->currentLayer->getOffsetY();
    // One pixel is added on each side: x 10 with width 5 becomes x 9 with width 7. An empty box is
    // left alone, since padding would make it look like a 2 by 2 change.
    if (!box.isEmpty())
        box = ImageBox(box.x - 1, box.y - 1, box.z, box.nx + 2, box.ny + 2, box.nz);
    return box;
}

// Tries the sources in order of precedence: the layer being painted, a chosen layer, the stack's
// filter image, then the plain colour or second source. Each path sets source, source mode, offset
// and smudge mode together, so nothing lingers from the previous stroke.
void PaintManager::chooseStrokePaintSource(LayerStack* stack, PaintOps* ops) {
    Layer* layer = stack->currentLayer;
    if (paintParams.useTargetSource) {
        // Smudging: the stamp takes the layer's own pixels along the stroke.
        ResourceRef<ImagePaintObj> source(new ImagePaintObj(ops->getTarget()));
        stamp->setPaintSource(source.get());
        stamp->setSourceMode(2);
        stamp->setSourceOffset(0, 0);
        setSmudgeMode(1);
        return;
    }
    if (paintParams.useLayerSource) {
        ilImage* image = nullptr;
        // When the source is the layer being painted, the image is the chain's own target.
        // Otherwise the layer is looked up across stacks, and if it isn't found the stamp gets a
        // null source.
        if (paintParams.sourceLayer == layer->handle) {
            image = ops->getTarget();
        } else if (LayerStack* holder = findStackOfLayer(paintParams.sourceLayer)) {
            if (Layer* l = holder->findLayerByHandle(paintParams.sourceLayer))
                image = l->colorImage.get();
        }
        ResourceRef<ImagePaintObj> source(image ? new ImagePaintObj(image) : nullptr);
        stamp->setPaintSource(source.get());
        stamp->setSourceMode(2);
        // Adding one half before truncating rounds a non-negative offset to the nearest pixel: 2.6
        // becomes 3.1 and then 3.
        stamp->setSourceOffset(Pixel::truncateToInt(double(paintParams.sourceOffsetX + 0.5f)),
                               Pixel::truncateToInt(double(paintParams.sourceOffsetY + 0.5f)));
        setSmudgeMode(0);
        return;
    }
    if (useFilterPaintSource(stack))
        return;
    usePlainPaintSource();
    if (strokeSettings.paintMode >= 2 && strokeSettings.paintMode <= 4) {
        ops->setModeParam2(paintParams.modeParam2);
        ops->setModeParam3(paintParams.modeParam3);
    }
}

// Returns false, with the stamp untouched, when the stack has no filter image; the caller then
// goes on to the plain source.
bool PaintManager::useFilterPaintSource(LayerStack* stack) {
    if (!stack->paintSourceImage)
        return false;
    // The rebuild is put off until a stroke first needs it. It has to come before the image is
    // wrapped below, so that the wrapper takes whatever image the rebuild left on the stack.
    if (firstStrokeSinceInit) {
        rebuildFilterSource();
        firstStrokeSinceInit = false;
    }
    ResourceRef<ImagePaintObj> source(new ImagePaintObj(stack->paintSourceImage.get()));
    stamp->setPaintSource(source.get());
    stamp->setSourceMode(2);
    stamp->setSourceOffset(0, 0);
    setSmudgeMode(0);
    return true;
}

void PaintManager::usePlainPaintSource() {
    if (paintParams.source2) {
        stamp->setPaintSource(paintParams.source2);
    } else {
        stamp->setPaintSource(nullptr);
        // Forced because the stored colour equals itself, and without force nothing would be sent.
        // This is also how the colour jittered in beginStroke reaches the stamp.
        setPaintColor(paintParams.color, true);
    }
    stamp->setSourceOffset(0, 0);
    stamp->setSourceMode(0);
    setSmudgeMode(0);
}

// Builds the stroke object first and then the implementation that reads from it; endStroke takes
// them apart in reverse. The interpolator may be null, as beginStroke passes none for some
// interpolation settings.
void PaintManager::startStrokeEngine(PaintOps* ops, Interpolate2D* interpolator,
                                     float spacingScale) {
    stamp->setOpacity(strokeSettings.flow);
    ops->resetChangedBounds();
    (void)ops->setBlendFunc(1, 7);
    stroke = new Stroke;
    stroke->radiusFixed = stroke->opacityFixed = stroke->aspectFixed = stroke->rotationFixed =
        false;
    // The floor is written back into the stored settings, so it outlasts this stroke. A bias of
    // 0.05 becomes 0.1, and with a spacing scale of 2 the implementation receives 0.2.
    if (strokeSettings.spacingBias < 0.1f)
        strokeSettings.spacingBias = 0.1f;
    setStrokeVariation(strokeSettings.spacingNoise, strokeSettings.rotationJitter,
                       strokeSettings.opacityJitter, strokeSettings.radiusJitter,
                       strokeSettings.rotateToStroke ? 1 : 0);
    const float scale = spacingScale * strokeSettings.spacingBias;
    if (strokeSettings.useStrokeTimer) {
        auto* timed = new TimerStampStrokeImpl(stroke, ops, stamp, interpolator, scale);
        timed->setRepeatInterval(strokeSettings.timerInterval);
        strokeImpl = timed;
    } else {
        strokeImpl = new StampStrokeImpl(stroke, ops, stamp, interpolator, scale);
    }
    (void)ops->lockUnscaled(1);
    if (ops->isUnscaled())
        (void)strokeImpl->processPoints();
    stroke->markNextStart();
    ops->beginStroke();
}

// Flushes what the implementation still holds, then deletes it before the chain's stroke ends. The
// unlock and the blend function reset undo what startStrokeEngine set. With no paint chain it
// still frees the implementation.
void PaintManager::finishStrokeEngine(PaintOps* ops) {
    if (ops) {
        if (ops->isUnscaled() && strokeImpl) {
            (void)strokeImpl->processPoints();
            (void)strokeImpl->finishPath();
        }
        ops->endBatch();
    }
    delete strokeImpl;
    strokeImpl = nullptr;
    if (ops) {
        ops->endStroke();
        (void)ops->lockUnscaled(0);
        (void)ops->setBlendFunc(1, 0);
    }
}

// Opens a stroke on the current layer, or returns quietly if there is no stack, a stroke is
// running, or the layer is missing, locked or hidden. Callers get no result, but the point methods
// ignore their input while strokeActive is unset.
void PaintManager::beginStroke() {
    // The stroke owns the guide's curve from here: the settings keep no
    // pointer to a curve that this stroke frees or hands on.
    GuideCurveHold guide(std::exchange(strokeSettings.guideCurve, nullptr), hostTable);
    LayerStack* s = currentStack;
    if (!s || strokeActive)
        return;
    Layer* layer = s->currentLayer;
    if (!layer || layer->locked || !layer->visible)
        return;
    managerpriv::endStackProxy(s);
    stopIdleTimer();
    markerValid = false;
    // Makes the first sample of this stroke choose the half of the canvas for each confined axis.
    constrainFlag3 = true;
    // Chosen before the paint chain is fetched, so the chain is requested with the stencil choice
    // already made. endStroke switches it off again.
    s->setPaintToStencil(paintsIntoStencil(shapeModeValue));
    PaintOps* ops = s->getPaintOps();
    (void)s->getCanvasBounds();
    updateFastPaint();
    if (!ops)
        return;
    // Every stroke blends with the same dither sequence, so a recording
    // played back paints the values the live session painted, whatever else
    // (hover dabs, thumbnails, dialogs) blended in between.
    Pixel::startStrokeDither();

    ops->setStamp(nullptr, nullptr);
    if (paintParams.source1)
        ops->setSeparateStamps(paintParams.radiusMax < 10 || paintParams.color.alpha < 0.01f ||
                               layer->preserveTransparency != 0);
    stamp->setMaxRadius(paintParams.radiusMax + 1);

    // Has to run before the paint source is chosen, because that step sends paintParams.color to
    // the stamp. The brush's own colour waits in auxColor2 until endStroke puts it back.
    if (jitterEnabled) {
        // A colour near the brush's for this stroke, drawn from the paint
        // core's own generator.
        auxColor2 = paintParams.color;
        float h = 0, sat = 0, l = 0;
        // Channels go in scaled to 0..255, and lightness is handled on that scale below, while
        // saturation runs from 0 to 1.
        rgbToHsl(paintParams.color.red * 255, paintParams.color.green * 255,
                 paintParams.color.blue * 255, h, sat, l);
        const float w = jitterAmount[0] * 180 / 100;
        // The amount is a percentage of half the colour circle, so 50 allows 90 degrees either
        // way. The limits may leave 0..360 here; the drawn hue is wrapped afterwards.
        jitterRange[0] = h - w;
        jitterRange[1] = h + w;
        float d = jitterAmount[1] * std::max(sat, 1 - sat) / 100;
        jitterRange[2] = std::max(sat - d, 0.0f);
        jitterRange[3] = std::min(sat + d, 1.0f);
        d = jitterAmount[2] * std::max(l, 255 - l) / 100;
        jitterRange[4] = std::max(l - d, 0.0f);
        jitterRange[5] = std::min(l + d, 255.0f);
        int32_t n = Pixel::truncateToInt(double(jitterRange[1] - jitterRange[0]));
        // An empty range keeps the original component, which also avoids a modulo by zero. With
        // limits -70 and 110, n is 180; a draw of 30 gives -40, which wraps to 320.
        if (n > 0) {
            h = float(paintCoreRand() % n) + jitterRange[0];
            h = h > 0 ? float(int32_t(h) % 360) : h + 360;
        }
        // Saturation is drawn in steps of one hundredth, hence the scaling by 100 and back.
        n = Pixel::truncateToInt(double(jitterRange[3] * 100 - jitterRange[2] * 100));
        if (n > 0)
            sat = (float(paintCoreRand() % n) + jitterRange[2] * 100) / 100;
        // For lightness 100 and amount 20 the spread is 20 * 155 / 100 = 31, so the limits are 69
        // and 131 and n is 62. The draw gives 69 to 130, as the upper limit is left out.
        n = Pixel::truncateToInt(double(jitterRange[5] - jitterRange[4]));
        if (n > 0)
            l = float(paintCoreRand() % n) + jitterRange[4];
        float r = 0, g = 0, b = 0;
        hslToRgb(h, sat, l, r, g, b);
        paintParams.color.set(r / 255, g / 255, b / 255, paintParams.color.alpha);
    }
    ops->setStamp(stamp, nullptr);

    if (isUndoEnabled()) {
        // The record exchanges the layer's images; the fast path's coverage
        // mask must survive the exchange.
        ilImageRef mask(fastPaint ? ops->getCoverageMask() : nullptr);
        auto* record =
            new PntUndoStroke(this, currentHandle, s->getCurrentLayerIndex(), s, layer,
                              layer->colorImage.get(), layer->stencilImage.get(), "OxrStroke");
        // This reference belongs to the manager and is dropped in endStroke, whether or not the
        // record is added to the undo list.
        record->ref();
        pendingUndo = record;
        // Fetched again because making the record exchanges the layer's images; the earlier
        // pointer is not relied on past this point.
        ops = s->getPaintOps();
        if (mask && ops)
            ops->setCoverageMask(mask.get());
    }
    ops = s->getPaintOps();
    if (!ops)
        return;
    ops->setPreserveTransparency(layer->preserveTransparency);
    chooseStrokePaintSource(s, ops);

    Interpolate2D* interpolator = nullptr;
    switch (strokeSettings.interpolation) {
    case 0:
        interpolator = new FltInterpolate2D(1);
        break;
    case 1: {
        auto* smooth = new SmoothInterpolate2D(0.9f, 0.921f, 6);
        smooth->setReachesEnd(true);
        interpolator = smooth;
        break;
    }
    case 2:
        if (guide.spline()) {
            guideCurveToLayer(*s, guide.spline());
            // The interpolator takes over the curve here. On the other paths the hold still has it
            // and frees it when this method returns.
            interpolator = new CurveInterpolate2D(guide.release());
        } else {
            interpolator = new SmoothInterpolate2D(0.9f, 0.921f, 6);
        }
        break;
    case 3:
        // Here the guide only decides whether there is smoothing; its curve is not used. Without a
        // guide the interpolator stays null.
        if (guide.spline())
            interpolator = new SmoothInterpolate2D(0.9f, 0.921f, 6);
        break;
    default:
        break;
    }
    startStrokeEngine(ops, interpolator, spacingFactor(paintParams.radiusMax));

    beginStrokeClip(ops);

    // Maps redrawSize 5..96 onto 10..100 and clamps outside it: 50.5 gives 55, and 200 gives 100.
    // The result is then scaled by redrawScale.
    const float ms =
        float(Pixel::roundHalfAway(mapRange(strokeSettings.redrawSize, 5, 96, 10, 100)));
    s->scheduleViewRedraw(Pixel::truncateToInt(double(ms * strokeSettings.redrawScale)));
    (void)s->viewAcceptsUpdates();
    (void)ops->setBlendFunc(1, 7);
    ops->setPaintMode(strokeSettings.useMarkerBlend ? 1 : strokeSettings.paintMode);
    // Set last, so that the setters used during preparation still work and an early return leaves
    // the stroke closed to samples.
    strokeActive = true;
}

// Writes a 3 by 3 block whose middle is the marker position, hence the start one pixel up and to
// the left. Nothing is written until a position has been stored.
void PaintManager::writeMarker(PaintOps* ops) {
    if (!markerValid || !ops)
        return;
    const uint8_t red[4] = {255, 0, 0, 255};
    (void)ops->writePixels(markerX - 1, markerY - 1, 3, 3, red, nullptr);
}

void PaintManager::beginStrokeClip(PaintOps* ops) {
    // Stamps land only inside the implementation's stamp clip (the canvas
    // and its keep margin, layer pixels); a stamp centred further out than
    // its radius touches nothing.
    const PaintOps* first = ops && ops->implementation ? ops->implementation : ops;
    const ImageBox area = first ? first->stampClip : ImageBox(0, 0, 0, 0, 0, 1);
    constexpr float kLargestMargin = 4096;
    // A negative or NaN radius fails the comparison and counts as 0. The margin passed on is the
    // radius plus 2, so radius 30 gives 32, and large brushes stop at 4098.
    const float radius =
        paintParams.radiusMax >= 0 ? std::min(paintParams.radiusMax, kLargestMargin) : 0.0f;
    strokeClipper.begin(double(area.x), double(area.y), double(area.x) + area.nx,
                        double(area.y) + area.ny, double(radius) + 2);
}

// One sample may yield none, one or several, up to kMaxOut, and each carries its own radius,
// opacity, aspect and rotation. The count returned tells the caller whether there is anything new
// to process.
int32_t PaintManager::feedStroke(float x, float y, float radius, float opacity, float aspect,
                                 float rotation) {
    StrokeSample out[StrokeClipper::kMaxOut];
    const int n = strokeClipper.add({x, y, radius, opacity, aspect, rotation}, out);
    for (int i = 0; i < n; ++i) {
        const float position[2] = {out[i].x, out[i].y};
        stroke->addPoint(position, out[i].radius, out[i].opacity, out[i].aspect, out[i].rotation);
    }
    return n;
}

void PaintManager::addStrokePoint(float x, float y, float radius, float opacity, float aspect,
                                  float rotation, int32_t, int32_t) {
    if (!strokeActive || !stroke || !currentStack)
        return;
    LayerStack* s = currentStack;
    // Written as a negated comparison so that NaN also becomes 0.01. It must come before
    // thickEnough, which divides by the radius: aspect 0.1 at radius 4 becomes 0.25.
    if (!(radius >= 0.01f))
        radius = 0.01f;
    aspect = thickEnough(aspect, radius);
    // The view position is kept because the constraint choice below maps it to the stack, after x
    // and y have become layer coordinates.
    const float viewX = x, viewY = y;
    s->viewToLayer(&x, &y, kCurrent);
    x = strokesGridPosition(x);
    y = strokesGridPosition(y);
    // A sample the clipper would refuse (a position that is not a number)
    // changes nothing at all.
    if (!StrokeClipper::hasPosition({x, y, radius, opacity, aspect, rotation}))
        return;
    stamp->setOpacity(opacity);
    if (feedStroke(x, y, radius, opacity, aspect, rotation) > 0 && strokeImpl)
        (void)strokeImpl->processPoints();
    if (hostTable.getDebugLevel && hostTable.getDebugLevel() == kMarkerDebugLevel) {
        // Draws the marker for the previous sample before storing the new position, so the marker
        // runs one sample behind. endStroke draws the last one.
        writeMarker(s->paintOps.get());
        markerValid = true;
        float lastX = 0, lastY = 0;
        (void)strokeClipper.lastOutput(&lastX, &lastY);
        markerX = Pixel::truncateToInt(double(lastX));
        markerY = Pixel::truncateToInt(double(lastY));
    }
    --redrawCountdown;
    const ImageBox changed = changedBox(s);

    int32_t threshold = 0;
    if (constrainX || constrainY) {
        const ImageBox& canvas = s->getCanvasBounds();
        // With a confined axis the threshold is the canvas's longer side, so a changed box has to
        // be larger than that to trigger the update below.
        threshold = std::max(canvas.nx, canvas.ny);
        if (constrainFlag3) {
            // The first point picks the half of the canvas the stroke stays
            // in, on each confined axis.
            float px = viewX, py = viewY;
            s->viewToStack(&px, &py);
            // constrainX confines y, in entries 0 and 1, and constrainY confines x, in entries 2
            // and 3. With canvas height 1000, originY 200 and py 100, 500 exceeds 300, so the half
            // with the smaller coordinates is taken and the range is -200 to 300 in stack
            // coordinates.
            if (constrainX) {
                const int32_t half = canvas.ny >> 1;
                const bool lower = float(half) > float(s->originY) + py;
                constraintRange[0] = (lower ? 0 : half) - s->originY;
                constraintRange[1] = (lower ? half : canvas.ny) - s->originY;
            }
            if (constrainY) {
                const int32_t half = canvas.nx >> 1;
                const bool lower = float(half) > float(s->originX) + px;
                constraintRange[2] = (lower ? 0 : half) - s->originX;
                constraintRange[3] = (lower ? half : canvas.nx) - s->originX;
            }
            constrainFlag3 = false;
        }
    } else {
        // Larger brushes wait for a larger changed box: radius 64 gives 224 pixels, and from
        // radius 256 on the threshold stays at 512.
        threshold = Pixel::truncateToInt(double(mapRange(radius / 256, 0, 1, 128, 512)));
    }
    if (s->hostDraws) {
        // A view of the host's own shows every sample's paint in its next
        // frame: it only marks the changed box here and presents once the
        // input that waits has been taken, so a burst of samples costs one
        // frame, not one each. Holding the paint back until the box grew
        // past the threshold showed a drawn line in jumps, a third of a
        // second behind the pen.
        s->updateDisplay();
        redrawCountdown = kRedrawCountdown;
    } else if (changed.nx > threshold || changed.ny > threshold) {
        s->updateDisplay();
        redrawCountdown = kRedrawCountdown;
    } else if (redrawCountdown <= 0) {
        (void)s->viewAcceptsUpdates();
        redrawCountdown = kRedrawCountdown;
    }
}

// Lays a batch with one radius, opacity, aspect and rotation. Unlike addStrokePoint it raises the
// radius to at least 1, doesn't round positions to the recording grid, and processes and displays
// once after all points are in.
void PaintManager::addStrokePoints(const float (*points)[2], int32_t count, float radius,
                                   float opacity, float aspect, float rotation, int32_t, int32_t) {
    if (!strokeActive || !stroke || !currentStack || !points)
        return;
    if (!(radius >= 1))
        radius = 1;
    aspect = thickEnough(aspect, radius);
    stamp->setOpacity(opacity);
    for (int32_t i = 0; i < count; ++i) {
        // The clipper forgets a position that is not a number.
        float position[2] = {points[i][0], points[i][1]};
        currentStack->viewToLayer(&position[0], &position[1], kCurrent);
        (void)feedStroke(position[0], position[1], radius, opacity, aspect, rotation);
    }
    if (strokeImpl)
        (void)strokeImpl->processPoints();
    currentStack->updateDisplay();
}

// Safe to call after a refused beginStroke: with no active stroke it only clears stampsPainted.
void PaintManager::endStroke() {
    if (strokeActive && stroke) {
        LayerStack* s = currentStack;
        PaintOps* ops = s ? s->paintOps.get() : nullptr;
        if (hostTable.getDebugLevel && hostTable.getDebugLevel() == kMarkerDebugLevel)
            writeMarker(ops);
        markerValid = false;
        // Marks the end before finishStrokeEngine runs, so the final flush there sees a completed
        // stroke.
        stroke->markLastEnd();
        if (ops && s)
            (void)s->viewAcceptsUpdates();
        finishStrokeEngine(ops);
        if (ops)
            ops->setPreserveTransparency(0);
        // Puts back the brush colour that beginStroke saved, so the next stroke's jitter starts
        // from it and does not drift.
        if (jitterEnabled)
            paintParams.color = auxColor2;
        if (s) {
            // Ends the redraw scheduled by beginStroke, then shows the last of the paint directly.
            s->cancelViewRedraw();
            s->updateDisplay();
        }
        if (pendingUndo) {
            // A record made while undo was on is released here when undo
            // went off meanwhile.
            if (isUndoEnabled())
                appendUndoRecord(pendingUndo);
            pendingUndo->unref();
            pendingUndo = nullptr;
        }
        // Deleted only after finishStrokeEngine has removed the implementation, which was built on
        // this object.
        delete stroke;
        stroke = nullptr;
        if (s)
            s->setPaintToStencil(false);
        strokeActive = false;
        // Runs once strokeActive is cleared, so the edit's follow-up no longer counts as part of a
        // stroke.
        afterEdit();
    }
    stampsPainted = false;
}

// Replays recorded points as a complete stroke with interpolation setting 0, then restores the
// caller's setting. Null points still open and close a stroke, just without samples.
void PaintManager::drawInkStroke(const StrokePointData* points, int32_t count, float aspect,
                                 float rotation) {
    const PaintParams params = paintParams;
    StrokeSettings settings = strokeSettings;
    const int32_t interpolation = settings.interpolation;
    settings.interpolation = 0;
    setStrokeSettings(settings);
    holdStackUpdates(kCurrent);
    setBusy();
    beginStroke();
    for (int32_t i = 0; points && i < count; ++i) {
        // Pressure is clamped to 0..1 and drives both radius and opacity. With radii 2 to 10, a
        // pressure of 0.25 gives radius 4.
        const float p = points[i].pressure;
        addStrokePoint(
            points[i].x, points[i].y, mapRange(p, 0, 1, params.radiusMin, params.radiusMax),
            mapRange(p, 0, 1, params.opacityMin, params.opacityMax), aspect, rotation, 1, 0);
    }
    endStroke();
    clearBusy();
    releaseStackUpdates(kCurrent);
    // Read afresh because beginStroke has taken the guide curve out of the stored settings.
    // Putting the older local copy back would restore a pointer to a curve that may already be
    // freed.
    settings = strokeSettings;
    settings.interpolation = interpolation;
    setStrokeSettings(settings);
}

// ---------------------------------------------------------------------------
// Stamp image, symmetry bands, preview stroke points

void PaintManager::setStampImage(ilImageRef image, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (PaintOps* ops = s ? s->getPaintOps() : nullptr)
        ops->setStampImage(image);
}

void PaintManager::refreshStampRenderer(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (PaintOps* ops = s ? s->getPaintOps() : nullptr)
        ops->notifyStampRenderer();
}

// The caller's reference is always overwritten, and becomes empty when the stack or its paint
// chain isn't there.
ilImageRef& PaintManager::getStampImage(ilImageRef& out, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    PaintOps* ops = s ? s->getPaintOps() : nullptr;
    out = ops ? ops->getStampImage() : ilImageRef();
    return out;
}

// Takes a point in layer coordinates and brings it through the view into stack coordinates, where
// the range is kept. With no such constraint in force each point passes. Both limits are
// inclusive, so a point on the dividing line is accepted in either half.
bool PaintManager::isInConstraintBandY(const float point[2]) {
    if (!constraintsEnabled || !constrainX || !currentStack)
        return true;
    float x = point[0], y = point[1];
    currentStack->layerToView(&x, &y, kCurrent);
    currentStack->viewToStack(&x, &y);
    return y >= float(constraintRange[0]) && y <= float(constraintRange[1]);
}

// The counterpart for x, switched by constrainY and reading entries 2 and 3.
bool PaintManager::isInConstraintBandX(const float point[2]) {
    if (!constraintsEnabled || !constrainY || !currentStack)
        return true;
    float x = point[0], y = point[1];
    currentStack->layerToView(&x, &y, kCurrent);
    currentStack->viewToStack(&x, &y);
    return x >= float(constraintRange[2]) && x <= float(constraintRange[3]);
}

// Adds a point straight to the stroke, without the view mapping, the clipper or a display update,
// so the position must already suit the stroke. The half added moves a whole coordinate such as 10
// to 10.5, the middle of its pixel.
void PaintManager::addAuxStrokePoint(float x, float y, float radius, float opacity, float aspect,
                                     float rotation) {
    if (!strokeActive || !auxStrokeActive || !stroke)
        return;
    if (!(radius >= 1))
        radius = 1;
    aspect = thickEnough(aspect, radius);
    stamp->setOpacity(opacity);
    const float position[2] = {x + 0.5f, y + 0.5f};
    stroke->addPoint(position, radius, opacity, aspect, rotation);
    if (strokeImpl)
        (void)strokeImpl->processPoints();
}

// ---------------------------------------------------------------------------
// Pressure

void PaintManager::setPressureDevice(int32_t minRaw, int32_t maxRaw) {
    // Keeps the existing curve when the range is unchanged. The raw limits are stored unclamped so
    // that this comparison matches on a repeated call; only the curve gets them limited to 16
    // bits, so 70000 becomes 65535.
    if (pressureCurve && minRaw == pressureMin && maxRaw == pressureMax)
        return;
    delete pressureCurve;
    pressureMin = minRaw;
    pressureMax = maxRaw;
    pressureCurve = new PressureCurve(uint16_t(std::clamp(minRaw, 0, 65535)),
                                      uint16_t(std::clamp(maxRaw, 0, 65535)));
}

float PaintManager::mapPressure(int32_t raw) {
    // Creates a curve on first use, so pressure can be mapped before a device range has been set.
    if (!pressureCurve)
        setPressureDevice(0, 0);
    return pressureCurve->map(raw);
}

// ---------------------------------------------------------------------------
// Sources taken from the stack

namespace {

PaintSourceRequest sourceRequest(float x, float y, float radius) {
    PaintSourceRequest request;
    request.x = x;
    request.y = y;
    request.radius = radius;
    return request;
}

} // namespace

// Returns false and keeps the previous source when the stack yields none. The new source goes to
// the stamp at once as well as into the parameters.
bool PaintManager::setPaintSourceFromStack(float x, float y, float radius, int32_t, int32_t,
                                           int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    ResourceRef<ImagePaintObj> source(s ? s->makeAlphaPaintSource(sourceRequest(x, y, radius))
                                        : nullptr);
    if (!source)
        return false;
    paintParams.setSource1(source.get());
    stamp->setTextureSource(source.get());
    return true;
}

// Stores the source in the parameters only; the stamp receives it when a later stroke reaches
// usePlainPaintSource.
bool PaintManager::setPaintSource2FromStack(float x, float y, float radius, int32_t, int32_t,
                                            int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    ResourceRef<ImagePaintObj> source(s ? s->makeColorPaintSource(sourceRequest(x, y, radius))
                                        : nullptr);
    if (!source)
        return false;
    paintParams.setSource2(source.get());
    return true;
}

ilImageRef& PaintManager::copyStackRegion(ilImageRef& out, float x, float y, float side, int32_t,
                                          int32_t, int32_t stack) {
    // Cleared first, so an unknown stack leaves the caller with an empty image and not the old
    // one.
    out.reset();
    if (LayerStack* s = resolveStack(&stack))
        s->grabLayerSquare(out, x, y, side);
    return out;
}
