// The one-shot hotkeys that stand for the main menu's view and layer
// commands. Each reaches the action or paint-core edit the menu item
// names, so a key, the menu and a recording do the same thing.
#include "Application/Tools/TpHotkeyHandler.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpActualSizeAction.h"
#include "Application/Actions/TpLayerInterface.h"
#include "Application/Actions/TpNubAction.h"
#include "Application/Actions/TpZoomToFitAction.h"
#include "Application/Actions/ktActionManager.h"

#include "Components/PaintCore/Manager/PaintManager.h"

namespace {

constexpr int32_t kFitToView = 25;
constexpr int32_t kActualSize = 26;
constexpr int32_t kToggleNub = 27;
constexpr int32_t kToggleFullScreen = 28;
constexpr int32_t kNewLayer = 30;
constexpr int32_t kMergeLayerDown = 31;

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

// The paint core records both edits for undo itself.
void addLayerAboveCurrent() {
    PaintManager& paint = thePaintManager();
    if (!paint.getCurrentStack())
        return;
    paint.flushPendingPaint();
    PaintManager::AddLayerRecord record;
    record.insertPosition = -2;
    if (paint.addLayer(record) >= 0)
        refreshLayerInterface();
}

void mergeCurrentLayerDown() {
    PaintManager& paint = thePaintManager();
    if (!paint.getCurrentStack())
        return;
    paint.flushPendingPaint();
    const int32_t index = paint.getCurrentLayerIndex(PaintManager::kCurrent);
    if (index <= 1)
        return; // nothing below the bottom layer
    paint.mergeLayerDown(paint.getLayerHandle(index, PaintManager::kCurrent));
    refreshLayerInterface();
}

} // namespace

void TpHotkeyHandler::trigger(int32_t id) {
    if (isCanvasBusy())
        return;
    switch (id) {
    case kFitToView:
        ktActionManager::instance().perform(new TpZoomToFitAction, true);
        break;
    case kActualSize:
        ktActionManager::instance().perform(new TpActualSizeAction, true);
        break;
    case kToggleNub:
        performNub(true, false);
        break;
    case kToggleFullScreen:
        performNub(false, true);
        break;
    case kNewLayer:
        addLayerAboveCurrent();
        break;
    case kMergeLayerDown:
        mergeCurrentLayerDown();
        break;
    default:
        break;
    }
}
