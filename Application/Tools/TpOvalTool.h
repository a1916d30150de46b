#pragma once

#include "Application/Tools/TpShapeToolBase.h"

/// The oval tool: a press sets the centre, drags move a corner of the
/// bounding box (Shift alone makes a circle), and the release paints the
/// oval through the last dragged corner with the brush.
///
/// While a symmetry mirror is on the stroke starts inside the canvas half
/// (across the mirror's axis) that holds the centre, at the first point (in 2-degree steps from
/// angle 0) that lies strictly inside it; an oval with no point there paints nothing. Ownership:
/// the tool manager. Threads: UI thread.
class TpOvalTool : public TpShapeToolBase {
public:
    static constexpr int kId = 19;
    /// Points of the outline: every 2 degrees, the first one repeated.
    static constexpr int32_t kOutlinePoints = 181;
    /// Degrees to radians, as the outline's angles are turned.
    static constexpr double kRadiansPerDegree = 0.01745329251994;

    explicit TpOvalTool(TpSketchToolManager* manager);

    int id() const override { return kId; }
    const char* name() const override { return "OvalTool"; }

    void handlePenDown(const TpPenEvent& event) override;
    void handlePenDrag(const TpPenEvent& event) override;
    void handlePenUp(const TpPenEvent& event) override;

    /// The outline, closed: `kOutlinePoints` points about `anchor` with the
    /// radii to `endPoint`; none for a flat oval (zero width or height).
    /// While the start is sought and no point lies in the sought box the
    /// array comes with `count` 0.
    std::unique_ptr<float[]> shapePoints(int32_t& count, bool& closed) override;

protected:
    void clearShape() override;
    ImageBox previewBox() const override;

private:
    /// The layer box the stroke must start in: y minimum, y maximum, x
    /// minimum, x maximum (layer pixels); used while `seekStart_` is set.
    int32_t seekBox_[4] = {0, 0, 0, 0};
    bool seekStart_ = false;
};
