#pragma once

#include "Application/Guides/IGuideHandleHost.h"

/// What the French-curve guide's handles ask of the guide. Points are view
/// pixels in the guide's frame (y down).
/// Threads: UI thread.
class IFrenchCurveManipulatorHandler : public IGuideHandleHost {
public:
    /// The curve's origin.
    virtual Point centre() const = 0;
    virtual void beginManipulation() = 0;
    virtual void endManipulation() = 0;
    virtual void moveTo(Point p) = 0;
    /// A move drag began / ended: the outline-only picture shows meanwhile.
    virtual void moveStarted() = 0;
    virtual void moveEnded() = 0;
    virtual float rotation() const = 0;
    virtual float scale() const = 0;
    virtual void rotateTo(float radians) = 0;
    virtual void resetRotation() = 0;
    virtual void scaleTo(float scale) = 0;
    virtual void resetScale() = 0;
    /// Shows the next of the three shapes.
    virtual void nextShape() = 0;
    virtual void flip() = 0;
    virtual void close() = 0;
};
