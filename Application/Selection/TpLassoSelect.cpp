/*
 * Collects a freehand outline for the selection base class and cuts out the layer pixels under the
 * resulting mask. Each pen point is moved to canvas coordinates, clamped and passed through the
 * paint core's smoother; the smoothed points form the outline, while the box grows from the
 * unsmoothed ones. Once the pixels are copied, the box is replaced by the tight bounds of what was
 * found, so box and anchor are only final after that step.
 */
#include "Application/Selection/TpLassoSelect.h"

#include "Application/Actions/TpLassoAction.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <algorithm>

TpLassoSelect::TpLassoSelect(ktToolManager* manager) : TpSelect(manager) {
    // The lasso keeps the floating layer current as the clear left it.
    forceReselect_ = false;
}

TpLassoSelect::~TpLassoSelect() = default;

ktString::IString TpLassoSelect::modeImageName() const {
    return ktString::IString(u"modeIndicator_lasso.png");
}

TpSelectActionBase* TpLassoSelect::createAction() {
    return new TpLassoAction(true);
}

// Returns false when the outline did not change, either for a repeated position or at the point
// cap, so that the caller can skip its redraw.
bool TpLassoSelect::addOutlinePoint(float x, float y) {
    viewToCurrentStack(x, y);
    clampToCanvas(x, y);
    const bool first = points_.empty();
    if (!first && x == lastX_ && y == lastY_)
        return false;
    if (pointCount() / 2 >= kMaxLassoPoints)
        return false;
    lastX_ = x;
    lastY_ = y;
    PaintManager& paint = thePaintManager();
    int32_t count = 0;
    const float* smoothed = paint.smoothLassoPoint(x, y, &count);
    // The smoother answers nothing for a lasso's first point: the outline
    // starts at the pen.
    if (first && count == 0) {
        points_.push_back(x);
        points_.push_back(y);
    }
    // One pen point can yield several smoothed ones, so the cap is tested again for each, and each
    // is clamped because it differs from the pen point already clamped above.
    for (int32_t i = 0; smoothed && i < count && pointCount() / 2 < kMaxLassoPoints; ++i) {
        float sx = smoothed[2 * i], sy = smoothed[2 * i + 1];
        clampToCanvas(sx, sy);
        points_.push_back(sx);
        points_.push_back(sy);
    }
    // The box holds every point received, whichever way the pen went.
    const auto px = int32_t(x), py = int32_t(y);
    // beginOutline() leaves the box with no size, and the first point turns it into a single
    // pixel.
    if (first && box_.nx <= 0 && box_.ny <= 0) {
        box_.x = px;
        box_.y = py;
        box_.nx = box_.ny = 1;
        return true;
    }
    // The far edges are inclusive. A box at x 10 with width 1 that receives 14 gets right 14 and
    // width 14 - 10 + 1 = 5.
    const int32_t right = std::max(box_.x + box_.nx - 1, px);
    const int32_t top = std::max(box_.y + box_.ny - 1, py);
    box_.x = std::min(box_.x, px);
    box_.y = std::min(box_.y, py);
    box_.nx = right - box_.x + 1;
    box_.ny = top - box_.y + 1;
    return true;
}

ilImageRef TpLassoSelect::extractSelection(int32_t& x, int32_t& y) {
    ktWaitCursor wait;
    return TpSelect::extractSelection(x, y);
}

// With no selection, or no pixels under it, the result is an empty image and the box keeps its old
// place.
ilImageRef TpLassoSelect::copySelectedPixels(int32_t& x, int32_t& y) {
    ilImageRef out(new ilSmartImage(nullptr));
    x = box_.x;
    y = box_.y;
    if (!hasSelection())
        return out;
    PaintManager& paint = thePaintManager();
    const int32_t handle = paint.getLayerHandle(paint.getCurrentLayerIndex(PaintManager::kCurrent),
                                                PaintManager::kCurrent);
    int32_t lx = 0, ly = 0;
    ilImageRef layer;
    paint.extractLayerImage(layer, &lx, &ly, handle, true, false, false);
    const ImageBox e = layer ? imageDataBounds(layer.get()) : ImageBox();
    if (e.isEmpty())
        return out;
    // The floating layer holds the pixels from its own origin.
    (void)out->copyRegionFrom(0, 0, 0, e.nx, e.ny, 1, layer.get(), e.x, e.y, 0, nullptr, true);
    // The bounds are relative to the extracted image, so its origin is added: bounds at 5 in an
    // image placed at 100 give 105. The anchor follows, since translateOutline() derives the box
    // from it.
    x = e.x + lx;
    y = e.y + ly;
    box_ = ImageBox(x, y, 0, e.nx, e.ny, 1);
    anchorX_ = float(x);
    anchorY_ = float(y);
    return out;
}
