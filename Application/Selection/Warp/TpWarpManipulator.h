#pragma once

#include <cstdint>

class TpWarpCommandState;

/// What the warp tool asks of the on-canvas warp manipulator: open and end
/// a warp of the current layer, hover highlights, the pen's presses, drags
/// and releases (view pixels), the drag's axis lock, hiding the grips while
/// the tool is suspended. Grip and zone ids are the manipulator's; 15
/// (inside the quad: move it) and 16 (outside: turn it) have cursors of
/// their own.
/// Ownership: the warp tool owns the one it is given. Threads: UI thread.
class TpWarpManipulator {
public:
    virtual ~TpWarpManipulator() = default;

    /// Opens a warp of the current layer; false when there is nothing to
    /// warp.
    virtual bool beginEdit() = 0;
    /// Ends the open warp, keeping it (commit) or putting the layer back.
    virtual void endEdit(bool commit) = 0;
    /// A warp is open and its grips exist.
    virtual bool isEditing() const = 0;
    /// The grip, edge or zone at a view point into id; false when only a
    /// zone (15 or 16) is there.
    virtual bool hitTest(float x, float y, int32_t& id) = 0;
    /// Highlights a grip (on) or lets it go; -1 clears every highlight.
    virtual void highlight(int32_t id, bool on) = 0;
    /// The highlighted grip, -1 when none.
    virtual int32_t highlighted() const = 0;
    /// force: take the grip under the point even when another is
    /// highlighted (a recording being played back).
    virtual void press(float x, float y, bool force) = 0;
    virtual void drag(float x, float y) = 0;
    virtual void release(float x, float y) = 0;
    /// Keeps a drag on the axis its first move chose, when enabled.
    virtual void constrainDrag(bool enabled, float& x, float& y) = 0;
    virtual void hideGrips() = 0;
    virtual void showGrips() = 0;
    /// Undo and redo of a warp step.
    virtual void applyState(TpWarpCommandState* state) = 0;
};
