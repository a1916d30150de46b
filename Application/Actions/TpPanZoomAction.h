#pragma once

#include "Application/Actions/TpGestureAction.h"

/// The pen work of the pan-and-zoom tool (tool 5); registered as "PanZoom",
/// with the puck offsets as its parameters. Threads: UI thread.
class TpPanZoomAction : public TpPuckGestureAction {
public:
    explicit TpPanZoomAction(bool addToPending = true);
    ~TpPanZoomAction() override;

    const char* getName() const override { return "PanZoom"; }
    ktPersistentAction* newInstance() override;
};
