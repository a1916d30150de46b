/*
 * Refreshes the layer views whose interface is enabled and whose hook is installed.
 */
#include "Application/Actions/TpLayerInterface.h"

#include "Application/Actions/TpActionHooks.h"

void refreshLayerInterface() {
    const TpActionHooks& hooks = actionHooks();
    if (hooks.isPaletteUIEnabled && hooks.isPaletteUIEnabled() && hooks.refreshLayersEditor)
        hooks.refreshLayersEditor();
    if (hooks.isPaneUIEnabled && hooks.isPaneUIEnabled() && hooks.refreshLayerPane)
        hooks.refreshLayerPane();
    // This stands outside both interface tests, so the document is marked modified even when
    // neither view is shown.
    if (hooks.setDocumentModified)
        hooks.setDocumentModified(true);
}
