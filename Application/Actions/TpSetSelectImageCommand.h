#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

class TpSelectionTool;

/// The shared body of the two commands that give a selection one of its
/// images or take it away: with the set flag, redo gives the image and undo
/// takes it away; without it, the other way round.
/// Ownership: the group it is built in; it keeps a reference to the image,
/// not the selection. Threads: UI thread.
class TpSetSelectImageCommand : public ktUndo::Command {
public:
    ~TpSetSelectImageCommand() override;

    bool doIt() override;
    bool undoIt() override;

protected:
    TpSetSelectImageCommand(ktUndo::Group* group, const char* name, bool set, ilImage* image,
                            TpSelectionTool* selection);
    /// Gives the selection the image (null: none).
    virtual void apply(TpSelectionTool& selection, ilImage* image) = 0;

private:
    bool give(bool image);

    bool set_;
    ilImageRef image_;
    TpSelectionTool* selection_;
};
