/*
 * Keeps a docked window in place relative to its target when the target moves or changes size.
 * computeOffset stores the distance between one matching pair of edges on each axis, and
 * applyOffset later rebuilds the position from it, so computeOffset has to run first; until then
 * the offsets are 0 and the edges end up flush. The anchor tests choose the edges for both
 * methods, which keeps the two consistent.
 */
#include "Components/UI/ktUIDockAttribute.h"

#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIRectangle.h"

namespace ktUI {

namespace {

int dockKindOf(Window* window) {
    Factory* factory = Factory::instance();
    Window* main = factory ? factory->mainWindow() : nullptr;
    Window* screen = factory ? factory->screen() : nullptr;
    if (window == main)
        return 0;
    if (window == screen)
        return 1;
    return 2;
}

// Whole values are compared, not bits: Top | Left (5) matches none of the anchor tests, so both
// axes stay unchanged.
bool anchorsLeft(int sides) {
    return sides == DockSide::Top || sides == DockSide::Bottom || sides == DockSide::Left ||
           sides == DockSide::TopLeft || sides == DockSide::BottomLeft;
}

bool anchorsRight(int sides) {
    return sides == DockSide::Right || sides == DockSide::TopRight ||
           sides == DockSide::BottomRight;
}

bool anchorsTop(int sides) {
    return sides == DockSide::Top || sides == DockSide::Left || sides == DockSide::Right ||
           sides == DockSide::TopLeft || sides == DockSide::TopRight;
}

bool anchorsBottom(int sides) {
    return sides == DockSide::Bottom || sides == DockSide::BottomLeft ||
           sides == DockSide::BottomRight;
}

} // namespace

DockAttribute::DockAttribute(Window* window, int dockMode, int dockSides)
    : target(window), mode(dockMode), sides(dockSides), kind(dockKindOf(window)) {}

DockAttribute::~DockAttribute() = default;

void DockAttribute::computeOffset(const Rectangle& window, const Rectangle& targetRect) {
    if (anchorsLeft(sides))
        offsetX = window.x() - targetRect.x();
    else if (anchorsRight(sides))
        offsetX = window.right() - targetRect.right();
    if (anchorsTop(sides))
        offsetY = window.top() - targetRect.top();
    else if (anchorsBottom(sides))
        offsetY = window.y() - targetRect.y();
}

// With right edges at 190 (window) and 200 (target), offsetX is -10; a target edge moved to 300
// puts a window 50 wide at x = 240.
void DockAttribute::applyOffset(const Rectangle& targetRect, Rectangle& window) const {
    double x = window.x();
    double y = window.y();
    if (anchorsLeft(sides))
        x = targetRect.x() + offsetX;
    else if (anchorsRight(sides))
        x = targetRect.right() + offsetX - window.width();
    if (anchorsTop(sides))
        y = targetRect.top() + offsetY - window.height();
    else if (anchorsBottom(sides))
        y = targetRect.y() + offsetY;
    window.set(x, y, window.width(), window.height());
}

} // namespace ktUI
