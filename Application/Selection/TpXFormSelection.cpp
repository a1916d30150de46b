/*
 * Turns a pen drag on a puck handle into a new outline and a new pair of matrices for a selection.
 * A handler copies the tool's matrices when it is made; drag shows the change on the tool, and
 * commit builds the final matrix and its inverse, handing them over directly or through an undo
 * command. Scale, turn and resize work out each step afresh from the pen-down state, while the
 * move adds up small steps. Outline points are relative to the stack, so its origin is added to a
 * pivot before it enters a pixel matrix. In a product of matrices the right-hand one acts first.
 */
#include "Application/Selection/TpXFormSelection.h"

#include "Application/Selection/TpSelect.h"
#include "Application/Selection/TpSelectionShape.h"

#include "Application/Actions/TpXFormSelectionCommand.h"
#include "Application/Document/TpLSVBase.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Tools/Canvas/TpCanvasLabel.h"
#include "Application/Tools/Canvas/TpTransformLayerTool.h"
#include "Application/Tools/Canvas/TpTurnAngle.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <cmath>
#include <cstdio>

namespace {

// The matrix the scale handlers showed last: an unchanged one is not
// resampled again. Identity outside a scale gesture.
TpAffineMatrix gLastScalePreview;

// The view's turn taken out of a pen travel (view pixels).
void unturnedTravel(float fromX, float fromY, float toX, float toY, float& dx, float& dy) {
    // Both points are turned about (0, 0); the centre does not matter, since only their difference
    // is used. With a view rotation of 90 the travel (10, 0) becomes (0, -10). Without a view the
    // travel stays as it is.
    const CanvasTransform* view = thePaintManager().getStackTransform(PaintManager::kCurrent);
    float from[2] = {fromX, fromY};
    float to[2] = {toX, toY};
    if (view && view->rotation != 0.0f) {
        const float c = std::cos(-view->rotation * 0.017453292f);
        const float s = std::sin(-view->rotation * 0.017453292f);
        for (float* p : {from, to}) {
            const float px = p[0], py = p[1];
            p[0] = c * px - s * py;
            p[1] = s * px + c * py;
        }
    }
    dx = to[0] - from[0];
    dy = to[1] - from[1];
}

void stackOriginOf(float& ox, float& oy) {
    int32_t x = 0, y = 0;
    thePaintManager().getStackOrigin(&x, &y, PaintManager::kCurrent);
    ox = float(x);
    oy = float(y);
}

void recordTransformStep(TpSelect& tool, ktUndo::Group* group, const char* name,
                         const TpAffineMatrix& oldF, const TpAffineMatrix& oldI,
                         const TpAffineMatrix& newF, const TpAffineMatrix& newI, bool preview) {
    // Without an undo group the matrices go straight to the tool and the pixels are redrawn only
    // if preview is set. With a group, the command gets the old and new pairs and doIt performs
    // the change at once.
    if (!group) {
        tool.setMatrices(newF, newI);
        if (preview)
            tool.previewTransform(newF);
        return;
    }
    (void)(new TpXFormSelectionCommand(group, name, oldF, oldI, newF, newI, &tool, preview))
        ->doIt();
}

} // namespace

// The pair is copied once, here; later previews and outline changes on the tool do not alter the
// state the gesture starts from.
TpXFormSelection::TpXFormSelection(TpSelect& tool) : tool_(tool) {
    tool.getMatrices(startTransform_, startInverse_);
}

TpXFormSelection::~TpXFormSelection() = default;

