#pragma once

#include "Application/Guides/IRulerManipulatorHandler.h"
#include "Application/Guides/TpGuidePainter.h"
#include "Application/Guides/TpGuideTool.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <memory>

class TpRulerManipulator;

/// The ruler, tool 13 ("RulerTool"): a straight snap guide across the
/// canvas window through two ends the user drags, drawn as a dotted line
/// with end dots and a ruler picture along it on the handles' side. While
/// it is shown every stroke sample is moved to its foot on the line and
/// strokes are laid linearly. Four handles: 0 moves the ruler, 1 and 2
/// turn it about the other end, 3 closes it. A read-out names the centre
/// in canvas coordinates and the angle.
///
/// Geometry is in view pixels with y down (the guide's frame); the angle
/// a = atan(slope) lies in (−90°, 90°].
/// Ownership: the tool manager. Threads: UI thread.
class TpRulerTool : public TpGuideTool, public IRulerManipulatorHandler {
public:
    static constexpr int kId = 13;
    static constexpr int kHandles = 4;

    explicit TpRulerTool(TpSketchToolManager* manager);
    ~TpRulerTool() override;

    // Tool.
    bool activate() override;
    bool deactivate() override;
    int id() const override { return kId; }
    const char* name() const override { return "RulerTool"; }

    // Snap guide.
    int32_t interpolationKind() const override { return 0; }
    void snapPoint(float& x, float& y) override;
    void close() override;

    // Handles.
    int handleCount() const override { return kHandles; }
    IRulerManipulator* handleAt(int index) const override;
    Point centre() const override;
    void beginManipulation() override;
    void endManipulation() override;
    void moveTo(Point p) override;
    void rotateTo(Point p) override;
    void straighten() override;
    void centreInView() override;
    const GuideFrame& frame() const override { return frame_; }
    void viewSize(int& width, int& height) const override;

    /// Snaps a point in the guide's frame (y down) onto the line.
    void snapInFrame(float& x, float& y) const;
    /// The ends and slope (guide frame).
    void setEnds(float x1, float y1, float x2, float y2);
    float x1() const { return x1_; }
    float y1() const { return y1_; }
    float x2() const { return x2_; }
    float y2() const { return y2_; }
    float slope() const { return slope_; }
    int minimumLength() const { return minLength_; }
    /// The read-out's text as shown now.
    const ktString::IString& readoutText() const { return readout_; }
    /// The picture shown on the canvas (full or thin), the strip.
    ilImage* shownImage() const { return shown_.get(); }
    ilImage* stripImage() const { return strip_.get(); }
    /// Updates the read-out (after zoom and scroll steps).
    void updateReadout() override;

    /// "x, y = (%5i, %5i). Angle = %2.0f°".
    static ktString::IString readoutFor(int sx, int sy, float degrees);

protected:
    void enterDrawingMode() override;
    void leaveDrawingMode() override;
    void setGuideOpacity(float opacity) override;
    void onViewResized() override;
    void redrawAfterManipulation() override;

private:
    void recompute();
    void layoutHandles();
    void ensureMinimumLength();
    void drawRulerImage();
    void addStrip();
    void drawReadout();
    void resetDrawing();
    void redrawEverything();
    float lengthBetweenEnds() const;

    float x1_ = 400.0f, y1_ = 400.0f, x2_ = 700.0f, y2_ = 700.0f;
    float cx_ = 550.0f, cy_ = 550.0f;
    float slope_ = 1.0f;
    int minLength_ = 0;
    Point grabAnchor_;
    bool firstShow_ = true;
    std::unique_ptr<TpRulerManipulator> handles_[kHandles];
    TpGuidePainter painter_;
    ilImageRef full_, thin_, strip_, rotatedStrip_, shown_;
    int viewBoxWidth_ = 0, viewBoxHeight_ = 0;
    ktString::IString readout_;
};
