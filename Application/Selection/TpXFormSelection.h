#pragma once

#include "Application/Actions/TpAffineMatrix.h"

#include <cstdint>
#include <memory>

class TpSelect;
class TpSelectionShape;
namespace ktUndo {
class Group;
}

/// The transform of a selection that one drag on a puck handle makes. The
/// tool makes one at the pen-down on a handle, calls `computePivot`,
/// `begin`, `drag` for each pen motion, `end` and `commit` at the pen-up,
/// then deletes it. The base does nothing (kind 0); the handlers keep a copy
/// of the tool's two matrices from their creation.
/// Ownership: the tool, for one gesture. Threads: UI thread.
class TpXFormSelection {
public:
    explicit TpXFormSelection(TpSelect& tool);
    virtual ~TpXFormSelection();
    TpXFormSelection(const TpXFormSelection&) = delete;
    TpXFormSelection& operator=(const TpXFormSelection&) = delete;

    /// The handler of a handle of the selection puck (plain selection) or
    /// of the transform puck; null for a handle that has none.
    static std::unique_ptr<TpXFormSelection> create(TpSelect& tool, bool selectionPuck,
                                                    int32_t handle, bool lastWasResize);

    /// Pen positions are view pixels.
    virtual void begin(float, float) {}
    /// True when the outline changed.
    virtual bool drag(float, float) { return false; }
    virtual void end(float, float) {}
    /// Records the change in the group and performs it.
    virtual void commit(ktUndo::Group*) {}
    /// 0 none, 1 move, 2 turn, 3 even scale, 4 one-axis scale, 8-11 resize.
    virtual int32_t kind() const { return 0; }

    /// A fresh snapshot of the selection; the centre of its bounds becomes
    /// the pivot, also kept by the tool between drags.
    void computePivot();

protected:
    TpSelect& tool_;
    TpAffineMatrix startTransform_;
    TpAffineMatrix startInverse_;
    std::unique_ptr<TpSelectionShape> shape_;
    float pivotX_ = 0.0f, pivotY_ = 0.0f;
    float sizeW_ = 0.0f, sizeH_ = 0.0f;
};

/// The move of a selection: the outline follows the pen (in canvas units,
/// whatever the view's zoom and turn) and, for a floating selection, the
/// pixels with it; the box keeps at least its edge on the canvas. Committed
/// as "XFormSelectionMove"; a plain selection keeps its matrices.
class TpXFormMoveSelection : public TpXFormSelection {
public:
    explicit TpXFormMoveSelection(TpSelect& tool);
    ~TpXFormMoveSelection() override;

    void begin(float x, float y) override;
    bool drag(float x, float y) override;
    void commit(ktUndo::Group* group) override;
    int32_t kind() const override { return 1; }

private:
    float lastX_ = 0.0f, lastY_ = 0.0f;
    float deltaX_ = 0.0f, deltaY_ = 0.0f;
};
