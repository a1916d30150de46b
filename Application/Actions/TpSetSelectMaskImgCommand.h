#pragma once

#include "Application/Actions/TpSetSelectImageCommand.h"

/// Gives a selection its mask image (redo with the set flag) or takes it away
/// again; "SetSelectMaskImg".
/// Ownership: the group it is built in. Threads: UI thread.
class TpSetSelectMaskImgCommand : public TpSetSelectImageCommand {
public:
    TpSetSelectMaskImgCommand(ktUndo::Group* group, bool set, ilImage* image,
                              TpSelectionTool* selection);
    ~TpSetSelectMaskImgCommand() override;

protected:
    void apply(TpSelectionTool& selection, ilImage* image) override;
};

/// Builds the command in the group and runs it once; its result (false
/// without a group).
bool makeSetSelectMaskImgCommand(ktUndo::Group* group, bool set, ilImage* image,
                                 TpSelectionTool* selection);
