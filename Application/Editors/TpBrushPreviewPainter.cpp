/*
 * Paints a sample of the current brush, as a stroke or a single dab, into a stack of its own,
 * using the same paint manager as the canvas. draw() is the core: it saves the manager's state,
 * switches to the preview's stack, prepares the background, installs the brush, paints, and puts
 * the state back. The background has to come before the brush, since preparing it can install
 * another one. resize() builds the stroke paths from the sample's size, and the drawing methods
 * rely on them matching it. The installer at the end offers the painter to the brush library
 * through a hook.
 */
#include "Application/Editors/TpBrushPreviewPainter.h"

#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/BrushTool/TpBrushPresetSource.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/BrushTool/TpBrushTextureSource.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/StrokeSettings.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/PaintCoreRandom.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"

#include <cmath>

namespace {

constexpr float kPreviewPi = 3.1415927f;
constexpr int32_t kCheckerSquare = 21;
// The built-in records the samples draw with: the pencil's fine line, the
// felt pen's heavier one and the airbrush's soft one.
constexpr int32_t kFineLineType = 0;
constexpr int32_t kFeltLineType = 8;
constexpr int32_t kSoftType = 3;

float previewMap(float t, float lo, float hi) {
    if (t < 0.0f)
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    return lo + (hi - lo) * t;
}

// Prefers the record the preset source holds for the current id; without a source it takes the
// brush tool's own parameters.
TpBrushParameters currentPreviewBrush() {
    if (TpBrushPresetSource* source = brushPresetSource())
        return source->getParameters(currentBrushId());
    return currentBrushParameters();
}

bool isFloodFillType(int32_t type) {
    return type == 10 || type == 11;
}

/// One stroke of `count` points; `point` gives x, y and the pressure of
/// point i, which the current radius range (times `radiusScale`) and
/// opacity range map.
template <class Point>
void previewStroke(int32_t count, float radiusScale, float squish, float angle, Point point) {
    PaintManager& manager = thePaintManager();
    const PaintParams& paint = *manager.getPaintParams();
    // The ranges come from the record now in the manager, so applyLineRecord() has to run before
    // this. With radii 0.9 to 1.9, a pressure of 0.5 and a scale of 2, the point gets radius 2.8.
    const float r0 = paint.radiusMin, r1 = paint.radiusMax;
    const float o0 = paint.opacityMin, o1 = paint.opacityMax;
    manager.setBusy();
    manager.beginStroke();
    for (int32_t i = 0; i < count; ++i) {
        float x = 0, y = 0, pressure = 0;
        point(i, x, y, pressure);
        manager.addStrokePoint(x, y, radiusScale * previewMap(pressure, r0, r1),
                               previewMap(pressure, o0, o1), squish, angle, 1, 0);
    }
    manager.endStroke();
    manager.clearBusy();
    manager.refreshCurrentStack(1, false);
}

/// Applies a built-in record in black, with its ranges replaced.
void applyLineRecord(int32_t type, float r0, float r1, float o0, float o1) {
    PaintManager& manager = thePaintManager();
    PaintParams paint;
    StrokeSettings stroke;
    applyBrushParameters(brushTemplate(type), paint, stroke);
    // These follow applyBrushParameters(), so that they replace the ranges it took from the
    // record.
    paint.radiusMin = r0;
    paint.radiusMax = r1;
    paint.opacityMin = o0;
    paint.opacityMax = o1;
    paint.color = ktColor(0.0f, 0.0f, 0.0f, 1.0f);
    manager.setPaintParams(paint, true);
    manager.setStrokeSettings(stroke);
}

} // namespace

TpBrushPreviewPainter::TpBrushPreviewPainter(int32_t width, int32_t height, int32_t stackHandle)
    : stackHandle_(stackHandle) {
    resize(width, height);
}

TpBrushPreviewPainter::~TpBrushPreviewPainter() = default;

// Negative sizes become 0, which gives empty paths and makes draw() return before it touches the
// manager.
void TpBrushPreviewPainter::resize(int32_t width, int32_t height) {
    width_ = width < 0 ? 0 : width;
    height_ = height < 0 ? 0 : height;
    releasePaths();
    buildPaths();
}

// clear() keeps the memory, so shrink_to_fit() asks for it back before paths of another length are
// built.
void TpBrushPreviewPainter::releasePaths() {
    horizontal_.clear();
    horizontal_.shrink_to_fit();
    vertical_.clear();
    vertical_.shrink_to_fit();
}

