#pragma once

#include "Components/UI/ktUIMouseEvent.h"

namespace ktUI {

/// A turn of the wheel: its delta (the binding gives the signed wheel units
/// divided by 8, so one notch is 15) and whether it turned the vertical
/// wheel. No button changed.
class WheelEvent : public MouseEvent {
public:
    WheelEvent(double delta, bool vertical, const ktLinear::Point2d& local,
               const ktLinear::Point2d& window, const ktLinear::Point2d& screen, int buttons,
               int modifiers);
    ~WheelEvent() override;

    /// The handler's handleWheel.
    bool accept(Handler& handler) override;
    /// "WheelEvent: delta d vertical v local (x, y) window (x, y) screen
    /// (x, y) btns bs modifiers m".
    void dump(int level) const override;

    double delta() const { return delta_; }
    bool isVertical() const { return vertical_; }

private:
    double delta_;
    bool vertical_;
};

} // namespace ktUI
