/*
 * Builds an oval as a closed outline around a centre and commits it on release. Press and drag
 * only set the centre and one corner; shapePoints turns the two into points when asked. With a
 * symmetry mirror on, the release first works out a box in layer pixels and sets a flag, and
 * shapePoints then looks for a start angle inside that box. The release resets the points and the
 * search state once the commit is done.
 */
#include "Application/Tools/TpOvalTool.h"

#include "Application/Tools/TpPenEvent.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"

#include <cmath>

namespace {

constexpr int32_t kStepDegrees = 2;

// Compares the whole modifier mask, so Shift with Control (1 + 2 = 3) leaves the oval free.
bool squaresOval(const TpPenEvent& event) {
    return event.getModifiers() == TpPenEvent::ShiftModifier;
}

} // namespace

TpOvalTool::TpOvalTool(TpSketchToolManager* manager) : TpShapeToolBase(manager) {}

void TpOvalTool::clearShape() {
    TpShapeToolBase::clearShape();
    seekBox_[0] = seekBox_[1] = seekBox_[2] = seekBox_[3] = 0;
    seekStart_ = false;
}

void TpOvalTool::handlePenDown(const TpPenEvent& event) {
    if (!acceptPenDown(event))
        return;
    anchor = endPoint = lastPenPoint = {event.pixelX(), event.pixelY()};
    setBusy(true);
}

void TpOvalTool::handlePenDrag(const TpPenEvent& event) {
    if (!layerTakesPaint() || stackInProxy() || !acceptPenMove(event))
        return;
    const ImageBox before = previewBox();
    endPoint = {event.pixelX(), event.pixelY()};
    if (squaresOval(event))
        constrainToSquare(endPoint);
    invalidatePreviewMove(before);
}

ImageBox TpOvalTool::previewBox() const {
    // The outline spans the corner and its mirror image through the centre.
    const TpViewPoint mirror = {2.0f * anchor.x - endPoint.x, 2.0f * anchor.y - endPoint.y};
    // With the centre at (100, 100) and the corner at (130, 120) the mirror is (70, 80).
    return boxBetween(endPoint, mirror);
}

void TpOvalTool::handlePenUp(const TpPenEvent& event) {
    if (!layerTakesPaint() || !isBusy())
        return;
    releasePoint = {event.pixelX(), event.pixelY()};
    seekStart_ = false;
    if (symmetryMirrorX || symmetryMirrorY) {
        // The mirror paints the other half; the stroke starts in the half
        // that holds the centre.
        seekStart_ = true;
        PaintManager& paint = thePaintManager();
        int32_t x = 0, y = 0, w = 0, h = 0, ox = 0, oy = 0;
        paint.getCanvasBounds(&x, &y, &w, &h, PaintManager::kCurrent);
        paint.getLayerOffset(&ox, &oy, PaintManager::kCurrent, PaintManager::kCurrent);
        seekBox_[0] = y - oy;
        seekBox_[1] = y - oy + h;
        seekBox_[2] = x - ox;
        seekBox_[3] = x - ox + w;
        float cx = anchor.x, cy = anchor.y;
        paint.viewToLayer(&cx, &cy, PaintManager::kCurrent, PaintManager::kCurrent);
        // Each mirror halves the canvas across its own axis: the mirror in y
        // at the horizontal midline, the mirror in x at the vertical one.
        if (symmetryMirrorY) {
            // The half that holds the centre is kept by moving one bound to the midline. With y 0,
            // h 1000 and oy 100 the box runs from -100 to 900 and the midline is 400; a centre at
            // 300 lowers the maximum to 400, one at 500 raises the minimum to 400.
            const int32_t midline = y + h / 2 - oy;
            seekBox_[cy < static_cast<float>(midline) ? 1 : 0] = midline;
        }
        if (symmetryMirrorX) {
            const int32_t midline = x + w / 2 - ox;
            seekBox_[cx < static_cast<float>(midline) ? 3 : 2] = midline;
        }
    }
    int32_t count = 0;
    bool closed = false;
    const std::unique_ptr<float[]> points = shapePoints(count, closed);
    // Stays true when nothing is committed, so the branch that reads the points runs only after a
    // commit that had some.
    bool visible = true;
    if (points && count > 0)
        visible = commitClosedShape(points.get(), count);
    anchor = endPoint = releasePoint = TpViewPoint();
    seekBox_[0] = seekBox_[1] = seekBox_[2] = seekBox_[3] = 0;
    seekStart_ = false;
    // The stroke's redraws showed the preview still under way; the whole
    // view goes without it now.
    if (visible)
        redrawView();
    else
        invalidatePointsBounds(points.get(), count);
    setBusy(false);
}

std::unique_ptr<float[]> TpOvalTool::shapePoints(int32_t& count, bool& closed) {
    count = 0;
    closed = true;
    // A press without a drag leaves both points equal and ends here.
    if (std::fabs(anchor.x - endPoint.x) < 1e-6f || std::fabs(anchor.y - endPoint.y) < 1e-6f)
        return nullptr;
    const double rx = std::fabs(endPoint.x - anchor.x);
    const double ry = std::fabs(endPoint.y - anchor.y);
    const double cx = anchor.x, cy = anchor.y;
    auto pointAt = [&](int32_t degrees, float& x, float& y) {
        const double angle = degrees * kRadiansPerDegree;
        x = static_cast<float>(cx + rx * std::cos(angle));
        y = static_cast<float>(cy + ry * std::sin(angle));
    };
    std::unique_ptr<float[]> points(new float[2 * kOutlinePoints]);
    int32_t start = 0;
    if (seekStart_) {
        PaintManager& paint = thePaintManager();
        bool found = false;
        for (int32_t a = 0; a <= 360 && !found; a += kStepDegrees) {
            float x = 0, y = 0;
            pointAt(a, x, y);
            paint.viewToLayer(&x, &y, PaintManager::kCurrent, PaintManager::kCurrent);
            if (x > static_cast<float>(seekBox_[2]) && x < static_cast<float>(seekBox_[3]) &&
                y > static_cast<float>(seekBox_[0]) && y < static_cast<float>(seekBox_[1])) {
                start = a;
                found = true;
            }
        }
        // The array is still unfilled here; the count of 0 tells the caller not to read it.
        if (!found)
            return points;
        seekStart_ = false;
    }
    // The 181 points span 360 degrees from any start: from 90 they run to 450, back at the first
    // point.
    for (int32_t i = 0; i < kOutlinePoints; ++i)
        pointAt(start + i * kStepDegrees, points[2 * i], points[2 * i + 1]);
    count = kOutlinePoints;
    return points;
}
