/*
 * Adds the wheel's delta and direction to a mouse event, hands itself to the handler's wheel
 * method and can log its contents.
 */
#include "Components/UI/ktUIWheelEvent.h"

#include "Components/Base/OS/ktLog.h"
#include "Components/UI/ktUILogChannels.h"
#include "Components/UI/ktUIHandler.h"

namespace ktUI {

// Positions, buttons and modifiers are stored by the MouseEvent base; only the two wheel values
// are kept here.
WheelEvent::WheelEvent(double delta, bool vertical, const ktLinear::Point2d& local,
                       const ktLinear::Point2d& window, const ktLinear::Point2d& screen,
                       int buttons, int modifiers)
    : MouseEvent(local, window, screen, 0, buttons, 0, modifiers), delta_(delta),
      vertical_(vertical) {}

WheelEvent::~WheelEvent() = default;

bool WheelEvent::accept(Handler& handler) {
    return handler.handleWheel(*this);
}

// The level is ignored, so the same line is logged whatever is passed. A delta of 15 reads 15.000.
void WheelEvent::dump(int) const {
    ktLog::log(kEventLogChannel,
               "WheelEvent: delta %.3f vertical %s local (%.1f, %.1f) window "
               "(%.1f, %.1f) screen (%.1f, %.1f) btns %d modifiers %d\n",
               delta_, vertical_ ? "true" : "false", position().x, position().y, windowPosition().x,
               windowPosition().y, screenPosition().x, screenPosition().y, buttons(), modifiers());
}

} // namespace ktUI
