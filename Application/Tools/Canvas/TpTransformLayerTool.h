#pragma once

#include "Application/Tools/Canvas/TpPuckOwner.h"

#include "Application/Actions/TpAffineMatrix.h"
#include "Application/Actions/TpGestureTool.h"
#include "Application/Tools/TpTool.h"
#include "Application/Tools/Canvas/TpToolPenCompressor.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/Resource.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <memory>

class LayerTextObj;
class TpTransformLayerAction;
class TpTransformLayerCommand;
class TpTransformPuck;
namespace ktRTB {
class Connection;
}

/// The layer transform tool, tool 4 ("TransformLayerTool"), lent while V is
/// held: it moves, turns and scales the current layer. Its puck follows the
/// hovering pen; a drag started on the inner disc scales the layer evenly,
/// on the middle ring turns it, on the ring's upper sector scales it along
/// one axis, on the outer ring moves it; a tap on the close button leaves
/// the tool. While a turn or scale is dragged a marker shows the centre and
/// a label the angle ("-30°") or the percentage ("150%").
///
/// A text layer is never resampled: each gesture step writes the move,
/// turn and scale into a copy of the layer's text object, which the layer
/// is drawn from again, and records the old and new text as one undo step.
/// The layer stays a text layer whose text can be edited afterwards.
///
/// As with the pan/zoom tool the pen callbacks only record into the
/// activation's "TransformLayer" action, whose execution drives the
/// gestures, so a replayed transform runs the same code.
///
/// The gesture arithmetic: the pen's angle about the pivot grows clockwise
/// from straight up; scales are 1.005 to the power of the pen's travel
/// (right plus up, canvas pixels), each axis kept between 10 % and 400 % of
/// the untransformed layer and within 6000 pixels.
///
/// Ownership: the tool manager owns the one instance.
/// Threads: UI thread.
class TpTransformLayerTool : public TpTool, public TpGestureTool, public TpPuckOwner {
public:
    static constexpr int kId = 4;
    enum Mode { None = 0, Move = 1, Rotate = 2, Scale = 3, ScaleOneAxis = 4 };

    explicit TpTransformLayerTool(ktToolManager* manager);
    ~TpTransformLayerTool() override;

    bool activate() override;
    bool deactivate() override;
    void updateCursor(float x, float y) override;
    int id() const override { return kId; }
    const char* name() const override { return "TransformLayerTool"; }

    bool isPuckSuppressed() const override;

    // What the action's execution calls (view pixels).
    void beginGesture(TpPuckOffsets* puck) override;
    void endGesture() override;
    void penDown(float x, float y) override;
    void penDrag(float x, float y) override;
    void penUp(float x, float y) override;

    /// The cursor of the gesture under way, or of the hover: "dont" over a
    /// layer that cannot be transformed.
    void refreshCursor();
    /// The puck follows the pen, or hides over a layer that cannot be
    /// transformed.
    void hover(float x, float y);
    /// The current layer is visible and not locked.
    bool canTransform() const;

    /// The pen's direction about the pivot (plus the recorded move), in
    /// degrees clockwise from straight up; 0 within 5 canvas pixels.
    float angleAt(float x, float y) const;
    /// The scales of the drag from the gesture start to p (canvas pixels),
    /// clamped.
    void computeScale(float px, float py);
    void clampScale();
    void normalizeRotation();
    /// The label's text: the total turn in degrees counter-clockwise
    /// ("-30°" for 30 degrees clockwise), or the mean of the two total
    /// scales in percent ("150%").
    ktString::IString valueLabelText() const;
    /// The centre marker, 16 x 16 pixels whatever the display scale.
    static ilImageRef makeCentreMarker();

    /// Whether the next release of a redraw block (TpBlockRedrawCommand)
    /// should skip its refresh, and the flag cleared. Raised when a commit
    /// is undone while another tool is current: the tool manager then
    /// brings this tool back, which shows the restored edit itself, so the
    /// block's own redraw would only flash the state in between.
    /// Process-wide; UI thread.
    static bool takeSkipNextRedrawRefresh();

