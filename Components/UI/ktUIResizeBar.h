#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/UI/ktUIWindowLayoutItem.h"

namespace ktUI {

class Message;
class MouseEvent;
class Window;

/// A thin item along one edge of another item (the target) that turns a
/// drag into a requested new size of that target, within limits. The owner
/// connects `resized` and applies the size itself; the bar changes no size
/// but its own, which follows the target's length once, on the first
/// message the target sends after it has a size.
/// Threads: UI thread only.
class ResizeBar : public WindowLayoutItem {
public:
    enum Side : int { Top = 0, Bottom = 1, Left = 2, Right = 3 };

    /// Named "resizeBar" unless given a name (panes find their bars by
    /// name).
    ResizeBar(Window* window, WindowLayoutItem* target, int side, int thickness,
              const ktString::CString& name = "resizeBar");
    ~ResizeBar() override;

    ktRTB::SignalOf<> resizeStarted;
    ktRTB::SignalOf<int> resized;
    ktRTB::SignalOf<> resizeEnded;

    void setSizeLimits(int minimum, int maximum) {
        minimumSize_ = minimum;
        maximumSize_ = maximum;
    }
    bool isDragging() const { return dragging_; }

    bool onMouse(MouseEvent& event) override;
    bool onLeave() override;

private:
    void onTargetMessage(Message& message);

    Window* window_;
    WindowLayoutItem* target_;
    int side_;
    int thickness_;
    int minimumSize_ = 0;
    int maximumSize_ = 0;
    bool dragging_ = false;
    ktLinear::Point2d start_{0.0, 0.0};
    int startSize_ = 0;
    int lastDelta_ = 0;
    double lowDelta_ = 0.0;
    double highDelta_ = 0.0;
};

} // namespace ktUI
