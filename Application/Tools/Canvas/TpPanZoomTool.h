#pragma once

#include "Application/Tools/Canvas/TpPuckOwner.h"

#include "Application/Actions/TpGestureTool.h"
#include "Application/Tools/TpTool.h"
#include "Application/Tools/Canvas/TpToolPenCompressor.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <memory>

class TpPanZoomAction;
class TpPanZoomPuck;
class TpSketchToolManager;
namespace ktRTB {
class Connection;
}

/// The pan/zoom tool, tool 5 ("PanZoomTool"), lent while Space is held: it
/// changes the view of the canvas, never the document. Its puck follows the
/// hovering pen; a drag started on the inner disc zooms, on the ring pans,
/// on the lower cap of the disc (when the canvas may turn) turns the view,
/// and a tap on the close button leaves the tool.
///
/// The pen callbacks never change the view: every sample is recorded into
/// the activation's "PanZoom" action, whose execution calls back the
/// gesture operations (`beginGesture` ... `endGesture`), so a replayed
/// navigation runs the same code as the live one. Positions are view
/// pixels, y up.
///
/// While zooming a label shows the zoom ("150.0% (Zoom)"); while turning a
/// marker shows the centre of the turn.
///
/// Ownership: the tool manager owns the one instance.
/// Threads: UI thread.
class TpPanZoomTool : public TpTool, public TpGestureTool, public TpPuckOwner {
public:
    static constexpr int kId = 5;

    explicit TpPanZoomTool(ktToolManager* manager);
    ~TpPanZoomTool() override;

    bool activate() override;
    bool deactivate() override;
    /// While a drag runs, the cursor of the region under way (zoom, pan,
    /// turn); otherwise the arrow.
    void updateCursor(float x, float y) override;
    int id() const override { return kId; }
    const char* name() const override { return "PanZoomTool"; }

    bool isPuckSuppressed() const override;

    // What the action's execution calls (view pixels).
    void beginGesture(TpPuckOffsets* puck) override;
    void endGesture() override;
    void penDown(float x, float y) override;
    void penDrag(float x, float y) override;
    void penUp(float x, float y) override;

    /// The direction of a point seen from the turn's centre in degrees
    /// (atan2 of x over y); 0 within 5 pixels of the centre.
    float angleAt(float x, float y) const;
    /// The zoom label's text for a zoom (1.5 -> "150.0% (Zoom)").
    static ktString::IString zoomLabelText(float zoom);

    TpPanZoomPuck& puck() const { return *puck_; }
    /// The action of the running activation, or null.
    TpPanZoomAction* action() const { return action_; }
    ilImage* rotationMarker() const { return rotationMarker_.get(); }
    /// The turn's centre marker, 16 x 16 pixels times the display scale:
    /// a white disc of radius 3 with a black one of 1.5 inside, a white
    /// ring of radius 5.5 and a black one of 7 around it.
    static ilImageRef makeRotationMarker();

private:
    void onPenDown(const TpPenEvent& event);
    void onPenDrag(const TpPenEvent& event);
    void onPenUp(const TpPenEvent& event);
    void onPenMove(const TpPenEvent& event);
    void onPenMoveOverOverlay(const TpPenEvent& event);
    void onCompressedDown(const TpPenEvent& event);
    void onCompressedDrag(const TpPenEvent& event);
    void onCompressedUp(const TpPenEvent& event);
    void leaveThroughClose();

    void beginZoom(float x, float y);
    void dragZoom(float x, float y);
    void endZoom();
    void beginPan(float x, float y);
    void dragPan(float x, float y);
    void endPan();
    void beginRotate(float x, float y);
    void dragRotate(float x, float y);
    void endRotate();
    void beginNavigation();
    void endNavigation();
    void showZoomLabel(bool show);
    void showRotationMarker(bool show);

    ktRTB::Connection* connections_[5] = {};
    TpToolPenCompressor compressor_;
    std::unique_ptr<TpPanZoomPuck> puck_;
    TpPanZoomAction* action_ = nullptr;
    bool suppressed_ = false;
    float lastX_ = 0.0f, lastY_ = 0.0f;
    float startX_ = 0.0f, startY_ = 0.0f;
    float zoomStartX_ = 0.0f, zoomStartY_ = 0.0f;
    float startOffsetX_ = 0.0f, startOffsetY_ = 0.0f;
    float startRotation_ = 0.0f;
    float rotation_ = 0.0f;
    float rotationCentreX_ = 0.0f, rotationCentreY_ = 0.0f;
    float startScale_ = 1.0f;
    int32_t zoomAxis_ = 0;
    ilImageRef rotationMarker_;
};
