#pragma once

#include <cstdint>
#include <memory>

/// The part of a shape tool (line, rectangle, oval, polyline) through which
/// the canvas view draws the shape being edited as a thin preview: the
/// view asks the active shape tool for its points each time it draws its
/// overlays.
///
/// One shape tool at most is active in the process: a shape tool makes
/// itself active when it is activated and clears the pointer when it is
/// deactivated. The pointer does not own the tool.
/// Threads: UI thread.
class TpShapeTool {
public:
    virtual ~TpShapeTool() = default;

    /// The shape's points as x, y pairs of view pixels (y up), `count`
    /// pairs, and whether they close a loop; null with `count` 0 when no
    /// shape is under way.
    virtual std::unique_ptr<float[]> shapePoints(int32_t& count, bool& closed) = 0;

    /// The active shape tool, or null.
    static TpShapeTool* activeShapeTool();
    /// Makes the tool the active one (replacing any other).
    static void makeActive(TpShapeTool* tool);
    /// No shape tool is active any more.
    static void clearActive();
};
