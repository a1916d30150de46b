#pragma once

#include "Application/Guides/IEllipseManipulatorHandler.h"
#include "Application/Guides/TpGuideTool.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <memory>

class TpEllipseDefinition;
class TpEllipseManipulator;
class TpPaintCoreEllipseRenderer;
class TpPaintCoreRulerRenderer;

/// The ellipse guide, tool 14 ("EllipseTool"): an ellipse on the canvas
/// (a circle seen in perspective) that every stroke sample is projected
/// onto along the ray from its centre; strokes are smoothed. Five handles:
/// 0 moves it, 1 turns it, 2 scales it, 3 changes its proportion, 4 closes
/// it. While the rotate handle is held the minor axis shows as a dotted
/// line. A read-out names the centre in canvas coordinates, the ellipse's
/// degree (90° a circle seen face on, less the flatter it looks) and the
/// rotation.
///
/// Geometry lives in the definition, in view pixels with y down (the
/// guide's frame).
/// Ownership: the tool manager. Threads: UI thread.
class TpEllipseTool : public TpGuideTool, public IEllipseManipulatorHandler {
public:
    static constexpr int kId = 14;
    static constexpr int kHandles = 5;

    explicit TpEllipseTool(TpSketchToolManager* manager);
    ~TpEllipseTool() override;

    // Tool.
    bool activate() override;
    bool deactivate() override;
    int id() const override { return kId; }
    const char* name() const override { return "EllipseTool"; }

    // Snap guide: smoothed strokes, no curve.
    int32_t interpolationKind() const override { return 2; }
    void snapPoint(float& x, float& y) override;
    void close() override;

    // Handles.
    int handleCount() const override { return kHandles; }
    IRulerManipulator* handleAt(int index) const override;
    PointF centre() const override;
    void beginManipulation() override;
    void endManipulation() override;
    void moveTo(Point p) override;
    void beginMoving() override;
    void endMoving() override;
    float rotation() const override;
    float uniformScale() const override;
    void rotateTo(double radians) override;
    void scale(float factor) override;
    void proportion(float factor) override;
    void circleFromHeight() override;
    void circleFromWidth() override;
    void centreInView() override;
    void resetRotation() override;
    const GuideFrame& frame() const override { return frame_; }
    void viewSize(int& width, int& height) const override;

    /// The geometry (null before the first show).
    TpEllipseDefinition* definition() const { return definition_.get(); }
    const ktString::IString& readoutText() const { return readout_; }
    /// The picture shown (full or line only), the minor-axis line.
    ilImage* shownImage() const { return shown_.get(); }
    ilImage* fullImage() const { return full_.get(); }
    ilImage* axisImage() const { return axis_.get(); }
    /// Updates the read-out (after view navigation).
    void updateReadout() override;

    /// "x, y = (%5i, %5i) Ellipse = %4i° Rotation = %3.0f°".
    static ktString::IString readoutFor(int sx, int sy, int degree, float rotation);
    /// The degree the read-out names for semi-axes a and b whose width
    /// vertex lies left of the centre (or right: the sign turns); 0 for an
    /// ellipse without extent.
    static int degreeOf(int a, int b, bool widthVertexRight);
    /// The rotation as the read-out shows it, in [0, 360).
    static float displayedRotation(float rotation);

protected:
    void enterDrawingMode() override;
    void leaveDrawingMode() override;
    void setGuideOpacity(float opacity) override;
    void onViewResized() override;
    void redrawAfterManipulation() override;

private:
    /// Takes the guide away; `tellPanes` redraws the view and shows the
    /// tool off in the tool panes.
    void hide(bool tellPanes);
    void layoutHandles();
    void redrawImage();
    void placeImage();
    void drawReadout();
    void showAxis();
    void updateAxis();
    void hideAxis();
    void afterShapeChange();

    std::unique_ptr<TpEllipseManipulator> handles_[kHandles];
    std::unique_ptr<TpEllipseDefinition> definition_;
    std::unique_ptr<TpPaintCoreEllipseRenderer> renderer_;
    std::unique_ptr<TpPaintCoreRulerRenderer> axisRenderer_;
    bool firstShow_ = true;
    bool imageDirty_ = false;
    ilImageRef full_, axis_, thin_, shown_;
    ktString::IString readout_;
};
