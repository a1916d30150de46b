/*
 * Builds a rectangular outline from the pen's first and current points, and copies that rectangle
 * of the current layer. Each new point recomputes the four corners and the box from the first
 * corner, so nothing accumulates during a drag. The mask and the copied pixels are then taken from
 * the box as long as the view is not turned.
 */
#include "Application/Selection/TpRectSelect.h"

#include "Application/Actions/TpSelectAction.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

TpRectSelect::TpRectSelect(ktToolManager* manager) : TpSelect(manager) {}
TpRectSelect::~TpRectSelect() = default;

ktString::IString TpRectSelect::modeImageName() const {
    return ktString::IString(u"modeIndicator_select.png");
}

TpSelectActionBase* TpRectSelect::createAction() {
    return new TpSelectAction(true);
}

bool TpRectSelect::addOutlinePoint(float x, float y) {
    viewToCurrentStack(x, y);
    clampToCanvas(x, y);
    if (points_.empty()) {
        // All four corners start on the first point. The box is left as beginOutline() made it,
        // without a size, until the pen moves.
        points_ = {x, y, x, y, x, y, x, y};
        return true;
    }
    const float x0 = points_[0], y0 = points_[1];
    const float dx = x - x0, dy = y - y0;
    points_ = {x0, y0, x0 + dx, y0, x0 + dx, y0 + dy, x0, y0 + dy};
    // A negative extent is turned round so that the size is never negative: from 50 to 30, dx is
    // -20 and the box starts at 30 with width 20.
    if (dx > 0.0f) {
        box_.x = int32_t(x0);
        box_.nx = int32_t(dx);
    } else {
        box_.x = int32_t(x0 + dx);
        box_.nx = int32_t(-dx);
    }
    if (dy > 0.0f) {
        box_.y = int32_t(y0);
        box_.ny = int32_t(dy);
    } else {
        box_.y = int32_t(y0 + dy);
        box_.ny = int32_t(-dy);
    }
    // The anchor has to match the box origin, because translateOutline() moves the anchor and
    // recomputes the box from it.
    anchorX_ = float(box_.x);
    anchorY_ = float(box_.y);
    return true;
}

void TpRectSelect::fillOutlineMask(const std::vector<float>& viewPoints) {
    PaintManager& paint = thePaintManager();
    const CanvasTransform* view = paint.getStackTransform(PaintManager::kCurrent);
    // In a turned view the rectangle is not aligned with the canvas, so the general polygon fill
    // is needed. A missing transform counts as not turned.
    if (view && view->rotation != 0.0f) {
        TpSelect::fillOutlineMask(viewPoints);
        return;
    }
    paint.selectAllExceptBox(ImageBox(box_.x, box_.y, 0, box_.nx, box_.ny, 1),
                             PaintManager::kCurrent);
}

ilImageRef TpRectSelect::copySelectedPixels(int32_t& x, int32_t& y) {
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
    paint.extractLayerImage(layer, &lx, &ly, handle, false, false, false);
    // The source position is relative to the extracted image: a box at 120 in a layer image placed
    // at 100 reads from 20. Without a layer image the result stays empty.
    if (layer)
        (void)out->copyRegionFrom(0, 0, 0, box_.nx, box_.ny, 1, layer.get(), box_.x - lx,
                                  box_.y - ly, 0, nullptr, true);
    return out;
}
