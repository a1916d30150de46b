/*
 * Connects the tool pane with the tools, the menu commands, the layer pane's refresh and the
 * editor window registry by filling their hook tables. Queries and button updates use the existing
 * controller and do nothing if there is none, while the show and hide requests go through
 * getToolPaneController(). Two overlays share one function that decides at which canvas edge their
 * label sits.
 */
#include "Application/Shell/Program/TpToolPaneSetup.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Dialogs/TpSteadyStrokeController.h"
#include "Application/Document/TpSketchWindowController.h"
#include "Application/Document/TpSketchMenuCommands.h"
#include "Application/Overlays/Lagoon/TpCanvasMessage.h"
#include "Application/Overlays/MarkingMenu/TpMM.h"
#include "Application/PaneViews/LayerPane/TpLayersEditorController.h"
#include "Application/PaneViews/ToolPane/TpToolPaneController.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Shell/TpPaintHostCallbacks.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Platform/Window/Windows.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIWindow.h"

#include <cmath>

namespace {

bool toolPaneShown() {
    TpToolPaneController* controller = existingToolPaneController();
    return controller && controller->isVisible();
}

// The canvas's value bubble sits near the canvas's upper edge, and near
// its lower edge instead while the tool pane is shown with its top in the
// lower half of the main window.
bool bubbleNearBottom() {
    // A missing or hidden pane, or a window whose rectangle cannot be read, gives false, which
    // keeps the bubble at the upper edge.
    TpToolPaneController* controller = existingToolPaneController();
    if (!controller || !controller->isVisible())
        return false;
    ktUI::Window* pane = controller->window();
    HWND host = mainWindowHandle();
    RECT hostRect{};
    if (!pane || !host || !GetWindowRect(host, &hostRect))
        return false;
    ktUI::Rectangle paneFrame;
    pane->frame(paneFrame);
    const double hostHeight = double(hostRect.bottom - hostRect.top);
    // Screen y grows downwards. For a main window from 100 to 900 the middle is 500: a pane top at
    // 620 gives true, while one at 500 gives false because the comparison is strict. A top at
    // 500.4 is rounded to 500 and also gives false.
    return double(hostRect.top) + hostHeight / 2 < std::round(paneFrame.y());
}

} // namespace

void installToolPane() {
    TpCanvasMessage::placeNearBottom = &bubbleNearBottom;
    TpLayersEditorController::opacityLabelNearBottom = &bubbleNearBottom;
    TpToolPaneHooks& pane = toolPaneHooks();
    pane.executeCommand = &TpMM::executeCommandOfTool;
    pane.symmetryX = &TpSketchMenuCommands::isSymmetryXOn;
    pane.symmetryY = &TpSketchMenuCommands::isSymmetryYOn;
    pane.showSteadyStrokeDialog = [] {
        showSteadyStrokeDialog(TpSketchWindowController::current());
    };

    // A new or opened document makes a stack, whose layers-changed report
    // is the moment to follow that document's undo state.
    static void (*const previousRefresh)() = paintHostHooks().refreshLayerPane;
    // Runs the callback found at installation first, then adds the undo connection, so the layer
    // pane's own refresh is not lost. The earlier pointer is static, which lets a lambda without
    // captures use it and still convert to a function pointer. It is also set only once, so a
    // repeated installation would not make the new callback call itself.
    paintHostHooks().refreshLayerPane = [] {
        if (previousRefresh)
            previousRefresh();
        if (TpToolPaneController* controller = existingToolPaneController();
            controller && controller->isVisible())
            controller->connectUndoState();
    };

    TpToolServices& services = toolServices();
    services.syncToolPaneButton = [](int32_t toolId, bool on) {
        if (TpToolPaneController* controller = existingToolPaneController())
            controller->syncToolButton(toolId, on);
    };
    // Copies the function assigned just above, so this line has to stay after that assignment.
    services.highlightToolPaneButton = services.syncToolPaneButton;

    const auto showOrHideToolPane = [](bool show) {
        if (show)
            (void)getToolPaneController()->show();
        else
            getToolPaneController()->hide();
    };
    registerEditorWindow(TpEditorWindow::ToolPane, {&toolPaneShown, showOrHideToolPane});

    // The whole set is read, one entry changed and the set written back, so that the entries for
    // the other dialogs survive.
    TpModelessDialogManager::DialogShows shows = TpModelessDialogManager::dialogShows();
    shows.toolPane = [] { (void)getToolPaneController()->show(); };
    TpModelessDialogManager::setDialogShows(shows);
}
