#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"

#include <cstdint>

/// Names a flip of the image or of the current layer in its group
/// ("FlipCommand"); the flip itself is undone and redone by the paint-core
/// commands of the group, so this command does nothing.
/// Ownership: the group it is built in. Threads: UI thread.
class TpFlipCommand : public ktUndo::Command {
public:
    TpFlipCommand(ktUndo::Group* group, int32_t vertical, bool layerOnly);
    ~TpFlipCommand() override;

    bool doIt() override { return true; }
    bool undoIt() override { return true; }

    int32_t vertical() const { return vertical_; }
    bool layerOnly() const { return layerOnly_; }

private:
    int32_t vertical_;
    bool layerOnly_;
};
