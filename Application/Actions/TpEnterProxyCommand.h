#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"

#include <cstdint>

/// Puts the current layer of the current stack into proxy mode ("BeginProxy",
/// enter true) or ends the current stack's proxy mode ("EndProxy") as a
/// step of a group; undo does the opposite. Entering does nothing while the
/// stack is in proxy mode already, ending nothing while it is not.
/// Ownership: the group it is built in. Threads: UI thread.
class TpEnterProxyCommand : public ktUndo::Command {
public:
    TpEnterProxyCommand(ktUndo::Group* group, bool enter);
    ~TpEnterProxyCommand() override;

    bool doIt() override;
    bool undoIt() override;

private:
    bool enter_;
};

/// Builds the command in the group and runs it once; its result (false
/// without a group).
bool makeEnterProxyCommand(ktUndo::Group* group, bool enter);

/// Puts the current layer of the current stack into proxy mode (full-size
/// working copies, content moved to the origin), unless the stack is in
/// proxy mode already; with `enter` false, ends the stack's proxy mode.
void setCurrentLayerProxy(bool enter);

/// Puts the layer at `position` of `stack` into that proxy mode.
void enterLayerProxy(int32_t position, int32_t stack);
