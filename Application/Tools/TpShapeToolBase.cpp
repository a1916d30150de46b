/*
 * Runs what the shape tools have in common, from activation to the painted stroke. Activation
 * connects the pen signals and makes the tool the preview's source; the derived handlers then keep
 * `anchor` and `endPoint`, filtering input with `acceptPenDown` and `acceptPenMove`. A finished
 * shape goes to the paint manager through `commitShape`, which closed shapes reach by way of
 * `commitClosedShape`.
 */
#include "Application/Tools/TpShapeToolBase.h"

#include "Application/Actions/TpToolIds.h"
#include "Application/Tools/TpPenEvent.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/Values/TpBrushParameters.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/StrokeSettings.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <algorithm>
#include <cmath>

namespace {

// The stroke settings' paint mode that smears with a picture of the canvas
// under the stroke's start.
constexpr int32_t kSmearCapturePaintMode = 2;

bool padTakes(bool (*pad)(const TpPenEvent&), const TpPenEvent& event) {
    // An unset service entry counts as a pad that leaves the press alone.
    return pad && pad(event);
}

} // namespace

TpShapeToolBase::TpShapeToolBase(TpSketchToolManager* manager) : TpTool(manager) {}

TpShapeToolBase::~TpShapeToolBase() {
    // The view must not be left with a pointer to a destroyed tool, but another tool that became
    // active since keeps its place.
    if (TpShapeTool::activeShapeTool() == this)
        TpShapeTool::clearActive();
}

void TpShapeToolBase::clearShape() {
    anchor = endPoint = releasePoint = TpViewPoint();
}

bool TpShapeToolBase::activate() {
    // Comes before the tool is made active, so that its first preview cannot show points left from
    // an earlier shape.
    clearShape();
    if (!isConnected()) {
        connectPen();
        setConnected(true);
    }
    setActive();
    TpShapeTool::makeActive(this);
    if (stackInProxy())
        (void)thePaintManager().exitProxy(PaintManager::kCurrent);
    onActivated();
    updateToolUI(true);
    return true;
}

bool TpShapeToolBase::deactivate() {
    disconnectPen();
    setConnected(false);
    // Another shape tool may have become the active one meanwhile; its
    // preview stays.
    if (TpShapeTool::activeShapeTool() == this)
        TpShapeTool::clearActive();
    setInactive();
    updateToolUI(false);
    // The hook runs last: the pen signals no longer reach the tool and the view no longer takes
    // its points, so a redraw from here shows no preview.
    onDeactivated();
    return true;
}

void TpShapeToolBase::handlePenMove(const TpPenEvent&) {}

void TpShapeToolBase::connectPen() {
    TpSketchToolManager* tools = getSketchToolManager();
    if (!tools)
        return;
    // The pointers name the base's virtual handlers, so each signal ends in the derived tool's
    // override.
    downConnection_ = connectCallback(tools->penDown, static_cast<TpShapeToolBase*>(this),
                                      &TpShapeToolBase::handlePenDown);
    upConnection_ = connectCallback(tools->penUp, static_cast<TpShapeToolBase*>(this),
                                    &TpShapeToolBase::handlePenUp);
    dragConnection_ = connectCallback(tools->penDrag, static_cast<TpShapeToolBase*>(this),
                                      &TpShapeToolBase::handlePenDrag);
    moveConnection_ = connectCallback(tools->penMove, static_cast<TpShapeToolBase*>(this),
                                      &TpShapeToolBase::handlePenMove);
}

void TpShapeToolBase::disconnectPen() {
    disconnectCallback(downConnection_);
    disconnectCallback(upConnection_);
    disconnectCallback(dragConnection_);
    disconnectCallback(moveConnection_);
}

// The first refusal ends the checks. The colour pad is therefore not asked about a press on a
// locked or hidden layer, and the proxy is left only for a press that is accepted.
bool TpShapeToolBase::acceptPenDown(const TpPenEvent& event) const {
    const TpToolServices& services = toolServices();
    if (padTakes(services.brushPadTakesDown, event))
        return false;
    if (manager() && manager()->isTemporaryTool(TpToolId::kBrushResize))
        return false;
    if (!layerTakesPaint())
        return false;
    if (padTakes(services.colorPadTakesDown, event))
        return false;
    if (stackInProxy())
        (void)thePaintManager().exitProxy(PaintManager::kCurrent);
    return true;
}

bool TpShapeToolBase::layerTakesPaint() {
    PaintManager& paint = thePaintManager();
    return !paint.isLayerLocked(PaintManager::kCurrent, PaintManager::kCurrent) &&
           paint.isLayerVisible(PaintManager::kCurrent, PaintManager::kCurrent);
}

bool TpShapeToolBase::stackInProxy() {
    return thePaintManager().isInProxy(PaintManager::kCurrent);
}