std::unique_ptr<TpXFormSelection> TpXFormSelection::create(TpSelect& tool, bool selectionPuck,
                                                           int32_t handle, bool lastWasResize) {
    if (selectionPuck) {
        switch (handle) {
        case 1:
            // A scale after a resize starts from the outline as it stands.
            if (lastWasResize)
                tool.setMatrices(TpAffineMatrix(), TpAffineMatrix());
            // The constructor copies the tool's matrices, so the reset above has to come before
            // this line.
            return std::make_unique<TpXFormScaleSelection>(tool, 3);
        case 3:
            return std::make_unique<TpXFormMoveSelection>(tool);
        case 4:
            // Handles 4 to 7 go round the box as top, right, bottom, left, which is not the order
            // of the mode numbers: 8, 11, 9, 10.
            return std::make_unique<TpXFormResizeSelection>(tool, 8);
        case 5:
            return std::make_unique<TpXFormResizeSelection>(tool, 11);
        case 6:
            return std::make_unique<TpXFormResizeSelection>(tool, 9);
        case 7:
            return std::make_unique<TpXFormResizeSelection>(tool, 10);
        default:
            return nullptr;
        }
    }
    switch (handle) {
    case 1:
        return std::make_unique<TpXFormScaleSelection>(tool, 3);
    case 2:
        return std::make_unique<TpXFormRotateSelection>(tool);
    case 3:
        return std::make_unique<TpXFormMoveSelection>(tool);
    case 4:
        // The same handle number means a resize on the selection puck and a one-axis scale here.
        return std::make_unique<TpXFormScaleSelection>(tool, 4);
    default:
        return nullptr;
    }
}

// computeBounds needs a point, so an empty shape keeps the box it came with. The centre is taken
// from the box size, which is the span plus 1: points from x = 10 to 110 give nx = 101 and a pivot
// at 60.5.
void TpXFormSelection::computePivot() {
    shape_ = tool_.snapshotShape();
    if (shape_->count() > 0)
        shape_->computeBounds();
    const ImageBox& b = shape_->getBounds();
    sizeW_ = float(b.nx);
    sizeH_ = float(b.ny);
    pivotX_ = float(b.x) + float(b.nx) * 0.5f;
    pivotY_ = float(b.y) + float(b.ny) * 0.5f;
    // The tool's pivot is written only when it has none or a different one; the comparison is
    // exact.
    float kx = 0.0f, ky = 0.0f;
    if (!tool_.handlerPivot(kx, ky) || kx != pivotX_ || ky != pivotY_)
        tool_.setHandlerPivot(pivotX_, pivotY_);
}

// Move ------------------------------------------------------------------------------------------

TpXFormMoveSelection::TpXFormMoveSelection(TpSelect& tool) : TpXFormSelection(tool) {}
TpXFormMoveSelection::~TpXFormMoveSelection() = default;

// The position stays in view pixels; drag converts the travel. This handler uses neither the pivot
// nor shape_.
void TpXFormMoveSelection::begin(float x, float y) {
    lastX_ = x;
    lastY_ = y;
    deltaX_ = deltaY_ = 0.0f;
}

bool TpXFormMoveSelection::drag(float x, float y) {
    PaintManager& paint = thePaintManager();
    // Without a view the reset transform stands in for it.
    const CanvasTransform* view = paint.getStackTransform(PaintManager::kCurrent);
    CanvasTransform t;
    t.reset();
    if (view)
        t = *view;
    // The pen's motion with the view's turn taken out, then in canvas units.
    float from[2] = {lastX_, lastY_};
    float to[2] = {x, y};
    if (t.rotation != 0.0f) {
        const float c = std::cos(-t.rotation * 0.017453292f);
        const float s = std::sin(-t.rotation * 0.017453292f);
        for (float* p : {from, to}) {
            const float px = p[0], py = p[1];
            p[0] = c * px - s * py;
            p[1] = s * px + c * py;
        }
    }
    float dx = to[0] - from[0], dy = to[1] - from[1];
    // The position is stored before the limits cut the travel. Travel lost at a canvas edge is
    // therefore not owed: when the pen turns back, the box follows at once.
    lastX_ = x;
    lastY_ = y;
    if (dx == 0.0f && dy == 0.0f)
        return false;
    // From view pixels to canvas units: with invSx at 0.5, 10 pixels of travel move the box by 5.
    dx *= t.invSx;
    dy *= t.invSy;
    // The box keeps at least its edge on the canvas.
    const std::unique_ptr<TpSelectionShape> now = tool_.snapshotShape();
    if (now->count() > 0)
        now->computeBounds();
    ImageBox b = now->getBounds();
    int32_t ox = 0, oy = 0, cx = 0, cy = 0, cw = 0, ch = 0;
    paint.getStackOrigin(&ox, &oy, PaintManager::kCurrent);
    paint.getCanvasBounds(&cx, &cy, &cw, &ch, PaintManager::kCurrent);
    // The stack origin brings the box into the coordinates of the canvas limits. With a canvas
    // 1000 wide and bx = 950, a step of 80 is cut to 50, which puts the left edge on the right
    // border. With bx = 20 and a width of 100, a step of -150 becomes -120.
    const float bx = float(b.x + ox), by = float(b.y + oy);
    if (bx + dx > float(cw))
        dx = float(cw) - bx;
    if (bx + float(b.nx) + dx < 0.0f)
        dx = -(bx + float(b.nx));
    if (by + dy > float(ch))
        dy = float(ch) - by;
    if (by + float(b.ny) + dy < 0.0f)
        dy = -(by + float(b.ny));
    // The limits may have used up the whole step; then there is nothing to redraw.
    if (dx == 0.0f && dy == 0.0f)
        return false;
    // The translation stands to the right of the start matrix, so it acts before it and must be
    // given in untransformed units. If the start matrix scales by 2, a canvas step of 10 adds 5 to
    // the sum, and the matrix turns that into 10 again.
    if (tool_.transformMode()) {
        float cdx = dx, cdy = dy;
        startInverse_.applyToVector(cdx, cdy);
        deltaX_ += cdx;
        deltaY_ += cdy;
        tool_.previewTransform(startTransform_ * TpAffineMatrix::translation(deltaX_, deltaY_));
    }
    // The outline is already in canvas units and takes the plain step, in both modes.
    tool_.translateOutline(dx, dy);
    return true;
}

