#pragma once

namespace ktUI {

class Handler;

/// The base of the toolkit's input events: plain values built on the stack
/// by the binding and copied freely. Each carries its time in seconds since
/// the first event of the process (a process-wide stopwatch starts with
/// that event) and a handled flag for its receivers (the toolkit itself
/// never reads it).
/// Threads: UI thread only.
class Event {
public:
    Event();
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;
    virtual ~Event();

    /// Double dispatch: calls the handler's operation for this kind of
    /// event and answers its answer.
    virtual bool accept(Handler& handler) = 0;

    double timestamp() const { return timestamp_; }
    bool isHandled() const { return handled_; }
    void setHandled(bool handled) { handled_ = handled; }

    /// Test hook: the next event constructed starts the process's event
    /// clock again at 0.
    static void restartClock();

private:
    double timestamp_;
    bool handled_ = false;
};

} // namespace ktUI
