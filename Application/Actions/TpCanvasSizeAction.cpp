/*
 * Turns a requested canvas size into a new canvas box and passes it to cropCanvas together with
 * the present one. perform reads the current bounds, takes the growth on each axis and lets the
 * anchor decide how far the box's corner moves. The size and anchors travel through the parameter
 * methods under the same four keys.
 */
#include "Application/Actions/TpCanvasSizeAction.h"

#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/TpCanvasOperations.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ImageBox.h"

using namespace TpActionParameters;

namespace {

constexpr int32_t kSmallestSide = 16;
constexpr int32_t kLargestSide = 30000;

/// Where the old canvas's corner goes on one axis when the side grows by
/// `growth`.
int32_t anchoredCorner(int32_t corner, int32_t growth, int32_t anchor) {
    // Halving truncates toward zero: a growth of 5 moves the corner by -2, leaving 3 for the far
    // side, and a growth of -5 moves it by +2.
    if (anchor == 0)
        return corner - growth / 2;
    return anchor > 0 ? corner - growth : corner;
}

} // namespace

TpCanvasSizeAction::TpCanvasSizeAction() = default;
TpCanvasSizeAction::TpCanvasSizeAction(int32_t w, int32_t h, int32_t ax, int32_t ay)
    : width(w), height(h), anchorX(ax), anchorY(ay) {}
TpCanvasSizeAction::~TpCanvasSizeAction() = default;

bool TpCanvasSizeAction::perform() {
    // The default width and height of 0 fail here, so an action whose size was never set changes
    // nothing.
    if (width < kSmallestSide || width > kLargestSide || height < kSmallestSide ||
        height > kLargestSide)
        return false;
    ImageBox oldBox(0, 0, 0, 0, 0, 1);
    thePaintManager().getCanvasBounds(&oldBox.x, &oldBox.y, &oldBox.nx, &oldBox.ny,
                                      PaintManager::kCurrent);
    const int32_t dw = width - oldBox.nx;
    const int32_t dh = height - oldBox.ny;
    if (dw == 0 && dh == 0)
        return false;
    // Going from 100 to 150 wide at x 0 gives x -25, 0 or -50 for anchors 0, -1 and 1.
    const ImageBox newBox(anchoredCorner(oldBox.x, dw, anchorX),
                          anchoredCorner(oldBox.y, dh, anchorY), 0, oldBox.nx + dw, oldBox.ny + dh,
                          1);
    (void)cropCanvas(oldBox, newBox, true, nullptr);
    return true;
}

ktDictionary* TpCanvasSizeAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeInt(*parameters, u"width", width);
    writeInt(*parameters, u"height", height);
    writeInt(*parameters, u"anchorX", anchorX);
    writeInt(*parameters, u"anchorY", anchorY);
    return parameters;
}

void TpCanvasSizeAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    (void)readInt(*parameters, u"width", width);
    (void)readInt(*parameters, u"height", height);
    (void)readInt(*parameters, u"anchorX", anchorX);
    (void)readInt(*parameters, u"anchorY", anchorY);
}