void TpBrushPreviewPainter::buildPaths() {
    auto build = [](std::vector<float>& path, int32_t n) {
        // Each path point is three floats: position, sideways offset and pressure.
        path.resize(static_cast<size_t>(n) * 3);
        for (int32_t i = 0; i < n; ++i) {
            const float fi = static_cast<float>(i), fn = static_cast<float>(n);
            path[3 * i] = fi;
            // One full wave for the offset and half a wave for the pressure. With n = 200, point
            // 50 has offset 16 and pressure about 0.71, point 100 has offset 0 and pressure 1, and
            // point 150 has offset -16.
            path[3 * i + 1] = 16.0f * std::sin(2.0f * kPreviewPi * fi / fn);
            path[3 * i + 2] = std::sin(kPreviewPi * fi / fn);
        }
    };
    build(horizontal_, width_);
    build(vertical_, height_);
    // One point per degree on a circle of radius 20 about the sample's centre. It depends on both
    // sizes, so it is made again on each resize.
    for (int32_t k = 0; k < 360; ++k) {
        const float a = static_cast<float>(k) * kPreviewPi / 180.0f;
        circle_[3 * k] = 20.0f * std::cos(a) + static_cast<float>(width_) / 2.0f;
        circle_[3 * k + 1] = 20.0f * std::sin(a) + static_cast<float>(height_) / 2.0f;
        circle_[3 * k + 2] = 1.0f;
    }
}

void TpBrushPreviewPainter::render() {
    draw(false, 0);
}

void TpBrushPreviewPainter::renderDab(int32_t index) {
    draw(true, index);
}

void TpBrushPreviewPainter::setBlurSharpenSourcesEnabled(bool on) {
    PaintManager& manager = thePaintManager();
    // This acts on the stack that is current, normally the canvas's, and does nothing when that is
    // the preview's own or no valid one.
    const int32_t current = manager.getCurrentStackHandle();
    if (current == stackHandle_ || !manager.isValidStack(current))
        return;
    manager.enableStackBlurSource(current, on);
    manager.enableStackSharpenSource(current, on);
}

ktColor TpBrushPreviewPainter::currentColor() const {
    return currentPaintColor();
}

