#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/UI/ktUIPositionEvent.h"

namespace ktUI {

class TabletEvent;

/// Mouse buttons, as bits.
struct MouseButton {
    enum : int { None = 0, Left = 1, Middle = 2, Right = 4, Extra1 = 8, Extra2 = 16 };
};

/// A press, release, double click or motion of the mouse: the button whose
/// state changed (0 for motion and the wheel), the buttons held after the
/// event and the click count (2 for the press of a double click).
///
/// Classification, in the order the kind word uses it: "initialPress" (the
/// changed button is the only one held), "finalRelease" (nothing held after
/// a release), "buttonPress", "buttonRelease", "drag" (motion with a button
/// held) and "motion".
class MouseEvent : public PositionEvent {
public:
    /// All zero.
    MouseEvent();
    MouseEvent(const ktLinear::Point2d& local, const ktLinear::Point2d& window,
               const ktLinear::Point2d& screen, int button, int buttons, int clickCount,
               int modifiers);
    /// The pen's packet as the mouse would give it: positions, modifiers
    /// and click count copied; a press is a left press (button 1, buttons
    /// 1), a release a left release (button 1, buttons 0), a move a drag
    /// while the pen is down (buttons 1) and a motion otherwise.
    explicit MouseEvent(const TabletEvent& tablet);
    ~MouseEvent() override;

    /// The handler's handleMouse.
    bool accept(Handler& handler) override;
    /// "MouseEvent: <kind> local (x, y) window (x, y) screen (x, y) btn b
    /// btns bs clickCount n modifiers m click a:b".
    void dump(int level) const override;

    /// button != 0 and buttons == button.
    bool isInitialPress() const override;
    /// button != 0 and buttons == 0.
    bool isFinalRelease() const override;
    /// A final release becomes motion with that button held (button 0,
    /// buttons = the button); any other event is left alone.
    void releaseToMotion() override;
    /// buttons != 0.
    bool isDown() const override;
    bool isMouseEvent() const override;

    /// button and buttons share a bit (an initial press too).
    bool isButtonPress() const;
    /// button != 0 and button and buttons share no bit (a final release
    /// too).
    bool isButtonRelease() const;
    bool isDoubleClick() const { return clickCount_ == 2; }
    bool isTripleClick() const { return clickCount_ == 3; }
    /// "initialPress", "finalRelease", "buttonPress", "buttonRelease",
    /// "drag" or "motion".
    const char* kindWord() const;

    int button() const { return button_; }
    int buttons() const { return buttons_; }
    int clickCount() const { return clickCount_; }

private:
    int button_ = 0;
    int buttons_ = 0;
    int clickCount_ = 0;
};

} // namespace ktUI

/// Events hold no address of their own; queues of them may move them
/// bytewise.
template <> struct ktIsBitwiseRelocatable<ktUI::MouseEvent> : std::true_type {};
