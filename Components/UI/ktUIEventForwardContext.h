#pragma once

#include "Components/UI/ktUIWindowCustomVisitContext.h"

namespace ktUI {

class InputEvent;
class KeyEvent;
class MouseEvent;
class WheelEvent;

/// A custom walk that offers one input event to the items of a tree in
/// tree order, through each item's entry operation for the event's kind,
/// until one takes it.
class EventForwardContext : public IWindowCustomVisitContext {
public:
    enum Type : int { Mouse = 0, Wheel = 1, Key = 2, Enter = 3, Leave = 4 };

    /// The event must be of the type's class (null for Enter and Leave).
    EventForwardContext(int type, InputEvent* event);
    ~EventForwardContext() override;

    void visitItem(WindowLayoutItem* item) override;

    InputEvent* const event;
    const int type;
    /// The item that took the event, or null.
    WindowLayoutItem* handler = nullptr;
};

/// Each offers the event to the tree below the root (the root first) and
/// answers the item that took it, or null. The panes route the pointer to
/// their hovered item themselves; these serve trees without such routing.
WindowLayoutItem* forwardMouse(WindowLayoutItem* root, MouseEvent& event);
WindowLayoutItem* forwardWheel(WindowLayoutItem* root, WheelEvent& event);
WindowLayoutItem* forwardKey(WindowLayoutItem* root, KeyEvent& event);
WindowLayoutItem* forwardEnter(WindowLayoutItem* root);
WindowLayoutItem* forwardLeave(WindowLayoutItem* root);

} // namespace ktUI