void TpBrushPreviewPainter::draw(bool dab, int32_t dabIndex) {
    PaintManager& manager = thePaintManager();
    // The manager holds the state of one stroke at a time, so a preview asked for in the middle of
    // a stroke is skipped, not queued.
    if (manager.strokeActive || stackHandle_ < 0 || !manager.isValidStack(stackHandle_))
        return;
    if (width_ < 1 || height_ < 1)
        return;
    // Copies, because the manager's own records are overwritten below. From here to the end there
    // must be no early return: the canvas would be left with the preview's stack, brush, mirrors
    // and random sequence.
    const PaintParams savedPaint = *manager.getPaintParams();
    const StrokeSettings savedStroke = *manager.getStrokeSettings();
    const int32_t savedStack = manager.getCurrentStackHandle();
    const int32_t savedShapeMode = manager.getShapeMode();
    const bool wasSuspended = manager.setUndoSuspended(true);
    // Noted before painting, so that a timer started by the preview can be told from one that was
    // already running.
    const bool idleTimerWasRunning = manager.idleTimerId() >= 0;
    // The preview draws its random jitter from a fixed seed, so the same
    // brush shows the same picture, and hands the canvas its sequence back.
    const uint32_t savedRandom = paintCoreRandState();
    seedPaintCoreRand(kPreviewSeed);
    // The canvas's mirrors would paint the sample twice.
    const bool mirrorX = symmetryMirrorX, mirrorY = symmetryMirrorY;
    symmetryMirrorX = symmetryMirrorY = false;
    // The canvas's hover dab leaves its proxy at the canvas's next redraw;
    // the preview's own redraw must neither take that exit for itself
    // (the canvas would keep the dab in its picture) nor end the canvas's
    // proxy early.
    const bool blurWasOn = manager.getBlurMode(), sharpenWasOn = manager.getSharpenMode();
    const bool proxyExitWasPending = manager.proxyExitPending;
    const int32_t proxyExitHandle = manager.proxyExitHandle;
    manager.proxyExitPending = false;
    // The first filtered stroke since the paint core started rebuilds its
    // filter source when it begins. The blur and sharpen samples build
    // theirs from the sample they just drew: a rebuild at the stroke's
    // start would make the first preview of a process differ from every
    // later one. The canvas's own first stroke still rebuilds.
    const bool firstStrokeWasPending = manager.firstStrokeSinceInit;
    manager.firstStrokeSinceInit = false;
    if (savedStack != stackHandle_)
        manager.setCurrentStack(stackHandle_);

    // A local copy: the opacity change for the colourless blender below does not reach the preset.
    TpBrushParameters brush = currentPreviewBrush();
    PaintParams paint;
    StrokeSettings stroke;
    applyBrushParameters(brush, paint, stroke);
    // The sample is the canvas's own stroke: its texture included.
    setBrushTextureSource(brush, paint);
    // Runs before applyPreviewColor(), because the sharpen sample puts its own soft brush into the
    // manager and the previewed brush has to be installed over it.
    prepareBackground(brush, dab);
    if (dab) {
        // With equal ends, pressure cannot change the radius of the dab.
        paint.radiusMin = dabSize(dabIndex);
        paint.radiusMax = dabSize(dabIndex);
    } else if (stroke.paintMode == 4) {
        // The colourless blender shows its full strength on the sample.
        brush.minOpacity = 1.0f;
        // drawStroke() takes its opacities from this record, so changing paint alone would not
        // show on the sample.
        brush.maxOpacity = 1.0f;
        paint.modeParam2 = paint.modeParam1;
    }
    applyPreviewColor(brush, paint, stroke);
    if (dab)
        drawDab(dabIndex, brush);
    else
        drawStroke(brush);

    // Covers the whole sample, so the background is redrawn along with the stroke. It has to
    // happen while the preview's stack is still current, as both calls act on the current one.
    manager.addDirtyRegion(ImageBox(0, 0, 0, width_, height_, 1), PaintManager::kCurrent);
    manager.refreshCurrentStack(1, true);
    if (manager.isValidStack(savedStack)) {
        manager.setCurrentStack(savedStack);
    } else {
        // There may have been no valid stack before the preview; the manager then goes back to
        // having none, so later painting does not land in the preview's stack.
        manager.currentHandle = PaintManager::kNone;
        manager.currentStack = nullptr;
    }
    manager.setStrokeSettings(savedStroke);
    // Forced: the stamp and paint chain take the canvas brush whole again,
    // whatever the preview left in them.
    manager.setPaintParams(savedPaint, true);
    manager.setShapeMode(savedShapeMode);
    // The blur and sharpen samples turn their filter on for the preview's
    // stack; the canvas keeps the filter its own brush chose.
    if (manager.getBlurMode() != blurWasOn || manager.getSharpenMode() != sharpenWasOn) {
        // Both filters go off before either goes on, so a filter the sample switched on does not
        // stay beside the canvas's own.
        manager.setBlurMode(false, true);
        manager.setSharpenMode(false, true);
        if (blurWasOn)
            manager.setBlurMode(true, true);
        if (sharpenWasOn)
            manager.setSharpenMode(true, true);
    }
    (void)manager.setUndoSuspended(wasSuspended);
    // The preview's strokes are no edit of the document: the host must not
    // hear, once painting pauses, that its layers changed.
    if (!idleTimerWasRunning && manager.idleTimerId() >= 0)
        manager.stopIdleTimer();
    symmetryMirrorX = mirrorX;
    symmetryMirrorY = mirrorY;
    // Handing the saved state back as the seed lets the canvas's random sequence go on where it
    // stopped.
    seedPaintCoreRand(savedRandom);
    // These flags return after the preview's last refresh, so that refresh could not use them up.
    manager.proxyExitPending = proxyExitWasPending;
    manager.proxyExitHandle = proxyExitHandle;
    manager.firstStrokeSinceInit = firstStrokeWasPending;
}