void TpXFormMoveSelection::commit(ktUndo::Group* group) {
    // For a plain selection the sums are still 0, so the matrices equal the starting ones.
    const TpAffineMatrix moved = startTransform_ * TpAffineMatrix::translation(deltaX_, deltaY_);
    // The inverse of a product takes the inverses in reverse order; swapping them would break the
    // pair for a scaled or turned start.
    const TpAffineMatrix back = TpAffineMatrix::translation(-deltaX_, -deltaY_) * startInverse_;
    if (!group) {
        tool_.setMatrices(moved, back);
        if (tool_.transformMode())
            tool_.previewTransform(moved);
        return;
    }
    (new TpXFormSelectionCommand(group, "XFormSelectionMove", startTransform_, startInverse_, moved,
                                 back, &tool_, tool_.transformMode()))
        ->doIt();
}

// Scale -----------------------------------------------------------------------------------------

TpXFormScaleSelection::TpXFormScaleSelection(TpSelect& tool, int32_t mode)
    : TpXFormSelection(tool), mode_(mode) {}

TpXFormScaleSelection::~TpXFormScaleSelection() = default;

// The pivot comes first, since the limits and the label depend on this gesture's starting state.
// The last preview is set to identity so that a matrix from an earlier gesture cannot suppress the
// first redraw.
void TpXFormScaleSelection::begin(float x, float y) {
    computePivot();
    sx_ = sy_ = 1.0f;
    downX_ = x;
    downY_ = y;
    axis_ = 0;
    TpCanvasLabel::show(labelText());
    gLastScalePreview.setIdentity();
}

void TpXFormScaleSelection::computeScale(float dx, float dy) {
    // Once picked, the axis stays until the next begin, even if the pen later travels more the
    // other way; equal travel picks x. Until then mode 3 follows dx + dy, and mode 4 does not
    // scale.
    if (axis_ == 0 && std::fabs(dx) + std::fabs(dy) > (mode_ == 3 ? 10.0f : 2.0f))
        axis_ = std::fabs(dx) >= std::fabs(dy) ? 1 : 2;
    const float e = axis_ == 1 ? dx : axis_ == 2 ? dy : dx + dy;
    // A power keeps the factor above 0 and makes opposite travels cancel: 100 pixels give about
    // 1.65, -100 about 0.61.
    const float factor = std::pow(1.005f, e);
    if (mode_ == 3) {
        sx_ = sy_ = factor;
    } else {
        sx_ = axis_ == 1 ? factor : 1.0f;
        sy_ = axis_ == 2 ? factor : 1.0f;
    }
}

