/*
 * Connects the tool pane with the rest of the application through one lazily created controller.
 * Presses arrive in onToolPressed() and leave as command numbers through toolPaneHooks(), while
 * syncToolButton() and the undo functions carry state back to the buttons. busy_ is set while a
 * press is being handled and is passed on when a tool change is shown. The undo history followed
 * is held in undoManager_, which must be disconnected before another one is taken. Moves, shows
 * and hides are written to the preferences.
 */
#include "Application/PaneViews/ToolPane/TpToolPaneController.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpDisplayEditorsAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Application/PaneViews/ToolPane/TpToolButtonTable.h"
#include "Application/PaneViews/ToolPane/TpToolPane.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/Base/Utility/ktUndoManager.h"
#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIRectangle.h"

#include <memory>

namespace {

// Shared by both getters, so existingToolPaneController() can look without creating anything.
std::unique_ptr<TpToolPaneController>& toolControllerHolder() {
    static std::unique_ptr<TpToolPaneController> held;
    return held;
}

void runToolCommand(int32_t command) {
    if (toolPaneHooks().executeCommand)
        toolPaneHooks().executeCommand(command);
}

} // namespace

TpToolPaneHooks& toolPaneHooks() {
    static TpToolPaneHooks hooks;
    return hooks;
}

TpToolPaneController* getToolPaneController() {
    std::unique_ptr<TpToolPaneController>& held = toolControllerHolder();
    // The holder is filled only once the constructor has returned, so code run from the
    // constructor must not call this function, or it would build a second controller.
    if (!held)
        held.reset(new TpToolPaneController);
    return held.get();
}

TpToolPaneController* existingToolPaneController() {
    return toolControllerHolder().get();
}

// Fetching the pane here attaches this controller to it. The reset handler registered next must be
// removed in the destructor, as it holds a raw pointer.
TpToolPaneController::TpToolPaneController() {
    (void)pane();
    addPreferenceResetHandler(this);
}

TpToolPaneController::~TpToolPaneController() {
    removePreferenceResetHandler(this);
}

TpToolPane* TpToolPaneController::pane() {
    TpToolPane* toolPane = getPaneManager()->pane<TpToolPane>(TpPaneMgr::ToolPane);
    // The qualified call compares the attached base pointer itself, without the cast done by
    // TpToolPane::controller().
    if (toolPane->TpPane::controller() != this)
        toolPane->setController(this);
    return toolPane;
}

ktUI::Window* TpToolPaneController::window() {
    return pane();
}

bool TpToolPaneController::show() {
    const bool shown = TpPaneController::show();
    // Dropping the followed manager first makes connectUndoState() connect again instead of
    // returning early. Undo and Redo are then refreshed, which matters because
    // setUndoRedoEnabled() ignores a pane that is not created yet.
    onUndoStateChanged(false);
    connectUndoState();
    TpModelessDialogManager::instance().setToolPaletteVisible(true);
    return shown;
}

void TpToolPaneController::hide() {
    TpPaneController::hide();
    TpModelessDialogManager::instance().setToolPaletteVisible(false);
}

void TpToolPaneController::onCloseRequested() {
    ktActionManager::instance().perform(new TpDisplayEditorsAction(3), true);
}

void TpToolPaneController::onMoved() {
    TpToolPane* toolPane = pane();
    // Moves reported while the pane is being repositioned or before it is created are not stored
    // as its place.
    if (toolPane->isRepositioning() || !toolPane->isCreated())
        return;
    const ktUI::Rectangle g = paneGeometry();
    TpModelessDialogManager& preferences = TpModelessDialogManager::instance();
    preferences.setToolPalettePosition(int32_t(g.x()), int32_t(g.y()));
    ktUI::Factory* factory = ktUI::Factory::instance();
    preferences.setToolPaletteDockPosition(
        factory && factory->mainWindow() ? toolPane->dockSideTo(factory->mainWindow()) : 0);
}

void TpToolPaneController::onPreferencesReset(int32_t kinds) {
    // The kinds are bits, and either of these two is enough: 12 contains 8 and goes on, 4 returns.
    if (!(kinds & (8 | 16)))
        return;
    if (TpModelessDialogManager::instance().isToolPaletteVisible()) {
        resetPanePosition(this, pane(), true);
        (void)show();
    } else {
        hide();
        resetPanePosition(this, pane(), false);
    }
}

