/*
 * Connects the layer pane to the rest of the program by filling tables of function hooks that
 * actions, painting, the canvas, dialogs and marking menus call. Requests that merely update or
 * query the pane go through the existing controller and do nothing when there is none, while
 * requests to show it or run a command go through the getter. The captureless lambdas hold no
 * state, so each call looks the controller up afresh. Traffic also runs the other way: the pane
 * gets its own hooks for running commands, popping up its marking menus, showing a drag cursor and
 * asking whether view updates are held.
 */
#include "Application/Shell/Program/TpLayerPaneSetup.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Dialogs/Win32/TpWin32LayerTransparencyDialog.h"
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Overlays/MarkingMenu/TpMM.h"
#include "Application/Overlays/MarkingMenu/TpMMHooks.h"
#include "Application/Overlays/MarkingMenu/TpMarkingMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayersEditorControllerProxy.h"
#include "Application/PaneViews/LayerPane/TpLayersEditorOperationAction.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Shell/TpPaintHostCallbacks.h"
#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/UI/Win32/ktUIWinGeometry.h"

namespace {

bool layerPaneShown() {
    // The existing controller may be null, which counts as not shown.
    TpLayerPaneController* controller = existingLayerPaneController();
    return controller && controller->isVisible();
}

void refreshLayerPane() {
    if (TpLayerPaneController* controller = existingLayerPaneController())
        controller->showLayer(false);
}

/// The pane's marking menus: a menu of the catalogue's commands on the
/// given ring items, shown at the screen point until one is picked; a
/// second press at its centre answers that it began a double click.
int32_t runPaneMarkingMenu(const int32_t commands[16], const bool enabled[16], float x, float y,
                           bool showOnClick) {
    // The menu lives only for this call, so nothing carries over from one popup to the next.
    TpMarkingMenu menu(nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int item = 0; item < 16; ++item) {
        // A zero command leaves its ring position unset, so the item keeps its index: with
        // commands {0, 12, 0, ...} only item 1 is filled, and its enabled flag is read from the
        // same index.
        if (commands[item] == 0)
            continue;
        menu.setCommandId(item, commands[item]);
        menu.setItemEnabled(item, enabled[item]);
    }
    const int32_t chosen = menu.markMenu().popup(x, y, showOnClick);
    // A result below 1 means that no command was picked, and only then is the second press looked
    // at, so a real pick is never taken for a double click.
    if (chosen < 1 && menu.markMenu().endedOnSecondPress())
        return TpLayerPaneHooks::kMenuPressedAgain;
    return chosen;
}

} // namespace

void installLayerPane() {
    registerLayerPaneActions();

    TpActionHooks& hooks = actionHooks();
    hooks.blockLayerPaneUpdate = [](bool block, bool refresh) {
        if (TpLayerPaneController* controller = existingLayerPaneController())
            controller->blockUpdate(block, refresh);
    };
    hooks.isLayerPaneShown = &layerPaneShown;
    hooks.refreshLayerPane = &refreshLayerPane;
    hooks.setLayerPaneCurrent = [](int32_t position) {
        if (TpLayerPaneController* controller = existingLayerPaneController())
            controller->selectRow(position);
    };
    // Hiding also goes through the getter here, unlike the update hooks above, which leave a
    // missing controller alone.
    const auto showOrHideLayerPane = [](bool show) {
        if (show)
            (void)getLayerPaneController()->show();
        else
            getLayerPaneController()->hide();
    };
    registerEditorWindow(TpEditorWindow::LayerPane, {&layerPaneShown, showOrHideLayerPane});

    paintHostHooks().refreshLayerPane = &refreshLayerPane;
    canvasHooks().documentReplaced = [] {
        if (TpLayerPaneController* controller = existingLayerPaneController())
            controller->followNewStack();
    };

    // The set of show functions is fetched, changed in one entry and stored again, so entries that
    // other setups have put there survive.
    TpModelessDialogManager::DialogShows shows = TpModelessDialogManager::dialogShows();
    shows.layerPane = [] { (void)getLayerPaneController()->show(); };
    TpModelessDialogManager::setDialogShows(shows);

    markingMenuHooks().layerPaneCommand = [](int32_t command) {
        getLayerPaneController()->executeOperation(command);
    };

    // The opacity slider dialog works through the pane's layers editor.
    layerOpacityHooks().apply = [](float opacity, bool final) {
        if (TpLayerPaneController* controller = existingLayerPaneController())
            controller->editor()->setOpacity(opacity, final);
    };
    layerOpacityHooks().finish = [] {
        if (TpLayerPaneController* controller = existingLayerPaneController()) {
            // The editor is reset before the row is shown again, so the pane is refreshed from the
            // state after the dialog's work.
            controller->editor()->reset();
            controller->showLayer(false);
        }
    };

    TpLayerPaneHooks& pane = layerPaneHooks();
    pane.executeCommand = &TpMM::executeCommandOfTool;
    pane.runMarkingMenu = &runPaneMarkingMenu;
    pane.showDragCursor = [] {
        // Layered panels show the dragged row's picture instead.
        if (ktUI::isLayeredPanel(nullptr))
            return false;
        // The cursor is kept once loaded. A failed load leaves it null, so the next call tries
        // again.
        static HCURSOR drag = nullptr;
        if (!drag)
            if (auto* resources =
                    dynamic_cast<ktWinResourceManager*>(ktResourceManager::instance()))
                drag = resources->loadCursor(u"drag.cur");
        // False tells the pane that no cursor was set, just as for layered panels.
        if (!drag)
            return false;
        SetCursor(drag);
        return true;
    };
    pane.isViewUpdateHeld = [] {
        // The hook is read at each call, not at installation, so it may be filled in later;
        // without it updates count as not held.
        bool (*held)() = paintHostHooks().areViewUpdatesHeld;
        return held && held();
    };
}
