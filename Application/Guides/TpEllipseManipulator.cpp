/*
 * Keeps an ellipse handle inside the window and its pictures turned with the ellipse.
 */
#include "Application/Guides/TpEllipseManipulator.h"

#include <cmath>

TpEllipseManipulator::TpEllipseManipulator(IEllipseManipulatorHandler* handler)
    : TpGuideManipulator(handler), handler_(handler) {}

void TpEllipseManipulator::create() {
    // The pictures come first, because a margin may depend on their width.
    TpGuideManipulator::create();
    edgeMargin_ = marginAfterCreation();
}

IRulerManipulator::Point TpEllipseManipulator::clamped(Point p) const {
    return clampedInView(p, edgeMargin_);
}

void TpEllipseManipulator::setPosition(Point p) {
    TpGuideManipulator::setPosition(clamped(p));
}

void TpEllipseManipulator::setAngle(float degrees) {
    // Compared with the last angle applied, so small turns add up until they show.
    if (std::fabs(degrees - imageAngle_) < 0.2f)
        return;
    imageAngle_ = degrees;
    // The ellipse turns by −rotation in the guide's frame; the picture
    // turns with it.
    turnPictures(-degrees);
}
