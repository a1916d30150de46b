/*
 * Recognises two two-finger taps in a row with a chain of four states, each owning a tracker that
 * answers done, waiting or failed for a contact. onContact hands the contact to the current state:
 * done moves the chain on, with the finishing contact's time as the next start, and failed returns
 * it to Idle. Time limits are checked when a contact arrives, not by a timer. State objects are
 * kept and reused, so entering one clears its tracker before anything is carried in.
 */
#include "Application/Input/TpTwoFingerDblTapGes.h"

#include "Application/Input/TpGestureNotificationCenter.h"

#include <algorithm>
#include <cmath>

namespace tfdts {

void Context::setState(State* state) {
    state_ = state;
    state_->enter();
}

namespace helper {

void _InternalState::clear() {
    contacts.clear();
    // Minus one means no finger yet: _WaitForDownState takes a start of 0 or more as running, so a
    // first contact at time 0 still counts.
    start = -1.0;
}

// In Idle the start is unset and the first finger down sets it; in Up1 it is already set, so both
// fingers must land within 0.15 s of the last lift.
int _WaitForDownState::feed(const TouchContact& c) {
    if (start >= 0.0) {
        if (timedOut(c))
            return kFailed;
        for (const TouchContact& known : contacts)
            if (known.id == c.id)
                return kWaiting;
        if (c.state != TouchContact::kDown)
            return kFailed;
        contacts.push_back(c);
        return contacts.size() == 2 ? kDone : kWaiting;
    }
    if (c.state != TouchContact::kDown)
        return kFailed;
    contacts.push_back(c);
    start = c.time;
    return kWaiting;
}

// Tracked contacts stay as they were at touch-down; a move is checked for time but not stored, so
// a lift is measured from the landing point. With a width of 20, a lift 10 away in x passes and 11
// fails.
int _WaitForUpState::feed(const TouchContact& c) {
    if (timedOut(c))
        return kFailed;
    auto known = std::find_if(contacts.begin(), contacts.end(),
                              [&c](const TouchContact& s) { return s.id == c.id; });
    // A third finger, or one that touches again after lifting, ends the tap.
    if (known == contacts.end())
        return kFailed;
    if (c.state == TouchContact::kUp) {
        const TouchContact& s = *known;
        // A finger that slid away from where it touched was no tap; a source
        // without contact sizes is judged by time alone.
        if (s.width > 0.0f && s.height > 0.0f &&
            (std::fabs(c.x - s.x) > s.width / 2.0f || std::fabs(c.y - s.y) > s.height / 2.0f))
            return kFailed;
        contacts.erase(known);
    }
    return contacts.empty() ? kDone : kWaiting;
}

} // namespace helper
} // namespace tfdts

using tfdts::helper::_InternalState;

namespace {

// A state owning one tracker, which entering the state clears.
template <class Tracker> class TrackingState : public tfdts::State {
public:
    void enter() override { tracker.clear(); }
    Tracker tracker;
};

} // namespace

class TpTwoFingerDblTapGes::StateIdle : public TrackingState<tfdts::helper::_WaitForDownState> {
public:
    void handle(tfdts::Context& context, const TouchContact& c) override {
        auto& gesture = static_cast<TpTwoFingerDblTapGes&>(context);
        switch (tracker.feed(c)) {
        case _InternalState::kFailed:
            tracker.clear();
            break;
        case _InternalState::kDone:
            gesture.enterDown1(tracker, c.time);
            break;
        default:
            break;
        }
    }
};

class TpTwoFingerDblTapGes::StateDown1 : public TrackingState<tfdts::helper::_WaitForUpState> {
public:
    void handle(tfdts::Context& context, const TouchContact& c) override {
        auto& gesture = static_cast<TpTwoFingerDblTapGes&>(context);
        switch (tracker.feed(c)) {
        case _InternalState::kFailed:
            gesture.enterIdle();
            break;
        case _InternalState::kDone:
            gesture.enterUp1(c.time);
            break;
        default:
            break;
        }
    }
};

class TpTwoFingerDblTapGes::StateUp1 : public TrackingState<tfdts::helper::_WaitForDownState> {
public:
    void handle(tfdts::Context& context, const TouchContact& c) override {
        auto& gesture = static_cast<TpTwoFingerDblTapGes&>(context);
        switch (tracker.feed(c)) {
        case _InternalState::kFailed:
            gesture.enterIdle();
            break;
        case _InternalState::kDone:
            gesture.enterDown2(tracker, c.time);
            break;
        default:
            break;
        }
    }
};

class TpTwoFingerDblTapGes::StateDown2 : public TrackingState<tfdts::helper::_WaitForUpState> {
public:
    void handle(tfdts::Context& context, const TouchContact& c) override {
        auto& gesture = static_cast<TpTwoFingerDblTapGes&>(context);
        switch (tracker.feed(c)) {
        case _InternalState::kFailed:
            gesture.enterIdle();
            break;
        case _InternalState::kDone:
            // The last lift of the second tap announces it. Going back to Idle makes a third tap
            // count as a new first one, so four quick taps announce twice.
            TpGestureNotificationCenter::instance().doubleTapped();
            gesture.enterIdle();
            break;
        default:
            break;
        }
    }
};

TpTwoFingerDblTapGes::TpTwoFingerDblTapGes() {
    // Sets state_ before the first contact, since onContact follows it without a null check.
    enterIdle();
}

TpTwoFingerDblTapGes::~TpTwoFingerDblTapGes() = default;

bool TpTwoFingerDblTapGes::onContact(const TouchContact& contact) {
    state_->handle(*this, contact);
    return false;
}

void TpTwoFingerDblTapGes::reset() {
    enterIdle();
}

int TpTwoFingerDblTapGes::stateIndex() const {
    // Slots of states not entered yet are null and cannot match, as the constructor already
    // pointed state_ at Idle.
    for (int i = 0; i < 4; ++i)
        if (states_[i].get() == state_)
            return i;
    return -1;
}

template <class S> static tfdts::State* dblTapStateOf(std::unique_ptr<tfdts::State>& slot) {
    if (!slot)
        slot = std::make_unique<S>();
    return slot.get();
}

void TpTwoFingerDblTapGes::enterIdle() {
    setState(dblTapStateOf<StateIdle>(states_[0]));
}

// Entering clears the tracker, so the carried contacts go in afterwards.
void TpTwoFingerDblTapGes::enterDown1(const _InternalState& from, double start) {
    setState(dblTapStateOf<StateDown1>(states_[1]));
    auto* state = static_cast<StateDown1*>(state_);
    state->tracker.contacts = from.contacts;
    state->tracker.start = start;
}

// Example: fingers land at 0.00 and 0.05 s, so both must lift by 0.17; the last lifts at 0.12,
// which becomes this start, and two fingers must land again by 0.27.
void TpTwoFingerDblTapGes::enterUp1(double start) {
    setState(dblTapStateOf<StateUp1>(states_[2]));
    static_cast<StateUp1*>(state_)->tracker.start = start;
}

void TpTwoFingerDblTapGes::enterDown2(const _InternalState& from, double start) {
    setState(dblTapStateOf<StateDown2>(states_[3]));
    auto* state = static_cast<StateDown2*>(state_);
    state->tracker.contacts = from.contacts;
    state->tracker.start = start;
}
