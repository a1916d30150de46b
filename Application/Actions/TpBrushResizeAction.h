#pragma once

#include "Application/Actions/TpGestureAction.h"

/// The pen work of the brush-resize tool (tool 11); registered as
/// "BrushResize", no parameters. Begin resets the tool's gesture, the end
/// asks nothing of it, and after the pen comes up the view drops the pen
/// moves it still queues (the resize already took them into account).
/// Threads: UI thread.
class TpBrushResizeAction : public TpGestureAction {
public:
    explicit TpBrushResizeAction(bool addToPending = true);
    ~TpBrushResizeAction() override;

    const char* getName() const override { return "BrushResize"; }
    ktPersistentAction* newInstance() override;

protected:
    void onEnd(TpSimpleFloatEvent& event) override;
    void onUp(TpSimpleFloatEvent& event) override;
};
