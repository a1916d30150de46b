/*
 * Classifies a mouse event from two values, the button that changed and the buttons held
 * afterwards, and passes the event to a handler. The predicates overlap, so kindWord settles which
 * word wins by the order of its tests.
 */
#include "Components/UI/ktUIMouseEvent.h"

#include "Components/Base/OS/ktLog.h"
#include "Components/UI/ktUILogChannels.h"
#include "Components/UI/ktUIHandler.h"
#include "Components/UI/ktUITabletEvent.h"

namespace ktUI {

MouseEvent::MouseEvent() : PositionEvent({0, 0}, {0, 0}, {0, 0}, 0) {}

MouseEvent::MouseEvent(const ktLinear::Point2d& local, const ktLinear::Point2d& window,
                       const ktLinear::Point2d& screen, int button, int buttons, int clickCount,
                       int modifiers)
    : PositionEvent(local, window, screen, modifiers), button_(button), buttons_(buttons),
      clickCount_(clickCount) {}

// Fields a branch does not set keep their initial 0: a release holds no buttons, and a move has no
// changed button.
MouseEvent::MouseEvent(const TabletEvent& tablet)
    : PositionEvent(tablet.position(), tablet.windowPosition(), tablet.screenPosition(),
                    tablet.modifiers()),
      clickCount_(tablet.clickCount()) {
    switch (tablet.phase()) {
    case TabletEvent::Press:
        button_ = buttons_ = MouseButton::Left;
        break;
    case TabletEvent::Release:
        button_ = MouseButton::Left;
        break;
    default:
        buttons_ = tablet.isDown() ? MouseButton::Left : 0;
        break;
    }
}

MouseEvent::~MouseEvent() = default;

bool MouseEvent::accept(Handler& handler) {
    return handler.handleMouse(*this);
}

void MouseEvent::dump(int) const {
    ktLog::log(
        kEventLogChannel,
        "MouseEvent: %s local (%.1f, %.1f) window (%.1f, %.1f) screen (%.1f, %.1f) btn %d btns "
        "%d clickCount %d modifiers %d click %d:%d\n",
        kindWord(), position().x, position().y, windowPosition().x, windowPosition().y,
        screenPosition().x, screenPosition().y, button_, buttons_, clickCount_, modifiers(),
        int(clickMarks[0]), int(clickMarks[1]));
}

// Right pressed while left is held has button 4 and buttons 5, so it is a button press but not an
// initial one.
bool MouseEvent::isInitialPress() const {
    return button_ != 0 && buttons_ == button_;
}

bool MouseEvent::isFinalRelease() const {
    return button_ != 0 && buttons_ == 0;
}

// The button must be copied before it is cleared. Button 1 with buttons 0 becomes button 0 with
// buttons 1, which kindWord calls "drag".
void MouseEvent::releaseToMotion() {
    if (!isFinalRelease())
        return;
    buttons_ = button_;
    button_ = 0;
}

bool MouseEvent::isDown() const {
    return buttons_ != 0;
}

bool MouseEvent::isMouseEvent() const {
    return true;
}

bool MouseEvent::isButtonPress() const {
    return (button_ & buttons_) != 0;
}

// Right released while left stays held has button 4 and buttons 1; no bit is shared.
bool MouseEvent::isButtonRelease() const {
    return button_ != 0 && (button_ & buttons_) == 0;
}

// The narrower tests come first: an initial press also passes isButtonPress, and a final release
// also passes isButtonRelease.
const char* MouseEvent::kindWord() const {
    if (isInitialPress())
        return "initialPress";
    if (isFinalRelease())
        return "finalRelease";
    if (isButtonPress())
        return "buttonPress";
    if (isButtonRelease())
        return "buttonRelease";
    if (buttons_ != 0)
        return "drag";
    return "motion";
}

} // namespace ktUI
