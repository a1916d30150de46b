#pragma once

#include "Application/Actions/TpGestureAction.h"

/// The pen work of the warp tool (tool 23); registered as "TpWarpAction", no parameters.
/// Threads: UI thread.
class TpWarpAction : public TpGestureAction {
public:
    explicit TpWarpAction(bool addToPending = true);
    ~TpWarpAction() override;

    const char* getName() const override { return "TpWarpAction"; }
    ktPersistentAction* newInstance() override;
};
