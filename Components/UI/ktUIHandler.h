#pragma once

namespace ktUI {

class KeyEvent;
class MouseEvent;
class TabletEvent;
class WheelEvent;

/// Double dispatch over the kinds of input event: an event's accept calls
/// the operation for its kind and answers its answer. Each answers false
/// here.
class Handler {
public:
    virtual ~Handler();
    virtual bool handleTablet(TabletEvent& event);
    virtual bool handleWheel(WheelEvent& event);
    virtual bool handleMouse(MouseEvent& event);
    virtual bool handleKey(KeyEvent& event);
};

} // namespace ktUI
