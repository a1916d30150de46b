/*
 * Passes three layout switches to the main window through hooks and then asks for a repaint, so
 * that the repaint follows the new layout.
 */
#include "Application/Actions/TpNubAction.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpActionParameters.h"

using namespace TpActionParameters;

TpNubAction::TpNubAction() = default;
TpNubAction::TpNubAction(bool nub, bool fullScreen, bool leftHanded)
    : isNub(nub), isFullScreen(fullScreen), isLeftHanded(leftHanded) {}
TpNubAction::~TpNubAction() = default;

bool TpNubAction::perform() {
    const TpActionHooks& hooks = actionHooks();
    // No view counts as success, so a caller gets true although nothing was changed. The two hooks
    // below are optional as well, and a missing one is skipped.
    if (!hooks.hasViewController || !hooks.hasViewController())
        return true;
    if (hooks.setLagoonLayout)
        hooks.setLagoonLayout(isNub, isFullScreen, isLeftHanded);
    if (hooks.redrawView)
        hooks.redrawView();
    return true;
}

// The three switches are written as they stand, whether or not perform has run. setParameters
// reads the same keys, so a renamed key must change in both.
ktDictionary* TpNubAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeBool(*parameters, u"isNub", isNub);
    writeBool(*parameters, u"isFullScreen", isFullScreen);
    writeBool(*parameters, u"isLeftHanded", isLeftHanded);
    return parameters;
}

void TpNubAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    (void)readBool(*parameters, u"isNub", isNub);
    (void)readBool(*parameters, u"isFullScreen", isFullScreen);
    (void)readBool(*parameters, u"isLeftHanded", isLeftHanded);
}
