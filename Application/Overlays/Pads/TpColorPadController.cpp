/*
 * Carries colours between the pad and the application's actions, marking the pad's own changes
 * with its address.
 */
#include "Application/Overlays/Pads/TpColorPadController.h"

#include "Application/Actions/TpChangeColorAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Overlays/Pads/TpColorPad.h"
#include "Application/Tools/TpSketchToolManager.h"

namespace {

constexpr int kEyeDropperTool = 9;

} // namespace

TpColorPadController* getColorPadController() {
    static TpColorPadController controller;
    return &controller;
}

void TpColorPadController::setColor(const ktColor& color, const void* source) {
    if (source == this)
        return;
    TpColorPad::instance().setColor(color);
}

void TpColorPadController::setColorFromAnywhere(const ktColor& color) {
    TpColorPad::instance().setColor(color);
}

void TpColorPadController::onClick(TpView* view) {
    (void)view;
    // The palette is put away before the eye dropper becomes the current tool.
    TpColorPad::instance().onPaletteClosed();
    TpSketchToolManager::instance().setCurrentTool(kEyeDropperTool);
}

void TpColorPadController::onPadColorChanged(const ktColor& color) {
    // `this` is the source that `setColor` compares, which keeps the pad's own pick from being set
    // on it again.
    ktActionManager::instance().perform(new TpChangeColorAction(color, this), true);
}
