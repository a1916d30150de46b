#pragma once

#include "Application/Actions/ktAction.h"

#include <cstdint>

/// Where the canvas lay among the coordinates a recording's points use when
/// the recording began. A canvas resized before the recording started lies
/// off the corner a new canvas starts at, and every point recorded after it
/// holds that offset; played on a new canvas of the same size the points
/// would land beside their place. Performing it moves the current canvas to
/// that corner (no undo step: it is where the played document starts), so
/// the points land where they were made. Registered as "CanvasFrame";
/// parameters "x", "y" (int, 0). True (also without a stack); false for a
/// corner beyond 2^24 pixels either way.
/// Threads: UI thread.
class TpCanvasFrameAction : public ktAction {
public:
    TpCanvasFrameAction();
    TpCanvasFrameAction(int32_t x, int32_t y);
    ~TpCanvasFrameAction() override;

    /// An action holding the current canvas's corner.
    static TpCanvasFrameAction* ofCurrentCanvas();

    bool perform() override;
    const char* getName() const override { return "CanvasFrame"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    int32_t x = 0;
    int32_t y = 0;
};
