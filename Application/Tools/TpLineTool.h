#pragma once

#include "Application/Tools/TpShapeToolBase.h"

/// The line tool: a press sets the start, drags move the end (held Shift
/// keeps it on the horizontal or vertical through the start), and the
/// release paints the straight line with the brush. `releasePoint` keeps
/// the painted end until the next activation.
/// Ownership: the tool manager. Threads: UI thread.
class TpLineTool : public TpShapeToolBase {
public:
    static constexpr int kId = 17;

    explicit TpLineTool(TpSketchToolManager* manager);

    int id() const override { return kId; }
    const char* name() const override { return "LineTool"; }

    void handlePenDown(const TpPenEvent& event) override;
    void handlePenDrag(const TpPenEvent& event) override;
    void handlePenUp(const TpPenEvent& event) override;

    /// The start and the current end; never closed.
    std::unique_ptr<float[]> shapePoints(int32_t& count, bool& closed) override;
};
