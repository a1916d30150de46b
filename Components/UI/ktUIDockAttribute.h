#pragma once

#include "Components/Base/Utility/ktReferenceCount.h"

namespace ktUI {

class Rectangle;
class Window;

/// Sides a window docks to, as bits: the four edges and the four corners of
/// the target. Docking aligns the window's own edge or corner with the
/// same one of the target, from inside.
struct DockSide {
    enum : int {
        Top = 1,
        Bottom = 2,
        Left = 4,
        Right = 8,
        TopLeft = 16,
        BottomLeft = 32,
        TopRight = 64,
        BottomRight = 128,
    };
};

/// How a window docks: mode 0 aligns from inside (the only mode that
/// docks), 1 another way, 2 either.
struct DockMode {
    enum : int { Inside = 0, Outside = 1, Any = 2 };
};

/// A mode matches a wanted mode when it is Any or equal to it.
inline bool dockModeMatches(int mode, int wanted) {
    return mode == DockMode::Any || mode == wanted;
}
/// A set of sides matches a wanted set when they are equal or share a bit.
inline bool dockSidesMatch(int sides, int wanted) {
    return sides == wanted || (sides & wanted) != 0;
}

/// One docking relation: the window docked to (or the docked window, in a
/// target's set of docked windows), the mode and sides, what the window is
/// (0 the main window, 1 the screen object, 2 any other; fixed at
/// creation) and, in a target's set of docked windows, the offset of the
/// docked window from the target between the anchor edges of the sides.
///
/// Anchors: x from the left edges for top, bottom, left and the left
/// corners, from the right edges for right and the right corners; y from
/// the top edges for top, left, right and the top corners, from the bottom
/// edges for bottom and the bottom corners.
class DockAttribute : public kt::ReferenceCount {
public:
    DockAttribute(Window* window, int mode, int sides);
    ~DockAttribute() override;

    /// Stores the offsets of the window rectangle from the target rectangle
    /// for the sides; other side values leave them.
    void computeOffset(const Rectangle& window, const Rectangle& target);
    /// Moves the window rectangle (its size kept) so that the stored
    /// relation to the target rectangle holds again.
    void applyOffset(const Rectangle& target, Rectangle& window) const;

    Window* target;
    int mode;
    int sides;
    const int kind;
    double offsetX = 0.0;
    double offsetY = 0.0;
};

} // namespace ktUI
