/*
 * Gathers vertices over several presses and paints them as one open stroke. A press either adds a
 * vertex or, as a quick tap on the last one, finishes the line; moves and drags shift only the
 * loose end point, which shapePoints appends after the stored vertices. The tool stays busy
 * between presses, until the line is finished or the tool is activated anew.
 */
#include "Application/Tools/TpPolylineTool.h"

#include "Application/Tools/TpPenEvent.h"

#include "Components/PaintCore/Memory/ImageBox.h"

#include <cmath>

TpPolylineTool::TpPolylineTool(TpSketchToolManager* manager) : TpShapeToolBase(manager) {}

void TpPolylineTool::onActivated() {
    vertices_.clear();
    finishTap = false;
    setBusy(false);
    lastDownTime_ = tickSeconds();
}

void TpPolylineTool::onDeactivated() {
    // Vertices still held are dropped unpainted; finishIfPending must run first if they are to be
    // painted.
    if (vertices_.empty())
        return;
    vertices_.clear();
    redrawView();
}

void TpPolylineTool::handlePenDown(const TpPenEvent& event) {
    if (!acceptPenDown(event))
        return;
    const double now = tickSeconds();
    const float x = event.pixelX(), y = event.pixelY();
    finishTap = false;
    // One press and its release already store two vertices, so a second quick tap can finish.
    // Finishing empties the list, so a third tap starts a new line.
    if (vertices_.size() >= 2) {
        const TpViewPoint& last = vertices_.back();
        finishTap = std::fabs(now - lastDownTime_) < kFinishTapSeconds &&
                    std::fabs(x - last.x) < kFinishTapPixels &&
                    std::fabs(y - last.y) < kFinishTapPixels;
    }
    if (finishTap) {
        finishPolyline();
    } else {
        // The first vertex is constrained against the last vertex of the
        // polyline before, or the origin after an activation.
        TpViewPoint vertex;
        axisConstrainedPoint(event, anchor, vertex);
        vertices_.push_back(vertex);
        anchor = endPoint = lastPenPoint = vertex;
        setBusy(true);
    }
    lastDownTime_ = now;
}

void TpPolylineTool::handlePenDrag(const TpPenEvent& event) {
    if (stackInProxy() || vertices_.empty() || !isBusy() || !acceptPenMove(event))
        return;
    const ImageBox before = previewBox();
    axisConstrainedPoint(event, anchor, endPoint);
    invalidatePreviewMove(before);
}

void TpPolylineTool::handlePenMove(const TpPenEvent& event) {
    if (vertices_.empty() || !acceptPenMove(event))
        return;
    const ImageBox before = previewBox();
    endPoint = {event.pixelX(), event.pixelY()};
    invalidatePreviewMove(before);
}

void TpPolylineTool::handlePenUp(const TpPenEvent&) {
    if (!layerTakesPaint() || !isBusy())
        return;
    // Each vertex is held twice, as the pen came down and as it lifted, so
    // that a finishing tap on a single vertex paints a dot.
    if (!finishTap)
        vertices_.push_back(anchor);
    redrawView();
}

std::unique_ptr<float[]> TpPolylineTool::shapePoints(int32_t& count, bool& closed) {
    closed = false;
    count = 0;
    if (vertices_.empty())
        return nullptr;
    // One extra for the loose end: two presses with their releases give 4 vertices, so 5 points
    // and 10 floats.
    count = static_cast<int32_t>(vertices_.size()) + 1;
    std::unique_ptr<float[]> points(new float[2 * size_t(count)]);
    for (size_t i = 0; i < vertices_.size(); ++i) {
        points[2 * i] = vertices_[i].x;
        points[2 * i + 1] = vertices_[i].y;
    }
    points[2 * vertices_.size()] = endPoint.x;
    points[2 * vertices_.size() + 1] = endPoint.y;
    return points;
}

void TpPolylineTool::finishIfPending() {
    if (hasVertices())
        finishPolyline();
}

void TpPolylineTool::restart() {
    (void)deactivate();
    (void)activate();
}

// Paints only the stored vertices, without the loose end, so the line stops at the last vertex and
// not under the hovering pen.
void TpPolylineTool::finishPolyline() {
    std::vector<float> points;
    points.reserve(2 * vertices_.size());
    for (const TpViewPoint& v : vertices_) {
        points.push_back(v.x);
        points.push_back(v.y);
    }
    commitShape(points.data(), static_cast<int32_t>(vertices_.size()), false);
    vertices_.clear();
    redrawView();
    setBusy(false);
}
