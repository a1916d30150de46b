// The display of a selection's outline: its points for the canvas view's
// marching dashes, the redraw of the region it covers, and the 60 ms
// animation of the dashes.
#include "Application/Selection/TpSelect.h"

#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/PaintHostCallbacks.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kOutlineIntervalMs = 60;

// One record for the program: the box of the previous outline redraw, and
// whether the first (whole-view) redraw happened.
ImageBox gPreviousOutlineBox{0, 0, 0, 0, 0, 1};
bool gOutlineRedrawn = false;
// In view coordinates with the margins included. It is empty when the latest redraw took in the
// whole view.
ImageBox gLastOutlineRedraw{0, 0, 0, 0, 0, 1};

} // namespace

const ImageBox& TpSelect::lastOutlineRedraw() {
    return gLastOutlineRedraw;
}

// The next invalidateOutline after this redraws the whole view, since the record of what the
// former outline covered is gone.
void TpSelect::resetOutlineRedraws() {
    gPreviousOutlineBox = ImageBox(0, 0, 0, 0, 0, 1);
    gOutlineRedrawn = false;
    gLastOutlineRedraw = ImageBox(0, 0, 0, 0, 0, 1);
}

bool TpSelect::getOutlineInView(std::vector<float>& out) const {
    // Clearing first means that a false return leaves the caller an empty list, not stale points.
    out.clear();
    if (pointCount() < 4)
        return false;
    out.reserve(points_.size());
    int32_t bx = 0, by = 0, bnx = 0, bny = 0;
    thePaintManager().getCanvasBounds(&bx, &by, &bnx, &bny, PaintManager::kCurrent);
    // The points are a flat list of x, y pairs. Those on or next to the canvas border are pulled
    // inside it: with bx = 0 and bnx = 100, an x from -1 to 0 becomes 1, and one from 99 to 101
    // becomes 98.
    for (size_t i = 0; i + 1 < points_.size(); i += 2) {
        float x = points_[i], y = points_[i + 1];
        // The edge nudge is in canvas units; the view's own y is kept (the
        // canvas view draws with y up).
        if (float(bx - 1) <= x && x <= float(bx))
            x = float(bx + 1);
        else if (float(bx + bnx - 1) <= x && x <= float(bx + bnx + 1))
            x = float(bx + bnx - 2);
        if (float(by - 1) <= y && y <= float(by))
            y = float(by + 1);
        else if (float(by + bny - 1) <= y && y <= float(by + bny + 1))
            y = float(by + bny - 2);
        // Converted only after the nudge, which compares against bounds in canvas units.
        currentStackToView(x, y);
        out.push_back(x);
        out.push_back(y);
    }
    return true;
}

ImageBox TpSelect::outlineBounds() const {
    if (points_.size() < 2)
        return ImageBox(0, 0, 0, 0, 0, 1);
    float x0 = points_[0], x1 = x0, y0 = points_[1], y1 = y0;
    for (size_t i = 2; i + 1 < points_.size(); i += 2) {
        x0 = std::min(x0, points_[i]);
        x1 = std::max(x1, points_[i]);
        y0 = std::min(y0, points_[i + 1]);
        y1 = std::max(y1, points_[i + 1]);
    }
    // Rounds to the nearest unit and counts both end columns: x from 2.4 to 7.6 gives 2 and 8, so
    // a width of 7.
    const auto ix0 = int32_t(std::floor(x0 + 0.5f)), ix1 = int32_t(std::floor(x1 + 0.5f));
    const auto iy0 = int32_t(std::floor(y0 + 0.5f)), iy1 = int32_t(std::floor(y1 + 0.5f));
    return ImageBox(ix0, iy0, 0, ix1 - ix0 + 1, iy1 - iy0 + 1, 1);
}

