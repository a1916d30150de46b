#pragma once

#include "Components/Base/Utility/ktLinearVector.h"
#include "Components/UI/ktUILayoutItemVisitContext.h"

namespace ktUI {

class WindowLayout;

/// A hit-test walk: which interactive item lies under a point of a window.
/// `point` starts as the window point and is translated into each layout's
/// coordinates as the walk descends; when the walk ends, `hitItem` is the
/// deepest interactive item under the point (or null), `hitPath` the
/// layouts that contain it, innermost first, and `point` is in the
/// coordinates of the hit item's parent layout.
class WindowHitContext : public ILayoutItemVisitContext {
public:
    WindowHitContext(Window* visitWindow, int x, int y);
    ~WindowHitContext() override;

    ktLinear::Point2d windowPoint;
    ktLinear::Point2d point;
    ktDynArrayOf<WindowLayout*> hitPath;
    WindowLayoutItem* hitItem = nullptr;
};

} // namespace ktUI
