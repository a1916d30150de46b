#pragma once

namespace ktUI {

class KeyEvent;
class MouseEvent;
class WheelEvent;

/// How windows and layout items receive input. The binding calls the entry
/// operations (handleKey, handleWheel, handleMouse, handleEnter,
/// handleLeave); subclasses override the hooks (onKey, onMouse, onWheel,
/// onEnter, onLeave, updateCursor), which answer false by default.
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
    /// onEnter.
    virtual bool handleEnter();
    /// onLeave.
    virtual bool handleLeave();

    virtual bool onKey(KeyEvent& event);
    virtual bool onMouse(MouseEvent& event);
    virtual bool onWheel(WheelEvent& event);
    virtual bool onEnter();
    virtual bool onLeave();
    virtual bool updateCursor();

    virtual ~IWindowInteractionHandler();
};

} // namespace ktUI
