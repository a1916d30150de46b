#pragma once

#include "Application/Actions/TpAffineMatrix.h"
#include "Application/Actions/TpSelectionTool.h"
#include "Application/Tools/Canvas/TpPuckOwner.h"
#include "Application/Tools/TpTool.h"

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <memory>
#include <vector>

struct CanvasTransform;
class EventCompressHelper;
class TpClipboard;
class TpPuck;
class TpSelectActionBase;
class TpSelectionPuck;
class TpSelectionShape;
class TpTransformPuck;
class TpXFormSelection;
namespace ktRTB {
class Connection;
}
namespace ktUndo {
class Group;
}

/// The shared body of the rectangle selection, lasso and crop tools. The
/// pen draws an outline on the canvas; at pen-up it becomes a selection:
/// with the transform mode on (rectangle, lasso) the selected pixels are
/// lifted into a floating layer above the current one, with it off (crop)
/// only the outline and its box are kept. A puck offers handles that move
/// (and, with the transform handlers, scale, turn or resize) the selection.
/// Every pen event is first recorded into the activation's action, whose
/// execution calls back `penDown`, `penDrag` and `penUp`, so a recording
/// replays a selection exactly.
///
/// States: 0 none, 1 outline being drawn, 2 plain selection, 3 a plain
/// selection's handle dragged, 4 floating selection, 5 a floating
/// selection's handle dragged.
///
/// Outline points, the box and the anchor are canvas coordinates (the
/// current stack's, y up); pen positions are view pixels.
///
/// Each operation runs in one named undo group of the tool; the group's
/// closing adds a "Select" step that restores the outline before and after,
/// so one undo reverses the operation with its outline.
///
/// Ownership: the tool manager owns the one instance of each tool.
/// Threads: UI thread.
class TpSelect : public TpTool, public TpSelectionTool, public TpPuckOwner {
public:
    /// The most outline points a lasso keeps.
    static constexpr int32_t kMaxLassoPoints = 16382;
    static constexpr int32_t kPointCapacity = 16384;
    /// The name of the floating layer; the layer pane leaves it out.
    static constexpr const char* kFloatingLayerName = "tempSelectionLayerName";

    enum State {
        None = 0,
        Drawing = 1,
        Plain = 2,
        PlainDragged = 3,
        Floating = 4,
        FloatingDragged = 5
    };

    explicit TpSelect(ktToolManager* manager);
    ~TpSelect() override;

    // Tool ---------------------------------------------------------------------
    bool activate() override;
    bool deactivate() override;
    void suspend() override;
    void resume() override;
    void updateCursor(float x, float y) override;
    bool isBusy() const override;
    bool isPuckSuppressed() const override;

    // TpSelectionTool: what the actions and undo commands call ---------------------
    void beginSelecting() override { onBegin(); }
    void endSelecting() override { onEnd(); }
    void penDown(float x, float y) override;
    void penDrag(float x, float y) override;
    void penUp(float x, float y) override;
    void beginUndoGroup(const char* name) override;
    void endUndoGroup() override;
    bool isModeFlagSet() const override { return transformMode_; }
    void commit() override { dropFloatingSelection(); }
    void commitAndResetPuck() override { dropPlainSelection(); }
    void paste(ilImage* image) override;
    void selectAll() override;
    void cropToSelection() override { crop(); }
    bool hasSelection() const override;
    void copyLayer() override { copyLayerSelection(); }
    void copyMerged() override { copyMergedSelection(); }
    void cut() override;
    void clearSelection() override { clear(); }
    void setMaskImage(ilImage* image) override { maskImage_ = image; }
    void setOrigLayerImage(ilImage* image) override { originalLayerImage_ = image; }
    TpSelectionState* captureState() override;
    void restoreState(const TpSelectionState& state) override;
    void setTransforms(const TpAffineMatrix& a, const TpAffineMatrix& b) override {
        setMatrices(a, b);
    }
    void applyTransform(const TpAffineMatrix& m) override { previewTransform(m); }

