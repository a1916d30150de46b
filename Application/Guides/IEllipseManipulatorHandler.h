#pragma once

#include "Application/Guides/IGuideHandleHost.h"

/// What the ellipse guide's handles ask of the guide. Points are view
/// pixels in the guide's frame (y down).
/// Threads: UI thread.
class IEllipseManipulatorHandler : public IGuideHandleHost {
public:
    struct PointF {
        float x = 0.0f, y = 0.0f;
    };

    /// The rotation centre.
    virtual PointF centre() const = 0;
    virtual void beginManipulation() = 0;
    virtual void endManipulation() = 0;
    /// Carries the ellipse's centre to the handle's pixel point.
    virtual void moveTo(Point p) = 0;
    /// A move drag began / ended: the guide shows its cheap form meanwhile.
    virtual void beginMoving() = 0;
    virtual void endMoving() = 0;
    virtual float rotation() const = 0;
    virtual float uniformScale() const = 0;
    /// Turns the ellipse so its opposite width vertex points at `radians`
    /// (measured in the guide's frame).
    virtual void rotateTo(double radians) = 0;
    /// Both semi-axes, or the vertical one, become `factor` times those of
    /// the last pen up.
    virtual void scale(float factor) = 0;
    virtual void proportion(float factor) = 0;
    /// A circle of radius b (a := b); of radius a (b := a).
    virtual void circleFromHeight() = 0;
    virtual void circleFromWidth() = 0;
    virtual void centreInView() = 0;
    virtual void resetRotation() = 0;
    virtual void close() = 0;
};
