#pragma once

#include "Application/Guides/IRulerManipulator.h"

/// A handle of the French-curve guide: a guide handle whose pictures can
/// turn with the curve.
/// Ownership: the French-curve guide owns its handles while it is shown.
/// Threads: UI thread.
class IFrenchCurveManipulator : public virtual IRulerManipulator {
public:
    /// Shows the pictures turned by `degrees` (steps under 2 degrees are
    /// ignored).
    virtual void setAngle(float degrees) = 0;
};
