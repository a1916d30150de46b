#include "Application/Selection/TpXFormSelection.h"

#include "Application/Selection/TpSelect.h"
#include "Application/Selection/TpSelectionShape.h"

#include "Application/Actions/TpXFormSelectionCommand.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <cmath>

TpXFormSelection::TpXFormSelection(TpSelect& tool) : tool_(tool) {
    tool.getMatrices(startTransform_, startInverse_);
}

TpXFormSelection::~TpXFormSelection() = default;

std::unique_ptr<TpXFormSelection> TpXFormSelection::create(TpSelect& tool, bool selectionPuck,
                                                           int32_t handle, bool lastWasResize) {
    (void)selectionPuck;
    (void)lastWasResize;
    if (handle == 3)
        return std::make_unique<TpXFormMoveSelection>(tool);
    return nullptr;
}

void TpXFormSelection::computePivot() {
    shape_ = tool_.snapshotShape();
    if (shape_->count() > 0)
        shape_->computeBounds();
    const ImageBox& b = shape_->getBounds();
    sizeW_ = float(b.nx);
    sizeH_ = float(b.ny);
    pivotX_ = float(b.x) + float(b.nx) * 0.5f;
    pivotY_ = float(b.y) + float(b.ny) * 0.5f;
    float kx = 0.0f, ky = 0.0f;
    if (!tool_.handlerPivot(kx, ky) || kx != pivotX_ || ky != pivotY_)
        tool_.setHandlerPivot(pivotX_, pivotY_);
}

// Move ------------------------------------------------------------------------------------------

TpXFormMoveSelection::TpXFormMoveSelection(TpSelect& tool) : TpXFormSelection(tool) {}
TpXFormMoveSelection::~TpXFormMoveSelection() = default;

void TpXFormMoveSelection::begin(float x, float y) {
    lastX_ = x;
    lastY_ = y;
    deltaX_ = deltaY_ = 0.0f;
}

bool TpXFormMoveSelection::drag(float x, float y) {
    PaintManager& paint = thePaintManager();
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
    lastX_ = x;
    lastY_ = y;
    if (dx == 0.0f && dy == 0.0f)
        return false;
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
    const float bx = float(b.x + ox), by = float(b.y + oy);
    if (bx + dx > float(cw))
        dx = float(cw) - bx;
    if (bx + float(b.nx) + dx < 0.0f)
        dx = -(bx + float(b.nx));
    if (by + dy > float(ch))
        dy = float(ch) - by;
    if (by + float(b.ny) + dy < 0.0f)
        dy = -(by + float(b.ny));
    if (dx == 0.0f && dy == 0.0f)
        return false;
    if (tool_.transformMode()) {
        float cdx = dx, cdy = dy;
        startInverse_.applyToVector(cdx, cdy);
        deltaX_ += cdx;
        deltaY_ += cdy;
        tool_.previewTransform(startTransform_ * TpAffineMatrix::translation(deltaX_, deltaY_));
    }
    tool_.translateOutline(dx, dy);
    return true;
}

void TpXFormMoveSelection::commit(ktUndo::Group* group) {
    const TpAffineMatrix moved = startTransform_ * TpAffineMatrix::translation(deltaX_, deltaY_);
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
