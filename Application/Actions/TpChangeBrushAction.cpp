/*
 * Selects a brush through the application hooks and then has the brush views catch up. Every hook
 * is optional and tested before its call, so a missing one skips just its own step.
 */
#include "Application/Actions/TpChangeBrushAction.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpActionParameters.h"

using namespace TpActionParameters;

TpChangeBrushAction::TpChangeBrushAction() = default;
TpChangeBrushAction::TpChangeBrushAction(uint32_t type) : brushType(type) {}
TpChangeBrushAction::~TpChangeBrushAction() = default;

bool TpChangeBrushAction::perform() {
    const TpActionHooks& hooks = actionHooks();
    // Refused before anything is changed; the result is false even when no warning hook is set.
    if (hooks.isBrushInputSuspended && hooks.isBrushInputSuspended()) {
        if (hooks.showCaptureModeWarning)
            hooks.showCaptureModeWarning();
        return false;
    }
    // Selection comes first so that the refreshes below run after the new brush has been chosen.
    if (hooks.selectBrush)
        hooks.selectBrush(brushType);
    if (hooks.isPaneUIEnabled && hooks.isPaneUIEnabled() && hooks.showBrushPane)
        hooks.showBrushPane(false, false);
    if (hooks.isPaletteUIEnabled && hooks.isPaletteUIEnabled() && hooks.refreshBrushPalette)
        hooks.refreshBrushPalette();
    if (hooks.refreshBrushEditor)
        hooks.refreshBrushEditor();
    if (hooks.refreshPenPressureDialog)
        hooks.refreshPenPressureDialog();
    return true;
}

ktDictionary* TpChangeBrushAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeUnsigned(*parameters, u"brushType", brushType);
    return parameters;
}

void TpChangeBrushAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    (void)readUnsigned(*parameters, u"brushType", brushType);
}
