// The command table of the one-shot hotkeys. The view turns, layer and
// panel changes reach what the view and the panes installed; the catalogue
// commands go through the command entry, so a key, the menu and a marking
// menu do the same thing.
#include "Application/Tools/TpHotkeyHandler.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpActualSizeAction.h"
#include "Application/Actions/TpLayerKeyActions.h"
#include "Application/Actions/TpNubAction.h"
#include "Application/Actions/TpZoomToFitAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

namespace {

// Catalogue ids of the commands the keys stand for.
constexpr int32_t kLassoCommand = 503;
constexpr int32_t kSwapBrushesCommand = 505;
constexpr int32_t kSelectCommand = 506;
constexpr int32_t kCropCommand = 540;
constexpr int32_t kNextImageCommand = 585;
constexpr int32_t kPreviousImageCommand = 587;
constexpr int32_t kRulerCommand = 604;
constexpr int32_t kEllipseCommand = 605;
constexpr int32_t kSymmetryXCommand = 606;
constexpr int32_t kSymmetryYCommand = 607;
constexpr int32_t kFrenchCurveCommand = 637;

void executeCatalogueCommand(int32_t commandId) {
    if (toolServices().executeCommand)
        toolServices().executeCommand(commandId);
}

void turnView(float degrees) {
    if (toolServices().rotateView)
        toolServices().rotateView(degrees);
}

void performNub(bool invertNub, bool invertFullScreen) {
    bool nub = false, fullScreen = false, leftHanded = false;
    const TpActionHooks& hooks = actionHooks();
    if (!hooks.lagoonLayout || !hooks.lagoonLayout(nub, fullScreen, leftHanded))
        return;
    ktActionManager::instance().perform(new TpNubAction(invertNub ? !nub : nub,
                                                        invertFullScreen ? !fullScreen : fullScreen,
                                                        leftHanded),
                                        true);
}

void selectNeighbourLayer(bool above) {
    if (toolServices().selectNeighbourLayer)
        toolServices().selectNeighbourLayer(above);
}

// Page Up and Page Down leaf through the images of the folder; which way
// Page Up goes is the document's preference.
void leafImages(bool pageUp) {
    bool pageUpIsPrevious = false;
    bool (*preference)(bool&) = toolServices().documentPageUpIsPrevious;
    if (!preference || !preference(pageUpIsPrevious))
        return; // no document
    executeCatalogueCommand(pageUp == pageUpIsPrevious ? kPreviousImageCommand : kNextImageCommand);
}

} // namespace

void TpHotkeyHandler::runCommand(int32_t type) {
    TpSketchToolManager* manager = tools();
    const TpToolServices& services = toolServices();
    switch (type) {
    case 16:
        turnView(10.0f);
        break;
    case 17:
        turnView(-10.0f);
        break;
    case 18:
        turnView(-5.0f);
        break;
    case 19:
        turnView(5.0f);
        break;
    case 20:
    case 21:
        if (services.stepBrushSize)
            services.stepBrushSize(type == 21);
        break;
    case 22:
    case 23:
        if (manager)
            manager->commitPendingEdits();
        selectNeighbourLayer(type == 23);
        break;
    case 24:
        executeCatalogueCommand(kLassoCommand);
        break;
    // Fit to View and Actual Size perform the actions their catalogue
    // commands stand for: the command entry runs only the tool commands.
    case 25:
        ktActionManager::instance().perform(new TpZoomToFitAction, true);
        break;
    case 26:
        ktActionManager::instance().perform(new TpActualSizeAction, true);
        break;
    case 27:
        performNub(true, false);
        break;
    case 28:
        performNub(false, true);
        break;
    case 30:
        if (manager) {
            manager->commitPendingEdits();
            manager->selectBrushForNewLayer();
        }
        // Through the action, so that a recording holds the layer too.
        ktActionManager::instance().perform(new TpNewLayerAction, true);
        if (toolServices().showFirstLayerRow)
            toolServices().showFirstLayerRow();
        break;
    case 31:
        if (manager)
            manager->commitPendingEdits();
        ktActionManager::instance().perform(new TpMergeLayerDownAction, true);
        break;
    case 33:
    case 34:
        leafImages(type == 33);
        break;
    case 35:
        if (services.toggleFloatingPanels)
            services.toggleFloatingPanels();
        break;
    case 36:
        executeCatalogueCommand(kRulerCommand);
        break;
    case 37:
        executeCatalogueCommand(kFrenchCurveCommand);
        break;
    case 38:
        executeCatalogueCommand(kEllipseCommand);
        break;
    case 39:
        executeCatalogueCommand(kSymmetryXCommand);
        break;
    case 40:
        executeCatalogueCommand(kSymmetryYCommand);
        break;
    case 41:
        executeCatalogueCommand(kCropCommand);
        break;
    case 42:
        if (manager) {
            manager->closeSnapGuide();
            manager->commitPendingEdits();
        }
        break;
    case 44:
        executeCatalogueCommand(kSwapBrushesCommand);
        if (manager)
            manager->refreshHover();
        break;
    case 45:
        executeCatalogueCommand(kSelectCommand);
        break;
    default:
        break;
    }
}
