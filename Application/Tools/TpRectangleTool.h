#pragma once

#include "Application/Tools/TpShapeToolBase.h"

/// The rectangle tool: a press sets one corner, drags move the opposite
/// one (Shift alone makes a square), and the release paints the outline
/// with the brush, from the first corner round to it again.
/// Ownership: the tool manager. Threads: UI thread.
class TpRectangleTool : public TpShapeToolBase {
public:
    static constexpr int kId = 18;

    explicit TpRectangleTool(TpSketchToolManager* manager);

    int id() const override { return kId; }
    const char* name() const override { return "RectangleTool"; }

    void handlePenDown(const TpPenEvent& event) override;
    void handlePenDrag(const TpPenEvent& event) override;
    void handlePenUp(const TpPenEvent& event) override;

    /// The four corners from the first one, closed.
    std::unique_ptr<float[]> shapePoints(int32_t& count, bool& closed) override;
};
