#pragma once

#include "Application/Actions/ktPersistentAction.h"

#include <cstdint>

/// The persistent action of the scrolling tool (tool 3 of the current
/// view); registered as "Scroll", no parameters. It records the scroll-bar
/// events that move the view (hit parts 1 to 6; the others are not
/// recorded) and replays them at their time stamps through the same tool.
/// The values are scroll-bar values: no coordinates are converted.
/// Threads: UI thread.
class TpScrollAction : public ktPersistentAction {
public:
    explicit TpScrollAction(bool addToPending = true);
    ~TpScrollAction() override;

    const char* getName() const override { return "Scroll"; }
    ktPersistentAction* newInstance() override;
    /// The scrolling tool scrolls by the event; nothing without the tool.
    void handleEvent(ktActionEvent* event) override;

    /// Records and applies one scroll-bar event.
    void recordScroll(int32_t orientation, int32_t hitPart, float position);
};
