#pragma once

#include "Application/Tools/ktTool.h"

class TpSketchToolManager;

/// The base of the application's tools: what the drawing tools share (the
/// busy state of a shape under way) and the way back to the application's
/// tool manager.
/// Threads: UI thread.
class TpTool : public ktTool {
public:
    using ktTool::ktTool;
    ~TpTool() override;

    /// Active and busy.
    virtual bool isBusy() const { return isActive() && busy_; }
    /// True for the tools activated next to the brush (line, rectangle,
    /// oval, polyline, smooth).
    virtual bool isDrawingTool() const { return false; }

    /// The manager as the application's tool manager (null for another).
    TpSketchToolManager* getSketchToolManager() const;

protected:
    void setBusy(bool busy) { busy_ = busy; }

private:
    bool busy_ = false;
};
