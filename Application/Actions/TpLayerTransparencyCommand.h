#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"

#include <cstdint>

/// Sets the opacity of the layer at a position of the current stack; undo
/// sets the old one. The layer user interface follows.
/// Ownership: the group it is built in. Threads: UI thread.
class TpLayerTransparencyCommand : public ktUndo::Command {
public:
    /// `flag` is kept with the command and used by nothing here.
    TpLayerTransparencyCommand(ktUndo::Group* group, float newOpacity, float oldOpacity,
                               int32_t position, bool flag);
    ~TpLayerTransparencyCommand() override;

    bool doIt() override;
    bool undoIt() override;

    bool flag() const { return flag_; }

private:
    bool set(float opacity);

    float newOpacity_;
    float oldOpacity_;
    int32_t position_;
    bool flag_;
};

/// Sets the layer's opacity from `oldOpacity` to `newOpacity` as one undo
/// step (group "LayerTransparency" unless a group is given). False, with no
/// group made, when the two are equal or without an undo manager.
bool setLayerTransparency(float newOpacity, float oldOpacity, int32_t position,
                          ktUndo::Group* group, bool flag);
