#pragma once

#include "Application/Actions/TpAffineMatrix.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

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
    float pivotX() const { return pivotX_; }
    float pivotY() const { return pivotY_; }

protected:
    TpSelect& tool_;
    TpAffineMatrix startTransform_;
    TpAffineMatrix startInverse_;
    std::unique_ptr<TpSelectionShape> shape_;
    float pivotX_ = 0.0f, pivotY_ = 0.0f;
    float sizeW_ = 0.0f, sizeH_ = 0.0f;
};

/// The scale of a selection about the pivot (the centre of its bounds),
/// along the axes of its transform: 1.005 to the power of the pen's travel
/// in view pixels. Mode 3 scales evenly; mode 4 along the one axis the drag
/// picks once it has gone 2 pixels (mode 3 fixes the axis whose travel
/// counts after 10). The selection stays between 10 % and 400 % of the
/// pixels' unscaled size and within 6400 pixels a side. Committed as
/// "XFormSelectionScale"; the label shows the percentage.
class TpXFormScaleSelection : public TpXFormSelection {
public:
    TpXFormScaleSelection(TpSelect& tool, int32_t mode);
    ~TpXFormScaleSelection() override;

    void begin(float x, float y) override;
    bool drag(float x, float y) override;
    void end(float x, float y) override;
    void commit(ktUndo::Group* group) override;
    int32_t kind() const override { return mode_; }

    /// The factors of a pen travel (view pixels, the view's turn taken
    /// out), before the limits.
    void computeScale(float dx, float dy);
    void clampScale();
    float scaleX() const { return sx_; }
    float scaleY() const { return sy_; }
    int32_t axis() const { return axis_; }
    ktString::IString labelText() const;

private:
    int32_t mode_;
    int32_t axis_ = 0;
    float sx_ = 1.0f, sy_ = 1.0f;
    float downX_ = 0.0f, downY_ = 0.0f;
};

/// The turn of a selection about its pivot: the pen's angle about the pivot
/// from the pen-down, snapped to a quarter turn within 1 degree. Committed
/// as "XFormSelectionRotate"; the label shows the degrees clockwise and a
/// marker the pivot.
class TpXFormRotateSelection : public TpXFormSelection {
public:
    explicit TpXFormRotateSelection(TpSelect& tool);
    ~TpXFormRotateSelection() override;

    void begin(float x, float y) override;
    bool drag(float x, float y) override;
    void end(float x, float y) override;
    void commit(ktUndo::Group* group) override;
    int32_t kind() const override { return 2; }

    /// Degrees of the canvas point about the pivot, clockwise from straight
    /// up; 0 within 5 view pixels of it.
    float angleFromPivot(float x, float y) const;
    /// The turn for a pen at the canvas point.
    void turnTo(float x, float y);
    float angle() const { return angle_; }
    void setBaseAngle(float degrees) { baseAngle_ = degrees; }
    ktString::IString labelText() const;

private:
    void showMarker(bool show);

    float downX_ = 0.0f, downY_ = 0.0f;
    float angle_ = 0.0f;
    float baseAngle_ = 0.0f;
    ilImageRef marker_;
};

/// The resize of a plain selection's outline by one side (mode 8 top, 9
/// bottom, 10 left, 11 right, with y up: 8 moves the edge at by + bh): the
/// opposite edge stays. Only the outline and the matrices change, never the
/// pixels. Committed as "XFormSelectionResize"; the label shows the size.
class TpXFormResizeSelection : public TpXFormSelection {
public:
    TpXFormResizeSelection(TpSelect& tool, int32_t mode);
    ~TpXFormResizeSelection() override;

    void begin(float x, float y) override;
    bool drag(float x, float y) override;
    void end(float x, float y) override;
    void commit(ktUndo::Group* group) override;
    int32_t kind() const override { return mode_; }

    /// The factors for a pen travel (canvas units) from the pen-down.
    void resizeBy(float dx, float dy);
    float scaleX() const { return sx_; }
    float scaleY() const { return sy_; }

private:
    int32_t mode_;
    float downX_ = 0.0f, downY_ = 0.0f;
    float sx_ = 1.0f, sy_ = 1.0f;
    float resizePivotX_ = 0.0f, resizePivotY_ = 0.0f;
    bool resized_ = false;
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
