/*
 * Holds the single tool palette controller and the logic behind its buttons. The controller is
 * made on demand by an installed factory. Tool changes are turned into button states through the
 * tool button table, and Undo and Redo follow the open document's undo manager through a signal
 * connection that starts at the first show with a document and ends when the signal reports false
 * or the controller is destroyed.
 */
#include "Application/Dialogs/TpToolPaletteController.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/PaneViews/ToolPane/TpToolButtonTable.h"
#include "Application/PaneViews/ToolPane/TpToolPaneController.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/Base/Utility/ktUndoManager.h"

#include <memory>

namespace {

struct PaletteHolder {
    std::unique_ptr<TpToolPaletteController> controller;
    TpToolPaletteController* (*make)() = nullptr;
};

PaletteHolder& paletteHolder() {
    static PaletteHolder held;
    return held;
}

constexpr int32_t kFree = TpToolButtonTable::kFreeButtonId;

} // namespace

TpToolPaletteController* getToolPaletteController() {
    PaletteHolder& held = paletteHolder();
    // Without a factory the result is null, and a later call tries again once one is installed.
    if (!held.controller && held.make)
        held.controller.reset(held.make());
    return held.controller.get();
}

TpToolPaletteController* existingToolPaletteController() {
    return paletteHolder().controller.get();
}

void setToolPaletteFactory(TpToolPaletteController* (*make)()) {
    // A controller that already exists is kept; the new factory serves the next creation.
    paletteHolder().make = make;
}

void deleteToolPaletteController() {
    paletteHolder().controller.reset();
}

TpToolPaletteController::TpToolPaletteController() {
    addPreferenceResetHandler(this);
}

TpToolPaletteController::~TpToolPaletteController() {
    removePreferenceResetHandler(this);
    // Disconnects from the undo manager. The false path returns before setUndoRedoEnabled, so no
    // pure virtual button call is made while the object is being destroyed.
    onUndoStateChanged(false);
}

void TpToolPaletteController::runCommand(int32_t command) {
    // The palette's commands are those of the tool pane: both go through
    // the marking-menu tool.
    if (toolPaneHooks().executeCommand)
        toolPaneHooks().executeCommand(command);
}

void TpToolPaletteController::show() {
    TpModelessDialogManager::instance().setToolPaletteVisible(true);
    connectUndoState();
}

void TpToolPaletteController::hide() {
    // The undo connection stays, so the buttons keep following the history while the palette is
    // hidden.
    TpModelessDialogManager::instance().setToolPaletteVisible(false);
}

int32_t TpToolPaletteController::buttonForTool(int32_t toolId) {
    // The palette has no warp button and no text-layer button.
    if (toolId == 23 || toolId == 602)
        return -1;
    return TpToolButtonTable::buttonForTool(toolId);
}

void TpToolPaletteController::selectTool(int32_t toolId, bool on) {
    if (toolId == 15) {
        // Symmetry keeps its two switches on their own buttons, whatever
        // the tool's state.
        const TpToolPaneHooks& hooks = toolPaneHooks();
        setButtonChecked(10, hooks.symmetryX && hooks.symmetryX());
        setButtonChecked(11, hooks.symmetryY && hooks.symmetryY());
        return;
    }
    // The table decides which buttons change and reports each through the callback, which passes
    // it on to the window side's setButtonChecked.
    getToolButtonTable().showToolState(buttonForTool(toolId), on, busy_,
                                       [this](int button, bool checked) {
                                           setButtonChecked(button, checked);
                                       });
}

void TpToolPaletteController::connectUndoState() {
    // One connection at a time: showing the palette again must not connect a second handler.
    if (undoManager_)
        return;
    ktUndo::Manager* manager =
        actionHooks().documentUndoManager ? actionHooks().documentUndoManager() : nullptr;
    if (!manager)
        return;
    // The pointer is stored before the first update below, because onUndoStateChanged reads the
    // manager from it.
    undoManager_ = manager;
    ktRTB::connect(manager->changed,
                   ktRTB::makeFunction<bool, TpToolPaletteController>(
                       this, &TpToolPaletteController::onUndoStateChanged),
                   connections_);
    // Sets both buttons from the history as it is now, without waiting for its next change.
    onUndoStateChanged(true);
}

void TpToolPaletteController::onUndoStateChanged(bool alive) {
    if (!alive) {
        // The manager is still needed to disconnect, so the pointer is cleared after that; a null
        // pointer lets connectUndoState attach to a manager again.
        if (undoManager_)
            static_cast<ktUndo::Manager*>(undoManager_)->changed.disconnectObject(this);
        undoManager_ = nullptr;
        return;
    }
    if (auto* manager = static_cast<ktUndo::Manager*>(undoManager_))
        setUndoRedoEnabled(manager->canUndo(), manager->canRedo());
}

void TpToolPaletteController::setUndoRedoEnabled(bool undo, bool redo) {
    setButtonEnabled(0, undo);
    setButtonEnabled(1, redo);
}
