#pragma once

#include "Application/Actions/TpWarpContext.h"
#include "Application/Selection/Warp/TpWarpManipulator.h"
#include "Application/Selection/Warp/WarpOutline.h"

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <map>
#include <memory>

class TpSketchToolManager;
class TpWarpCommandState;
class TpWarpTool;
class WarpEngine;
class WarpGrip;
namespace ktUndo {
class Group;
}

/// The on-canvas manipulator of the layer warp. A warp starts on the
/// current layer's box: a grip on each corner and one in the middle (the
/// bias), the quad's outline, and apply and cancel buttons beside it.
/// Dragging a corner, an edge, the bias, the inside of the quad (moves it)
/// or the outside (turns it about the middle of the view) reshapes the quad
/// and the warp engine draws a coarse preview into the layer. Each finished
/// drag is one undo step of the warp's "WarpLayer" group; apply draws the
/// final, filtered warp and leaves one step; cancel puts the layer back.
///
/// Grip and zone ids: 0 leftBottom, 1 leftTop, 2 rightBottom, 3 rightTop,
/// 4 bias, 6 apply, 7 cancel, 10-13 the left, top, right and bottom edges,
/// 15 inside, 16 outside. Pen points are view pixels; grips, corners and
/// the engine work in canvas coordinates.
///
/// Ownership: the warp tool owns it; it owns its engine (while a warp is
/// open), grips and outline. Threads: UI thread.
class WarpManip : public TpWarpManipulator, public TpWarpContext {
public:
    WarpManip(TpWarpTool* tool, TpSketchToolManager* toolManager);
    ~WarpManip() override;

    /// Makes every new warp tool own a manipulator and has the warp's undo
    /// steps reach the manipulator of the process's warp tool.
    static void registerWithTool();

    bool start();
    void stop(bool commit);
    bool hitTest(float x, float y, int32_t& id) override;
    void setActiveGrip(int32_t id, int32_t state);
    bool penDown(float x, float y, bool force);
    bool penDrag(float x, float y);
    bool penUp(float x, float y);
    void constrainToAxis(bool enabled, float& x, float& y);
    void applyState(TpWarpCommandState* state) override;
    void suspend();
    void resume();
    /// The grips and outline again from the quad (after a view change).
    void refresh();

    // TpWarpManipulator.
    bool beginEdit() override { return start(); }
    void endEdit(bool commit) override { stop(commit); }
    bool isEditing() const override { return active_ && grips_.size() >= 5; }
    void highlight(int32_t id, bool on) override { setActiveGrip(id, on ? 1 : 0); }
    int32_t highlighted() const override { return activeGrip_; }
    void press(float x, float y, bool force) override { (void)penDown(x, y, force); }
    void drag(float x, float y) override { (void)penDrag(x, y); }
    void release(float x, float y) override { (void)penUp(x, y); }
    void constrainDrag(bool enabled, float& x, float& y) override {
        constrainToAxis(enabled, x, y);
    }
    void hideGrips() override { suspend(); }
    void showGrips() override { resume(); }

    // TpWarpContext: the engine's source box, source and mesh.
    ImageBox box() const override;
    ilImage* image() const override;
    bool copyMeshTo(TpWarpMesh& out) const override;
    void restore(const ImageBox& box, ilImage* image, const TpWarpMesh& mesh) override;

    WarpEngine* engine() const { return engine_.get(); }
    WarpGrip* grip(int32_t id) const;
    const WarpOutline& outline() const { return outline_; }
    ktUndo::Group* undoGroup() const { return undoGroup_; }
    /// The box the last change repainted (view pixels).
    const ImageBox& repaintBox() const { return repaintBox_; }

private:
    void loadImages();
    WarpGrip* makeGrip(int32_t id);
    void showCornerGrips(bool show, bool force);
    void showButtons(bool show, bool force);
    void placeButtons(bool force);
    void redrawFromGrips(bool force);
    void placeBiasGrip();
    void syncGripsFromEngine();
    void invalidateBox();
    bool beginDrag(int32_t id);
    bool dragGrip(int32_t id, float x, float y);
    bool moveGrip(int32_t id, float dx, float dy);
    bool applyGrip(int32_t id, const float* point);
    void setQuadFromGrips();
    void endDrag();
    void recordStep();
    void collapseSteps();
    bool finish(int32_t id, bool commit, bool skipRefresh, bool silent);
    void removeGrips();
    void connectView(bool on);

    TpWarpTool* tool_;
    [[maybe_unused]] TpSketchToolManager* toolManager_; // the manager it was made for; unread
    std::unique_ptr<WarpEngine> engine_;
    ilImageRef images_[4][3];
    int32_t activeGrip_ = -1;
    WarpOutline outline_;
    std::map<int32_t, std::unique_ptr<WarpGrip>> grips_;
    float biasU_ = 0.5f, biasV_ = 0.5f;
    float lastPenX_ = 0, lastPenY_ = 0;
    kt::RefPtr<TpWarpCommandState> startState_;
    kt::RefPtr<TpWarpCommandState> endState_;
    int32_t axis_ = 0;
    ktUndo::Group* undoGroup_ = nullptr;
    ImageBox repaintBox_{0, 0, 0, 0, 0, 1};
    bool active_ = false;
    bool stepChanged_ = false;
    bool uncommitted_ = false;
    ktRTB::Signal connections_;
};
