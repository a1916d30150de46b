#pragma once

#include "Application/Tools/TpShapeToolBase.h"

#include <vector>

/// The polyline tool: each press adds a vertex (held Shift keeps it on the
/// horizontal or vertical through the last one), a rubber band follows the
/// pointer from the last vertex, and the polyline is painted with the brush
/// when a second tap lands near the last vertex within 0.4 s, or when the
/// Enter key finishes it (`finishIfPending`). Deactivation, and so a
/// restart, drops an unfinished polyline without painting it.
/// Ownership: the tool manager. Threads: UI thread.
class TpPolylineTool : public TpShapeToolBase {
public:
    static constexpr int kId = 20;
    /// A second tap within this many seconds of the one before ...
    static constexpr double kFinishTapSeconds = 0.4;
    /// ... and closer than this many pixels to the last vertex in both
    /// axes finishes the polyline.
    static constexpr float kFinishTapPixels = 10.0f;

    explicit TpPolylineTool(TpSketchToolManager* manager);

    int id() const override { return kId; }
    const char* name() const override { return "PolylineTool"; }

    void handlePenDown(const TpPenEvent& event) override;
    void handlePenDrag(const TpPenEvent& event) override;
    void handlePenUp(const TpPenEvent& event) override;
    /// Moves the rubber band's end to the pointer while vertices exist.
    void handlePenMove(const TpPenEvent& event) override;

    /// The vertices and the rubber band's end; none without vertices.
    std::unique_ptr<float[]> shapePoints(int32_t& count, bool& closed) override;

    bool hasVertices() const { return !vertices_.empty(); }
    /// Paints the vertices, when there are any.
    void finishIfPending();
    /// Deactivates and activates again: an unfinished polyline is dropped.
    void restart();
    /// Paints every vertex in order, forgets them and redraws the view.
    void finishPolyline();

protected:
    void onActivated() override;
    void onDeactivated() override;

private:
    std::vector<TpViewPoint> vertices_;
    /// When the last press came (`tickSeconds`).
    double lastDownTime_ = 0.0;
};