void TpXFormScaleSelection::clampScale() {
    // The longer side decides: a box of 1600 by 800 allows min(4, 8) = 4. Sizes under 1 count as
    // 1, which avoids a division by 0.
    const float lim =
        std::fmin(6400.0f / std::fmax(sizeW_, 1.0f), 6400.0f / std::fmax(sizeH_, 1.0f));
    float ax = 1.0f, ay = 1.0f, degrees = 0.0f, tx = 0.0f, ty = 0.0f;
    TpAffineMatrix::decompose(startTransform_, ax, ay, degrees, tx, ty);
    if (mode_ == 3) {
        if (sx_ > lim || sy_ > lim)
            sx_ = sy_ = lim;
        // The percentage includes the scale the selection already had. With a start of 2 and a
        // factor of 3, p is 600, so the factor is multiplied by 400 / 600 and ends at 2, which is
        // 400 % in total.
        const float p = (ax * sx_ + ay * sy_) * 0.5f * 100.0f;
        if (p > 400.0f) {
            sx_ *= 400.0f / p;
            sy_ *= 400.0f / p;
        }
        // p is not computed again after the upper limit, so at most one of the two corrections
        // applies. The test for p above 0 prevents a division by 0.
        if (p < 10.0f && p > 0.0f) {
            sx_ *= 10.0f / p;
            sy_ *= 10.0f / p;
        }
    } else {
        float& f = axis_ == 1 ? sx_ : sy_;
        if (sx_ > lim || sy_ > lim)
            f = lim;
        const float p = (axis_ == 1 ? ax * sx_ : ay * sy_) * 100.0f;
        if (p > 400.0f)
            f *= 400.0f / p;
        if (p < 10.0f && p > 0.0f)
            f *= 10.0f / p;
    }
    sx_ = std::fmax(sx_, 0.0f);
    sy_ = std::fmax(sy_, 0.0f);
}

bool TpXFormScaleSelection::drag(float x, float y) {
    float dx = 0.0f, dy = 0.0f;
    // The travel runs from the pen-down, not from the last motion, so rounding does not build up
    // and going back to the start restores the size.
    unturnedTravel(downX_, downY_, x, y, dx, dy);
    computeScale(dx, dy);
    clampScale();
    float ox = 0.0f, oy = 0.0f;
    stackOriginOf(ox, oy);
    float cx = pivotX_ + ox, cy = pivotY_ + oy;
    // The scale acts before the start matrix, so the pivot has to be taken back through the
    // inverse; otherwise it would not stay in place on the canvas.
    startInverse_.apply(cx, cy);
    if (tool_.transformMode()) {
        const TpAffineMatrix m = startTransform_ * TpAffineMatrix::scaleAbout(cx, cy, sx_, sy_);
        // When a limit holds the factors, further pen travel gives the same matrix and the costly
        // preview is skipped.
        if (!(m == gLastScalePreview)) {
            tool_.previewTransform(m);
            gLastScalePreview = m;
        }
    }
    if (shape_) {
        // A clone is reshaped, so shape_ remains the pen-down outline for the next motion. Undoing
        // the start matrix, scaling and applying it again scales along the selection's own axes,
        // so a turned selection is not skewed. The stack origin can be left out: the start
        // matrix's translation cancels between the two transforms.
        std::unique_ptr<TpSelectionShape> outline = shape_->clone();
        float px = pivotX_, py = pivotY_;
        startInverse_.apply(px, py);
        outline->transform(startInverse_);
        outline->scaleAbout(px, py, sx_, sy_);
        outline->transform(startTransform_);
        tool_.restoreShape(*outline);
    }
    TpCanvasLabel::show(labelText());
    return true;
}

// Pivot and factors are kept, because commit runs after this and builds its matrices from them.
void TpXFormScaleSelection::end(float, float) {
    shape_.reset();
    TpCanvasLabel::hide();
    gLastScalePreview.setIdentity();
}

