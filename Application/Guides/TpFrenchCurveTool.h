#pragma once

#include "Application/Guides/IFrenchCurveManipulatorHandler.h"
#include "Application/Guides/TpGuideTool.h"

#include "Components/PaintCore/Memory/ilImageRef.h"

#include <memory>

class TpBSplineCurveDefinition;
class TpBSplineDataProvider;
class TpFrenchCurveManipulator;
class TpPaintCoreCurveRenderer;

/// The French curve, tool 22 ("FrenchCurveTool"): one of three drawing-
/// template outlines on the canvas that every stroke sample is projected
/// onto (the nearest point of the outline). Six handles: move, rotate,
/// scale, switch shape, close and flip (their hit order). The outline's
/// origin sits at `centre` in view pixels (y down); the first show puts it
/// in the middle of the window, later shows keep it.
/// Ownership: the tool manager. Threads: UI thread.
class TpFrenchCurveTool : public TpGuideTool, public IFrenchCurveManipulatorHandler {
public:
    static constexpr int kId = 22;
    static constexpr int kHandles = 6;
    enum Handle { kMove, kRotate, kScale, kSwitch, kClose, kFlip };

    explicit TpFrenchCurveTool(TpSketchToolManager* manager);
    ~TpFrenchCurveTool() override;

    bool activate() override;
    bool deactivate() override;
    int id() const override { return kId; }
    const char* name() const override { return "FrenchCurveTool"; }

    // Snap guide: strokes along the outline.
    int32_t interpolationKind() const override { return 2; }
    /// A fresh copy of the outline in view pixels with y up, the frame
    /// stroke points come in; the caller owns it (freed with `ag_free`).
    AG_SPLINE* guideCurve() const override;
    void snapPoint(float& x, float& y) override;
    void close() override;
    void updateReadout() override {}

    // Handles.
    int handleCount() const override { return kHandles; }
    IRulerManipulator* handleAt(int index) const override;
    Point centre() const override { return centre_; }
    void beginManipulation() override;
    void endManipulation() override;
    void moveTo(Point p) override;
    void moveStarted() override;
    void moveEnded() override;
    float rotation() const override;
    float scale() const override;
    void rotateTo(float radians) override;
    void resetRotation() override;
    void scaleTo(float scale) override;
    void resetScale() override;
    void nextShape() override;
    void flip() override;
    const GuideFrame& frame() const override { return frame_; }
    void viewSize(int& width, int& height) const override;

    int shapeIndex() const { return shape_; }
    TpBSplineCurveDefinition& definition() const { return *definition_; }
    /// The picture shown (the full one or the outline only).
    ilImage* shownImage() const { return shown_.get(); }
    ilImage* curveImage() const { return curve_.get(); }

protected:
    void enterDrawingMode() override { showOutline(true); }
    void leaveDrawingMode() override { showOutline(false); }
    void setGuideOpacity(float opacity) override;
    void onViewResized() override { layoutHandles(); }
    void redrawAfterManipulation() override;

private:
    void hide(bool tellPanes);
    void layoutHandles();
    void addCurveOverlay();
    void removeCurveOverlay();
    void moveCurveOverlay();
    void reRender();
    void showOutline(bool on);
    Point curveTopLeft() const;

    int shape_ = 1;
    std::unique_ptr<TpBSplineDataProvider> providers_[3];
    std::unique_ptr<TpBSplineCurveDefinition> definition_;
    std::unique_ptr<TpPaintCoreCurveRenderer> renderer_;
    std::unique_ptr<TpFrenchCurveManipulator> handles_[kHandles];
    Point centre_{-1, -1};
    ilImageRef curve_, outline_, shown_;
    bool needsFullRender_ = true;
};
