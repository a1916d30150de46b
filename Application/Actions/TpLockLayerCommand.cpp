/*
 * Sets or clears the lock of one layer through a shared helper that also refreshes the layer
 * interface.
 */
#include "Application/Actions/TpLockLayerCommand.h"

#include "Application/Actions/TpLayerInterface.h"
#include "Application/Actions/TpUndoBridge.h"

#include "Components/PaintCore/Manager/PaintManager.h"

TpLockLayerCommand::TpLockLayerCommand(ktUndo::Group* group, bool lock, int32_t position)
    : ktUndo::Command(group, nullptr), lock_(lock), position_(position) {}

TpLockLayerCommand::~TpLockLayerCommand() = default;

bool TpLockLayerCommand::set(bool lock) {
    thePaintManager().setLayerLocked(lock, position_, PaintManager::kCurrent);
    refreshLayerInterface();
    return true;
}

bool TpLockLayerCommand::doIt() {
    return set(lock_);
}

// The state to restore is derived from lock_, not read from the layer: a command built with lock
// true unlocks on undo, and one built with false locks.
bool TpLockLayerCommand::undoIt() {
    return set(!lock_);
}

bool lockLayer(bool lock, int32_t position) {
    return runNewCommand<TpLockLayerCommand>(newUndoGroup("LockLayer"), lock, position);
}