void TpXFormScaleSelection::commit(ktUndo::Group* group) {
    float ox = 0.0f, oy = 0.0f;
    stackOriginOf(ox, oy);
    float cx = pivotX_ + ox, cy = pivotY_ + oy;
    startInverse_.apply(cx, cy);
    // The limits keep both factors at 10 % or more: the inverse exists.
    const TpAffineMatrix f = startTransform_ * TpAffineMatrix::scaleAbout(cx, cy, sx_, sy_);
    // Reciprocal factors about the same point, followed in the product by the start inverse, undo
    // f exactly in reverse order.
    const TpAffineMatrix i =
        TpAffineMatrix::scaleAbout(cx, cy, 1.0f / sx_, 1.0f / sy_) * startInverse_;
    recordTransformStep(tool_, group, "XFormSelectionScale", startTransform_, startInverse_, f, i,
                        tool_.transformMode());
}

ktString::IString TpXFormScaleSelection::labelText() const {
    float ax = 1.0f, ay = 1.0f, degrees = 0.0f, tx = 0.0f, ty = 0.0f;
    TpAffineMatrix::decompose(startTransform_, ax, ay, degrees, tx, ty);
    int percent = 0;
    // The even scale is rounded to the nearest percent, the one-axis scale is cut: 123.6 shows as
    // 124 in the first case and 123 in the second.
    if (mode_ == 3)
        percent = int((ax * sx_ + ay * sy_) * 0.5f * 100.0f + 0.5f);
    else
        percent = int((axis_ == 1 ? ax * sx_ : ay * sy_) * 100.0f);
    char text[32];
    std::snprintf(text, sizeof text, "%d%%", percent);
    return ktString::IString(text, ktString::UTF8);
}

// Rotate ----------------------------------------------------------------------------------------

TpXFormRotateSelection::TpXFormRotateSelection(TpSelect& tool) : TpXFormSelection(tool) {}

// Takes the marker off the view if the handler is deleted without end; after end there is no
// marker left and this does nothing more.
TpXFormRotateSelection::~TpXFormRotateSelection() {
    showMarker(false);
}

void TpXFormRotateSelection::begin(float x, float y) {
    computePivot();
    // The turn the selection already has; it enters the label and the folding in turnTo, not the
    // new rotation matrix.
    baseAngle_ = TpAffineMatrix::toCanvasTransform(startTransform_).rotation;
    // Converts x and y in place. The pen-down point and the pivot then share the stack's
    // coordinates, so the view's turn needs no separate correction.
    viewToCurrentStack(x, y);
    downX_ = x;
    downY_ = y;
    angle_ = 0.0f;
    TpCanvasLabel::show(labelText());
    showMarker(true);
}

float TpXFormRotateSelection::angleFromPivot(float x, float y) const {
    const CanvasTransform* view = thePaintManager().getStackTransform(PaintManager::kCurrent);
    // The zoom is passed along because the dead zone round the pivot is measured in view pixels,
    // while the points are not.
    return turnAngleAbout(pivotX_, pivotY_, x, y, view ? double(view->sx) : 1.0);
}

void TpXFormRotateSelection::turnTo(float x, float y) {
    // Pen angles grow clockwise, so this difference grows counterclockwise. Pen-down at 10 and pen
    // at 40 degrees give -30, folded to 330; with a base of 0 the label shows 30.
    float a = angleFromPivot(downX_, downY_) - angleFromPivot(x, y);
    while (a >= 360.0f)
        a -= 360.0f;
    // Leaves the turn above 0 and at most 360; no travel at all becomes 360, a full turn.
    while (a <= 0.0f)
        a += 360.0f;
    // The snap looks at the turn of this gesture, not at the total with the base angle: 0.5
    // becomes 0, 89.4 becomes 90 and 359.6 becomes 360.
    if (std::fabs(a) < 1.0f)
        a = 0.0f;
    else
        for (float quarter : {90.0f, 180.0f, 270.0f, 360.0f})
            if (std::fabs(a - quarter) < 1.0f) {
                a = quarter;
                break;
            }
    // Keeps turn plus base within -360 to 360. With a base of 90, a turn of 330 becomes -30: the
    // same rotation, but a total of 60.
    while (a + baseAngle_ < -360.0f)
        a += 360.0f;
    while (a + baseAngle_ > 360.0f)
        a -= 360.0f;
    angle_ = a;
}

