#pragma once

#include "Components/UI/ktUILayoutItemVisitContext.h"
#include "Components/UI/ktUIRectangle.h"

namespace ktUI {

class Image;

/// An update walk: brings the items' looks up to date (each visible item's
/// representation picks its current image and colour) and offers the
/// window's drawing code the rectangles to repaint. A binding paints a
/// window by visiting it with one of these over the window's image.
class WindowUpdateContext : public ILayoutItemVisitContext {
public:
    WindowUpdateContext(Window* visitWindow, Image* targetImage);
    ~WindowUpdateContext() override;

    /// Rectangles to repaint in window coordinates; empty: the whole window.
    ktDynArrayOf<Rectangle> dirtyRects;
    /// The image drawn into (not owned).
    Image* target;
};

} // namespace ktUI
