#pragma once

namespace ktUI {

class Rectangle;
class WindowLayout;

/// Scrolls a layout's content: its visible direct children move opposite
/// to a movement of the visible rectangle.
class WindowLayoutScrollAlg {
public:
    virtual ~WindowLayoutScrollAlg();

    /// scrollBy with the movement of the rectangle's origin; true.
    bool scroll(WindowLayout* layout, const Rectangle& before, const Rectangle& after);
    /// Moves each visible direct child by (-dx, -dy); true.
    bool scrollBy(WindowLayout* layout, double dx, double dy);
};

} // namespace ktUI