bool TpXFormRotateSelection::drag(float x, float y) {
    viewToCurrentStack(x, y);
    turnTo(x, y);
    float ox = 0.0f, oy = 0.0f;
    stackOriginOf(ox, oy);
    // The rotation stands to the left, so it acts after the start matrix, in canvas coordinates;
    // unlike in the scale, the pivot is not taken through the inverse.
    if (tool_.transformMode())
        tool_.previewTransform(TpAffineMatrix::rotationAbout(pivotX_ + ox, pivotY_ + oy, angle_) *
                               startTransform_);
    if (shape_) {
        std::unique_ptr<TpSelectionShape> outline = shape_->clone();
        outline->rotateAbout(pivotX_, pivotY_, angle_);
        tool_.restoreShape(*outline);
    }
    TpCanvasLabel::show(labelText());
    return true;
}

// The angle and the pivot outlive this call, as commit needs both.
void TpXFormRotateSelection::end(float, float) {
    shape_.reset();
    showMarker(false);
    TpCanvasLabel::hide();
}

void TpXFormRotateSelection::commit(ktUndo::Group* group) {
    float ox = 0.0f, oy = 0.0f;
    stackOriginOf(ox, oy);
    const float cx = pivotX_ + ox, cy = pivotY_ + oy;
    const TpAffineMatrix f = TpAffineMatrix::rotationAbout(cx, cy, angle_) * startTransform_;
    // A turn by the opposite angle is its own exact inverse, so no limit on the angle is needed.
    const TpAffineMatrix i = startInverse_ * TpAffineMatrix::rotationAbout(cx, cy, -angle_);
    recordTransformStep(tool_, group, "XFormSelectionRotate", startTransform_, startInverse_, f, i,
                        tool_.transformMode());
}

ktString::IString TpXFormRotateSelection::labelText() const {
    // Changes the counterclockwise total to clockwise and folds it to at most half a turn: 330
    // gives 30, and 60 gives 300, shown as -60.
    int v = 360 - int(angle_ + baseAngle_ + 0.5f);
    while (v > 180)
        v -= 360;
    while (v < -180)
        v += 360;
    char text[32];
    std::snprintf(text, sizeof text, "%d\xC2\xB0", v);
    return ktString::IString(text, ktString::UTF8);
}

void TpXFormRotateSelection::showMarker(bool show) {
    TpSketchViewController* controller = TpSketchViewController::current();
    TpLSVBase* view = controller ? controller->canvasView() : nullptr;
    if (!show) {
        // The view works with the bare pointer, so the overlay is removed before the reference is
        // dropped.
        if (view && marker_)
            view->removeOverlay(marker_.get(), true, true);
        marker_.reset();
        return;
    }
    if (!view)
        return;
    if (!marker_)
        marker_ = TpTransformLayerTool::makeCentreMarker();
    if (!marker_)
        return;
    // The pivot is fixed for the gesture, so the position is worked out at the start and not on
    // each motion. A view x of 100.5 gives 99 - 8 = 91.
    float x = pivotX_, y = pivotY_;
    currentStackToView(x, y);
    TpOverlayPosition at;
    at.x = int32_t(x - 1.0f) - 8;
    at.y = int32_t(y - 1.0f) - 8;
    if (!view->hasOverlay(marker_.get()))
        view->addOverlay(marker_.get(), at, true, 1.0f, true);
    else
        view->moveOverlay(marker_.get(), at, true);
}

// Resize ----------------------------------------------------------------------------------------

TpXFormResizeSelection::TpXFormResizeSelection(TpSelect& tool, int32_t mode)
    : TpXFormSelection(tool), mode_(mode) {}

TpXFormResizeSelection::~TpXFormResizeSelection() = default;

// Takes no snapshot itself: computePivot has to run before, or shape_ is null and the outline does
// not follow the pen.
void TpXFormResizeSelection::begin(float x, float y) {
    viewToCurrentStack(x, y);
    downX_ = x;
    downY_ = y;
    sx_ = sy_ = 1.0f;
    resized_ = false;
    resizePivotX_ = pivotX_;
    resizePivotY_ = pivotY_;
}