    // Gesture state, for the tests and the edit.
    int32_t mode() const { return mode_; }
    int32_t scaleAxis() const { return scaleAxis_; }
    float rotation() const { return rotation_; }
    float baseRotation() const { return baseRotation_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    void setLayerSize(float width, float height) {
        layerWidth_ = width;
        layerHeight_ = height;
    }
    void setCommittedScale(float x, float y);
    void setPivot(float x, float y) {
        pivotX_ = x;
        pivotY_ = y;
    }
    void setGestureStart(float x, float y) {
        gestureStartX_ = x;
        gestureStartY_ = y;
    }
    void setMode(int32_t mode) { mode_ = mode; }
    void setScaleAxis(int32_t axis) { scaleAxis_ = axis; }
    void setBaseRotation(float degrees) { baseRotation_ = degrees; }
    void setRotation(float degrees) { rotation_ = degrees; }
    float moveX() const { return moveX_; }
    float moveY() const { return moveY_; }
    float translateX() const { return translateX_; }
    float translateY() const { return translateY_; }
    TpTransformPuck* puck() const { return puck_.get(); }
    TpTransformLayerAction* action() const { return action_; }
    ilImage* centreMarker() const { return centreMarker_.get(); }
    /// The text object of the text gesture under way, as last previewed.
    LayerTextObj* previewText() const { return previewText_.get(); }
    /// Shows the text gesture under way on the current text layer: a copy
    /// of its text object with the gesture's position, scale and turn
    /// becomes the layer's, which is placed and drawn again from it.
    void previewTextLayer();

    /// A move recorded and not yet written into the layer, or a state that
    /// an undo or redo left for the next activation.
    bool hasPendingTransform() const;
    /// Applies what the edit holds and starts a fresh one: deactivation then
    /// activation. Answers the activation's result.
    bool restart();
    /// Undo and redo of a recorded step (or of the commit): the layer goes
    /// to the state before or after it; when the tool is not current the
    /// state waits for its next activation.
    bool undoStep(TpTransformLayerCommand& command);
    bool redoStep(TpTransformLayerCommand& command);
    /// Makes a recorded state current: the matrix and the translation. The
    /// turn and scale factors the next gestures build on are rebuilt from
    /// the state, about the pivot.
    void applyMatrix(const TpAffineMatrix& matrix, float tx, float ty);
    bool pendingRestore() const { return pendingRestore_; }

    /// The canvas bounds a turn or scale keeps content in: an axis below
    /// 5120 pixels grows by 512 pixels on each side when below 2048, else
    /// by 256; a longer axis is kept.
    static void growCanvasBounds(int32_t& x, int32_t& y, int32_t& width, int32_t& height);
    /// The resampling filters of a commit for the final horizontal scale:
    /// the smoother second filter only from 2 up, the first one only below
    /// 0.5.
    static void commitFilters(float scaleX, int32_t& first, int32_t& second);
    bool inProxy() const { return inProxy_; }
    const TpAffineMatrix& committedMatrix() const { return committedMatrix_; }
    const TpAffineMatrix& previewMatrix() const { return previewMatrix_; }
    /// The layer's pixels from before the edit's first turn or scale, while
    /// the tool holds them.
    ilImage* snapshot() const { return snapshot_.get(); }

private:
    void onManagerPenDown(const TpPenEvent& event);
    void onManagerPenDrag(const TpPenEvent& event);
    void onManagerPenUp(const TpPenEvent& event);
    void onManagerPenMove(const TpPenEvent& event);
    void onManagerPenMoveOverOverlay(const TpPenEvent& event);
    void onPenDown(const TpPenEvent& event);
    void onPenDrag(const TpPenEvent& event);
    void onPenUp(const TpPenEvent& event);
    void recordDrag(float x, float y);
    void leaveThroughClose();

    void beginMove(float x, float y);
    void dragMove(float x, float y);
    void beginRotate(float x, float y);
    void dragRotate(float x, float y);
    void endRotate();
    void beginScale(float x, float y);
    void dragScale(float x, float y);
    void endScale();
    void dragRotation(float px, float py);
    void showCentreMarker(bool show);
    void showValueLabel(bool show);
    bool onTextLayer() const;
    void recordTextStep();

    // The edit: a move previews by moving the layer and each gesture is one
    // undo step; the activation's end writes the translation.
    void computeEditOrigin();
    void centreFromLayer();
    void beginTransform(bool proxy);
    void enterProxy();
    void preview(const TpAffineMatrix& matrix);
    void updateRotationPreview();
    void updateScalePreview();
    void endStep();
    void endTransform(bool commit);
    void commit();
    void takeSnapshot();
    void restoreSnapshot();

    ktRTB::Connection* connections_[5] = {};
    TpToolPenCompressor compressor_;
    TpTransformLayerAction* action_ = nullptr;
    std::unique_ptr<TpTransformPuck> puck_;
    bool suppressed_ = false;
    int32_t mode_ = None;
    int32_t scaleAxis_ = 0;
    TpAffineMatrix committedMatrix_;
    TpAffineMatrix previewMatrix_;
    TpAffineMatrix rotationMatrix_;
    TpAffineMatrix scaleMatrix_;
    bool inProxy_ = false;
    ilImageRef snapshot_;
    float snapshotX_ = 0.0f, snapshotY_ = 0.0f;
    float lastX_ = 0.0f, lastY_ = 0.0f;
    float rotation_ = 0.0f;
    float baseRotation_ = 0.0f;
    float moveX_ = 0.0f, moveY_ = 0.0f;
    float pivotX_ = 0.0f, pivotY_ = 0.0f;
    float gestureStartX_ = 0.0f, gestureStartY_ = 0.0f;
    float scaleX_ = 1.0f, scaleY_ = 1.0f;
    float baseScaleX_ = 1.0f, baseScaleY_ = 1.0f;
    float committedScaleX_ = 1.0f, committedScaleY_ = 1.0f;
    float layerWidth_ = 0.0f, layerHeight_ = 0.0f;
    float translateX_ = 0.0f, translateY_ = 0.0f;
    bool centreValid_ = false;
    float editOffsetX_ = 0.0f, editOffsetY_ = 0.0f;
    float commitCentreX_ = 0.0f, commitCentreY_ = 0.0f;
    bool pendingRestore_ = false;
    int32_t pendingLayer_ = 0;
    ilImageRef centreMarker_;
    float textPositionX_ = 0.0f, textPositionY_ = 0.0f;
    float textOffsetX_ = 0.0f, textOffsetY_ = 0.0f;
    ResourceRef<LayerTextObj> startText_;
    ResourceRef<LayerTextObj> previewText_;
};