    // Queries ------------------------------------------------------------------
    bool isFloating() const { return state_ == Floating; }
    bool isPlainSelection() const { return state_ == Plain; }
    bool getSelectionBox(ImageBox& box) const;
    int32_t state() const { return state_; }
    const ImageBox& box() const { return box_; }
    bool transformMode() const { return transformMode_; }
    void setTransformMode(bool on) { transformMode_ = on; }
    bool floatMoved() const { return floatMoved_; }
    int32_t pointCount() const { return int32_t(points_.size()); }
    const std::vector<float>& points() const { return points_; }
    float anchorX() const { return anchorX_; }
    float anchorY() const { return anchorY_; }
    TpPuck* activePuck() const;
    TpTransformPuck* transformPuck() const { return transformPuck_.get(); }
    TpSelectionPuck* selectionPuck() const { return selectionPuck_.get(); }
    ilImage* maskImage() const { return maskImage_.get(); }
    ilImage* originalLayerImage() const { return originalLayerImage_.get(); }
    TpSelectActionBase* action() const { return action_; }
    void getMatrices(TpAffineMatrix& transform, TpAffineMatrix& inverse) const {
        transform = transform_;
        inverse = transformInverse_;
    }
    void setMatrices(const TpAffineMatrix& transform, const TpAffineMatrix& inverse) {
        transform_ = transform;
        transformInverse_ = inverse;
    }
    /// The point the transform handlers keep between drags (canvas).
    bool handlerPivot(float& x, float& y) const {
        x = pivotX_;
        y = pivotY_;
        return pivotValid_;
    }
    void setHandlerPivot(float x, float y) {
        pivotX_ = x;
        pivotY_ = y;
        pivotValid_ = true;
    }

    // Outline --------------------------------------------------------------------
    /// Moves the outline, the anchor and the handler pivot; the box's
    /// origin follows the anchor.
    void translateOutline(float dx, float dy);
    std::unique_ptr<TpSelectionShape> snapshotShape() const;
    void restoreShape(const TpSelectionShape& shape);
    /// State 4: back to a plain selection; state 2: lifted; state 0: the
    /// mode flag toggles; otherwise nothing.
    void changeMode(float x, float y);
    /// The selection is reset (unless kept for a mode change).
    void resetSelection();
    /// The outline's bounding box in view pixels is at most 64 pixels.
    bool isTinySelection() const;

    // Hit tests (canvas coordinates) ------------------------------------------------
    bool isInsideSelection(float x, float y) const;
    /// Inside, or within 64 display units (32 canvas units on a display of
    /// scale 2) of the inside.
    bool isNearSelection(float x, float y) const;
    /// The display scale the near test divides by (tests pin it).
    static void setDisplayScaleSource(float (*source)());

    // Outline display ----------------------------------------------------------------
    /// The outline in view pixels (y up), nudged off the canvas edge; false
    /// with fewer than 2 points.
    bool getOutlineInView(std::vector<float>& out) const;
    /// The outline's redraw: the union of the previous and the new box,
    /// grown by 3 canvas and 3 view pixels; the first in the process redraws
    /// the whole view.
    void invalidateOutline(bool immediate);
    /// The box the last `invalidateOutline` asked to redraw (view pixels);
    /// the whole view reads as an empty box.
    static const ImageBox& lastOutlineRedraw();
    /// Forgets the previous outline box so the next redraw is whole.
    static void resetOutlineRedraws();
    /// The outline's rounded bounds (canvas); empty without points.
    ImageBox outlineBounds() const;
    void startOutlineTimer();
    void stopOutlineTimer();
    bool outlineTimerRunning() const { return timerRunning_; }
    /// One tick of the 60 ms animation: the dashes advance and the box
    /// around the selection redraws; nothing while busy or while no
    /// selection tool is current.
    void outlineTimerTick();
    /// The 60 ms timer's callback.
    static void onOutlineTimer(void* tool);

    // Operations -----------------------------------------------------------------------
    void makePlainSelection(float puckX, float puckY, float testX, float testY, bool placePuck);
    void liftSelection(float puckX, float puckY, float testX, float testY, bool placePuck);
    virtual void dropFloatingSelection();
    virtual void dropPlainSelection();
    void applyOutlineToMask();
    void saveOriginalLayerImage();
    void previewTransform(const TpAffineMatrix& m);
    void previewCurrentTransform() { previewTransform(transform_); }
    void commitTransform();
    /// The paint core's transform of the floating layer for a matrix: its
    /// turn and scales about the layer's pivot, then the move.
    CanvasTransform layerTransformOf(const TpAffineMatrix& m) const;
    void clear();
    void copyLayerSelection();
    void copyMergedSelection();
    /// The copy of the selected pixels handed to the clipboard; false with
    /// the error text when the selection is empty or the clipboard refused.
    bool copyToClipboard(ktString::IString& error);
    void crop();
    /// Where a pasted image of that size goes (canvas coordinates).
    void placePastedImage(int32_t w, int32_t h, bool centreOnView, int32_t& x, int32_t& y) const;
    /// The resampling filter of a copy of a transformed selection: 0 only
    /// moved, 2 when a scale is above 2 or below 0.5, else 1.
    static int32_t copyFilter(const TpAffineMatrix& transform);

