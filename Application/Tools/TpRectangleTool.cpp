/*
 * Turns a press, drags and a release into an axis-aligned rectangle. The press fixes `anchor`,
 * each accepted drag moves `endPoint` for the preview that `shapePoints` describes, and the
 * release takes its own corner into `releasePoint` and paints through `commitClosedShape`. The
 * busy flag set by an accepted press is what lets the release paint.
 */
#include "Application/Tools/TpRectangleTool.h"

#include "Application/Tools/TpPenEvent.h"

#include "Components/PaintCore/Memory/ImageBox.h"

namespace {

// Shift alone squares the rectangle; with Ctrl as well it stays free.
bool squaresShape(const TpPenEvent& event) {
    return event.getModifiers() == TpPenEvent::ShiftModifier;
}

} // namespace

TpRectangleTool::TpRectangleTool(TpSketchToolManager* manager) : TpShapeToolBase(manager) {}

void TpRectangleTool::handlePenDown(const TpPenEvent& event) {
    if (!acceptPenDown(event))
        return;
    anchor = endPoint = lastPenPoint = {event.pixelX(), event.pixelY()};
    setBusy(true);
}

void TpRectangleTool::handlePenDrag(const TpPenEvent& event) {
    if (!layerTakesPaint() || stackInProxy() || !acceptPenMove(event))
        return;
    // Taken before `endPoint` moves; afterwards the old outline's box could no longer be worked
    // out.
    const ImageBox before = previewBox();
    endPoint = {event.pixelX(), event.pixelY()};
    if (squaresShape(event))
        constrainToSquare(endPoint);
    invalidatePreviewMove(before);
}

void TpRectangleTool::handlePenUp(const TpPenEvent& event) {
    if (!layerTakesPaint() || !isBusy())
        return;
    releasePoint = {event.pixelX(), event.pixelY()};
    if (squaresShape(event))
        constrainToSquare(releasePoint);
    const TpViewPoint a = anchor, r = releasePoint;
    // The first corner is repeated to close the stroke: (10, 20) and (50, 60) give (10, 20), (10,
    // 60), (50, 60), (50, 20), (10, 20).
    const float outline[10] = {a.x, a.y, a.x, r.y, r.x, r.y, r.x, a.y, a.x, a.y};
    const bool visible = commitClosedShape(outline, 5);
    anchor = endPoint = releasePoint = TpViewPoint();
    // The stroke's redraws showed the preview still under way; the whole
    // view goes without it now.
    if (visible)
        redrawView();
    else
        invalidatePointsBounds(outline, 5);
    setBusy(false);
}

std::unique_ptr<float[]> TpRectangleTool::shapePoints(int32_t& count, bool& closed) {
    count = 4;
    closed = true;
    const TpViewPoint a = anchor, e = endPoint;
    return std::unique_ptr<float[]>(new float[8]{a.x, a.y, a.x, e.y, e.x, e.y, e.x, a.y});
}
