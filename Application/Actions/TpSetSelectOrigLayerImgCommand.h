#pragma once

#include "Application/Actions/TpSetSelectImageCommand.h"

/// Gives a selection its saved image of the layer under it (redo with the set flag) or takes it
/// away again; "SetSelectOrigImg". Ownership: the group it is built in. Threads: UI thread.
class TpSetSelectOrigLayerImgCommand : public TpSetSelectImageCommand {
public:
    TpSetSelectOrigLayerImgCommand(ktUndo::Group* group, bool set, ilImage* image,
                                   TpSelectionTool* selection);
    ~TpSetSelectOrigLayerImgCommand() override;

protected:
    void apply(TpSelectionTool& selection, ilImage* image) override;
};

/// Builds the command in the group and runs it once; its result (false
/// without a group).
bool makeSetSelectOrigLayerImgCommand(ktUndo::Group* group, bool set, ilImage* image,
                                      TpSelectionTool* selection);