void TpXFormResizeSelection::resizeBy(float dx, float dy) {
    // The box is that of the pen-down outline, so the factors are always relative to the starting
    // size.
    const ImageBox b = shape_ ? shape_->getBounds() : ImageBox();
    const float bx = float(b.x), by = float(b.y), bw = float(b.nx), bh = float(b.ny);
    sx_ = sy_ = 1.0f;
    switch (mode_) {
    // The fixed point lies on the edge opposite the dragged one. For a height of 100, dy = 20
    // gives a factor of 1.2 with the bottom at by held; dy = -150 gives -0.5, which flips the
    // outline over that edge.
    case 8:
        resizePivotX_ = bx + bw / 2.0f;
        resizePivotY_ = by;
        sy_ = (bh + dy) / bh;
        break;
    case 9:
        // Here the top edge is held and the sign is reversed: dragging down, with dy = -20,
        // enlarges a height of 100 by 1.2.
        resizePivotX_ = bx + bw / 2.0f;
        resizePivotY_ = by + bh;
        sy_ = (bh - dy) / bh;
        break;
    case 10:
        resizePivotX_ = bx + bw;
        resizePivotY_ = by + bh / 2.0f;
        sx_ = (bw - dx) / bw;
        break;
    default:
        resizePivotX_ = bx;
        resizePivotY_ = by + bh / 2.0f;
        sx_ = (bw + dx) / bw;
        break;
    }
    resized_ = true;
}

bool TpXFormResizeSelection::drag(float x, float y) {
    viewToCurrentStack(x, y);
    resizeBy(x - downX_, y - downY_);
    if (shape_) {
        std::unique_ptr<TpSelectionShape> outline = shape_->clone();
        outline->scaleAbout(resizePivotX_, resizePivotY_, sx_, sy_);
        tool_.restoreShape(*outline);
    }
    // Read back from the tool after restoreShape, so the label gives the size of the outline now
    // shown.
    ImageBox box;
    (void)tool_.getSelectionBox(box);
    char text[64];
    std::snprintf(text, sizeof text, " Width: %5d  Height: %5d", box.nx, box.ny);
    TpCanvasLabel::show(ktString::IString(text, ktString::UTF8));
    return true;
}

void TpXFormResizeSelection::end(float, float) {
    TpCanvasLabel::hide();
}

void TpXFormResizeSelection::commit(ktUndo::Group* group) {
    // An edge dragged onto the opposite one leaves a factor of 0, which has
    // no inverse: the matrices stay as they were. Otherwise each factor is
    // kept at one pixel's worth or more, with its sign.
    TpAffineMatrix f = startTransform_, i = startInverse_;
    if (sx_ != 0.0f && sy_ != 0.0f) {
        // For a width of 50 the smallest factor is 0.02, so -0.001 becomes -0.02. This bounds the
        // reciprocals used for the inverse.
        const float minX = 1.0f / std::fmax(sizeW_, 1.0f), minY = 1.0f / std::fmax(sizeH_, 1.0f);
        const float kx = std::fabs(sx_) < minX ? std::copysign(minX, sx_) : sx_;
        const float ky = std::fabs(sy_) < minY ? std::copysign(minY, sy_) : sy_;
        float ox = 0.0f, oy = 0.0f;
        stackOriginOf(ox, oy);
        // The point resizeBy held during the drag must be used again here, or the matrix would not
        // match the outline. Without a drag the factors are 1 and the centre serves.
        float cx = (resized_ ? resizePivotX_ : pivotX_) + ox;
        float cy = (resized_ ? resizePivotY_ : pivotY_) + oy;
        startInverse_.apply(cx, cy);
        f = startTransform_ * TpAffineMatrix::scaleAbout(cx, cy, kx, ky);
        i = TpAffineMatrix::scaleAbout(cx, cy, 1.0f / kx, 1.0f / ky) * startInverse_;
    }
    // The preview flag is false: a resize records the matrices without resampling the pixels.
    recordTransformStep(tool_, group, "XFormSelectionResize", startTransform_, startInverse_, f, i,
                        false);
}