    // Commands recorded into the activation's action (nothing while a
    // recording plays back, except the commit).
    void requestCommit();
    void requestPaste();
    void requestSelectAll();
    void requestCrop();

    // Restore across a tool change ----------------------------------------------------------
    void saveForRestore();
    void restoreSaved();
    void forgetRestore();

    /// The clipboard the copies and pastes use (null: the platform's).
    static void setClipboard(TpClipboard* clipboard);
    static TpClipboard* clipboard();

    /// The current layer is locked, a text layer or hidden.
    static bool isCurrentLayerBlocked();

protected:
    // What the three tools do differently.
    virtual void onBegin();
    virtual void onEnd();
    virtual void layoutButtons() {}
    virtual bool hitsButton(float, float) const { return false; }
    virtual TpSelectActionBase* createAction() = 0;
    /// Adds a pen point (view pixels) to the outline; false when the
    /// outline refused it and stayed as it was.
    virtual bool addOutlinePoint(float x, float y) = 0;
    /// The selected pixels and where they go (canvas).
    virtual ilImageRef extractSelection(int32_t& x, int32_t& y);
    virtual ilImageRef copySelectedPixels(int32_t& x, int32_t& y) = 0;
    /// Protects the whole mask and frees the outline's inside (view
    /// points, x y pairs).
    virtual void fillOutlineMask(const std::vector<float>& viewPoints);
    virtual void clearSourcePixels();
    /// The cursor of the tool's own outline drawing.
    virtual int32_t ownCursor() const = 0;

    void beginOutline(float sx, float sy, float x, float y);
    void trackPuck(float x, float y);
    void addFloatingLayer(ilImage* image, int32_t x, int32_t y);
    /// The layer below the floating one becomes current; its position is
    /// answered (-1 without a floating layer).
    int32_t selectLayerBelowFloating();
    void dropCommonTail();
    void clampToCanvas(float& x, float& y) const;
    void mapToMask(float& x, float& y) const;
    void redrawView() const;
    void showPuckAt(TpPuck* puck, float x, float y, bool centred);
    ktUndo::Group* undoGroup() const { return undoGroup_; }

    int32_t state_ = None;
    ImageBox box_{0, 0, 0, 0, 0, 1};
    float anchorX_ = 0.0f, anchorY_ = 0.0f;
    std::vector<float> points_; ///< x, y pairs
    bool transformMode_ = true;
    bool keepOnReset_ = false;
    bool floatMoved_ = false;
    bool lastWasResize_ = false;
    float lastPenX_ = 0.0f, lastPenY_ = 0.0f;
    bool forceReselect_ = true;

private:
    void onManagerPenDown(const TpPenEvent& event);
    void onManagerPenDrag(const TpPenEvent& event);
    void onManagerPenUp(const TpPenEvent& event);
    void onManagerPenMove(const TpPenEvent& event);
    void onManagerPenAway(const TpPenEvent& event);
    void onManagerViewChanged();
    void onPenDownEvent(const TpPenEvent& event);
    void onPenDragEvent(const TpPenEvent& event);
    void onPenUpEvent(const TpPenEvent& event);
    void connectSignals();
    void disconnectSignals();
    void connectCompressor(bool on);
    void refreshCursor(float x, float y);
    bool startHandler(TpPuck* puck, int32_t nextState);
    void finishHandler(float x, float y, int32_t nextState);

    std::unique_ptr<TpSelectionShape> pendingShape_;
    std::unique_ptr<TpSelectionShape> savedShape_;
    int32_t savedUndoIndex_ = -1;
    TpAffineMatrix transform_;
    TpAffineMatrix transformInverse_;
    std::unique_ptr<TpXFormSelection> handler_;
    ktUndo::Group* undoGroup_ = nullptr;
    float pivotX_ = 0.0f, pivotY_ = 0.0f;
    bool pivotValid_ = false;
    TpSelectActionBase* action_ = nullptr;
    std::unique_ptr<TpTransformPuck> transformPuck_;
    std::unique_ptr<TpSelectionPuck> selectionPuck_;
    std::unique_ptr<EventCompressHelper> compressor_;
    std::unique_ptr<EventCompressHelper> retiredCompressor_;
    ktRTB::Connection* connections_[6] = {};
    ktRTB::Connection* compressorConnections_[3] = {};
    int32_t timerId_ = 0;
    bool timerRunning_ = false;
    bool penAway_ = false;
    ilImageRef maskImage_;
    ilImageRef originalLayerImage_;
};
