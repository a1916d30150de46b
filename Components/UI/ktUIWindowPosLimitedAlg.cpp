/*
 * Limits one drag step at a time: adjustMove turns away hidden and minimized windows, reads the
 * frame, then passes it with the displacement to the move that matches the first limits to answer
 * true. The displacement is changed in place, and the class keeps no state between moves.
 */
#include "Components/UI/ktUIWindowPosLimitedAlg.h"

#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIWindow.h"
#include "Components/UI/ktUIWindowPosDockAlg.h"

namespace ktUI {

namespace {

// Inside the limits with the edges counted as inside: a window resting on
// the right or top limit is still within them.
bool withinLimits(const Rectangle& limits, const Rectangle& r) {
    return r.x() >= limits.x() && r.right() <= limits.right() && r.y() >= limits.y() &&
           r.top() <= limits.top();
}

} // namespace

WindowPosLimitedAlg::WindowPosLimitedAlg() = default;

WindowPosLimitedAlg::~WindowPosLimitedAlg() = default;

bool WindowPosLimitedAlg::adjustMove(Window* window, double& dx, double& dy) {
    if (window->isMinimized() || !window->isShown())
        return false;
    Rectangle frame;
    window->frame(frame);
    Rectangle bounds;
    // Only a true answer makes bounds usable: mainWindowRect can leave a raw frame in it and still
    // answer false.
    if (limits(bounds))
        return limitMove(bounds, frame, dx, dy);
    if (secondaryLimits(bounds))
        return secondaryLimitMove(bounds, frame, dx, dy);
    return true;
}

bool WindowPosLimitedAlg::dockTo(Window*, Window*, int, int) {
    return false;
}

bool WindowPosLimitedAlg::limits(Rectangle& out) {
    return mainWindowRect(out);
}

bool WindowPosLimitedAlg::secondaryLimits(Rectangle&) {
    return false;
}

bool WindowPosLimitedAlg::limitMove(const Rectangle& l, const Rectangle& w, double& dx,
                                    double& dy) {
    // Tested before anything is written, so dx and dy keep their values when the answer is false.
    if (l.width() < w.width() || l.height() < w.height())
        return false;
    const Rectangle moved(w.x() + dx, w.y() + dy, w.width(), w.height());
    if (withinLimits(l, moved))
        return true;
    double ndx = dx;
    double ndy = dy;
    if (withinLimits(l, w)) {
        // Inside now: the move stops on the edge it would cross.
        if (moved.x() < l.x() || moved.right() > l.right()) {
            // The window fits, so a new x above the limit's x means the right edge was crossed.
            // With limits 0 to 100, a window 20 wide at 70 and dx 30, ndx is (100 - 20) - 70 = 10.
            if (l.x() < w.x() + dx)
                ndx = (l.right() - w.width()) - w.x();
            else if (l.x() > w.x() + dx)
                ndx = l.x() - w.x();
        }
        if (moved.y() < l.y() || moved.top() > l.top()) {
            if (l.y() < w.y() + dy)
                ndy = (l.top() - w.height()) - w.y();
            else if (l.y() > w.y() + dy)
                ndy = l.y() - w.y();
        }
    } else {
        // Partly outside already: each axis that is out comes back in.
        if (l.x() > w.x())
            ndx = l.x() - w.x();
        else if (l.right() < w.right())
            ndx = (l.right() - w.width()) - w.x();
        // The correction replaces the requested step: with the limit at 0 and the window at -10,
        // ndy is 10 whatever the drag asked for.
        if (l.y() > w.y())
            ndy = l.y() - w.y();
        else if (l.top() < w.top())
            ndy = (l.top() - w.height()) - w.y();
    }
    dx = ndx;
    dy = ndy;
    return true;
}

bool WindowPosLimitedAlg::secondaryLimitMove(const Rectangle&, const Rectangle&, double&, double&) {
    return true;
}

} // namespace ktUI