void TpBrushPreviewPainter::prepareBackground(const TpBrushParameters& brush, bool dab) {
    PaintManager& manager = thePaintManager();
    const ktColor white(1.0f, 1.0f, 1.0f, 1.0f);
    const int32_t type = brush.mediaType;
    // The flood fill sample draws its own lines, so it needs just an empty layer on white.
    if (isFloodFillType(type)) {
        manager.setStackBackgroundColor(white, PaintManager::kCurrent, false);
        manager.clearCurrentLayer(PaintManager::kCurrent);
        return;
    }
    if (type == 12 || type == 13) {
        // The filters are off while the pattern is made and go on afterwards, so that they work
        // from the finished pattern: a checkerboard for type 12, a soft band for type 13.
        manager.setBlurMode(false, true);
        manager.setSharpenMode(false, true);
        manager.setStackBackgroundColor(white, PaintManager::kCurrent, false);
        manager.clearCurrentLayer(PaintManager::kCurrent);
        if (type == 12) {
            manager.fillCheckerboard(kCheckerSquare, PaintManager::kCurrent);
            manager.setBlurMode(true, true);
        } else {
            drawSharpenSample();
            manager.setSharpenMode(true, true);
        }
        return;
    }
    // White paint shows on black; a marker blends into the paper, so it
    // keeps the white one.
    const bool whitePaint = currentColor() == white;
    const bool black = whitePaint && brush.paintOpacity != 0.0f && !brush.useMarkerBlend;
    manager.setStackBackgroundColor(black ? ktColor(0.0f, 0.0f, 0.0f, 1.0f) : white,
                                    PaintManager::kCurrent, false);
    const int32_t style = brush.stampBlendStyle;
    // A stroke of style 2 or 4 comes in here and gets the fine checkerboard, while a dab of either
    // style goes to the last branch. So does any brush with paintOpacity 0. Other brushes get an
    // empty layer, or the fine checkerboard if they smear.
    if (brush.paintOpacity != 0.0f && ((style != 2 && style != 4) || !dab)) {
        // Smearing brushes need something to smear.
        if (brush.smear || style == 2 || (style == 4 && !dab))
            manager.fillCheckerboard(kCheckerSquare, PaintManager::kCurrent);
        else
            manager.clearCurrentLayer(PaintManager::kCurrent);
    } else {
        // The square size here is the sample's width in place of kCheckerSquare, so the pattern is
        // far coarser on a wide sample.
        manager.fillCheckerboard(width_, PaintManager::kCurrent);
    }
}

void TpBrushPreviewPainter::applyPreviewColor(const TpBrushParameters& brush, PaintParams& paint,
                                              StrokeSettings& stroke) {
    ktColor color;
    if (isFloodFillType(brush.mediaType)) {
        // The fill is no stroke, so its own record is replaced here with the fine line's;
        // drawFloodFillSample() then installs a record for each group of lines.
        applyBrushParameters(brushTemplate(kFineLineType), paint, stroke);
        color = ktColor(0.0f, 0.0f, 0.0f, 1.0f);
    } else if (brush.paintOpacity == 0.0f || brush.stampBlendStyle == 2 ||
               brush.stampBlendStyle == 4) {
        // Brushes with paintOpacity 0 or of style 2 or 4 get a default colour, so the user's
        // current colour does not affect their sample.
        color = ktColor();
    } else {
        color = currentColor();
    }
    color.clamp();
    paint.color = color;
    PaintManager& manager = thePaintManager();
    manager.setPaintParams(paint, true);
    manager.setStrokeSettings(stroke);
    // The canvas may be in a shape mode; draw() has saved it and sets it again afterwards.
    manager.setShapeMode(0);
}

void TpBrushPreviewPainter::drawStroke(const TpBrushParameters& brush) {
    if (isFloodFillType(brush.mediaType)) {
        drawFloodFillSample(brush);
        return;
    }
    if (brush.mediaType == 13) {
        drawStraightSample(brush);
        return;
    }
    // Large brushes are shown at a size that fits the sample, their
    // smallest radius in proportion.
    const float cap = brush.smear ? 35.0f : 40.0f;
    float maxRadius = brush.maxRadius < 0.1f ? 0.1f : brush.maxRadius;
    float minRadius = brush.minRadius;
    if (maxRadius > cap) {
        // Uses the uncapped maxRadius, so it has to come before the next line. Radii of 10 and 80
        // under a cap of 40 become 5 and 40.
        minRadius *= cap / maxRadius;
        maxRadius = cap;
    }
    if (minRadius < 0.1f)
        minRadius = 0.1f;
    PaintManager& manager = thePaintManager();
    manager.setBusy();
    manager.beginStroke();
    if (!brush.smear) {
        // The wave runs about the middle row with one point per pixel column. Pressure is near 0
        // at both ends and 1 halfway, so the stroke swells from the smallest radius to the largest
        // and back.
        const float middle = static_cast<float>(height_) / 2.0f;
        for (int32_t i = 0; i < width_; ++i) {
            const float* p = horizontalPoint(i);
            manager.addStrokePoint(static_cast<float>(i), middle - p[1],
                                   previewMap(p[2], minRadius, maxRadius),
                                   previewMap(p[2], brush.minOpacity, brush.maxOpacity),
                                   brush.squish, brush.angle, 1, 0);
        }
    } else {
        // Two rounds make 720 points at the largest radius and opacity, so the second round smears
        // what the first has already moved.
        for (int32_t round = 0; round < 2; ++round)
            for (int32_t k = 0; k < 360; ++k)
                manager.addStrokePoint(circle_[3 * k], circle_[3 * k + 1], maxRadius,
                                       brush.maxOpacity, brush.squish, brush.angle, 1, 0);
    }
    manager.endStroke();
    manager.clearBusy();
    manager.refreshCurrentStack(1, false);
}

