#pragma once

#include "Application/Guides/TpEllipseManipulator.h"

/// The ellipse guide's five handles. The move handle stands on the centre
/// and carries the ellipse (double tap: back to the middle of the window);
/// the rotate handle beyond the opposite width vertex turns it (double
/// tap: rotation 0); the scale handle beyond the width vertex scales both
/// axes (double tap: a circle of radius a); the proportion handle beyond
/// the height vertex scales the vertical axis (double tap: a circle of
/// radius b); the close handle beyond the opposite height vertex closes
/// the guide when the pen is let go on it.
/// Ownership: owned by the ellipse tool while it is shown.
/// Threads: UI thread.
class TpEllipseMoveManipulator : public TpEllipseManipulator {
public:
    using TpEllipseManipulator::TpEllipseManipulator;
    ktString::IString normalImageName() const override;
    void doubleTap() override;

protected:
    int marginAfterCreation() const override { return width() / 2 + 6; }
    void onBeginDrag(const TpPenEvent& event) override;
    void onDrag(const TpPenEvent& event) override;
    void onEndDrag(const TpPenEvent& event) override;

private:
    bool moving_ = false;
};

class TpEllipseRotateManipulator : public TpEllipseManipulator {
public:
    using TpEllipseManipulator::TpEllipseManipulator;
    ktString::IString normalImageName() const override;
    void doubleTap() override;

protected:
    void onBeginDrag(const TpPenEvent& event) override;
    void onDrag(const TpPenEvent& event) override;
    void onEndDrag(const TpPenEvent& event) override;
};

/// The scale and proportion handles' shared drag: the factor is the pen's
/// distance from the centre over the grab's.
class TpEllipseFactorManipulator : public TpEllipseManipulator {
public:
    using TpEllipseManipulator::TpEllipseManipulator;

protected:
    void onBeginDrag(const TpPenEvent& event) override;
    void onDrag(const TpPenEvent& event) override;
    void onEndDrag(const TpPenEvent& event) override;
    virtual void applyFactor(float factor) = 0;

private:
    float factor_ = 1.0f;
};

class TpEllipseScaleManipulator : public TpEllipseFactorManipulator {
public:
    using TpEllipseFactorManipulator::TpEllipseFactorManipulator;
    ktString::IString normalImageName() const override;
    void doubleTap() override;

protected:
    void applyFactor(float factor) override;
};

class TpEllipseProportionManipulator : public TpEllipseFactorManipulator {
public:
    using TpEllipseFactorManipulator::TpEllipseFactorManipulator;
    ktString::IString normalImageName() const override;
    void doubleTap() override;

protected:
    void applyFactor(float factor) override;
};

class TpEllipseCloseManipulator : public TpEllipseManipulator {
public:
    using TpEllipseManipulator::TpEllipseManipulator;
    ktString::IString normalImageName() const override;

protected:
    int marginAfterCreation() const override { return width() / 2 - 6; }
    void onEndDrag(const TpPenEvent& event) override;
};
