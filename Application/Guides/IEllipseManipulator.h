#pragma once

#include "Application/Guides/IRulerManipulator.h"

/// A handle of the ellipse guide: a guide handle whose pictures can turn
/// with the ellipse.
/// Ownership: the ellipse tool owns its handles while it is shown.
/// Threads: UI thread.
class IEllipseManipulator : public virtual IRulerManipulator {
public:
    /// Shows the pictures turned with an ellipse rotation of `degrees`
    /// (the guide's rotation; steps under 0.2 degrees are ignored).
    virtual void setAngle(float degrees) = 0;
};
