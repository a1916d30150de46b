#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"

#include <cstdint>

/// Locks (lock true) or unlocks the layer at a position of the current stack; undo does the
/// opposite. The layer user interface follows. Ownership: the group it is built in. Threads: UI
/// thread.
class TpLockLayerCommand : public ktUndo::Command {
public:
    TpLockLayerCommand(ktUndo::Group* group, bool lock, int32_t position);
    ~TpLockLayerCommand() override;

    bool doIt() override;
    bool undoIt() override;

private:
    bool set(bool lock);

    bool lock_;
    int32_t position_;
};

/// Locks or unlocks the layer as one undo step ("LockLayer"); false without an undo manager.
bool lockLayer(bool lock, int32_t position);
