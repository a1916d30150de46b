#pragma once

struct TpPuckOffsets;

/// What the persistent actions ask of the tools that work by dragging the
/// pen over the canvas: panning and zooming, resizing the brush,
/// transforming a layer, warping. The tools implement it; an action finds
/// its tool through `actionHooks().gestureTool` at every event and never
/// keeps it, so a live gesture and a replayed one run the same tool code.
///
/// Points are view pixels (y up from the bottom edge of the view).
/// Threads: UI thread.
class TpGestureTool {
public:
    /// The tool takes over the pen. `puck` is the action's puck offsets for
    /// the pan-zoom and layer-transform tools (null for the others): while
    /// a recording plays the tool places its puck there; otherwise the
    /// layer-transform tool writes its puck's offset into it and the
    /// pan-zoom tool starts its puck at (0, 0). The brush-resize tool
    /// resets its gesture state.
    virtual void beginGesture(TpPuckOffsets* puck) = 0;
    /// The tool gives up the pen.
    virtual void endGesture() = 0;
    virtual void penDown(float x, float y) = 0;
    /// Moves of less than a pixel may be ignored by the tool.
    virtual void penDrag(float x, float y) = 0;
    virtual void penUp(float x, float y) = 0;

protected:
    ~TpGestureTool() = default;
};
