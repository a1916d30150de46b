/*
 * Turns two held fingers into a live view transform through three states: no finger, one finger,
 * two fingers. Contacts go to the current state, whose answer tells whether the stream is claimed;
 * the two-finger state alone claims it and alone talks to the notification centre. Its
 * transforming flag marks a begin that still needs its end, so it is cleared just before the end
 * is sent. Lifting one finger falls back to the one-finger state with the other, from which a new
 * pair can form.
 */
#include "Application/Input/TpTwoFingerFreeXformGes.h"

#include "Application/Input/TpGestureNotificationCenter.h"

#include <cmath>

namespace tffxs {

void Context::setState(State* state) {
    state_ = state;
    state_->enter();
}

void State::reset(Context& context) {
    context.setState(static_cast<TpTwoFingerFreeXformGes&>(context).idle());
}

bool IdleState::handle(Context& context, const TouchContact& c) {
    if (c.confident && c.state != TouchContact::kUp) {
        auto& gesture = static_cast<TpTwoFingerFreeXformGes&>(context);
        gesture.setState(gesture.oneFinger());
        gesture.oneFinger()->held = c;
    }
    return false;
}

bool OneFingerHoldState::handle(Context& context, const TouchContact& c) {
    auto& gesture = static_cast<TpTwoFingerFreeXformGes&>(context);
    if (c.id == held.id) {
        // Losing confidence drops the held finger just as lifting does.
        if (c.confident && c.state != TouchContact::kUp) {
            if (c.state == TouchContact::kMoved)
                held = c;
        } else {
            gesture.setState(gesture.idle());
        }
        return false;
    }
    const float dx = c.x - held.x;
    const float dy = c.y - held.y;
    // 625 is 25 squared, which saves a root: a second finger 15 and 20 away gives 225 + 400 = 625
    // and is taken. A nearer one is tested again at its next report.
    if (c.confident && c.state != TouchContact::kUp && dx * dx + dy * dy >= 625.0f) {
        const TouchContact first = held;
        gesture.setState(gesture.twoFingers());
        gesture.twoFingers()->enterWith(first, c);
    }
    return false;
}

void TwoFingersHoldState::enterWith(const TouchContact& a, const TouchContact& b) {
    transforming = false;
    startA = currentA = a;
    startB = currentB = b;
    // One axis alone must exceed 25 mm: fingers 20 apart in both x and y, some 28 in a straight
    // line, do not qualify.
    farApart = std::fabs(a.physicalX - b.physicalX) > 25.0f ||
               std::fabs(a.physicalY - b.physicalY) > 25.0f;
}

bool TwoFingersHoldState::handle(Context& context, const TouchContact& c) {
    auto& gesture = static_cast<TpTwoFingerFreeXformGes&>(context);
    // A third finger is ignored but keeps the stream claimed.
    if (c.id != startA.id && c.id != startB.id)
        return true;
    if (c.state == TouchContact::kUp) {
        const TouchContact remaining = c.id == currentA.id ? currentB : currentA;
        if (transforming) {
            transforming = false;
            TpGestureNotificationCenter::instance().endTransform(false);
        }
        gesture.setState(gesture.oneFinger());
        gesture.oneFinger()->held = remaining;
        return false;
    }
    if (!transforming && farApart) {
        const bool isA = c.id == currentA.id;
        (isA ? currentA : currentB) = c;
        const TouchContact& from = isA ? startA : startB;
        if (std::fabs(c.physicalX - from.physicalX) > 8.0f ||
            std::fabs(c.physicalY - from.physicalY) > 8.0f) {
            // Marked before the begin is announced: a suspension while the
            // window answers must find the transform to cancel.
            transforming = true;
            TpGestureNotificationCenter& center = TpGestureNotificationCenter::instance();
            center.beginTransform();
            if (gesture.state() != this || !transforming)
                return false;
            // Measuring starts from where the fingers are now, not where they landed, so the
            // travel that passed the 8 mm test does not make the view jump.
            tracker.begin(center.startView(), currentA, currentB);
        }
    }
    if (!transforming)
        return false;
    if (c.state != TouchContact::kMoved)
        return true;
    (c.id == currentA.id ? currentA : currentB) = c;
    if (tracker.update(currentA.x, currentA.y, currentB.x, currentB.y))
        TpGestureNotificationCenter::instance().postTransform(tracker.current);
    return true;
}

void TwoFingersHoldState::reset(Context& context) {
    if (transforming) {
        // Cleared first, so a nested reset sends no second end, and a handle still waiting in
        // beginTransform sees that it must stop.
        transforming = false;
        TpGestureNotificationCenter::instance().endTransform(true);
    }
    State::reset(context);
}

} // namespace tffxs

TpTwoFingerFreeXformGes::TpTwoFingerFreeXformGes() {
    setState(idle());
}

TpTwoFingerFreeXformGes::~TpTwoFingerFreeXformGes() = default;

bool TpTwoFingerFreeXformGes::onContact(const TouchContact& contact) {
    return state_->handle(*this, contact);
}

void TpTwoFingerFreeXformGes::reset() {
    state_->reset(*this);
}

tffxs::IdleState* TpTwoFingerFreeXformGes::idle() {
    if (!idle_)
        idle_ = std::make_unique<tffxs::IdleState>();
    return idle_.get();
}

tffxs::OneFingerHoldState* TpTwoFingerFreeXformGes::oneFinger() {
    if (!oneFinger_)
        oneFinger_ = std::make_unique<tffxs::OneFingerHoldState>();
    return oneFinger_.get();
}

tffxs::TwoFingersHoldState* TpTwoFingerFreeXformGes::twoFingers() {
    if (!twoFingers_)
        twoFingers_ = std::make_unique<tffxs::TwoFingersHoldState>();
    return twoFingers_.get();
}
