/*
 * Turns pen input on the French curve's handles into calls on a handler, which keeps the geometry
 * and places the handles again through setPosition. The move, rotate and scale handles wrap a drag
 * in beginManipulation and endManipulation, and each step in between passes an absolute place,
 * angle or scale, so no error builds up from step to step. The switch, flip and close handles act
 * once, when the drag ends. Clamping to the view and turning the pictures are shared by all of
 * them in the base class.
 */
#include "Application/Guides/TpFrenchCurveManipulator.h"

#include "Application/Guides/GuideFrame.h"

#include <cmath>

TpFrenchCurveManipulator::TpFrenchCurveManipulator(IFrenchCurveManipulatorHandler* handler)
    : TpGuideManipulator(handler), handler_(handler) {}

void TpFrenchCurveManipulator::create() {
    TpGuideManipulator::create();
    // Some handles derive their margin from width(), so it is asked for only after the base class
    // has created the handle. Until then the margin is 1.
    margin_ = marginAfterCreation();
}

void TpFrenchCurveManipulator::setPosition(Point p) {
    TpGuideManipulator::setPosition(clampedInView(p, margin_));
}

void TpFrenchCurveManipulator::setAngle(float degrees) {
    // The comparison is with the last angle applied, not the last one asked for, so small steps
    // add up: from 0, a call with 1.5 is ignored and a following 2.5 turns the pictures.
    if (std::fabs(degrees - angle_) < 2.0f)
        return;
    angle_ = degrees;
    turnPictures(-degrees);
}

// Move -------------------------------------------------------------------------

ktString::IString TpFrenchCurveMoveManipulator::normalImageName() const {
    static const ktString::IString name(u"Ellipse_Drag_Handle.png");
    return name;
}

void TpFrenchCurveMoveManipulator::onBeginDrag(const TpPenEvent&) {
    moved_ = false;
    handler_->beginManipulation();
}

void TpFrenchCurveMoveManipulator::onDrag(const TpPenEvent& event) {
    Point p;
    handler_->frame().roundedPenPixel(event, p.x, p.y);
    // The handler takes this point as the curve's centre, so it is clamped here as well as in
    // setPosition. Otherwise the curve could travel on while its handle stops at the margin.
    p = clampedInView(p, clampMargin());
    // moveStarted goes out once, before the first moveTo. A press without a drag step never sends
    // it, and onEndDrag then leaves out moveEnded too.
    if (!moved_) {
        handler_->moveStarted();
        moved_ = true;
    }
    handler_->moveTo(p);
}

void TpFrenchCurveMoveManipulator::onEndDrag(const TpPenEvent&) {
    if (moved_) {
        handler_->moveEnded();
        moved_ = false;
    }
    handler_->endManipulation();
}

// Rotate -----------------------------------------------------------------------

ktString::IString TpFrenchCurveRotateManipulator::normalImageName() const {
    static const ktString::IString name(u"Ellipse_Rotate_Handle.png");
    return name;
}

void TpFrenchCurveRotateManipulator::doubleTap() {
    handler_->resetRotation();
}

void TpFrenchCurveRotateManipulator::onBeginDrag(const TpPenEvent&) {
    handler_->beginManipulation();
}

void TpFrenchCurveRotateManipulator::onDrag(const TpPenEvent& event) {
    float px = 0.0f, py = 0.0f;
    handler_->frame().penPixel(event, px, py);
    const Point c = handler_->centre();
    // The pen's direction from the centre becomes the rotation itself; neither the grab point nor
    // the rotation at the start of the drag enters into it.
    handler_->rotateTo(float(GuideFrame::directionOf(px - float(c.x), py - float(c.y))));
}

void TpFrenchCurveRotateManipulator::onEndDrag(const TpPenEvent&) {
    handler_->endManipulation();
}

// Scale ------------------------------------------------------------------------

ktString::IString TpFrenchCurveScaleManipulator::normalImageName() const {
    static const ktString::IString name(u"Ellipse_Handle.png");
    return name;
}

void TpFrenchCurveScaleManipulator::doubleTap() {
    handler_->resetScale();
}

void TpFrenchCurveScaleManipulator::onBeginDrag(const TpPenEvent&) {
    handler_->beginManipulation();
    // Kept for the whole drag, because onDrag multiplies this value rather than the current scale,
    // which already contains the earlier steps.
    startScale_ = handler_->scale();
}

void TpFrenchCurveScaleManipulator::onDrag(const TpPenEvent& event) {
    float px = 0.0f, py = 0.0f;
    handler_->frame().penPixel(event, px, py);
    const Point c = handler_->centre();
    const int gx = grabPosition_.x - c.x, gy = grabPosition_.y - c.y;
    const int d0 = gx * gx + gy * gy;
    // A grab on the origin itself gives no distance to scale by: the step
    // is ignored rather than scaling the outline by infinity.
    if (d0 == 0)
        return;
    const float dx = px - float(c.x), dy = py - float(c.y);
    // The new scale is the start scale times the ratio of the pen's and the grab's distances from
    // the centre. Grabbed 100 pixels out at scale 12 and dragged to 150 pixels, the outline gets
    // 1.5 * 12 = 18.
    handler_->scaleTo(std::sqrt((dx * dx + dy * dy) / float(d0)) * startScale_);
}

void TpFrenchCurveScaleManipulator::onEndDrag(const TpPenEvent&) {
    handler_->endManipulation();
}

// Switch -----------------------------------------------------------------------

ktString::IString TpFrenchCurveSwitchManipulator::normalImageName() const {
    static const ktString::IString names[3] = {ktString::IString(u"French_Curve_Handle2.png"),
                                               ktString::IString(u"French_Curve_Handle1.png"),
                                               ktString::IString(u"French_Curve_Handle3.png")};
    return names[index_ >= 0 && index_ < 3 ? index_ : 1];
}

void TpFrenchCurveSwitchManipulator::setShapeIndex(int index) {
    // The handle starts with index 1, and create() loads the picture for it, so a first call with
    // 1 rightly changes nothing.
    if (index == index_ || index < 0 || index > 2)
        return;
    // Must be set before create(), since normalImageName() picks the picture by it.
    index_ = index;
    // The pictures follow the name: loaded again, shown at once.
    const Point at = position();
    destroy();
    create();
    setPosition(at);
}

void TpFrenchCurveSwitchManipulator::onEndDrag(const TpPenEvent& event) {
    if (hitTest(event))
        handler_->nextShape();
}

// Flip and close ---------------------------------------------------------------

ktString::IString TpFrenchCurveFlipManipulator::normalImageName() const {
    static const ktString::IString name(u"French_Curve_Flip.png");
    return name;
}

void TpFrenchCurveFlipManipulator::onEndDrag(const TpPenEvent& event) {
    if (hitTest(event))
        handler_->flip();
}

ktString::IString TpFrenchCurveCloseManipulator::normalImageName() const {
    static const ktString::IString name(u"CloseTool.png");
    return name;
}

void TpFrenchCurveCloseManipulator::onEndDrag(const TpPenEvent& event) {
    if (hitTest(event))
        handler_->close();
}
