#include "Application/Shell/Program/TpBrushPaneSetup.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Overlays/MarkingMenu/TpMMHooks.h"
#include "Application/PaneViews/BrushPane/TpBrushPane.h"
#include "Application/PaneViews/BrushPane/TpBrushPaneController.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

namespace {

/// The pane exists once something asked for it; a brush changed before
/// that has nothing to refresh.
bool brushPaneMade() {
    return getPaneManager()->paneAt(TpPaneMgr::BrushPane) != nullptr;
}

bool brushPaneShown() {
    return brushPaneMade() && getBrushPaneController().isVisible();
}

/// A brush change refreshes the pane where it shows; a request to attach it
/// shows it.
void showOrRefreshBrushPane(bool attachToSketchWindow, bool /*keepEditor*/) {
    if (attachToSketchWindow) {
        (void)getBrushPaneController().show();
        // The brush editor went or came: the pane's toggle follows.
        if (TpBrushPane* pane = getBrushPaneController().pane())
            pane->refreshPropertiesToggle();
        return;
    }
    if (brushPaneShown())
        getBrushPaneController().followCurrentBrush();
}

/// The views told of a colour change before the brush pane was.
void (*gViewColorBeforeBrushPane)(TpColorView, const ktColor&, const void*) = nullptr;

/// The preview's sample stroke is painted in the current colour.
void brushPaneViewColor(TpColorView view, const ktColor& color, const void* source) {
    if (view == TpColorView::BrushPane && brushPaneMade())
        getBrushPaneController().setColor();
    if (gViewColorBeforeBrushPane)
        gViewColorBeforeBrushPane(view, color, source);
}

} // namespace

void installBrushPane() {
    if (!TpModelessDialogManager::isPaneUIEnabled())
        return;
    TpModelessDialogManager::DialogShows shows = TpModelessDialogManager::dialogShows();
    shows.brushPane = [] { (void)getBrushPaneController().show(); };
    TpModelessDialogManager::setDialogShows(shows);

    TpActionHooks& hooks = actionHooks();
    hooks.showBrushPane = &showOrRefreshBrushPane;
    const auto showOrHideBrushPane = [](bool show) {
        if (show)
            (void)getBrushPaneController().show();
        else if (brushPaneMade())
            getBrushPaneController().hide();
    };
    registerEditorWindow(TpEditorWindow::BrushPane, {&brushPaneShown, showOrHideBrushPane});
    markingMenuHooks().showBrushPane = [] { (void)getBrushPaneController().show(); };
    if (hooks.setViewColor != &brushPaneViewColor) {
        gViewColorBeforeBrushPane = hooks.setViewColor;
        hooks.setViewColor = &brushPaneViewColor;
    }
    // Window > Default Layout: every pane and window goes back to its
    // default place and visibility.
    sketchWindowHooks().resetLayout = [] { notifyPreferenceReset(16); };
}
