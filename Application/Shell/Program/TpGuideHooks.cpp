#include "Application/Shell/Program/TpGuideHooks.h"

#include "Application/Document/TpCanvasHooks.h"
#include "Application/Guides/TpGuidePainter.h"
#include "Application/Guides/TpRulerTool.h"
#include "Application/Guides/TpSnapTool.h"
#include "Application/Overlays/Lagoon/TpHighResolutionImages.h"
#include "Application/Tools/TpToolServices.h"

namespace {

TpRulerTool* shownRuler() {
    return dynamic_cast<TpRulerTool*>(TpSnapTool::activeSnapTool());
}

} // namespace

void installGuideHooks() {
    registerGuideTools();
    setGuideDisplayFactorSource(&isHighResolutionDisplay);
    TpToolServices& services = toolServices();
    services.activeSnapTool = []() -> ktTool* {
        return dynamic_cast<ktTool*>(TpSnapTool::activeSnapTool());
    };
    services.snapStrokePoint = [](float& x, float& y) {
        if (TpSnapTool* guide = TpSnapTool::activeSnapTool())
            guide->snapPoint(x, y);
    };
    services.guideStrokeSettings = [](int32_t& kind, void*& curve) {
        TpSnapTool* guide = TpSnapTool::activeSnapTool();
        if (!guide)
            return false;
        kind = guide->interpolationKind();
        curve = guide->guideCurve();
        return true;
    };
    TpPenReceivers& receivers = penReceivers();
    receivers.snapGuideDown = [](const TpPenEvent& event) {
        TpSnapTool* guide = TpSnapTool::activeSnapTool();
        return guide && guide->penDown(event);
    };
    receivers.snapGuideDrag = [](const TpPenEvent& event) {
        TpSnapTool* guide = TpSnapTool::activeSnapTool();
        return guide && guide->penDrag(event);
    };
    TpCanvasHooks& canvas = canvasHooks();
    canvas.navigationStarted = [] {
        if (TpRulerTool* ruler = shownRuler())
            ruler->setReadoutVisible(false);
    };
    canvas.navigationEnded = [] {
        if (TpRulerTool* ruler = shownRuler()) {
            ruler->updateReadout();
            ruler->setReadoutVisible(true);
        }
    };
}
