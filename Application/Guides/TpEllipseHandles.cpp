/*
 * Turns pen drags on the ellipse guide's handles into calls on their shared handler. A drag that
 * changes the ellipse is bracketed by beginManipulation and endManipulation. The steps between
 * pass a target point, a direction or a factor measured from the grab, not an increment, so a
 * skipped step loses nothing. The close handle acts only on release.
 */
#include "Application/Guides/TpEllipseHandles.h"

#include "Application/Guides/GuideFrame.h"

#include <cmath>

// Move -------------------------------------------------------------------------

ktString::IString TpEllipseMoveManipulator::normalImageName() const {
    static const ktString::IString name(u"Ellipse_Drag_Handle.png");
    return name;
}

void TpEllipseMoveManipulator::doubleTap() {
    handler_->centreInView();
}

void TpEllipseMoveManipulator::onBeginDrag(const TpPenEvent&) {
    moving_ = false;
    handler_->beginManipulation();
}

void TpEllipseMoveManipulator::onDrag(const TpPenEvent& event) {
    Point p;
    handler_->frame().roundedPenPixel(event, p.x, p.y);
    // The ellipse's centre goes to this point, so it is clamped like the handle's own position;
    // otherwise the ellipse would run on after the handle had stopped at the edge.
    p = clamped(p);
    // Moving mode starts with the first drag step, so a press without movement does not swap the
    // picture.
    if (!moving_) {
        handler_->beginMoving();
        moving_ = true;
    }
    handler_->moveTo(p);
}

void TpEllipseMoveManipulator::onEndDrag(const TpPenEvent&) {
    // Moving mode ends before the manipulation does, the reverse of how they began.
    if (moving_) {
        handler_->endMoving();
        moving_ = false;
    }
    handler_->endManipulation();
}

// Rotate -------------------------------------------------------------------------

ktString::IString TpEllipseRotateManipulator::normalImageName() const {
    static const ktString::IString name(u"Ellipse_Rotate_Handle.png");
    return name;
}

void TpEllipseRotateManipulator::doubleTap() {
    handler_->resetRotation();
}

void TpEllipseRotateManipulator::onBeginDrag(const TpPenEvent&) {
    handler_->beginManipulation();
}

void TpEllipseRotateManipulator::onDrag(const TpPenEvent& event) {
    float px = 0.0f, py = 0.0f;
    handler_->frame().penPixel(event, px, py);
    // The direction is taken afresh from the centre on each step, so rounding does not build up
    // over a drag.
    const IEllipseManipulatorHandler::PointF c = handler_->centre();
    handler_->rotateTo(GuideFrame::directionOf(px - c.x, py - c.y));
}

void TpEllipseRotateManipulator::onEndDrag(const TpPenEvent&) {
    handler_->endManipulation();
}

// Scale and proportion ------------------------------------------------------------

void TpEllipseFactorManipulator::onBeginDrag(const TpPenEvent&) {
    handler_->beginManipulation();
    factor_ = 1.0f;
}

void TpEllipseFactorManipulator::onDrag(const TpPenEvent& event) {
    float px = 0.0f, py = 0.0f;
    handler_->frame().penPixel(event, px, py);
    const IEllipseManipulatorHandler::PointF c = handler_->centre();
    const double gx = double(grabPosition_.x) - c.x, gy = double(grabPosition_.y) - c.y;
    const double grab = gx * gx + gy * gy;
    // A grab on the centre itself gives no distance to scale by: the step
    // is ignored rather than scaling by infinity.
    if (grab == 0.0)
        return;
    // The ratio is formed from squared distances and needs one root: grabbed 100 from the centre
    // with the pen now at 150, 22500 / 10000 gives a factor of 1.5.
    const double dx = double(px) - c.x, dy = double(py) - c.y;
    applyFactor(float(std::sqrt((dx * dx + dy * dy) / grab) * factor_));
}

void TpEllipseFactorManipulator::onEndDrag(const TpPenEvent&) {
    handler_->endManipulation();
}

ktString::IString TpEllipseScaleManipulator::normalImageName() const {
    static const ktString::IString name(u"Ellipse_Handle.png");
    return name;
}

void TpEllipseScaleManipulator::doubleTap() {
    handler_->circleFromWidth();
}

void TpEllipseScaleManipulator::applyFactor(float factor) {
    handler_->scale(factor);
}

ktString::IString TpEllipseProportionManipulator::normalImageName() const {
    static const ktString::IString name(u"Ellipse_NP_Handle.png");
    return name;
}

void TpEllipseProportionManipulator::doubleTap() {
    handler_->circleFromHeight();
}

void TpEllipseProportionManipulator::applyFactor(float factor) {
    handler_->proportion(factor);
}

// Close ------------------------------------------------------------------------------

ktString::IString TpEllipseCloseManipulator::normalImageName() const {
    static const ktString::IString name(u"CloseTool.png");
    return name;
}

// close() makes the tool destroy its handles, this one included, so no member may be used after
// the call.
void TpEllipseCloseManipulator::onEndDrag(const TpPenEvent& event) {
    // Sliding off the handle before letting go cancels the close.
    if (hitTest(event))
        handler_->close();
}
