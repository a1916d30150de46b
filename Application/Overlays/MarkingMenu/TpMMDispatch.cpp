// The command dispatcher of the marking-menu tool: command ids become
// actions (performed through the action manager, so recordings keep them),
// tool switches and the main menu's handlers.
#include "Application/Overlays/MarkingMenu/TpMM.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpActualSizeAction.h"
#include "Application/Actions/TpChangeBrushAction.h"
#include "Application/Actions/TpChangeColorAction.h"
#include "Application/Actions/TpDisplayEditorsAction.h"
#include "Application/Actions/TpFileActions.h"
#include "Application/Actions/TpNubAction.h"
#include "Application/Actions/TpRedoAction.h"
#include "Application/Actions/TpToolIds.h"
#include "Application/Actions/TpUndoAction.h"
#include "Application/Actions/TpZoomToFitAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Document/TpSketchMenuCommands.h"
#include "Application/Overlays/MarkingMenu/TpMMCommandCatalogue.h"
#include "Application/Overlays/MarkingMenu/TpMMHooks.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolCommands.h"
#include "Application/Tools/TpToolServices.h"
#include "Application/Tools/ktTool.h"

#include "Components/Base/Utility/ktColor.h"

namespace {

constexpr int32_t kFirstPresetCommand = 10000;

// Callers hand over a freshly allocated action and neither use nor delete it afterwards.
void perform(ktAction* action) {
    ktActionManager::instance().perform(action, true);
}

// An unset hook counts as off, so the pane steps are then skipped.
bool paneInterfaceOn() {
    const TpActionHooks& hooks = actionHooks();
    return hooks.isPaneUIEnabled && hooks.isPaneUIEnabled();
}

// Null both when the hook is unset and when it answers null, so callers need a single test.
TpSketchMenuCommands* menuCommands() {
    return markingMenuHooks().menuCommands ? markingMenuHooks().menuCommands() : nullptr;
}

// The busy flag is cleared on every way out of a command, exceptions
// included, so that one failed command does not silence the rest.
class BusyScope {
public:
    // The flag's old value is not saved, so scopes on one flag must not nest: the inner one would
    // clear it while the outer command still runs. executeCommand tests the flag before making a
    // scope.
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag_;
};

using MenuHandler = void (TpSketchMenuCommands::*)();

// Out of line, so that the optimiser does not look through the handler
// pointer into the handler object.
[[gnu::noinline]] void callMenuHandler(TpSketchMenuCommands& object, MenuHandler handler) {
    (object.*handler)();
}

// Looks the key up in a table of float channels, then in one of byte channels; on false, `colour`
// is left untouched. Key 564, for example, gives red 1, green 0.627451 (160 of 255) and blue 0,
// opaque. Key 559 is absent from the run 556-573 because dispatch opens an editor with it.
bool colourOf(int32_t key, ktColor& colour) {
    struct Entry {
        int32_t key;
        float r, g, b, a;
    };
    static const Entry kFloats[] = {
        {556, 0, 0, 0, 1},          {557, 0, 1, 0, 1},          {558, 1, 0, 0, 1},
        {560, 0, 0, 1, 1},          {561, 1, 0, 1, 1},          {562, 1, 1, 1, 1},
        {563, 1, 1, 0, 1},          {564, 1, 0.627451f, 0, 1},  {565, 0.9f, 0.9f, 0.9f, 1},
        {566, 0.8f, 0.8f, 0.8f, 1}, {567, 0.7f, 0.7f, 0.7f, 1}, {568, 0.6f, 0.6f, 0.6f, 1},
        {569, 0.5f, 0.5f, 0.5f, 1}, {570, 0.4f, 0.4f, 0.4f, 1}, {571, 0.3f, 0.3f, 0.3f, 1},
        {572, 0.2f, 0.2f, 0.2f, 1}, {573, 0.1f, 0.1f, 0.1f, 1}, {584, 0, 0, 0, 0},
    };
    for (const Entry& e : kFloats)
        if (e.key == key) {
            colour = ktColor(e.r, e.g, e.b, e.a);
            return true;
        }
    // The marker colours, given as bytes.
    static const int kBytes[][5] = {
        {629, 166, 188, 64, 255},  {630, 56, 126, 182, 255}, {631, 201, 205, 203, 255},
        {632, 211, 219, 220, 255}, {633, 255, 188, 8, 255},  {634, 231, 94, 90, 255},
        {635, 0, 0, 0, 255},       {636, 98, 102, 104, 255},
    };
    for (const auto& e : kBytes)
        if (e[0] == key) {
            colour.setBytes(e[1], e[2], e[3], e[4]);
            return true;
        }
    return false;
}

// On false the three flags are left untouched, and the key belongs to some other kind of command.
bool lagoonModeOf(int32_t key, bool& isNub, bool& isFullScreen, bool& isLeftHanded) {
    if (key >= 574 && key <= 581) {
        // The offset from 574 is read as three bits: 1 for left-handed, 2 for nub, 4 for full
        // screen. Key 579 gives 5, so left-handed and full screen without the nub; key 574 gives
        // 0, so all three are off.
        const int32_t k = key - 574;
        isLeftHanded = (k & 1) != 0;
        isNub = (k & 2) != 0;
        isFullScreen = (k & 4) != 0;
        return true;
    }
    if (key == 582 || key == 583) {
        // The hand changes; the lagoon's other two flags stay as they are.
        bool nub = false, full = false, left = false;
        if (actionHooks().lagoonLayout)
            (void)actionHooks().lagoonLayout(nub, full, left);
        isNub = nub;
        // The window's own full-screen state wins over the one the lagoon layout reports, which
        // counts only while this hook is unset. With neither hook set, nub and full screen come
        // out false.
        isFullScreen = markingMenuHooks().isFullScreen ? markingMenuHooks().isFullScreen() : full;
        isLeftHanded = key == 582;
        return true;
    }
    return false;
}

} // namespace