void TpBrushPreviewPainter::drawStraightSample(const TpBrushParameters& brush) {
    PaintManager& manager = thePaintManager();
    PaintParams paint;
    StrokeSettings stroke;
    applyBrushParameters(brush, paint, stroke);
    // applyBrushParameters() filled a new record, so the colour that applyPreviewColor() chose is
    // carried over from the manager.
    paint.color = manager.getPaintParams()->color;
    manager.setPaintParams(paint, true);
    manager.setStrokeSettings(stroke);
    float radius = brush.maxRadius;
    // Keeps the radius between 0.1 and 40.
    radius = radius < 0.1f ? 0.1f : radius > 40.0f ? 40.0f : radius;
    const float y = static_cast<float>(height_ / 2);
    manager.setBusy();
    manager.beginStroke();
    // Leaves 20 pixels free at each side: a width of 200 gives x from 20 to 179. Below a width of
    // 41 the loop adds no point.
    for (int32_t x = 20; x <= width_ - 21; ++x)
        manager.addStrokePoint(static_cast<float>(x), y, radius, 1.0f, brush.squish, brush.angle, 1,
                               0);
    manager.endStroke();
    manager.clearBusy();
    manager.refreshCurrentStack(1, false);
}

void TpBrushPreviewPainter::drawSharpenSample() {
    PaintManager& manager = thePaintManager();
    const TpBrushParameters& soft = brushTemplate(kSoftType);
    PaintParams paint;
    StrokeSettings unused;
    applyBrushParameters(soft, paint, unused);
    // The points below pass radius 60 and opacity 0.3 themselves, the upper ends of these ranges,
    // so the band is even along its length.
    paint.radiusMin = 10.0f;
    paint.radiusMax = 60.0f;
    paint.opacityMin = 0.21f;
    paint.opacityMax = 0.3f;
    paint.color = ktColor(0.0f, 0.0f, 0.0f, 1.0f);
    manager.setPaintParams(paint, true);
    // Default stroke settings are installed here, and those read from the soft record are left
    // aside.
    manager.setStrokeSettings(StrokeSettings());
    const float y = static_cast<float>(height_ / 2);
    manager.setBusy();
    manager.beginStroke();
    // With a width of 200, x runs from 55 to 149. A sample narrower than 106 gets no band.
    for (int32_t x = 55; x <= width_ - 51; ++x)
        manager.addStrokePoint(static_cast<float>(x), y, 60.0f, 0.3f, soft.squish, soft.angle, 1,
                               0);
    manager.endStroke();
    manager.clearBusy();
    manager.refreshCurrentStack(1, false);
}

