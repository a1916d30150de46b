#pragma once

#include "Components/Base/Utility/ktLinearVector.h"
#include "Components/UI/ktUIInputEvent.h"

namespace ktUI {

/// An input event at a place, given three ways: local (in the coordinates
/// of the window's content, y up from the bottom of the client area),
/// window (client-area coordinates as the native message gave them) and
/// screen (toolkit screen coordinates). Subclasses classify themselves: the
/// first press of a gesture, its last release, and whether a button or the
/// pen is down after the event.
class PositionEvent : public InputEvent {
public:
    PositionEvent(const ktLinear::Point2d& local, const ktLinear::Point2d& window,
                  const ktLinear::Point2d& screen, int modifiers)
        : InputEvent(modifiers), local_(local), window_(window), screen_(screen) {}
    ~PositionEvent() override;

    virtual bool isInitialPress() const = 0;
    virtual bool isFinalRelease() const = 0;
    /// Turns a final release into a motion with the button still held.
    virtual void releaseToMotion() = 0;
    virtual bool isDown() const = 0;
    virtual bool isMouseEvent() const;
    virtual bool isTabletEvent() const;

    /// The local position.
    const ktLinear::Point2d& position() const { return local_; }
    const ktLinear::Point2d& windowPosition() const { return window_; }
    const ktLinear::Point2d& screenPosition() const { return screen_; }

    /// Two click marks, printed by the dumps as "click a:b"; nothing in the
    /// toolkit sets them.
    bool clickMarks[2] = {false, false};

private:
    ktLinear::Point2d local_;
    ktLinear::Point2d window_;
    ktLinear::Point2d screen_;
};

} // namespace ktUI
