/*
 * Routes paint-core undo handles into the application's undo groups through one file-wide pointer
 * to the open group. An operation sets that pointer, the callback adds a command to it for each
 * handle that arrives, and the operation sets it back to null when done. The callback has to be
 * installed before any handle arrives here.
 */
#include "Application/Actions/TpUndoBridge.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpPaintCoreCommand.h"
#include "Application/Actions/TpPaintCoreUndoHooks.h"

#include "Components/Base/Utility/ktUndoManager.h"

namespace {

// Stays set until a setter replaces it, so an operation that does not clear it would collect
// later, unrelated records.
ktUndo::Group* currentOpenGroup = nullptr;

} // namespace

void blockLayerInterfaceUpdates(bool block) {
    const TpActionHooks& hooks = actionHooks();
    if (hooks.isPaletteUIEnabled && hooks.isPaletteUIEnabled() && hooks.blockLayersEditorUpdate)
        hooks.blockLayersEditorUpdate(block, true);
    if (hooks.isPaneUIEnabled && hooks.isPaneUIEnabled() && hooks.blockLayerPaneUpdate)
        hooks.blockLayerPaneUpdate(block, true);
}

void setOpenUndoGroup(ktUndo::Group* group) {
    currentOpenGroup = group;
    blockLayerInterfaceUpdates(group != nullptr);
}

void setOpenUndoGroupQuietly(ktUndo::Group* group) {
    currentOpenGroup = group;
}

ktUndo::Group* openUndoGroup() {
    return currentOpenGroup;
}

ktUndo::Group* newUndoGroup(const char* name) {
    ktUndo::Manager* manager = ktUndo::Manager::instance();
    return manager ? manager->newGroup(name, false) : nullptr;
}

bool paintCoreUndoCallback(int32_t handle) {
    ktUndo::Group* group = currentOpenGroup;
    // The group made here stays in the local variable and never becomes the open group, so the
    // next record outside an operation gets its own group too.
    if (!group) {
        if (ktUndo::Manager* manager = ktUndo::Manager::instance())
            group = manager->newGroup("GenericPaintCore", false);
    }
    if (!group)
        return false;
    // The group owns the command from its construction on.
    new TpPaintCoreCommand(group, handle);
    if (actionHooks().setDocumentModified)
        actionHooks().setDocumentModified(true);
    return true;
}

bool installPaintCoreUndoCallback() {
    const TpPaintCoreUndoHooks& hooks = paintCoreUndoHooks();
    return hooks.installUndoListCallback && hooks.installUndoListCallback(&paintCoreUndoCallback);
}
