#pragma once

namespace ktUI {

class EventDeferDispatchCenter;
class KeyEvent;
class MouseEvent;
class WheelEvent;

/// How windows and layout items receive input. The binding calls the entry
/// operations: presses, releases and double clicks go to handleMouse,
/// pointer motion to deferMotion (coalesced: at most one motion per delay,
/// always the newest, and never after a press or release that came later),
/// the pointer's arrival and departure to handleEnter and handleLeave
/// (which first deliver queued motion), the wheel to handleWheel.
/// Subclasses override the hooks (onKey, onMouse, onWheel, onEnter,
/// onLeave, updateCursor), which answer false here.
///
/// The deferral centre is made by the first call that needs it and deleted
/// with the handler.
/// Threads: UI thread only.
class IWindowInteractionHandler {
public:
    IWindowInteractionHandler() = default;
    IWindowInteractionHandler(const IWindowInteractionHandler&) = delete;
    IWindowInteractionHandler& operator=(const IWindowInteractionHandler&) = delete;

    /// onKey.
    virtual bool handleKey(KeyEvent& event);
    /// onWheel.
    virtual bool handleWheel(WheelEvent& event);
    /// onMouse, then updateCursor; answers onMouse's answer.
    virtual bool handleMouse(MouseEvent& event);
    /// flushDeferred, then onEnter.
    virtual bool handleEnter();
    /// flushDeferred, then onLeave.
    virtual bool handleLeave();
    /// Gives the event to the deferral centre; true.
    virtual bool deferMotion(MouseEvent& event);
    /// Delivers the newest queued motion now, if any; true.
    virtual bool flushDeferred();

    virtual bool onKey(KeyEvent& event);
    virtual bool onMouse(MouseEvent& event);
    virtual bool onWheel(WheelEvent& event);
    virtual bool onEnter();
    virtual bool onLeave();
    virtual bool updateCursor();

    /// Deletes the deferral centre.
    virtual ~IWindowInteractionHandler();

    /// The deferral delay in seconds (0.05); a change affects the next
    /// timer only.
    void setDeferDelay(double seconds);
    double deferDelay();
    /// Off: every motion is delivered at once, in order. Panes switch it off
    /// while they move themselves.
    void setDeferEnabled(bool enabled);
    bool isDeferEnabled();

private:
    EventDeferDispatchCenter* deferCenter();

    EventDeferDispatchCenter* deferCenter_ = nullptr;
};

} // namespace ktUI
