#include "Application/BrushTool/TpBrush.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/ktAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/BrushTool/BrushOverlayArt.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpCanvasCursor.h"
#include "Application/Document/TpLSVBase.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Tools/TpHotkeyHandler.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/OS/ktTimer.h"
#include "Components/Base/Values/ktActionRegistry.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktNumberValue.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Memory/PaintCoreRandom.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/HsvConversion.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using ktString::IString;

namespace {

constexpr int32_t kCurrent = PaintManager::kCurrent;

// Layer flag of a text layer.
constexpr uint32_t kTextLayerFlag = 0x4;

// The pressure factors of a start taper, by the samples accepted before.
constexpr float kTaper[6] = {0.05f, 0.1f, 0.25f, 0.5f, 0.813f, 0.9f};

// Flag of a preference reset that concerns the brush outline.
constexpr int32_t kResetBrush = 1;

constexpr const char16_t* kOutlinePreferences[5] = {
    u"Display Brush Outline", u"Display Brush Outline For Smear",
    u"Display Brush Outline For Eraser", u"Display Brush Outline For Shape",
    u"Display Brush Outline For Blur"};

// The rope picture: odd, so that the brush sits on its centre pixel.
constexpr int32_t kRopeSide = 401;
constexpr float kRopeHalf = 200.5f;
// About thirty repaints a second of the moving rope.
constexpr int kSteadyTickMs = 33;

bool gSteadyStrokeFlag = false;

// The view shows the overlays of the current stack; null without one.
TpLSVBase* canvasOverlays() {
    TpSketchViewController* view = TpSketchViewController::current();
    return view ? view->canvasView() : nullptr;
}

// The overlay picture held becomes the image: where the view shows the old
// picture, the new one takes its place.
void swapOverlayPicture(ilImageRef& held, const ilImageRef& image) {
    if (held && held.get() != image.get())
        if (TpLSVBase* view = canvasOverlays(); view && view->hasOverlay(held.get()))
            (void)view->replaceOverlayImage(held.get(), image.get(), false);
    held = image;
}

// The view stops showing the overlay picture held, which is let go.
void removeOverlayPicture(ilImageRef& held) {
    if (TpLSVBase* view = canvasOverlays(); view && held && view->hasOverlay(held.get()))
        (void)view->removeOverlay(held.get(), true, true);
    held.reset();
}

// The view stops showing the overlay picture held, which is kept.
void withdrawOverlayPicture(const ilImageRef& held) {
    if (TpLSVBase* view = canvasOverlays(); view && held && view->hasOverlay(held.get()))
        (void)view->removeOverlay(held.get(), true, true);
}

// The current stack's zoom (1 without a stack).
float currentViewScale() {
    const CanvasTransform* transform = thePaintManager().getStackTransform(PaintManager::kCurrent);
    return transform ? transform->sx : 1.0f;
}

const ktColor kClear(0.0f, 0.0f, 0.0f, 0.0f);

PaintManager& paintManager() {
    return thePaintManager();
}

bool isPlaying() {
    const ktActionManager* actions = ktActionManager::existing();
    return actions && actions->isPlaying();
}

// Pressure clamped to [0, 1] and mapped linearly onto [low, high].
float mapRange(float pressure, float low, float high) {
    pressure = std::clamp(pressure, 0.0f, 1.0f);
    return low + pressure * (high - low);
}

// The current layer of the current stack is shown, unlocked and not text.
bool currentLayerPaintable() {
    PaintManager& m = paintManager();
    const int32_t position = m.getCurrentLayerIndex(kCurrent);
    if (position < 0 || !m.isLayerVisible(position, kCurrent) ||
        m.isLayerLocked(position, kCurrent))
        return false;
    const int32_t handle = m.getLayerHandle(position, kCurrent);
    return (m.getLayerFlags(handle, kCurrent) & kTextLayerFlag) == 0;
}

void warn(const char16_t* message, const char16_t* detail) {
    (void)showMessageBox(ktResourceManager::localized(message),
                         ktResourceManager::localized(detail), ktMessageBox::IconWarning,
                         ktMessageBox::ButtonsOK, ktMessageBox::ResultOK, IString());
}

void warnLockedTransparency() {
    warn(u"The Transparency of the active layer is locked. Unlock it's transparency or select "
         u"another brush.",
         u"Erasers work by affecting the transparency of the current layer.\nErasing on a layer "
         u"while it's transparency is locked would leave the image unchanged, therefore an "
         u"eraser would have no visible effect.");
}

void warnWhiteMarker() {
    warn(u"A white marker or felt tip pen is invisible. Select another brush or another color.",
         u"Markers and felt tip pens work by blending the current canvas color with the pen "
         u"color.\nBlending any color in this manner with white leaves the original color\n"
         u"unchanged, therefore a white marker or felt tip pen will have no visible effect.");
}

void warnEmptyLayer() {
    warn(u"Blur / Sharpen: Layer is empty.", u"There is no image to Blur or Sharpen.\n");
}

// One colour per stroke near the brush's: hue, saturation and lightness
// drawn in that order from the paint core's generator (so that a seeded
// replay repeats them), each only when its span is not empty.
ktColor jitterColor(const ktColor& color, const StrokeSettings& settings) {
    // Spans beyond the whole hue circle or the whole scale change nothing.
    const float jitterH = std::min(settings.colorJitterH, 180.0f);
    const float jitterS = std::min(settings.colorJitterS, 100.0f);
    const float jitterL = std::min(settings.colorJitterL, 100.0f);
    float h = 0.0f, s = 0.0f, l = 0.0f;
    rgbToHsl(color.red * 255.0f, color.green * 255.0f, color.blue * 255.0f, h, s, l);
    if (jitterH > 0.0f) {
        const int span = static_cast<int>(2.0f * jitterH);
        if (span > 0) {
            h = static_cast<float>(paintCoreRand() % span) + h - jitterH;
            h = h > 0.0f ? static_cast<float>(static_cast<int>(h) % 360) : h + 360.0f;
        }
    }
    if (jitterS > 0.0f) {
        const float r = std::max(s, 1.0f - s) * jitterS / 100.0f;
        const float low = std::max(s - r, 0.0f);
        const float high = std::min(s + r, 1.0f);
        const int span = static_cast<int>(high * 100.0f - low * 100.0f);
        if (span > 0)
            s = (static_cast<float>(paintCoreRand() % span) + low * 100.0f) / 100.0f;
    }
    if (jitterL > 0.0f) {
        const float r = std::max(l, 255.0f - l) * jitterL / 100.0f;
        const float low = std::max(l - r, 0.0f);
        const float high = std::min(l + r, 255.0f);
        const int span = static_cast<int>(high - low);
        if (span > 0)
            l = static_cast<float>(paintCoreRand() % span) + low;
    }
    float r = 0.0f, g = 0.0f, b = 0.0f;
    hslToRgb(h, s, l, r, g, b);
    return ktColor(r / 255.0f, g / 255.0f, b / 255.0f, color.alpha);
}

// Performs a registered "FlipBrush" action, when one is registered.
void performFlip(bool toEraser) {
    auto* parameters = new ktDictionary;
    parameters->ref();
    parameters->set(u"flipToEraser", new ktNumberValue(toEraser ? 1 : 0));
    ktDynArrayOf<ktActionEvent*> none;
    ktAction* flip = ktActionRegistry::instance().create("FlipBrush", parameters, none);
    parameters->unref();
    if (flip)
        ktActionManager::instance().perform(flip, true);
}

bool gFlipConnected = false;

} // namespace