void TpSelect::invalidateOutline(bool immediate) {
    if (!timerRunning_ && hasSelection())
        startOutlineTimer();
    const ImageBox now = outlineBounds();
    TpSketchViewController* controller = TpSketchViewController::current();
    // Without a previous box there is no telling where old dashes may stand, so the first call
    // redraws the whole view.
    if (!gOutlineRedrawn) {
        gOutlineRedrawn = true;
        gLastOutlineRedraw = ImageBox(0, 0, 0, 0, 0, 1);
        if (controller)
            controller->redraw();
    } else {
        ImageBox both;
        // The previous box is included so that the old dashes are erased where the outline has
        // moved away.
        both.unite(gPreviousOutlineBox, now);
        // Three canvas units of margin on each side, then three view units after the conversion,
        // because the first margin shrinks with the view when zoomed out. At a plain 2x scale, x =
        // 10 and nx = 20 become 7 and 26, then 14 and 52, then 11 and 58.
        both.x -= 3;
        both.y -= 3;
        both.nx += 6;
        both.ny += 6;
        currentStackBoxToView(both);
        both.x -= 3;
        both.y -= 3;
        both.nx += 6;
        both.ny += 6;
        gLastOutlineRedraw = both;
        if (controller) {
            if (immediate) {
                if (TpLayerStackView* view = controller->layerStackView())
                    view->invalidateBox(both, true);
            } else {
                controller->invalidateViewBox(both);
            }
        }
    }
    // Kept in canvas units and without margins, so the next call converts it with the transform in
    // force by then.
    gPreviousOutlineBox = now;
}

void TpSelect::startOutlineTimer() {
    if (timerRunning_)
        return;
    const PaintHostCallbacks& host = paintCoreContext().host();
    if (!host.startTimer)
        return;
    // The host holds a bare pointer to this object, so the timer must be stopped before the object
    // is destroyed. If no positive id comes back, timerRunning_ stays false and a later
    // invalidateOutline tries again.
    const int32_t timer = host.startTimer(kOutlineIntervalMs, &TpSelect::onOutlineTimer, this);
    if (timer > 0) {
        timerId_ = timer;
        timerRunning_ = true;
    }
}

void TpSelect::stopOutlineTimer() {
    if (!timerRunning_)
        return;
    const PaintHostCallbacks& host = paintCoreContext().host();
    if (host.stopTimer && timerId_ > 0)
        host.stopTimer(timerId_);
    timerId_ = 0;
    timerRunning_ = false;
}

void TpSelect::onOutlineTimer(void* tool) {
    if (!tool)
        return;
    auto* select = static_cast<TpSelect*>(tool);
    // The outline's march goes on for as long as the selection lasts: it
    // keeps no one waiting for the program to come to rest.
    if (const PaintHostCallbacks& host = paintCoreContext().host();
        host.setTimerAmbient && select->timerId_ > 0)
        host.setTimerAmbient(select->timerId_);
    select->outlineTimerTick();
}

void TpSelect::outlineTimerTick() {
    // These early returns skip one step but leave the timer running, so the march resumes by
    // itself once the condition passes.
    if (isBusy())
        return;
    if (!TpSketchToolManager::exists())
        return;
    const TpSketchToolManager& tools = TpSketchToolManager::instance();
    if (!tools.isCurrentTool(2) && !tools.isCurrentTool(8) && !tools.isCurrentTool(16))
        return;
    TpSketchViewController* controller = TpSketchViewController::current();
    TpLayerStackView* view = controller ? controller->layerStackView() : nullptr;
    if (!view)
        return;
    ImageBox box(box_.x - 1, box_.y - 1, 0, box_.nx + 2, box_.ny + 2, 1);
    currentStackBoxToView(box);
    const CanvasTransform* t = thePaintManager().getStackTransform(PaintManager::kCurrent);
    // The scale is cut to a whole number: 2.5 gives 2, so the box moves 6 to the left and widens
    // by 12, which is 6 on each side. Below 1 it gives 0, and the margin is 2.
    const auto s = int32_t(t ? t->sx : 1.0f), u = int32_t(t ? t->sy : 1.0f);
    // A box starting at or before the view's edge keeps its origin, and the whole growth then
    // falls on the far side.
    if (box.x > 0)
        box.x -= 2 * s + 2;
    if (box.y > 0)
        box.y -= 2 * u + 2;
    box.nx += 4 * s + 4;
    box.ny += 4 * u + 4;
    // Advanced before the invalidation, so that the redraw shows the dashes in their new place.
    view->advanceSelectionStipple();
    view->invalidateBox(box, true);
}
