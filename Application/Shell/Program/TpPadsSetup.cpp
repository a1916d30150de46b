/*
 * Routes pen events, hotkey steps, colour changes, window commands and view resizes to the colour
 * pad and the brush resize pad. Most hooks fetch their pad through a helper that answers null
 * unless both the pad and a current view controller exist, so an event that comes too early is
 * simply not taken. The first resize with a view controller sets up both pads and subscribes them
 * to view changes; later resizes only keep the shown ones on the canvas. Colour changes pass
 * through a small chain that keeps those for the colour pad and forwards the rest.
 */
#include "Application/Shell/Program/TpPadsSetup.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Overlays/Pads/TpBrushResizePad.h"
#include "Application/Overlays/Pads/TpColorPad.h"
#include "Application/Overlays/Pads/TpColorPadController.h"
#include "Application/Shell/Program/TpLagoonSetup.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/Utility/ktRTBFunction.h"

namespace {

using ViewColor = void (*)(TpColorView view, const ktColor& color, const void* source);
// The colour hook that was in place before installPads took it over. Null means there was none,
// and colours for other views are then dropped.
ViewColor gOtherViewColor = nullptr;

// The pad exists and is reachable: made, and the view controller current.
TpColorPad* liveColorPad() {
    TpColorPad* pad = TpColorPad::existing();
    return pad && TpSketchViewController::current() ? pad : nullptr;
}

// A colour meant for the pad stops here even when there is no pad yet; restoreColorPadOnce later
// gives the pad the view controller's colour. Any other view's colour goes on to the earlier hook
// with its source unchanged.
void tellViewColor(TpColorView view, const ktColor& color, const void* source) {
    if (view == TpColorView::ColorPad) {
        if (TpColorPad::existing())
            getColorPadController()->setColor(color, source);
        return;
    }
    if (gOtherViewColor)
        gOtherViewColor(view, color, source);
}

void followCanvasView() {
    TpColorPad* pad = liveColorPad();
    // Only a shown pad that is not drawn within the canvas view needs refreshing here. The colour
    // pad composes its images again before it updates, while the brush pad just updates.
    if (pad && pad->isShown() && !pad->drawnInCanvasView()) {
        pad->composeImages(pad->state());
        pad->update();
    }
    TpBrushResizePad* brushPad = TpBrushResizePad::existing();
    if (brushPad && brushPad->isShown() && !brushPad->drawnInCanvasView())
        brushPad->update();
}

// Once the first canvas view has its size: the pad joins the controller
// and shows as the preference says.
void restoreColorPadOnce() {
    // The flag is set only once a view controller is there, so calls that come too early leave the
    // work for a later resize.
    static bool restored = false;
    if (restored || !TpSketchViewController::current())
        return;
    restored = true;
    TpSketchToolManager& tools = TpSketchViewController::current()->toolManager();
    // The flag above also keeps this to one connection; connecting at every resize would run
    // followCanvasView several times for each change.
    tools.viewChanged.connectFunction(new ktRTB::FunctionVoidGlobal(&followCanvasView));
    TpColorPad& pad = TpColorPad::instance();
    // The colour is set before the state is restored, so a pad that becomes shown by the restoring
    // already has the current colour.
    pad.setColor(TpSketchViewController::current()->lagoonColor());
    pad.restoreState();
    TpBrushResizePad::instance().syncVisibility();
}

TpBrushResizePad* liveBrushPad() {
    TpBrushResizePad* pad = TpBrushResizePad::existing();
    return pad && TpSketchViewController::current() ? pad : nullptr;
}

} // namespace

