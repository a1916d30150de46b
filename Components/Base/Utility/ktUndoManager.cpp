/*
 * Holds the process-wide manager and shuts down its signals.
 */
#include "Components/Base/Utility/ktUndoManager.h"

namespace ktUndo {

namespace {

Manager* gInstance = nullptr;

} // namespace

Manager* Manager::instance() {
    return gInstance;
}

void Manager::setInstance(Manager* manager) {
    Manager* previous = gInstance;
    // Stored before the delete, so listeners called during teardown already get the new manager
    // from instance().
    gInstance = manager;
    if (previous && previous != manager)
        delete previous;
}

Manager::~Manager() {
    changed.emit(false);
    busy.disconnectAll();
    groupRemoved.disconnectAll();
    changed.disconnectAll();
}

} // namespace ktUndo
