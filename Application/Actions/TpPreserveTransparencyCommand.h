#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"

#include <cstdint>

/// Keeps (preserve true) or frees the transparent pixels of the layer at a position of the current
/// stack from painting; undo does the opposite. The layer user interface follows. Ownership: the
/// group it is built in. Threads: UI thread.
class TpPreserveTransparencyCommand : public ktUndo::Command {
public:
    TpPreserveTransparencyCommand(ktUndo::Group* group, bool preserve, int32_t position);
    ~TpPreserveTransparencyCommand() override;

    bool doIt() override;
    bool undoIt() override;

private:
    bool set(bool preserve);

    bool preserve_;
    int32_t position_;
};

/// Sets whether the layer keeps its transparent pixels as one undo step ("PreserveTransparency");
/// false without an undo manager.
bool setPreserveTransparency(bool preserve, int32_t position);