void installPads() {
    TpPenReceivers& receivers = penReceivers();
    // False means the press was not taken, which is also the answer while there is no live pad.
    // The drag and release hooks follow the same rule.
    receivers.colorPadDown = [](const TpPenEvent& event) {
        TpColorPad* pad = liveColorPad();
        return pad && pad->onPenDown(event);
    };
    receivers.colorPadDrag = [](const TpPenEvent& event) {
        TpColorPad* pad = liveColorPad();
        return pad && pad->onPenDrag(event);
    };
    receivers.colorPadUp = [](const TpPenEvent& event) {
        TpColorPad* pad = liveColorPad();
        return pad && pad->onPenUp(event);
    };

    receivers.padCovers = [](const TpPenEvent& event) {
        // A pad counts as covering the point only while it is enabled. The services' contains
        // hooks further down test the point alone.
        TpColorPad* colorPad = liveColorPad();
        TpBrushResizePad* brushPad = liveBrushPad();
        return (colorPad && colorPad->isEnabled() && colorPad->containsPoint(event)) ||
               (brushPad && brushPad->isEnabled() && brushPad->containsPoint(event));
    };
    receivers.brushPadDown = [](const TpPenEvent& event) {
        TpBrushResizePad* pad = liveBrushPad();
        return pad && pad->onPenDown(event);
    };
    receivers.brushPadDrag = [](const TpPenEvent& event) {
        TpBrushResizePad* pad = liveBrushPad();
        return pad && pad->onPenDrag(event);
    };
    receivers.brushPadUp = [](const TpPenEvent& event) {
        TpBrushResizePad* pad = liveBrushPad();
        return pad && pad->onPenUp(event);
    };

    TpToolServices& services = toolServices();
    // The number passed in is ignored. Arming starts the pad's hotkey mode and disarming ends it;
    // dimming and restoring are separate calls for the adjustment steps.
    services.armBrushPad = [](int32_t) {
        if (TpBrushResizePad* pad = liveBrushPad())
            pad->beginHotkeyMode();
    };
    services.dimBrushPad = [] {
        if (TpBrushResizePad* pad = liveBrushPad())
            pad->dimForStep();
    };
    services.restoreBrushPad = [] {
        if (TpBrushResizePad* pad = liveBrushPad())
            pad->restoreAfterAdjust();
    };
    services.disarmBrushPad = [] {
        if (TpBrushResizePad* pad = liveBrushPad())
            pad->endHotkeyMode();
    };
    services.enableColorPad = [](bool on) {
        if (TpColorPad* pad = liveColorPad())
            (void)pad->setEnabled(on);
    };
    services.colorPadHover = [](const TpPenEvent& event) {
        TpColorPad* pad = liveColorPad();
        return pad && pad->onHover(event);
    };
    services.colorPadDrag = [](const TpPenEvent& event) {
        if (TpColorPad* pad = liveColorPad())
            (void)pad->onPenDrag(event);
    };
    services.colorPadContains = [](const TpPenEvent& event) {
        TpColorPad* pad = liveColorPad();
        return pad && pad->containsPoint(event);
    };
    services.brushPadContains = [](const TpPenEvent& event) {
        TpBrushResizePad* pad = liveBrushPad();
        return pad && pad->containsPoint(event);
    };

    TpActionHooks& actions = actionHooks();
    // A second installation must not save tellViewColor as the earlier hook, or it would call
    // itself without end for any view but the pad's.
    if (actions.setViewColor != &tellViewColor) {
        gOtherViewColor = actions.setViewColor;
        actions.setViewColor = &tellViewColor;
    }

    TpSketchWindowHooks& window = sketchWindowHooks();
    window.toggleColorPuck = [] {
        // The toggle uses instance() rather than existing(), so it doesn't depend on the pad
        // having been made, but it still needs a current view controller.
        if (TpSketchViewController::current())
            TpColorPad::instance().toggleShown();
    };
    window.toggleBrushPuck = [] {
        if (TpSketchViewController::current())
            TpBrushResizePad::instance().toggleShown();
    };
    window.isBrushPuckShown = [] {
        TpBrushResizePad* pad = liveBrushPad();
        return pad && pad->isShown();
    };
    window.isColorPuckShown = [] {
        TpColorPad* pad = liveColorPad();
        return pad && pad->isShown();
    };

    // The order matters: the lagoon takes the new size first, then the pads are restored if that
    // is still to be done, and only then are shown pads kept on the canvas. A pad that has just
    // been restored as shown is therefore covered in the same call.
    canvasHooks().viewResized = [](int32_t, int32_t) {
        lagoonFollowsViewSize();
        restoreColorPadOnce();
        TpColorPad* pad = liveColorPad();
        if (pad && pad->isShown())
            (void)pad->keepOnCanvas();
        TpBrushResizePad* brushPad = liveBrushPad();
        if (brushPad && brushPad->isShown())
            (void)brushPad->keepOnCanvas();
    };
}
