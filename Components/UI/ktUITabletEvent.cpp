/*
 * Carries one pen packet through the event system and prints it for the log. The constructor
 * settles the phase and the down flag together, and the press, release and down queries then read
 * those stored fields. accept passes the event to the handler's tablet method, while the accepted
 * mark belongs to a single object and is not carried over by copying. The static name tables serve
 * dump, which replaces a missing name before printing.
 */
#include "Components/UI/ktUITabletEvent.h"

#include "Components/Base/OS/ktLog.h"
#include "Components/UI/ktUILogChannels.h"
#include "Components/UI/ktUIHandler.h"

namespace ktUI {

namespace {

// The enums count from 1 and the tables from 0, hence the shift: with three names, 1 gives
// names[0], while 0 and 4 give null instead of reading outside the table.
const char* tabletName(const char* const* names, int count, int value) {
    return value >= 1 && value <= count ? names[value - 1] : nullptr;
}

const char* printableName(const char* name) {
    // Passing null for %s is undefined in printf-style formatting, so an unknown value prints as a
    // question mark.
    return name ? name : "?";
}

} // namespace

// The phase can override the down argument: a Press or Release built with down false is still
// stored as down, while a Move keeps what the caller passed.
TabletEvent::TabletEvent(int phase, int device, int pointer, const ktLinear::Point2d& local,
                         const ktLinear::Point2d& window, const ktLinear::Point2d& screen,
                         const ktLinear::Vector2d& tilt, double pressure, double rotation,
                         bool down, int clickCount, int modifiers)
    : PositionEvent(local, window, screen, modifiers), tilt_(tilt), pressure_(pressure),
      rotation_(rotation), phase_(phase), device_(device), pointer_(pointer),
      down_(down || phase == Press || phase == Release), clickCount_(clickCount) {}

// Delegates to the assignment so that the list of copied fields is kept in one place; a new field
// must be added there or copies will lose it.
TabletEvent::TabletEvent(const TabletEvent& other) : PositionEvent(other) {
    *this = other;
}

TabletEvent& TabletEvent::operator=(const TabletEvent& other) {
    PositionEvent::operator=(other);
    tilt_ = other.tilt_;
    pressure_ = other.pressure_;
    rotation_ = other.rotation_;
    phase_ = other.phase_;
    device_ = other.device_;
    pointer_ = other.pointer_;
    down_ = other.down_;
    clickCount_ = other.clickCount_;
    // Even assigning an event to itself clears the mark.
    accepted_ = false;
    return *this;
}

TabletEvent::~TabletEvent() = default;

bool TabletEvent::accept(Handler& handler) {
    return handler.handleTablet(*this);
}

void TabletEvent::dump(int level) const {
    const char* phase = printableName(phaseName(phase_));
    const char* device = printableName(deviceName(device_));
    const char* pointer = printableName(pointerName(pointer_));
    if (level < 4) {
        // Tilt is cast to int for printing, so a component of 12.9 shows as 12; the stored value
        // keeps its fraction.
        ktLog::log(kEventLogChannel,
                   "TabletEvent: %s %s %s local (%.1f, %.1f) tilt (%d, %d) pressure %f rotation %f "
                   "accepted %s down %s modifiers %d clickCount %d click %d:%d\n",
                   phase, device, pointer, position().x, position().y, int(tilt_.x), int(tilt_.y),
                   pressure_, rotation_, accepted_ ? "true" : "false", down_ ? "true" : "false",
                   modifiers(), clickCount_, int(clickMarks[0]), int(clickMarks[1]));
        return;
    }
    ktLog::log(
        kEventLogChannel,
        "TabletEvent: %s %s %s local (%.1f, %.1f) window (%.1f, %.1f) screen (%.1f, %.1f) tilt "
        "(%d, %d) pressure %f rotation %f accepted %s down %s modifiers %d clickCount %d click "
        "%d:%d\n",
        phase, device, pointer, position().x, position().y, windowPosition().x, windowPosition().y,
        screenPosition().x, screenPosition().y, int(tilt_.x), int(tilt_.y), pressure_, rotation_,
        accepted_ ? "true" : "false", down_ ? "true" : "false", modifiers(), clickCount_,
        int(clickMarks[0]), int(clickMarks[1]));
}

bool TabletEvent::isInitialPress() const {
    return phase_ == Press;
}

bool TabletEvent::isFinalRelease() const {
    return phase_ == Release;
}

// Only the phase changes. down_ stays true from the release, so the event then reads as a move
// with the pen held down, and isFinalRelease no longer reports it.
void TabletEvent::releaseToMotion() {
    if (phase_ == Release)
        phase_ = Move;
}

bool TabletEvent::isDown() const {
    return down_;
}

bool TabletEvent::isTabletEvent() const {
    return true;
}

const char* TabletEvent::phaseName(int phase) {
    static const char* const names[] = {"eTabletPress", "eTabletMove", "eTabletRelease"};
    return tabletName(names, 3, phase);
}

const char* TabletEvent::deviceName(int device) {
    static const char* const names[] = {"eTabletNone",       "eTabletStylus",
                                        "eTabletPuck",       "eTabletAirbrush",
                                        "eTabletFourDMouse", "eTabletRotationStylus"};
    return tabletName(names, 6, device);
}

const char* TabletEvent::pointerName(int pointer) {
    static const char* const names[] = {"eTabletPen", "eTabletEraser", "eTabletCursor"};
    return tabletName(names, 3, pointer);
}

} // namespace ktUI
