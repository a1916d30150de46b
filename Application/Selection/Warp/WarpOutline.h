#pragma once

#include "Components/Base/Utility/ktLinearVector.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <vector>

class TpLSVBase;

/// The outline of the warped quad and the marker at the middle of the view
/// (shown while the whole quad is moved or turned), drawn above the canvas.
/// The four edges are drawn into a view-sized picture of their own: a dark
/// line with a white line beside it, or one line in the hover (0.4, 0.6,
/// 0.6) or pressed (0.5, 0.7, 0.7) colour for an edge under the pen. The
/// picture is drawn here, not through the paint core, so an outline update
/// leaves the painting state (current stack, paint parameters, undo
/// suspension, mirror flags) untouched.
/// Ownership: the manipulator owns it; it holds its pictures and names its
/// overlay elements in the view (not owned). Threads: UI thread.
class WarpOutline {
public:
    using Point3f = ktLinear::Point3f;

    WarpOutline() = default;
    ~WarpOutline();
    WarpOutline(const WarpOutline&) = delete;
    WarpOutline& operator=(const WarpOutline&) = delete;

    void attach(TpLSVBase* view, int32_t viewWidth, int32_t viewHeight, ilImage* centreImage);
    bool isAttached() const { return attached_; }
    /// leftTop, leftBottom, rightBottom, rightTop in canvas coordinates.
    void setCorners(const Point3f& leftTop, const Point3f& leftBottom, const Point3f& rightBottom,
                    const Point3f& rightTop);
    /// Edge index 0 left, 1 top, 2 right, 3 bottom; state 0, 1 or 2.
    void setEdgeState(int32_t index, int32_t state);
    int32_t edgeState(int32_t index) const { return edgeStates_[index]; }
    void setCentreShown(bool shown);
    void setLinesVisible(bool visible);
    /// The corners' whole-unit box, in view coordinates when inView.
    ImageBox viewBounds(bool inView) const;
    /// Draws what changed (force: everything).
    void update(bool force);
    /// Removes both overlays and the picture; detach also forgets the view.
    void hide(bool detach);
    /// Inside the quad (view coordinates); a point on the bounds is outside.
    bool containsPoint(float x, float y) const;
    /// The edge within 10 view units of the point, strictly between its
    /// ends: 10 left, 13 bottom, 12 right, 11 top, tried in that order.
    bool hitEdge(float x, float y, int32_t& id) const;
    /// The union of the last two boxes of the lines.
    const ImageBox& dirtyBox() const { return dirtyBox_; }
    /// The outline's picture (null until the first update).
    ilImage* lineImage() const { return lineImage_.get(); }
    int32_t lineElement() const { return lineElement_; }
    int32_t centreElement() const { return centreElement_; }

private:
    void viewCorners(ktLinear::Point2d out[4]) const;
    void paintLines();
    void drawLine(double x0, double y0, double x1, double y1, uint32_t colour);

    TpLSVBase* view_ = nullptr;
    int32_t viewWidth_ = 0, viewHeight_ = 0;
    Point3f corners_[4] = {};
    std::vector<uint32_t> pixels_;
    ilImageRef lineImage_;
    ilImageRef centreImage_;
    int32_t edgeStates_[4] = {};
    ImageBox dirtyBox_{0, 0, 0, 0, 0, 1};
    ImageBox linesBox_{0, 0, 0, 0, 0, 1};
    int32_t lineElement_ = 0;
    int32_t centreElement_ = 0;
    int32_t order_ = 0;
    bool dirty_ = true;
    bool attached_ = false;
    bool centreShown_ = false;
    bool linesVisible_ = true;
};