bool TpShapeToolBase::acceptPenMove(const TpPenEvent& event) {
    if (event.device != TpPenEvent::Pen)
        return true;
    const float x = event.pixelX(), y = event.pixelY();
    // With the last accepted point at (100, 100), a sample at (100.6, 99.5) is dropped and one at
    // (101, 100) passes. The reference moves only on acceptance, so slow movement adds up: in
    // steps of 0.4 pixels along one axis, the third one passes.
    if (std::fabs(x - lastPenPoint.x) < 1.0f && std::fabs(y - lastPenPoint.y) < 1.0f)
        return false;
    lastPenPoint = {x, y};
    return true;
}

ImageBox TpShapeToolBase::boxBetween(const TpViewPoint& a, const TpViewPoint& b) {
    // The points may come in either order: (30.5, 8) and (10.2, 20) give the corner (10, 8), width
    // 20 and height 12.
    return ImageBox(
        static_cast<int32_t>(std::min(a.x, b.x)), static_cast<int32_t>(std::min(a.y, b.y)), 0,
        static_cast<int32_t>(std::fabs(b.x - a.x)), static_cast<int32_t>(std::fabs(b.y - a.y)), 0);
}

ImageBox TpShapeToolBase::previewBox() const {
    return boxBetween(anchor, endPoint);
}

void TpShapeToolBase::invalidatePreviewMove(const ImageBox& before) {
    const ImageBox after = previewBox();
    // One box covers both places. Boxes at (10, 10) of 20 by 20 before and 40 by 5 after give 40
    // by 20 from the same corner.
    const int32_t x0 = std::min(before.x, after.x), y0 = std::min(before.y, after.y);
    const int32_t x1 = std::max(before.x + before.nx, after.x + after.nx);
    const int32_t y1 = std::max(before.y + before.ny, after.y + after.ny);
    invalidateRect(ImageBox(x0, y0, 0, x1 - x0, y1 - y0, 0));
}

void TpShapeToolBase::redrawView() {
    if (toolServices().redrawWholeView)
        toolServices().redrawWholeView();
}

void TpShapeToolBase::commitShape(const float* points, int32_t count, bool asRun) {
    const TpToolServices& services = toolServices();
    const TpBrushParameters* brush =
        services.currentBrushParameters ? services.currentBrushParameters() : nullptr;
    // The only early exit comes before the paint manager is touched, so the busy state and the
    // stroke opened below are both closed again at the end. `points` must hold two floats for each
    // of the `count` points.
    if (!brush || !points || count <= 0)
        return;
    PaintManager& paint = thePaintManager();
    paint.setShapeMode(0);
    // Shapes are straight between their points; the setting stays for the
    // brush, which sets its own at its next stroke.
    StrokeSettings settings = *paint.getStrokeSettings();
    settings.interpolation = 0;
    paint.setStrokeSettings(settings);
    paint.setBusy();
    paint.beginStroke();
    if (settings.paintMode == kSmearCapturePaintMode) {
        // The smear starts from what lies under the shape's first point,
        // which is a view point already.
        const float side = (brush->maxRadius + 1.0f) * 2.0f + 2.0f;
        // Copied before any point is added, so the picture holds none of this stroke's paint. The
        // square is the brush's diameter plus two pixels on either side: a radius of 9 gives a
        // side of 22.
        ilImageRef captured;
        paint.copyStackRegion(captured, points[0], points[1], side, 0, 1, PaintManager::kCurrent);
        paint.setStampImage(captured, PaintManager::kCurrent);
    }
    if (asRun) {
        // The flat x, y floats are read as pairs, so `count` is the number of points and not of
        // floats.
        paint.addStrokePoints(reinterpret_cast<const float(*)[2]>(points), count, brush->maxRadius,
                              brush->maxOpacity, brush->squish, brush->angle, 1, 0);
    } else {
        for (int32_t i = 0; i < count; ++i)
            paint.addStrokePoint(points[2 * i], points[2 * i + 1], brush->maxRadius,
                                 brush->maxOpacity, brush->squish, brush->angle, 1, 0);
    }
    paint.endStroke();
    paint.clearBusy();
}

bool TpShapeToolBase::commitClosedShape(const float* points, int32_t count) {
    // The shape is painted in both cases. False tells the caller that the display was held back
    // and that it has to invalidate the shape's box itself.
    const bool visible = allPointsOnVisibleCanvas(points, count);
    if (visible) {
        // Only this branch clears the busy flag; on the other path it stays set while painting and
        // the caller clears it.
        setBusy(false);
        commitShape(points, count, true);
        return true;
    }
    // Off the visible part the stack would draw outside the view; its
    // display waits, and the shape's box is redrawn once it is painted.
    PaintManager& paint = thePaintManager();
    // The two settings are read first so that the stack gets back what it had, which need not be
    // true for both.
    const bool hostDraws = paint.getStackHostDraws(PaintManager::kCurrent);
    const bool clearsDirty = paint.getStackClearsDirty(PaintManager::kCurrent);
    paint.setStackDisplayMode(PaintManager::kCurrent, false, false);
    commitShape(points, count, true);
    paint.setStackDisplayMode(PaintManager::kCurrent, hostDraws, clearsDirty);
    return false;
}
