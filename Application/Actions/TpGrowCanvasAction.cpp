/*
 * Turns an amount in pixels into an old and a new canvas box and hands both to growCanvas, which
 * does the change. An amount of 0 is replaced by a share of the view height before the boxes are
 * built, and the result stays in dy, which getParameters then writes out. When the two boxes come
 * out equal, only a beep follows.
 */
#include "Application/Actions/TpGrowCanvasAction.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/TpCanvasOperations.h"

#include "Components/Base/OS/ktMessageBox.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ImageBox.h"

#include <algorithm>

using namespace TpActionParameters;

namespace {

constexpr int32_t kTallestCanvas = 30000;
constexpr double kViewShare = 0.6;

} // namespace

TpGrowCanvasAction::TpGrowCanvasAction() = default;
TpGrowCanvasAction::~TpGrowCanvasAction() = default;

bool TpGrowCanvasAction::perform() {
    if (dy == 0) {
        const TpActionHooks& hooks = actionHooks();
        if (!hooks.hasViewController || !hooks.hasViewController())
            return false;
        const int32_t viewHeight = hooks.viewHeight ? hooks.viewHeight() : 0;
        // The cast drops the fraction, so a view 1001 pixels high gives 600. A height of 0 leaves
        // dy at 0, and the next perform asks the view again.
        dy = static_cast<int32_t>(double(viewHeight) * kViewShare);
    }
    ImageBox oldBox(0, 0, 0, 0, 0, 1);
    thePaintManager().getCanvasBounds(&oldBox.x, &oldBox.y, &oldBox.nx, &oldBox.ny,
                                      PaintManager::kCurrent);
    // The sum is made in 64 bits so that a large dy cannot overflow before the cap applies: 29000
    // plus 2000 gives 30000.
    const int32_t height = int32_t(std::min<int64_t>(int64_t(oldBox.ny) + dy, kTallestCanvas));
    // The origin moves by the growth so that y + ny stays the same. With y 0, ny 1000 and dy 600,
    // the new box has y -600 and ny 1600, and both end at 1000.
    const ImageBox newBox(oldBox.x, oldBox.y + oldBox.ny - height, 0, oldBox.nx, height, 1);
    if (newBox != oldBox)
        (void)growCanvas(oldBox, newBox);
    else
        beep();
    return true;
}

ktDictionary* TpGrowCanvasAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeInt(*parameters, u"dy", dy);
    return parameters;
}

void TpGrowCanvasAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    (void)readInt(*parameters, u"dy", dy);
}
