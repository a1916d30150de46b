#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"

#include <cstdint>

/// Hides or shows the layer at a position of the current stack. Showing a
/// layer while the current layer is fully transparent (opacity exactly 0)
/// also makes the current layer opaque, so that the shown layer can be
/// seen; undo puts that opacity back to 0 as well.
/// Ownership: the group it is built in. Threads: UI thread.
class TpHideLayerCommand : public ktUndo::Command {
public:
    TpHideLayerCommand(ktUndo::Group* group, bool hide, int32_t position);
    ~TpHideLayerCommand() override;

    bool doIt() override;
    bool undoIt() override;

private:
    bool hide_;
    int32_t position_;
    bool opacityRaised_ = false;
};

/// Hides (hide true) or shows the layer as one undo step ("HideLayer");
/// false without an undo manager.
bool hideLayer(bool hide, int32_t position);
