#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"

#include <cstdint>

/// Makes the layer at the new position of the current stack current; undo
/// makes the old one current again. The layers editor palette and the
/// layer pane follow.
/// Ownership: the group it is built in. Threads: UI thread.
class TpChangeLayerCommand : public ktUndo::Command {
public:
    TpChangeLayerCommand(ktUndo::Group* group, int32_t oldPosition, int32_t newPosition);
    ~TpChangeLayerCommand() override;

    bool doIt() override;
    bool undoIt() override;

private:
    static bool select(int32_t position);

    int32_t oldPosition_;
    int32_t newPosition_;
};

/// Changes the current layer as one undo step (group "ChangeLayerCommand"
/// unless a group is given); false without an undo manager.
bool changeLayer(int32_t oldPosition, int32_t newPosition, ktUndo::Group* group);