// Command buttons run their command whatever their look. Other buttons run it when selected, and a
// tool button that was released falls back to Free: Select runs 506 and then 612 when pressed
// again.
void TpToolPaneController::onToolPressed(int buttonId, bool selected) {
    busy_ = true;
    const TpToolButtonTable& table = getToolButtonTable();
    const int command = table.commandOf(buttonId);
    const int flags = table.flags(buttonId);
    const bool tool = flags & TpToolButtonTable::ToolButtonTool;
    const bool shape = flags & TpToolButtonTable::ToolButtonShapeMode;
    if (flags & TpToolButtonTable::ToolButtonRunsCommand) {
        runToolCommand(command);
    } else if (selected) {
        runToolCommand(command);
        // Free counts as a shape button as well, so its own id is excluded; otherwise pressing it
        // would clear its own selection.
        if (tool || (shape && buttonId != TpToolButtonTable::kFreeButtonId))
            pane()->setToolSelected(TpToolButtonTable::kFreeButtonId, false);
    } else if (tool) {
        runToolCommand(612);
        pane()->setToolSelected(TpToolButtonTable::kFreeButtonId, true);
    }
    busy_ = false;
}

bool TpToolPaneController::onToolDoublePressed(int buttonId) {
    if (buttonId != 23)
        return false;
    if (toolPaneHooks().showSteadyStrokeDialog)
        toolPaneHooks().showSteadyStrokeDialog();
    // The press counts as taken even when no dialog hook is set, so it does not go on to
    // onPress().
    return true;
}

int TpToolPaneController::buttonForTool(int32_t toolId) {
    return TpToolButtonTable::buttonForTool(toolId);
}

void TpToolPaneController::syncToolButton(int32_t toolId, bool active) {
    TpToolPane* toolPane = pane();
    // This tool id stands for two buttons, so both symmetry states are read again and the active
    // argument is not used. A missing hook shows as unselected.
    if (toolId == 15) {
        const TpToolPaneHooks& hooks = toolPaneHooks();
        toolPane->setToolSelected(10, hooks.symmetryX && hooks.symmetryX());
        toolPane->setToolSelected(11, hooks.symmetryY && hooks.symmetryY());
        return;
    }
    getToolButtonTable().showToolState(buttonForTool(toolId), active, busy_,
                                       [toolPane](int button, bool selected) {
                                           toolPane->setToolSelected(button, selected);
                                       });
}

void TpToolPaneController::setUndoRedoEnabled(bool undo, bool redo) {
    TpToolPane* toolPane = pane();
    if (!toolPane->isCreated())
        return;
    toolPane->setToolEnabled(0, undo);
    toolPane->setToolEnabled(1, redo);
}

void TpToolPaneController::connectUndoState() {
    ktUndo::Manager* manager =
        actionHooks().documentUndoManager ? actionHooks().documentUndoManager() : nullptr;
    // Also covers having no manager before and none now.
    if (manager == undoManager_)
        return;
    // Another document became current: follow its history instead.
    onUndoStateChanged(false);
    if (!manager)
        return;
    // Must be set before the call with true below, which reads the manager from this field.
    undoManager_ = manager;
    ktRTB::connect(manager->changed,
                   ktRTB::makeFunction<bool, TpToolPaneController>(
                       this, &TpToolPaneController::onUndoStateChanged),
                   connections_);
    onUndoStateChanged(true);
}

// Both the slot of the manager's changed signal and a helper called directly: true refreshes Undo
// and Redo, false disconnects and forgets the manager.
void TpToolPaneController::onUndoStateChanged(bool alive) {
    if (!alive) {
        if (undoManager_)
            static_cast<ktUndo::Manager*>(undoManager_)->changed.disconnectObject(this);
        undoManager_ = nullptr;
        return;
    }
    auto* manager = static_cast<ktUndo::Manager*>(undoManager_);
    if (manager)
        setUndoRedoEnabled(manager->canUndo(), manager->canRedo());
}
