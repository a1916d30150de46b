/*
 * Keeps a pointer to the stored preference, so setShowIntro writes straight into it.
 */
#include "Application/Dialogs/TpLayersIntroController.h"

#include "Components/Base/Values/ktUserPreference.h"

TpLayersIntroController::TpLayersIntroController()
    : showIntro_(&userPreferenceBool(u"Display Layers Introduction", true)) {}

TpLayersIntroController::~TpLayersIntroController() = default;

void TpLayersIntroController::setShowIntro(bool show) {
    if (show != *showIntro_)
        introChanged_ = true;
    *showIntro_ = show;
}

bool TpLayersIntroController::showOnPaneOpening() {
    if (!introChanged_)
        return false;
    // Cleared before the enabled test, so an opening with the introduction turned off uses up the
    // flag as well.
    introChanged_ = false;
    if (!isIntroEnabled())
        return false;
    show();
    return true;
}
