/*
 * Tracks a line from press to release: the press sets both ends to one point, drags move only the
 * end, and the release commits the two points as an open shape.
 */
#include "Application/Tools/TpLineTool.h"

#include "Application/Tools/TpPenEvent.h"

#include "Components/PaintCore/Memory/ImageBox.h"

TpLineTool::TpLineTool(TpSketchToolManager* manager) : TpShapeToolBase(manager) {}

void TpLineTool::handlePenDown(const TpPenEvent& event) {
    if (!acceptPenDown(event))
        return;
    anchor = endPoint = lastPenPoint = {event.pixelX(), event.pixelY()};
    setBusy(true);
}

void TpLineTool::handlePenDrag(const TpPenEvent& event) {
    if (!layerTakesPaint() || stackInProxy() || !acceptPenMove(event))
        return;
    // Taken before the end moves, so that the old preview's area is redrawn too.
    const ImageBox before = previewBox();
    axisConstrainedPoint(event, anchor, endPoint);
    invalidatePreviewMove(before);
}

void TpLineTool::handlePenUp(const TpPenEvent& event) {
    if (!layerTakesPaint() || !isBusy())
        return;
    // Computed from the release itself, so the line reaches it even without a drag before.
    axisConstrainedPoint(event, anchor, releasePoint);
    const float points[4] = {anchor.x, anchor.y, releasePoint.x, releasePoint.y};
    commitShape(points, 2, false);
    anchor = endPoint = TpViewPoint();
    redrawView();
    setBusy(false);
}

std::unique_ptr<float[]> TpLineTool::shapePoints(int32_t& count, bool& closed) {
    count = 2;
    closed = false;
    return std::unique_ptr<float[]>(new float[4]{anchor.x, anchor.y, endPoint.x, endPoint.y});
}
