/*
 * Snaps windows to zones around the edges and corners of a target and carries docked windows along
 * with the one they are docked to. buildZones turns a window's dock style into zones and snap
 * tests a frame against one of them; adjustMove, windowMoved and dockTo all rest on this pair.
 * During a drag adjustMove corrects the displacement. After a move windowMoved renews the window's
 * docking relations and then places its followers, with the leader set on each follower for the
 * time of its own move.
 */
#include "Components/UI/ktUIWindowPosDockAlg.h"

#include "Components/Base/Utility/ktLinearTolerance.h"
#include "Components/UI/ktUIDockAttribute.h"
#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIFakeMainWindow.h"
#include "Components/UI/ktUIWindow.h"
#include "Components/UI/ktUIWindowDockStyle.h"
#include "Components/UI/ktUIWindowDockTargets.h"

namespace ktUI {

namespace {

// The order matters: zones are built in it, and adjustMove and dockTo stop at the first that fits,
// so edges are tried before corners.
constexpr int kDockSideBits[8] = {DockSide::Top,      DockSide::Bottom,     DockSide::Left,
                                  DockSide::Right,    DockSide::TopLeft,    DockSide::BottomLeft,
                                  DockSide::TopRight, DockSide::BottomRight};

bool dockEqual(double a, double b) {
    return isNearlyEqual(a, b, ktLinear::distanceTolerance);
}

// The magnet zone of one side around the target rectangle, b pixels each
// way of the edge or corner.
Rectangle dockZoneRect(int side, const Rectangle& t, double b) {
    const double x = t.x(), y = t.y(), w = t.width(), h = t.height();
    switch (side) {
    case DockSide::Top:
        return Rectangle(x, y + h - b, w, 2 * b);
    case DockSide::Bottom:
        return Rectangle(x, y - b, w, 2 * b);
    case DockSide::Left:
        return Rectangle(x - b, y, 2 * b, h);
    case DockSide::Right:
        return Rectangle(x + w - b, y, 2 * b, h);
    case DockSide::TopLeft:
        return Rectangle(x - b, y + h - b, 2 * b, 2 * b);
    case DockSide::BottomLeft:
        return Rectangle(x - b, y - b, 2 * b, 2 * b);
    case DockSide::TopRight:
        return Rectangle(x + w - b, y + h - b, 2 * b, 2 * b);
    default:
        return Rectangle(x + w - b, y - b, 2 * b, 2 * b);
    }
}

// The vertical difference between the native screens of two windows: zero
// on one monitor, the difference of the monitors' heights across monitors
// of different heights.
int screenDifference(Window* follower, Window* leader) {
    ktLinear::Point2d a{0.0, 0.0};
    ktLinear::Point2d b{0.0, 0.0};
    follower->toScreen(a);
    leader->toScreen(b);
    return roundToInt(a.y - b.y);
}

} // namespace

bool mainWindowRect(Rectangle& out) {
    Factory* factory = Factory::instance();
    Window* main = factory ? factory->mainWindow() : nullptr;
    if (!main)
        return false;
    main->frame(out);
    // The out-argument already holds the raw frame when this fails, so callers must go by the
    // result.
    if (out.height() < 51)
        return false;
    int topInset = 0, frameWidth = 0, frameHeight = 0;
    if (auto* fake = dynamic_cast<FakeMainWindow*>(main)) {
        topInset = fake->topInset();
        frameWidth = fake->frameWidth();
        frameHeight = fake->frameHeight();
    }
    // With y growing upward, frameHeight raises the bottom and topInset lowers the top. A frame
    // (0, 0, 1000, 800) with topInset 60 and frame sizes 8 and 8 becomes (8, 8, 984, 733). For a
    // main window that is not a FakeMainWindow the insets are 0 and only the height changes, by 1.
    out.set(out.x() + frameWidth, out.y() + frameHeight, out.width() - 2 * frameWidth,
            out.height() - topInset - frameHeight + 1);
    return true;
}

WindowPosDockAlg::WindowPosDockAlg() = default;

WindowPosDockAlg::~WindowPosDockAlg() = default;

// Answers for the main window in Inside mode only. The side is ignored, so every side shares one
// rectangle.
bool WindowPosDockAlg::targetRect(Window* target, int mode, int, Rectangle& out) {
    Factory* factory = Factory::instance();
    if (!factory || !target || target != factory->mainWindow() || mode != DockMode::Inside)
        return false;
    return mainWindowRect(out);
}

// Makes a zone for each allowed side of each target in the style. The magnet is half the zone's
// thickness: the snap distance for a drag or dockTo, but 1 in windowMoved, where the window must
// already lie at the edge.
void WindowPosDockAlg::buildZones(Window* window, int magnet, ktDynArrayOf<Zone>& zones) {
    for (auto entry : window->dockStyle()->entries()) {
        const DockAttribute* allowed = entry.value.get();
        if (!dockModeMatches(allowed->mode, DockMode::Inside))
            continue;
        for (int side : kDockSideBits) {
            if (!dockSidesMatch(allowed->sides, side))
                continue;
            Rectangle target;
            if (!targetRect(entry.key, allowed->mode, side, target))
                continue;
            const Rectangle area = dockZoneRect(side, target, magnet);
            zones.pushBack(Zone{area.x(), area.y(), area.width(), area.height(), side,
                                DockMode::Inside, entry.key});
        }
    }
}

// Tests the frame after the proposed displacement and, on a fit, rewrites the displacement so that
// the frame's edge or corner lands on the zone's centre. For a zone from y = 590 to 610, a window
// top at 570 and dy = 25 give 595, which is inside, so dy becomes 30. force skips the test. On
// false the displacement is unchanged.
bool WindowPosDockAlg::snap(const Zone& zone, const Rectangle& w, double& dx, double& dy,
                            bool force) {
    if (!dockModeMatches(zone.mode, DockMode::Inside))
        return false;
    const Rectangle area = zone.rect();
    const double cx = area.x() + area.width() / 2;
    const double cy = area.y() + area.height() / 2;
    double cornerX = 0.0, cornerY = 0.0;
    switch (zone.side) {
    case DockSide::TopLeft:
    case DockSide::BottomLeft:
    case DockSide::TopRight:
    case DockSide::BottomRight: {
        const bool left = zone.side == DockSide::TopLeft || zone.side == DockSide::BottomLeft;
        const bool top = zone.side == DockSide::TopLeft || zone.side == DockSide::TopRight;
        cornerX = left ? w.x() : w.right();
        cornerY = top ? w.top() : w.y();
        if (!area.contains({cornerX + dx, cornerY + dy}) && !force)
            return false;
        // A corner already in place within the tolerance gets exact zeros, so rounding remainders
        // do not nudge the window.
        if (dockEqual(cornerX, cx) && dockEqual(cornerY, cy)) {
            dx = 0;
            dy = 0;
        } else {
            dx = cx - cornerX;
            dy = cy - cornerY;
        }
        return true;
    }
    case DockSide::Top:
    // Only the coordinate across the edge is tested and replaced; dx stays as proposed, so the
    // window can slide along the edge.
    case DockSide::Bottom: {
        const double edge = zone.side == DockSide::Top ? w.top() : w.y();
        const double moved = edge + dy;
        if (!(moved >= area.y() && moved <= area.top()) && !force)
            return false;
        dy = dockEqual(edge, cy) ? 0.0 : cy - edge;
        return true;
    }
    case DockSide::Left:
    case DockSide::Right: {
        const double edge = zone.side == DockSide::Left ? w.x() : w.right();
        const double moved = edge + dx;
        if (!(moved >= area.x() && moved <= area.right()) && !force)
            return false;
        dx = dockEqual(edge, cx) ? 0.0 : cx - edge;
        return true;
    }
    default:
        return false;
    }
}

bool WindowPosDockAlg::adjustMove(Window* window, double& dx, double& dy) {
    // For adjustMove false refuses the move, so a minimized or hidden window is not moved at all,
    // while one without targets moves freely.
    if (window->isMinimized() || !window->isShown())
        return false;
    if (!window->dockStyle()->hasTargets())
        return true;
    ktDynArrayOf<Zone> zones;
    buildZones(window, window->dockStyle()->snapDistance(), zones);
    Rectangle frame;
    window->frame(frame);
    for (const Zone& zone : zones) {
        // Stopping at the first fit keeps a later zone from overwriting the displacement just
        // chosen.
        if (snap(zone, frame, dx, dy, false))
            break;
    }
    return true;
}

bool WindowPosDockAlg::windowMoved(Window* window) {
    if (window->isMinimized() || !window->isShown() || busy_)
        return false;
    Window* leader = window->positionAlgorithms().leader();
    // A window being carried by another keeps its relations; only one that moves by itself has
    // them worked out anew.
    const bool onItsOwn = !leader || leader == window;
    // Placing the followers can lead back into this method, and the flag turns such calls away.
    // Any new exit below must reset it, or later moves would be ignored.
    busy_ = true;

    WindowDockStyle* style = window->dockStyle();
    if (style->hasTargets() && onItsOwn) {
        ktDynArrayOf<Window*> targets;
        ktDynArrayOf<DockAttribute*> relations;
        window->dockTargets()->list(targets, relations);
        // The old targets forget the window first, because the new zones may no longer include
        // them.
        for (Window* target : targets)
            target->dockedHere()->remove(window);

        ktDynArrayOf<Zone> zones;
        buildZones(window, 1, zones);
        Rectangle frame;
        window->frame(frame);
        ktDynArrayOf<Window*> windows;
        ktDynArrayOf<int> modes;
        ktDynArrayOf<int> sides;
        double dx = 0.0, dy = 0.0;
        // Unlike adjustMove this goes on after a fit, so a window in a corner can match two edges
        // and the corner. The displacement serves only the test: the frame is not moved, and
        // computeOffset gets the place where the window really is.
        for (const Zone& zone : zones) {
            if (!snap(zone, frame, dx, dy, false))
                continue;
            windows.pushBack(zone.target);
            modes.pushBack(zone.mode);
            sides.pushBack(zone.side);
            DockAttribute* relation = zone.target->dockedHere()->set(window, zone.mode, zone.side);
            Rectangle targetFrame;
            zone.target->frame(targetFrame);
            relation->computeOffset(frame, targetFrame);
        }
        window->dockTargets()->setAll(windows, modes, sides);
    }

    ktDynArrayOf<Window*> docked;
    ktDynArrayOf<DockAttribute*> relations;
    window->dockedHere()->list(docked, relations);
    Rectangle frame;
    window->frame(frame);
    for (int i = 0; i < docked.size(); ++i) {
        Window* follower = docked[i];
        Rectangle before;
        follower->frame(before);
        // Taken before the follower moves, while both windows are still on their present screens.
        const int u = screenDifference(follower, window);
        Rectangle after = before;
        relations[i]->applyOffset(frame, after);
        // A follower already in place is skipped, which spares it a needless geometry change. The
        // comparison comes before the screen correction, so that correction alone never moves a
        // window.
        if (after == before)
            continue;
        if (u != 0)
            after.set(after.x(), after.y() + u, after.width(), after.height());
        WindowPosAlgs& algorithms = follower->positionAlgorithms();
        Window* previous = algorithms.leader();
        // With the leader set, a follower's own docking algorithm sees that it is being carried:
        // it leaves its relations alone but still places the windows docked to it. The previous
        // leader is put back afterwards.
        algorithms.setLeader(window);
        follower->setGeometry(after);
        algorithms.setLeader(previous);
    }
    busy_ = false;
    return true;
}

// Moves the window onto the first matching zone of the target, however far away it is. Without any
// targets in the style it answers true and moves nothing. Since buildZones makes Inside zones
// only, another mode finds no match and gives false.
bool WindowPosDockAlg::dockTo(Window* window, Window* target, int mode, int sides) {
    if (window->isMinimized())
        return false;
    if (!window->dockStyle()->hasTargets())
        return true;
    ktDynArrayOf<Zone> zones;
    buildZones(window, window->dockStyle()->snapDistance(), zones);
    Rectangle frame;
    window->frame(frame);
    for (const Zone& zone : zones) {
        if (zone.target != target || !dockSidesMatch(sides, zone.side) || zone.mode != mode)
            continue;
        double dx = 0.0, dy = 0.0;
        // Forced, so the snap distance does not limit the jump: a window top at 300 and a target
        // top at 600 give dy = 300.
        if (!snap(zone, frame, dx, dy, true))
            return false;
        frame.set(frame.x() + dx, frame.y() + dy, frame.width(), frame.height());
        window->setGeometry(frame);
        return true;
    }
    return false;
}

} // namespace ktUI