// Tells whether pending edits are committed before the command runs. The listed keys and the
// lagoon layouts 574-583 leave them pending; undo (532) and redo (533), for instance, run with the
// edit still open. A new command id commits unless it is added here. Preset commands arrive as key
// 10000 and so commit.
bool TpMM::commitsPendingEdits(int32_t key) {
    switch (key) {
    case 500:
    case 501:
    case 504:
    case 513:
    case 532:
    case 533:
    case 534:
    case 535:
    case 538:
    case 539:
    case 559:
    case 682:
        return false;
    default:
        return !(key >= 574 && key <= 583);
    }
}

// The colour changes first, so that the brush editor and brush pane are refreshed with the new one
// in place. Each hook is optional, but the switch to the brush tool at the end takes place
// regardless.
void TpMM::applyColor(const ktColor& color) {
    perform(new TpChangeColorAction(color, nullptr));
    if (actionHooks().refreshBrushEditor)
        actionHooks().refreshBrushEditor();
    if (paneInterfaceOn() && markingMenuHooks().showBrushPane)
        markingMenuHooks().showBrushPane();
    if (markingMenuHooks().clearColorLibrarySelection)
        markingMenuHooks().clearColorLibrarySelection();
    tools().selectBrushTool();
}

void TpMM::setLagoonMode(bool isNub, bool isFullScreen, bool isLeftHanded) {
    perform(new TpNubAction(isNub, isFullScreen, isLeftHanded));
}

// Entry point for a command id. Ids below 1 are ignored, and so is a command that arrives while
// another is still running, for example one triggered from inside a handler; it is dropped, not
// queued.
void TpMM::executeCommand(int32_t commandId) {
    if (commandId < 1 || busy_)
        return;
    // All preset ids share one key so that a single case can serve them: id 10012 becomes key
    // 10000, while the id itself travels along to name the preset.
    const int32_t key = commandId >= kFirstPresetCommand ? kFirstPresetCommand : commandId;
    // Set before the commit below, so that a command raised by committing is dropped as well.
    const BusyScope busy(busy_);
    if (commitsPendingEdits(key))
        tools().commitPendingEdits(true);
    dispatch(commandId, key);
}

