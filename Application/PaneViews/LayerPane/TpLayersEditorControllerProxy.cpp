/*
 * Passes the layers editor's hooks on to the layer pane. Each hook except the cursor one looks the
 * controller up again and, when there is none, does nothing or answers false, so no pointer to it
 * is kept here. A layer change is bracketed: willChangeLayers commits the selection first, and
 * didChangeLayers then points the selection tool at the layer that has become current.
 */
#include "Application/PaneViews/LayerPane/TpLayersEditorControllerProxy.h"

#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Components/Base/Utility/ktLinearVector.h"

TpLayersEditorControllerProxy::TpLayersEditorControllerProxy() = default;

TpLayersEditorControllerProxy::~TpLayersEditorControllerProxy() = default;

void TpLayersEditorControllerProxy::onPreferencesReset(int32_t) {
    if (TpLayerPaneController* controller = existingLayerPaneController())
        controller->applyVisibilityPreference();
}

bool TpLayersEditorControllerProxy::rowScreenPosition(int32_t position, int& x, int& y) {
    TpLayerPaneController* controller = existingLayerPaneController();
    if (!controller || !controller->pane()->rowScreenPosition(position, x, y))
        return false;
    ktLinear::Point2d point{double(x), double(y)};
    // x and y are replaced only when the conversion succeeds; otherwise they keep the pane's own
    // values. The fraction is cut off, so 12.9 becomes 12.
    if (controller->pane()->toScreen(point)) {
        x = int(point.x);
        y = int(point.y);
    }
    return true;
}

bool TpLayersEditorControllerProxy::isVisible() {
    TpLayerPaneController* controller = existingLayerPaneController();
    return controller && controller->isVisible();
}

void TpLayersEditorControllerProxy::refresh(bool, bool) {
    if (TpLayerPaneController* controller = existingLayerPaneController())
        controller->showLayer(false);
}

void TpLayersEditorControllerProxy::updateCursor() {
    // The hook may be unset, and it needs no controller.
    if (layerPaneHooks().updateToolCursor)
        layerPaneHooks().updateToolCursor();
}

void TpLayersEditorControllerProxy::willChangeLayers() {
    if (TpLayerPaneController* controller = existingLayerPaneController())
        controller->commitSelection();
}

void TpLayersEditorControllerProxy::didChangeLayers() {
    if (TpLayerPaneController* controller = existingLayerPaneController())
        controller->updateSelectionTool(controller->currentLayerIndex(), false);
}