void TpBrushPreviewPainter::drawFloodFillSample(const TpBrushParameters& brush) {
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    const TpBrushParameters& fine = brushTemplate(kFineLineType);
    const TpBrushParameters& felt = brushTemplate(kFeltLineType);
    auto horizontal = [&](float scaleX, float offsetX, float base, float amplitude) {
        // The inner function copies the four numbers, since the outer one's parameters are gone
        // once it returns.
        return [=, this](int32_t i, float& x, float& y, float& p) {
            const float* point = horizontalPoint(i);
            // Scale and offset place the line along x, and amplitude flattens the path's wave: 0.3
            // leaves a swing of 4.8 pixels to either side of base.
            x = scaleX * static_cast<float>(i) + offsetX;
            y = base - amplitude * point[1];
            p = point[2];
        };
    };
    auto vertical = [&](float base, float scaleY, float offsetY) {
        return [=, this](int32_t i, float& x, float& y, float& p) {
            // Vertical lines are straight; just the pressure is taken from the path.
            x = base;
            y = scaleY * static_cast<float>(i) + offsetY;
            p = verticalPoint(i)[2];
        };
    };
    // A frame of fine lines, then lighter strokes inside it: the fill stops
    // at them with its soft edge.
    applyLineRecord(kFineLineType, fine.minRadius, fine.maxRadius, fine.minOpacity,
                    fine.maxOpacity);
    // On a sample of 200 by 100 the frame's rows lie near y = 20 and 80 and its columns at x = 20
    // and 180, so it surrounds the centre, where the fill starts.
    for (float base : {0.2f * h, 0.8f * h})
        previewStroke(width_, 2.0f, fine.squish, fine.angle, horizontal(1.0f, 0.0f, base, 0.3f));
    for (float base : {0.1f * w, 0.9f * w})
        previewStroke(height_, 2.0f, fine.squish, fine.angle, vertical(base, 1.0f, 0.0f));
    applyLineRecord(kFeltLineType, 0.9f, 1.9f, 0.21f, 0.3f);
    // Scale 0.7 with an offset of 0.15 of the width centres the lines: at width 200 they run from
    // x = 30 to about 169, inside the frame.
    for (float base : {0.4f * h, 0.6f * h})
        previewStroke(width_, 2.0f, felt.squish, felt.angle,
                      horizontal(0.7f, 0.15f * w, base, 0.2f));
    applyLineRecord(kFeltLineType, 0.7f, 1.7f, 0.11f, 0.4f);
    // At height 100 this is about 23.8, so the left line runs from there to about 69, and the
    // right one starts 5 pixels further on.
    const float offset = 0.88f * 0.27f * h;
    previewStroke(height_, 2.0f, felt.squish, felt.angle, vertical(0.2f * w, 0.46f, offset));
    previewStroke(height_, 2.0f, felt.squish, felt.angle,
                  vertical(0.8f * w, 0.46f, offset + 0.05f * h));
    applyLineRecord(kFeltLineType, 0.5f, 1.5f, 0.01f, 0.1f);
    for (float base : {0.4f * w, 0.6f * w})
        previewStroke(height_, 2.0f, felt.squish, felt.angle,
                      vertical(base, 0.46f, h * (1.0f - 0.46f) / 2.0f));

    // The lookup with [] is done on a copy, which leaves the caller's record untouched. The stored
    // tolerance is scaled down by 255, so 51 becomes 0.2.
    TpBrushParameters copy = brush;
    const float tolerance = copy.metaParameters[ktString::IString(u"tolerance")].value / 255.0f;
    const ktColor c = currentColor();
    // Rounds to the nearest whole step: 0.5 becomes 128 and 1.0 becomes 255.
    auto byte = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
    // The paint core reads colours blue first.
    ktColor fill;
    (void)fill.setBytes(byte(c.blue), byte(c.green), byte(c.red), byte(c.alpha));
    // Comes after the lines, since they are what the fill has to stop at. Type 11 sets the flag
    // that type 10 leaves off.
    thePaintManager().floodFill(width_ / 2, height_ / 2, tolerance, fill, brush.mediaType == 11,
                                PaintManager::kCurrent, PaintManager::kCurrent);
}

void TpBrushPreviewPainter::drawDab(int32_t index, const TpBrushParameters& brush) {
    PaintManager& manager = thePaintManager();
    // One number serves as centre and radius, so the dab touches the left and top edges: with s =
    // 12 it spans 0 to 24 both ways.
    const float s = dabSize(index);
    manager.setBusy();
    manager.beginStroke();
    manager.addStrokePoint(s, s, s, 1.0f, brush.squish, brush.angle, 1, 0);
    // A second point a tenth of a pixel further gives the stroke a length while barely moving the
    // dab. draw() does the refresh afterwards.
    manager.addStrokePoint(s + 0.1f, s, s, 1.0f, brush.squish, brush.angle, 1, 0);
    manager.endStroke();
    manager.clearBusy();
}

// Replaces whatever factory the hook held. The function captures nothing, so it can be called at
// any later time, and each call returns a new painter as a plain pointer that whoever asked for it
// has to release.
void installBrushPreviewPainter() {
    brushLibraryHooks().makeStrokePainter = [](int32_t width, int32_t height, int32_t stack) {
        return static_cast<TpBrushStrokePainter*>(new TpBrushPreviewPainter(width, height, stack));
    };
}
