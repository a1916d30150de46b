#pragma once

#include "Application/Guides/IFrenchCurveManipulator.h"
#include "Application/Guides/IFrenchCurveManipulatorHandler.h"
#include "Application/Guides/TpGuideManipulator.h"

/// The French-curve guide's handles. Each is kept inside the canvas window
/// with a margin of its own. The move handle stands on the curve's origin
/// and carries it; the rotate and scale handles, beyond the outline's ends,
/// turn and size it (double taps: rotation 0, scale 12); the switch handle
/// shows the next shape, the flip handle mirrors the outline and the close
/// handle hides the guide, each when the pen is let go on it.
/// Ownership: owned by the guide while it is shown; the handler is not
/// owned. Threads: UI thread.
class TpFrenchCurveManipulator : public TpGuideManipulator, public IFrenchCurveManipulator {
public:
    explicit TpFrenchCurveManipulator(IFrenchCurveManipulatorHandler* handler);

    void create() override;
    void setPosition(Point p) override;
    void setAngle(float degrees) override;
    float angle() const { return angle_; }
    int clampMargin() const { return margin_; }

protected:
    virtual int marginAfterCreation() const { return 1; }

    IFrenchCurveManipulatorHandler* handler_;

private:
    int margin_ = 1;
    float angle_ = 0.0f;
};

class TpFrenchCurveMoveManipulator : public TpFrenchCurveManipulator {
public:
    using TpFrenchCurveManipulator::TpFrenchCurveManipulator;
    ktString::IString normalImageName() const override;

protected:
    int marginAfterCreation() const override { return width() / 2 + 6; }
    void onBeginDrag(const TpPenEvent& event) override;
    void onDrag(const TpPenEvent& event) override;
    void onEndDrag(const TpPenEvent& event) override;

private:
    bool moved_ = false;
};

class TpFrenchCurveRotateManipulator : public TpFrenchCurveManipulator {
public:
    using TpFrenchCurveManipulator::TpFrenchCurveManipulator;
    ktString::IString normalImageName() const override;
    void doubleTap() override;

protected:
    void onBeginDrag(const TpPenEvent& event) override;
    void onDrag(const TpPenEvent& event) override;
    void onEndDrag(const TpPenEvent& event) override;
};

class TpFrenchCurveScaleManipulator : public TpFrenchCurveManipulator {
public:
    using TpFrenchCurveManipulator::TpFrenchCurveManipulator;
    ktString::IString normalImageName() const override;
    void doubleTap() override;

protected:
    void onBeginDrag(const TpPenEvent& event) override;
    void onDrag(const TpPenEvent& event) override;
    void onEndDrag(const TpPenEvent& event) override;

private:
    float startScale_ = 12.0f;
};

/// Shows the picture of the shape the next press brings: for the shape
/// index 0, 1, 2 "French_Curve_Handle2.png", "…1.png", "…3.png".
class TpFrenchCurveSwitchManipulator : public TpFrenchCurveManipulator {
public:
    using TpFrenchCurveManipulator::TpFrenchCurveManipulator;
    ktString::IString normalImageName() const override;
    void setShapeIndex(int index);
    int shapeIndex() const { return index_; }

protected:
    void onEndDrag(const TpPenEvent& event) override;

private:
    int index_ = 1;
};

class TpFrenchCurveFlipManipulator : public TpFrenchCurveManipulator {
public:
    using TpFrenchCurveManipulator::TpFrenchCurveManipulator;
    ktString::IString normalImageName() const override;

protected:
    int marginAfterCreation() const override { return width() / 2 - 6; }
    void onEndDrag(const TpPenEvent& event) override;
};

class TpFrenchCurveCloseManipulator : public TpFrenchCurveManipulator {
public:
    using TpFrenchCurveManipulator::TpFrenchCurveManipulator;
    ktString::IString normalImageName() const override;

protected:
    int marginAfterCreation() const override { return width() / 2 - 6; }
    void onEndDrag(const TpPenEvent& event) override;
};
