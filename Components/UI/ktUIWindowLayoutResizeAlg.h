#pragma once

namespace ktUI {

class Rectangle;
class WindowLayout;

/// Which edge or corner of a rectangle moved between two rectangles: 1 the
/// top edge, 2 the bottom edge, 3 the left edge, 4 the right edge, 5 the
/// top-left corner, 6 the bottom-left corner, 7 the top-right corner, 8 the
/// bottom-right corner, 0 none alone (a plain move, say).
int resizeDirection(const Rectangle& before, const Rectangle& after);

/// Resizes a layout so that its direct children stay put on the screen.
/// Toolkit coordinates grow upward from each layout's lower-left corner, so
/// a layout that grows at its bottom or left edge would carry its content
/// with it: its children are shifted by the growth on those edges (they
/// get a position and a Geometry message even for a zero shift).
/// Grandchildren move with their parents.
class WindowLayoutResizeAlg {
public:
    virtual ~WindowLayoutResizeAlg();

    /// The direction from the two rectangles, then resizeToSize to the new
    /// one's size.
    void resize(WindowLayout* layout, const Rectangle& before, const Rectangle& after);
    /// The change from the layout's current size (0 x 0 without one), then
    /// resizeBy.
    void resizeToSize(WindowLayout* layout, int direction, double width, double height);
    /// Shifts the visible direct children for the direction, then sets the
    /// layout's size to its current size plus the change; true.
    bool resizeBy(WindowLayout* layout, int direction, double dWidth, double dHeight);
};

} // namespace ktUI
