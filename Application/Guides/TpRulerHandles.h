#pragma once

#include "Application/Guides/TpRulerManipulator.h"

/// The ruler's handles. The move handle drags the whole ruler (double tap:
/// back to the middle of the window); a rotate handle drags its end (double
/// tap: straighten); the close handle closes the ruler when the pen is let
/// go on it.
/// Ownership: owned by the ruler while it is shown. Threads: UI thread.
class TpRulerMoveManipulator : public TpRulerManipulator {
public:
    using TpRulerManipulator::TpRulerManipulator;
    ktString::IString normalImageName() const override;
    void doubleTap() override;

protected:
    void onBeginDrag(const TpPenEvent& event) override;
    void onDrag(const TpPenEvent& event) override;
    void onEndDrag(const TpPenEvent& event) override;
};

class TpRulerRotateManipulator : public TpRulerManipulator {
public:
    using TpRulerManipulator::TpRulerManipulator;
    ktString::IString normalImageName() const override;
    void doubleTap() override;

protected:
    void onBeginDrag(const TpPenEvent& event) override;
    void onDrag(const TpPenEvent& event) override;
    void onEndDrag(const TpPenEvent& event) override;
};

class TpRulerCloseManipulator : public TpRulerManipulator {
public:
    using TpRulerManipulator::TpRulerManipulator;
    ktString::IString normalImageName() const override;

protected:
    void onEndDrag(const TpPenEvent& event) override;
};

/// The rounded pen pixel clamped so that a handle of that size stays inside
/// the window: [size + 1, extent − size − 1] on each axis, the lower bound
/// tested first.
IRulerManipulatorHandler::Point clampedHandlePoint(const TpRulerManipulator& handle,
                                                   const IRulerManipulatorHandler& handler,
                                                   const TpPenEvent& event);
