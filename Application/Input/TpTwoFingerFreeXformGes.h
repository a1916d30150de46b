#pragma once

#include "Application/Input/TpGesture.h"
#include "Application/Input/TransformTracker.h"

#include <memory>

/// The states of the two-finger free transform.
namespace tffxs {

class State;

/// Holds the current state.
class Context {
public:
    virtual ~Context() = default;
    void setState(State* state);
    State* state() const { return state_; }

protected:
    State* state_ = nullptr;
};

class State {
public:
    virtual ~State() = default;
    /// True claims the contact stream.
    virtual bool handle(Context& context, const TouchContact& contact) = 0;
    virtual void enter() {}
    /// Back to Idle.
    virtual void reset(Context& context);
};

class IdleState : public State {
public:
    bool handle(Context& context, const TouchContact& contact) override;
};

class OneFingerHoldState : public State {
public:
    bool handle(Context& context, const TouchContact& contact) override;
    TouchContact held;
};

class TwoFingersHoldState : public State {
public:
    bool handle(Context& context, const TouchContact& contact) override;
    /// Cancels a running transform, then Idle.
    void reset(Context& context) override;
    void enterWith(const TouchContact& a, const TouchContact& b);

    TouchContact startA, startB;
    TouchContact currentA, currentB;
    TransformTracker tracker;
    bool transforming = false;
    /// The fingers came down more than 25 mm apart in x or y; closer
    /// fingers never start a transform in this hold.
    bool farApart = false;
};

} // namespace tffxs

/// Two fingers pan, zoom and (when allowed) turn the canvas view at once.
/// A finger moving more than 8 mm starts the transform; each significant
/// change is posted through the notification centre; lifting a finger
/// commits; a reset (pen-down) cancels. It claims the contact stream while
/// two fingers hold.
/// Threads: its recogniser set's worker; `reset` also from a suspension.
class TpTwoFingerFreeXformGes : public TpGesture, public tffxs::Context {
public:
    TpTwoFingerFreeXformGes();
    ~TpTwoFingerFreeXformGes() override;

    bool onContact(const TouchContact& contact) override;
    void reset() override;

    tffxs::IdleState* idle();
    tffxs::OneFingerHoldState* oneFinger();
    tffxs::TwoFingersHoldState* twoFingers();

private:
    std::unique_ptr<tffxs::IdleState> idle_;
    std::unique_ptr<tffxs::OneFingerHoldState> oneFinger_;
    std::unique_ptr<tffxs::TwoFingersHoldState> twoFingers_;
};
