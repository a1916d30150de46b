#pragma once

#include "Application/Actions/TpSelectionState.h"

#include "Components/PaintCore/Memory/ImageBox.h"

#include <cstdint>
#include <memory>

struct TpAffineMatrix;

/// A snapshot of a selection: its outline points (canvas coordinates), its
/// bounding box, the state of the tool that took it and that tool's
/// transform-mode flag. The undo steps of the selection tools keep one
/// before and one after each change; the transform handlers reshape clones.
/// A new shape has no points, the box (0, 0, 0, 0, 0, 1), state 0 and the
/// transform mode on.
/// Ownership: owns its points. Threads: UI thread.
class TpSelectionShape : public TpSelectionState {
public:
    struct Point {
        float x = 0.0f, y = 0.0f;
    };

    TpSelectionShape();
    ~TpSelectionShape() override;

    /// Copies `count` points; a count of 0 or less keeps none.
    void setPoints(const Point* points, int32_t count);
    void clearPoints();
    const Point* getPoints(int32_t& count) const {
        count = count_;
        return points_.get();
    }
    int32_t count() const { return count_; }

    void setBounds(const ImageBox& box) { bounds_ = box; }
    const ImageBox& getBounds() const { return bounds_; }
    /// The box of the points: x and y the minima truncated toward zero, nx
    /// and ny the spans plus 1, truncated; z and nz stay. Needs a point.
    void computeBounds();

    /// Maps every point and recomputes the bounds; nothing without points.
    void transform(const TpAffineMatrix& m);
    /// Nothing for (1, 1).
    void scaleAbout(float cx, float cy, float sx, float sy);
    /// Nothing for exactly 0 degrees.
    void rotateAbout(float cx, float cy, float degrees);

    std::unique_ptr<TpSelectionShape> clone() const;

    void setState(int32_t state) { state_ = state; }
    int32_t getState() const { return state_; }
    void setTransformMode(bool on) { transformMode_ = on; }
    bool isTransformMode() const { return transformMode_; }

private:
    std::unique_ptr<Point[]> points_;
    int32_t count_ = 0;
    ImageBox bounds_{0, 0, 0, 0, 0, 1};
    int32_t state_ = 0;
    bool transformMode_ = true;
};
