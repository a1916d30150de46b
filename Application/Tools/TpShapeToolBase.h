#pragma once

#include "Application/Tools/TpShapeTool.h"
#include "Application/Tools/TpTool.h"

#include <cstdint>

class TpSketchToolManager;
struct ImageBox;
struct TpPenEvent;

/// What the line, rectangle, oval and polyline tools share: they are
/// drawing tools activated next to the brush, each draws its shape as the
/// canvas view's preview while it is edited, and paints it, once finished,
/// as one ordinary stroke of the current brush (undone as one stroke).
///
/// Activation clears the shape, connects the pen handlers to the manager's
/// `penDown`, `penUp`, `penDrag` and `penMove` signals and makes the tool
/// the active shape tool; deactivation undoes all three. The canvas view
/// controller also hands presses and drags to the first active shape tool
/// directly (`shapeToolPenDown`, `shapeToolPenDrag`, `polylineHover`).
///
/// Positions are view pixels (`TpPenEvent::pixelX`, `pixelY`).
/// Ownership: the tool manager owns the tools.
/// Threads: UI thread.
class TpShapeToolBase : public TpTool, public TpShapeTool {
public:
    explicit TpShapeToolBase(TpSketchToolManager* manager);
    ~TpShapeToolBase() override;

    bool activate() override;
    bool deactivate() override;
    bool isDrawingTool() const override { return true; }

    /// The pen handlers; the signals and the view controller's routing call
    /// them.
    virtual void handlePenDown(const TpPenEvent& event) = 0;
    virtual void handlePenDrag(const TpPenEvent& event) = 0;
    virtual void handlePenUp(const TpPenEvent& event) = 0;
    /// A hover move; only the polyline follows it.
    virtual void handlePenMove(const TpPenEvent& event);

    /// Paints the points (x, y pairs of view pixels) as one stroke of the
    /// current brush with straight segments between them: one by one, or
    /// as one run (`asRun`), which redraws once at its end. Nothing without
    /// a brush.
    static void commitShape(const float* points, int32_t count, bool asRun);

protected:
    /// Clears what the tool keeps of the shape (activation).
    virtual void clearShape();
    /// What activation and deactivation add for one kind of tool.
    virtual void onActivated() {}
    virtual void onDeactivated() {}

    /// The part of a press that every shape tool runs first; false when the
    /// press ends there: a pad took it, the brush resize tool is lent, or
    /// the current layer is locked or hidden. Leaves a proxy of the layer.
    bool acceptPenDown(const TpPenEvent& event) const;
    /// The current layer can be painted: it is neither locked nor hidden.
    static bool layerTakesPaint();
    static bool stackInProxy();
    /// The pen's 1-pixel filter: false for a pen sample that moved less
    /// than a pixel in both axes from the last one accepted, which it then
    /// ignores; mouse and touch samples always pass.
    bool acceptPenMove(const TpPenEvent& event);
    /// The box spanned by two view points, truncated to whole pixels.
    static ImageBox boxBetween(const TpViewPoint& a, const TpViewPoint& b);
    /// The box of the preview's moving part: between `anchor` and
    /// `endPoint` (the oval's spans the corner and its mirror image).
    virtual ImageBox previewBox() const;
    /// Redraws the preview's box as it was before a move and as it is now:
    /// the view repaints only the boxes it is given, so the new place is
    /// drawn at once and the old one is erased.
    void invalidatePreviewMove(const ImageBox& before);
    /// Paints a closed shape's points: straight away when they all lie on
    /// the visible canvas (`busy` cleared first), else with the stack's
    /// display switched off meanwhile, then the points' box redrawn. The
    /// answer is whether they were visible.
    bool commitClosedShape(const float* points, int32_t count);
    /// Redraws the whole canvas window.
    static void redrawView();

private:
    void connectPen();
    void disconnectPen();

    ktRTB::Connection* downConnection_ = nullptr;
    ktRTB::Connection* upConnection_ = nullptr;
    ktRTB::Connection* dragConnection_ = nullptr;
    ktRTB::Connection* moveConnection_ = nullptr;
};
