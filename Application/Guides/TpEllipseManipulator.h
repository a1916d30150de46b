#pragma once

#include "Application/Guides/IEllipseManipulator.h"
#include "Application/Guides/IEllipseManipulatorHandler.h"
#include "Application/Guides/TpGuideManipulator.h"

/// The common handle of the ellipse guide: its position is kept inside the
/// canvas window with an extra edge margin of its own, and its pictures
/// can be shown turned.
/// Ownership: owned by the ellipse tool; the handler is not owned.
/// Threads: UI thread.
class TpEllipseManipulator : public TpGuideManipulator, public IEllipseManipulator {
public:
    explicit TpEllipseManipulator(IEllipseManipulatorHandler* handler);

    void create() override;
    void setPosition(Point p) override;
    void setAngle(float degrees) override;

    /// The point moved into [size + margin, extent − size − margin] on each
    /// axis of the canvas window (the lower bound tested first).
    Point clamped(Point p) const;
    int edgeMargin() const { return edgeMargin_; }
    float imageAngle() const { return imageAngle_; }

protected:
    /// The extra distance from the window's edge, once the pictures are
    /// known.
    virtual int marginAfterCreation() const { return 1; }

    IEllipseManipulatorHandler* handler_;

private:
    int edgeMargin_ = 1;
    float imageAngle_ = 0.0f;
};
