/*
 * Optionally switches back to the previous brush, then refreshes whichever brush views have a hook
 * installed. The switch comes first so that the views are refreshed with the new brush already
 * selected. Palette and pane are tested separately, so either, both or neither may be refreshed.
 */
#include "Application/Actions/TpLastBrushAction.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpActionParameters.h"

using namespace TpActionParameters;

TpLastBrushAction::TpLastBrushAction() = default;
TpLastBrushAction::TpLastBrushAction(bool toggle) : toggleBrush(toggle) {}
TpLastBrushAction::~TpLastBrushAction() = default;

bool TpLastBrushAction::perform() {
    const TpActionHooks& hooks = actionHooks();
    if (toggleBrush) {
        // A missing hook counts as "not a brush". Returning here skips the refreshes too, while
        // without toggleBrush this test is not made at all.
        if (!hooks.isBrushToolABrush || !hooks.isBrushToolABrush())
            return false;
        // Without this hook no brush is switched, yet the views are still refreshed and the result
        // is true.
        if (hooks.selectLastBrush)
            hooks.selectLastBrush();
    }
    if (hooks.refreshBrushEditor)
        hooks.refreshBrushEditor();
    if (hooks.isPaletteUIEnabled && hooks.isPaletteUIEnabled() && hooks.refreshBrushPalette)
        hooks.refreshBrushPalette();
    if (hooks.isPaneUIEnabled && hooks.isPaneUIEnabled() && hooks.showBrushPane)
        hooks.showBrushPane(false, false);
    if (hooks.refreshPenPressureDialog)
        hooks.refreshPenPressureDialog();
    return true;
}

ktDictionary* TpLastBrushAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeBool(*parameters, u"toggleBrush", toggleBrush);
    return parameters;
}

void TpLastBrushAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    (void)readBool(*parameters, u"toggleBrush", toggleBrush);
}
