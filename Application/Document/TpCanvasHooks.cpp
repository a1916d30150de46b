/*
 * Keeps the canvas's two callback tables and links the paint core to the canvas views.
 */
#include "Application/Document/TpCanvasHooks.h"

#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Shell/TpPaintHostCallbacks.h"

TpPenReceivers& penReceivers() {
    static TpPenReceivers receivers;
    return receivers;
}

TpCanvasHooks& canvasHooks() {
    static TpCanvasHooks hooks;
    return hooks;
}

void installCanvasPaintHostHooks() {
    TpPaintHostHooks& hooks = paintHostHooks();
    hooks.createLayerStackView = &TpLayerStackView::create;
    // The controller is looked up at each call, so installing works before one exists; without one
    // the answer is false.
    hooks.areViewUpdatesHeld = [] {
        const TpSketchViewController* controller = TpSketchViewController::current();
        return controller && controller->areUpdatesHeld();
    };
}
