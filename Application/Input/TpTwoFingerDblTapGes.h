#pragma once

#include "Application/Input/TpGesture.h"

#include <memory>
#include <vector>

/// The states of the two-finger double tap and the trackers they own.
namespace tfdts {

class State;

/// Holds the current state.
class Context {
public:
    virtual void setState(State* state);
    virtual ~Context() = default;
    State* state() const { return state_; }

protected:
    State* state_ = nullptr;
};

namespace helper {

/// The fingers of one tap, in arrival order, and when the tracking started.
class _InternalState {
public:
    static constexpr int kDone = 0;
    static constexpr int kWaiting = 1;
    static constexpr int kFailed = 2;

    virtual ~_InternalState() = default;
    /// Seconds after `start` that the tracked reports must come within.
    virtual double timeout() const = 0;
    virtual int feed(const TouchContact& contact) = 0;
    void clear();
    bool timedOut(const TouchContact& contact) const { return contact.time - start > timeout(); }

    std::vector<TouchContact> contacts;
    double start = -1.0;
};

/// Two fingers coming down within 0.15 s of the start.
class _WaitForDownState : public _InternalState {
public:
    double timeout() const override { return 0.15; }
    int feed(const TouchContact& contact) override;
};

/// Every report of the tracked fingers within 0.12 s, each lifting no
/// further than half its contact size from where it came down.
class _WaitForUpState : public _InternalState {
public:
    double timeout() const override { return 0.12; }
    int feed(const TouchContact& contact) override;
};

} // namespace helper

class State {
public:
    virtual ~State() = default;
    virtual void handle(Context& context, const TouchContact& contact) = 0;
    virtual void enter() {}
};

} // namespace tfdts

/// Two quick two-finger taps in a row; announced as a double tap through the
/// notification centre (the main window fits the canvas to the view). It
/// never claims the contact stream.
/// Threads: its recogniser set's worker.
class TpTwoFingerDblTapGes : public TpGesture, public tfdts::Context {
public:
    TpTwoFingerDblTapGes();
    ~TpTwoFingerDblTapGes() override;

    /// Always false.
    bool onContact(const TouchContact& contact) override;
    void reset() override;

    /// 0 Idle, 1 first tap down, 2 first tap over, 3 second tap down.
    int stateIndex() const;

    class StateIdle;
    class StateDown1;
    class StateUp1;
    class StateDown2;

    /// Makes the state current (its object made when first entered) and
    /// gives its tracker the contacts and start carried over.
    void enterIdle();
    void enterDown1(const tfdts::helper::_InternalState& from, double start);
    void enterUp1(double start);
    void enterDown2(const tfdts::helper::_InternalState& from, double start);

private:
    std::unique_ptr<tfdts::State> states_[4];
};