// Tries the key against one group after another and stops at the first match: colours, lagoon
// layouts, tool commands, the switch, default brushes and last the layer pane. An id added to an
// earlier group therefore hides the same id in a later one. `key` selects the command; `id`
// matters only for presets.
void TpMM::dispatch(int32_t id, int32_t key) {
    TpSketchToolManager& m = tools();
    // Switches a guide tool on or off. An active guide is just deactivated; an inactive one first
    // replaces the snap tool that is active, if there is one. A tool id the manager does not know
    // does nothing.
    const auto toggleGuide = [&m](int toolId) {
        ktTool* guide = m.findTool(toolId);
        if (!guide)
            return;
        if (guide->isActive()) {
            (void)guide->deactivate();
        } else {
            // The active snap tool goes before the new guide comes, so that the two are not active
            // together.
            ktTool* shown =
                toolServices().activeSnapTool ? toolServices().activeSnapTool() : nullptr;
            if (shown)
                (void)shown->deactivate();
            (void)guide->activate();
        }
        // The state is asked again instead of assumed, since the result of activate is ignored.
        // Only a guide that is really on suspends the current tool and brings the brush, ready to
        // draw along it.
        if (guide->isActive()) {
            m.suspendCurrentTool();
            m.selectBrushTool();
        }
    };
    // Fetched once, so both helpers below work on the same object throughout this command.
    TpSketchMenuCommands* menu = menuCommands();
    // Some main-menu commands run only once the application runs (its
    // command object exists); the others run through the handlers, which
    // keep no state, at any time.
    const auto withMenu = [menu](MenuHandler handler) {
        if (menu)
            callMenuHandler(*menu, handler);
    };
    static TpSketchMenuCommands stateless;
    const auto always = [menu](MenuHandler handler) {
        callMenuHandler(menu ? *menu : stateless, handler);
    };
    ktColor colour;
    bool isNub = false, isFullScreen = false, isLeftHanded = false;
    if (colourOf(key, colour)) {
        applyColor(colour);
        return;
    }
    if (lagoonModeOf(key, isNub, isFullScreen, isLeftHanded)) {
        setLagoonMode(isNub, isFullScreen, isLeftHanded);
        return;
    }
    // The tool switches, brush swaps, flood fills and shape modes.
    if (applyToolCommand(m, key))
        return;
    switch (key) {
    case 500:
        perform(new TpActualSizeAction);
        return;
    case 501:
        perform(new TpZoomToFitAction);
        return;
    case 504:
        perform(new TpDisplayEditorsAction(1));
        return;
    case 507:
        // The current tool is suspended and the guides are closed before the selection is made;
        // the order matters because both may still be working on the canvas.
        m.suspendCurrentTool();
        m.closeGuides();
        always(&TpSketchMenuCommands::selectAll);
        return;
    case 508:
        always(&TpSketchMenuCommands::deselect);
        return;
    case 513:
        perform(new TpDisplayEditorsAction(2));
        return;
    case 532:
        perform(new TpUndoAction);
        return;
    case 533:
        perform(new TpRedoAction);
        return;
    case 534:
        withMenu(&TpSketchMenuCommands::clear);
        return;
    case 535:
        withMenu(&TpSketchMenuCommands::copy);
        return;
    case 536:
        // Everything is selected first so that the merged copy covers the whole canvas. Nothing
        // here restores the earlier selection.
        always(&TpSketchMenuCommands::selectAll);
        always(&TpSketchMenuCommands::copyMerged);
        return;
    case 537:
        withMenu(&TpSketchMenuCommands::paste);
        return;
    case 538:
        withMenu(&TpSketchMenuCommands::cut);
        return;
    case 539:
        withMenu(&TpSketchMenuCommands::cropToSelection);
        return;
    case 540:
        withMenu(&TpSketchMenuCommands::crop);
        return;
    case 541:
    case 542:
        if (key == 541)
            perform(new TpFileNewAction);
        else
            perform(new TpOpenFileAction);
        // Both New and Open end with the brush as the current tool, unless flood fill is current,
        // which is kept.
        if (!m.isFloodFillCurrent())
            m.setCurrentTool(TpToolId::kBrush);
        return;
    case 543:
        perform(new TpSaveFileAction);
        return;
    case 544:
        always(&TpSketchMenuCommands::addImage);
        return;
    case 545:
        withMenu(&TpSketchMenuCommands::brightnessContrast);
        return;
    case 546:
        withMenu(&TpSketchMenuCommands::hueSaturation);
        return;
    case 547:
        withMenu(&TpSketchMenuCommands::colorBalance);
        return;
    case 548:
        withMenu(&TpSketchMenuCommands::grayscale);
        return;
    case 549:
        withMenu(&TpSketchMenuCommands::invert);
        return;
    case 550:
        always(&TpSketchMenuCommands::rotateCCW);
        return;
    case 551:
        always(&TpSketchMenuCommands::rotateCW);
        return;
    case 552:
        always(&TpSketchMenuCommands::mirrorCanvas);
        return;
    case 553:
        always(&TpSketchMenuCommands::flipCanvasVertically);
        return;
    case 554:
        always(&TpSketchMenuCommands::mirrorLayer);
        return;
    case 555:
        always(&TpSketchMenuCommands::flipLayerVertically);
        return;
    case 559:
    case 622:
        perform(new TpDisplayEditorsAction(5));
        return;
    case 585:
        perform(new TpFileNextAction(1));
        return;
    case 587:
        perform(new TpFilePrevAction(1));
        return;
    case 604:
        toggleGuide(13);
        return;
    case 605:
        toggleGuide(14);
        return;
    case 637:
        toggleGuide(22);
        return;
    case 606:
    case 607:
        always(key == 606 ? &TpSketchMenuCommands::symmetryX : &TpSketchMenuCommands::symmetryY);
        // Tool 15 is examined after the handler has run, so its new state counts: if it is active
        // now, the brush is selected; if it is inactive or missing, the current tool stays.
        if (ktTool* symmetry = m.findTool(15); symmetry && symmetry->isActive())
            m.selectBrushTool();
        return;
    case 682:
        if (markingMenuHooks().showNotificationPane)
            markingMenuHooks().showNotificationPane();
        return;
    case kFirstPresetCommand:
        // Passes `id`, not `key`: the key is 10000 for each preset and would lose which one was
        // meant.
        perform(new TpChangeBrushAction(static_cast<uint32_t>(id)));
        m.setCurrentTool(TpToolId::kBrush);
        return;
    default:
        break;
    }
    int32_t brushIndex = 0;
    // A default brush command has its own id, which the catalogue translates into the brush index
    // the action expects. Ids from 10000 never get this far, so `key` equals `id` here.
    if (TpMMCommandCatalogue::brushIndexForCommand(key, brushIndex)) {
        perform(new TpChangeBrushAction(static_cast<uint32_t>(brushIndex)));
        m.setCurrentTool(TpToolId::kBrush);
    } else if (paneInterfaceOn() && markingMenuHooks().layerPaneCommand) {
        // Last resort for keys nothing above has claimed. Without the pane interface or the hook,
        // the command silently does nothing.
        markingMenuHooks().layerPaneCommand(key);
    }
}
