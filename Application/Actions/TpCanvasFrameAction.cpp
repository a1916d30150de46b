/*
 * Captures the corner of the current canvas and, when performed, moves the canvas there without
 * changing its size. The corner travels as two integers in the parameter dictionary, next to
 * whatever the base action stores.
 */
#include "Application/Actions/TpCanvasFrameAction.h"

#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/TpCanvasOperations.h"

#include "Components/PaintCore/Manager/PaintManager.h"

#include <new>

using namespace TpActionParameters;

TpCanvasFrameAction::TpCanvasFrameAction() = default;
TpCanvasFrameAction::TpCanvasFrameAction(int32_t cornerX, int32_t cornerY)
    : x(cornerX), y(cornerY) {}
TpCanvasFrameAction::~TpCanvasFrameAction() = default;

TpCanvasFrameAction* TpCanvasFrameAction::ofCurrentCanvas() {
    int32_t cx = 0, cy = 0, width = 0, height = 0;
    thePaintManager().getCanvasBounds(&cx, &cy, &width, &height, PaintManager::kCurrent);
    // Null when memory runs out, so callers have to check the result.
    return new (std::nothrow) TpCanvasFrameAction(cx, cy);
}

bool TpCanvasFrameAction::perform() {
    // A corner no canvas reaches (sides stay within 30000 pixels, and a
    // view moves them by no more) is refused rather than moved to.
    constexpr int32_t kFarthest = 1 << 24;
    // The limit itself passes: 16777216 is accepted, 16777217 is refused.
    if (x < -kFarthest || x > kFarthest || y < -kFarthest || y > kFarthest)
        return false;
    PaintManager& paint = thePaintManager();
    int32_t cx = 0, cy = 0, width = 0, height = 0;
    paint.getCanvasBounds(&cx, &cy, &width, &height, PaintManager::kCurrent);
    // With no canvas there is nothing to move. A canvas already at the corner is left alone, which
    // spares it the clearing and refit of setCanvasBox; both cases count as success.
    if (width <= 0 || height <= 0 || (cx == x && cy == y))
        return true;
    setCanvasBox(x, y, width, height, PaintManager::kCurrent);
    return true;
}

ktDictionary* TpCanvasFrameAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeInt(*parameters, u"x", x);
    writeInt(*parameters, u"y", y);
    return parameters;
}

void TpCanvasFrameAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    (void)readInt(*parameters, u"x", x);
    (void)readInt(*parameters, u"y", y);
}