BrushCaptureListener& brushCaptureListener() {
    static BrushCaptureListener listener;
    return listener;
}

namespace {

void refuseCapture(const char16_t* message) {
    const IString text = ktResourceManager::localized(message);
    if (brushCaptureListener().refused)
        brushCaptureListener().refused(text);
    else
        (void)showMessageBox(text, IString(), ktMessageBox::IconWarning, ktMessageBox::ButtonsOK,
                             ktMessageBox::ResultOK, IString());
}

// Whether every byte of the source's picture is 0 (no source: empty).
bool isSourceEmpty(const ImagePaintObj* source) {
    ilImage* image = source ? source->image() : nullptr;
    if (!image)
        return true;
    const int32_t w = image->getWidth(), h = image->getHeight();
    const int32_t channels = image->getChannels();
    std::vector<uint8_t> bytes(size_t(w) * size_t(h) * size_t(std::max(channels, 1)));
    (void)image->readRegion(0, 0, 0, w, h, 1, bytes.data(), 0, 0, 0, w, h, 1, nullptr);
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

} // namespace

void setSteadyStrokeFlag(bool on) {
    gSteadyStrokeFlag = on;
}

bool steadyStrokeFlag() {
    return gSteadyStrokeFlag || userPreferenceBool(u"Enable Steady Stroke", false);
}

float steadyRopeLength() {
    return 200.0f * userPreferenceFloat(u"Steady Stroke Smoothness", 0.2f);
}

TpTool* makeBrushTool(TpSketchToolManager* manager) {
    return new TpBrush(manager);
}

void registerBrushTools() {
    TpSketchToolManager::setToolFactory(TpBrush::kId, &makeBrushTool);
}

TpBrush::TpBrush(TpSketchToolManager* toolManager)
    : TpTool(toolManager), showOutline_(&userPreferenceBool(kOutlinePreferences[0], true)),
      showOutlineForSmear_(&userPreferenceBool(kOutlinePreferences[1], true)),
      showOutlineForEraser_(&userPreferenceBool(kOutlinePreferences[2], true)),
      showOutlineForShape_(&userPreferenceBool(kOutlinePreferences[3], true)),
      showOutlineForBlur_(&userPreferenceBool(kOutlinePreferences[4], true)) {
    addPreferenceResetHandler(this);
}

TpBrush::~TpBrush() {
    removePreferenceResetHandler(this);
    // The view may be going away with the tool: the pictures are only let
    // go (the view holds its own references while it lasts).
    steadyTimer_.reset();
    ropeImage_.reset();
    outlineImage_.reset();
    // A recorder still held belongs to no recording: it goes with the tool.
    delete action_;
    action_ = nullptr;
}

void TpBrush::onPreferencesReset(int32_t kinds) {
    if (!(kinds & kResetBrush))
        return;
    for (const char16_t* name : kOutlinePreferences)
        resetUserPreference(name);
}

ktColor TpBrush::color() const {
    return currentPaintColor();
}

void TpBrush::setColor(const ktColor& color) {
    setCurrentPaintColor(color);
}

// Activation ------------------------------------------------------------------

bool TpBrush::activate() {
    auto* tools = getSketchToolManager();
    if (!tools)
        return false;
    if (!gFlipConnected) {
        // Made once for the process and never broken: the eraser end of the
        // pen flips the brush whichever tool is current.
        ktRTB::connect(tools->penFlipped, ktRTB::makeFunction(this, &TpBrush::onPenFlipped),
                       connections);
        ktRTB::connect(tools->penUnflipped, ktRTB::makeFunction(this, &TpBrush::onPenUnflipped),
                       connections);
        gFlipConnected = true;
    }
    if (!isConnected()) {
        connections_[0] = ktRTB::connect(
            tools->penDown, ktRTB::makeFunction(this, &TpBrush::onPenDown), connections);
        connections_[1] =
            ktRTB::connect(tools->penUp, ktRTB::makeFunction(this, &TpBrush::onPenUp), connections);
        connections_[2] = ktRTB::connect(
            tools->penMove, ktRTB::makeFunction(this, &TpBrush::onPenMove), connections);
        connections_[3] = ktRTB::connect(
            tools->viewChanged, ktRTB::makeFunction(this, &TpBrush::onViewChanged), connections);
        connections_[4] = ktRTB::connect(
            tools->penDrag, ktRTB::makeFunction(this, &TpBrush::onPenDrag), connections);
        connections_[5] = ktRTB::connect(
            tools->pointerLeft, ktRTB::makeFunction(this, &TpBrush::onPointerLeft), connections);
        connections_[6] =
            ktRTB::connect(tools->pointerRested,
                           ktRTB::makeFunction(this, &TpBrush::onPointerRested), connections);
        connections_[7] =
            ktRTB::connect(tools->penMoveOverOverlay,
                           ktRTB::makeFunction(this, &TpBrush::onOverlayMove), connections);
        setConnected(true);
    }
    if (!action_)
        action_ = new TpBrushAction(true);
    if (toolServices().enableColorPad)
        toolServices().enableColorPad(true);
    updateCursor(0.0f, 0.0f);
    return true;
}

void TpBrush::release() {
    hideOutline();
    for (ktRTB::Connection*& connection : connections_) {
        if (connection)
            connection->destroy();
        connection = nullptr;
    }
    setConnected(false);
    paintManager().flushPendingPaint();
    if (action_) {
        TpBrushAction* recorder = action_;
        action_ = nullptr;
        ktActionManager::instance().perform(recorder, false);
    }
}

bool TpBrush::deactivate() {
    release();
    if (toolServices().enableColorPad)
        toolServices().enableColorPad(false);
    return true;
}

void TpBrush::suspend() {
    release();
}

void TpBrush::updateCursor(float, float) {
    if (TpSketchViewController* view = TpSketchViewController::current())
        view->setCursor(currentLayerPaintable() ? TpCanvasCursor::Brush : TpCanvasCursor::Refusal);
}

// Pen callbacks ---------------------------------------------------------------------

bool TpBrush::canStartStroke(float, float) const {
    if (isBrushInputSuspended())
        return false;
    if (!currentLayerPaintable())
        return false;
    return !paintManager().isStrokeActive();
}

void TpBrush::onPenDown(const TpPenEvent& event) {
    // The pads were offered the press first; on one of them, it is that
    // pad's (a drag on its rim moves it and must not paint as well).
    const TpToolServices& services = toolServices();
    if ((services.colorPadContains && services.colorPadContains(event)) ||
        (services.brushPadContains && services.brushPadContains(event))) {
        penDownAccepted_ = false;
        return;
    }
    penDownAccepted_ = true;
    const float x = event.pixelX();
    const float y = event.pixelY();
    if (isBrushInputSuspended()) {
        captureFromCanvas(x, y);
        return;
    }
    if (!canStartStroke(x, y))
        return;
    setActive();
    if (action_)
        action_->recordDown(x, y, event.getModifiers());
}

void TpBrush::onPenDrag(const TpPenEvent& event) {
    if (!penDownAccepted_ || isBrushInputSuspended() || !isActive() || !action_)
        return;
    action_->recordMove(event.pixelX(), event.pixelY(), event.getPressure());
    updateCursor(0.0f, 0.0f);
}

void TpBrush::onPenUp(const TpPenEvent& event) {
    if (!penDownAccepted_)
        return;
    penDownAccepted_ = false;
    if (isBrushInputSuspended() || !isActive())
        return;
    setInactive();
    if (action_)
        action_->recordUp(event.pixelX(), event.pixelY());
}

void TpBrush::onPenMove(const TpPenEvent& event) {
    // Over the colour pad the pad shows its own state and cursor.
    const TpToolServices& services = toolServices();
    if (services.colorPadHover && services.colorPadHover(event)) {
        hideOutline();
        return;
    }
    updateCursor(0.0f, 0.0f);
    if (!currentLayerPaintable())
        return;
    if (action_)
        action_->recordHover(event.pixelX(), event.pixelY());
}

void TpBrush::onViewChanged() {
    paintManager().flushPendingPaint();
    hideOutline();
}

void TpBrush::onPointerLeft() {
    paintManager().flushPendingPaint();
    // The hover dab shows where the pen would paint: with the pen gone
    // from the canvas it goes too.
    paintManager().hidePreviewDab();
    hideOutline();
}

void TpBrush::onPointerRested() {
    paintManager().flushPendingPaint();
}

void TpBrush::onOverlayMove(const TpPenEvent&) {
    paintManager().flushPendingPaint();
    hideOutline();
}

void TpBrush::onPenFlipped() {
    performFlip(true);
}

void TpBrush::onPenUnflipped() {
    performFlip(false);
}

// Strokes ---------------------------------------------------------------------------

void TpBrush::beginStroke(float x, float y, uint32_t modifiers) {
    // A shown guide takes every sample onto itself before anything else
    // reads it.
    const TpToolServices& guides = toolServices();
    if (guides.snapStrokePoint)
        guides.snapStrokePoint(x, y);
    // The hover rings leave the canvas; the picture stays for the stroke's
    // points to place again.
    withdrawOverlayPicture(outlineImage_);
    endSteadying();
    steadyStroke_ = false;
    penViewX_ = x;
    penViewY_ = y;
    downX_ = x;
    downY_ = y;
    downPending_ = false;
    pointsAdded_ = 0;
    viewToCurrentStack(x, y);
    sampleCount_ = 0;
    taperActive_ = false;
    prevX_ = lastX_;
    prevY_ = lastY_;
    lastX_ = anchorX_ = x;
    lastY_ = anchorY_ = y;
    hasHeld_ = false;
    lineMode_ = (modifiers & TpPenEvent::ShiftModifier) != 0 || diagonalLineKeyHeld();
    anchorPlaced_ = false;
    axisMode_ = diagonalLineKeyHeld() ? 1 : 0;

    PaintManager& m = paintManager();
    m.flushPendingPaint();
    PaintParams paint = *m.getPaintParams();
    StrokeSettings settings = *m.getStrokeSettings();
    // A straight line is laid in straight segments; a shown guide chooses
    // how its strokes are laid.
    settings.interpolation = lineMode_ ? 0 : 1;
    settings.guideCurve = nullptr;

    const TpBrushParameters& brush = currentBrushParameters();
    ktColor colour = color();
    if (isEraserBrush(brush)) {
        if (m.getLayerPreserveTransparency(kCurrent, kCurrent) == 1) {
            if (!isPlaying())
                warnLockedTransparency();
            return;
        }
        colour = ktColor(0.0f, 0.0f, 0.0f, 0.0f);
    }
    if (settings.useMarkerBlend && colour.red == 1.0f && colour.green == 1.0f &&
        colour.blue == 1.0f && colour.alpha == 1.0f) {
        if (!isPlaying())
            warnWhiteMarker();
        return;
    }
    if (m.getBlurMode() || m.getSharpenMode()) {
        if (ilImage* layer = m.getCurrentLayerImage(kCurrent)) {
            const ImageBox bounds = imageDataBounds(layer);
            if (bounds.nx <= 0 || bounds.ny <= 0 || bounds.nz <= 0) {
                if (!isPlaying())
                    warnEmptyLayer();
                return;
            }
        }
    }
    if (settings.colorJitterH > 0.0f || settings.colorJitterS > 0.0f ||
        settings.colorJitterL > 0.0f)
        colour = jitterColor(colour, settings);
    paint.color = colour;
    if (settings.paintMode == 4)
        paint.modeParam2 = paint.modeParam1 * 0.4f;

    // The guide hands out a fresh copy of its curve that the stroke owns
    // from here (the paint manager frees it on every path), so it is asked
    // only once nothing above can turn the stroke away.
    if (!lineMode_ && guides.guideStrokeSettings) {
        int32_t kind = settings.interpolation;
        void* curve = nullptr;
        if (guides.guideStrokeSettings(kind, curve)) {
            settings.interpolation = kind;
            settings.guideCurve = curve;
        }
    }

    m.setShapeMode(0);
    m.setPaintParams(paint, true);
    m.setStrokeSettings(settings);
    m.setBusy();
    m.beginStroke();
    // A straight line places its down point itself, once its direction
    // is known.
    downPending_ = m.isStrokeActive() && !lineMode_;
    // The timer exists only for a stroke that will end: one made before
    // the refusals above would tick on for good.
    steadyStroke_ = m.isStrokeActive() && steadyStrokeFlag();
    if (steadyStroke_) {
        steadyTimer_ = std::make_unique<ktTimer>(kSteadyTickMs, nullptr, true);
        // It ticks for as long as the pen is down, resting or not.
        steadyTimer_->setAmbient(true);
        ktRTB::connect(steadyTimer_->fired, ktRTB::makeFunction(this, &TpBrush::onSteadyTick),
                       connections);
        steadyTimer_->start();
        timerTicked_ = true;
    }
    prepareStampImage(x, y, settings.paintMode, m.getPaintParams()->radiusMax);
}

void TpBrush::prepareStampImage(float x, float y, int32_t mode, float maxRadius) {
    if (mode != 2 && mode != 4)
        return;
    PaintManager& m = paintManager();
    const float side = (std::ceil(maxRadius) + 1.0f) * 2.0f + 2.0f;
    if (mode == 2) {
        currentStackToView(x, y);
        ilImageRef captured;
        m.copyStackRegion(captured, x, y, side, 0, 1, kCurrent);
        m.setStampImage(captured, kCurrent);
        return;
    }
    const int32_t size = static_cast<int32_t>(side);
    if (wetBufferValid_ && wetBuffer_ && wetBuffer_->getWidth() == size) {
        m.setStampImage(wetBuffer_, kCurrent);
        return;
    }
    // Without wet paint of its own size the blender starts with the layer
    // under its first stamp (the stamp renderer takes it): a dry start
    // would lay its emptiness over the paint and thin it.
    wetBufferValid_ = false;
}

void TpBrush::continueStroke(float x, float y, float pressure) {
    if (const TpToolServices& guides = toolServices(); guides.snapStrokePoint)
        guides.snapStrokePoint(x, y);
    bool skip = false;
    if (steadyStroke_) {
        if (std::trunc(penViewX_) == std::trunc(x) && std::trunc(penViewY_) == std::trunc(y))
            return;
        penViewX_ = x;
        penViewY_ = y;
        // The brush trails the pen on a rope: it moves only when the pen
        // pulls the rope tight, and then to one rope length short of it.
        float bx = lastX_, by = lastY_;
        currentStackToView(bx, by);
        const float dx = x - bx, dy = y - by;
        const float d = std::sqrt(dx * dx + dy * dy);
        const float rope = steadyRopeLength();
        if (d > rope) {
            x = bx + (1.0f - rope / d) * dx;
            y = by + (1.0f - rope / d) * dy;
        } else {
            skip = true;
        }
    }
    if (!skip) {
        if (sampleCount_ == 0 && pressure == 1.0f && !lineMode_)
            taperActive_ = true;
        if (taperActive_ && sampleCount_ < 6)
            pressure *= kTaper[sampleCount_];
        ++sampleCount_;
        if (sampleCount_ == 1 && taperActive_) {
            // The first sample waits for the second: both are painted
            // together.
            heldX_ = x;
            heldY_ = y;
            heldPressure_ = pressure;
            hasHeld_ = true;
            return;
        }
        if (hasHeld_) {
            addDownPoint(heldPressure_);
            addPoint(heldX_, heldY_, heldPressure_);
            hasHeld_ = false;
        }
        addDownPoint(pressure);
        addPoint(x, y, pressure);
    }
    if (!steadyStroke_)
        return;
    updateRope();
    if (ropeImage_) {
        float bx = lastX_, by = lastY_;
        currentStackToView(bx, by);
        placeOverlay(ropeImage_.get(), bx, by, timerTicked_);
        timerTicked_ = false;
    }
}

void TpBrush::onSteadyTick() {
    timerTicked_ = true;
}

bool TpBrush::isSteadyTimerRunning() const {
    return steadyTimer_ && steadyTimer_->isRunning();
}

void TpBrush::endSteadying() {
    if (steadyTimer_) {
        steadyTimer_->stop();
        steadyTimer_.reset();
    }
    hideRope();
}

void TpBrush::placeOverlay(ilImage* image, float x, float y, bool force, bool halfZoom) {
    TpLSVBase* view = canvasOverlays();
    if (!view || !image)
        return;
    const float zoom = halfZoom ? currentViewScale() : 0.0f;
    // Whole halves: the picture's centre pixel lands on the point's pixel.
    const int32_t halfWidth = image->getWidth() / 2;
    const int32_t halfHeight = image->getHeight() / 2;
    TpOverlayPosition position;
    position.x = static_cast<int32_t>(x + 0.5f - static_cast<float>(halfWidth) - zoom / 2.0f);
    position.y = static_cast<int32_t>(y + 1.5f - static_cast<float>(halfHeight) - zoom / 2.0f);
    if (view->hasOverlay(image))
        (void)view->moveOverlay(image, position, force);
    else
        (void)view->addOverlay(image, position, true, 1.0f, true);
}

void TpBrush::updateRope() {
    if (!steadyStroke_)
        return;
    const BrushOverlayArt& art = brushOverlayArt();
    if (!art.isFilled())
        return;
    ilImageRef image = ropeImage_;
    if (image && (image->getWidth() != kRopeSide || image->getHeight() != kRopeSide))
        image.reset();
    if (!image) {
        image = ilImageRef(art.create(kRopeSide, kRopeSide));
        if (!image)
            return;
        (void)image->fillRectWithColor(0, 0, kRopeSide, kRopeSide, kClear);
        ropeBox_[2] = ropeBox_[3] = 0;
    }
    float bx = lastX_, by = lastY_;
    currentStackToView(bx, by);
    drawBrushRope(image.get(), kRopeHalf + penViewX_ - bx, kRopeHalf + penViewY_ - by, ropeBox_);
    swapOverlayPicture(ropeImage_, image);
}

void TpBrush::hideRope() {
    if (!ropeImage_)
        return;
    removeOverlayPicture(ropeImage_);
    ropeBox_[2] = ropeBox_[3] = 0;
}

void TpBrush::addDownPoint(float pressure) {
    if (!downPending_)
        return;
    downPending_ = false;
    // Drag samples start with the first move: without this the stretch
    // from the down point to the first sample stays blank, most of a
    // mouse stroke whose samples lie far apart.
    addPoint(downX_, downY_, pressure);
}

bool TpBrush::constrainToLine(float& x, float& y) {
    const float dx = x - anchorX_, dy = y - anchorY_;
    if (sampleCount_ >= 2 && (axisMode_ == 0 || axisMode_ == 1)) {
        // Ten view pixels from the down point before the direction is
        // chosen: a shaky start does not decide it.
        const float zoom = currentViewScale();
        if (dx * dx + dy * dy < 100.0f / (zoom * zoom)) {
            --sampleCount_;
            return false;
        }
        const float slope = dy / (dx == 0.0f ? 0.00001f : dx);
        if (axisMode_ == 0)
            axisMode_ = slope >= -1.0f && slope <= 1.0f ? 3 : 2;
        else
            axisMode_ = slope > 0.0f ? 4 : 5;
    }
    switch (axisMode_) {
    case 2:
        x = anchorX_;
        return true;
    case 3:
        y = anchorY_;
        return true;
    case 4: {
        const float along = std::min(dx, dy);
        x = anchorX_ + along;
        y = anchorY_ + along;
        return true;
    }
    case 5: {
        const float rise = std::max(dy, -dx);
        x = anchorX_ - rise;
        y = anchorY_ + rise;
        return true;
    }
    default:
        return false;
    }
}

void TpBrush::addPoint(float x, float y, float pressure) {
    if (lineMode_) {
        viewToCurrentStack(x, y);
        if (!constrainToLine(x, y))
            return;
        currentStackToView(x, y);
    }
    lastPressure_ = pressure;
    prevX_ = lastX_;
    prevY_ = lastY_;
    float cx = x, cy = y;
    viewToCurrentStack(cx, cy);
    lastX_ = cx;
    lastY_ = cy;
    PaintManager& m = paintManager();
    if (!m.isStrokeActive())
        return;
    ++pointsAdded_;
    const TpBrushParameters& brush = currentBrushParameters();
    const float size = mapRange(pressure, brush.minRadius, brush.maxRadius);
    const float opacity = mapRange(pressure, brush.minOpacity, brush.maxOpacity);
    if (lineMode_ && !anchorPlaced_) {
        float ax = anchorX_, ay = anchorY_;
        currentStackToView(ax, ay);
        m.addStrokePoint(ax, ay, size, opacity, brush.squish, brush.angle, 1, 0);
        anchorPlaced_ = true;
    }
    m.addStrokePoint(x, y, size, opacity, brush.squish, brush.angle, 1, 0);
    followStrokeWithOutline(x, y);
}

void TpBrush::followStrokeWithOutline(float x, float y) {
    // Until the stroke's paint shows under the pen (a faint brush's hardly
    // does) the rings mark where it goes; the first stamps take over.
    if (outlineImage_ && !paintManager().getPaintedSinceStrokeStart())
        placeOverlay(outlineImage_.get(), x, y, true, false);
}

void TpBrush::endStroke() {
    PaintManager& m = paintManager();
    if (!m.isStrokeActive()) {
        endSteadying();
        return;
    }
    const TpBrushParameters& brush = currentBrushParameters();
    if (m.getStrokeSettings()->paintMode == 4) {
        ilImageRef stamp;
        m.getStampImage(stamp, kCurrent);
        if (stamp) {
            auto* copy = new ilDKMemoryImg(ilSize(stamp->getWidth(), stamp->getHeight(), 1, 4),
                                           DataType::UChar, DimensionOrder::Interleaved);
            wetBuffer_ = ilImageRef(copy);
            (void)copy->copyRegionFrom(0, 0, 0, stamp->getWidth(), stamp->getHeight(), 1,
                                       stamp.get(), 0, 0, 0, nullptr, true);
            wetBufferValid_ = true;
        }
    }
    if (hasHeld_) {
        // A stroke of one tapered sample (a quick flick): its line runs
        // from the down point to that sample.
        addDownPoint(heldPressure_);
        addPoint(heldX_, heldY_, heldPressure_);
        hasHeld_ = false;
    }
    if (pointsAdded_ < 2 && !brush.smear) {
        // A tap: a dot of two points a tenth of a pixel apart.
        float x = anchorX_, y = anchorY_;
        currentStackToView(x, y);
        m.addStrokePoint(x, y, brush.minRadius, brush.maxOpacity, brush.squish, brush.angle, 1, 0);
        m.addStrokePoint(x + 0.1f, y + 0.1f, brush.minRadius, brush.maxOpacity, brush.squish,
                         brush.angle, 1, 0);
    }
    // The closing point lets the curve through the samples reach the last
    // one: the stroke's interpolation paints a segment only once the point
    // after it is known.
    if (pointsAdded_ >= 2 && (prevX_ != lastX_ || prevY_ != lastY_)) {
        // The closing point thins the end in proportion to the last step.
        // The step is measured on the canvas, in the radius's own unit, so
        // that the end looks the same at every zoom and a recording plays
        // back to the same picture in a view of another size.
        const float d = std::hypot(lastX_ - prevX_, lastY_ - prevY_);
        float lx = lastX_, ly = lastY_;
        currentStackToView(lx, ly);
        float t = 0.0f;
        if (brush.maxRadius > brush.minRadius) {
            const float size = mapRange(lastPressure_, brush.minRadius, brush.maxRadius);
            if (size / d > 0.05f) {
                const float s = size - 0.05f * d;
                if (s > brush.minRadius)
                    t = (s - brush.minRadius) / (brush.maxRadius - brush.minRadius);
            }
        }
        continueStroke(lx, ly, t);
    }
    m.endStroke();
    m.clearBusy();
    hasHeld_ = false;
    endSteadying();
    steadyStroke_ = false;
}

void TpBrush::showPreview(float x, float y) {
    PaintManager& m = paintManager();
    if (m.isStrokeActive())
        return;
    const TpBrushParameters& brush = currentBrushParameters();
    PaintParams paint = *m.getPaintParams();
    const StrokeSettings stroke = *m.getStrokeSettings();

    // A stroke lays many overlapping dabs (the more the closer their
    // spacing, and a marker's blend builds up further still): the lone
    // preview dab is made as dense as the stroke will look.
    float opacity = brush.maxOpacity > 0.0f ? 1.0f : 0.0f;
    if (brush.spacingBias > 0.0f)
        opacity = brush.maxOpacity / brush.spacingBias;
    if (brush.useMarkerBlend)
        opacity *= 3.33f;
    opacity = std::min(opacity, 1.0f);

    // The paint takes the brush's colour, so that the dab shows it and the
    // next stroke's snapshot records it.
    paint.color = isEraserBrush(brush) ? ktColor(0.0f, 0.0f, 0.0f, 0.0f) : color();
    m.setShapeMode(0);
    m.setPaintParams(paint, true);

    // Over the lagoon's opaque pixels the rings would be drawn over it.
    const TpToolServices& services = toolServices();
    if (services.lagoonContains &&
        services.lagoonContains(static_cast<int32_t>(x), static_cast<int32_t>(y)))
        hideOutline();
    else
        updateOutline();

    // Smear modes paint from a stamp image taken at the pen-down: a dab now
    // would smear whatever the last stroke left there.
    if (!isBrushInputSuspended() && stroke.paintMode != 2 && stroke.paintMode != 4)
        m.previewDab(x, y, brush.minRadius, opacity, brush.squish, brush.angle);
    if (outlineImage_)
        placeOverlay(outlineImage_.get(), x, y, true);
}

void TpBrush::captureFromCanvas(float x, float y) {
    PaintManager& m = paintManager();
    const int32_t position = m.getCurrentLayerIndex(kCurrent);
    if (position < 0 || !m.isLayerVisible(position, kCurrent) ||
        m.isLayerLocked(position, kCurrent)) {
        refuseCapture(u"Can't capture the brush because the current layer is locked or hidden.");
        return;
    }
    PaintParams paint = *m.getPaintParams();
    // The textures in force, kept alive across the capture that replaces
    // them.
    const ResourceRef<ImagePaintObj> saved1(paint.source1);
    const ResourceRef<ImagePaintObj> saved2(paint.source2);
    bool empty = true;
    switch (isBrushInputSuspended()) {
    case 1:
        setBrushImageCaptured(true);
        (void)m.setPaintSourceFromStack(x, y, paint.radiusMax, 0, 1, kCurrent);
        paint = *m.getPaintParams();
        empty = isSourceEmpty(paint.source1) || paint.source1 == saved1.get();
        break;
    case 2:
        setBrushImageCaptured(true);
        (void)m.setPaintSource2FromStack(x, y, paint.radiusMax, 0, 1, kCurrent);
        paint = *m.getPaintParams();
        empty = isSourceEmpty(paint.source2) || paint.source2 == saved2.get();
        break;
    default:
        break;
    }
    if (empty) {
        refuseCapture(u"Can't complete the capture command because the selected area is empty.");
        // Both textures return as they were: a shape and colour brush keeps
        // its colour texture too.
        paint.setSource1(saved1.get());
        paint.setSource2(saved2.get());
        m.setPaintParams(paint, true);
        return;
    }
    BrushCaptureListener& listener = brushCaptureListener();
    if (listener.taken) {
        listener.taken();
        return;
    }
    setBrushInputSuspended(0);
    if (actionHooks().refreshBrushEditor)
        actionHooks().refreshBrushEditor();
}

void TpBrush::updateOutline() {
    const TpBrushParameters& brush = currentBrushParameters();
    const float radius = brush.maxRadius * currentViewScale();
    if (!isOutlineRadiusShown(radius, forceOutline_) || !wantsOutline()) {
        hideOutline();
        return;
    }
    if (outlineImage_ && radius == outlineRadius_ && brush.squish == outlineSquish_ &&
        brush.angle == outlineAngle_)
        return;
    const BrushOverlayArt& art = brushOverlayArt();
    if (!art.isFilled())
        return;
    const int32_t side = outlineImageSide(radius);
    ilImageRef image = outlineImage_;
    if (!image || image->getWidth() != side || image->getHeight() != side) {
        image = ilImageRef(art.create(side, side));
        if (!image)
            return;
    }
    outlineRadius_ = radius;
    outlineSquish_ = brush.squish;
    outlineAngle_ = brush.angle;
    drawBrushOutlineRings(image.get(), radius, brush.squish, brush.angle);
    swapOverlayPicture(outlineImage_, image);
}

void TpBrush::hideOutline() {
    removeOverlayPicture(outlineImage_);
}

bool brushWantsOutline(const TpBrushParameters& brush, const BrushOutlinePreferences& preferences,
                       bool forced, bool inputSuspended) {
    // How much paint one stamp lays: the faintest brushes cannot be seen
    // under the pen.
    float flow = brush.maxOpacity / brush.spacingBias;
    if (brush.useMarkerBlend)
        flow *= 3.33f;
    if (brush.smear && preferences.smear)
        return true;
    if ((brush.stampBlendStyle == 2 || brush.stampBlendStyle == 4) && preferences.smear)
        return true;
    if (flow < 0.15f && preferences.plain)
        return true;
    if (brush.paintOpacity < 0.2f && preferences.eraser)
        return true;
    if (brush.mediaType == 13 && preferences.shape)
        return true;
    if (brush.mediaType == 12 && preferences.blur)
        return true;
    return forced || inputSuspended;
}

bool isOutlineRadiusShown(float radius, bool forced) {
    return forced ? radius >= 1.0f && radius <= 896.0f : radius >= 2.0f && radius <= 640.0f;
}

int32_t outlineImageSide(float radius) {
    int32_t side = static_cast<int32_t>(2.0f * radius + 4.5f);
    if (side % 2 == 0)
        ++side;
    return side;
}

bool TpBrush::wantsOutline() const {
    BrushOutlinePreferences preferences;
    preferences.plain = *showOutline_;
    preferences.smear = *showOutlineForSmear_;
    preferences.eraser = *showOutlineForEraser_;
    preferences.shape = *showOutlineForShape_;
    preferences.blur = *showOutlineForBlur_;
    return brushWantsOutline(currentBrushParameters(), preferences, forceOutline_,
                             isBrushInputSuspended() != 0);
}

bool TpBrush::setForceOutline(bool on) {
    const bool was = forceOutline_;
    forceOutline_ = on;
    if (!on && !wantsOutline())
        hideOutline();
    return was;
}
