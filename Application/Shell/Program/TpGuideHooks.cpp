/*
 * Fills the tool, pen, menu and canvas hooks with small functions that look up the active snap
 * tool or the symmetry tool anew at each call. No tool pointer is kept here, so a change of guide
 * counts from the next event on. When no guide is active, pen calls answer false and stroke points
 * stay as they are. Navigation hides the read-out and the symmetry axes at its start and brings
 * them back up to date at its end.
 */
#include "Application/Shell/Program/TpGuideHooks.h"

#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpSketchMenuCommands.h"
#include "Application/Guides/GuideTools.h"
#include "Application/Guides/TpGuidePainter.h"
#include "Application/Guides/TpGuideTool.h"
#include "Application/Guides/TpSnapTool.h"
#include "Application/Guides/TpSymmetryTool.h"
#include "Application/Overlays/Lagoon/TpHighResolutionImages.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"

namespace {

// Null when no snap tool is active and also when the active one is not a `TpGuideTool`, so
// read-out calls reach only guides that have one.
TpGuideTool* shownGuide() {
    return dynamic_cast<TpGuideTool*>(TpSnapTool::activeSnapTool());
}

TpSymmetryTool* symmetryTool() {
    // Tested first so that a question about symmetry does not reach `instance()` before there is a
    // tool manager.
    if (!TpSketchToolManager::exists())
        return nullptr;
    return dynamic_cast<TpSymmetryTool*>(
        TpSketchToolManager::instance().findTool(TpSymmetryTool::kId));
}

// The tool can be found while its guide is inactive; this form answers only for an active one,
// which is what pen, refresh and navigation calls need.
TpSymmetryTool* shownSymmetry() {
    TpSymmetryTool* tool = symmetryTool();
    return tool && tool->isActive() ? tool : nullptr;
}

} // namespace

void installGuideHooks() {
    registerGuideTools();
    setGuideDisplayFactorSource(&isHighResolutionDisplay);
    TpToolServices& services = toolServices();
    services.activeSnapTool = []() -> ktTool* {
        // Null as well when the active snap tool is not also a `ktTool`.
        return dynamic_cast<ktTool*>(TpSnapTool::activeSnapTool());
    };
    services.snapStrokePoint = [](float& x, float& y) {
        // The point is changed in place; without a guide `x` and `y` keep their values.
        if (TpSnapTool* guide = TpSnapTool::activeSnapTool())
            guide->snapPoint(x, y);
    };
    services.guideStrokeSettings = [](int32_t& kind, void*& curve) {
        TpSnapTool* guide = TpSnapTool::activeSnapTool();
        // False leaves `kind` and `curve` unwritten, so the caller may use them only after true.
        if (!guide)
            return false;
        kind = guide->interpolationKind();
        curve = guide->guideCurve();
        return true;
    };
    TpPenReceivers& receivers = penReceivers();
    receivers.snapGuideDown = [](const TpPenEvent& event) {
        TpSnapTool* guide = TpSnapTool::activeSnapTool();
        // The guide's own answer is handed back, and false stands for no guide.
        return guide && guide->penDown(event);
    };
    receivers.snapGuideDrag = [](const TpPenEvent& event) {
        TpSnapTool* guide = TpSnapTool::activeSnapTool();
        return guide && guide->penDrag(event);
    };
    receivers.symmetryDown = [](const TpPenEvent& event) {
        TpSymmetryTool* symmetry = shownSymmetry();
        return symmetry && symmetry->penDown(event);
    };
    receivers.symmetryDrag = [](const TpPenEvent& event) {
        TpSymmetryTool* symmetry = shownSymmetry();
        return symmetry && symmetry->penDrag(event);
    };
    TpMenuCommandHooks& menu = TpSketchMenuCommands::hooks();
    menu.isSymmetryToolActive = [] { return shownSymmetry() != nullptr; };
    menu.refreshSymmetryTool = [] {
        if (TpSymmetryTool* symmetry = shownSymmetry())
            symmetry->refresh(true);
    };
    menu.activateSymmetryTool = [] {
        // A flag switched off while the guide is hidden leaves it hidden.
        if (!symmetryMirrorX && !symmetryMirrorY)
            return;
        // Uses `symmetryTool()` and not `shownSymmetry()`, which would be null for just the
        // inactive tool that is to be activated.
        if (TpSymmetryTool* symmetry = symmetryTool())
            (void)symmetry->activate();
    };
    TpCanvasHooks& canvas = canvasHooks();
    // Start and end each look the guides up again, so one closed during navigation is simply not
    // found at the end.
    canvas.navigationStarted = [] {
        if (TpGuideTool* guide = shownGuide())
            guide->setReadoutVisible(false);
        if (TpSymmetryTool* symmetry = shownSymmetry())
            symmetry->setAxesVisible(false);
    };
    canvas.navigationEnded = [] {
        if (TpGuideTool* guide = shownGuide()) {
            // The read-out is renewed while still hidden, so it does not reappear with the text
            // from before the view moved.
            guide->updateReadout();
            guide->setReadoutVisible(true);
        }
        if (TpSymmetryTool* symmetry = shownSymmetry()) {
            symmetry->refresh(true);
            symmetry->setAxesVisible(true);
        }
    };
}
