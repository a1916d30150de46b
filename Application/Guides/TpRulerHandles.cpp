/*
 * Translates pen drags and double taps on the ruler's handles into calls on the handler, which
 * does the actual moving, turning and closing. A move or rotate drag opens with
 * beginManipulation() and ends with endManipulation(), and the positions in between pass through
 * clampedHandlePoint(). Each drag event yields an absolute point, not an offset from the last one.
 */
#include "Application/Guides/TpRulerHandles.h"

#include "Application/Guides/GuideFrame.h"

#include <cstdlib>

IRulerManipulatorHandler::Point clampedHandlePoint(const TpRulerManipulator& handle,
                                                   const IRulerManipulatorHandler& handler,
                                                   const TpPenEvent& event) {
    IRulerManipulatorHandler::Point p;
    handler.frame().roundedPenPixel(event, p.x, p.y);
    int w = 0, h = 0;
    handler.viewSize(w, h);
    const int hw = handle.width(), hh = handle.height();
    // With a handle width of 40 and a window 800 wide, x stays within 41 to 759. The range needs a
    // window at least 2 * 40 + 2 = 82 pixels wide; the height works alike.
    if (p.x < hw + 1)
        p.x = hw + 1;
    else if (p.x > w - hw - 1)
        p.x = w - hw - 1;
    if (p.y < hh + 1)
        p.y = hh + 1;
    else if (p.y > h - hh - 1)
        p.y = h - hh - 1;
    return p;
}

// Move ------------------------------------------------------------------------

ktString::IString TpRulerMoveManipulator::normalImageName() const {
    static const ktString::IString name(u"Ellipse_Drag_Handle.png");
    return name;
}

void TpRulerMoveManipulator::doubleTap() {
    handler_->centreInView();
}

void TpRulerMoveManipulator::onBeginDrag(const TpPenEvent&) {
    handler_->beginManipulation();
}

void TpRulerMoveManipulator::onDrag(const TpPenEvent& event) {
    handler_->moveTo(clampedHandlePoint(*this, *handler_, event));
}

void TpRulerMoveManipulator::onEndDrag(const TpPenEvent&) {
    handler_->endManipulation();
}

// Rotate ----------------------------------------------------------------------

ktString::IString TpRulerRotateManipulator::normalImageName() const {
    static const ktString::IString name(u"Ruler_Handle.png");
    return name;
}

void TpRulerRotateManipulator::doubleTap() {
    // A double tap has no drag round it, so straightening opens and closes its own manipulation.
    handler_->beginManipulation();
    handler_->straighten();
    handler_->endManipulation();
}

void TpRulerRotateManipulator::onBeginDrag(const TpPenEvent&) {
    handler_->beginManipulation();
}

void TpRulerRotateManipulator::onDrag(const TpPenEvent& event) {
    IRulerManipulatorHandler::Point p = clampedHandlePoint(*this, *handler_, event);
    // An end dragged onto the centre is pushed one handle size away, so the
    // ruler keeps a direction.
    const IRulerManipulatorHandler::Point c = handler_->centre();
    const int dx = c.x - p.x, dy = c.y - p.y;
    // Both axes must be close before the push applies. With the centre at (400, 300), a 40 x 40
    // handle and the point at (410, 290), dx is -10 and dy is 10, giving (440, 260); a zero
    // difference goes to the plus side.
    if (std::abs(dx) < width() && std::abs(dy) < height()) {
        p.x = dx > 0 ? c.x - width() : c.x + width();
        p.y = dy > 0 ? c.y - height() : c.y + height();
    }
    handler_->rotateTo(p);
}

void TpRulerRotateManipulator::onEndDrag(const TpPenEvent&) {
    handler_->endManipulation();
}

// Close -----------------------------------------------------------------------

ktString::IString TpRulerCloseManipulator::normalImageName() const {
    static const ktString::IString name(u"CloseTool.png");
    return name;
}

void TpRulerCloseManipulator::onEndDrag(const TpPenEvent& event) {
    // Sliding off the handle before letting go cancels the close.
    if (hitTest(event))
        handler_->close();
}
